// The message rules without a card: the stores and their files, the reading of the card's message
// replies, the packet and the segments, the receivers, and the card work against a scripted card.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "MessageReply.h"
#include "ScriptedCard.h"
#include "SmsPacket.h"
#include "SmsRules.h"
#include "SmsStore.h"
#include "TimeText.h"
#include "Utf8.h"

namespace orvik {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Reads the whole file as raw bytes, zero bytes included, so block padding can be compared
// exactly.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A record as it sits in a store file: its bytes followed by zero bytes up to 1024, one such block
// per record.
std::string Block(std::string_view record) {
  std::string block(record);
  block.resize(1024, '\0');
  return block;
}

class TempDir {
 public:
  TempDir() {
    // The process id and a counter shared by every instance keep two directories, in one run or in
    // two runs at once, from sharing a name.
    path_ = fs::temp_directory_path() / ("sms-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    fs::create_directories(path_);
  }
  // remove_all deletes the directory together with every file a store wrote into it.
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& Path() const { return path_; }

 private:
  static inline int counter_ = 0;
  fs::path path_;
};

// --- The stores ---------------------------------------------------------------------------------

TEST(SmsRecordTest, SplitsByTheLayoutsRules) {
  // record is the raw line, view picks the layout rules, and fields are what SplitRecord must
  // return for it.
  struct Case {
    const char* record;
    SmsView view;
    SmsFields fields;
  };
  const Case cases[] = {
      {"2004/Mar/21 20:55:00<=>0811111<=>Hi", SmsView::Received, {"2004/Mar/21 20:55:00", "0811111", "Hi", ""}},
      {"d<=>n<=>", SmsView::Sent, {"d", "n", "", ""}},
      // A text holding the separator stays whole in the stored layouts...
      {"d<=>n<=>a<=>b", SmsView::Received, {"d", "n", "a<=>b", ""}},
      // ...and in the card layout, where the index is what follows the last separator.
      {"d<=>n<=>a<=>b<=>7", SmsView::Uim, {"d", "n", "a<=>b", "7"}},
      {"d<=>n<=>text<=>12", SmsView::Uim, {"d", "n", "text", "12"}},
      // No digits after the last separator: no index, and the text runs to the end.
      {"d<=>n<=>a<=>b", SmsView::Uim, {"d", "n", "a<=>b", ""}},
      {"d<=>n<=>a<=>", SmsView::Uim, {"d", "n", "a<=>", ""}},
      {"no separator", SmsView::Received, {"no separator", "", "", ""}},
      {"", SmsView::Uim, {}},
  };
  // The record in the failure message names the failing case.
  for (const Case& c : cases) {
    EXPECT_EQ(SplitRecord(c.view, c.record), c.fields) << c.record;
  }
  // The join puts the index after a final separator, and splitting takes the index from after the
  // last one, so a text like x<=>9 with index 4 comes back whole.
  EXPECT_EQ(JoinCardRecord("d", "n", "a<=>b", 3), "d<=>n<=>a<=>b<=>3");
  EXPECT_EQ(SplitCardRecord(JoinCardRecord("d", "n", "x<=>9", 4)).text, "x<=>9");
}

TEST(SmsStoresTest, FilesAreOneBlockPerRecordAndEveryChangeIsSaved) {
  TempDir dir;
  {
    // The stores live in their own scope, and the files are read only after they are gone;
    // reloading must then give back the same three received records.
    SmsStores stores(dir.Path().string());
    stores.Load();
    ASSERT_TRUE(stores.AddReceived("2004/Mar/21 20:55:00<=>0811111<=>one"));
    ASSERT_TRUE(stores.AddReceived("2004/Mar/21 20:56:00<=>0822222<=>"));
    ASSERT_TRUE(stores.AddReceived("2004/Mar/21 20:57:00<=>0811111<=>three"));
    ASSERT_TRUE(stores.AddSent("2004/Mar/22 10:00:00<=>123<=>hi"));
  }
  const std::string received = ReadFile(dir.Path() / "ReceiveSms.dat");
  // Three records give three 1024-byte blocks, in the order they were added.
  EXPECT_EQ(received, Block("2004/Mar/21 20:55:00<=>0811111<=>one") + Block("2004/Mar/21 20:56:00<=>0822222<=>") +
                          Block("2004/Mar/21 20:57:00<=>0811111<=>three"));
  EXPECT_EQ(ReadFile(dir.Path() / "SendSms.dat"), Block("2004/Mar/22 10:00:00<=>123<=>hi"));

  SmsStores again(dir.Path().string());
  again.Load();
  ASSERT_EQ(again.Records(SmsView::Received).size(), 3u);
  // A record whose text is empty still ends in the separator and survives the round trip.
  EXPECT_EQ(again.Records(SmsView::Received)[1], "2004/Mar/21 20:56:00<=>0822222<=>");  // empty text kept

  // One of two equal records goes, and the file loses exactly one block.
  EXPECT_EQ(again.Remove(SmsView::Received, {"2004/Mar/21 20:56:00<=>0822222<=>", "not there"}), 1u);
  // Remove returns how many records it removed; the absent one counts nothing, so one goes and the
  // file shrinks from three blocks to two, 2048 bytes.
  EXPECT_EQ(ReadFile(dir.Path() / "ReceiveSms.dat").size(), 2048u);
  again.RemoveAll(SmsView::Sent);
  // Clearing a list leaves its file present but empty.
  EXPECT_EQ(ReadFile(dir.Path() / "SendSms.dat"), "");
  // With nothing in the card list, asking to remove anything there removes nothing.
  EXPECT_EQ(again.Remove(SmsView::Uim, {"x"}), 0u);
}

TEST(SmsStoresTest, AFileThatCannotBeReadIsNeverOverwritten) {
  TempDir dir;
  const fs::path file = dir.Path() / "ReceiveSms.dat";
  // A directory in the file's place makes both reading and writing it fail.
  fs::create_directory(file);  // exists, cannot be read as a file
  SmsStores stores(dir.Path().string());
  stores.Load();
  // The save fails, so the add reports false and leaves an error text, and the directory must
  // still stand afterwards.
  EXPECT_FALSE(stores.AddReceived("d<=>n<=>t"));
  EXPECT_FALSE(stores.LastSaveError().empty());
  EXPECT_TRUE(fs::is_directory(file));
  // The message stays in the list for this run.
  EXPECT_EQ(stores.Records(SmsView::Received).size(), 1u);
}

// --- The card's message replies ------------------------------------------------------------------

// A message reply as the card lays it out after the echo `echo` (leftover bytes may come first):
// the text at 32 + byte 5 counted from the echo, and at F+23 counted from the second comma.
std::vector<std::uint8_t> MessageReply(std::string_view echo, std::string_view senderField, std::string_view date,
                                       std::string_view coding, std::string_view text,
                                       std::string_view leftover = {}, int lengthByte = -1) {
  // The echo, the line end that follows it, then a reply header chosen by the echo: the
  // new-message read echoes AT+SMSR and gets +SMSR, an indexed read gets +RSMS.
  std::string head = std::string(echo) + "\r\r\n" + (echo.starts_with("AT+SMSR") ? "+SMSR: 0," : "+RSMS: 0,") +
                     std::string(senderField);
  const std::string afterF = ",00" + std::string(date) + "00," + std::string(coding) + "00";
  // textAt counts from the echo's first byte and is 32 plus the code of the echo's sixth
  // character, so the two echo forms put the text at different offsets.
  const std::size_t textAt = 32 + static_cast<std::size_t>(static_cast<signed char>(echo[5]));
  // The zero padding after the sender puts the text where both countings meet.
  const std::size_t padding = textAt - head.size() - afterF.size() - 1;
  head.append(padding, '\0');
  std::string reply = std::string(leftover) + head + afterF;
  // The length byte equals the text's size unless a case gives lengthByte, letting it claim a
  // length that differs from the bytes that follow.
  reply += static_cast<char>(lengthByte >= 0 ? lengthByte : static_cast<int>(text.size()));
  reply.append(text);
  // The trailer comes right after the text, so a claimed length that overshoots reaches into it.
  reply += "\r\n\r\nOK\r\n";
  return {reply.begin(), reply.end()};
}

// Each UTF-16 unit becomes two bytes, high byte first.
std::string Ucs2(std::u16string_view text) {
  std::string bytes;
  for (char16_t c : text) {
    bytes += static_cast<char>(c >> 8);
    bytes += static_cast<char>(c & 0xff);
  }
  return bytes;
}

TEST(MessageReplyTest, ReadsTheFieldsOfRealReplies) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> raw;
    ReceivedMessage expected;
  };
  // The sender field's first two characters are dropped, and an 86 directly after them too:
  // 018613800138000 gives 13800138000, 86861234 gives 1234, and 000811111 keeps 0811111; a
  // twelve-digit date becomes year, month name, day and time with seconds 00.
  const Case cases[] = {
      {"8-bit, international sender",
       MessageReply("AT+RSMS=0", "018613800138000", "200403212055", "02", "Hi"),
       {"2004/Mar/21 20:55:00", "13800138000", "Hi"}},
      {"8-bit, national sender keeps its digits",
       MessageReply("AT+RSMS=1", "000811111", "200612250930", "02", "ok"),
       {"2006/Dec/25 09:30:00", "0811111", "ok"}},
      {"an 86 only after the flags is dropped", MessageReply("AT+RSMS=2", "86861234", "200403212055", "02", "x"),
       {"2004/Mar/21 20:55:00", "1234", "x"}},
      {"8-bit text that is UTF-8 stays UTF-8",
       MessageReply("AT+RSMS=0", "000811111", "200403212055", "02", "Gr\xC3\xBC\xC3\x9F" "e"),
       {"2004/Mar/21 20:55:00", "0811111", "Gr\xC3\xBC\xC3\x9F" "e"}},
      {"8-bit text that is not UTF-8 is Latin-1",
       MessageReply("AT+RSMS=0", "000811111", "200403212055", "02", "caf\xE9"),
       {"2004/Mar/21 20:55:00", "0811111", "caf\xC3\xA9"}},
      {"UCS-2 through the new-message read",
       MessageReply("AT+SMSR", "000811111", "200403212055", "04", Ucs2(u"\u041F\u0440\u0438\u0432\u0435\u0442")),
       {"2004/Mar/21 20:55:00", "0811111", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"}},
      {"UCS-2 behind the leftovers of an earlier command",
       MessageReply("AT+SMSR", "000811111", "200403212055", "04", Ucs2(u"ab"), "AT+VOL=2\r\r\nOK\r\n"),
       {"2004/Mar/21 20:55:00", "0811111", "ab"}},
      {"length byte 0 gives an empty text",
       MessageReply("AT+RSMS=0", "000811111", "200403212055", "02", "", {}, 0), {"2004/Mar/21 20:55:00", "0811111", ""}},
      {"a length beyond the reply takes what is there",
       MessageReply("AT+RSMS=0", "000811111", "200403212055", "02", "abc", {}, 200),
       {"2004/Mar/21 20:55:00", "0811111", "abc\r\n\r\nOK\r\n"}},
      {"an impossible date gives an empty date",
       MessageReply("AT+RSMS=0", "000811111", "200402302055", "02", "x"), {"", "0811111", "x"}},
      {"a date that is not digits gives an empty date",
       MessageReply("AT+RSMS=0", "000811111", "2004032120x5", "02", "x"), {"", "0811111", "x"}},
      {"an unknown coding gives an empty text",
       MessageReply("AT+RSMS=0", "000811111", "200403212055", "09", "x"), {"2004/Mar/21 20:55:00", "0811111", ""}},
      // What a remote sender writes stays text, whatever it looks like.
      {"a text holding result codes, report markers and the separator",
       MessageReply("AT+RSMS=0", "000811111", "200403212055", "02", "OK\r\nCNI:0800<=>7 ERROR\r\n\r\nSMSR"),
       {"2004/Mar/21 20:55:00", "0811111", "OK\r\nCNI:0800<=>7 ERROR\r\n\r\nSMSR"}},
      {"a text holding another reply's echo", MessageReply("AT+SMSR", "000811111", "200403212055", "04", Ucs2(u"AT+SMSR,,")),
       {"2004/Mar/21 20:55:00", "0811111", "AT+SMSR,,"}},
  };
  for (const Case& c : cases) {
    // Every case here must yield a message; replies that yield none are in the next test.
    const std::optional<ReceivedMessage> message = ParseMessageReply(c.raw);
    ASSERT_TRUE(message.has_value()) << c.name;
    EXPECT_EQ(*message, c.expected) << c.name;
  }
}

TEST(MessageReplyTest, ShortAndMalformedRepliesHoldNoMessageOrAnEmptyPart) {
  auto bytes = [](std::string_view text) { return std::vector<std::uint8_t>(text.begin(), text.end()); };
  // An empty reply, an error answer and a reply with a single comma hold no message.
  EXPECT_FALSE(ParseMessageReply({}));
  EXPECT_FALSE(ParseMessageReply(bytes("AT+RSMS=9\r\r\nERROR\r\n")));
  EXPECT_FALSE(ParseMessageReply(bytes("AT+RSMS=0\r\r\n+RSMS: 0,01861")));  // one comma only
  // Cut short after the second comma: the sender, nothing else.
  const auto cut = ParseMessageReply(bytes("AT+RSMS=0\r\r\n+RSMS: 0,000811111,0020"));
  ASSERT_TRUE(cut);
  EXPECT_EQ(*cut, (ReceivedMessage{"", "0811111", ""}));
  // Every prefix of a real reply reads without going past its end.
  const auto full = MessageReply("AT+SMSR", "000811111", "200403212055", "04", Ucs2(u"hello"));
  // The results are discarded: the loop checks only that no prefix, from zero bytes to the whole
  // reply, makes the parser read past the span it was given.
  for (std::size_t n = 0; n <= full.size(); ++n) (void)ParseMessageReply(std::span(full.data(), n));
  // A sender field that holds the separator or control bytes cannot break a record.
  const auto odd = ParseMessageReply(MessageReply("AT+RSMS=0", "00<=>1\r2", "200403212055", "02", "t"));
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->sender, "12");
  // However long the sender field, the message still fits its record.
  const auto longSender = ParseMessageReply(bytes("AT+RSMS=0\r\r\n+RSMS: 0,00" + std::string(900, '7') + ",0020040321205507,0200\x02Hi\r\n"));
  ASSERT_TRUE(longSender);
  EXPECT_EQ(longSender->sender, std::string(40, '7'));
  EXPECT_EQ(CheckRecord(JoinCardRecord(longSender->date, longSender->sender, longSender->text, 255)), RecordCheck::Ok);
}

// --- Packets, segments and receivers -------------------------------------------------------------

TEST(SmsPacketTest, PacketOfOneReceiverAndText) {
  // Fifteen bytes: the three receiver and two text bytes plus ten more, the same ten that 566
  // counts as 20 + 140 + 10.
  const auto packet = BuildSendPacket("123", "hi");
  ASSERT_TRUE(packet);
  EXPECT_EQ(*packet, (std::vector<std::uint8_t>{0x07, 0x02, 0x2C, 0x00, 0x01, 0x03, 0x31, 0x32, 0x33, 0x2C, 0x00,
                                                0x08, 0x02, 0x68, 0x69}));
  // A semicolon in the receiver, an empty text or a text over 140 bytes gives no packet.
  EXPECT_FALSE(BuildSendPacket("12;3", "hi"));
  EXPECT_FALSE(BuildSendPacket("123", ""));
  EXPECT_FALSE(BuildSendPacket("123", std::string(141, 'a')));
  EXPECT_EQ(BuildSendPacket("+1234567890123456789", std::string(140, 'a'))->size(), 20u + 140u + 10u);
}

TEST(SmsPacketTest, SegmentsHoldAtMost140BytesAndNeverCutACharacter) {
  struct Case {
    std::string text;
    std::vector<std::size_t> sizes;
  };
  const std::string euro = "\xE2\x82\xAC";  // three bytes
  std::string euros;
  // Forty-seven three-byte signs are 141 bytes, one more than a segment holds.
  for (int i = 0; i < 47; ++i) euros += euro;  // 141 bytes
  // Cuts fall only between characters: 47 euro signs split into 46 (138 bytes) and 1 (3 bytes),
  // and 139 letters plus a euro sign give 139 and 3 because the sign would end at 142; an empty
  // text gives no segments.
  const Case cases[] = {
      {"", {}},
      {std::string(140, 'a'), {140}},
      {std::string(141, 'a'), {140, 1}},
      {std::string(280, 'a'), {140, 140}},
      {std::string(300, 'a'), {140, 140, 20}},
      {euros, {138, 3}},
      {std::string(139, 'a') + euro, {139, 3}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> segments = SplitIntoSegments(c.text);
    std::vector<std::size_t> sizes;
    std::string joined;
    for (const std::string& s : segments) {
      sizes.push_back(s.size());
      // Every segment must be valid UTF-8 on its own, and the segments joined must give back the
      // text.
      EXPECT_TRUE(IsValidUtf8(s));
      joined += s;
    }
    EXPECT_EQ(sizes, c.sizes) << c.text.size();
    EXPECT_EQ(joined, c.text);
  }
  // The counter shows the limit only for a non-empty text; the segment note stays empty for one
  // segment and names the count for more, and 300 bytes need 140 + 140 + 20, three messages.
  EXPECT_EQ(ByteCounterText(""), "0 Bytes");
  EXPECT_EQ(ByteCounterText(euro), "3/140 Bytes");
  EXPECT_EQ(SegmentCountText(std::string(140, 'a')), "");
  EXPECT_EQ(SegmentCountText(std::string(300, 'a')), "Sent as 3 messages");
  EXPECT_EQ(TrimToMessageLimit(std::string(900, 'a')).size(), kMaxMessageBytes);
}

TEST(SmsPacketTest, ReceiversAreDialCharactersWithALeadingPlus) {
  struct Case {
    const char* number;
    bool ok;
  };
  // Up to 20 characters, a plus only in front and followed by more; space, line breaks, semicolon
  // and non-ASCII bytes are refused.
  const Case cases[] = {
      {"0811111", true},          {"+8613800138000", true}, {"*123#", true},
      {"12345678901234567890", true}, {"123456789012345678901", false}, {"", false},
      {"+", false},               {"12+3", false},          {"081 111", false},
      {"0811\r\nAT+SMSD", false}, {"08;11", false},         {"\xC3\xA9", false},
  };
  for (const Case& c : cases) {
    const auto problem = ReceiverProblem(c.number);
    EXPECT_EQ(!problem.has_value(), c.ok) << c.number;
    if (problem) {
      // Every refusal carries a non-empty explanation.
      EXPECT_FALSE(problem->empty());
    }
  }
}

// --- The card work against a scripted card -------------------------------------------------------

// The scripted card, whose "AT+SMSS?" answers "ready" until told otherwise, the last answer
// repeating.
class ScriptedCard : public test::ScriptedCard {
 public:
  // AT+SMSS? is in repeatLast, so once its list is down to one answer that answer keeps coming; by
  // default that is the status 3 reply.
  ScriptedCard() {
    repeatLast.insert("AT+SMSS?");
    replies["AT+SMSS?"].push_back(Reply("\r\n+SMSS: 3\r\n\r\nOK\r\n"));
  }

  // Replaces the whole status list, the default answer too, so the first code given is the first
  // poll's answer and the last code repeats for every later poll.
  void QueueStatuses(std::initializer_list<const char*> codes) {
    auto& statuses = replies["AT+SMSS?"];
    statuses.clear();
    for (const char* code : codes) statuses.push_back(Reply(std::string("AT+SMSS?\r\r\n+SMSS: ") + code + "\r\n\r\nOK\r\n"));
  }
};

// text keeps the whole reply, while bytes holds at most its fixed capacity, with length recording
// how much was copied.
CardReply Reply(const std::vector<std::uint8_t>& raw) {
  CardReply reply;
  reply.text.assign(raw.begin(), raw.end());
  reply.bytes.length = std::min(raw.size(), reply.bytes.bytes.size());
  std::copy_n(raw.begin(), reply.bytes.length, reply.bytes.bytes.begin());
  return reply;
}

// An ERROR result with no echo, which the card reading below takes as its end.
CardReply ErrorReply() { return Reply({'\r', '\n', 'E', 'R', 'R', 'O', 'R', '\r', '\n'}); }

class FixedClock : public IClock {
 public:
  // One fixed moment, so records stamped with the time can be predicted exactly.
  std::chrono::system_clock::time_point Now() const override { return now; }
  std::chrono::system_clock::time_point now = std::chrono::system_clock::from_time_t(1000000000);
};

std::size_t Count(const std::vector<std::string>& log, std::string_view entry) {
  return static_cast<std::size_t>(std::count(log.begin(), log.end(), entry));
}

struct SendCase {
  const char* name;
  std::initializer_list<const char*> statuses;  // answers to "AT+SMSS?" after the ready one
  SendResult::Outcome outcome;
  const char* statusText;
};

TEST(SendToReceiverTest, EachOutcomeOfTheCardGivesItsReportAndTheLevelReportsComeBack) {
  const SendCase cases[] = {
      {"sent after sending", {"3", "5", "5", "1"}, SendResult::Outcome::Sent, "To:123 successfully!"},
      {"refused by the network", {"3", "5", "2"}, SendResult::Outcome::Failed, "To:123 unsuccessfully!"},
      {"a bad packet", {"3", "4"}, SendResult::Outcome::Failed, "To:123 unsuccessfully!"},
      {"no outcome at all", {"3", "5"}, SendResult::Outcome::Failed, "To:123 unsuccessfully!"},
      {"never ready", {"0"}, SendResult::Outcome::NotReady, "Modem's not ready"},
  };
  FixedClock clock;
  for (const SendCase& c : cases) {
    ScriptedCard card;
    card.QueueStatuses(c.statuses);
    // SendToReceiver only builds the steps; card.Run carries them out against the script and
    // yields the result.
    auto steps = SendToReceiver("123", "hi", clock);
    const std::optional<SendResult> result = card.Run(steps);
    ASSERT_TRUE(result) << c.name;
    EXPECT_EQ(result->outcome, c.outcome) << c.name;
    EXPECT_EQ(result->statusText, c.statusText) << c.name;
    // Only a sent message yields a record to store.
    EXPECT_EQ(result->record.empty(), c.outcome != SendResult::Outcome::Sent) << c.name;
    EXPECT_EQ(card.log.front(), "AT*SKT*LEVEL=0") << c.name;
    // The final log entry is the pause after the closing level report, so the report itself is
    // second to last.
    EXPECT_EQ(card.log[card.log.size() - 2], "AT*SKT*LEVEL=7") << c.name;
    // With 5 repeating, the case without an outcome still stops after a bounded number of polls,
    // 30 at most.
    EXPECT_LE(Count(card.log, "AT+SMSS?"), 10u + 20u) << c.name;
  }
}

TEST(SendToReceiverTest, TheDialogueOfOneShortMessage) {
  ScriptedCard card;
  // 0 leaves the card not ready, so it is polled again; 3 lets the packet go; 5 and then 1 answer
  // the two polls taken 1000 ms apart after sending.
  card.QueueStatuses({"0", "3", "5", "1"});
  FixedClock clock;
  auto steps = SendToReceiver("123", "hi", clock);
  const auto result = card.Run(steps);
  ASSERT_TRUE(result);
  const std::vector<std::string> expected{
      "AT*SKT*LEVEL=0", "<pause 100>", "AT+SMSG=1",   "AT+SMSS?",       "AT+SMSS?",    "<packet 15>",
      "<pause 2000>",   "<close>",     "AT+SMSS?",    "<pause 1000>",   "AT+SMSS?",    "<pause 1000>",
      "AT*SKT*LEVEL=7", "<pause 100>"};
  EXPECT_EQ(card.log, expected);
  // The record is the stored layout of the fixed clock's time, the receiver and the text.
  EXPECT_EQ(result->record, JoinStoredRecord(FormatRecordTime(clock.now), "123", "hi"));
}

TEST(SendToReceiverTest, ALongMessageGoesInSegmentsAndFailsWhenOneDoes) {
  // Segments are 139 bytes (the euro sign would end at 142), then the sign with 137 b's (140),
  // then the last 21 b's.
  const std::string text = std::string(139, 'a') + "\xE2\x82\xAC" + std::string(158, 'b');  // 300 bytes
  FixedClock clock;
  {
    ScriptedCard card;
    // Ready, sending and sent for the first segment, then ready and sent for each of the other
    // two.
    card.QueueStatuses({"3", "5", "1", "3", "1", "3", "1"});
    auto steps = SendToReceiver("+4512", text, clock);
    const auto result = card.Run(steps);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->outcome, SendResult::Outcome::Sent);
    ASSERT_EQ(card.packets.size(), 3u);
    std::string sent;
    for (const auto& packet : card.packets) {
      // Byte 5 holds the receiver's length n, the receiver starts at byte 6 and the text at byte
      // 10 + n, so joining each packet's tail gives back the whole text.
      const std::size_t n = packet[5];
      EXPECT_EQ(std::string(packet.begin() + 6, packet.begin() + 6 + static_cast<long>(n)), "+4512");
      sent.append(packet.begin() + 10 + static_cast<long>(n), packet.end());
    }
    EXPECT_EQ(sent, text);
    EXPECT_EQ(card.packets[0].size(), 10u + 5u + 139u);  // the euro sign is not cut
    // One 3000 ms pause between two segments, two for three.
    EXPECT_EQ(Count(card.log, "<pause 3000>"), 2u);
    EXPECT_EQ(Count(card.log, "<pause 100>"), 2u + 4u);  // after the level reports, and each status poll
    EXPECT_EQ(SplitStoredRecord(result->record).text, text);
  }
  // The second segment gets 2, a refusal, or 5, which repeats until the poll bound.
  for (const char* middle : {"2", "5"}) {  // the second segment fails, or never ends
    ScriptedCard card;
    card.QueueStatuses({"3", "1", "3", middle});
    auto steps = SendToReceiver("123", text, clock);
    const auto result = card.Run(steps);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->outcome, SendResult::Outcome::Failed) << middle;
    // Once the second segment fails the third is never sent, and the level report still closes the
    // dialogue.
    EXPECT_EQ(card.packets.size(), 2u) << middle;
    EXPECT_TRUE(result->record.empty());
    EXPECT_EQ(card.log[card.log.size() - 2], "AT*SKT*LEVEL=7");
  }
}

