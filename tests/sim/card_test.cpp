// The simulated card driven through the real modem link over its pty.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "CardHarness.h"
#include "HostSide.h"

namespace orvik::sim::test {
namespace {

// --- Framing: every reply is exactly one unit ----------------------------------------------------

struct FramedCase {
  const char* command;
  const char* reply;  // what follows the echo "command\r"
};

TEST_F(CardTest, EveryReplyIsExactlyOneUnitWithTheBytesOfTheProtocol) {
  // In order: some rows depend on the ones before them.
  const FramedCase cases[] = {
      {"ATE1", "\r\nOK\r\n"},
      {"AT+RLOCK?", "\r\n+RLOCK: NOLOCK,3,10\r\n\r\nOK\r\n"},
      {"AT+SMSP=2DD", "\r\nOK\r\n"},
      {"AT+FSET=1204", "\r\n+FSET: 1204\r\n\r\nOK\r\n"},
      {"AT+PRLS=1", "\r\nOK\r\n\r\n+PRLS: 1\r\n"},
      {"AT*SKT*LEVEL=0", "\r\nOK\r\n\r\n*SKT*LEVEL:0\r\n"},
      {"AT*SKT*LEVEL=7", "\r\nOK\r\n\r\n*SKT*LEVEL:7\r\n"},
      {"AT+SMSS?", "\r\n+SMSS: 0\r\n\r\nOK\r\n"},
      {"AT+SMSG=1", "\r\nOK\r\n"},
      {"AT+SMSS?", "\r\n+SMSS: 3\r\n\r\nOK\r\n"},
      {"AT+RSMS=0", "\r\nERROR\r\n"},
      {"AT+SMSR", "\r\nERROR\r\n"},
      {"AT+DSMS=0", "\r\nERROR\r\n"},
      {"AT+RUIMPB=8", "\r\nOK\r\n"},
      {"AT+RUIMPB=2,0,10086,4,Carl", "\r\nOK\r\n"},
      {"AT+RUIMPB=8", "\r\n+RUIMPB: 8,1,10086,Carl          \r\n\r\nOK\r\n"},
      {"AT+RUIMPB=3,7", "\r\nERROR\r\n"},
      {"AT+CHV0", "\r\nOK\r\n"},
      {"AT$QCCAV", "\r\nERROR\r\n"},
      {"AT+CDV", "\r\nERROR\r\n"},
      {"AT+NOSUCH", "\r\nERROR\r\n"},
  };
  for (const FramedCase& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(SendOneUnit(c.command), std::string(c.command) + "\r" + c.reply);
  }
}

TEST_F(CardTest, CommandsOutsideTheTablesAreAcceptedButCompleteNoUnit) {
  // Their "OK" stays in the host's accumulator and comes with the next unit.
  for (const char* command : {"AT+VOL=2", "AT+SMSD", "AT"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(Send(command), "");
    EXPECT_EQ(Send("AT+SMSS?"), std::string(command) + "\r\r\nOK\r\nAT+SMSS?\r\r\n+SMSS: 0\r\n\r\nOK\r\n");
  }
}

TEST(CardPowerOn, EchoIsOffUntilTheFirstAte1HasBeenCarriedOut) {
  CardOptions options = QuietOptions();
  options.echoAtPowerOn = false;
  SimulatedCard card(options);
  ASSERT_TRUE(card.Start());
  ModemLink link;
  link.SetOpenPolicy(OpenPolicy{5, 230400, 20ms});
  link.SetPortPath(card.SlavePath());
  ASSERT_EQ(link.OpenPort(), 0);

  EXPECT_EQ(link.SendCommand("ATE1"), "");  // "\r\nOK\r\n" without the echo frames nothing
  EXPECT_TRUE(card.EchoOn());
  EXPECT_EQ(link.SendCommand("ATE1"), "\r\nOK\r\nATE1\r\r\nOK\r\n");
  // The card is case-blind for command names.
  EXPECT_EQ(link.SendCommand("ate0"), "");
  EXPECT_FALSE(card.EchoOn());
}

// --- Messages ------------------------------------------------------------------------------------

struct MessageCase {
  const char* name;
  const char* number;
  std::string text;
  Coding coding;
  const char* sender;  // as the host reads it
};

std::vector<MessageCase> MessageCases() {
  std::string allBytes;
  for (int b = 1; b < 256; ++b) allBytes += static_cast<char>(b);
  std::string seventy;
  for (int i = 0; i < 70; ++i) seventy += "\xe4\xbd\xa0";  // U+4F60
  return {
      {"international 8-bit", "+8613800138000", "Hello, world", Coding::Bits8, "13800138000"},
      {"national UCS-2", "10086", "h\xc3\xa9llo \xe4\xbd\xa0\xe5\xa5\xbd", Coding::Ucs2, "10086"},
      {"national led by 86 loses it too", "8675512345", "x", Coding::Bits8, "75512345"},
      {"length byte is CR", "+85212345678", "thirteen char", Coding::Bits8, "85212345678"},
      {"longest 8-bit, every byte value", "123", allBytes.substr(0, 160), Coding::Bits8, "123"},
      {"high bytes and line ends", "123", allBytes.substr(95, 65) + "\r\n,", Coding::Bits8, "123"},
      {"longest UCS-2", "+8613912345678", seventy, Coding::Ucs2, "13912345678"},
      {"UCS-2 with CR LF and zeros in the units", "5", "a\r\nb\xc4\x80", Coding::Ucs2, "5"},
  };
}

TEST_F(CardTest, StoredMessagesReadBackUnchangedInBothCodings) {
  const CardDate date{2004, 3, 21, 20, 55, 7};
  const auto cases = MessageCases();
  for (const MessageCase& c : cases) {
    ASSERT_TRUE(card_->StoreSms(c.number, c.text, c.coding, date)) << c.name;
  }
  // Past index 9 the echo is one byte longer.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(card_->StoreSms("+8613800138000", "two-digit index", Coding::Bits8, date));
  }
  ASSERT_TRUE(card_->StoreSms("+8613800138000", "\xe4\xbd\xa0", Coding::Ucs2, date));

  std::size_t index = 0;
  for (;; ++index) {
    const std::string reply = Send("AT+RSMS=" + std::to_string(index));
    if (reply.find("ERROR") != std::string::npos) break;
    ASSERT_LT(index, cases.size() + 4) << reply;
    const MessageRead m = ReadMessage(link_->LastReplyBytes().view());
    SCOPED_TRACE(index < cases.size() ? cases[index].name : "two-digit index");
    ASSERT_TRUE(m.found);
    EXPECT_EQ(m.date, "2004/03/21 20:55");
    if (index < cases.size()) {
      EXPECT_EQ(m.sender, cases[index].sender);
      EXPECT_EQ(m.coding, cases[index].coding == Coding::Bits8 ? "02" : "04");
      EXPECT_EQ(m.text, cases[index].text);
    } else {
      EXPECT_EQ(m.sender, "13800138000");
      EXPECT_EQ(m.text, index + 1 == cases.size() + 4 ? "\xe4\xbd\xa0" : "two-digit index");
    }
  }
  EXPECT_EQ(index, cases.size() + 4);
}

// Texts that hold the host's own framing texts: the host steps over the text by its length byte,
// so each reply is one unit with the whole message and its OK, and the next reply is clean.
TEST_F(CardTest, TextsHoldingReplyAndReportTextsReadBackAsOneUnit) {
  const char* texts[] = {"OK\r\n", "ERROR\r\n", "CNI:0811111\r\n",
                         "+NORUIM, RUIM card is not present!\r\n", "x\r\nOK\r\n\r\nSMSR\r\nOK"};
  std::size_t index = 0;
  for (const char* text : texts) {
    for (const Coding coding : {Coding::Bits8, Coding::Ucs2}) {
      ASSERT_TRUE(card_->StoreSms("+8613800138000", text, coding, CardDate{2004, 3, 21, 20, 55, 7}));
      for (const std::string& command : {"AT+RSMS=" + std::to_string(index), std::string("AT+SMSR")}) {
        SCOPED_TRACE(command + " " + Escape(text) + (coding == Coding::Ucs2 ? " UCS-2" : " 8-bit"));
        units_.Clear();
        const std::string reply = Send(command);
        EXPECT_TRUE(reply.starts_with(command + "\r\r\n")) << Escape(reply);
        EXPECT_TRUE(reply.ends_with("\r\n\r\nOK\r\n")) << Escape(reply);
        const ReplyBytes raw = link_->LastReplyBytes();
        const MessageRead m = ReadMessage(raw.view());
        EXPECT_EQ(m.sender, "13800138000");
        EXPECT_EQ(m.coding, coding == Coding::Bits8 ? "02" : "04");
        EXPECT_EQ(m.text, text);
        // Nothing of it is left for the next reply, and the handler got the same two units.
        EXPECT_EQ(Send("AT+SMSS?"), "AT+SMSS?\r\r\n+SMSS: 0\r\n\r\nOK\r\n");
        ASSERT_TRUE(Eventually([&] { return units_.Snapshot().size() >= 2; }));
        const auto units = units_.Snapshot();
        ASSERT_EQ(units.size(), 2u);
        EXPECT_EQ(units[0], std::string(raw.view().begin(), raw.view().end()));
      }
      ++index;
    }
  }
}

// The message a hostile sender would write, delivered as the control line and the panel deliver it
// and read as the host reads it: the whole reply is one unit, completed by the OK after the message
// line and by nothing in the text, and it holds the text byte for byte.
TEST_F(CardTest, TheTrickyMessageReadsBackByteForByteInExactlyOneUnit) {
  ASSERT_TRUE(card_->DeliverSms("+8613800138000", kTrickySmsText, Coding::Bits8, CardDate{2004, 3, 21, 20, 55, 7}));
  EXPECT_EQ(units_.Take("SMSR"), "\r\nSMSR");
  ASSERT_NE(Send("AT*SKT*LEVEL=0").find("*SKT*LEVEL:0"), std::string::npos);  // takes the report's CR LF along

  Send("AT+RSMS=0");
  const std::string raw = "AT+RSMS=0\r\r\n+RSMS: 0,018613800138000" + std::string(50, '\0') + ",0020040321205507,0200" +
                          static_cast<char>(kTrickySmsText.size()) + std::string(kTrickySmsText) + "\r\n\r\nOK\r\n";
  const ReplyBytes bytes = link_->LastReplyBytes();
  EXPECT_EQ(std::string(bytes.view().begin(), bytes.view().end()), raw);
  EXPECT_EQ(ReadMessage(bytes.view()).text, kTrickySmsText);
  EXPECT_EQ(Send("AT+SMSS?"), "AT+SMSS?\r\r\n+SMSS: 0\r\n\r\nOK\r\n");  // nothing of it left behind
  // The handler was given the same unit, then the next reply's.
  ASSERT_TRUE(Eventually([&] {
    const auto units = units_.Snapshot();
    return !units.empty() && units.back().starts_with("AT+SMSS?");
  }));
  const auto units = units_.Snapshot();
  ASSERT_GE(units.size(), 2u);
  EXPECT_EQ(units[units.size() - 2], raw);

  // Fed to a framer of its own byte by byte, the reply completes one unit, at its last byte.
  std::vector<std::size_t> completedAt;
  ReplyFramer framer([](std::unique_ptr<ModemResponse>) {});
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (framer.Feed(static_cast<std::uint8_t>(raw[i]))) completedAt.push_back(i + 1);
  }
  EXPECT_EQ(completedAt, std::vector<std::size_t>{raw.size()});

