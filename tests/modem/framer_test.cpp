#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Log.h"
#include "ReplyFramer.h"

namespace orvik {
namespace {

using namespace std::string_literals;

struct Framed {
  std::vector<std::string> units;
  std::vector<std::size_t> completedAt;  // index of the byte that completed each unit
};

Framed FrameAll(std::string_view stream, ReplyFramer* keep = nullptr) {
  Framed out;
  ReplyFramer framer([&out](std::unique_ptr<ModemResponse> unit) {
    out.units.push_back(unit->text);
  });
  ReplyFramer& f = keep ? *keep : framer;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    if (f.Feed(static_cast<std::uint8_t>(stream[i]))) out.completedAt.push_back(i);
  }
  return out;
}

struct FramingCase {
  const char* name;
  std::string stream;
  std::vector<std::string> units;
  std::string leftover;  // what stays in the accumulator
};

void PrintTo(const FramingCase& c, std::ostream* os) { *os << c.name; }

class FramingTable : public testing::TestWithParam<FramingCase> {};

TEST_P(FramingTable, FramesIntoUnits) {
  const FramingCase& c = GetParam();
  std::vector<std::string> units;
  ReplyFramer framer([&units](std::unique_ptr<ModemResponse> unit) {
    units.push_back(unit->text);
  });
  for (const char ch : c.stream) framer.Feed(static_cast<std::uint8_t>(ch));
  EXPECT_EQ(units, c.units);
  EXPECT_EQ(framer.pendingText(), c.leftover);
}

const std::string kRsmsReply =
    "AT+RSMS=0\r\r\n+RSMS: 00,8612345678,2026/12/12,13:05:10,02,5,Hello\r\n\r\nOK\r\n";

INSTANTIATE_TEST_SUITE_P(
    Replies, FramingTable,
    testing::Values(
        FramingCase{"EchoedCommandEndsWithOk", kRsmsReply, {kRsmsReply}, ""},
        FramingCase{"NewMessageReportCompletesAtOnce",
                    "\r\nSMSR: 3\r\n",
                    {"\r\nSMSR"},
                    ": 3\r\n"},
        FramingCase{"ErrorEndsAnEchoedTableCommand",
                    "AT+DSMS=5\r\r\nERROR\r\n",
                    {"AT+DSMS=5\r\r\nERROR\r\n"},
                    ""},
        FramingCase{"CommandOutsideTheTablesWaitsForAReport",
                    "AT+VOL=2\r\r\nOK\r\n",
                    {},
                    "AT+VOL=2\r\r\nOK\r\n"},
        FramingCase{"LeftoverOpensTheNextUnit",
                    "AT+VOL=2\r\r\nOK\r\n\r\n*SKT*LEVEL: 1,75,0\r\n",
                    {"AT+VOL=2\r\r\nOK\r\n\r\n*SKT*LEVEL: 1,75,0\r\n"},
                    ""},
        FramingCase{"LevelOffAnswersThroughItsReport",
                    "AT*SKT*LEVEL=0\r\r\n*SKT*LEVEL:0\r\n\r\nOK\r\n",
                    {"AT*SKT*LEVEL=0\r\r\n*SKT*LEVEL:0\r\n"},
                    "\r\nOK\r\n"},
        FramingCase{"OkBeforeTheEchoDoesNotCount",
                    "OK\r\nATE1\r\r\nOK\r\n",
                    {"OK\r\nATE1\r\r\nOK\r\n"},
                    ""},
        FramingCase{"LockStateReplyWithoutEcho",
                    "\r\n+RLOCK: NOLOCK,\r\n\r\nOK\r\n",
                    {"\r\n+RLOCK: NOLOCK,\r\n\r\nOK\r\n"},
                    ""},
        FramingCase{"RingThenCallerIdIsOneUnit",
                    "\r\nRING\r\n\r\nCNI: 0812345,0\r\n",
                    {"\r\nRING\r\n\r\nCNI: 0812345,0\r\n"},
                    ""},
        FramingCase{"ZeroBytesAddNothingToTheText",
                    "AT\0E1\r\r\nOK\r\n"s,
                    {"ATE1\r\r\nOK\r\n"},
                    ""},
        FramingCase{"MissedCallAfterCallEnd",
                    "\r\nVOICE CALL : END\r\n\r\nMISSED_CALL : 0812\r\n",
                    {"\r\nVOICE CALL : END\r\n", "\r\nMISSED_CALL : 0812\r\n"},
                    ""},
        FramingCase{"CardGoneReport",
                    "\r\n+NORUIM, RUIM card is not present!\r\n",
                    {"\r\n+NORUIM, RUIM card is not present!\r\n"},
                    ""},
        FramingCase{"BackToBackReplies",
                    "ATE1\r\r\nOK\r\nAT+SMSP=2DD\r\r\nOK\r\n",
                    {"ATE1\r\r\nOK\r\n", "AT+SMSP=2DD\r\r\nOK\r\n"},
                    ""}),
    [](const testing::TestParamInfo<FramingCase>& info) { return info.param.name; });

TEST(ReplyFramer, CompletesOnTheLastByteOfOk) {
  const Framed framed = FrameAll(kRsmsReply);
  ASSERT_EQ(framed.completedAt.size(), 1u);
  EXPECT_EQ(framed.completedAt[0], kRsmsReply.size() - 1);
}

TEST(ReplyFramer, UnitCarriesRawBytesWithTerminatorAndLength) {
  std::unique_ptr<ModemResponse> got;
  ReplyFramer framer([&got](std::unique_ptr<ModemResponse> unit) { got = std::move(unit); });
  const std::string stream = "AT\0E1\r\r\nOK\r\n"s;
  for (const char ch : stream) framer.Feed(static_cast<std::uint8_t>(ch));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->length, stream.size() + 1);
  ASSERT_EQ(got->data.size(), stream.size() + 1);
  EXPECT_EQ(std::string(got->data.begin(), got->data.end() - 1), stream);
  EXPECT_EQ(got->data.back(), 0);
  EXPECT_EQ(framer.pending(), 0u);
}

