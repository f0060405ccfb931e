// The report dispatcher's rules: what each unit asks for, the order they wait in, and the card work
// of a new message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReportDispatcher.h"

namespace orvik {
namespace {

using Kind = ReportAction::Kind;

TEST(ReportDispatcher, WhatEachUnitAsksFor) {
  struct Case {
    const char* unit;
    Kind kind;
    int page;
    int level, image;
  };
  const Case cases[] = {
      {"\r\nRING\r\n\r\nCNI:0811111\r\n", Kind::Call, 2, 0, 0},
      {"\r\nVOICE CALL : BEGIN\r\n", Kind::Call, 0, 0, 0},
      {"\r\nVOICE CALL : END\r\n", Kind::Call, 0, 0, 0},
      // A missed call that still carries the caller's number switches no page.
      {"\r\nCNI:0811111\r\n\r\nMISSED_CALL : 0811111\r\n", Kind::Call, 0, 0, 0},
      {"\r\nSMSR", Kind::NewMessage, 4, 0, 0},
      {"\r\n+NORUIM, RUIM card is not present!\r\n", Kind::UimGone, 0, 0, 0},
      {"\r\n*SKT*LEVEL:1, 75,0\r\n", Kind::Level, 0, 75, 112},
      {"\r\n*SKT*LEVEL:1, 80,0\r\n", Kind::Level, 0, 80, 109},
      {"\r\n*SKT*LEVEL:1, 69,0\r\n", Kind::Level, 0, 69, 114},
      // The confirmation of "AT*SKT*LEVEL=0" has no comma: no level in it.
      {"\r\n*SKT*LEVEL:0\r\n", Kind::None, 0, 0, 0},
      {"\r\n+PRLS: 1\r\n", Kind::None, 0, 0, 0},
      {"", Kind::None, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const ReportAction action = DecideReport(c.unit);
    EXPECT_EQ(action.kind, c.kind) << c.unit;
    EXPECT_EQ(action.showPage, c.page) << c.unit;
    EXPECT_EQ(action.level, c.level) << c.unit;
    EXPECT_EQ(action.image, c.image) << c.unit;
    if (c.kind == Kind::Call || c.kind == Kind::NewMessage) {
      EXPECT_EQ(action.text, c.unit);
    }
    // The link knows the same reports by the same texts, so it never takes one for a reply.
    EXPECT_EQ(HoldsUnsolicitedReport(c.unit), ClassifyReport(c.unit) != ReportKind::None) << c.unit;
  }
}

// A unit as the framer completes it: at a report's line unless it is a command's reply.
ModemResponse Unit(std::string text, bool isReply = false, bool completedByReport = true) {
  ModemResponse unit;
  unit.text = std::move(text);
  unit.isReply = isReply;
  unit.completedByReport = completedByReport;
  return unit;
}

TEST(ReportDispatcher, ReportsWaitInOrderAndRepliesAreData) {
  ReportQueue queue;
  queue.Push(Unit("\r\nSMSR"));
  // The reply to a message read whose text holds report texts is the read's data.
  queue.Push(Unit("AT+RSMS=0\r\r\n+RSMS: 0,00811,0020040321205507,0200\x2a+NORUIM, RUIM card is not present!\r\n"
                  "\r\nOK\r\n",
                  /*isReply=*/true));
  queue.Push(Unit("AT+SMSR\r\r\n+SMSR: 0,00811,0020040321205507,0200\x08" "CNI:123\r\n\r\nOK\r\n", true));
  queue.Push(Unit("\r\n+PRLS: 1\r\n"));
  // A card phonebook listing that came after its wait, completed at its "OK": data, not a call.
  queue.Push(Unit("AT+RUIMPB=8\r\r\n+RUIMPB: 8,1,0811,CNI:1234      \r\n\r\nOK\r\n", false, false));
  queue.Push(Unit("\r\nRING\r\n\r\nCNI:0811111\r\n"));
  EXPECT_EQ(queue.Size(), 3u);

  auto first = queue.Next();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->kind, Kind::NewMessage);
  auto second = queue.Next();  // the "+PRLS:" unit asks for nothing and is passed over
  ASSERT_TRUE(second);
  EXPECT_EQ(second->kind, Kind::Call);
  EXPECT_FALSE(queue.Next());
  EXPECT_TRUE(queue.Empty());
}

class ScriptedReceiver : public IMessageReceiver {
 public:
  bool succeed = true;
  std::vector<std::string> read;
  CardJob ReadNewMessage(std::string unitText) override {
    read.push_back(unitText);
    co_await card::Send("AT+SMSR");
    co_return succeed;
  }
};

std::vector<std::string> Commands(CardJob& job) {
  std::vector<std::string> sent;
  RunToEnd(job, [&](const Wait& wait) {
    if (!wait.IsPause()) sent.push_back(wait.exchange->command);
  });
  return sent;
}

// Whoever turns the level reports off turns them on again, whatever the reading did.
TEST(ReportDispatcher, NewMessageIsReadBetweenLevelReportsOffAndOn) {
  ScriptedReceiver receiver;
  for (const bool succeed : {true, false}) {
    receiver.succeed = succeed;
    CardJob job = HandleNewMessage(&receiver, "\r\nSMSR");
    EXPECT_EQ(Commands(job), (std::vector<std::string>{"AT*SKT*LEVEL=0", "AT+SMSR", "AT*SKT*LEVEL=7"}));
    EXPECT_EQ(job.Result(), succeed);
  }
  EXPECT_EQ(receiver.read, (std::vector<std::string>{"\r\nSMSR", "\r\nSMSR"}));

  CardJob nobody = HandleNewMessage(nullptr, "\r\nSMSR");
  EXPECT_EQ(Commands(nobody), (std::vector<std::string>{"AT*SKT*LEVEL=0", "AT*SKT*LEVEL=7"}));
}

}  // namespace
}  // namespace orvik
