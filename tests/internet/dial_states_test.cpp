// The dial states' texts, the check of what the user typed before it reaches pppd, and the pppd
// command line built from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "DialStates.h"
#include "PppdDialUp.h"

namespace orvik {
namespace {

// The table covers states 0 to 23, 0x1000 to 0x1003 and 0x2000 to 0x2001. States 8 and 12 are in
// range but still expect an empty text. The values one past each block (24, 0x1004, 0x2002), and
// -1, check that unknown states also give "".
TEST(DialStateText, ShowsTheStatusTextOfEachState) {
  const struct {
    int state;
    const char* text;
  } cases[] = {
      {0, "Opening Port..."},
      {1, "Port Opened"},
      {2, "Connecting Device..."},
      {3, "Device Connected"},
      {4, "All Devices Connected"},
      {5, "Authenticating..."},
      {6, "Verify identity..."},
      {7, "Retry..."},
      {8, ""},
      {9, "Change Password!"},
      {10, "Login..."},
      {11, "Testing Speed..."},
      {12, ""},
      {13, "ReAuthenticate"},
      {14, "Authenticated"},
      {15, "Waiting..."},
      {16, "Waiting..."},
      {17, "Waiting..."},
      {18, "InValid Result"},
      {19, "Authenticating"},
      {20, "Callback Complete"},
      {21, "Logon Network..."},
      {22, "Connecting..."},
      {23, "Disconnected"},
      {0x1000, "Interactive"},
      {0x1001, "Retry..."},
      {0x1002, "Callback Set!"},
      {0x1003, "Password Expired"},
      {0x2000, "Connected!"},
      {0x2001, "Disconnected"},
      // Not a state: nothing to show.
      {24, ""},
      {-1, ""},
      {0x1004, ""},
      {0x2002, ""},
  };
  // The state number goes into the failure message so a mismatch names its case.
  for (const auto& c : cases) EXPECT_EQ(DialStateText(c.state), c.text) << "state " << c.state;
}

TEST(DialRequestRefusal, RefusesWhatCouldReachPppdOrChatAsOptionsOrCommands) {
  // The fields are, in order: port, call number, user name, password.
  const DialRequest good{"/dev/ttyUSB0", "#777", "card", "card"};
  EXPECT_FALSE(DialRequestRefusal(good).has_value());
  // Empty user name and password are accepted.
  EXPECT_FALSE(DialRequestRefusal({"/dev/ttyUSB0", "*99#", "", ""}).has_value()) << "empty credentials";
  // '+', '@', a space and a backslash are allowed. Only the characters listed in the table below
  // are refused.
  EXPECT_FALSE(DialRequestRefusal({"/dev/ttyUSB0", "+8613800138000", "user@realm", "p@ss word\\"}).has_value());

  // `mentions` must appear in the refusal text, so each refusal has to name the field whose check
  // failed.
  const struct {
    const char* why;
    DialRequest request;
    const char* mentions;
  } refused[] = {
      {"space in the number", {"/dev/ttyUSB0", "#7 77", "card", "card"}, "call number"},
      {"a second command", {"/dev/ttyUSB0", "#777;ATH", "card", "card"}, "call number"},
      {"a letter", {"/dev/ttyUSB0", "#777a", "card", "card"}, "call number"},
      {"too long", {"/dev/ttyUSB0", std::string(33, '7'), "card", "card"}, "call number"},
      {"empty number", {"/dev/ttyUSB0", "", "card", "card"}, "call number"},
      {"shell quote in the number", {"/dev/ttyUSB0", "#777'", "card", "card"}, "call number"},
      {"double quote in the user", {"/dev/ttyUSB0", "#777", "car\"d", "card"}, "user name"},
      {"single quote in the user", {"/dev/ttyUSB0", "#777", "car'd", "card"}, "user name"},
      {"new line in the user", {"/dev/ttyUSB0", "#777", "card\nnoauth", "card"}, "user name"},
      {"quote in the password", {"/dev/ttyUSB0", "#777", "card", "pa'ss"}, "password"},
      {"control character in the password", {"/dev/ttyUSB0", "#777", "card", std::string("pa\0ss", 5)},
       "password"},
      {"DEL in the password", {"/dev/ttyUSB0", "#777", "card", "pass\x7f"}, "password"},
      {"password too long", {"/dev/ttyUSB0", "#777", "card", std::string(256, 'p')}, "password"},
  };
  for (const auto& c : refused) {
    const auto refusal = DialRequestRefusal(c.request);
    ASSERT_TRUE(refusal.has_value()) << c.why;
    EXPECT_NE(refusal->find(c.mentions), std::string::npos) << c.why << ": " << *refusal;
  }
  // A 32-digit number and a 255-character password pass, while 33 and 256 are refused above. So
  // both limits are inclusive.
  EXPECT_FALSE(DialRequestRefusal({"/dev/ttyUSB0", std::string(32, '7'), "", std::string(255, 'p')}).has_value());
}

TEST(PppdArguments, CarryTheUserButNeverThePassword) {
  PppdOptions options;
  options.chatPath = "/opt/ppp tools/chat";  // a path that needs quoting in the shell command
  const DialRequest request{"/dev/ttyUSB0", "#777", "card", "s3cret-Pass"};
  // The trailing 3 is the descriptor number that must follow "passwordfd".
  const std::vector<std::string> args = BuildPppdArguments(options, request, 3);

  // The connect value is one shell command. The chat path is single-quoted because of its space,
  // multi-word ABORT strings and the dial command are quoted too, and '' is chat's empty first
  // expect before sending AT.
  const std::vector<std::string> expected = {
      "call", "orvik-manager", "nodetach", "logfd", "1", "lock", "/dev/ttyUSB0", "230400", "connect",
      "'/opt/ppp tools/chat' -s -v -t 30 ABORT BUSY ABORT 'NO CARRIER' ABORT 'NO DIALTONE' ABORT 'NO ANSWER' "
      "ABORT ERROR '' AT OK 'ATDT#777' CONNECT",
      "user", "card", "passwordfd", "3"};
  EXPECT_EQ(args, expected);
  // Every argument is scanned, so the password can reach pppd only through the descriptor named by
  // passwordfd.
  for (const std::string& arg : args) EXPECT_EQ(arg.find("s3cret"), std::string::npos) << arg;

  // The plug-in that knows "passwordfd" is loaded by the peers file, so "call" must come first.
  const auto call = std::find(args.begin(), args.end(), "call");
  const auto passwordfd = std::find(args.begin(), args.end(), "passwordfd");
  EXPECT_LT(call, passwordfd);

  // No user name: pppd's own default is left alone.
  const auto anonymous = BuildPppdArguments(options, {"/dev/ttyUSB0", "#777", "", ""}, 3);
  // With an empty user name, the "user" option is left out entirely.
  EXPECT_EQ(std::find(anonymous.begin(), anonymous.end(), "user"), anonymous.end());
}

}  // namespace
}  // namespace orvik