// Each callback is kept as a string, so order and content compare as one vector.
class RecordingSendView : public SendRules::View {
 public:
  void QueueChanged() override { events.push_back("queue"); }
  void ShowStatusReport(const std::string& text) override { events.push_back("report " + text); }
  void MessageStored() override { events.push_back("stored"); }
  void SendingChanged(bool sending) override { events.push_back(sending ? "sending" : "idle"); }
  void SendingDone(const std::string& text) override { events.push_back("done " + text); }
  std::vector<std::string> events;
};

TEST(SendRulesTest, EveryReceiverIsTriedInOrderAndLeavesTheQueue) {
  TempDir dir;
  SmsStores stores(dir.Path().string());
  stores.Load();
  RecordingSendView view;
  FixedClock clock;
  SendRules rules(stores, view, clock);
  // With no receiver queued any text is refused for that; once receivers exist only an empty text
  // is.
  EXPECT_EQ(rules.Refusal("hi"), kReceiverEmptyText);
  EXPECT_TRUE(rules.AddReceiver("111") == std::nullopt);
  // A receiver holding a line break gets a problem and is not queued, so the queue holds 111 and
  // 222.
  EXPECT_TRUE(rules.AddReceiver("0811\r\nAT") != std::nullopt);
  EXPECT_TRUE(rules.AddReceiver("222") == std::nullopt);
  EXPECT_EQ(rules.Refusal(""), kContentEmptyText);
  EXPECT_EQ(rules.Refusal("hi"), std::nullopt);

  ScriptedCard card;
  // Ready, sending and refused for 111, then ready and sent for 222.
  card.QueueStatuses({"3", "5", "2", "3", "1"});  // the first receiver fails, the second gets it
  {
    // The job lives in a scope so that it is destroyed before the state checks that follow.
    auto job = rules.Send("hi");
    EXPECT_TRUE(rules.Sending());
    card.Run(job);
  }
  EXPECT_FALSE(rules.Sending());
  EXPECT_TRUE(rules.Queue().empty());
  // Each receiver leaves the queue before its report; only the success stores a record, before its
  // report, and done and idle come last.
  const std::vector<std::string> expected{"sending", "queue", "report To:111 unsuccessfully!", "stored", "queue",
                                          "report To:222 successfully!", "done hi", "idle"};
  EXPECT_EQ(view.events, expected);
  ASSERT_EQ(stores.Records(SmsView::Sent).size(), 1u);
  EXPECT_EQ(SplitStoredRecord(stores.Records(SmsView::Sent)[0]).number, "222");
  EXPECT_EQ(card.log.front(), "AT*SKT*LEVEL=0");
  EXPECT_EQ(card.log.back(), "AT*SKT*LEVEL=7");
}

