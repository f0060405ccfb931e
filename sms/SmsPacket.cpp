/*
 * Checks receiver numbers and turns message text into the bytes the card is sent.
 * SplitIntoSegments cuts the text into pieces of at most kSegmentBytes bytes, each ending on a
 * whole UTF-8 character. BuildSendPacket wraps one segment with its receiver. The counter texts
 * and the trim limit serve the Send page's display.
 */
#include "SmsPacket.h"

#include "Utf8.h"

namespace orvik {

std::optional<std::string> ReceiverProblem(std::string_view number) {
  if (number.empty()) return "The receiver's number is empty.";
  // Length is checked before the characters, so a 25-digit number is echoed as its first 20
  // characters followed by "...".
  if (number.size() > kMaxReceiverLength) {
    return "The receiver's number \"" + std::string(number.substr(0, kMaxReceiverLength)) + "...\" is too long: at most " +
           std::to_string(kMaxReceiverLength) + " characters.";
  }
  for (std::size_t i = 0; i < number.size(); ++i) {
    const char c = number[i];
    // '+' is accepted only at position 0, so "1+2" is refused while "+12" passes.
    const bool dial = (c >= '0' && c <= '9') || c == '*' || c == '#' || (c == '+' && i == 0);
    if (!dial) {
      return "\"" + std::string(number) +
             "\" is not a phone number: it may hold only digits, \"*\" and \"#\", and start with \"+\".";
    }
  }
  // A lone "+" passes the character loop, so it is caught here.
  if (number == "+") return "The receiver's number holds no digits.";
  return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> BuildSendPacket(std::string_view receiver, std::string_view segment) {
  // The receiver is at most 20 characters and the segment at most 140 bytes, so both lengths fit
  // in the single length bytes cast below. For example, receiver "123" with segment "hi" gives 6 +
  // 3 + 4 + 2 = 15 bytes.
  if (!IsReceiverNumber(receiver) || segment.empty() || segment.size() > kSegmentBytes) return std::nullopt;
  std::vector<std::uint8_t> packet{0x07, 0x02, 0x2C, 0x00, 0x01, static_cast<std::uint8_t>(receiver.size())};
  packet.insert(packet.end(), receiver.begin(), receiver.end());
  packet.insert(packet.end(), {0x2C, 0x00, 0x08, static_cast<std::uint8_t>(segment.size())});
  packet.insert(packet.end(), segment.begin(), segment.end());
  return packet;
}

std::vector<std::string> SplitIntoSegments(std::string_view text) {
  std::vector<std::string> segments;
  while (!text.empty()) {
    // A 300-byte ASCII text gives segments of 140, 140 and 20 bytes.
    const std::size_t length = Utf8PrefixLength(text, kSegmentBytes);
    segments.emplace_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return segments;
}

std::string ByteCounterText(std::string_view text) {
  if (text.empty()) return "0 Bytes";
  return std::to_string(text.size()) + "/140 Bytes";
}

std::string SegmentCountText(std::string_view text) {
  const std::size_t count = SplitIntoSegments(text).size();
  if (count <= 1) return {};
  return "Sent as " + std::to_string(count) + " messages";
}

std::string_view TrimToMessageLimit(std::string_view text) {
  // The limit is 6 × 140 = 840 bytes, cut back to a whole character.
  return text.substr(0, Utf8PrefixLength(text, kMaxMessageBytes));
}

}  // namespace orvik
