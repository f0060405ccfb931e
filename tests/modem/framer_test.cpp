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

// A message line as the card lays it out: the tag's first field, a comma, read flag, international
// flag and sender, zero bytes of padding, then from the second comma ",00" + date + ",EE00", the
// length byte and the text, and CR LF.
std::string MessageLine(std::string_view tag, std::string_view coding, std::string_view body,
                        std::size_t padding = 50) {
  std::string line = "\r\n" + std::string(tag) + ": 0,018613800138000";
  line.append(padding, '\0');
  line += ",0020040321205507," + std::string(coding) + "00";
  line += static_cast<char>(static_cast<unsigned char>(body.size()));
  line += body;
  return line + "\r\n";
}

// Big-endian UCS-2 of ASCII text.
std::string Ucs2(std::string_view ascii) {
  std::string out;
  for (const char c : ascii) {
    out += '\0';
    out += c;
  }
  return out;
}

std::string ReadReply(std::string_view command, std::string_view coding, std::string_view body) {
  const std::string_view tag = command.starts_with("AT+SMSR") ? "+SMSR" : "+RSMS";
  return std::string(command) + "\r" + MessageLine(tag, coding, body) + "\r\nOK\r\n";
}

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

// --- Units that read a stored message: the declared text is stepped over ------------------------

struct RawFramed {
  std::vector<std::string> units;  // raw bytes
  std::vector<std::size_t> completedAt;
  std::string leftover;            // text still in the accumulator
};

RawFramed FrameRaw(std::string_view stream) {
  RawFramed out;
  ReplyFramer framer([&out](std::unique_ptr<ModemResponse> unit) {
    const auto bytes = unit->bytes();
    out.units.emplace_back(bytes.begin(), bytes.end());
  });
  for (std::size_t i = 0; i < stream.size(); ++i) {
    if (framer.Feed(static_cast<std::uint8_t>(stream[i]))) out.completedAt.push_back(i);
  }
  out.leftover = framer.pendingText();
  return out;
}

