// The card commands built from user and card text: each command's exact text for good fields, and
// no command at all when a field could end the line, add a field or add a second command.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CommandBuilder.h"

namespace orvik {
namespace {

using Built = std::optional<std::string>;

// Each case compares the optional the builder returned with the exact text expected, so a refused
// build (nullopt) fails against any expected text. Key tones give '*' as 10, '#' as 11 and a digit
// as itself. A phonebook entry puts the name's length in bytes before the name: "Ann" gives 3, and
// the empty name gives 0 followed by a trailing comma.
TEST(CardCommands, GoodFieldsGiveTheCardsCommandTexts) {
  struct Case {
    Built built;
    Built expected;
  };
  // The PIN lock codes 1 to 5 follow Verify, ChangePin, LockOff, LockOn and Unblock. ChangePin and
  // Unblock carry a second field; the others carry one. The 32-character dial number is the
  // longest one taken, because 33 is refused below.
  const Case cases[] = {
      {DialCommand("0811111"), "AT+CDV0811111;"},
      {DialCommand("*#+0123456789"), "AT+CDV*#+0123456789;"},
      {DialCommand(std::string(32, '9')), "AT+CDV" + std::string(32, '9') + ";"},
      {KeyToneCommand('*'), "at+dtmf=10"},
      {KeyToneCommand('#'), "at+dtmf=11"},
      {KeyToneCommand('0'), "at+dtmf=0"},
      {KeyToneCommand('9'), "at+dtmf=9"},
      {VolumeCommand(0), "AT+VOL=0"},
      {VolumeCommand(4), "AT+VOL=4"},
      {LevelReportsCommand(0), "AT*SKT*LEVEL=0"},
      {LevelReportsCommand(7), "AT*SKT*LEVEL=7"},
      {ReadSmsCommand(0), "AT+RSMS=0"},
      {ReadSmsCommand(12), "AT+RSMS=12"},
      {DeleteSmsCommand("3"), "AT+DSMS=3"},
      {DeleteSmsCommand("99999"), "AT+DSMS=99999"},
      {AddUimEntryCommand("13800138000", "Ann"), "AT+RUIMPB=2,0,13800138000,3,Ann"},
      {AddUimEntryCommand("0811", "Zo\xc3\xab B"), "AT+RUIMPB=2,0,0811,6,Zo\xc3\xab B"},  // bytes, not letters
      {AddUimEntryCommand("0811", ""), "AT+RUIMPB=2,0,0811,0,"},
      {ModifyUimEntryCommand("12", "+8613800138000", "Bob"), "AT+RUIMPB=2,12,+8613800138000,3,Bob"},
      {DeleteUimEntryCommand("12"), "AT+RUIMPB=3,12"},
      {PinLockCommand(PinLockOp::Verify, "1234"), "AT+RLOCK=1,1234"},
      {PinLockCommand(PinLockOp::ChangePin, "1234", "5678"), "AT+RLOCK=2,1234,5678"},
      {PinLockCommand(PinLockOp::LockOff, "0000"), "AT+RLOCK=3,0000"},
      {PinLockCommand(PinLockOp::LockOn, "9999"), "AT+RLOCK=4,9999"},
      {PinLockCommand(PinLockOp::Unblock, "12345678", "4321"), "AT+RLOCK=5,12345678,4321"},
  };
  // EXPECT rather than ASSERT, so every case is checked even after one fails.
  for (const Case& c : cases) EXPECT_EQ(c.built, c.expected);
}

// Each build has one field outside what its command takes. Volume takes 0 to 4, so -1 and 5 are
// refused. A PIN of 3 or 5 characters is refused where 4 is taken. Unblock's first field of 7
// characters is refused where 8 is taken, and its second field of 8 is refused. Both a second
// field on a one-field operation and a missing second field on ChangePin give nothing.
TEST(CardCommands, ValuesOutOfRangeGiveNothing) {
  const Built refused[] = {
      KeyToneCommand('A'),
      KeyToneCommand('\r'),
      KeyToneCommand('\0'),
      KeyToneCommand(','),
      VolumeCommand(-1),
      VolumeCommand(5),
      LevelReportsCommand(-1),
      LevelReportsCommand(100000),
      ReadSmsCommand(-1),
      ReadSmsCommand(100000),
      PinLockCommand(PinLockOp::Verify, "123"),
      PinLockCommand(PinLockOp::Verify, "12345"),
      PinLockCommand(PinLockOp::Verify, "12a4"),
      PinLockCommand(PinLockOp::Verify, "1234", "5678"),  // a second field where one belongs
      PinLockCommand(PinLockOp::LockOn, "1234\r"),
      PinLockCommand(PinLockOp::ChangePin, "1234"),
      PinLockCommand(PinLockOp::ChangePin, "1234", "5678;"),
      PinLockCommand(PinLockOp::Unblock, "1234567", "1234"),
      PinLockCommand(PinLockOp::Unblock, "12345678", "12345678"),
      PinLockCommand(PinLockOp::Unblock, "1234567,", "1234"),
  };
  // The index goes into the message because two failing nullopt comparisons would otherwise look
  // alike.
  for (std::size_t i = 0; i < std::size(refused); ++i) EXPECT_EQ(refused[i], std::nullopt) << "case " << i;
}

using OneField = std::function<Built(std::string_view)>;

// Runs every command that takes the field with every bad value: none may give a command.
void ExpectAllRefused(const std::vector<std::pair<const char*, OneField>>& commands,
                      const std::vector<std::string>& badValues) {
  // Every command is paired with every bad value, so three commands and ten values make thirty
  // builds.
  for (const auto& [name, build] : commands) {
    for (const std::string& bad : badValues) {
      const Built built = build(bad);
      // value_or("") is only for the message: it shows what text a build wrongly produced.
      EXPECT_EQ(built, std::nullopt) << name << " took \"" << bad << "\" and gave \"" << built.value_or("") << "\"";
    }
  }
}

// The bad numbers can end the line (CR, LF, a zero byte), add a field (a comma), add a command (a
// semicolon), or hold another non-dial character (a letter, a space, DEL). The empty number is
// refused, and so are 33 characters, one past the 32 accepted above. The zero-byte value is built
// with an explicit length of 5 because a bare literal would stop at the zero. The literal is split
// after "\0" so that the following digits are not read into an octal escape.
TEST(CardCommands, NumbersHoldOnlyDialCharacters) {
  ExpectAllRefused(
      {
          {"dial", [](std::string_view n) { return DialCommand(n); }},
          {"add", [](std::string_view n) { return AddUimEntryCommand(n, "Ann"); }},
          {"modify", [](std::string_view n) { return ModifyUimEntryCommand("3", n, "Ann"); }},
      },
      {"", "0811\r", "0811\nATH", std::string("08\0" "11", 5), "08,11", "0811;ATH", "0811a", "0811 111",
       "\x7f", std::string(33, '1')});
}

// An index is plain digits only: a sign or a leading space is refused. Six digits are refused,
// while the five-digit "99999" is taken in the first test.
TEST(CardCommands, IndicesHoldOnlyDigits) {
  ExpectAllRefused(
      {
          {"delete message", [](std::string_view i) { return DeleteSmsCommand(i); }},
          {"delete entry", [](std::string_view i) { return DeleteUimEntryCommand(i); }},
          {"modify", [](std::string_view i) { return ModifyUimEntryCommand(i, "0811", "Ann"); }},
      },
      {"", "1\r", "1\n", std::string("1\0", 2), "1,2", "1;AT+RESET", "1a", "+1", "-1", " 1", "123456"});
}

// Names refuse control characters (CR, LF, NUL, tab, escape), DEL, commas and semicolons. Spaces
// and high bytes are taken, as the first test shows.
TEST(CardCommands, NamesHoldNoControlCharacterCommaOrSemicolon) {
  ExpectAllRefused(
      {
          {"add", [](std::string_view n) { return AddUimEntryCommand("0811", n); }},
          {"modify", [](std::string_view n) { return ModifyUimEntryCommand("3", "0811", n); }},
      },
      {"Ann\r", "Ann\nAT+RUIMPB=9", std::string("Ann\0x", 5), "Ann,1", "Ann;AT+RUIMPB=9", "tab\there", "del\x7f",
       "\x1b[0m"});
}

TEST(CommandBuilder, RefusalSticksAndLengthIsCapped) {
  // Once a field is refused, the builder stays refused: "a" is not an index, and the good "1"
  // after it does not bring a command back.
  EXPECT_EQ(CommandBuilder("AT+X=").Index("a").Index("1").Build(), std::nullopt);
  // An empty Number refuses at once, before Build is called.
  EXPECT_TRUE(CommandBuilder("AT+X=").Number("").Refused());
  EXPECT_EQ(CommandBuilder("AT\r").Build(), std::nullopt);  // even fixed text holds no line end
  // Index(5) writes the integer in decimal, Text adds fixed text, and Digits keeps the leading
  // zeros of "0042".
  EXPECT_EQ(CommandBuilder("AT+X=").Index(5).Text(",").Digits("0042", 4, 4).Build(), "AT+X=5,0042");

  // The whole command must fit the link's command line.
  const std::string prefix = "AT+RUIMPB=2,0,0811,";
  // The 19-character prefix is followed by the name's length and a comma. The comment assumes that
  // length has 3 digits, so the name fills the rest of kMaxCommandLength exactly.
  const std::string fits(kMaxCommandLength - prefix.size() - 4, 'n');  // 3 digits of length and a comma
  EXPECT_EQ(AddUimEntryCommand("0811", fits), prefix + std::to_string(fits.size()) + "," + fits);
  // One byte past the cap refuses the whole command rather than cutting the name.
  EXPECT_EQ(AddUimEntryCommand("0811", fits + "n"), std::nullopt);
}

}  // namespace
}  // namespace orvik