TEST(SendRulesTest, ADroppedSendingEndsTheSendingState) {
  // An empty directory and no Load keep the stores in memory only.
  SmsStores stores("");
  RecordingSendView view;
  FixedClock clock;
  SendRules rules(stores, view, clock);
  ASSERT_EQ(rules.AddReceiver("111"), std::nullopt);
  {
    // Destroying a job, run or not, ends the sending state and tells the view idle.
    auto job = rules.Send("hi");  // never run: the window dropped it before its turn
    EXPECT_TRUE(rules.Sending());
  }
  EXPECT_FALSE(rules.Sending());
  {
    auto job = rules.Send("hi");
    (void)job.Next();  // dropped in the middle
  }
  EXPECT_FALSE(rules.Sending());
  EXPECT_EQ(view.events, (std::vector<std::string>{"sending", "idle", "sending", "idle"}));
}

class RecordingMessageView : public MessageRules::View {
 public:
  void ListChanged(SmsView view) override { changed.push_back(view); }
  void Announce(const ReceivedMessage& message) override { announced.push_back(message); }
  void Tell(const std::string& text) override { told.push_back(text); }
  std::vector<SmsView> changed;
  std::vector<ReceivedMessage> announced;
  std::vector<std::string> told;
};

TEST(MessageRulesTest, StartupReadingEndsAtErrorAtNoMessageOrAfterTheLastIndex) {
  const auto message = [](int i) {
    return Reply(MessageReply("AT+RSMS=" + std::to_string(i), "000811111", "200403212055", "02", "m" + std::to_string(i)));
  };
  struct Case {
    const char* name;
    int messages;
    CardReply end;
    std::size_t expected;
  };
  const Case cases[] = {
      {"error at once", 0, ErrorReply(), 0},
      {"three, then error", 3, ErrorReply(), 3},
      {"three, then no answer", 3, CardReply{}, 3},
  };
  for (const Case& c : cases) {
    SmsStores stores("");
    // The old record must not survive: the card list is rebuilt from what the card answers.
    stores.Card() = {"old<=>1<=>x<=>0"};
    RecordingMessageView view;
    MessageRules rules(stores, view);
    ScriptedCard card;
    for (int i = 0; i < c.messages; ++i) card.replies["AT+RSMS=" + std::to_string(i)].push_back(message(i));
    // After the last message, the next index gets the ending reply: ERROR, or an empty CardReply
    // with no bytes at all.
    card.replies["AT+RSMS=" + std::to_string(c.messages)].push_back(c.end);
    auto job = rules.ReadCardMessages();
    card.Run(job);
    ASSERT_EQ(stores.Card().size(), c.expected) << c.name;
    for (std::size_t i = 0; i < c.expected; ++i) {
      // Each record ends with the index it was read at.
      EXPECT_EQ(stores.Card()[i], "2004/Mar/21 20:55:00<=>0811111<=>m" + std::to_string(i) + "<=>" + std::to_string(i));
    }
  }
  // A card that answers every index with a message is read no further than the bound.
  SmsStores stores("");
  RecordingMessageView view;
  MessageRules rules(stores, view);
  ScriptedCard card;
  // Three hundred indices have answers, yet the reading stops at kMaxCardMessages.
  for (int i = 0; i < 300; ++i) card.replies["AT+RSMS=" + std::to_string(i)].push_back(message(i));
  auto job = rules.ReadCardMessages();
  card.Run(job);
  EXPECT_EQ(stores.Card().size(), static_cast<std::size_t>(kMaxCardMessages));
}

