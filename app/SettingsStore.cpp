#include "SettingsStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>

#include "Log.h"
#include "QtText.h"

namespace orvik {
namespace {

constexpr std::string_view kLog = "settings";
constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// QTemporaryFile (under QSaveFile) names a temporary "<file>." and six random ASCII letters.
constexpr qsizetype kTempRandomLength = 6;

std::string Shown(const QString& path) { return Escaped(QFile::encodeName(path).toStdString()); }

// Six ASCII letters with both cases among them: what Qt makes, and not a word someone chose for a
// copy of the file ("backup", "BACKUP").
bool IsQtTempSuffix(QStringView suffix) {
  if (suffix.size() != kTempRandomLength) return false;
  bool lower = false;
  bool upper = false;
  for (const QChar c : suffix) {
    if (c >= u'a' && c <= u'z') {
      lower = true;
    } else if (c >= u'A' && c <= u'Z') {
      upper = true;
    } else {
      return false;
    }
  }
  return lower && upper;
}

}  // namespace

SettingsStore::SettingsStore(QString organisation, QString application)
    : path_(QSettings(QSettings::NativeFormat, QSettings::UserScope, organisation, application).fileName()) {}

SettingsStore::SettingsStore(QString filePath) : path_(std::move(filePath)) {}

void SettingsStore::RemoveStaleLeftovers() const {
  const QFileInfo info(path_);
  const QDir dir = info.absoluteDir();
  if (!dir.exists()) return;
  const QString lockPath = info.absoluteFilePath() + QStringLiteral(".lock");
  const bool lockWasThere = QFileInfo(lockPath).exists() || QFileInfo(lockPath).isSymLink();
  QLockFile lock(lockPath);
  // Stale only when its process is gone, never by age alone: a slow write is still a write.
  lock.setStaleLockTime(0);
  // Held by a live process (which may be writing right now), or not ours to take: leave it all.
  if (!lock.tryLock(0)) return;
  if (lockWasThere) LogLine(kLog, "removed the stale lock " + Shown(lockPath));

  // With the lock held, no QSettings is writing this file: its temporaries are all left over.
  const QString prefix = info.fileName() + u'.';
  const QStringList names =
      dir.entryList({prefix + QStringLiteral("*")}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
  for (const QString& name : names) {
    if (!name.startsWith(prefix) || !IsQtTempSuffix(QStringView(name).mid(prefix.size()))) continue;
    const QString path = dir.filePath(name);
    const QByteArray native = QFile::encodeName(path);
    struct stat st{};
    if (::lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (::unlink(native.constData()) == 0) {
      LogLine(kLog, "removed the leftover " + Shown(path));
    } else {
      LogLine(kLog, SystemError("cannot remove the leftover " + Shown(path), errno));
    }
  }
  lock.unlock();
}

AppSettings SettingsStore::Load() {
  loaded_ = true;
  unreadable_ = false;
  stored_ = {};
  const QFileInfo info(path_);
  if (info.exists() || info.isSymLink()) {
    QFile probe(path_);
    if (!probe.open(QIODevice::ReadOnly)) {
      unreadable_ = true;
      LogLine(kLog, "cannot read " + Shown(path_) + ": " + probe.errorString().toStdString() +
                        "; the defaults apply and the file is left as it is");
    } else {
      probe.close();
      QFile::setPermissions(path_, kOwnerOnly);
      QSettings store(path_, QSettings::IniFormat);
      if (store.status() == QSettings::FormatError) {
        LogLine(kLog, Shown(path_) + " could not be read in full; what could be read is used");
      }
      store.beginGroup(ToQString(kSettingsGroup));
      for (std::size_t i = 0; i < kSettingKeys.size(); ++i) {
        const QString key = ToQString(kSettingKeys[i]);
        if (!store.contains(key)) continue;
        const QVariant value = store.value(key);
        if (value.typeId() == QMetaType::QString) {
          stored_[i] = {StoredSetting::Kind::Text, value.toString().toStdString()};
        } else {
          stored_[i] = {StoredSetting::Kind::NotText, {}};
        }
      }
    }
  }
  return SettingsFromStore(stored_);
}

bool SettingsStore::Save(const AppSettings& settings) {
  if (unreadable_) {
    LogLine(kLog, "not writing " + Shown(path_) + ": it could not be read at start");
    return false;
  }
  std::vector<std::string_view> keys;
  if (loaded_) {
    keys = SettingKeysToWrite(stored_, settings);
  } else {
    keys.assign(kSettingKeys.begin(), kSettingKeys.end());
  }
  if (keys.empty()) return true;

  const QFileInfo info(path_);
  if (!QDir().mkpath(info.absolutePath())) {
    LogLine(kLog, "cannot make the folder " + Shown(info.absolutePath()));
    return false;
  }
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
    for (const std::string_view key : keys) {
      store.setValue(ToQString(key), QString::fromStdString(*SettingField(settings, key)));
    }
    store.endGroup();
    store.sync();
    if (store.status() == QSettings::AccessError) {
      LogLine(kLog, "cannot write " + Shown(path_));
      return false;
    }
  }
  // What is in the file now is what the next save compares with.
  for (std::size_t i = 0; i < kSettingKeys.size(); ++i) {
    if (std::find(keys.begin(), keys.end(), kSettingKeys[i]) != keys.end()) {
      stored_[i] = {StoredSetting::Kind::Text, *SettingField(settings, kSettingKeys[i])};
    }
  }
  loaded_ = true;
  return QFile::setPermissions(path_, kOwnerOnly);
}

}  // namespace orvik
