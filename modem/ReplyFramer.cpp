#include "ReplyFramer.h"

#include <algorithm>
#include <cstring>

#include "Log.h"

namespace orvik {
namespace {

constexpr std::string_view kOk = "OK\r\n";
constexpr std::string_view kCrLf = "\r\n";

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// For each byte value, the entries of a table that end with it (one bit per entry), so that a byte
// ending no entry costs one look-up.
template <std::size_t N>
constexpr std::array<std::uint32_t, 256> EndingBytes(const std::array<std::string_view, N>& table) {
  static_assert(N <= 32);
  std::array<std::uint32_t, 256> masks{};
  for (std::size_t i = 0; i < N; ++i) {
    masks[static_cast<unsigned char>(table[i].back())] |= std::uint32_t{1} << i;
  }
  return masks;
}

constexpr auto kFinalEndings = EndingBytes(kFinalReplyTexts);
constexpr auto kReportEndings = EndingBytes(kReportTexts);

// Start of the earliest entry of `table` that ends at the end of `text`, or npos.
template <std::size_t N>
std::size_t MatchEndingHere(std::string_view text, const std::array<std::string_view, N>& table,
                            const std::array<std::uint32_t, 256>& endings) {
  std::size_t best = std::string::npos;
  for (std::uint32_t mask = endings[static_cast<unsigned char>(text.back())]; mask != 0;
       mask &= mask - 1) {
    const std::string_view entry = table[static_cast<std::size_t>(__builtin_ctz(mask))];
    if (EndsWith(text, entry)) best = std::min(best, text.size() - entry.size());
  }
  return best;
}

}  // namespace

bool IsCompleteUnit(std::string_view text) {
  for (std::string_view entry : kFinalReplyTexts) {
    const std::size_t at = text.find(entry);
    if (at != std::string_view::npos && text.find(kOk, at) != std::string_view::npos) return true;
  }
  for (std::string_view entry : kReportTexts) {
    const std::size_t at = text.find(entry);
    if (at != std::string_view::npos && text.find(kCrLf, at) != std::string_view::npos) return true;
  }
  return false;
}

bool HoldsUnsolicitedReport(std::string_view text) {
  return std::any_of(kUnsolicitedReportTexts.begin(), kUnsolicitedReportTexts.end(),
                     [text](std::string_view marker) { return text.find(marker) != std::string_view::npos; });
}

ReplyBytes MakeByteCopy(std::span<const std::uint8_t> unit) {
  ReplyBytes copy;
  if (unit.size() > 2 && unit[0] == '\r' && unit[1] == '\n') unit = unit.subspan(2);
  copy.length = std::min(unit.size(), copy.bytes.size());
  std::memcpy(copy.bytes.data(), unit.data(), copy.length);
  return copy;
}

ReplyFramer::ReplyFramer(UnitHandler onUnit) : onUnit_(std::move(onUnit)) {
  text_.reserve(kAccumulatorSize);
}

// The rule "some table text occurs, and its terminator occurs at or after the text's first
// occurrence" holds exactly when the latest terminator starts at or after the earliest start of any
// table text. Both positions only need updating at the occurrences that end with the new byte, so
// each byte costs the same however long the unit has grown.
bool ReplyFramer::Feed(std::uint8_t byte) {
  bytes_[count_++] = byte;
  if (byte != 0) {
    text_.push_back(static_cast<char>(byte));
    const std::string_view text = text_;
    firstFinal_ = std::min(firstFinal_, MatchEndingHere(text, kFinalReplyTexts, kFinalEndings));
    firstReport_ = std::min(firstReport_, MatchEndingHere(text, kReportTexts, kReportEndings));
    if (byte == '\n') {
      if (EndsWith(text, kOk)) lastOk_ = text.size() - kOk.size();
      if (EndsWith(text, kCrLf)) lastCrLf_ = text.size() - kCrLf.size();
    }

    const bool finalDone = firstFinal_ != std::string::npos && lastOk_ != std::string::npos &&
                           lastOk_ >= firstFinal_;
    const bool reportDone = firstReport_ != std::string::npos && lastCrLf_ != std::string::npos &&
                            lastCrLf_ >= firstReport_;
    if (finalDone || reportDone) {
      Complete();
      return true;
    }
  }
  if (count_ == kAccumulatorSize) {
    LogLine("modem", "dropped " + std::to_string(count_) +
                         " bytes that did not form a reply: " + std::to_string(text_.size()) +
                         " characters beginning \"" +
                         Escaped(text_.substr(0, 32)) + "\"");
    Clear();
  }
  return false;
}

void ReplyFramer::Complete() {
  auto unit = std::make_unique<ModemResponse>();
  unit->length = static_cast<std::uint32_t>(count_ + 1);
  unit->data.assign(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(count_));
  unit->data.push_back(0);
  unit->text = text_;
  Clear();
  if (onUnit_) onUnit_(std::move(unit));
}

void ReplyFramer::Reset() { Clear(); }

void ReplyFramer::Clear() {
  std::memset(bytes_.data(), 0, count_);
  count_ = 0;
  text_.clear();
  firstFinal_ = lastOk_ = firstReport_ = lastCrLf_ = std::string::npos;
}

}  // namespace orvik
