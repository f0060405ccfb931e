// pppd's log read as dial states. The logs below are what pppd 2.4.9 (Debian 12) and chat write to
// pppd's logfd with "nodetach" and without "debug" (chat runs as "chat -s -v", so its conversation
// with the card comes through pppd's log too).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DialStates.h"
#include "PppdLog.h"

namespace orvik {
namespace {

// chat's conversation up to the card's CONNECT (the card's echo is on).
const std::vector<std::string> kChatConnects = {
    "Plugin passwordfd.so loaded.",
    "abort on (BUSY)",
    "abort on (NO CARRIER)",
    "abort on (NO DIALTONE)",
    "abort on (NO ANSWER)",
    "abort on (ERROR)",
    "send (AT^M)",
    "expect (OK)",
    "AT^M^M",
    "OK",
    " -- got it",
    "",
    "send (ATDT#777^M)",
    "expect (CONNECT)",
    "^M",
    "ATDT#777^M^M",
    "CONNECT",
    " -- got it",
    "",
    "Serial connection established.",
    "Using interface ppp0",
    "Connect: ppp0 <--> /dev/ttyUSB0",
};

// `a` is taken by value, so the constant vectors joined here stay unchanged.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// pppd's IPCP lines after a successful dial. The "local  IP address" line, with two spaces, is the
// one that reaches Connected.
const std::vector<std::string> kIpUp = {
    "local  IP address 10.141.22.87",
    "remote IP address 10.64.64.64",
    "primary   DNS address 211.136.17.107",
    "secondary DNS address 211.136.20.203",
};

// One recorded dial: its log lines, the state the reader must end in, and the failure line it must
// keep.
struct Recorded {
  const char* name;
  std::vector<std::string> lines;
  DialState finalState;
  std::string failureLine;  // the line the reader keeps as the reason; empty: none
};

// The reader keeps the first failure line and ignores the ones after it. So CHAP keeps the
// detailed E=691 line, and a no-carrier dial keeps "Failed (NO CARRIER)" over "Connect script
// failed".
std::vector<Recorded> RecordedDials() {
  // "Terminating on signal 15" leaves no failure line, so a hang-up ordered here reads as no
  // failure. After a lock or /dev/ppp error the state stays at OpenPort, which comes from the
  // plugin line.
  return {
      {"success with PAP", Join(Join(kChatConnects, {"PAP authentication succeeded"}), kIpUp), DialState::Connected,
       ""},
      {"success with CHAP",
       Join(Join(kChatConnects, {"CHAP authentication succeeded: Welcome to the CDMA network",
                                 "CHAP authentication succeeded"}),
            kIpUp),
       DialState::Connected, ""},
      {"wrong password (PAP)",
       Join(kChatConnects, {"Remote message: Authentication failure", "PAP authentication failed",
                            "Connection terminated."}),
       DialState::Authenticate, "PAP authentication failed"},
      {"wrong password (CHAP)",
       Join(kChatConnects, {"CHAP authentication failed: E=691 R=0 Authentication failure",
                            "CHAP authentication failed", "Connection terminated."}),
       DialState::Authenticate, "CHAP authentication failed: E=691 R=0 Authentication failure"},
      {"connect script failure (chat timed out)",
       {"Plugin passwordfd.so loaded.", "abort on (BUSY)", "abort on (NO CARRIER)", "send (AT^M)", "expect (OK)",
        "^M", "OK", " -- got it", "", "send (ATDT#777^M)", "expect (CONNECT)", "^M", "alarm", "Failed",
        "Connect script failed"},
       DialState::ConnectDevice, "Failed"},
      {"no carrier",
       {"Plugin passwordfd.so loaded.", "abort on (BUSY)", "abort on (NO CARRIER)", "send (AT^M)", "expect (OK)",
        "AT^M^M", "OK", " -- got it", "", "send (ATDT#777^M)", "expect (CONNECT)", "^M", "ATDT#777^M^M",
        "NO CARRIER", " -- failed", "Failed (NO CARRIER)", "Connect script failed"},
       DialState::ConnectDevice, "Failed (NO CARRIER)"},
      {"LCP time-out", Join(kChatConnects, {"LCP: timeout sending Config-Requests", "Connection terminated."}),
       DialState::Authenticate, "LCP: timeout sending Config-Requests"},
      {"hang-up while connected",
       Join(Join(Join(kChatConnects, {"PAP authentication succeeded"}), kIpUp),
            {"Modem hangup", "Connect time 12.4 minutes.", "Sent 182734 bytes, received 2093841 bytes.",
             "Connection terminated."}),
       DialState::Connected, "Modem hangup"},
      {"the peer stops answering while connected",
       Join(Join(Join(kChatConnects, {"PAP authentication succeeded"}), kIpUp),
            {"No response to 4 echo-requests", "Serial link appears to be disconnected.",
             "Connect time 3.0 minutes.", "Sent 1200 bytes, received 4800 bytes.", "Connection terminated."}),
       DialState::Connected, "No response to 4 echo-requests"},
      {"hung up here while connected",
       Join(Join(Join(kChatConnects, {"PAP authentication succeeded"}), kIpUp),
            {"Terminating on signal 15", "Connect time 0.8 minutes.", "Sent 100 bytes, received 200 bytes.",
             "Connection terminated."}),
       DialState::Connected, ""},
      {"another pppd holds the line", {"Plugin passwordfd.so loaded.", "Device ttyUSB0 is locked by pid 4242"},
       DialState::OpenPort, "Device ttyUSB0 is locked by pid 4242"},
      {"no PPP in the kernel",
       {"Plugin passwordfd.so loaded.", "Couldn't open the /dev/ppp device: No such file or directory",
        "/usr/sbin/pppd: You need to create the /dev/ppp device node by",
        "executing the following command as root:", "\tmknod /dev/ppp c 108 0"},
       DialState::OpenPort, "Couldn't open the /dev/ppp device: No such file or directory"},
      {"an option only root may give",
       {"Plugin passwordfd.so loaded.", "/usr/sbin/pppd: using the noauth option requires root privilege"},
       DialState::OpenPort, "/usr/sbin/pppd: using the noauth option requires root privilege"},
  };
}

// Replays each recorded dial line by line through one reader.
TEST(PppdLogReader, FollowsRecordedDialsToTheirStateAndReason) {
  for (const Recorded& dial : RecordedDials()) {
    PppdLogReader reader;
    // -1 stands for no state yet, since State() is empty until a line gives one.
    int lastRank = -1;
    for (const std::string& line : dial.lines) {
      reader.Line(line);
      // The state only ever moves on.
      const int rank = reader.State() ? PppdStateRank(*reader.State()) : -1;
      // Greater or equal, because most lines leave the state as it is.
      EXPECT_GE(rank, lastRank) << dial.name << ", at: " << line;
      lastRank = rank;
    }
    ASSERT_TRUE(reader.State().has_value()) << dial.name;
    EXPECT_EQ(*reader.State(), dial.finalState) << dial.name << ": " << DialStateName(static_cast<int>(*reader.State()));
    EXPECT_EQ(reader.FailureLine(), dial.failureLine) << dial.name;
    // Only dials that reached AllDevicesConnected have seen "Using interface ppp0".
    if (PppdStateRank(dial.finalState) >= PppdStateRank(DialState::AllDevicesConnected)) {
      EXPECT_EQ(reader.InterfaceName(), "ppp0") << dial.name;
    }
  }
}

// Traced on the PAP success: the plugin line gives OpenPort, "send (AT^M)" PortOpened, "send
// (ATDT#777^M)" ConnectDevice, "CONNECT" DeviceConnected, "Using interface" AllDevicesConnected,
// "Connect:" Authenticate, "PAP authentication succeeded" Authenticated, and the local address
// Connected.
TEST(PppdLogReader, WalksTheStatesOfASuccessfulDialInOrder) {
  PppdLogReader reader;
  std::vector<DialState> seen;
  for (const std::string& line : Join(Join(kChatConnects, {"PAP authentication succeeded"}), kIpUp)) {
    reader.Line(line);
    // Records a state only when it differs from the last one recorded.
    if (reader.State() && (seen.empty() || seen.back() != *reader.State())) seen.push_back(*reader.State());
  }
  const std::vector<DialState> expected = {DialState::OpenPort,        DialState::PortOpened,
                                           DialState::ConnectDevice,   DialState::DeviceConnected,
                                           DialState::AllDevicesConnected, DialState::Authenticate,
                                           DialState::Authenticated,   DialState::Connected};
  EXPECT_EQ(seen, expected);
}

// Several cases check the edges of matching. CONNECT must be a word of its own, so CONNECTED gives
// nothing. "Failed" must stand alone or be followed by a space, so Failedx is no failure. Only the
// local IP address marks Connected.
TEST(ParsePppdLogLine, ReadsSingleLines) {
  const struct {
    const char* line;
    std::optional<DialState> state;
    const char* interfaceName;
    bool failure;
  } cases[] = {
      {"send (ATDT#777^M)", DialState::ConnectDevice, "", false},
      {"send (atd#777^M)", DialState::ConnectDevice, "", false},
      {"send (ATZ^M)", DialState::PortOpened, "", false},
      {"CONNECT 153600", DialState::DeviceConnected, "", false},
      {"^MCONNECT 153600^M", DialState::DeviceConnected, "", false},
      {"CONNECTED", std::nullopt, "", false},
      {"Using interface ppp12", DialState::AllDevicesConnected, "ppp12", false},
      {"Using interface ../../etc", DialState::AllDevicesConnected, "", false},  // never a path
      {"Connect: ppp0 <--> /dev/pts/3", DialState::Authenticate, "ppp0", false},
      {"Connect: nonsense", std::nullopt, "", false},
      {"EAP authentication succeeded", DialState::Authenticated, "", false},
      {"local IP address 10.0.0.1", DialState::Connected, "", false},
      {"remote IP address 10.64.64.64", std::nullopt, "", false},
      {"Remote message: Welcome", std::nullopt, "", false},  // also comes with a success
      {"Failed (BUSY)", std::nullopt, "", true},
      {"Failed to authenticate ourselves to peer", std::nullopt, "", true},
      {"Failedx", std::nullopt, "", false},
      {"Device ttyUSB0 is locked by pid 77", std::nullopt, "", true},
      {"Device busy, keep calm", std::nullopt, "", false},
      {"IPCP: timeout sending Config-Requests", std::nullopt, "", true},
      {"LCP terminated by peer (Authentication failed)", std::nullopt, "", true},
      {"Connection terminated.", std::nullopt, "", false},
      {"Terminating on signal 15", std::nullopt, "", false},
      {"", std::nullopt, "", false},
  };
  // Each line is read on its own, with no reader state, so each case is independent of the others.
  for (const auto& c : cases) {
    const PppdLogEvent event = ParsePppdLogLine(c.line);
    EXPECT_EQ(event.state, c.state) << c.line;
    EXPECT_EQ(event.interfaceName, c.interfaceName) << c.line;
    EXPECT_EQ(event.failure, c.failure) << c.line;
  }
}

// "\r\n" ends a line without keeping the "\r", and an empty line between two "\n" is kept.
TEST(LogLineSplitter, SplitsAtLineEndsWhereverTheReadsFall) {
  LogLineSplitter splitter;
  std::vector<std::string> lines;
  splitter.Feed("Serial conn", lines);
  EXPECT_TRUE(lines.empty());
  splitter.Feed("ection established.\r\nUsing interface ppp0\n\nConnect: ppp0", lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"Serial connection established.", "Using interface ppp0", ""}));
  // Finish hands out the unterminated rest once; a second call has nothing left.
  EXPECT_EQ(splitter.Finish(), "Connect: ppp0");
  EXPECT_EQ(splitter.Finish(), std::nullopt);
}