  // The newest-message read holds it too; the message is read now.
  EXPECT_TRUE(Send("AT+SMSR").starts_with("AT+SMSR\r\r\n+SMSR: 0,1186"));
  EXPECT_EQ(ReadMessage(link_->LastReplyBytes().view()).text, kTrickySmsText);
}

TEST_F(CardTest, MessagesTheCardCannotHoldAreRefused) {
  EXPECT_FALSE(card_->StoreSms("123", "", Coding::Bits8));            // its length byte would be zero
  EXPECT_FALSE(card_->StoreSms("12a", "x", Coding::Bits8));
  EXPECT_FALSE(card_->StoreSms("123", std::string(161, 'x'), Coding::Bits8));
  EXPECT_FALSE(card_->StoreSms("123", std::string("a\0b", 3), Coding::Bits8));
  EXPECT_FALSE(card_->StoreSms("123", "\xf0\x9f\x98\x80", Coding::Ucs2));  // outside the basic plane
  EXPECT_FALSE(card_->StoreSms(std::string(33, '1'), "x", Coding::Bits8));
  EXPECT_TRUE(card_->Messages().empty());
}

class NewMessage : public CardTest, public ::testing::WithParamInterface<bool> {};

// The report's trailing CR LF opens the host's next unit; whether the host stops the level reports
// first or asks for the message at once, the UCS-2 text is where the host reads it.
TEST_P(NewMessage, ReportIsOneUnitAndTheNewestMessageFollows) {
  const bool levelFirst = GetParam();
  ASSERT_TRUE(card_->StoreSms("10086", "older", Coding::Bits8));
  ASSERT_TRUE(card_->DeliverSms("+8613800138000", "\xe4\xbd\xa0\xe5\xa5\xbd!", Coding::Ucs2,
                                CardDate{2024, 12, 31, 23, 59, 0}));
  const auto report = units_.Take("SMSR");
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(*report, "\r\nSMSR");

  if (levelFirst) {
    EXPECT_NE(Send("AT*SKT*LEVEL=0").find("*SKT*LEVEL:"), std::string::npos);
  }
  const std::string reply = Send("AT+SMSR");
  ASSERT_NE(reply.find("OK\r\n"), std::string::npos) << reply;
  const MessageRead m = ReadMessage(link_->LastReplyBytes().view());
  EXPECT_EQ(m.sender, "13800138000");
  EXPECT_EQ(m.date, "2024/12/31 23:59");
  EXPECT_EQ(m.coding, "04");
  EXPECT_EQ(m.text, "\xe4\xbd\xa0\xe5\xa5\xbd!");
  EXPECT_EQ(card_->Messages().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Follow, NewMessage, ::testing::Bool(), [](const auto& info) {
  return info.param ? std::string("LevelOffFirst") : std::string("SmsrAtOnce");
});

// The store keeps no holes: a delete moves every later message down one index, and an index past
// the last message holds nothing to delete.
TEST_F(CardTest, DeletesCloseUpTheIndicesAndAnIndexHoldingNothingIsAnError) {
  for (const char* text : {"m0", "m1", "m2", "m3"}) ASSERT_TRUE(card_->StoreSms("123", text, Coding::Bits8));
  struct Step {
    const char* command;
    bool ok;
    std::vector<std::string> then;  // the texts at indices 0, 1, ... afterwards
  };
  const Step steps[] = {
      {"AT+DSMS=1", true, {"m0", "m2", "m3"}},
      {"AT+DSMS=0", true, {"m2", "m3"}},
      {"AT+DSMS=2", false, {"m2", "m3"}},
      {"AT+DSMS=1", true, {"m2"}},
      {"AT+DSMS=x", false, {"m2"}},
      {"AT+DSMS=0", true, {}},
      {"AT+DSMS=0", false, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.command);
    EXPECT_EQ(SendOneUnit(step.command), std::string(step.command) + "\r\r\n" + (step.ok ? "OK" : "ERROR") + "\r\n");
    for (std::size_t i = 0; i < step.then.size(); ++i) {
      Send("AT+RSMS=" + std::to_string(i));
      EXPECT_EQ(ReadMessage(link_->LastReplyBytes().view()).text, step.then[i]) << i;
    }
    const std::string past = "AT+RSMS=" + std::to_string(step.then.size());
    EXPECT_EQ(Send(past), past + "\r\r\nERROR\r\n");
  }

  // Delete all answers OK and frames no unit: the OK comes with the next reply.
  ASSERT_TRUE(card_->StoreSms("123", "one", Coding::Bits8));
  ASSERT_TRUE(card_->StoreSms("123", "two", Coding::Bits8));
  EXPECT_EQ(Send("AT+SMSD"), "");
  EXPECT_TRUE(card_->Messages().empty());
  EXPECT_EQ(Send("AT+RSMS=0"), "AT+SMSD\r\r\nOK\r\nAT+RSMS=0\r\r\nERROR\r\n");
}

// --- Sending -------------------------------------------------------------------------------------

// The host's dialogue: open the sending, wait for "+SMSS: 3", write the packet, close the port,
// then poll until a final code, at most `polls` times; the last poll's reply. The card answers no
// packet: where the host waits for its exchange to time out, this waits until the card has it.
std::string SendDialogue(SimulatedCard& card, ModemLink& link, const std::vector<std::uint8_t>& packet,
                         int polls = 50) {
  EXPECT_EQ(link.SendCommand("AT+SMSG=1"), "AT+SMSG=1\r\r\nOK\r\n");
  EXPECT_NE(link.SendCommand("AT+SMSS?").find("+SMSS: 3"), std::string::npos);
  EXPECT_TRUE(link.Port()->WriteBytes(packet));
  EXPECT_TRUE(Eventually([&] { return card.SendStatus() != 3; }));
  // The card drops what follows a malformed packet for a moment; the host's own exchange would
  // still be waiting for an answer to the packet by then.
  if (card.SendStatus() == 4) std::this_thread::sleep_for(ModemLink::kPause * ModemLink::kShortPauses);
  link.ClosePort();
  std::string reply;
  for (int poll = 0; poll < polls; ++poll) {
    reply = link.SendCommand("AT+SMSS?");  // reopens the port
    if (reply.find("+SMSS: 5") == std::string::npos && reply.find("+SMSS: 3") == std::string::npos) break;
    std::this_thread::sleep_for(100ms);
  }
  return reply;
}

// Each packet of a two-packet message through the host's whole dialogue: the code it ends with, by
// what was set before the message. A silent packet is polled a few times past its sending time
// (zero here) and still says 5; the next "AT+SMSG=1" gives it up.
TEST_F(CardTest, EachPacketEndsWithTheOutcomeSetForItOrForAll) {
  using O = SendOutcome;
  struct Case {
    const char* name;
    std::function<void(SimulatedCard&)> set;
    int first, second;  // the codes the two packets end with
  };
  const Case cases[] = {
      {"nothing set", [](SimulatedCard&) {}, 1, 1},
      {"refused once", [](SimulatedCard& c) { c.SetNextSendOutcome(O::Refused); }, 2, 1},
      {"failed once", [](SimulatedCard& c) { c.SetNextSendOutcome(O::Failed); }, 4, 1},
      {"silent once", [](SimulatedCard& c) { c.SetNextSendOutcome(O::Silent); }, 5, 1},
      {"delivered once", [](SimulatedCard& c) { c.SetNextSendOutcome(O::Delivered); }, 1, 1},
      {"refused for all", [](SimulatedCard& c) { c.SetSendOutcomeForAll(O::Refused); }, 2, 2},
      {"failed for all", [](SimulatedCard& c) { c.SetSendOutcomeForAll(O::Failed); }, 4, 4},
      {"silent for all", [](SimulatedCard& c) { c.SetSendOutcomeForAll(O::Silent); }, 5, 5},
      {"once goes before all",
       [](SimulatedCard& c) {
         c.SetSendOutcomeForAll(O::Refused);
         c.SetNextSendOutcome(O::Delivered);
       },
       1, 2},
      {"all drops a pending once",
       [](SimulatedCard& c) {
         c.SetNextSendOutcome(O::Failed);
         c.SetSendOutcomeForAll(O::Silent);
       },
       5, 5},
      {"the yes/no form", [](SimulatedCard& c) { c.SetNextSendResult(false); }, 2, 1},
  };
  const std::string parts[] = {"the first part of a long one, ", std::string(140, 'x')};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Boot(QuietOptions());
    c.set(*card_);
    const int codes[] = {c.first, c.second};
    for (int part = 0; part < 2; ++part) {
      const std::string reply = SendDialogue(*card_, *link_, SendPacket("+8613800138000", parts[part]), codes[part] == 5 ? 3 : 50);
      EXPECT_EQ(reply, "AT+SMSS?\r\r\n+SMSS: " + std::to_string(codes[part]) + "\r\n\r\nOK\r\n") << part;
    }
    EXPECT_FALSE(card_->PendingSendOutcomes().next.has_value());
    const auto sent = card_->SentMessages();
    ASSERT_EQ(sent.size(), 2u);
    for (int part = 0; part < 2; ++part) {
      EXPECT_EQ(sent[part].receiver, "+8613800138000");
      EXPECT_EQ(sent[part].text, parts[part]);
      EXPECT_EQ(SendOutcomeCode(sent[part].outcome), codes[part]);
    }
  }
}

TEST_F(CardTest, ThePacketOfTheExampleIsFifteenBytesAndTheCardTakesIt) {
  const std::vector<std::uint8_t> expected{0x07, 0x02, 0x2C, 0x00, 0x01, 0x03, 0x31, 0x32,
                                           0x33, 0x2C, 0x00, 0x08, 0x02, 0x68, 0x69};
  ASSERT_EQ(SendPacket("123", "hi"), expected);
  CardOptions options = QuietOptions();
  options.sendDuration = std::chrono::hours(1);
  Boot(options);
  ASSERT_EQ(Send("AT+SMSG=1"), "AT+SMSG=1\r\r\nOK\r\n");
  ASSERT_TRUE(link_->Port()->WriteBytes(expected));
  // While the card is sending, it says so and refuses another sending.
  EXPECT_TRUE(Eventually([&] { return card_->SendStatus() == 5; }));
  EXPECT_EQ(Send("AT+SMSS?"), "AT+SMSS?\r\r\n+SMSS: 5\r\n\r\nOK\r\n");
  EXPECT_NE(Send("AT+SMSG=1").find("ERROR"), std::string::npos);
}

TEST_F(CardTest, AMalformedPacketIsAFailedSending) {
  auto badMarker = SendPacket("123", "hi");
  badMarker[4] = 0x02;
  auto letterInNumber = SendPacket("12a", "hi");
  auto truncated = SendPacket("123", "hello");
  truncated.resize(truncated.size() - 3);
  auto badSeparator = SendPacket("123", "hi");
  badSeparator[11] = 0x04;
  // A malformed packet is no sending: the outcome set for the next one waits for a good packet.
  card_->SetNextSendOutcome(SendOutcome::Refused);
  for (const auto& packet : {badMarker, letterInNumber, truncated, badSeparator}) {
    EXPECT_NE(SendDialogue(*card_, *link_, packet).find("+SMSS: 4\r\n"), std::string::npos);
  }
  EXPECT_TRUE(card_->SentMessages().empty());
  // The line is back to commands afterwards.
  EXPECT_EQ(Send("AT+RLOCK?"), "AT+RLOCK?\r\r\n+RLOCK: NOLOCK,3,10\r\n\r\nOK\r\n");
  EXPECT_NE(SendDialogue(*card_, *link_, SendPacket("123", "hi")).find("+SMSS: 2\r\n"), std::string::npos);
}

// --- PIN and PUK ---------------------------------------------------------------------------------

TEST_F(CardTest, ThreeWrongPinsAskForThePukAndTenWrongPuksBlockForGood) {
  card_->SetLock(LockSetting::Pin);
  EXPECT_EQ(ReadLockState(Send("AT+RLOCK?")), 1);
  EXPECT_NE(Send("AT+RUIMPB=8").find("ERROR"), std::string::npos);  // the R-UIM is closed
  EXPECT_NE(Send("AT+RSMS=0").find("ERROR"), std::string::npos);

  for (int left : {2, 1}) {
    const std::string reply = link_->SendCommandLong("AT+RLOCK=1,0000");
    EXPECT_EQ(reply.find("PASS"), std::string::npos);
    EXPECT_NE(reply.find("FAIL," + std::to_string(left)), std::string::npos) << reply;
    EXPECT_EQ(card_->Pin().pinLeft, left);
  }
  EXPECT_NE(link_->SendCommandLong("AT+RLOCK=1,1234").find("PASS"), std::string::npos);
  bool pinEnabled = false;
  EXPECT_EQ(ReadLockState(Send("AT+RLOCK?"), &pinEnabled), 0);
  EXPECT_TRUE(pinEnabled);
  EXPECT_EQ(card_->Pin().pinLeft, 3);

  // Power cycle: the lock must be satisfied again.
  EXPECT_NE(Send("AT+RESET").find("OK"), std::string::npos);
  Send("ATE1");
  Send("ATE1");
  EXPECT_EQ(ReadLockState(Send("AT+RLOCK?")), 1);

  for (int i = 0; i < 3; ++i) link_->SendCommandLong("AT+RLOCK=1,9999");
  EXPECT_EQ(ReadLockState(Send("AT+RLOCK?")), 2);
  EXPECT_EQ(link_->SendCommandLong("AT+RLOCK=1,1234").find("PASS"), std::string::npos);  // too late

  for (int i = 0; i < 9; ++i) link_->SendCommandLong("AT+RLOCK=5,00000000,1234");
  EXPECT_EQ(card_->Pin().pukLeft, 1);
  EXPECT_EQ(ReadLockState(Send("AT+RLOCK?")), 2);
  link_->SendCommandLong("AT+RLOCK=5,00000000,1234");
  EXPECT_EQ(ReadLockState(Send("AT+RLOCK?")), 3);
  EXPECT_EQ(link_->SendCommandLong("AT+RLOCK=5,12345678,1234").find("PASS"), std::string::npos);
}

TEST_F(CardTest, PukSetsANewPinAndTheLockCanBeChangedSwitchedOffAndOn) {
  card_->SetLock(LockSetting::Puk);
  card_->SetPuk("87654321");
  EXPECT_EQ(link_->SendCommandLong("AT+RLOCK=5,12345678,4321").find("PASS"), std::string::npos);
  EXPECT_EQ(card_->Pin().pukLeft, 9);
  EXPECT_NE(link_->SendCommandLong("AT+RLOCK=5,87654321,4321").find("PASS"), std::string::npos);
  EXPECT_EQ(ReadLockState(Send("AT+RLOCK?")), 0);
  EXPECT_EQ(card_->Pin().pin, "4321");
  EXPECT_EQ(card_->Pin().pukLeft, 10);

  struct Step {
    const char* command;
    bool pass;
    int lockState;  // after it
    bool pinEnabled;
  };
  const Step steps[] = {
      {"AT+RLOCK=2,1111,5555", false, 0, true},  // wrong old PIN
      {"AT+RLOCK=2,4321,5555", true, 0, true},
      {"AT+RLOCK=4,5555", false, 0, true},       // already on
      {"AT+RLOCK=3,5555", true, 0, false},
      {"AT+RLOCK=2,5555,6666", false, 0, false},  // no change without the lock
      {"AT+RLOCK=4,5555", true, 0, true},
      {"AT+RLOCK=1,12", false, 0, true},          // malformed: costs no try
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.command);
    const std::string reply = link_->SendCommandLong(s.command);
    EXPECT_EQ(reply.find("PASS") != std::string::npos, s.pass) << reply;
    bool pinEnabled = false;
    EXPECT_EQ(ReadLockState(Send("AT+RLOCK?"), &pinEnabled), s.lockState);
    EXPECT_EQ(pinEnabled, s.pinEnabled);
  }
  EXPECT_EQ(card_->Pin().pinLeft, 3);
}

