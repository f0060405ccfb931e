/*
 * Turns the log that pppd and chat write into dial progress. LogLineSplitter cuts the raw bytes
 * from the log pipe into lines and keeps at most kMaxLine characters of each. ParsePppdLogLine
 * reads one line as a step of the dial, an interface name or a failure. PppdLogReader keeps the
 * furthest step reached, the first interface name and the first failure line. Lines must be fed in
 * the order they arrive, because the step only moves forward and only the first name and failure
 * count. PppdExitText gives pppd's exit status as a sentence.
 */
#include "PppdLog.h"

#include <algorithm>
#include <array>

namespace orvik {
namespace {

// Strips spaces, tabs and CRs from both ends, so a line that ends in CR or is indented compares
// like a bare one.
std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool Contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// The word must end the text or be followed by a space, so "CONNECT 230400" matches "CONNECT" but
// "CONNECTED" does not.
bool StartsWithWord(std::string_view s, std::string_view word) {
  return s.starts_with(word) && (s.size() == word.size() || s[word.size()] == ' ');
}

// The comparison ignores case for ASCII letters only, so "atd" and "ATD" both match "ATD".
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (upper(s[i]) != upper(prefix[i])) return false;
  }
  return true;
}

// Lines that say why a dial fails or a link ends, by their start.
constexpr std::array kFailureStarts = {
    std::string_view("Connect script failed"),         // chat ended with an error: exit 8
    std::string_view("Failed"),                        // chat: "Failed (NO CARRIER)", "Failed" (time-out)
    std::string_view("PAP authentication failed"),
    std::string_view("CHAP authentication failed"),
    std::string_view("MS-CHAP authentication failed"),
    std::string_view("EAP: peer reports authentication failure"),
    std::string_view("Modem hangup"),
    std::string_view("No response to "),               // "No response to 4 echo-requests"
    std::string_view("Serial link appears to be disconnected."),
    std::string_view("Device "),                       // "Device ttyUSB0 is locked by pid 4242"
    std::string_view("Couldn't "),
    std::string_view("Can't "),
    std::string_view("This system lacks kernel support for PPP"),
    std::string_view("Peer refused to agree to our IP address"),
    std::string_view("Could not determine "),
    std::string_view("Connect time expired"),
    std::string_view("Hangup (SIGHUP)"),
    std::string_view("Failed to authenticate ourselves to peer"),
    std::string_view("peer refused to authenticate"),
};

// Lines that say the same wherever they stand (pppd's name before them on stderr).
constexpr std::array kFailureParts = {
    std::string_view("requires root privilege"),       // "using the noauth option requires root privilege"
    std::string_view("unrecognized option"),
    std::string_view("must be root to run"),
    std::string_view("timeout sending Config-Requests"),  // "LCP: timeout sending Config-Requests"
    std::string_view("terminated by peer"),               // "LCP terminated by peer (...)"
    std::string_view("is locked by pid"),
};

}  // namespace

// Text without a newline waits in partial_ for the next call, so Feed("ab\ncd") gives "ab" now and
// keeps "cd". A line longer than kMaxLine is cut to its first kMaxLine characters and the rest is
// dropped up to its newline.
void LogLineSplitter::Feed(std::string_view bytes, std::vector<std::string>& lines) {
  while (!bytes.empty()) {
    const std::size_t lf = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, lf);
    if (!overlong_) {
      // partial_ never grows past kMaxLine, because each append takes at most room characters, so
      // this subtraction cannot wrap.
      const std::size_t room = kMaxLine - partial_.size();
      partial_.append(piece.substr(0, room));
      if (piece.size() > room) overlong_ = true;
    }
    if (lf == std::string_view::npos) return;
    // The CR is dropped only from a whole line; in a cut line the last kept character is not the
    // line's real end.
    if (!partial_.empty() && partial_.back() == '\r' && !overlong_) partial_.pop_back();
    lines.push_back(std::move(partial_));
    // After the move the contents of partial_ are unspecified, so it is cleared before the next
    // line starts.
    partial_.clear();
    overlong_ = false;
    bytes.remove_prefix(lf + 1);
  }
}

// Gives the unended last line once the stream closes, or nullopt when nothing is pending, so a
// final line without a newline is not lost.
std::optional<std::string> LogLineSplitter::Finish() {
  if (partial_.empty() && !overlong_) return std::nullopt;
  std::string last = std::move(partial_);
  partial_.clear();
  overlong_ = false;
  if (!last.empty() && last.back() == '\r') last.pop_back();
  return last;
}

// Accepts 1 to 15 letters, digits, '_', '-' or '.', but not "." or "..". A name taken from the log
// therefore cannot step up or sideways as a path part.
bool IsInterfaceName(std::string_view name) {
  if (name.empty() || name.size() > 15 || name == "." || name == "..") return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
  });
}

