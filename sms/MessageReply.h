// Reading a message out of the card's reply to "AT+RSMS=<i>" (a stored message) or "AT+SMSR" (the
// newest one). The reply, as the card sends it after the command's echo:
//
//   +RSMS: i,RI<sender><zero padding>,PV<YYYYMMDDhhmmss>,<EE>00<L><text>\r\n\r\nOK\r\n
//
// Positions count from the second comma F of the raw reply: the date's twelve digits at F+3, the
// coding at F+18 ("02" 8-bit, "04" UCS-2), the text's length byte L at F+22 and an 8-bit text at
// F+23. A UCS-2 text starts at 32 + byte 5 of the reply (byte 5 read as a signed number), both
// counted from the start of the reply's own echo, so bytes an earlier command left before it
// shift nothing. The sender is what lies between the first comma and F, less its two flag
// characters and a leading "86" country code.
//
// The reply is data from a remote sender and is trusted in nothing: every position is checked
// against its length, and whatever the text holds (separators, result codes, report markers) it
// stays text.
//
// Plain C++: no Qt.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace orvik {

struct ReceivedMessage {
  std::string date;    // "%Y/%b/%d %H:%M:%S", seconds 00; empty when the card's date is impossible
  std::string sender;  // printable ASCII, at most 40 characters, never holding the record separator
  std::string text;    // UTF-8

  bool operator==(const ReceivedMessage&) const = default;
};

// The message in the reply's raw bytes; nothing when the reply holds no message (no two commas
// after the echo, as in "ERROR" or an empty reply).
std::optional<ReceivedMessage> ParseMessageReply(std::span<const std::uint8_t> raw);

}  // namespace orvik