struct MessageCase {
  std::string name;
  const char* command;
  const char* coding;
  std::string body;  // the stored text as it goes on the line (UCS-2 already encoded)
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class MessageFraming : public testing::TestWithParam<MessageCase> {};

// The whole message and its OK are one unit, completed on the OK's last byte, and the next reply
// frames cleanly behind it.
TEST_P(MessageFraming, TheReplyIsOneUnitWhateverTheTextHolds) {
  const MessageCase& c = GetParam();
  const std::string reply = ReadReply(c.command, c.coding, c.body);
  const std::string next = "AT+SMSS?\r\r\n+SMSS: 0\r\n\r\nOK\r\n";
  const RawFramed framed = FrameRaw(reply + next);
  ASSERT_EQ(framed.units.size(), 2u) << Escaped(reply);
  EXPECT_EQ(framed.units[0], reply);
  EXPECT_EQ(framed.completedAt[0], reply.size() - 1);
  EXPECT_EQ(framed.units[1], next);
  EXPECT_EQ(framed.leftover, "");
  EXPECT_TRUE(IsCompleteUnit(reply));
  EXPECT_FALSE(IsCompleteUnit(std::string_view(reply).substr(0, reply.size() - 1)));
}

std::vector<MessageCase> MessageCases() {
  std::vector<MessageCase> cases;
  const std::pair<const char*, std::string> texts[] = {
      {"Ok", "OK\r\nand more"},
      {"Error", "ERROR\r\n"},
      {"CallerId", "CNI:0811111\r\n"},
      {"NoRuim", "+NORUIM, RUIM card is not present!\r\n"},
      {"NewMessageReport", "\r\nSMSR\r\n"},
      {"EchoOfAnotherRead", "AT+RSMS=1\r\r\nOK\r\n"},
      {"OkEndedByTheLineEnd", "see you OK"},     // "OK" + the line's own CR LF
      {"ErrorEndedByTheLineEnd", "ERROR"},
      {"OkAfterALengthByteOfCr", "\nOK\r\n1234"},  // 13 bytes: the length byte is CR
  };
  for (const auto& [name, text] : texts) {
    for (const char* command : {"AT+RSMS=0", "AT+SMSR"}) {
      const std::string caseName =
          std::string(name) + (std::string_view(command) == "AT+SMSR" ? "ReadNewest" : "ReadByIndex");
      cases.push_back({caseName, command, "02", text});
      cases.push_back({caseName + "Ucs2", command, "04", Ucs2(text)});
    }
  }
  // The length byte is "O" (79) and the text goes on "K\r\n".
  cases.push_back({"LengthByteStartsAnOk", "AT+RSMS=0", "02", "K\r\n" + std::string(76, 'x')});
  cases.push_back({"LongestUcs2", "AT+SMSR", "04", Ucs2(std::string(17, 'x') + "OK\r\n" +
                                                             std::string(49, 'y'))});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Texts, MessageFraming, testing::ValuesIn(MessageCases()),
                         [](const testing::TestParamInfo<MessageCase>& info) {
                           return info.param.name;
                         });

TEST(MessageFraming, RepliesWithoutAMessageLayoutFrameAsBefore) {
  struct Case {
    const char* name;
    std::string stream;
    std::vector<std::string> units;
    std::string leftover;
  };
  const std::string message = MessageLine("+RSMS", "02", "OK\r\n");
  const std::string badCoding = MessageLine("+RSMS", "03", "OK\r\n");
  auto withoutLineEnd = [](const std::string& line) { return line.substr(0, line.size() - 2); };
  const Case cases[] = {
      {"EmptyIndex", "AT+RSMS=5\r\r\nERROR\r\n", {"AT+RSMS=5\r\r\nERROR\r\n"}, ""},
      {"EmptyStore", "\r\nAT+SMSR\r\r\nERROR\r\n", {"\r\nAT+SMSR\r\r\nERROR\r\n"}, ""},
      // A message line that ends in ERROR instead of OK.
      {"ErrorAfterTheMessage", "AT+RSMS=0\r" + message + "\r\nERROR\r\n",
       {"AT+RSMS=0\r" + message + "\r\nERROR\r\n"}, ""},
      // Another command's reply holding the same layout is not stepped over: the text's OK ends it.
      {"NotAMessageRead", "AT+SMSP?\r" + message + "\r\nOK\r\n",
       {"AT+SMSP?\r" + withoutLineEnd(message)}, "\r\n\r\nOK\r\n"},
      // An unknown coding: the header is not the layout, the ordinary rules apply.
      {"UnknownCoding", "AT+RSMS=0\r" + badCoding + "\r\nOK\r\n",
       {"AT+RSMS=0\r" + withoutLineEnd(badCoding)}, "\r\n\r\nOK\r\n"},
      // No echo: the unit has no final-reply text, so its text's report completes it.
      {"EchoOff", "\r\nERROR\r\n", {"\r\nERROR\r\n"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RawFramed framed = FrameRaw(c.stream);
    EXPECT_EQ(framed.units, c.units);
    EXPECT_EQ(framed.leftover, c.leftover);
  }
}

// While the text is arriving nothing completes, even when the text is cut short and the next
// reply's bytes land inside it; the unit then completes on the first OK after the declared text.
TEST(MessageFraming, TheDeclaredLengthDecidesEvenForATruncatedText) {
  std::string line = MessageLine("+RSMS", "02", std::string(10, 'x'));
  line.resize(line.size() - 2 - 6);  // four of the ten text bytes arrive, then two replies
  const std::string first = "AT+RSMS=0\r" + line + "ATE1\r\r\nOK\r\n";  // "ATE1\r\r" ends the text
  const std::string second = "ATE1\r\r\nOK\r\n";
  const RawFramed framed = FrameRaw(first + second);
  EXPECT_EQ(framed.units, (std::vector<std::string>{first, second}));
}

// --- Units of the card's phonebook: only a whole line "OK" or "ERROR" ends them -------------------

// A listing line as the card sends it: the name padded with blanks to 14 bytes.
std::string PhonebookLine(int index, std::string_view number, std::string_view name) {
  std::string padded(name);
  if (padded.size() < 14) padded.resize(14, ' ');
  return "\r\n+RUIMPB: 8," + std::to_string(index) + "," + std::string(number) + "," + padded + "\r\n";
}

struct UnitSeen {
  std::string text;
  bool completedByReport = false;
};

std::vector<UnitSeen> FrameUnits(std::string_view stream, std::string* leftover = nullptr) {
  std::vector<UnitSeen> units;
  ReplyFramer framer([&units](std::unique_ptr<ModemResponse> unit) {
    units.push_back({unit->text, unit->completedByReport});
  });
  for (const char ch : stream) framer.Feed(static_cast<std::uint8_t>(ch));
  if (leftover) *leftover = framer.pendingText();
  return units;
}

// Names that hold the report texts or "OK" neither end a reply early nor make it a report, in the
// listing and in the echo of an add or modify; the reply after it frames cleanly.
TEST(PhonebookFraming, NamesHoldingTableTextsStayInsideTheirReply) {
  struct Case {
    const char* name;
    std::string reply;
  };
  const Case cases[] = {
      {"EmptyCard", "AT+RUIMPB=8\r\r\nOK\r\n"},
      {"TwoEntries", "AT+RUIMPB=8\r" + PhonebookLine(1, "0811", "Ann") + PhonebookLine(2, "0822", "Budi") +
                         "\r\nOK\r\n"},
      {"HostileNames", "AT+RUIMPB=8\r" + PhonebookLine(1, "0811", "CNI:1234") + PhonebookLine(2, "0822", "ERROR") +
                           PhonebookLine(3, "0833", "Call me now OK") + PhonebookLine(4, "0844", "OK") +
                           PhonebookLine(5, "0855", "+PRLS:") + PhonebookLine(6, "0866", "*SKT*LEVEL:") +
                           PhonebookLine(7, "0877", "VOICE CALL : B") + "\r\nOK\r\n"},
      {"AddEchoHoldingACallerId", "AT+RUIMPB=2,0,0811,8,CNI:1234\r\r\nOK\r\n"},
      {"ModifyEchoEndingInOk", "AT+RUIMPB=2,3,0811,14,Call me now OK\r\r\nOK\r\n"},
      {"RefusedAddOfANamedError", "AT+RUIMPB=2,0,0811,5,ERROR\r\r\nERROR\r\n"},
      {"RefusedDelete", "AT+RUIMPB=3,7\r\r\nERROR\r\n"},
      {"AfterALeftoverLineEnd", "\r\nAT+RUIMPB=8\r" + PhonebookLine(1, "0811", "OK\r\nx") + "\r\nOK\r\n"},
  };
  const std::string next = "AT+SMSS?\r\r\n+SMSS: 0\r\n\r\nOK\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string leftover;
    const std::vector<UnitSeen> units = FrameUnits(c.reply + next, &leftover);
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0].text, c.reply);
    EXPECT_FALSE(units[0].completedByReport);
    EXPECT_EQ(units[1].text, next);
    EXPECT_EQ(leftover, "");
    EXPECT_TRUE(IsCompleteUnit(c.reply));
    EXPECT_FALSE(IsCompleteUnit(std::string_view(c.reply).substr(0, c.reply.size() - 1)));
  }
}

