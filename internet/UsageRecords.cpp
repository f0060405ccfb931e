/*
 * Turns connection figures into comma-joined records and back, formats times and amounts for
 * display, and folds record strings into sums. UsageRecords ties two RecordFile objects to the
 * data folder. Each append builds and checks a record, hands it to that file's list, then saves
 * that one file. With no folder the save is refused, but the in-memory list still gets the record.
 * Sums are recomputed from the record strings on every call, so they follow whatever Load read.
 */
#include "UsageRecords.h"

#include <ctime>
#include <limits>

namespace orvik {
namespace {

// The value a number too large for 64 bits saturates to.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// The run of digits at the start of the text, as a number; 0 when it starts with anything else.
std::int64_t LeadingNumber(std::string_view text) {
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    const int digit = c - '0';
    // Stops before value * 10 + digit could pass kMax. "12:30" gives 12, "x1" gives 0.
    if (value > (kMax - digit) / 10) return kMax;
    value = value * 10 + digit;
  }
  return value;
}

// The characters [from, from + count) of the text, as far as it reaches.
std::string_view Slice(std::string_view text, std::size_t from, std::size_t count) {
  // substr would throw past the end. A time field "1:2" gives an empty minutes slice at 3, which
  // reads as 0.
  if (from >= text.size()) return {};
  return text.substr(from, count);
}

std::string TwoDigits(std::int64_t value) {
  std::string text = std::to_string(value);
  // 7 becomes "07"; values of two or more digits, such as 123, are left as they are.
  if (text.size() < 2) text.insert(0, 2 - text.size(), '0');
  return text;
}

std::string Joined(const std::string& dataDir, std::string_view name) {
  // An empty folder gives an empty path, matching the memory-only mode. A trailing '/' is not
  // doubled.
  if (dataDir.empty()) return {};
  std::string path = dataDir;
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

}  // namespace

std::string FormatSessionTime(std::int64_t elapsedSeconds) {
  const std::int64_t s = elapsedSeconds < 0 ? 0 : elapsedSeconds;
  // 90061 seconds is 25 h 1 min 1 s, so it shows as "01:01:01".
  return TwoDigits(s / 3600 % 24) + ":" + TwoDigits(s / 60 % 60) + ":" + TwoDigits(s % 60);
}

std::string FormatTimeSum(std::int64_t seconds) {
  const std::int64_t s = seconds < 0 ? 0 : seconds;
  // The same 90061 seconds shows as "25:01:01".
  return TwoDigits(s / 3600) + ":" + TwoDigits(s / 60 % 60) + ":" + TwoDigits(s % 60);
}

std::string FormatDataAmount(std::int64_t bytes) {
  if (bytes < 0) bytes = 0;
  if (bytes == 1) return "1 byte";
  if (bytes < 1024) return std::to_string(bytes) + " bytes";
  static constexpr std::string_view kUnits[] = {"KB", "MB", "GB", "TB"};
  std::int64_t unit = 1024;
  std::size_t u = 0;
  // Picks the largest unit that leaves a whole part of at least 1. TB is the last unit, so larger
  // amounts show as many TB.
  while (u + 1 < std::size(kUnits) && bytes / unit >= 1024) {
    unit *= 1024;
    ++u;
  }
  std::int64_t whole = bytes / unit;
  // Rounds the remainder to the nearest tenth. 1536 bytes gives (512*10 + 512) / 1024 = 5, so "1.5
  // KB".
  std::int64_t tenths = (bytes % unit * 10 + unit / 2) / unit;
  // 1048575 bytes: whole 1023, tenths rounds to 10, so whole becomes 1024 and the check below
  // turns it into "1.0 MB".
  if (tenths == 10) {
    ++whole;
    tenths = 0;
  }
  if (whole == 1024 && u + 1 < std::size(kUnits)) {  // rounded up into the next unit
    whole = 1;
    ++u;
  }
  return std::to_string(whole) + "." + std::to_string(tenths) + " " + std::string(kUnits[u]);
}

std::string_view MonthAbbreviation(int month) {
  static constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (month < 1 || month > 12) return "?";
  return kMonths[month - 1];
}

std::string BuildConnectionRecord(const ConnectionUsage& usage, int month) {
  const auto positive = [](std::int64_t v) { return std::to_string(v < 0 ? 0 : v); };
  // The month is written as given. {3725, 5000, 800} in month 3 gives "01:02:05,5000,800,3".
  return FormatSessionTime(usage.seconds) + "," + positive(usage.received) + "," + positive(usage.sent) + "," +
         std::to_string(month);
}

ConnectionRecord ParseConnectionRecord(std::string_view record) {
  ConnectionRecord parsed;
  const std::size_t first = record.find(',');
  // With no comma, find gives npos and the whole record is the time field.
  const std::string_view time = record.substr(0, first);
  parsed.usage.seconds = LeadingNumber(Slice(time, 0, 2)) * 3600 + LeadingNumber(Slice(time, 3, 2)) * 60 +
                         LeadingNumber(Slice(time, 6, 2));
  if (first == std::string_view::npos) return parsed;

  const std::size_t second = record.find(',', first + 1);
  // LeadingNumber stops at the next comma, so only this field's digits count.
  // "01:02:05,5000,800,3" gives 3725 s, 5000, 800 and month 3; a month of 13 reads as 0.
  parsed.usage.received = LeadingNumber(record.substr(first + 1));
  if (second == std::string_view::npos) return parsed;

  const std::size_t third = record.find(',', second + 1);
  parsed.usage.sent = LeadingNumber(record.substr(second + 1));
  if (third == std::string_view::npos) return parsed;

  const std::int64_t month = LeadingNumber(record.substr(third + 1));
  parsed.month = month >= 1 && month <= 12 ? static_cast<int>(month) : 0;
  return parsed;
}

// Only meaningful for 1 to 12.
int PreviousMonth(int month) { return month == 1 ? 12 : month - 1; }

int LocalMonth(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  // January is the fallback when the local time cannot be found; tm_mon counts from 0.
  if (localtime_r(&t, &local) == nullptr) return 1;
  return local.tm_mon + 1;
}

std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  // Overflow is only possible when a and b share a sign, so the sign of b picks the end it sticks
  // to.
  if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? kMax : std::numeric_limits<std::int64_t>::min();
  return sum;
}

