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

// Start of the earliest entry of `table` that ends at the end of `text` and starts at or after
// `from`, or npos; `entry` receives its index.
template <std::size_t N>
std::size_t MatchEndingHere(std::string_view text, const std::array<std::string_view, N>& table,
                            const std::array<std::uint32_t, 256>& endings, std::size_t from,
                            std::size_t* entry = nullptr) {
  std::size_t best = std::string::npos;
  for (std::uint32_t mask = endings[static_cast<unsigned char>(text.back())]; mask != 0;
       mask &= mask - 1) {
    const auto index = static_cast<std::size_t>(__builtin_ctz(mask));
    const std::string_view item = table[index];
    if (!EndsWith(text, item)) continue;
    const std::size_t start = text.size() - item.size();
    if (start >= from && start < best) {
      best = start;
      if (entry) *entry = index;
    }
  }
  return best;
}

// The echoes of the two commands that read a stored message.
constexpr std::size_t kReadIndexEntry = 7;  // "AT+RSMS"
constexpr std::size_t kReadNewestEntry = 8;  // "AT+SMSR"
static_assert(kFinalReplyTexts[kReadIndexEntry] == "AT+RSMS");
static_assert(kFinalReplyTexts[kReadNewestEntry] == "AT+SMSR");

bool ReadsMessage(std::size_t entry) {
  return entry == kReadIndexEntry || entry == kReadNewestEntry;
}

// The echo of every phonebook command, and the whole lines that end its reply.
constexpr std::size_t kPhonebookEntry = 9;  // "AT+RUIMPB"
static_assert(kFinalReplyTexts[kPhonebookEntry] == "AT+RUIMPB");
constexpr std::string_view kOkLine = "\r\nOK\r\n";
constexpr std::string_view kErrorLine = "\r\nERROR\r\n";

// Whether `text` ends with the line "OK" or "ERROR", that line's CR LF starting at or after `from`.
bool EndsWithResultLine(std::string_view text, std::size_t from) {
  for (const std::string_view line : {kOkLine, kErrorLine}) {
    if (EndsWith(text, line) && text.size() - line.size() >= from) return true;
  }
  return false;
}

bool IsDigit(std::uint8_t b) { return b >= '0' && b <= '9'; }

}  // namespace

bool IsMessageHeader(std::span<const std::uint8_t> h) {
  // ",PV" + YYYYMMDDhhmmss + ",EE00", then the length byte.
  if (h.size() <= kMessageLengthOffset || h[0] != ',') return false;
  for (std::size_t i = 1; i <= 16; ++i) {
    if (!IsDigit(h[i])) return false;
  }
  return h[17] == ',' && h[18] == '0' && (h[19] == '2' || h[19] == '4') && IsDigit(h[20]) &&
         IsDigit(h[21]);
}

bool IsFinalResultLine(std::string_view line) {
  for (const std::string_view result : kFinalResultLines) {
    if (line == result) return true;
  }
  constexpr std::string_view kConnect = "CONNECT";
  return line == kConnect || (line.starts_with(kConnect) && line[kConnect.size()] == ' ');
}