TEST(ReplyFramer, OverflowDropsTheAccumulatorAndFramingGoesOn) {
  std::vector<std::string> lines;
  const LogSink previous = SetLogSink([&lines](std::string_view line) {
    lines.emplace_back(line);
  });
  std::vector<std::string> units;
  ReplyFramer framer([&units](std::unique_ptr<ModemResponse> unit) {
    units.push_back(unit->text);
  });
  for (std::size_t i = 0; i < kAccumulatorSize - 1; ++i) framer.Feed('x');
  EXPECT_EQ(framer.pending(), kAccumulatorSize - 1);
  framer.Feed('x');
  EXPECT_EQ(framer.pending(), 0u);
  for (const char ch : std::string("\r\nERROR\r\n")) framer.Feed(static_cast<std::uint8_t>(ch));
  SetLogSink(previous);

  EXPECT_EQ(units, std::vector<std::string>{"\r\nERROR\r\n"});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("dropped 10240 bytes"), std::string::npos) << lines[0];
}

// The incremental decision must agree with the rule applied to the whole text, byte by byte,
// whatever the card sends.
TEST(ReplyFramer, AgreesWithTheRescanningRuleOnRandomStreams) {
  const std::vector<std::string> pieces = {
      "OK\r\n", "\r\n", "\r", "\n", "OK", "ATE1", "AT+RSMS=1", "+RLOCK:", "ERROR", "\r\nSMSR",
      "CNI:", "*SKT*LEVEL:", "VOICE CALL : END", "MISSED_CALL :", "AT+CDV", "AT+VOL=2",
      "x", "K\r", "O", "\0"s, "AT+RUIMPB", "+FSET:", "RING"};
  std::mt19937 rng(20261212);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    ReplyFramer framer({});
    for (int p = 0; p < 40; ++p) {
      const std::string& piece = pieces[rng() % pieces.size()];
      for (const char ch : piece) {
        if (ch != '\0') text.push_back(ch);
        const bool expected = IsCompleteUnit(text);
        ASSERT_EQ(framer.Feed(static_cast<std::uint8_t>(ch)), expected)
            << "round " << round << " text \"" << Escaped(text) << "\"";
        if (expected) text.clear();
      }
    }
  }
}

TEST(ByteCopy, DropsALeadingCrLfAndKeepsAtMost1024Bytes) {
  struct Case {
    std::string unit;
    std::string copy;
  };
  const std::string big(2000, 'a');
  for (const Case& c : {Case{"\r\nSMSR", "SMSR"}, Case{"ATE1\r\r\nOK\r\n", "ATE1\r\r\nOK\r\n"},
                        Case{"\r\n", "\r\n"}, Case{"\r\n" + big, big.substr(0, 1024)},
                        Case{"\r\nA\0B"s, "A\0B"s}}) {
    const ReplyBytes copy = MakeByteCopy(
        {reinterpret_cast<const std::uint8_t*>(c.unit.data()), c.unit.size()});
    EXPECT_EQ(std::string(copy.view().begin(), copy.view().end()), c.copy) << Escaped(c.unit);
  }
}

}  // namespace
}  // namespace orvik
