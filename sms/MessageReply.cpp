#include "MessageReply.h"

#include <algorithm>
#include <string_view>

#include "SmsStore.h"
#include "TimeText.h"
#include "Utf8.h"

namespace orvik {
namespace {

constexpr std::size_t kDateOffset = 3;
constexpr std::size_t kDateLength = 12;
constexpr std::size_t kCodingOffset = 18;
constexpr std::size_t kLengthOffset = 22;
constexpr std::size_t kTextOffset = 23;
constexpr std::ptrdiff_t kUcs2Base = 32;
constexpr std::size_t kFlagCharacters = 2;
// Longer than any number the network gives (32 digits); what lies beyond is not a number.
constexpr std::size_t kMaxSenderLength = 40;

std::string_view AsText(std::span<const std::uint8_t> raw) {
  return {reinterpret_cast<const char*>(raw.data()), raw.size()};
}

// Where the reply's own echo starts: the earliest echo of a message-reading command (the one the
// framer completed the reply on; a message text that holds such an echo comes after it), or the
// start when the card does not echo.
std::size_t EchoStart(std::string_view raw) {
  std::size_t start = std::string_view::npos;
  for (std::string_view echo : {std::string_view("AT+RSMS"), std::string_view("AT+SMSR")}) {
    start = std::min(start, raw.find(echo));
  }
  return start == std::string_view::npos ? 0 : start;
}

std::optional<int> TwoDigits(std::string_view text) {
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::string CardDate(std::string_view digits) {
  if (digits.size() != kDateLength) return {};
  const auto year = TwoDigits(digits.substr(0, 4));
  const auto month = TwoDigits(digits.substr(4, 2));
  const auto day = TwoDigits(digits.substr(6, 2));
  const auto hour = TwoDigits(digits.substr(8, 2));
  const auto minute = TwoDigits(digits.substr(10, 2));
  if (!year || !month || !day || !hour || !minute) return {};
  return FormatRecordTime(*year, *month, *day, *hour, *minute, 0);
}

std::string Sender(std::string_view field) {
  std::string sender;
  for (char c : field) {
    if (c != '\0') sender += c;
  }
  sender.erase(0, std::min(sender.size(), kFlagCharacters));
  if (sender.starts_with("86")) sender.erase(0, 2);
  // A number is printable: whatever else the field holds is left out, and so is the separator.
  std::erase_if(sender, [](char c) { return static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f; });
  for (std::size_t at; (at = sender.find(kSmsSeparator)) != std::string::npos;) sender.erase(at, kSmsSeparator.size());
  if (sender.size() > kMaxSenderLength) sender.resize(kMaxSenderLength);
  return sender;
}

}  // namespace

std::optional<ReceivedMessage> ParseMessageReply(std::span<const std::uint8_t> raw) {
  const std::string_view text = AsText(raw);
  const std::size_t base = EchoStart(text);
  const std::size_t c1 = text.find(',', base);
  if (c1 == std::string_view::npos) return std::nullopt;
  const std::size_t f = text.find(',', c1 + 1);
  if (f == std::string_view::npos) return std::nullopt;

  ReceivedMessage message;
  message.sender = Sender(text.substr(c1 + 1, f - c1 - 1));
  if (f + kDateOffset < text.size()) message.date = CardDate(text.substr(f + kDateOffset, kDateLength));

  const std::string_view coding = f + kCodingOffset < text.size() ? text.substr(f + kCodingOffset, 2) : "";
  // The length byte counts only when the line goes on to its CR LF.
  if (f + kLengthOffset >= text.size() || text.find("\r\n", f + kLengthOffset) == std::string_view::npos) {
    return message;
  }
  const std::size_t length = raw[f + kLengthOffset];
  if (coding == "02") {
    const std::size_t start = f + kTextOffset;
    std::string bytes(text.substr(start, std::min(length, text.size() - start)));
    std::erase(bytes, '\0');
    message.text = EightBitToUtf8(bytes);
  } else if (coding == "04" && base + 5 < raw.size()) {
    const std::ptrdiff_t start =
        static_cast<std::ptrdiff_t>(base) + kUcs2Base + static_cast<std::int8_t>(raw[base + 5]);
    if (start >= 0 && static_cast<std::size_t>(start) <= raw.size()) {
      const auto from = static_cast<std::size_t>(start);
      message.text = Utf16BeToUtf8(raw.subspan(from, std::min(length, raw.size() - from)));
    }
  }
  return message;
}

}  // namespace orvik
