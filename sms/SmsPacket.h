// What goes to the card to send a message: the receiver's number, checked where it enters the
// queue, the text cut into segments of at most 140 bytes, and the packet that carries one segment.
//
// Packet (raw bytes, written after the card reported it is ready):
//   07 02 2C 00 01 <n> <n receiver characters> 2C 00 08 <m> <m text bytes>
//
// Plain C++: no Qt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvik {

inline constexpr std::size_t kSegmentBytes = 140;
inline constexpr std::size_t kMaxReceiverLength = 20;
// The longest text the Send page takes: six full segments, which a sent record still holds
// beside its date and receiver.
inline constexpr std::size_t kMaxMessageBytes = 6 * kSegmentBytes;

// Why a number cannot be a receiver, as the user is told; nothing when it can. A receiver is 1 to
// 20 characters of digits, "*" and "#", and may start with "+".
std::optional<std::string> ReceiverProblem(std::string_view number);
inline bool IsReceiverNumber(std::string_view number) { return !ReceiverProblem(number); }

// The packet for one receiver and one segment (at most kSegmentBytes bytes); nothing when the
// receiver is not a receiver number or the segment is empty or too long.
std::optional<std::vector<std::uint8_t>> BuildSendPacket(std::string_view receiver, std::string_view segment);

// The text cut into segments of at most kSegmentBytes bytes, each ending at a character's end;
// an empty text has none.
std::vector<std::string> SplitIntoSegments(std::string_view text);

// The Send page's counter: "0 Bytes" for an empty text, else "<bytes>/140 Bytes".
std::string ByteCounterText(std::string_view text);
// How many messages the text goes out as: "" for an empty text or a single one, else
// "Sent as <n> messages".
std::string SegmentCountText(std::string_view text);

// The longest start of text that the Send page takes (kMaxMessageBytes, whole characters).
std::string_view TrimToMessageLimit(std::string_view text);

}  // namespace orvik
