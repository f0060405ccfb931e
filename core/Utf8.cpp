/*
 * Validates UTF-8, encodes code points, and converts Latin-1 and big-endian UTF-16 into UTF-8.
 * SequenceLength is the single decoder of one lead sequence. IsValidUtf8 and Utf8PrefixLength both
 * walk text with it; only the prefix walk steps over malformed bytes, one at a time. AppendUtf8 is
 * the single encoder and turns surrogates and values above U+10FFFF into U+FFFD.
 */
#include "Utf8.h"

#include <algorithm>

namespace orvik {
namespace {

// The length of the well-formed sequence at the start of text, or 0 when it is not one.
std::size_t SequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // Only the second byte's range depends on the lead; later continuation bytes are always checked
  // against 0x80 to 0xBF.
  unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as malformed.
  if (text.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = SequenceLength(text);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

void AppendUtf8(std::string& out, char32_t c) {
  // The checked range excludes surrogates, so every byte sequence this writes passes IsValidUtf8.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Latin1ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  // Bytes from 0x80 up become two bytes each, which is what the reserve of twice the size allows
  // for.
  for (char c : text) AppendUtf8(out, static_cast<unsigned char>(c));
  return out;
}

std::string EightBitToUtf8(std::string_view text) {
  // Latin-1 is used only when the whole text fails the check; a single bad byte turns the whole
  // text into Latin-1.
  return IsValidUtf8(text) ? std::string(text) : Latin1ToUtf8(text);
}

std::string Utf16BeToUtf8(std::span<const std::uint8_t> bytes) {
  std::string out;
  const std::size_t units = bytes.size() / 2;
  for (std::size_t i = 0; i < units; ++i) {
    const char32_t unit = static_cast<char32_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
    if (unit == 0) break;
    // A high surrogate in the last unit has no partner to read and falls through to U+FFFD.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
      const char32_t next = static_cast<char32_t>(bytes[2 * i + 2] << 8 | bytes[2 * i + 3]);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
        ++i;
        continue;
      }
    }
    AppendUtf8(out, unit);  // a lone surrogate becomes U+FFFD
  }
  return out;
}

std::size_t Utf8PrefixLength(std::string_view text, std::size_t maxBytes) {
  std::size_t length = 0;
  while (length < text.size()) {
    // The floor of one byte lets a malformed byte count alone; for "aé" with maxBytes 2, "a" fits
    // and the two-byte "é" does not, giving 1.
    const std::size_t sequence = std::max<std::size_t>(1, SequenceLength(text.substr(length)));
    if (length + sequence > maxBytes) break;
    length += sequence;
  }
  return length;
}

}  // namespace orvik