TEST_F(CardTest, TheRuimGoneIsReportedAndTheLockQuerySaysSo) {
  card_->ReportNoRuim();
  const auto report = units_.Take("NORUIM");
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(*report, "\r\n+NORUIM, RUIM card is not present!\r\n");
  const std::string reply = Send("AT+RLOCK?");
  EXPECT_EQ(ReadLockState(reply), -1);
  EXPECT_EQ(reply, "AT+RLOCK?\r\r\n+RLOCK: NORUIM,0,0\r\n\r\nOK\r\n");

  card_->SetLock(LockSetting::Blocked);
  EXPECT_EQ(ReadLockState(Send("AT+RLOCK?")), 3);
}

// --- Phonebook -----------------------------------------------------------------------------------

TEST_F(CardTest, PhonebookAddModifyDeleteAndDeleteAll) {
  ASSERT_EQ(card_->AddContact("Alice", "13800138000"), 1);
  EXPECT_EQ(Send("AT+RUIMPB=2,0,10086,14,Fourteen bytes"), "AT+RUIMPB=2,0,10086,14,Fourteen bytes\r\r\nOK\r\n");
  EXPECT_EQ(Send("AT+RUIMPB=2,0,555,3,Bob"), "AT+RUIMPB=2,0,555,3,Bob\r\r\nOK\r\n");
  EXPECT_EQ(ReadPhonebook(Send("AT+RUIMPB=8")),
            (std::vector<std::string>{"Alice,13800138000,1", "Fourteen bytes,10086,2", "Bob,555,3"}));

  EXPECT_NE(Send("AT+RUIMPB=2,3,556,7,Bobby B").find("OK"), std::string::npos);
  EXPECT_NE(Send("AT+RUIMPB=3,1").find("OK"), std::string::npos);
  // The freed index is the next one given.
  EXPECT_NE(Send("AT+RUIMPB=2,0,777,4,Dave").find("OK"), std::string::npos);
  EXPECT_EQ(ReadPhonebook(Send("AT+RUIMPB=8")),
            (std::vector<std::string>{"Dave,777,1", "Fourteen bytes,10086,2", "Bobby B,556,3"}));

  const char* refused[] = {
      "AT+RUIMPB=2,0,123,5,Bob",               // length is not the name's
      "AT+RUIMPB=2,0,123,15,Fifteen bytes!!",  // name too long
      "AT+RUIMPB=2,0,12x,3,Bob",
      "AT+RUIMPB=2,9,123,3,Bob",               // no entry 9 to modify
      "AT+RUIMPB=3,9",
  };
  for (const char* command : refused) EXPECT_NE(Send(command).find("ERROR"), std::string::npos) << command;
  EXPECT_EQ(card_->Phonebook().size(), 3u);

  EXPECT_EQ(Send("AT+RUIMPB=9"), "AT+RUIMPB=9\r\r\nOK\r\n");
  EXPECT_TRUE(ReadPhonebook(Send("AT+RUIMPB=8")).empty());
}

