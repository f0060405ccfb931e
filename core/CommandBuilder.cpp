/*
 * Checks each field of a card command and appends it only if it passes, so one bad field refuses
 * the whole command. Every field goes through Append: after the first refusal the text stops
 * growing and Build yields nothing. Each named helper starts from its fixed command prefix and
 * chains the field checks. Where the field rules would let through a value the card does not take,
 * as for the volume level, the helper checks the range before building.
 */
#include "CommandBuilder.h"

#include <algorithm>

#include "ModemLink.h"

namespace orvik {
namespace {

// A built command, plus the CR the link adds and a terminating zero, must fit the link's buffer,
// so raising kMaxCommandLength past it stops the build.
static_assert(kMaxCommandLength + 2 <= ModemLink::kCommandBufferSize,
              "a built command must fit the link's command line with its CR");

// PIN and PUK lengths are exact: Digits gets the same value as minimum and maximum.
constexpr std::size_t kPinLength = 4;
constexpr std::size_t kPukLength = 8;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsControl(char c) {
  // The cast keeps bytes from 0x80 up, which are negative where char is signed, from counting as
  // control characters, so UTF-8 text in a name passes.
  const auto b = static_cast<unsigned char>(c);
  return b < 0x20 || b == 0x7f;
}

bool IsDigits(std::string_view text, std::size_t minLength, std::size_t maxLength) {
  return text.size() >= minLength && text.size() <= maxLength && std::all_of(text.begin(), text.end(), IsDigit);
}

}  // namespace

// An empty number is refused, so DialCommand never yields a bare "AT+CDV;".
bool IsNumberField(std::string_view number) {
  return !number.empty() && number.size() <= kMaxNumberFieldLength &&
         std::all_of(number.begin(), number.end(),
                     [](char c) { return IsDigit(c) || c == '*' || c == '#' || c == '+'; });
}

bool IsIndexField(std::string_view digits) { return IsDigits(digits, 1, kMaxIndexFieldLength); }

// An empty name passes; a comma or semicolon would start a new field or a new command, so both are
// refused.
bool IsNameField(std::string_view name) {
  return std::none_of(name.begin(), name.end(), [](char c) { return IsControl(c) || c == ',' || c == ';'; });
}

// refused_ never goes back to false: later fields are still checked but never appended, and Build
// gives nothing whatever follows.
CommandBuilder& CommandBuilder::Append(bool ok, std::string_view field) {
  if (!ok) refused_ = true;
  if (!refused_) command_.append(field);
  return *this;
}

CommandBuilder& CommandBuilder::Text(std::string_view text) {
  return Append(std::none_of(text.begin(), text.end(), IsControl), text);
}

CommandBuilder& CommandBuilder::Number(std::string_view number) { return Append(IsNumberField(number), number); }

CommandBuilder& CommandBuilder::Index(std::string_view digits) { return Append(IsIndexField(digits), digits); }

CommandBuilder& CommandBuilder::Index(long long value) {
  // Values outside 0 to 99999 are refused, as -1 is; 42 appends "42".
  const bool ok = value >= 0 && value <= kMaxIndexFieldValue;
  return Append(ok, ok ? std::to_string(value) : std::string());
}

CommandBuilder& CommandBuilder::Digits(std::string_view digits, std::size_t minLength, std::size_t maxLength) {
  return Append(IsDigits(digits, minLength, maxLength), digits);
}

CommandBuilder& CommandBuilder::Name(std::string_view name) { return Append(IsNameField(name), name); }

// A count is always accepted, since the program computed it rather than taking it from input.
CommandBuilder& CommandBuilder::Count(std::size_t count) { return Append(true, std::to_string(count)); }

std::optional<std::string> CommandBuilder::Build() const {
  // Within the length limit every field can pass and the command still be too long, for example
  // with a long name.
  if (refused_ || command_.size() > kMaxCommandLength) return std::nullopt;
  return command_;
}

std::optional<std::string> DialCommand(std::string_view number) {
  return CommandBuilder("AT+CDV").Number(number).Text(";").Build();
}

std::optional<std::string> KeyToneCommand(char key) {
  std::string_view code;
  if (key == '*') {
    code = "10";
  } else if (key == '#') {
    code = "11";
  } else if (IsDigit(key)) {
    // The view points at the parameter `key`, which lives until Build has copied it. '7' gives
    // "at+dtmf=7"; '*' gives "at+dtmf=10".
    code = std::string_view(&key, 1);
  } else {
    return std::nullopt;
  }
  return CommandBuilder("at+dtmf=").Index(code).Build();
}

std::optional<std::string> VolumeCommand(int level) {
  if (level < 0 || level > 4) return std::nullopt;
  return CommandBuilder("AT+VOL=").Index(level).Build();
}

std::optional<std::string> LevelReportsCommand(int level) {
  // No range check of its own: any level from 0 to 99999 passes.
  return CommandBuilder("AT*SKT*LEVEL=").Index(level).Build();
}

std::optional<std::string> ReadSmsCommand(int index) { return CommandBuilder("AT+RSMS=").Index(index).Build(); }

std::optional<std::string> DeleteSmsCommand(std::string_view index) {
  return CommandBuilder("AT+DSMS=").Index(index).Build();
}

std::optional<std::string> AddUimEntryCommand(std::string_view number, std::string_view name) {
  // Count gives the name's length in bytes. Number "5551234" with name "Ann" gives
  // "AT+RUIMPB=2,0,5551234,3,Ann". The length is appended before the name is checked, but a
  // refused name still refuses the whole command.
  return CommandBuilder("AT+RUIMPB=2,0,").Number(number).Text(",").Count(name.size()).Text(",").Name(name).Build();
}

std::optional<std::string> ModifyUimEntryCommand(std::string_view index, std::string_view number,
                                                 std::string_view name) {
  return CommandBuilder("AT+RUIMPB=2,")
      .Index(index)
      .Text(",")
      .Number(number)
      .Text(",")
      .Count(name.size())
      .Text(",")
      .Name(name)
      .Build();
}

std::optional<std::string> DeleteUimEntryCommand(std::string_view index) {
  return CommandBuilder("AT+RUIMPB=3,").Index(index).Build();
}

std::optional<std::string> PinLockCommand(PinLockOp op, std::string_view code, std::string_view secondCode) {
  CommandBuilder command("AT+RLOCK=");
  // The operation's enum value is the number sent. ChangePin with "1234" and "5678" gives
  // "AT+RLOCK=2,1234,5678".
  command.Count(static_cast<std::size_t>(op)).Text(",");
  switch (op) {
    case PinLockOp::Verify:
    case PinLockOp::LockOff:
    case PinLockOp::LockOn:
      if (!secondCode.empty()) return std::nullopt;
      return command.Digits(code, kPinLength, kPinLength).Build();
    case PinLockOp::ChangePin:
      return command.Digits(code, kPinLength, kPinLength).Text(",").Digits(secondCode, kPinLength, kPinLength).Build();
    case PinLockOp::Unblock:
      return command.Digits(code, kPukLength, kPukLength).Text(",").Digits(secondCode, kPinLength, kPinLength).Build();
  }
  // Reached only for an op value outside the named ones, such as one cast from an int.
  return std::nullopt;
}

}  // namespace orvik
