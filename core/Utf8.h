// UTF-8, the program's text inside: checking it, making it from the card's other codings, and
// cutting it into pieces of a byte budget without splitting a character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orvik {

// Well-formed UTF-8: no stray or missing continuation bytes, no overlong forms, no surrogates,
// nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);

// Each byte as the character of the same number (ISO 8859-1).
std::string Latin1ToUtf8(std::string_view text);

// Text of an 8-bit coding whose charset nobody names: UTF-8 when it is well-formed UTF-8, else
// ISO 8859-1. Plain ASCII is the same either way.
std::string EightBitToUtf8(std::string_view text);

// Big-endian UTF-16 code units (UCS-2 is its subset) up to the first zero unit; an odd last byte
// is ignored, and a surrogate without its partner becomes U+FFFD.
std::string Utf16BeToUtf8(std::span<const std::uint8_t> bytes);

void AppendUtf8(std::string& out, char32_t codePoint);

// The length of the longest start of `text` that holds at most maxBytes bytes and ends at a
// character's end. A malformed sequence counts byte by byte.
std::size_t Utf8PrefixLength(std::string_view text, std::size_t maxBytes);

}  // namespace orvik