// Entries are numbered from 1, so index 0 always adds; 250 entries fill the card.
TEST_F(CardTest, PhonebookIndexZeroAddsAndAFullCardRefusesAnAdd) {
  EXPECT_EQ(card_->FillPhonebook(SimulatedCard::kPhonebookSize), SimulatedCard::kPhonebookSize);
  EXPECT_EQ(card_->FillPhonebook(1), 0);
  EXPECT_EQ(card_->AddContact("One more", "123"), 0);
  struct Step {
    const char* command;
    bool ok;
  };
  const Step steps[] = {
      {"AT+RUIMPB=2,0,123,3,Bob", false},      // full
      {"AT+RUIMPB=3,17", true},
      {"AT+RUIMPB=3,17", false},               // nothing left to delete
      {"AT+RUIMPB=2,17,123,3,Bob", false},     // nothing to modify
      {"AT+RUIMPB=2,0,123,3,Bob", true},       // added at the freed index 17
      {"AT+RUIMPB=2,17,456,5,Bobby", true},
      {"AT+RUIMPB=2,0,789,3,Eve", false},      // full again
      {"AT+RUIMPB=3,0", false},                // there is no entry 0
      {"AT+RUIMPB=2,251,123,3,Bob", false},
      {"AT+RUIMPB=3,251", false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.command);
    EXPECT_EQ(SendOneUnit(step.command), std::string(step.command) + "\r\r\n" + (step.ok ? "OK" : "ERROR") + "\r\n");
  }
  const auto entries = card_->Phonebook();
  ASSERT_EQ(entries.size(), 250u);
  EXPECT_EQ(entries[0], (PhonebookEntry{1, "08110000001", "Contact 001"}));
  EXPECT_EQ(entries[16], (PhonebookEntry{17, "456", "Bobby"}));
  EXPECT_EQ(entries[249], (PhonebookEntry{250, "08110000250", "Contact 250"}));
}

