// Framing of the card's byte stream into complete units.
//
// The card echoes every command and ends a reply with "OK\r\n" or an error or report line. A unit is
// complete when an echoed command of the final-reply table has been seen with "OK\r\n" at or after
// it, or when a text of the report table has been seen with "\r\n" at or after its start. Bytes that
// never complete a unit stay in the accumulator and open the next one.
//
// A unit that reads a stored message (its earliest final-reply text is the echo "AT+RSMS" or
// "AT+SMSR") carries the message's text, which may hold any of those texts. Its message line
// declares the text's length: counted from the second comma F of the unit (the same byte in the
// raw unit and in its text, zero bytes left out), the header is "," + priority and privacy digits
// + 14 date digits + "," + the coding "02" or "04" + two language digits; the raw byte at F+22 is
// the length L and the L raw bytes after it are the text. Once the length byte has arrived, nothing that ends in the length byte or the
// text completes the unit, and no table text or terminator that starts there counts later; what
// follows the text is framed by the ordinary rules. A unit whose header does not have that layout
// is framed by the ordinary rules throughout.
//
// A unit that reads or changes the card's phonebook (its earliest final-reply text is the echo
// "AT+RUIMPB") carries contact names, in the reply's lines and in the echo of an add or modify,
// and a name may be "OK", "CNI:1234" or end in "OK". Such a unit completes only at a whole line
// "OK" or "ERROR" after the echo ("\r\nOK\r\n" or "\r\nERROR\r\n"); no text of the report table
// completes it, and the line "ERROR" is its own final result, not a report. Names never hold a
// line end, so no name makes such a line.
#pragma once

#include <array>
#include <atomic>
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
  // Set when the unit was completed by a text of the report table rather than by an echoed
  // command and its "OK": its end is a line the card sent of its own accord (or an error line).
  bool completedByReport = false;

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

// The card's final result lines, as a terminal knows them: a line that is exactly one of these, or
// starts with "CONNECT" (followed by nothing or a blank and the rate). Only the opt-in result-line
// completion of the framer uses them.
inline constexpr std::array<std::string_view, 6> kFinalResultLines = {
    "OK", "ERROR", "NO CARRIER", "BUSY", "NO ANSWER", "NO DIALTONE"};
bool IsFinalResultLine(std::string_view line);

// The accumulator holds the longest reply there is, the card phonebook's listing of a full card
// (250 entries: 13,398 bytes after its 12-byte echo), with room for bytes left in front of it.
inline constexpr std::size_t kAccumulatorSize = 16384;
inline constexpr std::size_t kByteCopySize = 1024;

// The completeness rule applied to a unit's whole raw bytes (zero bytes included; they add nothing
// to the text the tables are matched in, but they count in a message text's length), rescanning
// from the start. The framer decides the same thing incrementally; this form is the reference for
// tests, the fuzz target and the benchmark. A text without zero bytes is its own raw form.
bool IsCompleteUnit(std::string_view raw);

// The message layout: where the length byte lies after the second comma F, and whether the raw
// bytes from F on (at least kMessageLengthOffset + 1 of them) hold the header that declares it.
inline constexpr std::size_t kMessageLengthOffset = 22;
bool IsMessageHeader(std::span<const std::uint8_t> fromSecondComma);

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

  // Opt-in, off by default: a unit also completes at the CR LF that ends a final result line
  // (IsFinalResultLine), as a terminal reads the reply of a command the tables do not know. For
  // tools; the program's own framing never turns it on. May be set from any thread while another
  // feeds the framer; it applies from the next line end on. IsCompleteUnit knows nothing of it.
  void SetResultLineCompletion(bool on) { resultLines_.store(on, std::memory_order_release); }
  bool ResultLineCompletion() const { return resultLines_.load(std::memory_order_acquire); }

 private:
  void Complete();
  bool completedByReport_ = false;  // the unit being completed ends at a report text's line
  void Clear();
  void NoteComma(std::size_t at);
  void MaybeShieldMessageText(std::size_t at, std::uint8_t length);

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
  // Whether the earliest final-reply text is the echo of a message read.
  bool readsMessage_ = false;
  // Whether it is the echo of a phonebook command, and where the text after that echo starts.
  bool readsPhonebook_ = false;
  std::size_t phonebookFrom_ = std::string::npos;
  // Raw positions of the first comma and of the second (F), and the raw span of the message's
  // length byte and text [shieldBegin_, shieldEnd_); npos when not (yet) known.
  std::size_t firstComma_ = std::string::npos;
  std::size_t secondComma_ = std::string::npos;
  std::size_t shieldBegin_ = std::string::npos;
  std::size_t shieldEnd_ = std::string::npos;
  // Text position of the first character after the shielded span: texts and terminators that
  // start before it (once the span has begun) do not count. 0 while no span has ended.
  std::size_t countFrom_ = 0;
  // Text position where the current line starts (after the latest LF).
  std::size_t lineStart_ = 0;
  std::atomic<bool> resultLines_{false};
};

}  // namespace orvik
