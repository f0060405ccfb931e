// The AT tool from the outside: a real process talking to a scripted card on a pty.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "PtyPeer.h"

namespace orvik {
namespace {

using test::Echoed;
using test::PtyPeer;

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs orvik-at with the arguments, killing it if it is still running after ten seconds.
ToolRun RunTool(const std::vector<std::string>& args, const char* portEnv = nullptr) {
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    if (portEnv) setenv("ORVIK_PORT", portEnv, 1); else unsetenv("ORVIK_PORT");
    std::vector<char*> argv{const_cast<char*>(ORVIK_AT_PATH)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(ORVIK_AT_PATH, argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  ToolRun run;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  while (open > 0 && std::chrono::steady_clock::now() < deadline) {
    if (poll(fds, 2, 100) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[512];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        (i == 0 ? run.out : run.err).append(buf, static_cast<std::size_t>(n));
      } else {
        fds[i].fd = -1;
        --open;
      }
    }
  }
  if (open > 0) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  close(out[0]);
  close(err[0]);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string Card(const std::string& command) {
  if (command == "ATE1") return Echoed(command, "\r\nOK\r\n");
  if (command == "AT+RLOCK?") return Echoed(command, "\r\n+RLOCK: NOLOCK,\r\n\r\nOK\r\n");
  if (command == "AT+VOL=2") return Echoed(command, "\r\nOK\r\n");  // frames by no table text
  if (command == "AT+PRLS=1") {
    return Echoed(command, "\r\n+PRLS: 1\r\n\r\nOK\r\n") + "\r\nRING\r\n\r\nCNI: 0812345678,0\r\n";
  }
  return {};
}

TEST(OrvikAt, PrintsEachReplyEscapedOnItsOwnLine) {
  PtyPeer card;
  card.Serve(Card);
  const ToolRun run = RunTool({"--port", card.Path(), "ATE1", "AT+RLOCK?"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "ATE1\\r\\r\\nOK\\r\\n\n"
                     "AT+RLOCK?\\r\\r\\n+RLOCK: NOLOCK,\\r\\n\\r\\nOK\\r\\n\n");
}

TEST(OrvikAt, HexOutputAndThePortFromTheEnvironment) {
  PtyPeer card;
  card.Serve(Card);
  const ToolRun run = RunTool({"--hex", "ATE1"}, card.Path().c_str());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "41 54 45 31 0d 0d 0a 4f 4b 0d 0a\n");
}

TEST(OrvikAt, ATimeOutPrintsAnEmptyLineAndFails) {
  PtyPeer card;
  card.Serve(Card);
  const ToolRun run = RunTool({"--port", card.Path(), "AT+VOL=2", "ATE1"});
  EXPECT_EQ(run.status, 1);
  // The unframed reply leads the next unit, as the card's bytes arrived.
  EXPECT_EQ(run.out, "\nAT+VOL=2\\r\\r\\nOK\\r\\nATE1\\r\\r\\nOK\\r\\n\n");
}

TEST(OrvikAt, ListenPrintsWhatTheCardSaysUnasked) {
  PtyPeer card;
  card.Serve(Card);
  const ToolRun run = RunTool({"--port", card.Path(), "--listen", "0.5", "AT+PRLS=1"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "AT+PRLS=1\\r\\r\\n+PRLS: 1\\r\\n\n"
                     "\\r\\nOK\\r\\n\\r\\nRING\\r\\n\\r\\nCNI: 0812345678,0\\r\\n\n");
}

TEST(OrvikAt, NoPortIsAClearError) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  for (const Case& c : {Case{{"--port", "/dev/does-not-exist-orvik", "ATE1"}, "does not exist"},
                        Case{{"--listen", "soon", "ATE1"}, "--listen takes a number"},
                        Case{{}, "Usage: orvik-at"}}) {
    const ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace orvik
