// The log's bound on repeated lines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Log.h"
#include "ModemLink.h"

namespace orvik {
namespace {

using namespace std::chrono_literals;
using Clock = LogRepeatLimiter::Clock;

struct Arrival {
  Clock::duration at;  // since the start
  std::string line;
  std::string written;  // empty: held back
};

TEST(LogRepeatLimiter, WritesABurstThenSummariesAtGrowingIntervals) {
  const std::string open = "modem: open(/dev/ttyUSB0): No such file or directory";
  const std::string other = "modem: could not open /dev/ttyUSB0 after 10 attempts";
  const Arrival timeline[] = {
      {0s, open, open},
      {0s, other, other},  // counted apart
      {1s, open, open},
      {2s, open, open},
      {3s, open, ""},  // the burst of three is over
      {4s, open, ""},
      {11s, open, ""},
      {12s, open, open + " (3 more times in the last 10 s)"},  // ten seconds after the burst
      {13s, open, ""},
      {31s, open, ""},
      {32s, open, open + " (2 more times in the last 20 s)"},  // then twenty
      {33s, other, other},
      {33s, other, other},
      {33s, other, ""},
      {33s, open, ""},
      // Quiet for ten minutes: a new episode, written at once with what the last one held back.
      {33s + 600s, open, open + " (1 more time in the last 601 s)"},
      {33s + 601s, open, open},
      {33s + 602s, open, open},
      {33s + 603s, open, ""},
  };
  LogRepeatLimiter limiter;
  const Clock::time_point start{};
  for (const Arrival& a : timeline) {
    SCOPED_TRACE(std::to_string(std::chrono::duration_cast<std::chrono::seconds>(a.at).count()) +
                 " s: " + a.line);
    const auto written = limiter.Admit(a.line, start + a.at);
    EXPECT_EQ(written.value_or(""), a.written);
  }
  EXPECT_EQ(limiter.Flush(start + 640s),
            (std::vector<std::string>{open + " (1 more time in the last 5 s)",
                                      other + " (1 more time in the last 607 s)"}));
  EXPECT_TRUE(limiter.Flush(start + 641s).empty());
}

// A card gone for a day while the program reopens its port every second: a handful of lines an
// hour, not tens of thousands.
TEST(LogRepeatLimiter, ADayOfFailingOpensStaysSmall) {
  LogRepeatLimiter limiter;
  const Clock::time_point start{};
  int written = 0;
  for (int second = 0; second < 24 * 3600; ++second) {
    const auto now = start + std::chrono::seconds(second);
    for (int attempt = 0; attempt < 10; ++attempt) {
      written += limiter.Admit("modem: open(/dev/ttyUSB0): No such file or directory", now) ? 1 : 0;
    }
    written += limiter.Admit("modem: could not open /dev/ttyUSB0 after 10 attempts", now) ? 1 : 0;
  }
  EXPECT_GT(written, 6);
  EXPECT_LT(written, 2 * (3 + 10 + 24));  // per line: the burst, the doubling, one an hour
}

TEST(LogRepeatLimiter, ForgetsTheLineSeenLongestAgoWhenFull) {
  LogRepeatLimiter limiter;
  const Clock::time_point start{};
  for (int round = 0; round < 3; ++round) {
    for (std::size_t i = 0; i <= LogRepeatLimiter::kMaxLines; ++i) {
      // kMaxLines + 1 distinct lines in turn: each evicts the oldest, so each is new again.
      EXPECT_TRUE(limiter.Admit("line " + std::to_string(i), start + std::chrono::seconds(round)));
    }
  }
}

// The port reopened a hundred times on a tty that does not exist: the log holds a few lines, and
// a flush says how many were held back.
TEST(LogRepeatLimiter, ARetriedOpenLogsABoundedNumberOfLines) {
  std::vector<std::string> lines;
  const LogSink previous = SetLogSink([&](std::string_view line) { lines.emplace_back(line); });
  ModemLink link;
  link.SetPortPath("/dev/does-not-exist-orvik");
  link.SetOpenPolicy(OpenPolicy{10, 230400, 0ms});
  for (int i = 0; i < 100; ++i) EXPECT_EQ(link.OpenPort(), -1);
  const std::size_t whileFailing = lines.size();
  FlushLog();
  SetLogSink(previous);

  EXPECT_EQ(whileFailing, 6u);  // three of each line
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_NE(lines[6].find("open(/dev/does-not-exist-orvik)"), std::string::npos) << lines[6];
  EXPECT_NE(lines[6].find("(997 more times in the last"), std::string::npos) << lines[6];
  EXPECT_NE(lines[7].find("could not open /dev/does-not-exist-orvik after 10 attempts (97 more times"),
            std::string::npos) << lines[7];
}

}  // namespace
}  // namespace orvik
