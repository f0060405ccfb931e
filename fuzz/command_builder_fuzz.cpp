// Feeds arbitrary fields to the builders of card commands. A command, when one is built, must be
// the command's fixed text with the fields in their places, hold no control character, have no
// more "," or ";" than its fixed text, and fit the command line; and it must be built exactly when
// every field is acceptable.
//
// Input: a selector byte, two length bytes, then the fields' bytes one after the other.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "CommandBuilder.h"

namespace {

using orvik::IsIndexField;
using orvik::IsNameField;
using orvik::IsNumberField;

bool IsCode(std::string_view code, std::size_t length) {
  return code.size() == length && code.find_first_not_of("0123456789") == std::string_view::npos;
}

bool HasControl(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7f;
  });
}

struct Expected {
  bool acceptable;
  std::string command;
  int commas;  // in the fixed text; -1 when the fixed text itself is fuzzed
  int semicolons;
};

void Check(const std::optional<std::string>& built, const Expected& e) {
  const bool acceptable = e.acceptable && e.command.size() <= orvik::kMaxCommandLength;
  if (built.has_value() != acceptable) std::abort();
  if (!built) return;
  if (*built != e.command || HasControl(*built)) std::abort();
  if (e.commas >= 0 && std::count(built->begin(), built->end(), ',') != e.commas) std::abort();
  if (e.semicolons >= 0 && std::count(built->begin(), built->end(), ';') != e.semicolons) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 3), size - 3);
  const std::string_view a = text.substr(0, std::min<std::size_t>(data[1], text.size()));
  const std::string_view rest = text.substr(a.size());
  const std::string_view b = rest.substr(0, std::min<std::size_t>(data[2], rest.size()));
  const std::string_view c = rest.substr(b.size());
  const std::string sa(a), sb(b), sc(c);
  int value = 0;
  std::memcpy(&value, data, std::min<std::size_t>(size, sizeof value));

  switch (data[0] % 11) {
    case 0:
      Check(orvik::DialCommand(a), {IsNumberField(a), "AT+CDV" + sa + ";", 0, 1});
      break;
    case 1: {
      const char key = a.empty() ? '\0' : a[0];
      const bool ok = key == '*' || key == '#' || (key >= '0' && key <= '9');
      const std::string code = key == '*' ? "10" : key == '#' ? "11" : std::string(1, key);
      Check(orvik::KeyToneCommand(key), {ok, "at+dtmf=" + code, 0, 0});
      break;
    }
    case 2:
      Check(orvik::DeleteSmsCommand(a), {IsIndexField(a), "AT+DSMS=" + sa, 0, 0});
      break;
    case 3:
      Check(orvik::DeleteUimEntryCommand(a), {IsIndexField(a), "AT+RUIMPB=3," + sa, 1, 0});
      break;
    case 4:
      Check(orvik::AddUimEntryCommand(a, b), {IsNumberField(a) && IsNameField(b),
                                              "AT+RUIMPB=2,0," + sa + "," + std::to_string(b.size()) + "," + sb, 4, 0});
      break;
    case 5:
      Check(orvik::ModifyUimEntryCommand(a, b, c),
            {IsIndexField(a) && IsNumberField(b) && IsNameField(c),
             "AT+RUIMPB=2," + sa + "," + sb + "," + std::to_string(c.size()) + "," + sc, 4, 0});
      break;
    case 6:
      Check(orvik::VolumeCommand(value), {value >= 0 && value <= 4, "AT+VOL=" + std::to_string(value), 0, 0});
      break;
    case 7:
      Check(orvik::ReadSmsCommand(value),
            {value >= 0 && value <= orvik::kMaxIndexFieldValue, "AT+RSMS=" + std::to_string(value), 0, 0});
      break;
    case 8: {
      const int op = data[1] % 5 + 1;
      const bool two = op == 2 || op == 5;
      const bool ok = IsCode(b, op == 5 ? 8 : 4) && (two ? IsCode(c, 4) : c.empty());
      Check(orvik::PinLockCommand(static_cast<orvik::PinLockOp>(op), b, c),
            {ok, "AT+RLOCK=" + std::to_string(op) + "," + sb + (two ? "," + sc : ""), two ? 2 : 1, 0});
      break;
    }
    case 9:
      // The builder itself, with fuzzed fixed text: it refuses control characters there too.
      Check(orvik::CommandBuilder(a).Name(b).Number(c).Build(),
            {!HasControl(a) && IsNameField(b) && IsNumberField(c), sa + sb + sc, -1, -1});
      break;
    default:
      Check(orvik::LevelReportsCommand(value),
            {value >= 0 && value <= orvik::kMaxIndexFieldValue, "AT*SKT*LEVEL=" + std::to_string(value), 0, 0});
      break;
  }
  return 0;
}