// Text past kMaxLine is dropped up to the next newline, and the line after it is read whole.
TEST(LogLineSplitter, CutsAnOverlongLineAndKeepsTheNext) {
  LogLineSplitter splitter;
  std::vector<std::string> lines;
  // Three times kMaxLine, fed in two pieces, so the cut does not depend on where a read ends.
  const std::string huge(3 * LogLineSplitter::kMaxLine, 'x');
  splitter.Feed(huge.substr(0, 1000), lines);
  splitter.Feed(huge.substr(1000) + "\nModem hangup\n", lines);
  // Exactly two lines: the cut line and "Modem hangup", with nothing made from the overflow.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(LogLineSplitter::kMaxLine, 'x'));
  EXPECT_EQ(lines[1], "Modem hangup");
}

// Statuses 0 to 19 each have their own wording. Any other status falls back to a text with the
// number in it.
TEST(PppdExitText, NamesEveryDocumentedStatus) {
  for (int status = 0; status <= 19; ++status) {
    EXPECT_EQ(PppdExitText(status).find("status"), std::string::npos) << status;
  }
  EXPECT_EQ(PppdExitText(19), "The network refused the user name or password");
  EXPECT_EQ(PppdExitText(42), "pppd ended with status 42");
}

}  // namespace
}  // namespace orvik
