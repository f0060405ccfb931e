// The card's own reply encoders: the bytes it puts on the line for each reply and report.
// sim/PROTOCOL.md describes every layout built here.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orvik::sim {

// The date and time a message reached the card, local time.
struct CardDate {
  int year = 2004, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  bool operator==(const CardDate&) const = default;
};
CardDate CardDateNow();

enum class Coding { Bits8, Ucs2 };

// One message in the card's store. `body` is the text as the card keeps it: single bytes for
// 8-bit messages, big-endian UCS-2 code units for UCS-2 messages.
struct StoredMessage {
  std::string sender;  // as the network gave it: digits, an international one led by the country code
  bool international = false;
  Coding coding = Coding::Bits8;
  std::string body;
  CardDate date;
  bool read = false;
};

// Limits of a stored message.
inline constexpr std::size_t kMaxSenderDigits = 32;
inline constexpr std::size_t kMaxBits8Length = 160;  // bytes
inline constexpr std::size_t kMaxUcs2Length = 140;   // bytes, 70 characters

// UTF-8 to big-endian UCS-2 (characters of the basic plane only); nullopt for anything else.
std::optional<std::string> Utf8ToUcs2Be(std::string_view utf8);

// The reply line of "AT+RSMS=<i>" (tag "+RSMS") or "AT+SMSR" (tag "+SMSR") for one message,
// without the final "OK". `unitPrefix` is what the host has received of this unit before the
// reply: the echoed command line, empty with echo off. The message text is placed so that it
// lies at the raw offset 32 + (signed) byte 5 of the unit counted without a leading CR LF.
// nullopt when the record does not fit that place.
std::optional<std::string> EncodeMessageLine(std::string_view unitPrefix, std::string_view tag,
                                             std::string_view firstField,
                                             const StoredMessage& message);

// "\r\n+RUIMPB: 8,<index>,<number>,<name padded with blanks>\r\n"
inline constexpr std::size_t kPhonebookNameWidth = 14;
std::string EncodePhonebookLine(int index, std::string_view number, std::string_view name);

// "\r\n*SKT*LEVEL:1, <attenuation>,0\r\n"
std::string EncodeLevelReport(int attenuation);

// The R-UIM lock states as "AT+RLOCK?" names them.
enum class LockReply { NoLock, Ready, Pin, Puk, Blocked, NoRuim };
// "\r\n+RLOCK: <STATE>,<PIN tries left>,<PUK tries left>[,permanently blocked]\r\n"
std::string EncodeLockLine(LockReply state, int pinLeft, int pukLeft);

// Printable form of bytes with C escapes (\r, \n, \xNN), for the transcript.
std::string Escape(std::string_view bytes);

}  // namespace orvik::sim
