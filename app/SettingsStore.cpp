#include "SettingsStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace orvik {
namespace {

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

}  // namespace

SettingsStore::SettingsStore(QString organisation, QString application)
    : path_(QSettings(QSettings::NativeFormat, QSettings::UserScope, organisation, application).fileName()) {}

SettingsStore::SettingsStore(QString filePath) : path_(std::move(filePath)) {}

AppSettings SettingsStore::Load() const {
  AppSettings settings;
  if (QFileInfo::exists(path_)) {
    QSettings store(path_, QSettings::IniFormat);
    store.beginGroup(ToQString(kSettingsGroup));
    for (const auto key : kSettingKeys) {
      const QVariant value = store.value(ToQString(key));
      // Only a plain text counts; a list or anything else the file may hold reads as empty.
      if (value.typeId() != QMetaType::QString) continue;
      *SettingField(settings, key) = UsableSettingValue(key, value.toString().toStdString());
    }
  }
  ApplySettingDefaults(settings);
  return settings;
}

bool SettingsStore::Save(const AppSettings& settings) const {
  const QFileInfo info(path_);
  if (!QDir().mkpath(info.absolutePath())) return false;
  // Create the file owner-only before anything is written into it. QSettings writes through a
  // temporary file renamed over this one, which keeps the old contents if the write fails, and
  // takes over this file's permissions.
  if (!info.exists()) {
    const int fd = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
  }
  QFile::setPermissions(path_, kOwnerOnly);
  {
    QSettings store(path_, QSettings::IniFormat);
    store.beginGroup(ToQString(kSettingsGroup));
    for (const auto key : kSettingKeys) {
      store.setValue(ToQString(key), QString::fromStdString(*SettingField(settings, key)));
    }
    store.endGroup();
    store.sync();
    if (store.status() != QSettings::NoError) return false;
  }
  return QFile::setPermissions(path_, kOwnerOnly);
}

}  // namespace orvik
