// The program's diagnostic log: one line per event, prefixed with the subsystem.
// Lines go to stderr unless a sink is installed (tests capture them).
//
// A failure that repeats (a port reopened every second while the card is gone) must not flood
// the log: the same line is written a few times, then its repeats are counted and written as one
// summary line now and then, at growing intervals (LogRepeatLimiter).
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvik {

using LogSink = std::function<void(std::string_view line)>;

// Writes "subsystem: text" as one line, unless it is a repeat the limiter holds back. Safe from
// any thread.
void LogLine(std::string_view subsystem, std::string_view text);

// Replaces the sink; an empty function restores stderr. Returns the previous sink. The repeat
// counts start afresh (what was held back and not yet summarised is dropped).
LogSink SetLogSink(LogSink sink);

// Writes a summary of every line whose repeats were held back and not yet summarised (at exit).
void FlushLog();

// Bounds how often one line is written. The first kBurst occurrences of a line are written as they
// are; later ones are counted, and the first occurrence once the summary interval has passed is
// written with the count of those held back: "<line> (N more times in the last T s)". The
// interval starts at kFirstInterval and doubles after each summary up to kLongestInterval, so a
// line repeating for ever costs a few lines an hour. A line not seen for kForget starts afresh.
// At most kMaxLines distinct lines are tracked; the one seen longest ago makes room.
class LogRepeatLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kBurst = 3;
  static constexpr std::chrono::seconds kFirstInterval{10};
  static constexpr std::chrono::seconds kLongestInterval{3600};
  static constexpr std::chrono::seconds kForget{600};
  static constexpr std::size_t kMaxLines = 64;

  // The line to write for `line` arriving at `now`, or nullopt to write nothing.
  std::optional<std::string> Admit(std::string_view line, Clock::time_point now);
  // Summaries of the counts held back so far, as of `now`; the counts restart.
  std::vector<std::string> Flush(Clock::time_point now);

 private:
  struct Entry {
    std::string line;
    int written = 0;           // of the current burst
    long long heldBack = 0;    // since the last line written
    Clock::time_point since;   // start of the period heldBack covers
    Clock::time_point lastSeen;
    Clock::time_point nextSummary;
    std::chrono::seconds interval = kFirstInterval;
  };
  static std::string WithCount(std::string_view line, long long heldBack, Clock::duration span);
  std::vector<Entry> entries_;
};

// "label: strerror(err)", the form used for failed system calls.
std::string SystemError(std::string_view label, int err);

// The bytes as printable text: CR, LF, TAB and backslash as C escapes, other control and
// non-ASCII bytes as \xNN.
std::string Escaped(std::string_view bytes);

}  // namespace orvik