// A name is bytes: its length counts bytes, up to 14, and it may hold anything but a control
// character, the host's own table texts included. Sent and read through the raw port, since the
// host's framing is not what is checked here.
TEST_F(CardTest, PhonebookNamesAreAnyPrintableBytesCountedInBytes) {
  const std::string three = "\xe5\xbc\xa0\xe4\xb8\x89\xe4\xb8\xb0";  // three CJK characters, 9 bytes
  struct Case {
    std::string command;
    bool ok;
  };
  const Case cases[] = {
      {"AT+RUIMPB=2,0,111,9," + three, true},
      {"AT+RUIMPB=2,0,111,3," + three, false},                    // counted in characters
      {"AT+RUIMPB=2,0,111,15," + three + "\xe6\x9d\x8e\xe5\x9b\x9b", false},  // 15 bytes
      {"AT+RUIMPB=2,0,222,14," + three + "\xe6\x9d\x8e" + "ab", true},  // 14 bytes
      {"AT+RUIMPB=2,0,333,2,OK", true},
      {"AT+RUIMPB=2,0,444,8,CNI:1234", true},
      {"AT+RUIMPB=2,0,555,14,Call me now OK", true},
      {"AT+RUIMPB=2,0,666,5,ERROR", true},
      {"AT+RUIMPB=2,0,777,5,a,b,c", true},  // everything after the fourth comma is the name
      {"AT+RUIMPB=2,0,888,3,a\tb", false},
      {std::string("AT+RUIMPB=2,0,888,3,a\0b", 23), false},
  };
  link_->ClosePort();
  orvik::test::HostSide host(card_->SlavePath());
  ASSERT_TRUE(host.ok());
  for (const Case& c : cases) {
    SCOPED_TRACE(Escape(c.command));
    host.Forget();
    host.Write(c.command + "\r");
    const std::string reply = c.command + "\r\r\n" + (c.ok ? "OK" : "ERROR") + "\r\n";
    EXPECT_TRUE(host.ReadUntil(reply, 2s)) << Escape(host.received());
  }
  EXPECT_EQ(card_->AddContact("CNI:5678", "999"), 8);
  EXPECT_EQ(card_->AddContact("OK", "999"), 9);
  EXPECT_EQ(card_->AddContact("line\r\nbreak", "999"), 0);
  EXPECT_EQ(card_->AddContact("", "999"), 0);
  EXPECT_EQ(card_->AddContact("Fifteen bytes!!", "999"), 0);
  EXPECT_EQ(card_->AddContact("Bob", "99-9"), 0);

  host.Forget();
  host.Write("AT+RUIMPB=8\r");
  const std::string reply = "AT+RUIMPB=8\r"
                            "\r\n+RUIMPB: 8,1,111," + three + "     \r\n"
                            "\r\n+RUIMPB: 8,2,222," + three + "\xe6\x9d\x8e" + "ab\r\n"
                            "\r\n+RUIMPB: 8,3,333,OK            \r\n"
                            "\r\n+RUIMPB: 8,4,444,CNI:1234      \r\n"
                            "\r\n+RUIMPB: 8,5,555,Call me now OK\r\n"
                            "\r\n+RUIMPB: 8,6,666,ERROR         \r\n"
                            "\r\n+RUIMPB: 8,7,777,a,b,c         \r\n"
                            "\r\n+RUIMPB: 8,8,999,CNI:5678      \r\n"
                            "\r\n+RUIMPB: 8,9,999,OK            \r\n"
                            "\r\nOK\r\n";
  EXPECT_TRUE(host.ReadUntil(reply, 2s)) << Escape(host.received());
  EXPECT_EQ(host.received(), reply);
}

