// The real chat (from the ppp package) dials the simulated card with the script the program builds,
// and ends with the exit status chat(8) documents for each answer of the card.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "PppdDialUp.h"
#include "SimulatedCard.h"

namespace orvik {
namespace {

using namespace std::chrono_literals;
using sim::DialAnswer;
using sim::LockSetting;
using sim::SimulatedCard;

struct ChatRun {
  int status = -1;
  std::string log;  // chat's conversation (-v -s), from its stderr
};

// Runs the command with the tty as its stdin and stdout, as pppd runs its connect script.
ChatRun RunOnTty(const std::string& tty, const std::string& command) {
  ChatRun run;
  const int fd = ::open(tty.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  int err[2];
  if (fd < 0 || ::pipe2(err, O_CLOEXEC) != 0) return run;
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(fd, 0);
    ::dup2(fd, 1);
    ::dup2(err[1], 2);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(err[1]);
  char buffer[512];
  for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;) run.log.append(buffer, n);
  ::close(err[0]);
  ::waitpid(child, &run.status, 0);
  ::close(fd);
  return run;
}

TEST(RealChat, EndsWithTheDocumentedStatusForEachAnswerOfTheCard) {
  PppdOptions options;
  if (::access(options.chatPath.c_str(), X_OK) != 0) {
    GTEST_SKIP() << options.chatPath << " is missing: install the ppp package (sudo apt-get install ppp)";
  }
  options.chatTimeoutSeconds = 2;
  const struct {
    const char* name;
    DialAnswer answer;
    LockSetting lock;
    int status;  // chat(8): 0 done, 3 time-out, 4 + n the n-th ABORT string
    const char* logged;
  } cases[] = {
      {"CONNECT", DialAnswer::Connect, LockSetting::None, 0, "CONNECT"},
      {"BUSY", DialAnswer::Busy, LockSetting::None, 4, "Failed (BUSY)"},
      {"NO CARRIER", DialAnswer::NoCarrier, LockSetting::None, 5, "Failed (NO CARRIER)"},
      {"silence", DialAnswer::Silent, LockSetting::None, 3, "alarm"},
      {"locked R-UIM", DialAnswer::Connect, LockSetting::Pin, 5, "Failed (NO CARRIER)"},
  };
  for (const auto& c : cases) {
    sim::CardOptions cardOptions;
    cardOptions.levelInterval = 1h;
    SimulatedCard card(cardOptions);
    std::string error;
    ASSERT_TRUE(card.Start(&error)) << error;
    card.SetDialAnswer(c.answer);
    card.SetLock(c.lock);
    const ChatRun run = RunOnTty(card.SlavePath(), BuildChatCommand(options, "#777"));
    ASSERT_TRUE(WIFEXITED(run.status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(run.status), c.status) << c.name << "\n" << run.log;
    EXPECT_NE(run.log.find(c.logged), std::string::npos) << c.name << "\n" << run.log;
    EXPECT_NE(run.log.find("send (ATDT#777^M)"), std::string::npos) << c.name << "\n" << run.log;
    card.Stop();
  }
}

}  // namespace
}  // namespace orvik