TEST(MessageRulesTest, ANewMessageIsFetchedStoredThenAnnounced) {
  TempDir dir;
  SmsStores stores(dir.Path().string());
  stores.Load();
  RecordingMessageView view;
  MessageRules rules(stores, view);
  ScriptedCard card;
  card.replies["AT+SMSR"].push_back(
      Reply(MessageReply("AT+SMSR", "018613800138000", "200403212055", "04", Ucs2(u"OK\r\nCNI:1<=>2"))));
  // The job pauses 100 ms and then asks with AT+SMSR.
  auto job = rules.ReadNewMessage("\r\nSMSR");
  EXPECT_EQ(card.Run(job), true);
  EXPECT_EQ(card.log, (std::vector<std::string>{"<pause 100>", "AT+SMSR"}));
  ASSERT_EQ(stores.Records(SmsView::Received).size(), 1u);
  // The UCS-2 text holding a result code, a notice marker and the separator is stored whole, in
  // one record.
  EXPECT_EQ(stores.Records(SmsView::Received)[0], "2004/Mar/21 20:55:00<=>13800138000<=>OK\r\nCNI:1<=>2");
  ASSERT_EQ(view.announced.size(), 1u);
  EXPECT_EQ(view.changed, std::vector<SmsView>{SmsView::Received});
  // One received record is one block in the file.
  EXPECT_EQ(ReadFile(dir.Path() / "ReceiveSms.dat").size(), 1024u);

  // A reply without a message stores and announces nothing.
  card.replies["AT+SMSR"].push_back(ErrorReply());
  auto empty = rules.ReadNewMessage("\r\nSMSR");
  // Run yields false when no message came, and nothing is stored or announced.
  EXPECT_EQ(card.Run(empty), false);
  EXPECT_EQ(view.announced.size(), 1u);
  EXPECT_EQ(stores.Records(SmsView::Received).size(), 1u);
}