TEST(PhonebookFraming, ReportsOutsideTheReplyAndCutRepliesFrameByTheirOwnRules) {
  // A report that ends before the echo is a unit of its own.
  const std::string report = "\r\nCNI:0811\r\n";
  const std::string reply = "AT+RUIMPB=8\r" + PhonebookLine(1, "0811", "CNI:1234") + "\r\nOK\r\n";
  std::vector<UnitSeen> units = FrameUnits(report + reply);
  ASSERT_EQ(units.size(), 2u);
  EXPECT_EQ(units[0].text, report);
  EXPECT_TRUE(units[0].completedByReport);
  EXPECT_EQ(units[1].text, reply);

  // A listing cut short waits for its final line: "OK" at the end of a name or a line holding
  // more than "OK" is no final line.
  const std::string cut = "AT+RUIMPB=8\r" + PhonebookLine(1, "0811", "CNI:1234") + "\r\n+RUIMPB: 8,2,0822,OK\r\n";
  std::string leftover;
  EXPECT_TRUE(FrameUnits(cut, &leftover).empty());
  EXPECT_EQ(leftover, cut);
  EXPECT_TRUE(FrameUnits("AT+RUIMPB=8\r\r\nOK then\r\n\r\n OK\r\n").empty());
}

// The longest reply there is: a full card of 250 entries with 20-character numbers and 14-byte
// names, behind a leftover line end, is one unit.
TEST(PhonebookFraming, AFullCardIsOneUnit) {
  std::string reply = "AT+RUIMPB=8\r";
  for (int i = 1; i <= 250; ++i) reply += PhonebookLine(i, "+1234567890123456789", "Fourteen bytes");
  reply += "\r\nOK\r\n";
  ASSERT_EQ(reply.size(), 12u + 13398u);
  const std::vector<UnitSeen> units = FrameUnits("\r\n" + reply);
  ASSERT_EQ(units.size(), 1u);
  EXPECT_EQ(units[0].text, "\r\n" + reply);
}

