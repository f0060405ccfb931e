// The card's commands that carry a number, a name, an index or a level. Every such command is
// built here, from the program's own fixed text and checked fields, so that nothing typed by the
// user, read from the card or sent by a remote party can end the command line early, add a field
// or add a second command. A field that does not belong makes the whole command nothing.
//
// Fields:
//   number  1 to 32 of the dial characters: digits, "*", "#", "+"
//   index   1 to 5 digits (card storage indices, levels); as a value, 0 to 99999
//   name    no control characters (bytes below 0x20, and 0x7f), no "," and no ";"; may be empty
// The finished command is at most kMaxCommandLength bytes, what the modem link sends in one line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orvik {

inline constexpr std::size_t kMaxNumberFieldLength = 32;
inline constexpr std::size_t kMaxIndexFieldLength = 5;
inline constexpr long long kMaxIndexFieldValue = 99999;
// The modem link's 512-byte command line, less the CR it adds and its terminating zero.
inline constexpr std::size_t kMaxCommandLength = 510;

bool IsNumberField(std::string_view number);
bool IsIndexField(std::string_view digits);
bool IsNameField(std::string_view name);

// Appends fixed text and checked fields; Build() gives the command, or nothing when any field was
// refused (or the command grew too long).
//   CommandBuilder("AT+CDV").Number(number).Text(";").Build()
class CommandBuilder {
 public:
  explicit CommandBuilder(std::string_view text) { Text(text); }

  // The program's own fixed text. It must not come from the user, the card or a file; a control
  // character in it is refused all the same.
  CommandBuilder& Text(std::string_view text);
  CommandBuilder& Number(std::string_view number);
  CommandBuilder& Index(std::string_view digits);
  CommandBuilder& Index(long long value);
  // Exactly the digits 0-9, between minLength and maxLength of them (PIN and PUK codes).
  CommandBuilder& Digits(std::string_view digits, std::size_t minLength, std::size_t maxLength);
  CommandBuilder& Name(std::string_view name);
  // A count the program computed (such as a name's length in bytes), in decimal.
  CommandBuilder& Count(std::size_t count);

  bool Refused() const { return refused_; }
  std::optional<std::string> Build() const;

 private:
  CommandBuilder& Append(bool ok, std::string_view field);

  std::string command_;
  bool refused_ = false;
};

// "AT+CDV<number>;": dial a voice call.
std::optional<std::string> DialCommand(std::string_view number);
// "at+dtmf=<code>": the key tone of one keypad key during a call; "*" is sent as 10, "#" as 11,
// a digit as itself. Nothing for any other key.
std::optional<std::string> KeyToneCommand(char key);
// "AT+VOL=<level>": the handset volume, 0 to 4.
std::optional<std::string> VolumeCommand(int level);
// "AT*SKT*LEVEL=<level>": 0 stops the card's signal-level reports, 7 resumes them.
std::optional<std::string> LevelReportsCommand(int level);
// "AT+RSMS=<index>": read the message at this storage index of the card.
std::optional<std::string> ReadSmsCommand(int index);
// "AT+DSMS=<index>": delete the message at this storage index of the card.
std::optional<std::string> DeleteSmsCommand(std::string_view index);
// "AT+RUIMPB=2,0,<number>,<name length in bytes>,<name>": add an entry to the card's phonebook.
std::optional<std::string> AddUimEntryCommand(std::string_view number, std::string_view name);
// "AT+RUIMPB=2,<index>,<number>,<name length in bytes>,<name>": replace the card's entry.
std::optional<std::string> ModifyUimEntryCommand(std::string_view index, std::string_view number,
                                                 std::string_view name);
// "AT+RUIMPB=3,<index>": delete the card's entry.
std::optional<std::string> DeleteUimEntryCommand(std::string_view index);

// The R-UIM lock commands "AT+RLOCK=<op>,<code>[,<code>]". A PIN is 4 digits, a PUK 8.
enum class PinLockOp {
  Verify = 1,     // PIN
  ChangePin = 2,  // old PIN, new PIN
  LockOff = 3,    // PIN
  LockOn = 4,     // PIN
  Unblock = 5,    // PUK, new PIN
};
// Nothing when a code is not valid, or when a second code is given to an operation that takes one.
std::optional<std::string> PinLockCommand(PinLockOp op, std::string_view code, std::string_view secondCode = {});

}  // namespace orvik
