// The usage records: connection records built from the figures and read back leniently, the sums of
// this month, last month and in total (with the month rules, long hours and more than 2 GiB), the
// twelve months of the chart, the voice record, and the two files in a data folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "UsageRecords.h"

namespace orvik {
namespace {

// The largest 64-bit value. Amounts that overflow when read are held at this value, and so are
// sums that would overflow.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
// 2^31 = 2147483648 bytes. Multiples of it check that amounts past 32 bits survive building,
// reading and summing.
constexpr std::int64_t k2GiB = std::int64_t{1} << 31;

TEST(ConnectionRecordTest, IsBuiltFromTheFigures) {
  struct Case {
    ConnectionUsage usage;
    int month;
    const char* record;
  };
  const Case cases[] = {
      {{330, 2048, 1024}, 3, "00:05:30,2048,1024,3"},
      {{0, 0, 0}, 12, "00:00:00,0,0,12"},
      // Hours are kept modulo 24 in the record.
      {{25 * 3600 + 61, 1, 2}, 1, "01:01:01,1,2,1"},
      // Past 32 bits, as they are.
      {{59, 3 * k2GiB, 5 * k2GiB}, 7, "00:00:59,6442450944,10737418240,7"},
      {{-5, -1, -1}, 4, "00:00:00,0,0,4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuildConnectionRecord(c.usage, c.month), c.record);
    // Only the month and the amounts are read back. The seconds can't round-trip, because 25 hours
    // and 61 seconds are written as 01:01:01, which reads back as 3661.
    const ConnectionRecord back = ParseConnectionRecord(c.record);
    EXPECT_EQ(back.month, c.month) << c.record;
    // Negative figures are written as 0, so 0 is what comes back. For example, received -1 is
    // written as "0".
    EXPECT_EQ(back.usage.received, std::max<std::int64_t>(c.usage.received, 0)) << c.record;
    EXPECT_EQ(back.usage.sent, std::max<std::int64_t>(c.usage.sent, 0)) << c.record;
  }
}

// Each numeric field counts its leading digits only: "12abc" reads 12, "7.5" reads 7 and "03"
// reads 3. A field starting with anything else reads 0, including "x12", "-5" and " 3".
TEST(ConnectionRecordTest, ReadsAnyTextWithTheLeadingDigitRule) {
  struct Case {
    std::string record;
    ConnectionRecord expected;
  };
  const Case cases[] = {
      {"00:05:30,2048,1024,3", {{330, 2048, 1024}, 3}},
      {"23:59:59,1,2,12", {{86399, 1, 2}, 12}},
      // Missing separators give zeros for the missing fields.
      {"00:05:30", {{330, 0, 0}, 0}},
      {"00:05:30,2048", {{330, 2048, 0}, 0}},
      {"00:05:30,2048,1024", {{330, 2048, 1024}, 0}},
      {"", {}},
      {",,,", {}},
      // What the old program wrote when it took the record from the page's labels.
      {"0:0:0,0 Bytes,0 Bytes,3", {{0, 0, 0}, 3}},
      // The fields are read at fixed places: "1:2:3" holds hours 1 (characters 0-1 are "1:").
      {"1:2:3,5,6,2", {{3600, 5, 6}, 2}},
      {"99:99:99,1,1,1", {{99 * 3600 + 99 * 60 + 99, 1, 1}, 1}},
      // Text that does not start with a digit counts 0.
      {"ab:cd:ef,x12,-5, 3", {}},
      {"00:00:10,12abc,7.5,03", {{10, 12, 7}, 3}},
      // Months outside 1 to 12 belong to no month.
      {"00:00:01,1,1,13", {{1, 1, 1}, 0}},
      {"00:00:01,1,1,0", {{1, 1, 1}, 0}},
      {"00:00:01,1,1,99999999999999999999999", {{1, 1, 1}, 0}},
      // Numbers too large for 64 bits read as the largest one.
      {"00:00:01,99999999999999999999999,9223372036854775807,1", {{1, kMax, kMax}, 1}},
      {std::string("00:00:01,5\0,6,1", 15), {{1, 5, 6}, 1}},
      {"\xff\xfe,\x80,,,,,", {}},
  };
  // The trailing << prints the record in any failure message, so a failing case is easy to find.
  for (const Case& c : cases) {
    EXPECT_EQ(ParseConnectionRecord(c.record), c.expected) << c.record;
  }
}

// Every readable record adds to the total. Only records whose month equals currentMonth add to
// thisMonth, and only those of PreviousMonth(currentMonth) add to lastMonth.
TEST(UsageSumsTest, FollowTheMonthRules) {
  struct Case {
    const char* name;
    std::vector<std::string> records;
    int currentMonth;
    UsageSums expected;
  };
  const Case cases[] = {
      {"a March record in March",
       {"00:05:30,2048,1024,3"},
       3,
       {{330, 2048, 1024}, {330, 2048, 1024}, {}}},
      {"a March record in April is last month's",
       {"00:05:30,2048,1024,3"},
       4,
       {{330, 2048, 1024}, {}, {330, 2048, 1024}}},
      {"in January, December is last month",
       {"00:00:10,1,2,12", "00:00:20,3,4,1", "00:00:40,5,6,11"},
       1,
       {{70, 9, 12}, {20, 3, 4}, {10, 1, 2}}},
      {"two 00:40:30 make 01:21:00",
       {"00:40:30,0,0,5", "00:40:30,0,0,5"},
       5,
       {{4860, 0, 0}, {4860, 0, 0}, {}}},
      {"records of other months and garbage count in the total only",
       {"garbage", "00:01:00,10,20,8", "12:00:00,1,1", ""},
       3,
       {{12 * 3600 + 60, 11, 21}, {}, {}}},
      {"more than 2 GiB",
       {"00:00:01,2147483648,2147483647,6", "00:00:01,2147483648,2147483649,6"},
       6,
       {{2, 2 * k2GiB, 2 * k2GiB}, {2, 2 * k2GiB, 2 * k2GiB}, {}}},
      {"sums stop at the largest number instead of wrapping",
       {"00:00:01,9223372036854775807,1,6", "00:00:01,9223372036854775807,1,6"},
       6,
       {{2, kMax, 2}, {2, kMax, 2}, {}}},
      {"no records", {}, 7, {}},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE attaches the case name to every failure in this loop pass.
    SCOPED_TRACE(c.name);
    const UsageSums sums = SumConnectionRecords(c.records, c.currentMonth);
    EXPECT_EQ(sums.total, c.expected.total);
    EXPECT_EQ(sums.thisMonth, c.expected.thisMonth);
    EXPECT_EQ(sums.lastMonth, c.expected.lastMonth);
  }
  // The previous month wraps from January back to December.
  EXPECT_EQ(PreviousMonth(1), 12);
  EXPECT_EQ(PreviousMonth(12), 11);
}

TEST(UsageFormatTest, TimesAndAmounts) {
  // A session time shows hours modulo 24, so 24 h 5 s appears as 00:00:05. A sum keeps every hour.
  EXPECT_EQ(FormatSessionTime(330), "00:05:30");
  EXPECT_EQ(FormatSessionTime(24 * 3600 + 5), "00:00:05");
  EXPECT_EQ(FormatTimeSum(4860), "01:21:00");
  EXPECT_EQ(FormatTimeSum(0), "00:00:00");
  EXPECT_EQ(FormatTimeSum(100 * 3600 + 59 * 60 + 59), "100:59:59");
  // 9223372036854775807 s / 3600 = 2562047788015215 h, with 1807 s left over. That remainder is 30
  // min 7 s.
  EXPECT_EQ(FormatTimeSum(kMax), "2562047788015215:30:07");

  struct Amount {
    std::int64_t bytes;
    const char* text;
  };
  // Up to 1023 the amount is shown in bytes, with "byte" singular at 1. Above that it is shown
  // with one decimal in KB, MB, GB or TB. 1048575 / 1024 = 1023.999 rounds up into "1.0 MB". 2^63
  // / 2^40 = 8388608, so TB is the largest unit.
  const Amount amounts[] = {
      {-3, "0 bytes"},         {0, "0 bytes"},          {1, "1 byte"},
      {1023, "1023 bytes"},    {1024, "1.0 KB"},        {1536, "1.5 KB"},
      {1048575, "1.0 MB"},     {3 * k2GiB, "6.0 GB"},   {kMax, "8388608.0 TB"},
      {1024LL * 1024 * 1024 * 1024 * 5 / 2, "2.5 TB"},
  };
  for (const Amount& a : amounts) EXPECT_EQ(FormatDataAmount(a.bytes), a.text) << a.bytes;
  EXPECT_EQ(MonthAbbreviation(1), "Jan");
  EXPECT_EQ(MonthAbbreviation(12), "Dec");
  EXPECT_EQ(MonthAbbreviation(0), "?");
}

TEST(UsageByMonthTest, TwelveMonthsEndingWithThisOne) {
  const std::vector<std::string> records = {"00:00:01,100,10,1", "00:00:01,200,20,12", "00:00:01,1,2,1",
                                            "00:00:01,7,7,2", "00:00:01,5,5,0", "junk"};
  // Index 11 is the current month and index 0 is the month eleven back. The record with month 0
  // and "junk" belong to no month.
  const TwelveMonths months = UsageByMonth(records, 1);
  const int expectedMonths[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(months[i].month, expectedMonths[i]) << i;
  // January collects both month-1 records: received 100+1 = 101 and sent 10+2 = 12.
  EXPECT_EQ(months[11], (MonthUsage{1, 101, 12}));
  EXPECT_EQ(months[10], (MonthUsage{12, 200, 20}));
  // February is eleven months back: last year's.
  EXPECT_EQ(months[0], (MonthUsage{2, 7, 7}));
  std::int64_t others = 0;
  // Indices 1 to 9 (March to November) have no records, so they must stay empty.
  for (int i = 1; i < 10; ++i) others += months[i].Total();
  EXPECT_EQ(others, 0);

  EXPECT_EQ(UsageByMonth(records, 7)[11].month, 7);
  EXPECT_EQ(UsageByMonth(records, 7)[0].month, 8);
  // With July current, the order is August, September, October, November, December, January, so
  // January is at index 5.
  EXPECT_EQ(UsageByMonth(records, 7)[5], (MonthUsage{1, 101, 12}));
}

TEST(VoiceRecordTest, FourFieldsJoinedByCommas) {
  const VoiceUsage usage{"00:10:00", "00:02:05", "00:12:05", "00:01:00"};
  ASSERT_EQ(BuildVoiceRecord(usage), "00:10:00,00:02:05,00:12:05,00:01:00");
  // BuildVoiceRecord returns something testable as true or false. It is dereferenced here to read
  // the record back.
  EXPECT_EQ(ParseVoiceRecord(*BuildVoiceRecord(usage)), usage);
  EXPECT_EQ(ParseVoiceRecord(",,,"), VoiceUsage{});
  EXPECT_EQ(ParseVoiceRecord("a,b"), (VoiceUsage{"a", "b", "", ""}));
  EXPECT_EQ(ParseVoiceRecord(""), VoiceUsage{});
  // The text is split into at most four fields. Everything after the third comma, commas included,
  // goes into the fourth.
  EXPECT_EQ(ParseVoiceRecord("a,b,c,d,e"), (VoiceUsage{"a", "b", "c", "d,e"}));
  // A field with a separator would shift the others when read back.
  EXPECT_FALSE(BuildVoiceRecord({"1,0", "", "", ""}));
  // Length also limits building: a single 1100-character field gives no record.
  EXPECT_FALSE(BuildVoiceRecord({std::string(1100, '1'), "", "", ""}));
}

class UsageFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in place and creates the folder. It returns null on
    // failure, and the ASSERT stops SetUp in that case.
    char name[] = "/tmp/orvik-usage-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
  }
  // remove_all also deletes the nested folders the unreadable-file test creates.
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string PathOf(std::string_view name) const { return dir_ + "/" + std::string(name); }
  std::string Bytes(std::string_view name) const {
    std::ifstream in(PathOf(name), std::ios::binary);
    // Reads the whole file as raw bytes. If the file can't be opened, the result is an empty
    // string.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Each record is stored as a fixed block of kRecordBlockSize bytes, zero-padded after its text.
  // File contents are therefore compared as chains of blocks.
  static std::string Block(const std::string& record) {
    std::string block = record;
    block.resize(kRecordBlockSize, '\0');
    return block;
  }

  std::string dir_;
};

TEST_F(UsageFilesTest, AppendsSumsAndCleansBothFiles) {
  // The files are written before UsageRecords exists, so Load has to find them on disk.
  ASSERT_TRUE(SaveRecords(PathOf(kConnectionRecordFile), std::vector<std::string>{"00:40:30,2048,1024,3"}).ok());
  ASSERT_TRUE(SaveRecords(PathOf(kVoiceRecordFile), std::vector<std::string>{"1,2,3,4", "a,b,c,d"}).ok());

  UsageRecords usage(dir_);
  usage.Load();
  // LatestVoice is the last record in the file.
  ASSERT_EQ(usage.LatestVoice(), (VoiceUsage{"a", "b", "c", "d"}));

  // 40*60+30 = 2430 s is written as 00:40:30, and 3*k2GiB is written as 6442450944.
  ASSERT_TRUE(usage.AppendConnection({40 * 60 + 30, 3 * k2GiB, 1}, 3).ok());
  EXPECT_EQ(Bytes(kConnectionRecordFile), Block("00:40:30,2048,1024,3") + Block("00:40:30,6442450944,1,3"));
  const UsageSums sums = usage.Sums(3);
  // 2430 + 2430 = 4860 s, which is 01:21:00. Received is 2048 + 6442450944.
  EXPECT_EQ(FormatTimeSum(sums.thisMonth.seconds), "01:21:00");
  EXPECT_EQ(sums.thisMonth.received, 3 * k2GiB + 2048);

  ASSERT_TRUE(usage.AppendVoice({"00:01:00", "", "00:01:00", "00:01:00"}).ok());
  EXPECT_EQ(Bytes(kVoiceRecordFile), Block("1,2,3,4") + Block("a,b,c,d") + Block("00:01:00,,00:01:00,00:01:00"));
  // A voice field holding a comma is refused as BadRecord. Neither memory nor the file gains a
  // record.
  EXPECT_EQ(usage.AppendVoice({"1,0", "", "", ""}).status, SaveResult::Status::BadRecord);
  EXPECT_EQ(usage.VoiceRecords().size(), 3u);

  // Clear empties both files, but the connection file stays in place with zero length.
  EXPECT_TRUE(usage.Clear());
  EXPECT_TRUE(usage.Connections().empty());
  EXPECT_FALSE(usage.LatestVoice());
  EXPECT_TRUE(std::filesystem::exists(PathOf(kConnectionRecordFile)));
  EXPECT_EQ(Bytes(kConnectionRecordFile), "");
  EXPECT_EQ(Bytes(kVoiceRecordFile), "");

  // What was written reads back the same in a new run.
  ASSERT_TRUE(usage.AppendConnection({330, 2048, 1024}, 3).ok());
  // A new instance reads the file written after Clear. The padding is dropped, so exactly the one
  // record text remains.
  UsageRecords again(dir_);
  again.Load();
  EXPECT_EQ(again.Connections(), std::vector<std::string>{"00:05:30,2048,1024,3"});
}

TEST_F(UsageFilesTest, MissingFilesAreEmptyAndNoFolderWritesNothing) {
  UsageRecords usage(dir_);
  usage.Load();
  EXPECT_TRUE(usage.Connections().empty());
  EXPECT_FALSE(usage.LatestVoice());

  // An empty folder path keeps records in memory only. Appends report failure, yet Sums still
  // counts the appended record.
  UsageRecords memoryOnly("");
  memoryOnly.Load();
  EXPECT_FALSE(memoryOnly.Stored());
  EXPECT_FALSE(memoryOnly.AppendConnection({330, 2048, 1024}, 3).ok());
  EXPECT_EQ(memoryOnly.Sums(3).thisMonth, (ConnectionUsage{330, 2048, 1024}));
  EXPECT_TRUE(memoryOnly.Clear());
  EXPECT_TRUE(memoryOnly.Connections().empty());
  // Neither instance may have written anything into the folder.
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

TEST_F(UsageFilesTest, WhatCannotBeReadIsNeverEmptied) {
  // A folder in place of the file cannot be read as one, by root either.
  ASSERT_TRUE(std::filesystem::create_directory(PathOf(kConnectionRecordFile)));
  ASSERT_TRUE(std::filesystem::create_directory(PathOf(kConnectionRecordFile) + "/keep"));
  UsageRecords usage(dir_);
  usage.Load();
  // An unreadable file refuses both appending and clearing, so the data in it is never emptied.
  EXPECT_EQ(usage.ConnectionFile().LoadStatus(), RecordLoad::Status::Unreadable);
  EXPECT_FALSE(usage.AppendConnection({1, 2, 3}, 4).ok());
  EXPECT_FALSE(usage.Clear());
  EXPECT_TRUE(std::filesystem::exists(PathOf(kConnectionRecordFile) + "/keep"));
  EXPECT_EQ(Bytes(kVoiceRecordFile), "");  // the other file is emptied all the same
}

}  // namespace
}  // namespace orvik