// A full card's reply is several kilobytes, written at the line rate like every other reply.
TEST_F(CardTest, AFullCardAnswersWithEveryEntryPacedAtTheLineRate) {
  ASSERT_EQ(card_->FillPhonebook(SimulatedCard::kPhonebookSize), SimulatedCard::kPhonebookSize);
  std::string reply = "AT+RUIMPB=8\r";
  for (int i = 1; i <= SimulatedCard::kPhonebookSize; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "\r\n+RUIMPB: 8,%d,0811%07d,Contact %03d   \r\n", i, i, i);
    reply += line;
  }
  reply += "\r\nOK\r\n";

  link_->ClosePort();
  constexpr int kBaud = 115200;
  card_->SetBaud(kBaud);
  orvik::test::HostSide host(card_->SlavePath());
  ASSERT_TRUE(host.ok());
  const auto start = std::chrono::steady_clock::now();
  host.Write("AT+RUIMPB=8\r");
  ASSERT_TRUE(host.ReadUntil("\r\nOK\r\n", 10s)) << host.received().size();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(host.received(), reply);
  EXPECT_EQ(ReadPhonebook(host.received()).size(), 250u);
  // Ten bits a byte: it cannot have come faster than the line carries it, less one piece.
  const auto lineTime = std::chrono::microseconds(static_cast<long long>(reply.size() - kBaud / 1000) * 10'000'000 / kBaud);
  EXPECT_GE(took, lineTime);

  // The longest reply a full card gives: 20-digit numbers, 14-byte names.
  card_->SetBaud(0);
  host.Forget();
  host.Write("AT+RUIMPB=9\r");
  ASSERT_TRUE(host.ReadUntil("AT+RUIMPB=9\r\r\nOK\r\n"));
  for (int i = 1; i <= SimulatedCard::kPhonebookSize; ++i) {
    ASSERT_EQ(card_->AddContact("Fourteen bytes", "+1234567890123456789"), i);
  }
  host.Forget();
  host.Write("AT+RUIMPB=8\r");
  ASSERT_TRUE(host.ReadUntil("\r\nOK\r\n", 10s));
  EXPECT_EQ(host.received().size(), std::string_view("AT+RUIMPB=8\r").size() + 13398);
}

// The card refuses a command when told to: echoed, answered ERROR, and not carried out, whichever
// message or phonebook command it is. Only the next command: the one after is carried out.
TEST_F(CardTest, ARefusedCommandIsAnsweredErrorAndNotCarriedOut) {
  ASSERT_TRUE(card_->StoreSms("123", "kept", Coding::Bits8));
  ASSERT_EQ(card_->AddContact("Alice", "123"), 1);
  for (const char* command : {"AT+RSMS=0", "AT+SMSR", "AT+DSMS=0", "AT+SMSD", "AT+SMSG=1", "AT+RUIMPB=8",
                              "AT+RUIMPB=2,0,555,3,Bob", "AT+RUIMPB=2,1,555,3,Bob", "AT+RUIMPB=3,1",
                              "AT+RUIMPB=9"}) {
    SCOPED_TRACE(command);
    card_->FailNextCommand();
    EXPECT_EQ(SendOneUnit(command), std::string(command) + "\r\r\nERROR\r\n");
    const auto messages = card_->Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_FALSE(messages[0].read);
    EXPECT_EQ(card_->Phonebook(), (std::vector<PhonebookEntry>{{1, "123", "Alice"}}));
    EXPECT_EQ(card_->SendStatus(), 0);
  }
  EXPECT_EQ(SendOneUnit("AT+RUIMPB=3,1"), "AT+RUIMPB=3,1\r\r\nOK\r\n");
}

// --- Calls and signal ----------------------------------------------------------------------------

TEST_F(CardTest, OutgoingCallIsAnsweredTakesTonesAndEndsOnHangUp) {
  EXPECT_EQ(Send("AT+CDV13800138000;"), "AT+CDV13800138000;\r\r\nOK\r\n");
  EXPECT_EQ(card_->Call(), CallState::Dialling);
  card_->FarEndAnswer();
  EXPECT_EQ(units_.Take("VOICE CALL : BEGIN"), "\r\nVOICE CALL : BEGIN\r\n");

  EXPECT_EQ(Send("at+dtmf=11"), "");  // accepted, completes no unit
  EXPECT_EQ(Send("AT+CHV0"), "at+dtmf=11\r\r\nOK\r\nAT+CHV0\r\r\nOK\r\n");
  EXPECT_EQ(units_.Take("VOICE CALL : END"), "\r\nVOICE CALL : END\r\n");
  EXPECT_EQ(card_->Call(), CallState::Idle);
  EXPECT_NE(Send("at+dtmf=1").find("ERROR"), std::string::npos);  // no call, no tone
}