TEST(MessageRulesTest, CardDeletesGoHighestIndexFirstAndTheListIsReadAgain) {
  SmsStores stores("");
  // The fourth record has no index, so no delete command is sent for it.
  stores.Card() = {"d<=>1<=>a<=>0", "d<=>2<=>b<=>1", "d<=>3<=>c<=>2", "d<=>4<=>no index"};
  RecordingMessageView view;
  MessageRules rules(stores, view);
  ScriptedCard card;
  card.replies["AT+DSMS=0"].push_back(ErrorReply());
  card.replies["AT+RSMS=0"].push_back(ErrorReply());
  auto job = rules.DeleteOnCard({"d<=>1<=>a<=>0", "d<=>3<=>c<=>2", "d<=>4<=>no index"});
  EXPECT_EQ(card.Run(job), false);
  // Index 2 is deleted before index 0, then the list is read again from index 0, where ERROR ends
  // the reading and leaves the card list empty.
  const std::vector<std::string> expected{"AT*SKT*LEVEL=0", "AT+DSMS=2", "AT+DSMS=0", "AT+RSMS=0", "AT*SKT*LEVEL=7"};
  EXPECT_EQ(card.log, expected);
  EXPECT_TRUE(stores.Card().empty());  // what the card answered on reading
  // The user is told twice, the second time naming index 0, whose delete got ERROR.
  ASSERT_EQ(view.told.size(), 2u);
  EXPECT_NE(view.told[1].find("index 0"), std::string::npos);

  RecordingMessageView allView;
  MessageRules all(stores, allView);
  ScriptedCard left;
  left.replies["AT+RSMS=0"].push_back(
      Reply(MessageReply("AT+RSMS=0", "000811111", "200403212055", "02", "still here")));
  left.replies["AT+RSMS=1"].push_back(ErrorReply());
  auto deleteAll = all.DeleteAllOnCard();
  EXPECT_EQ(left.Run(deleteAll), false);
  // The delete-all command follows the first log entry directly, and the card is then read again.
  EXPECT_EQ(left.log[1], "AT+SMSD");
  EXPECT_EQ(stores.Card().size(), 1u);
  ASSERT_EQ(allView.told.size(), 1u);
  // A message still at index 0 stays in the list, the user is told how many remain, and Run yields
  // false.
  EXPECT_NE(allView.told[0].find("still holds 1 message"), std::string::npos);
}

}  // namespace
}  // namespace orvik
