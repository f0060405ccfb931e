// Only one copy of the program runs per user: the first holds a lock file named after the
// program's instance id in a folder of the user's own, and a later copy that finds the lock held by
// a live copy ends. A lock left by a copy that crashed is taken over.
//
// The folder is the user's runtime folder (XDG_RUNTIME_DIR, 0700), or where there is none, the
// user's cache folder for the program; never a folder shared with other users, where anyone could
// hold the lock and keep everyone else from starting the program.
#pragma once

#include <memory>

#include <QLockFile>
#include <QString>

namespace orvik {

inline constexpr const char* kInstanceId = "{4655A7D0-3F28-AED1-BB33D0678CEW}";

class SingleInstance {
 public:
  enum class Outcome {
    Acquired,       // this copy is the one that runs
    OtherCopyRuns,  // a live copy holds the lock
    Unavailable,    // the lock could not be made (Error() says why): no copy can be excluded
  };

  // `directory` empty: DefaultDirectory().
  explicit SingleInstance(QString directory = {});

  Outcome TryAcquire();
  // Why the last TryAcquire gave Unavailable.
  QString Error() const { return error_; }
  // Empty when there is no folder for the lock.
  QString LockPath() const { return path_; }

  // The user's runtime folder; or the user's cache folder for the program; or empty.
  static QString DefaultDirectory();

 private:
  QString path_;
  QString error_;
  std::unique_ptr<QLockFile> lock_;
};

}  // namespace orvik
