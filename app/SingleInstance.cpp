#include "SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace orvik {

SingleInstance::SingleInstance(QString directory) {
  if (directory.isEmpty()) directory = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (directory.isEmpty()) directory = QDir::tempPath();
  path_ = QDir(directory).filePath(QLatin1String(kInstanceId) + QLatin1String(".lock"));
}

bool SingleInstance::TryAcquire() {
  if (lock_ && lock_->isLocked()) return true;
  QDir().mkpath(QFileInfo(path_).absolutePath());
  lock_ = std::make_unique<QLockFile>(path_);
  // Never stale by age: only a lock whose process is gone is taken over.
  lock_->setStaleLockTime(0);
  return lock_->tryLock(0);
}

}  // namespace orvik
