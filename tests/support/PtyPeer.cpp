/*
 * Opens a raw pseudo-terminal pair and drives its master side for tests. Send, ReadUntil and
 * ReadFor poll the non-blocking master in short waits, and Serve starts a thread that cuts
 * incoming bytes into CR-ended lines and writes back each responder's reply. The serving thread
 * appends to received_ while a test may read it, so both sides go through receivedMutex_. Stop
 * joins that thread, and HangUp and the destructor call it before any descriptor is closed.
 */
#include "PtyPeer.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace orvik::test {

PtyPeer::PtyPeer() {
  // cfmakeraw turns off echo, line editing and CR/LF translation, so bytes pass unchanged in both
  // directions.
  termios raw{};
  ::cfmakeraw(&raw);
  char name[128];
  if (::openpty(&master_, &slave_, name, &raw, nullptr) != 0) {
    throw std::runtime_error("openpty failed");
  }
  // openpty wrote the slave's device path into name; it becomes Path() for the code under test to
  // open.
  path_ = name;
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
}

PtyPeer::~PtyPeer() {
  Stop();
  HangUp();
}

void PtyPeer::Send(std::string_view bytes) {
  // Loops until every byte is written; a full buffer or an interrupt waits up to 100 ms for room,
  // and any other error or a zero-byte write ends the call with the rest unsent.
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd out{master_, POLLOUT, 0};
      ::poll(&out, 1, 100);
    } else {
      return;
    }
  }
}

std::string PtyPeer::ReadUntil(std::string_view needle, std::chrono::milliseconds limit) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // An empty needle keeps this condition true, so the loop only ends at the deadline; that is how
  // ReadFor reads for a fixed time.
  while (needle.empty() || got.find(needle) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd in{master_, POLLIN, 0};
    // Each poll waits at most 20 ms or the time left, so a quiet line still comes back to the
    // deadline check often.
    if (::poll(&in, 1, static_cast<int>(std::min<long>(left.count(), 20))) <= 0) continue;
    char buf[256];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

std::string PtyPeer::ReadFor(std::chrono::milliseconds limit) { return ReadUntil({}, limit); }

void PtyPeer::Serve(Responder responder) {
  // A second Serve first joins the earlier server, so only one thread reads the master; stop_ is
  // cleared only after that join.
  Stop();
  stop_ = false;
  server_ = std::thread([this, responder = std::move(responder)] {
    std::string line;
    while (!stop_) {
      pollfd in{master_, POLLIN, 0};
      if (::poll(&in, 1, 20) <= 0 || !(in.revents & POLLIN)) continue;
      char buf[256];
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) continue;
      {
        std::lock_guard lock(receivedMutex_);
        received_.append(buf, static_cast<std::size_t>(n));
      }
      // Only CR ends a command; every other byte, LF included, is added to line, which persists
      // across reads, so "A" then "T\r" still gives responder("AT").
      for (ssize_t i = 0; i < n; ++i) {
        if (buf[i] != '\r') {
          line.push_back(buf[i]);
          continue;
        }
        const std::string reply = responder(line);
        line.clear();
        if (!reply.empty()) Send(reply);
      }
    }
  });
}

void PtyPeer::Stop() {
  stop_ = true;
  if (server_.joinable()) server_.join();
}

// Returns a copy taken under the lock, because the server thread may be appending at the same
// moment.
std::string PtyPeer::Received() {
  std::lock_guard lock(receivedMutex_);
  return received_;
}

void PtyPeer::HangUp() {
  Stop();
  // Setting each descriptor to -1 after closing makes a later HangUp, such as the one in the
  // destructor, do nothing.
  for (int* fd : {&master_, &slave_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

}  // namespace orvik::test
