// The call history: one record per ended call in DialInfo.dat, the rules of the Detail page (its
// filter by kind, "Delete", "Delete all") and the voice totals the Record page shows.
//
// A call record is four fields joined by ",":
//   number    the number dialled or reported by the caller's identity: 1 to 32 of 0-9 * # +,
//             or empty when the caller's number was not given
//   start     local time "%Y/%b/%d %H:%M:%S" with English month names ("2006/Mar/05 14:03:22");
//             empty when the call never began
//   duration  "%.2d:%.2d:%.2d" with hours modulo 24; empty for a call that never connected
//   kind      "0" call in, "1" call out, "2" missed call
// Records are built only from these checked fields, so a "," can never shift the fields.
//
// Reading is lenient, as the file always was read: the fields are the texts between the first
// three commas (missing ones are empty), and the kind is the decimal number at the start of
// everything after the third comma (no digits: 0). One reading of the kind serves the filter,
// "Delete" and "Delete all" alike, so "Delete all" removes exactly the records the filter shows.
//
// Plain C++: no Qt.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "RecordFile.h"

namespace orvik {

inline constexpr std::string_view kCallHistoryFile = "DialInfo.dat";

// The kinds of a call; their values are the record's kind field and the Detail filter's index.
enum class CallKind { In = 0, Out = 1, Missed = 2 };

// The kind for a filter index (0, 1, 2); nothing for any other index.
std::optional<CallKind> CallKindForIndex(int index);

// A call's start as recorded: local time "%Y/%b/%d %H:%M:%S", months in English whatever the
// locale.
std::string FormatCallStart(std::chrono::system_clock::time_point when);
// A call's length as the call timer shows it and the record keeps it: "%.2d:%.2d:%.2d" with hours
// modulo 24 (a negative length counts as 0).
std::string FormatCallDuration(std::int64_t seconds);
// A sum of call lengths: "%.2d:%.2d:%.2d" with the whole hours, however many.
std::string FormatCallTotal(std::int64_t seconds);

// The record of a call; nothing when the number is neither empty nor a dialable number (the
// command builder's number field), or the start or duration holds a "," or a control character.
std::optional<std::string> BuildCallRecord(std::string_view number, std::string_view start,
                                           std::string_view duration, CallKind kind);

// A record's fields as read (see above). kind is the number read, which may be none of CallKind.
struct CallFields {
  std::string number;
  std::string start;
  std::string duration;
  long kind = 0;

  bool operator==(const CallFields&) const = default;
};
CallFields ParseCallRecord(std::string_view record);
// The kind of a record, or nothing when its kind field names none of the three.
std::optional<CallKind> CallRecordKind(std::string_view record);
// A duration field's length in seconds: hours, minutes and seconds are the numbers at characters
// 0-1, 3-4 and 6-7; a missing or empty part counts as 0.
std::int64_t CallDurationSeconds(std::string_view duration);

// The voice figures of the Record page, as it shows and stores them.
struct VoiceFigures {
  std::string totalCallOut;
  std::string totalCallIn;
  std::string totalTime;
  std::string latestCall;

  bool operator==(const VoiceFigures&) const = default;
};

// The sums of the durations over a list of records, in seconds.
struct CallTotals {
  std::int64_t all = 0;
  std::int64_t out = 0;  // kind 1
  std::int64_t in = 0;   // kind 0 (a missed call has no duration)
};
CallTotals SumCallDurations(std::span<const std::string> records);

// The figures after a call of `kind` that lasted `latestCall` has been added to `records`: Latest
// Call and Total time always; Total call out after an outgoing call, Total call in after any other;
// the figure not recomputed keeps its text from `previous`.
VoiceFigures VoiceFiguresAfterCall(const VoiceFigures& previous, std::span<const std::string> records,
                                   CallKind kind, std::string latestCall);

// One row of the Detail page.
struct CallRow {
  std::string name;    // the contact's name for the number (the lookup's answer)
  std::string number;
  std::string start;
  std::string duration;
  std::string record;  // the record the row shows: what "Delete" removes

  bool operator==(const CallRow&) const = default;
};

// The call history of a data folder.
class CallHistory {
 public:
  // DialInfo.dat in dataDir. An empty dataDir (no folder could be made) keeps the calls in memory
  // only and never writes.
  explicit CallHistory(const std::string& dataDir);

  // Reads the file; a missing file is an empty history. A file that cannot be read is never
  // overwritten (see RecordFile).
  RecordLoad::Status Load();
  // Writes DialInfo.dat (nothing to do, and Saved, when nothing is stored).
  SaveResult Save();
  bool Stored() const { return stored_; }
  const RecordFile& File() const { return file_; }

  const std::vector<std::string>& Records() const { return file_.Records(); }
  // Adds a call at the end; a record that does not fit a block is refused.
  RecordCheck Append(std::string record);
  // Empties the history (the Record page's "Clean"); the file is written by the next Save().
  void Clear() { file_.Clear(); }

  // The rows of the calls of one kind, in list order; lookup gives the Name column.
  std::vector<CallRow> Rows(CallKind kind, const std::function<std::string(const std::string&)>& lookup) const;
  // "Delete": for each record text, in order, removes the first record equal to it; returns how
  // many were removed. Two equal records and one of them given: one is removed.
  std::size_t Delete(std::span<const std::string> records);
  // "Delete all": removes every record of this kind; returns how many.
  std::size_t DeleteAll(CallKind kind);

 private:
  bool stored_;
  RecordFile file_;
};

}  // namespace orvik