bool IsCompleteUnit(std::string_view raw) {
  // The text the tables are matched in, and the raw position of each of its characters.
  std::string ownText;
  std::vector<std::size_t> ownAt;
  std::string_view text = raw;
  const bool hasZero = raw.find('\0') != std::string_view::npos;
  if (hasZero) {
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\0') continue;
      ownText.push_back(raw[i]);
      ownAt.push_back(i);
    }
    text = ownText;
  }
  auto rawAt = [&](std::size_t i) { return hasZero ? ownAt[i] : i; };

  std::array<std::size_t, kFinalReplyTexts.size()> finalAt{};
  std::size_t earliest = std::string_view::npos, earliestEntry = 0;
  for (std::size_t e = 0; e < kFinalReplyTexts.size(); ++e) {
    finalAt[e] = text.find(kFinalReplyTexts[e]);
    if (finalAt[e] < earliest) {
      earliest = finalAt[e];
      earliestEntry = e;
    }
  }

  // A phonebook unit: only a whole line "OK" or "ERROR" after the echo completes it.
  if (earliest != std::string_view::npos && earliestEntry == kPhonebookEntry) {
    const std::size_t from = earliest + kFinalReplyTexts[kPhonebookEntry].size();
    return text.find(kOkLine, from) != std::string_view::npos ||
           text.find(kErrorLine, from) != std::string_view::npos;
  }

  // The raw span of a message's length byte and text, when the unit reads one.
  std::size_t shieldBegin = std::string_view::npos, shieldEnd = std::string_view::npos;
  if (earliest != std::string_view::npos && ReadsMessage(earliestEntry)) {
    const std::size_t c1 = text.find(',');
    const std::size_t f = c1 == std::string_view::npos ? c1 : text.find(',', c1 + 1);
    if (f != std::string_view::npos) {
      const std::size_t fRaw = rawAt(f);
      const std::size_t lengthAt = fRaw + kMessageLengthOffset;
      const std::size_t echoEnd = rawAt(earliest + kFinalReplyTexts[earliestEntry].size() - 1);
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(raw.data());
      if (lengthAt < raw.size() && echoEnd < lengthAt &&
          IsMessageHeader({bytes + fRaw, raw.size() - fRaw})) {
        shieldBegin = lengthAt;
        shieldEnd = lengthAt + 1 + bytes[lengthAt];
      }
    }
  }
  // An occurrence counts unless it ends in the span or starts in it.
  auto counts = [&](std::size_t at, std::size_t length) {
    return !(rawAt(at + length - 1) >= shieldBegin && rawAt(at) < shieldEnd);
  };
  auto firstCounting = [&](std::string_view needle, std::size_t at) {
    for (; at != std::string_view::npos; at = text.find(needle, at + 1)) {
      if (counts(at, needle.size())) return at;
    }
    return at;
  };

  for (std::size_t e = 0; e < kFinalReplyTexts.size(); ++e) {
    const std::size_t at = firstCounting(kFinalReplyTexts[e], finalAt[e]);
    if (at != std::string_view::npos &&
        firstCounting(kOk, text.find(kOk, at)) != std::string_view::npos) {
      return true;
    }
  }
  for (std::string_view entry : kReportTexts) {
    const std::size_t at = firstCounting(entry, text.find(entry));
    if (at != std::string_view::npos &&
        firstCounting(kCrLf, text.find(kCrLf, at)) != std::string_view::npos) {
      return true;
    }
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
// each byte costs the same however long the unit has grown. A message text adds no occurrences:
// bytes inside it are not matched, and occurrences that end after it but start inside it are
// skipped (they start before countFrom_). A phonebook unit only looks at the line that each LF
// ends.
bool ReplyFramer::Feed(std::uint8_t byte) {
  const std::size_t at = count_;
  bytes_[count_++] = byte;
  if (byte == ',') NoteComma(at);
  if (secondComma_ != std::string::npos && at == secondComma_ + kMessageLengthOffset) {
    MaybeShieldMessageText(at, byte);
  }
  const bool shielded = at >= shieldBegin_ && at < shieldEnd_;

  bool completed = false;
  if (byte != 0) {
    text_.push_back(static_cast<char>(byte));
    if (!shielded) {
      const std::string_view text = text_;
      if (firstFinal_ == std::string::npos) {
        std::size_t entry = 0;
        firstFinal_ = MatchEndingHere(text, kFinalReplyTexts, kFinalEndings, countFrom_, &entry);
        readsMessage_ = firstFinal_ != std::string::npos && ReadsMessage(entry);
        readsPhonebook_ = firstFinal_ != std::string::npos && entry == kPhonebookEntry;
        if (readsPhonebook_) phonebookFrom_ = firstFinal_ + kFinalReplyTexts[kPhonebookEntry].size();
      }
      // In a phonebook unit the report table does not count, so it is not even matched.
      if (!readsPhonebook_) {
        firstReport_ =
            std::min(firstReport_, MatchEndingHere(text, kReportTexts, kReportEndings, countFrom_));
      }
      bool resultLine = false;
      bool byFinal = false;
      bool byReport = false;
      if (byte == '\n') {
        if (EndsWith(text, kOk) && text.size() - kOk.size() >= countFrom_) {
          lastOk_ = text.size() - kOk.size();
        }
        if (EndsWith(text, kCrLf) && text.size() - kCrLf.size() >= countFrom_) {
          lastCrLf_ = text.size() - kCrLf.size();
          resultLine = lineStart_ >= countFrom_ && ResultLineCompletion() &&
                       IsFinalResultLine(text.substr(lineStart_, lastCrLf_ - lineStart_));
        }
        if (readsPhonebook_) byFinal = EndsWithResultLine(text, phonebookFrom_);
      }
      if (!readsPhonebook_) {
        byFinal = firstFinal_ != std::string::npos && lastOk_ != std::string::npos &&
                  lastOk_ >= firstFinal_;
        byReport = firstReport_ != std::string::npos && lastCrLf_ != std::string::npos &&
                   lastCrLf_ >= firstReport_;
      }
      completed = byFinal || byReport || resultLine;
      completedByReport_ = byReport && !byFinal && !resultLine;
    }
    if (byte == '\n') lineStart_ = text_.size();
  }
  if (count_ == shieldEnd_) countFrom_ = text_.size();
  if (completed) {
    Complete();
    return true;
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

void ReplyFramer::NoteComma(std::size_t at) {
  if (firstComma_ == std::string::npos) {
    firstComma_ = at;
  } else if (secondComma_ == std::string::npos) {
    secondComma_ = at;
  }
}

// At the byte F+22 of a unit that reads a message: when the header from F on has the message
// layout, this byte is the text's length and the text follows it.
void ReplyFramer::MaybeShieldMessageText(std::size_t at, std::uint8_t length) {
  if (!readsMessage_ ||
      !IsMessageHeader({bytes_.data() + secondComma_, kMessageLengthOffset + 1})) {
    return;
  }
  shieldBegin_ = at;
  shieldEnd_ = at + 1 + length;
}

void ReplyFramer::Complete() {
  auto unit = std::make_unique<ModemResponse>();
  unit->length = static_cast<std::uint32_t>(count_ + 1);
  unit->data.assign(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(count_));
  unit->data.push_back(0);
  unit->text = text_;
  unit->completedByReport = completedByReport_;
  Clear();
  if (onUnit_) onUnit_(std::move(unit));
}

void ReplyFramer::Reset() { Clear(); }

void ReplyFramer::Clear() {
  std::memset(bytes_.data(), 0, count_);
  count_ = 0;
  text_.clear();
  firstFinal_ = lastOk_ = firstReport_ = lastCrLf_ = std::string::npos;
  readsMessage_ = false;
  readsPhonebook_ = false;
  phonebookFrom_ = std::string::npos;
  firstComma_ = secondComma_ = shieldBegin_ = shieldEnd_ = std::string::npos;
  countFrom_ = 0;
  lineStart_ = 0;
}

}  // namespace orvik
