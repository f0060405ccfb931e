// The AT tool from the outside: a real process talking to a scripted card on a pty.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <grp.h>

#include <chrono>
#include <functional>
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
// `inChild` runs in the child before orvik-at is started.
ToolRun RunTool(const std::vector<std::string>& args, const char* portEnv = nullptr,
                const std::function<void()>& inChild = {}) {
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    if (portEnv) setenv("ORVIK_PORT", portEnv, 1); else unsetenv("ORVIK_PORT");
    if (inChild) inChild();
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

using namespace std::string_literals;

// A message reply whose UCS-2 text "OK" holds zero bytes (and the text's own line end).
const std::string kMessageReply =
    "\r\n+RSMS: 0,015\0\0,0020040321205507,0400\x08\0O\0K\0\r\0\n\r\n\r\nOK\r\n"s;

std::string Card(const std::string& command) {
  if (command == "ATE1") return Echoed(command, "\r\nOK\r\n");
  if (command == "AT+RLOCK?") return Echoed(command, "\r\n+RLOCK: NOLOCK,\r\n\r\nOK\r\n");
  if (command == "AT+RSMS=0") return Echoed(command, kMessageReply);
  // Commands outside the framer's tables.
  if (command == "AT" || command == "AT+VOL=2") return Echoed(command, "\r\nOK\r\n");
  if (command == "ATI") return Echoed(command, "\r\nOrvik\r\nOK but not a result\r\n\r\nOK\r\n");
  if (command == "AT+BAD") return Echoed(command, "\r\nERROR\r\n");
  if (command == "ATDT#777") return Echoed(command, "\r\nCONNECT 153600\r\n");
  if (command == "ATD123") return Echoed(command, "\r\nNO CARRIER\r\n");
  // The card frames these with texts of its own: their first OK does not end them.
  if (command == "AT+PRLS=1") {
    return Echoed(command, "\r\nOK\r\n\r\n+PRLS: 1\r\n") + "\r\nRING\r\n\r\nCNI: 0812345678,0\r\n";
  }
  if (command == "AT+PRLS?") return Echoed(command, "\r\nOK\r\n");  // its report line is missing
  return {};                                                          // no answer at all
}

struct ToolCase {
  const char* name;
  std::vector<std::string> args;  // after "--port PATH"
  int status;
  std::string out;
};

TEST(OrvikAt, PrintsEachReplyAsItsBytesCame) {
  const ToolCase cases[] = {
      {"TableCommandsEscaped", {"ATE1", "AT+RLOCK?"}, 0,
       "ATE1\\r\\r\\nOK\\r\\n\n"
       "AT+RLOCK?\\r\\r\\n+RLOCK: NOLOCK,\\r\\n\\r\\nOK\\r\\n\n"},
      {"HexBytes", {"--hex", "ATE1"}, 0, "41 54 45 31 0d 0d 0a 4f 4b 0d 0a\n"},
      {"ZeroBytesOfAUcs2MessageKept", {"AT+RSMS=0"}, 0,
       "AT+RSMS=0\\r\\r\\n+RSMS: 0,015\\x00\\x00,0020040321205507,0400\\x08\\x00O\\x00K\\x00\\r"
       "\\x00\\n\\r\\n\\r\\nOK\\r\\n\n"},
      {"PlainCommandsEndAtTheirResultLine", {"AT", "ATI", "AT+VOL=2", "AT+BAD", "ATD123", "ATDT#777"}, 0,
       "AT\\r\\r\\nOK\\r\\n\n"
       "ATI\\r\\r\\nOrvik\\r\\nOK but not a result\\r\\n\\r\\nOK\\r\\n\n"
       "AT+VOL=2\\r\\r\\nOK\\r\\n\n"
       "AT+BAD\\r\\r\\nERROR\\r\\n\n"
       "ATD123\\r\\r\\nNO CARRIER\\r\\n\n"
       "ATDT#777\\r\\r\\nCONNECT 153600\\r\\n\n"},
      // No answer: an empty line and status 1.
      {"SilenceTimesOut", {"AT+MUTE", "ATE1"}, 1, "\nATE1\\r\\r\\nOK\\r\\n\n"},
      // A self-framed reply without its report does not end at its OK; it leads the next unit.
      {"UnframedReplyLeadsTheNextUnit", {"AT+PRLS?", "ATE1"}, 1,
       "\nAT+PRLS?\\r\\r\\nOK\\r\\nATE1\\r\\r\\nOK\\r\\n\n"},
      // The report line ends it, and the listen phase prints what followed it, as it came.
      {"ListenAfterASelfFramedReply", {"--listen", "0.5", "AT+PRLS=1"}, 0,
       "AT+PRLS=1\\r\\r\\nOK\\r\\n\\r\\n+PRLS: 1\\r\\n\n"
       "\\r\\nRING\\r\\n\\r\\nCNI: 0812345678,0\\r\\n\n"},
  };
  for (const ToolCase& c : cases) {
    SCOPED_TRACE(c.name);
    PtyPeer card;
    card.Serve(Card);
    std::vector<std::string> args{"--port", card.Path()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun run = RunTool(args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, c.out);
  }
}

TEST(OrvikAt, ThePortMayComeFromTheEnvironment) {
  PtyPeer card;
  card.Serve(Card);
  const ToolRun run = RunTool({"ATE1"}, card.Path().c_str());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "ATE1\\r\\r\\nOK\\r\\n\n");
}

TEST(OrvikAt, ARefusedCommandStopsBeforeAnythingIsSent) {
  struct Case {
    std::string command;
    std::string message;
  };
  for (const Case& c : {Case{"AT+CDV123;\rAT+RSMS=0", "control character \\r at position 11"},
                        Case{"AT\x7f", "control character \\x7f at position 3"},
                        Case{"AT" + std::string(509, '1'), "511 characters; the command line holds 510"}}) {
    PtyPeer card;
    card.Serve(Card);
    const ToolRun run = RunTool({"--port", card.Path(), "ATE1", c.command});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("refused"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(card.Received(), "");
  }
  // The longest command that fits goes out.
  PtyPeer card;
  card.Serve(Card);
  const std::string longest = "AT" + std::string(508, '1');
  EXPECT_EQ(RunTool({"--port", card.Path(), longest}).status, 1);
  EXPECT_EQ(card.Received(), longest + "\r");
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

// A first run without rights: the card's tty is there, but this user may not open it. Run as root,
// the tool runs as "nobody" on a tty of root's with mode 0600; otherwise on a tty with mode 000.
TEST(OrvikAt, ATtyWithoutRightsSaysWhyAndHowToGetThem) {
  PtyPeer card;
  card.Serve(Card);
  const bool root = geteuid() == 0;
  ASSERT_EQ(chmod(card.Path().c_str(), root ? 0600 : 0), 0);
  std::function<void()> dropRights;
  if (root) {
    dropRights = [] {
      if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(126);
    };
  }
  const ToolRun run = RunTool({"--port", card.Path(), "ATE1"}, nullptr, dropRights);
  if (run.status == 126 || run.status == 127) GTEST_SKIP() << "cannot run orvik-at without rights here";
  if (run.status == 0) GTEST_SKIP() << "this user opens a tty with mode 000";
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("You may not open the card's port " + card.Path() + ": permission denied"),
            std::string::npos) << run.err;
  EXPECT_NE(run.err.find("sudo adduser $USER dialout"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("cannot open"), std::string::npos) << run.err;
  EXPECT_EQ(card.Received(), "");
}

}  // namespace
}  // namespace orvik