TEST_F(CardTest, TheFarEndAnswersByItselfAfterTheRingTime) {
  CardOptions options = QuietOptions();
  options.outgoingAnswerDelay = Millis(50);
  Boot(options);
  EXPECT_NE(Send("AT+CDV10086;").find("OK"), std::string::npos);
  EXPECT_TRUE(units_.Take("VOICE CALL : BEGIN").has_value());
  card_->FarEndHangup();
  EXPECT_EQ(units_.Take("VOICE CALL : END"), "\r\nVOICE CALL : END\r\n");
}

TEST_F(CardTest, IncomingCallRingsWithTheCallerAndIsAnswered) {
  ASSERT_TRUE(card_->Ring("13800138000"));
  const auto ring = units_.Take("CNI:");
  ASSERT_TRUE(ring.has_value());
  EXPECT_EQ(*ring, "\r\nRING\r\n\r\nCNI:13800138000\r\n");
  EXPECT_EQ(ReadCaller(*ring), "13800138000");
  EXPECT_FALSE(card_->Ring("555"));  // one call at a time

  EXPECT_EQ(Send("AT$QCCAV"), "AT$QCCAV\r\r\nOK\r\n\r\nVOICE CALL : BEGIN\r\n");
  card_->FarEndHangup();
  EXPECT_EQ(units_.Take("VOICE CALL : END"), "\r\nVOICE CALL : END\r\n");
}

TEST_F(CardTest, AnUnansweredCallRingsAgainThenEndsAsMissed) {
  CardOptions options = QuietOptions();
  options.ringInterval = Millis(30);
  options.ringsBeforeMissed = 3;
  Boot(options);
  ASSERT_TRUE(card_->Ring("10086"));
  for (int ring = 0; ring < 3; ++ring) EXPECT_TRUE(units_.Take("CNI:10086\r\n").has_value()) << ring;
  EXPECT_EQ(units_.Take("VOICE CALL : END"), "\r\nVOICE CALL : END\r\n");
  EXPECT_EQ(units_.Take("MISSED"), "\r\nMISSED_CALL : 10086\r\n");
  EXPECT_EQ(card_->Call(), CallState::Idle);
}

TEST_F(CardTest, ARejectedCallEndsAsAMissedCall) {
  ASSERT_TRUE(card_->Ring("10086"));
  ASSERT_TRUE(units_.Take("CNI:").has_value());
  EXPECT_EQ(Send("AT+CHV0"), "AT+CHV0\r\r\nOK\r\n");
  EXPECT_EQ(card_->Call(), CallState::Idle);
  EXPECT_EQ(units_.Take("VOICE CALL : END"), "\r\nVOICE CALL : END\r\n");
  EXPECT_EQ(units_.Take("MISSED"), "\r\nMISSED_CALL : 10086\r\n");

  // A caller that gives up is a missed call.
  ASSERT_TRUE(card_->Ring("10086"));
  ASSERT_TRUE(units_.Take("CNI:").has_value());
  card_->FarEndHangup();
  EXPECT_TRUE(units_.Take("MISSED_CALL : 10086").has_value());
}

TEST_F(CardTest, LevelReportsCarryTheLevelWhereTheHostReadsItAndStopOnRequest) {
  CardOptions options = QuietOptions();
  options.levelInterval = Millis(30);
  Boot(options);
  auto report = units_.Take("*SKT*LEVEL:");
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(*report, "\r\n*SKT*LEVEL:1, 75,0\r\n");
  EXPECT_EQ(ReadLevel(*report), 75);
  for (int level : {105, 7}) {
    card_->SetLevel(level);
    std::optional<int> read;
    EXPECT_TRUE(Eventually([&] {
      const auto unit = units_.Take("*SKT*LEVEL:", 1s);
      read = unit ? ReadLevel(*unit) : std::nullopt;
      return read == level;
    }));
  }

  // The reply to the stop carries no level, and no report follows it. A report may cross the
  // command on the line and be taken for its reply; the host then asks again.
  std::string reply;
  for (int attempt = 0; attempt < 5 && reply.find("*SKT*LEVEL:0") == std::string::npos; ++attempt) {
    reply = Send("AT*SKT*LEVEL=0");
  }
  EXPECT_NE(reply.find("*SKT*LEVEL:0\r\n"), std::string::npos);
  EXPECT_EQ(ReadLevel(reply), std::nullopt);
  EXPECT_FALSE(card_->LevelReportsOn());
  units_.Clear();
  EXPECT_EQ(Send("AT+SMSS?").find("LEVEL"), std::string::npos);
  Send("AT*SKT*LEVEL=7");
  EXPECT_TRUE(units_.Take("*SKT*LEVEL:1,").has_value());
}

// --- The port ------------------------------------------------------------------------------------

TEST_F(CardTest, TheHostMayCloseAndReopenThePortAsOftenAsItLikes) {
  for (int round = 0; round < 3; ++round) {
    link_->ClosePort();
    EXPECT_TRUE(Eventually([&] { return !card_->HostHasPort(); }));
    // Reports due while nobody listens are dropped, not kept for later.
    ASSERT_TRUE(card_->DeliverSms("123", "while closed", Coding::Bits8));
    EXPECT_EQ(Send("AT+RLOCK?"), "AT+RLOCK?\r\r\n+RLOCK: NOLOCK,3,10\r\n\r\nOK\r\n");
    EXPECT_TRUE(card_->HostHasPort());
  }
  EXPECT_FALSE(units_.Take("SMSR", 100ms).has_value());
  EXPECT_EQ(card_->Messages().size(), 3u);
}

TEST_F(CardTest, DataCallHoldsTheLineUntilTheHostLetsGo) {
  EXPECT_EQ(Send("ATDT#777"), "");  // the dialler reads CONNECT, the framer does not
  ASSERT_TRUE(link_->Port()->WriteText("~\x7e\xff}#AT+RLOCK?\r"));
  EXPECT_TRUE(card_->InDataMode());
  EXPECT_TRUE(units_.Snapshot().empty());
  link_->ClosePort();
  EXPECT_TRUE(Eventually([&] { return !card_->InDataMode(); }));
  const std::string reply = Send("AT+RLOCK?");
  EXPECT_NE(reply.find("ATDT#777\r\r\nCONNECT 153600\r\n"), std::string::npos) << reply;
  EXPECT_NE(reply.find("+RLOCK: NOLOCK,3,10"), std::string::npos);
}