// The tools' opt-in: a final result line completes the unit of a command the tables do not know.
TEST(ReplyFramer, ResultLineCompletionIsOptIn) {
  struct Case {
    std::string stream;
    std::vector<std::string> withMode;  // units with the mode on; with it off none complete
  };
  const Case cases[] = {
      {"AT\r\r\nOK\r\n", {"AT\r\r\nOK\r\n"}},
      {"ATI\r\r\nOrvik\r\nOK then\r\n\r\nOK\r\n", {"ATI\r\r\nOrvik\r\nOK then\r\n\r\nOK\r\n"}},
      {"ATDT#777\r\r\nCONNECT 153600\r\n", {"ATDT#777\r\r\nCONNECT 153600\r\n"}},
      {"ATDT#777\r\r\nCONNECT\r\n", {"ATDT#777\r\r\nCONNECT\r\n"}},
      {"ATD1\r\r\nNO CARRIER\r\nATD2\r\r\nBUSY\r\n",
       {"ATD1\r\r\nNO CARRIER\r\n", "ATD2\r\r\nBUSY\r\n"}},
      {"ATD1\r\r\nCONNECTED\r\n", {}},  // not a result line
      {"OK\r\r\n", {}},                   // an echo is no result line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Escaped(c.stream));
    for (const bool on : {true, false}) {
      std::vector<std::string> units;
      ReplyFramer framer([&units](std::unique_ptr<ModemResponse> unit) { units.push_back(unit->text); });
      framer.SetResultLineCompletion(on);
      for (const char ch : c.stream) framer.Feed(static_cast<std::uint8_t>(ch));
      EXPECT_EQ(units, on ? c.withMode : std::vector<std::string>{});
    }
  }
}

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
  EXPECT_NE(lines[0].find("dropped " + std::to_string(kAccumulatorSize) + " bytes"), std::string::npos) << lines[0];
}

// The incremental decision must agree with the rule applied to the whole unit, byte by byte,
// whatever the card sends. `prefix` opens each stream (empty, or the head of a message line).
void ExpectAgreementOnRandomStreams(const std::vector<std::string>& prefixes, unsigned seed) {
  using namespace std::string_literals;
  const std::vector<std::string> pieces = {
      "OK\r\n", "\r\n", "\r", "\n", "OK", "ATE1", "AT+RSMS=1", "+RLOCK:", "ERROR", "\r\nSMSR",
      "CNI:", "*SKT*LEVEL:", "VOICE CALL : END", "MISSED_CALL :", "AT+CDV", "AT+VOL=2",
      "x", "K\r", "O", "\0"s, "AT+RUIMPB", "+FSET:", "RING", ",", "AT+SMSR\r\r\n+SMSR: 0,0112",
      ",0020040321205507,0200", ",0020040321205507,0400", "\x03", "\x06"};
  std::mt19937 rng(seed);
  for (int round = 0; round < 400; ++round) {
    std::string raw;
    ReplyFramer framer({});
    std::string stream = prefixes[rng() % prefixes.size()];
    for (int p = 0; p < 40; ++p) stream += pieces[rng() % pieces.size()];
    for (const char ch : stream) {
      raw.push_back(ch);
      const bool expected = IsCompleteUnit(raw);
      ASSERT_EQ(framer.Feed(static_cast<std::uint8_t>(ch)), expected)
          << "round " << round << " unit \"" << Escaped(raw) << "\"";
      if (expected) raw.clear();
    }
  }
}

TEST(ReplyFramer, AgreesWithTheRescanningRuleOnRandomStreams) {
  ExpectAgreementOnRandomStreams({""}, 20261212);
}

TEST(ReplyFramer, AgreesWithTheRescanningRuleOnRandomMessageReplies) {
  using namespace std::string_literals;
  const std::string head = ": 0,018613800138000"s + std::string(7, '\0');
  ExpectAgreementOnRandomStreams(
      {"AT+RSMS=0\r\r\n+RSMS" + head + ",0020040321205507,0200",
       "\r\nAT+SMSR\r\r\n+SMSR" + head + ",0020040321205507,0400",
       "AT+SMSR\r\r\n+SMSR" + head + ",0020040321205507,0400\x04\0O\0K",
       "AT+RSMS=0\r\r\n+RSMS" + head + ",0020040321205507,020"},
      20040321);
}

TEST(ReplyFramer, AgreesWithTheRescanningRuleOnRandomPhonebookReplies) {
  ExpectAgreementOnRandomStreams({"AT+RUIMPB=8\r\r\n+RUIMPB: 8,1,0811,", "\r\nAT+RUIMPB=2,0,0811,8,CNI:1234\r",
                                  "CNI:08AT+RUIMPB=3,1\r", "AT+RUIMPB=8\r\r\nOK"},
                                 20040322);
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
