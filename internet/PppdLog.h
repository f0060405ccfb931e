// Reading pppd's log: the lines pppd (and chat, the dial script it runs) write while a dial goes on,
// turned into the dial states they mean, the network interface pppd uses, and the lines that tell
// why a dial failed or a link ended. Plain C++; the lines are whatever pppd and the card sent, so
// nothing here trusts their length or their bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DialUp.h"

namespace orvik {

// Splits a byte stream into lines at LF (a CR before it is dropped). A line longer than kMaxLine
// bytes is cut there and the rest of it, up to its LF, is dropped.
class LogLineSplitter {
 public:
  static constexpr std::size_t kMaxLine = 1024;

  // Appends the lines completed by `bytes` to `lines`.
  void Feed(std::string_view bytes, std::vector<std::string>& lines);
  // The unfinished last line at the end of the stream, if there is one; the splitter starts afresh.
  std::optional<std::string> Finish();

 private:
  std::string partial_;
  bool overlong_ = false;
};

// What one log line tells.
struct PppdLogEvent {
  std::optional<DialState> state;  // the dial has reached this state
  std::string interfaceName;       // "Using interface ppp0": the link's network interface
  // The line says why a dial fails or a link ends ("Connect script failed", "Failed (NO CARRIER)",
  // "PAP authentication failed", "Modem hangup"...). Generic lines that follow every end
  // ("Connection terminated.", "Terminating on signal 15") are not counted.
  bool failure = false;
};

PppdLogEvent ParsePppdLogLine(std::string_view line);

// The dial states in the order a pppd dial reaches them; a state further on is never replaced by
// one before it. -1 for a state a pppd dial never reports.
int PppdStateRank(DialState state);

// What the whole log has told so far.
class PppdLogReader {
 public:
  // Takes one complete line.
  void Line(std::string_view line);

  // The furthest state reached; nullopt before any line that tells one.
  std::optional<DialState> State() const { return state_; }
  const std::string& InterfaceName() const { return interface_; }
  // The first line that told why the dial failed or the link ended; empty when none did.
  const std::string& FailureLine() const { return failure_; }

 private:
  std::optional<DialState> state_;
  std::string interface_;
  std::string failure_;
};

// pppd's exit status (pppd(8), "EXIT STATUS") as a sentence for the user: what went wrong and,
// where there is one, what to do about it.
std::string PppdExitText(int status);

// Whether the name is one pppd could give a network interface ("ppp0"): 1 to 15 letters, digits,
// "_", "-" and "."; never "." or "..", so that it is safe inside a sysfs path.
bool IsInterfaceName(std::string_view name);

}  // namespace orvik
