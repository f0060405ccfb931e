/*
 * Builds, reads and totals the call records, and keeps the history's list in a RecordFile.
 * BuildCallRecord makes records only from checked fields, and ParseCallRecord reads them back
 * leniently. CallRecordKind and CallDurationSeconds both rest on that one reading, so the Detail
 * filter, "Delete all" and the totals agree. Without a data folder, Load and Save touch no file,
 * while Append, Delete and DeleteAll still change the list in memory.
 */
#include "CallHistory.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "CommandBuilder.h"
#include "TimeText.h"

namespace orvik {
namespace {

// Plain means no comma, no control byte below 0x20 and no DEL; the cast keeps bytes above 0x7f
// from reading as negative.
bool IsPlainField(std::string_view field) {
  return std::none_of(field.begin(), field.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return c == ',' || byte < 0x20 || byte == 0x7f;
  });
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal number at the start of text; no digits: 0. Saturates rather than overflowing.
long LeadingNumber(std::string_view text) {
  long value = 0;
  for (char c : text) {
    if (!IsDigit(c)) break;
    // Checked before multiplying, so value stays at most 1,000,000,009 and fits a 32-bit long;
    // "1234567890123" stops at 123456789.
    if (value > 100000000) return value;  // far beyond any kind or time part
    value = value * 10 + (c - '0');
  }
  return value;
}

// The two characters of a duration part at `at`, read as a number; missing: 0.
long DurationPart(std::string_view duration, std::size_t at) {
  if (at >= duration.size()) return 0;
  // At most two characters are read, so "1x:05:07" gives 1 hour; a part without a leading digit
  // reads 0.
  return LeadingNumber(duration.substr(at, 2));
}

std::string TimeText(std::int64_t hours, std::int64_t minutes, std::int64_t seconds) {
  char text[64];
  // Each part is padded to at least two digits; longer hours stay whole, so 100 hours gives
  // "100:00:00".
  std::snprintf(text, sizeof text, "%.2lld:%.2lld:%.2lld", static_cast<long long>(hours),
                static_cast<long long>(minutes), static_cast<long long>(seconds));
  return text;
}

}  // namespace

std::optional<CallKind> CallKindForIndex(int index) {
  if (index < 0 || index > 2) return std::nullopt;
  return static_cast<CallKind>(index);
}

std::string FormatCallStart(std::chrono::system_clock::time_point when) { return FormatRecordTime(when); }

std::string FormatCallDuration(std::int64_t seconds) {
  if (seconds < 0) seconds = 0;
  // Hours wrap at 24: 90061 seconds (25 h 1 min 1 s) gives "01:01:01".
  return TimeText((seconds / 3600) % 24, (seconds / 60) % 60, seconds % 60);
}

std::string FormatCallTotal(std::int64_t seconds) {
  if (seconds < 0) seconds = 0;
  // The same 90061 seconds gives "25:01:01" here, since whole hours are kept.
  return TimeText(seconds / 3600, (seconds % 3600) / 60, seconds % 60);
}

std::optional<std::string> BuildCallRecord(std::string_view number, std::string_view start,
                                           std::string_view duration, CallKind kind) {
  // An empty number stands for a caller whose number was not given; any other must pass the number
  // field check.
  if (!number.empty() && !IsNumberField(number)) return std::nullopt;
  if (!IsPlainField(start) || !IsPlainField(duration)) return std::nullopt;
  std::string record;
  record.reserve(number.size() + start.size() + duration.size() + 4);
  record.append(number).append(",").append(start).append(",").append(duration).append(",");
  // kind is 0 to 2, so one character '0' to '2' is the whole field.
  record += static_cast<char>('0' + static_cast<int>(kind));
  if (CheckRecord(record) != RecordCheck::Ok) return std::nullopt;
  return record;
}

CallFields ParseCallRecord(std::string_view record) {
  CallFields fields;
  std::string* parts[] = {&fields.number, &fields.start, &fields.duration};
  std::string_view rest = record;
  for (std::string* part : parts) {
    const std::size_t comma = rest.find(',');
    if (comma == std::string_view::npos) {
      *part = std::string(rest);
      // "123,2006" reads number "123", start "2006", an empty duration and kind 0.
      return fields;  // no kind field: kind 0, as a record without digits there reads
    }
    *part = std::string(rest.substr(0, comma));
    rest.remove_prefix(comma + 1);
  }
  // "1x" reads 1 and an empty rest reads 0; "7" reads 7, which CallRecordKind maps to nothing.
  fields.kind = LeadingNumber(rest);
  return fields;
}

std::optional<CallKind> CallRecordKind(std::string_view record) {
  const long kind = ParseCallRecord(record).kind;
  // The range check comes before the narrowing cast, so a large kind cannot wrap into 0 to 2.
  return CallKindForIndex(kind >= 0 && kind <= 2 ? static_cast<int>(kind) : -1);
}

std::int64_t CallDurationSeconds(std::string_view duration) {
  // "01:02:03" gives 3600 + 120 + 3 = 3723; the first term is widened so the hours product is
  // 64-bit.
  return static_cast<std::int64_t>(DurationPart(duration, 0)) * 3600 + DurationPart(duration, 3) * 60 +
         DurationPart(duration, 6);
}

CallTotals SumCallDurations(std::span<const std::string> records) {
  CallTotals totals;
  for (const std::string& record : records) {
    const CallFields fields = ParseCallRecord(record);
    const std::int64_t seconds = CallDurationSeconds(fields.duration);
    totals.all += seconds;
    // Missed calls and unknown kinds add only to all.
    if (fields.kind == static_cast<long>(CallKind::Out)) totals.out += seconds;
    if (fields.kind == static_cast<long>(CallKind::In)) totals.in += seconds;
  }
  return totals;
}

VoiceFigures VoiceFiguresAfterCall(const VoiceFigures& previous, std::span<const std::string> records,
                                   CallKind kind, std::string latestCall) {
  const CallTotals totals = SumCallDurations(records);
  VoiceFigures figures = previous;
  figures.latestCall = std::move(latestCall);
  figures.totalTime = FormatCallTotal(totals.all);
  // The else branch takes In and Missed alike, so a missed call recomputes Total call in.
  if (kind == CallKind::Out) {
    figures.totalCallOut = FormatCallTotal(totals.out);
  } else {
    figures.totalCallIn = FormatCallTotal(totals.in);
  }
  return figures;
}

CallHistory::CallHistory(const std::string& dataDir)
    : stored_(!dataDir.empty()),
      file_(stored_ ? dataDir + "/" + std::string(kCallHistoryFile) : std::string()) {}

RecordLoad::Status CallHistory::Load() {
  // The list in memory is left as it is.
  if (!stored_) return RecordLoad::Status::Missing;
  return file_.Load();
}

SaveResult CallHistory::Save() {
  if (!stored_) return {};
  return file_.Save();
}

RecordCheck CallHistory::Append(std::string record) { return file_.Append(std::move(record)); }

std::vector<CallRow> CallHistory::Rows(CallKind kind,
                                       const std::function<std::string(const std::string&)>& lookup) const {
  std::vector<CallRow> rows;
  for (const std::string& record : Records()) {
    // The same kind reading as DeleteAll, so "Delete all" removes exactly these rows.
    if (CallRecordKind(record) != kind) continue;
    CallFields fields = ParseCallRecord(record);
    CallRow row;
    row.name = lookup ? lookup(fields.number) : std::string();
    row.number = std::move(fields.number);
    row.start = std::move(fields.start);
    row.duration = std::move(fields.duration);
    // The full text is kept so that Delete can find this exact record.
    row.record = record;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::size_t CallHistory::Delete(std::span<const std::string> records) {
  std::size_t removed = 0;
  for (const std::string& record : records) {
    // Each text removes at most one record; a text not found adds nothing to the count.
    if (file_.RemoveFirstEqual(record)) ++removed;
  }
  return removed;
}

std::size_t CallHistory::DeleteAll(CallKind kind) {
  std::vector<std::string> kept;
  for (const std::string& record : Records()) {
    if (CallRecordKind(record) != kind) kept.push_back(record);
  }
  // Counted before Assign, which takes kept by move.
  const std::size_t removed = Records().size() - kept.size();
  file_.Assign(std::move(kept));  // records already in the list all fit a block
  return removed;
}

}  // namespace orvik
