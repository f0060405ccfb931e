// The program's side of a card port, opened raw and read without the modem link: for tests that
// need the bytes as they come, whatever the host's framing would make of them.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>

namespace orvik::test {

class HostSide {
 public:
  explicit HostSide(const std::string& path)
      : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {}
  ~HostSide() {
    if (fd_ >= 0) ::close(fd_);
  }
  HostSide(const HostSide&) = delete;
  HostSide& operator=(const HostSide&) = delete;

  bool ok() const { return fd_ >= 0; }

  void Write(std::string_view bytes) {
    ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Reads (bounded) until `needle` has been received.
  bool ReadUntil(std::string_view needle, std::chrono::milliseconds bound = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (received_.find(needle) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd fd{fd_, POLLIN, 0};
      if (::poll(&fd, 1, 20) > 0 && (fd.revents & POLLIN)) {
        char buffer[4096];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0) received_.append(buffer, static_cast<std::size_t>(n));
      }
    }
    return true;
  }

  const std::string& received() const { return received_; }
  void Forget() { received_.clear(); }

 private:
  int fd_;
  std::string received_;
};

}  // namespace orvik::test
