/*
 * Builds the exact bytes the simulated card sends back to the host: message lines, phonebook
 * lines, level reports and lock lines, each framed by CR LF. It also supplies a clock reading for
 * message dates and a UTF-8 to UCS-2 converter for message bodies. EncodeMessageLine is the only
 * encoder that can fail, when its record cannot be padded so the text lands at its fixed offset.
 */
#include "CardReplies.h"

#include "Log.h"

#include <cstdio>
#include <ctime>

namespace orvik::sim {

CardDate CardDateNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r counts years from 1900 and months from 0, so both are shifted to calendar values.
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour,        local.tm_min,     local.tm_sec};
}

// Reads one lead byte and up to two continuation bytes per character and writes two bytes for
// each; "é" (C3 A9) gives 0xE9, written as 00 E9.
std::optional<std::string> Utf8ToUcs2Be(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    unsigned code = 0;
    std::size_t extra = 0;
    if (lead < 0x80) {
      code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      code = lead & 0x1F;
      extra = 1;
    } else if ((lead & 0xF0) == 0xE0) {
      code = lead & 0x0F;
      extra = 2;
    } else {
      return std::nullopt;  // outside the basic plane, or not UTF-8
    }
    for (std::size_t k = 1; k <= extra; ++k) {
      // A sequence cut short by the end of the input fails instead of reading past it.
      if (i + k >= utf8.size()) return std::nullopt;
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms such as C0 80 and the surrogate range are refused.
    if ((extra == 1 && code < 0x80) || (extra == 2 && code < 0x800) ||
        (code >= 0xD800 && code <= 0xDFFF)) {
      return std::nullopt;
    }
    out.push_back(static_cast<char>(code >> 8));
    out.push_back(static_cast<char>(code & 0xFF));
    i += extra + 1;
  }
  return out;
}

std::optional<std::string> EncodeMessageLine(std::string_view unitPrefix, std::string_view tag,
                                             std::string_view firstField,
                                             const StoredMessage& message) {
  // The length goes out as a single byte before the text, so bodies of 1 to 255 bytes are the only
  // ones that fit.
  if (message.body.empty() || message.body.size() > 255) return std::nullopt;

  // The prefix is built into the unit first, so byte 5 and the text offset count everything the
  // host has received; it is cut off again on return.
  std::string unit(unitPrefix);
  unit += "\r\n";
  unit += tag;
  unit += ": ";
  unit += firstField;
  unit += ',';
  unit += message.read ? '1' : '0';
  unit += message.international ? '1' : '0';
  unit += message.sender;

  // The host counts the unit without a leading CR LF; the text goes to 32 + its byte 5 from there,
  // and the record from the second comma on is 23 bytes long before the text.
  const std::size_t skip = unit.starts_with("\r\n") ? 2 : 0;
  if (unit.size() <= skip + 5) return std::nullopt;
  // With echo off the unit starts "\r\n+RSMS: ", skip is 2 and byte 5 after it is ':' (58), so the
  // text goes at index 92; a 30-byte unit then needs 92 - 23 - 30 = 39 padding bytes.
  const long textAt = static_cast<long>(skip) + 32 + static_cast<signed char>(unit[skip + 5]);
  const long padding = textAt - 23 - static_cast<long>(unit.size());
  if (padding < 0) return std::nullopt;
  // After padding, the unit plus the 23 record bytes reaches textAt exactly, so the body starts
  // there.
  unit.append(static_cast<std::size_t>(padding), '\0');

  char record[32];
  const CardDate& d = message.date;
  // ",00", 14 date digits, ",", the coding code and "00" make 22 characters, and the length byte
  // makes 23; the modulo keeps each field to its width.
  std::snprintf(record, sizeof record, ",00%04d%02d%02d%02d%02d%02d,%s00", d.year % 10000,
                d.month % 100, d.day % 100, d.hour % 100, d.minute % 100, d.second % 100,
                message.coding == Coding::Bits8 ? "02" : "04");
  unit += record;
  unit += static_cast<char>(static_cast<unsigned char>(message.body.size()));
  unit += message.body;
  unit += "\r\n";
  return unit.substr(unitPrefix.size());
}

std::string EncodePhonebookLine(int index, std::string_view number, std::string_view name) {
  std::string line = "\r\n+RUIMPB: 8," + std::to_string(index) + ',';
  line += number;
  line += ',';
  line += name;
  // Short names are padded with blanks to the width; longer ones are kept whole.
  if (name.size() < kPhonebookNameWidth) line.append(kPhonebookNameWidth - name.size(), ' ');
  line += "\r\n";
  return line;
}

std::string EncodeLevelReport(int attenuation) {
  return "\r\n*SKT*LEVEL:1, " + std::to_string(attenuation) + ",0\r\n";
}

std::string EncodeLockLine(LockReply state, int pinLeft, int pukLeft) {
  const char* name = "NOLOCK";
  switch (state) {
    case LockReply::NoLock: name = "NOLOCK"; break;
    case LockReply::Ready: name = "READY"; break;
    case LockReply::Pin: name = "PIN"; break;
    case LockReply::Puk: name = "PUN"; break;
    case LockReply::Blocked: name = "PUN"; break;
    case LockReply::NoRuim: name = "NORUIM"; break;
  }
  // Without an R-UIM there are no counters to read.
  if (state == LockReply::NoRuim) pinLeft = pukLeft = 0;
  std::string line = "\r\n+RLOCK: ";
  line += name;
  line += ',' + std::to_string(pinLeft) + ',' + std::to_string(pukLeft);
  // Only a blocked card gets the fourth field.
  if (state == LockReply::Blocked) line += ",permanently blocked";
  line += "\r\n";
  return line;
}

std::string Escape(std::string_view bytes) {
  // The transcript quotes each chunk, so a quote is escaped as well.
  std::string out;
  for (const char c : orvik::Escaped(bytes)) {
    // A backslash goes before each quote in the escaped output.
    if (c == '"') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace orvik::sim
