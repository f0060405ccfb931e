// orvik-at without --port: it finds the emulated USB modem by itself and talks to it, the test
// answering as the card on the master side of the modem's tty.

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "MockCards.h"

namespace orvik {
namespace {

using test::MockSystem;
using test::UsbModem;

struct ToolRun {
  int status = -1;  // exit status, -1 when it did not exit by itself
  std::string out;
  std::string err;
};

// Runs orvik-at with `args` and no ORVIK_PORT. `card` is called between reads of the tool's output
// until the tool is done; everything, the tool included, is stopped after ten seconds.
ToolRun RunTool(const std::vector<std::string>& args, const std::function<void()>& card) {
  const char* savedPort = ::getenv("ORVIK_PORT");
  const std::string saved = savedPort ? savedPort : "";
  ::unsetenv("ORVIK_PORT");

  std::vector<char*> argv{const_cast<char*>(ORVIK_AT_PATH)};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  ToolRun run;
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return run;
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return run;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::execv(ORVIK_AT_PATH, argv.data());
    ::_exit(127);
  }
  if (savedPort) ::setenv("ORVIK_PORT", saved.c_str(), 1);
  ::close(out[1]);
  ::close(err[1]);
  if (pid < 0) {
    ::close(out[0]);
    ::close(err[0]);
    return run;
  }

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  while (open > 0 && std::chrono::steady_clock::now() < deadline) {
    card();
    if (::poll(fds, 2, 10) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[512];
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        (i == 0 ? run.out : run.err).append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open;
      }
    }
  }
  if (open > 0) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ::close(out[0]);
  ::close(err[0]);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The card on the master side of its tty: collects what the host writes and answers a command
// line once it is complete.
class CardSide {
 public:
  CardSide(int master, std::string command, std::string answer)
      : master_(master), command_(std::move(command)), answer_(std::move(answer)) {
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  }

  // One turn: read what is there and answer if the command is in. Until the tool opens the tty,
  // the master reads EIO; that only means "not yet".
  void operator()() {
    char buf[256];
    for (ssize_t n; (n = ::read(master_, buf, sizeof buf)) > 0;) {
      received_.append(buf, static_cast<std::size_t>(n));
    }
    if (answered_ || received_.find(command_) == std::string::npos) return;
    answered_ = true;
    std::string_view rest = answer_;
    while (!rest.empty()) {
      const ssize_t n = ::write(master_, rest.data(), rest.size());
      if (n > 0) {
        rest.remove_prefix(static_cast<std::size_t>(n));
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        ADD_FAILURE() << "writing the answer: " << ::strerror(errno);
        return;
      }
    }
  }

  const std::string& Received() const { return received_; }
  bool Answered() const { return answered_; }

 private:
  int master_;
  std::string command_;
  std::string answer_;
  std::string received_;
  bool answered_ = false;
};

using OrvikAtDiscovery = MockSystem;

TEST_F(OrvikAtDiscovery, TalksToThePluggedInModemWithoutAPort) {
  Plug(UsbModem());
  const int master = umockdev_testbed_get_dev_fd(testbed_, "/dev/ttyUSB0");
  ASSERT_GE(master, 0);

  // Echo on: the card repeats the command, then answers OK.
  CardSide card(master, "ATE1\r", "ATE1\r\r\nOK\r\n");
  // --long: the reply may take a while on a loaded machine; the found port is what is tested.
  const ToolRun run = RunTool({"--long", "ATE1"}, std::ref(card));

  EXPECT_EQ(card.Received(), "ATE1\r");
  EXPECT_TRUE(card.Answered());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "ATE1\\r\\r\\nOK\\r\\n\n") << run.err;
}

TEST_F(OrvikAtDiscovery, SaysSoWhenNoCardIsPluggedIn) {
  // A serial adapter of another maker is no card.
  Plug(test::UsbSerialCard("067b", "2303", "USB-Serial Controller"));
  const int master = umockdev_testbed_get_dev_fd(testbed_, "/dev/ttyUSB0");
  ASSERT_GE(master, 0);
  CardSide other(master, "AT", "\r\nOK\r\n");

  const ToolRun run = RunTool({"ATE1"}, std::ref(other));

  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("no CDMA2000 1x card found"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(other.Received(), "");
}

}  // namespace
}  // namespace orvik