TEST(CardPlug, UnplugHangsUpTheHostAndPlugComesBackBehindTheLink) {
  const std::string dir = ::testing::TempDir() + "cardsim-plug-" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  CardOptions options = QuietOptions();
  options.echoAtPowerOn = false;
  options.linkPath = dir + "/card";
  options.transcriptPath = dir + "/transcript";
  SimulatedCard card(options);
  std::mutex mutex;
  std::vector<std::string> ports;
  card.SetPortHandler([&](const std::string& path) {
    std::lock_guard lock(mutex);
    ports.push_back(path);
  });
  ASSERT_TRUE(card.Start());
  EXPECT_EQ(std::filesystem::read_symlink(options.linkPath), card.SlavePath());

  ModemLink link;
  link.SetOpenPolicy(OpenPolicy{3, 230400, 20ms});
  link.SetPortPath(options.linkPath);
  link.SendCommand("ATE1");
  EXPECT_EQ(link.SendCommand("ATE1"), "\r\nOK\r\nATE1\r\r\nOK\r\n");

  card.Unplug();
  EXPECT_TRUE(card.SlavePath().empty());
  EXPECT_FALSE(std::filesystem::is_symlink(options.linkPath));
  ASSERT_NE(link.Port(), nullptr);
  EXPECT_TRUE(Eventually([&] { return link.Port()->DeviceLost(); }));
  link.ClosePort();
  EXPECT_EQ(link.OpenPort(), -1);

  ASSERT_TRUE(card.Plug());
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[1], card.SlavePath());
  }
  EXPECT_EQ(std::filesystem::read_symlink(options.linkPath), card.SlavePath());
  // Powered on afresh: echo off again.
  EXPECT_EQ(link.SendCommand("ATE1"), "");
  EXPECT_EQ(link.SendCommand("ATE1"), "\r\nOK\r\nATE1\r\r\nOK\r\n");
  card.Stop();
  link.ClosePort();

  std::ifstream transcript(options.transcriptPath);
  const std::string log((std::istreambuf_iterator<char>(transcript)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find("host>card 5 \"ATE1\\r\""), std::string::npos) << log;
  EXPECT_NE(log.find("card>host 11 \"ATE1\\r\\r\\nOK\\r\\n\""), std::string::npos);
  EXPECT_NE(log.find("unplugged"), std::string::npos);
  std::filesystem::remove_all(dir);
}

// --- Faults --------------------------------------------------------------------------------------

TEST_F(CardTest, FaultsNoAnswerErrorAndGarbage) {
  card_->MuteNextCommand();
  EXPECT_EQ(Send("AT+RLOCK?"), "");
  EXPECT_EQ(Send("AT+RLOCK?"), "AT+RLOCK?\r\r\n+RLOCK: NOLOCK,3,10\r\n\r\nOK\r\n");

  ASSERT_EQ(card_->AddContact("Alice", "123"), 1);
  card_->FailNextCommand();
  EXPECT_EQ(Send("AT+RUIMPB=9"), "AT+RUIMPB=9\r\r\nERROR\r\n");
  EXPECT_EQ(card_->Phonebook().size(), 1u);  // not carried out

  // Garbage completes nothing: it opens the next unit.
  card_->SendGarbage("\x01~\xfe#");
  ASSERT_TRUE(card_->DeliverSms("123", "x", Coding::Bits8));
  EXPECT_EQ(units_.Take("SMSR"), "\x01~\xfe#\r\nSMSR");
  EXPECT_EQ(Send("AT+SMSS?"), "\r\nAT+SMSS?\r\r\n+SMSS: 0\r\n\r\nOK\r\n");
}

// A host that has the port open but reads nothing: the pty fills, the card gives the rest of that
// output up after a while instead of waiting for ever, and serves the next host as usual.
TEST(CardStall, AnOutputThePtyWillNotTakeIsGivenUpAndServingGoesOn) {
  const std::string dir = ::testing::TempDir() + "cardsim-stall-" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  CardOptions options = QuietOptions();
  options.transcriptPath = dir + "/transcript";
  SimulatedCard card(options);
  ASSERT_TRUE(card.Start());
  auto transcript = [&] {
    std::ifstream file(options.transcriptPath);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  };

  const int reader = ::open(card.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(Eventually([&] { return card.HostHasPort(); }));
  card.SendGarbage(std::string(1 << 20, 'x'));  // far more than a pty holds
  EXPECT_TRUE(Eventually([&] { return transcript().find(" lost ") != std::string::npos; }));
  ::close(reader);

  ModemLink link;
  link.SetOpenPolicy(OpenPolicy{5, 230400, 20ms});
  link.SetPortPath(card.SlavePath());
  EXPECT_EQ(link.SendCommand("AT+SMSS?"), "AT+SMSS?\r\r\n+SMSS: 0\r\n\r\nOK\r\n");
  link.ClosePort();
  card.Stop();
  std::filesystem::remove_all(dir);
}

struct PacingCase {
  const char* name;
  std::size_t chunk;
  int pauseMs;
  int baud;
};

class Pacing : public CardTest, public ::testing::WithParamInterface<PacingCase> {};

TEST_P(Pacing, AReplyStillFramesIntoOneUnitAndDecodes) {
  const PacingCase& c = GetParam();
  ASSERT_TRUE(card_->StoreSms("+8613800138000", "\xe4\xbd\xa0\xe5\xa5\xbd", Coding::Ucs2, CardDate{2004, 3, 21, 20, 55, 0}));
  card_->SetSplitWrites(c.chunk, Millis(c.pauseMs));
  card_->SetBaud(c.baud);
  const std::string reply = link_->SendCommandLong("AT+RSMS=0");
  EXPECT_TRUE(reply.starts_with("AT+RSMS=0\r")) << reply;
  EXPECT_TRUE(reply.ends_with("\r\n\r\nOK\r\n")) << reply;
  const MessageRead m = ReadMessage(link_->LastReplyBytes().view());
  EXPECT_EQ(m.sender, "13800138000");
  EXPECT_EQ(m.text, "\xe4\xbd\xa0\xe5\xa5\xbd");
  EXPECT_EQ(link_->SendCommandLong("AT+SMSS?"), "AT+SMSS?\r\r\n+SMSS: 0\r\n\r\nOK\r\n");
}

INSTANTIATE_TEST_SUITE_P(Faults, Pacing,
                         ::testing::Values(PacingCase{"OneByteWrites", 1, 1, 0},
                                           PacingCase{"SevenBytesApart", 7, 15, 0},
                                           PacingCase{"Baud9600", 0, 0, 9600},
                                           PacingCase{"Baud2400InPieces", 5, 0, 2400}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvik::sim::test
