// The usage records: one record per ended Internet connection in RasRecord.dat, the voice-call
// totals in UsedInfo.dat, and the sums the Record page shows (this month, last month, in total, and
// the data used in each of the last twelve months).
//
// A connection record is four fields joined by ",":
//   "%.2d:%.2d:%.2d" connection time (hours modulo 24), bytes received, bytes sent, month 1 to 12
//   of the moment the connection ended (no year).
// It is built from the connection's figures, never from what a page shows. Reading is lenient as
// the files always were: the time's hours, minutes and seconds are the numbers at characters 0-1,
// 3-4 and 6-7 of the first field, the others the numbers between the separators; a number is the
// run of digits at the start of its text (none: 0), and a record that lacks separators gives zero
// for the missing fields. Numbers too large for 64 bits read as the largest one; nothing a file
// holds can make the reading or the sums overflow.
//
// A month has no year, so a record of this month a year ago counts as this month, and January's
// last month is December.
//
// A voice record is four texts joined by ",": Total call out, Total call in, Total time, Latest
// Call. The Phone page appends one after every call; only the last one is shown.
//
// Plain C++: no Qt.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "RecordFile.h"

namespace orvik {

inline constexpr std::string_view kConnectionRecordFile = "RasRecord.dat";
inline constexpr std::string_view kVoiceRecordFile = "UsedInfo.dat";

// What one connection, or a sum of connections, used.
struct ConnectionUsage {
  std::int64_t seconds = 0;
  std::int64_t received = 0;
  std::int64_t sent = 0;

  bool operator==(const ConnectionUsage&) const = default;
};

// The figures of one connection record as read.
struct ConnectionRecord {
  ConnectionUsage usage;
  int month = 0;  // 1 to 12; 0 when the record holds no month in that range

  bool operator==(const ConnectionRecord&) const = default;
};

// A connection's time as recorded and shown while it runs: "%.2d:%.2d:%.2d" with hours modulo 24
// (a negative time counts as 0).
std::string FormatSessionTime(std::int64_t elapsedSeconds);
// A sum of times: "%.2d:%.2d:%.2d" with whole hours, however many.
std::string FormatTimeSum(std::int64_t seconds);
// An amount of data for people: "512 bytes", "2.0 KB", "1.5 MB" (1 KB = 1024 bytes).
std::string FormatDataAmount(std::int64_t bytes);
// "Jan" to "Dec"; "?" outside 1 to 12.
std::string_view MonthAbbreviation(int month);

// The record of a connection that ended in `month`. Negative figures are written as 0.
std::string BuildConnectionRecord(const ConnectionUsage& usage, int month);
// Reads any text without failing (see above).
ConnectionRecord ParseConnectionRecord(std::string_view record);

// 12 for 1, else month - 1.
int PreviousMonth(int month);
// The local month (1 to 12) of a moment.
int LocalMonth(std::chrono::system_clock::time_point when);

// Adds without overflow: a sum past the largest 64-bit number stays there.
std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b);
ConnectionUsage Add(const ConnectionUsage& a, const ConnectionUsage& b);

struct UsageSums {
  ConnectionUsage total;
  ConnectionUsage thisMonth;
  ConnectionUsage lastMonth;
};
UsageSums SumConnectionRecords(std::span<const std::string> records, int currentMonth);

// The data used in one month of the chart.
struct MonthUsage {
  int month = 0;
  std::int64_t received = 0;
  std::int64_t sent = 0;

  std::int64_t Total() const { return SaturatingAdd(received, sent); }
  bool operator==(const MonthUsage&) const = default;
};
// The twelve months that end with currentMonth, oldest first.
using TwelveMonths = std::array<MonthUsage, 12>;
TwelveMonths UsageByMonth(std::span<const std::string> records, int currentMonth);

struct VoiceUsage {
  std::string totalCallOut;
  std::string totalCallIn;
  std::string totalTime;
  std::string latestCall;

  bool operator==(const VoiceUsage&) const = default;
};
// The fields joined by ","; nothing when a field holds a "," (it would shift the fields on
// reading) or the record would not fit a block.
std::optional<std::string> BuildVoiceRecord(const VoiceUsage& usage);
// The texts before the first, second and third "," and the rest; missing fields are empty.
VoiceUsage ParseVoiceRecord(std::string_view record);

// The two record files of a data folder and their lists.
class UsageRecords {
 public:
  // The files RasRecord.dat and UsedInfo.dat in dataDir. An empty dataDir (no folder could be
  // made) keeps the records in memory only and never writes.
  explicit UsageRecords(const std::string& dataDir);

  // Reads both files; a missing file is an empty list. A file that cannot be read is left as it
  // is on disk and never overwritten (see RecordFile).
  void Load();
  bool Stored() const { return stored_; }

  const std::vector<std::string>& Connections() const { return connections_.Records(); }
  const std::vector<std::string>& VoiceRecords() const { return voice_.Records(); }
  const RecordFile& ConnectionFile() const { return connections_; }
  const RecordFile& VoiceFile() const { return voice_; }

  // Appends the record of a connection that ended in `month` and saves RasRecord.dat.
  SaveResult AppendConnection(const ConnectionUsage& usage, int month);
  // Appends a voice record and saves UsedInfo.dat.
  SaveResult AppendVoice(const VoiceUsage& usage);
  // The last voice record, if there is one.
  std::optional<VoiceUsage> LatestVoice() const;

  UsageSums Sums(int currentMonth) const { return SumConnectionRecords(Connections(), currentMonth); }
  TwelveMonths ByMonth(int currentMonth) const { return UsageByMonth(Connections(), currentMonth); }

  // Empties both lists and saves both files empty. True when both were saved (or nothing is
  // stored); a file that could not be saved keeps its old contents on disk.
  bool Clear();

 private:
  SaveResult Save(RecordFile& file);

  bool stored_;
  RecordFile connections_;
  RecordFile voice_;
};

}  // namespace orvik
