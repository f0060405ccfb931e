// Framing of the card's byte stream into complete units.
//
// The card echoes every command and ends a reply with "OK\r\n" or an error or report line. A unit is
// complete when an echoed command of the final-reply table has been seen with "OK\r\n" at or after
// it, or when a text of the report table has been seen with "\r\n" at or after its start. Bytes that
// never complete a unit stay in the accumulator and open the next one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvik {

// One framed unit from the card.
struct ModemResponse {
  std::uint32_t length = 0;        // number of raw bytes + 1
  std::vector<std::uint8_t> data;  // the raw bytes followed by one zero byte
  std::string text;                // the same bytes as text; zero bytes add nothing to it
  // Set when the unit was taken as the reply to the command in flight: it is that command's data,
  // whatever report texts it holds, and never a report of its own.
  bool isReply = false;

  std::span<const std::uint8_t> bytes() const { return {data.data(), length ? length - 1 : 0}; }
};

// Echoed commands whose reply ends with "OK\r\n", in the order they are tested.
inline constexpr std::array<std::string_view, 13> kFinalReplyTexts = {
    "+RLOCK:", "ATE1",    "AT+SMSS?",  "AT+SMSG=1", "+FSET:", "AT+DSMS", "AT+SMSP",
    "AT+RSMS", "AT+SMSR", "AT+RUIMPB", "AT+RESET",  "AT+CHV0", "AT+CDV"};

// Texts that complete a unit at the next "\r\n", in the order they are tested.
inline constexpr std::array<std::string_view, 9> kReportTexts = {
    "ERROR",
    "MISSED_CALL :",
    "*SKT*LEVEL:",
    "\r\nSMSR",
    "CNI:",
    "+PRLS:",
    "VOICE CALL : END",
    "VOICE CALL : BEGIN",
    "+NORUIM, RUIM card is not present!"};

// The texts by which the card reports something unasked: a call beginning or ending, a missed
// call, a caller's number, a new message, the R-UIM gone, the signal level.
inline constexpr std::array<std::string_view, 7> kUnsolicitedReportTexts = {
    "VOICE CALL : BEGIN", "VOICE CALL : END", "MISSED_CALL :", "CNI:",
    "\r\nSMSR", "+NORUIM, RUIM card is not present!", "*SKT*LEVEL:"};
bool HoldsUnsolicitedReport(std::string_view text);

inline constexpr std::size_t kAccumulatorSize = 10240;
inline constexpr std::size_t kByteCopySize = 1024;

// The completeness rule applied to a whole accumulated text, rescanning it from the start. The
// framer decides the same thing incrementally; this form is the reference for tests and benchmarks.
bool IsCompleteUnit(std::string_view text);

// The raw bytes of a unit without a leading CR LF, at most kByteCopySize of them.
struct ReplyBytes {
  std::array<std::uint8_t, kByteCopySize> bytes{};
  std::size_t length = 0;

  std::span<const std::uint8_t> view() const { return {bytes.data(), length}; }
};

ReplyBytes MakeByteCopy(std::span<const std::uint8_t> unit);

// Frames bytes one at a time. Not thread-safe: one thread feeds it (the port's reader thread).
class ReplyFramer {
 public:
  using UnitHandler = std::function<void(std::unique_ptr<ModemResponse>)>;

  explicit ReplyFramer(UnitHandler onUnit);

  // Appends one byte; when it completes a unit, the unit is handed to the handler and the
  // accumulator is emptied. Returns true when a unit completed.
  bool Feed(std::uint8_t byte);

  std::size_t pending() const { return count_; }
  std::string_view pendingText() const { return text_; }

  // Forget what has accumulated (for a fresh start in tests and tools).
  void Reset();

 private:
  void Complete();
  void Clear();

  UnitHandler onUnit_;
  std::array<std::uint8_t, kAccumulatorSize> bytes_{};
  std::size_t count_ = 0;
  std::string text_;
  // Where the earliest text of each table starts in text_, and where the latest terminator
  // ("OK\r\n" for the final-reply table, "\r\n" for the report table) starts; npos when not seen.
  std::size_t firstFinal_ = std::string::npos;
  std::size_t lastOk_ = std::string::npos;
  std::size_t firstReport_ = std::string::npos;
  std::size_t lastCrLf_ = std::string::npos;
};

}  // namespace orvik
