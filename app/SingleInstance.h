// Only one copy of the program runs per user: the first holds a lock file named after the
// program's instance id in the user's runtime directory; a later copy finds it held and ends.
// A lock left by a copy that crashed is taken over.
#pragma once

#include <memory>

#include <QLockFile>
#include <QString>

namespace orvik {

inline constexpr const char* kInstanceId = "{4655A7D0-3F28-AED1-BB33D0678CEW}";

class SingleInstance {
 public:
  // `directory` empty: the user's runtime directory.
  explicit SingleInstance(QString directory = {});
  // True when this copy is the one that runs.
  bool TryAcquire();
  QString LockPath() const { return path_; }

 private:
  QString path_;
  std::unique_ptr<QLockFile> lock_;
};

}  // namespace orvik