// The tests run in order and the first match returns. A line that sets no step is then checked for
// failures. The ^M-stripped text is used only for the card's CONNECT, so "^MCONNECT 230400^M"
// counts as DeviceConnected.
PppdLogEvent ParsePppdLogLine(std::string_view raw) {
  PppdLogEvent event;
  const std::string_view line = Trim(raw);
  // chat writes what the card sent with its CRs as "^M".
  std::string_view text = line;
  while (text.starts_with("^M")) text = Trim(text.substr(2));
  while (text.ends_with("^M")) text = Trim(text.substr(0, text.size() - 2));

  // pppd starting (the plug-in that takes the password is loaded from the peers file first).
  if ((line.starts_with("pppd ") && Contains(line, " started by ")) ||
      (line.starts_with("Plugin ") && line.ends_with(" loaded."))) {
    event.state = DialState::OpenPort;
    return event;
  }
  // chat runs on the opened port: its set-up lines, then the dial command, then the card's CONNECT.
  if (line.starts_with("send (")) {
    // substr(6) skips "send (". A send whose text starts with ATD, in any case, is the dial
    // command; any other send is set-up on the opened port.
    event.state = StartsWithNoCase(line.substr(6), "ATD") ? DialState::ConnectDevice : DialState::PortOpened;
    return event;
  }
  if (line.starts_with("abort on (") || line.starts_with("timeout set to ") || line.starts_with("expect (") ||
      line.starts_with("clear abort on (") || line.starts_with("report (")) {
    event.state = DialState::PortOpened;
    return event;
  }
  if (StartsWithWord(text, "CONNECT") || line == "Serial connection established.") {
    event.state = DialState::DeviceConnected;
    return event;
  }
  // pppd takes the line over: its interface, then LCP and the authentication.
  if (line.starts_with("Using interface ")) {
    event.state = DialState::AllDevicesConnected;
    // 16 is the length of "Using interface ". A name that fails IsInterfaceName still sets the
    // step but gives no name.
    const std::string_view name = Trim(line.substr(16));
    if (IsInterfaceName(name)) event.interfaceName = name;
    return event;
  }
  if (line.starts_with("Connect: ")) {
    const std::size_t arrow = line.find(" <--> ");
    if (arrow != std::string_view::npos) {
      event.state = DialState::Authenticate;
      // 9 is the length of "Connect: ", so "Connect: ppp0 <--> /dev/ttyUSB0" gives "ppp0". A
      // "Connect: " line without the arrow falls through to the failure checks.
      const std::string_view name = Trim(line.substr(9, arrow - 9));
      if (IsInterfaceName(name)) event.interfaceName = name;
      return event;
    }
  }
  if (line.starts_with("PAP authentication succeeded") || line.starts_with("CHAP authentication succeeded") ||
      line.starts_with("EAP authentication succeeded")) {
    event.state = DialState::Authenticated;
    return event;
  }
  // IPCP is up: pppd has brought the interface up before it names the addresses.
  if (line.starts_with("local  IP address ") || line.starts_with("local IP address ")) {
    event.state = DialState::Connected;
    return event;
  }

  // Reached only by lines that set no step, so a failure line never also moves the dial forward.
  for (const std::string_view start : kFailureStarts) {
    if (line.starts_with(start)) {
      // "Device X" only as the lock line; "Failed" only as chat's own word.
      if (start == "Device " && !Contains(line, " is locked by pid ")) continue;
      // "Failed" and "Failed (NO CARRIER)" count here. "Failed to authenticate ourselves to peer"
      // skips this entry and is caught by its own later entry.
      if (start == "Failed" && line != "Failed" && !line.starts_with("Failed (")) continue;
      event.failure = true;
      return event;
    }
  }
  for (const std::string_view part : kFailureParts) {
    if (Contains(line, part)) {
      event.failure = true;
      return event;
    }
  }
  return event;
}

// Orders the steps so PppdLogReader only moves forward. Steps not listed rank -1.
int PppdStateRank(DialState state) {
  switch (state) {
    case DialState::OpenPort: return 0;
    case DialState::PortOpened: return 1;
    case DialState::ConnectDevice: return 2;
    case DialState::DeviceConnected: return 3;
    case DialState::AllDevicesConnected: return 4;
    case DialState::Authenticate: return 5;
    case DialState::Authenticated: return 6;
    case DialState::Connected: return 7;
    case DialState::Disconnected: return 8;
    default: return -1;
  }
}

// A late line of an earlier step cannot move the state back. For example, PortOpened (rank 1)
// after DeviceConnected (rank 3) is ignored.
void PppdLogReader::Line(std::string_view line) {
  const PppdLogEvent event = ParsePppdLogLine(line);
  if (event.state && (!state_ || PppdStateRank(*event.state) > PppdStateRank(*state_))) {
    state_ = event.state;
    // What went wrong on the way no longer tells why a standing link ends.
    if (*state_ == DialState::Connected) failure_.clear();
  }
  // Only the first valid interface name is kept; later names are ignored.
  if (!event.interfaceName.empty() && interface_.empty()) interface_ = event.interfaceName;
  // Keeps the first failure line, trimmed. Since reaching Connected clears it, this is the first
  // failure after the link came up.
  if (event.failure && failure_.empty()) failure_ = std::string(Trim(line));
}

// Statuses 0 to 19 each have their own sentence. Any other status is given as its number, so 42
// becomes "pppd ended with status 42".
std::string PppdExitText(int status) {
  switch (status) {
    case 0: return "pppd ended normally";
    case 1: return "pppd stopped on a fatal error";
    case 2: return "pppd refused its options (is /etc/ppp/peers/orvik-manager the one this program installs?)";
    case 3: return "pppd is not setuid root (reinstall the ppp package)";
    case 4: return "The kernel has no PPP support (load the ppp_async module)";
    case 5: return "pppd was told to stop";
    case 6: return "The card's line is locked by another program";
    case 7: return "The card's line could not be opened";
    case 8: return "The card did not connect the call";
    case 9: return "pppd could not run its pty command";
    case 10: return "The PPP negotiation with the network failed";
    case 11: return "The network failed to authenticate itself";
    case 12: return "The connection was idle too long";
    case 13: return "The connection reached its time limit";
    case 14: return "The network asked to call back";
    case 15: return "The network stopped answering";
    case 16: return "The card hung up";
    case 17: return "The line loops back to itself";
    case 18: return "pppd's init script failed";
    case 19: return "The network refused the user name or password";
    default: return "pppd ended with status " + std::to_string(status);
  }
}

}  // namespace orvik
