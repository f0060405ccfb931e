#include "SingleInstance.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace orvik {
namespace {

// Why a lock file could not be made in `directory`, as far as the folder tells.
QString WhyNoLock(const QString& directory, QLockFile::LockError error) {
  const QFileInfo folder(directory);
  if (!folder.exists()) return QStringLiteral("the folder %1 does not exist and cannot be made").arg(directory);
  if (!folder.isDir()) return QStringLiteral("%1 is not a folder").arg(directory);
  if (error == QLockFile::PermissionError || !folder.isWritable()) {
    return QStringLiteral("no permission to write in %1").arg(directory);
  }
  return QStringLiteral("the lock file cannot be made in %1").arg(directory);
}

// A lock file that names no process (empty or garbled: a copy died while writing it, or the disk
// was full) is never taken over by QLockFile, which would keep every copy from starting. One that
// has been so for a while is a leftover; a younger one may be a copy writing it right now.
bool IsUnreadableLeftover(const QString& path) {
  constexpr qint64 kWritingGraceMs = 5000;
  qint64 pid = 0;
  QString host;
  QString application;
  if (QLockFile(path).getLockInfo(&pid, &host, &application)) return false;
  const QFileInfo info(path);
  if (!info.isFile() || info.isSymLink()) return false;
  const qint64 age = info.lastModified().msecsTo(QDateTime::currentDateTime());
  return age > kWritingGraceMs || age < -kWritingGraceMs;
}

}  // namespace

QString SingleInstance::DefaultDirectory() {
  // Qt checks that the runtime folder is the user's own and 0700, and gives none otherwise.
  QString directory = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (directory.isEmpty()) directory = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  return directory;
}

SingleInstance::SingleInstance(QString directory) {
  if (directory.isEmpty()) directory = DefaultDirectory();
  if (!directory.isEmpty()) path_ = QDir(directory).filePath(QLatin1String(kInstanceId) + QLatin1String(".lock"));
}

SingleInstance::Outcome SingleInstance::TryAcquire() {
  error_.clear();
  if (lock_ && lock_->isLocked()) return Outcome::Acquired;
  if (path_.isEmpty()) {
    error_ = QStringLiteral("the user has no runtime or cache folder for the lock");
    return Outcome::Unavailable;
  }
  const QString directory = QFileInfo(path_).absolutePath();
  QDir().mkpath(directory);
  lock_ = std::make_unique<QLockFile>(path_);
  // Never stale by age: only a lock whose process is gone is taken over.
  lock_->setStaleLockTime(0);
  if (lock_->tryLock(0)) return Outcome::Acquired;
  QLockFile::LockError error = lock_->error();
  if (error == QLockFile::LockFailedError && IsUnreadableLeftover(path_)) {
    QFile::remove(path_);
    if (lock_->tryLock(0)) return Outcome::Acquired;
    error = lock_->error();
  }
  lock_.reset();
  if (error == QLockFile::LockFailedError) return Outcome::OtherCopyRuns;
  error_ = WhyNoLock(directory, error);
  return Outcome::Unavailable;
}

}  // namespace orvik