ConnectionUsage Add(const ConnectionUsage& a, const ConnectionUsage& b) {
  return {SaturatingAdd(a.seconds, b.seconds), SaturatingAdd(a.received, b.received),
          SaturatingAdd(a.sent, b.sent)};
}

UsageSums SumConnectionRecords(std::span<const std::string> records, int currentMonth) {
  UsageSums sums;
  const int lastMonth = PreviousMonth(currentMonth);
  for (const std::string& text : records) {
    const ConnectionRecord record = ParseConnectionRecord(text);
    // Records with no valid month still count in the total.
    sums.total = Add(sums.total, record.usage);
    if (record.month == 0) continue;
    if (record.month == currentMonth) sums.thisMonth = Add(sums.thisMonth, record.usage);
    if (record.month == lastMonth) sums.lastMonth = Add(sums.lastMonth, record.usage);
  }
  return sums;
}

TwelveMonths UsageByMonth(std::span<const std::string> records, int currentMonth) {
  TwelveMonths months;
  // Index 11 is currentMonth, index 0 the month eleven before it.
  for (int i = 0; i < 12; ++i) months[i].month = ((currentMonth - 1 - (11 - i)) % 12 + 12) % 12 + 1;
  for (const std::string& text : records) {
    const ConnectionRecord record = ParseConnectionRecord(text);
    if (record.month == 0) continue;
    // Record month 3 in month 3 goes to index 11, month 2 to 10, and month 4 to 0. Connection time
    // is not summed here.
    MonthUsage& month = months[((record.month - currentMonth) % 12 + 12 + 11) % 12];
    month.received = SaturatingAdd(month.received, record.usage.received);
    month.sent = SaturatingAdd(month.sent, record.usage.sent);
  }
  return months;
}

std::optional<std::string> BuildVoiceRecord(const VoiceUsage& usage) {
  // A comma in any of the four fields, latestCall included, refuses the record.
  for (const std::string* field : {&usage.totalCallOut, &usage.totalCallIn, &usage.totalTime, &usage.latestCall}) {
    if (field->find(',') != std::string::npos) return std::nullopt;
  }
  std::string record = usage.totalCallOut + "," + usage.totalCallIn + "," + usage.totalTime + "," + usage.latestCall;
  if (CheckRecord(record) != RecordCheck::Ok) return std::nullopt;
  return record;
}

VoiceUsage ParseVoiceRecord(std::string_view record) {
  VoiceUsage usage;
  // "3,5" gives "3" and "5", then stops with totalTime and latestCall empty.
  std::string* fields[] = {&usage.totalCallOut, &usage.totalCallIn, &usage.totalTime};
  for (std::string* field : fields) {
    const std::size_t comma = record.find(',');
    *field = std::string(record.substr(0, comma));
    if (comma == std::string_view::npos) return usage;
    record.remove_prefix(comma + 1);
  }
  usage.latestCall = std::string(record);
  return usage;
}

UsageRecords::UsageRecords(const std::string& dataDir)
    : stored_(!dataDir.empty()),
      connections_(Joined(dataDir, kConnectionRecordFile)),
      voice_(Joined(dataDir, kVoiceRecordFile)) {}

void UsageRecords::Load() {
  if (!stored_) return;
  connections_.Load();
  voice_.Load();
}

SaveResult UsageRecords::Save(RecordFile& file) {
  if (!stored_) return {SaveResult::Status::Refused, "no data folder"};
  return file.Save();
}

SaveResult UsageRecords::AppendConnection(const ConnectionUsage& usage, int month) {
  if (connections_.Append(BuildConnectionRecord(usage, month)) != RecordCheck::Ok) {
    return {SaveResult::Status::BadRecord, "the connection record does not fit a block"};
  }
  return Save(connections_);
}

SaveResult UsageRecords::AppendVoice(const VoiceUsage& usage) {
  const std::optional<std::string> record = BuildVoiceRecord(usage);
  if (!record || voice_.Append(*record) != RecordCheck::Ok) {
    return {SaveResult::Status::BadRecord, "a voice total holds a \",\" or is too long"};
  }
  return Save(voice_);
}

std::optional<VoiceUsage> UsageRecords::LatestVoice() const {
  if (VoiceRecords().empty()) return std::nullopt;
  return ParseVoiceRecord(VoiceRecords().back());
}

bool UsageRecords::Clear() {
  voice_.Clear();
  connections_.Clear();
  if (!stored_) return true;
  // Both saves run before the results are combined, so a failed voice save does not skip the
  // connection save.
  const bool voiceSaved = voice_.Save().ok();
  const bool connectionsSaved = connections_.Save().ok();
  return voiceSaved && connectionsSaved;
}

}  // namespace orvik
