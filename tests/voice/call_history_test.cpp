// The call record, the voice totals, DialInfo.dat and the Detail page's filter and deletions.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CallHistory.h"

namespace orvik {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// FormatCallDuration drops whole days and clamps negative input to zero, so 25 h 61 s shows as
// 01:01:01, while FormatCallTotal lets hours grow past 99.
TEST(CallRecord, TimesAndTotals) {
  EXPECT_EQ(FormatCallDuration(0), "00:00:00");
  EXPECT_EQ(FormatCallDuration(3599), "00:59:59");
  EXPECT_EQ(FormatCallDuration(25 * 3600 + 61), "01:01:01");  // the call timer's hours wrap at 24
  EXPECT_EQ(FormatCallDuration(-5), "00:00:00");
  EXPECT_EQ(FormatCallTotal(3599 + 1), "01:00:00");
  EXPECT_EQ(FormatCallTotal(125 * 3600 + 59), "125:00:59");  // totals keep their hours

  struct Case {
    const char* duration;
    std::int64_t seconds;
  };
  // CallDurationSeconds reads fields from hours down: "00:05" is 0 h 5 min, or 300 s, "1" is one
  // hour, and a field without digits counts as zero, so "xx:10:yy" is 600 s.
  const Case durations[] = {
      {"00:59:59", 3599}, {"00:00:01", 1}, {"23:00:00", 82800}, {"", 0}, {"00:05", 300}, {"1", 3600},
      {"xx:10:yy", 600},
  };
  for (const Case& c : durations) EXPECT_EQ(CallDurationSeconds(c.duration), c.seconds) << c.duration;

  // The last field is the kind: 0 in, 1 out, 2 missed. In is 3599 + 1 = 3600 s, out is 23:30:00 +
  // 01:00:00 = 24:30:00, and the missed call's empty duration adds nothing, giving 25:30:00
  // overall.
  const std::vector<std::string> records{
      "0811,2024/Mar/05 14:03:22,00:59:59,0", "0811,2024/Mar/05 15:03:22,00:00:01,0",
      "0822,2024/Mar/05 16:03:22,23:30:00,1", "0822,2024/Mar/06 16:03:22,01:00:00,1",
      "0833,2024/Mar/06 17:00:00,,2",
  };
  const CallTotals totals = SumCallDurations(records);
  EXPECT_EQ(FormatCallTotal(totals.in), "01:00:00");
  EXPECT_EQ(FormatCallTotal(totals.out), "24:30:00");
  EXPECT_EQ(FormatCallTotal(totals.all), "25:30:00");

  // After a call out only Total call out is recomputed; after any other call only Total call in.
  const VoiceFigures before{"old out", "old in", "old time", "old latest"};
  // The fourth figure becomes the duration passed in, and the third becomes the overall total,
  // whatever the kind.
  EXPECT_EQ(VoiceFiguresAfterCall(before, records, CallKind::Out, "01:00:00"),
            (VoiceFigures{"24:30:00", "old in", "25:30:00", "01:00:00"}));
  EXPECT_EQ(VoiceFiguresAfterCall(before, records, CallKind::Missed, ""),
            (VoiceFigures{"old out", "01:00:00", "25:30:00", ""}));
}

// Pins the process time zone to UTC, so the expected start strings hold on any machine.
TEST(CallRecord, BuildAndParse) {
  setenv("TZ", "UTC", 1);
  tzset();
  const auto start = sys_days{2006y / March / 5} + 14h + 3min + 22s;
  EXPECT_EQ(FormatCallStart(start), "2006/Mar/05 14:03:22");
  EXPECT_EQ(FormatCallStart(sys_days{2023y / December / 31} + 23h + 59min + 59s), "2023/Dec/31 23:59:59");

  EXPECT_EQ(BuildCallRecord("0811", "2006/Mar/05 14:03:22", "00:01:02", CallKind::Out),
            "0811,2006/Mar/05 14:03:22,00:01:02,1");
  EXPECT_EQ(BuildCallRecord("", "", "", CallKind::Missed), ",,,2");
  // No field can shift the others.
  EXPECT_FALSE(BuildCallRecord("0811,1", "", "", CallKind::In));
  EXPECT_FALSE(BuildCallRecord("0811 111", "", "", CallKind::In));
  EXPECT_FALSE(BuildCallRecord("0811", "2006/Mar/05,14", "", CallKind::In));
  EXPECT_FALSE(BuildCallRecord("0811", "", "00:00\r\n", CallKind::In));

  struct Case {
    const char* record;
    CallFields fields;
    std::optional<CallKind> kind;
  };
  // Missing fields read as empty, fields after the fourth are ignored, and the kind is the leading
  // number of the fourth field; an overflowing kind is held at 1000000000.
  const Case cases[] = {
      {"0811,2006/Mar/05 14:03:22,00:01:02,1", {"0811", "2006/Mar/05 14:03:22", "00:01:02", 1}, CallKind::Out},
      {"0811,,,2", {"0811", "", "", 2}, CallKind::Missed},
      {"0811,a,b,0", {"0811", "a", "b", 0}, CallKind::In},
      {"0811,a,b,", {"0811", "a", "b", 0}, CallKind::In},       // no digits: 0
      {"0811,a,b,2x", {"0811", "a", "b", 2}, CallKind::Missed},  // the leading number
      {"0811,a,b,7", {"0811", "a", "b", 7}, std::nullopt},       // a kind of no filter
      {"0811,a,b,1,9", {"0811", "a", "b", 1}, CallKind::Out},
      {"0811,a", {"0811", "a", "", 0}, CallKind::In},
      {"", {"", "", "", 0}, CallKind::In},
      {"a,b,c,99999999999999999999", {"a", "b", "c", 1000000000}, std::nullopt},
  };
  for (const Case& c : cases) {
    const CallFields fields = ParseCallRecord(c.record);
    EXPECT_EQ(fields.number, c.fields.number) << c.record;
    EXPECT_EQ(fields.start, c.fields.start) << c.record;
    EXPECT_EQ(fields.duration, c.fields.duration) << c.record;
    // The parsed kind is compared only where CallRecordKind maps it to a filter.
    if (c.kind) {
      EXPECT_EQ(fields.kind, c.fields.kind) << c.record;
    }
    EXPECT_EQ(CallRecordKind(c.record), c.kind) << c.record;
  }
}

// Each test gets its own fresh directory from mkdtemp, removed with its contents in TearDown, so
// no DialInfo.dat carries over between tests.
class CallHistoryFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array, not a string
    // literal.
    char pattern[] = "/tmp/orvik-callhistory-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string Path() const { return dir + "/DialInfo.dat"; }
  std::string ReadFile() const {
    std::ifstream in(Path(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void WriteFile(const std::string& bytes) const {
    std::ofstream out(Path(), std::ios::binary | std::ios::trunc);
    out << bytes;
  }

  std::string dir;
};

TEST_F(CallHistoryFile, DialInfoByteForByte) {
  const std::vector<std::string> records{"0811111,2006/Mar/05 14:03:22,00:01:02,0", "0822,,,1",
                                         ",2006/Mar/06 09:00:00,,2"};
  // Each record takes one 1024-byte block, padded with zero bytes, so three records make a
  // 3072-byte file.
  std::string expected(3 * 1024, '\0');
  for (std::size_t i = 0; i < records.size(); ++i) expected.replace(i * 1024, records[i].size(), records[i]);

  CallHistory history(dir);
  // A missing file is reported as Missing, and the history starts empty.
  EXPECT_EQ(history.Load(), RecordLoad::Status::Missing);
  for (const std::string& record : records) EXPECT_EQ(history.Append(record), RecordCheck::Ok);
  ASSERT_TRUE(history.Save().ok());
  EXPECT_EQ(ReadFile(), expected);

  // A file written elsewhere, with garbage after each record's zero byte and a short last block.
  std::string foreign = expected.substr(0, 2048);
  foreign[1024 + records[1].size() + 1] = 'x';
  foreign += "0833,,,2";
  WriteFile(foreign);
  CallHistory again(dir);
  EXPECT_EQ(again.Load(), RecordLoad::Status::Loaded);
  EXPECT_EQ(again.Records(), (std::vector<std::string>{records[0], records[1], "0833,,,2"}));

  // With no data folder the calls live in memory only.
  CallHistory memory("");
  memory.Append("0811,,,1");
  EXPECT_TRUE(memory.Save().ok());
  EXPECT_EQ(memory.Records().size(), 1u);
  // A 1024-character record is refused as TooLong, since it would leave no room for its block's
  // zero byte.
  EXPECT_EQ(history.Append(std::string(1024, '1')), RecordCheck::TooLong);
}

TEST(CallHistoryRows, FilterDeleteAndDeleteAllWithDuplicates) {
  CallHistory history("");
  const std::vector<std::string> records{
      "0811111,2006/Mar/05 14:03:22,00:01:02,0",  // 0
      "0822,,,1",                                 // 1
      "0811111,2006/Mar/05 14:03:22,00:01:02,0",  // 2: the same call twice
      "0833,2006/Mar/06 09:00:00,,2",             // 3
      "0844,2006/Mar/06 10:00:00,,2x",            // 4: read as kind 2
      "0855,,,7",                                 // 5: of no kind
      "0866,2006/Mar/07 10:00:00,00:00:05,1",     // 6
  };
  for (const std::string& record : records) history.Append(record);
  const auto lookup = [](const std::string& number) {
    return number == "0811111" ? std::string("Alice") : std::string("Unknown name");
  };

  // In holds records 0 and 2, Out holds 1 and 6, and Missed holds 3 and 4, because "2x" reads as
  // 2. Record 5, of kind 7, is in no filter. Each row keeps its full record text, which the
  // deletions match on.
  const std::vector<CallRow> in = history.Rows(CallKind::In, lookup);
  ASSERT_EQ(in.size(), 2u);
  EXPECT_EQ(in[0], (CallRow{"Alice", "0811111", "2006/Mar/05 14:03:22", "00:01:02", records[0]}));
  EXPECT_EQ(history.Rows(CallKind::Out, lookup).size(), 2u);
  const std::vector<CallRow> missed = history.Rows(CallKind::Missed, lookup);
  ASSERT_EQ(missed.size(), 2u);
  EXPECT_EQ(missed[1].record, records[4]);
  EXPECT_EQ(missed[1].duration, "");
  // The filter's index maps 0, 1, 2 to In, Out, Missed; any other index gives no kind.
  EXPECT_EQ(CallKindForIndex(1), CallKind::Out);
  EXPECT_FALSE(CallKindForIndex(3));

  // One of two equal rows selected: one record goes.
  const std::string one[] = {in[1].record};
  // Delete removes one stored record for each selected text and returns how many went.
  EXPECT_EQ(history.Delete(one), 1u);
  EXPECT_EQ(history.Rows(CallKind::In, lookup).size(), 1u);
  // A row whose record is gone removes nothing.
  const std::string gone[] = {"0899,,,0"};
  EXPECT_EQ(history.Delete(gone), 0u);

  // "Delete all" removes what the filter shows, by the same reading of the kind.
  EXPECT_EQ(history.DeleteAll(CallKind::Missed), 2u);
  // (the first of the two equal records went, so the other now follows the call out)
  EXPECT_EQ(history.Records(), (std::vector<std::string>{records[1], records[2], records[5], records[6]}));
  EXPECT_EQ(history.DeleteAll(CallKind::Out), 2u);
  EXPECT_EQ(history.Records(), (std::vector<std::string>{records[2], records[5]}));

  // Both equal rows selected: both go.
  history.Append(records[0]);
  const std::vector<CallRow> both = history.Rows(CallKind::In, lookup);
  const std::string selected[] = {both[0].record, both[1].record};
  EXPECT_EQ(history.Delete(selected), 2u);
  EXPECT_EQ(history.Records(), (std::vector<std::string>{records[5]}));
}

}  // namespace
}  // namespace orvik
