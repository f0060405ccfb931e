#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Log.h"
#include "ModemLink.h"
#include "PtyPeer.h"

namespace orvik {
namespace {

using namespace std::chrono_literals;
using test::Echoed;
using test::PtyPeer;

class FixedConnection : public IConnectionState {
 public:
  bool idle = true;
  bool IsConnectionIdle() const override { return idle; }
};

// A link to a scripted card on a pty, collecting every unit the link hands over.
class ExchangeTest : public testing::Test {
 protected:
  ExchangeTest()
      : link_([this](std::unique_ptr<ModemResponse> unit) {
          std::lock_guard lock(mutex_);
          units_.push_back(unit->text);
          replies_.push_back(unit->isReply);
          arrived_.notify_all();
        }) {
    link_.SetPortPath(peer_.Path());
    link_.SetOpenPolicy(OpenPolicy{3, 230400, 1ms});
  }

  // A card with echo on that knows a few commands.
  void ServeCard() {
    peer_.Serve([](const std::string& command) -> std::string {
      if (command == "ATE1") return Echoed(command, "\r\nOK\r\n");
      if (command.starts_with("AT+RSMS=")) {
        return Echoed(command, "\r\n+RSMS: 00,861234,2026/12/12 10:00:00,02,2,Hi\r\n\r\nOK\r\n");
      }
      if (command == "AT+DSMS=9") return Echoed(command, "\r\nERROR\r\n");
      if (command == "AT+VOL=2") return Echoed(command, "\r\nOK\r\n");
      if (command == std::string(kLevelReportsOff)) return Echoed(command, "\r\n*SKT*LEVEL:0\r\n");
      if (command == std::string(kLevelReportsOn)) return Echoed(command, "\r\n*SKT*LEVEL:7\r\n");
      if (command.starts_with("AT")) return Echoed(command, "\r\nERROR\r\n");
      return {};
    });
  }

  bool WaitForUnits(std::size_t n) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, 3s, [&] { return units_.size() >= n; });
  }
  std::vector<std::string> Units() {
    std::lock_guard lock(mutex_);
    return units_;
  }

  PtyPeer peer_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::string> units_;
  std::vector<bool> replies_;  // whether each unit was taken as a reply
  ModemLink link_;
};

TEST_F(ExchangeTest, ReturnsTheCompleteReplyAndDeliversItAsAUnit) {
  ServeCard();
  EXPECT_EQ(link_.SendCommand("ATE1"), "ATE1\r\r\nOK\r\n");
  EXPECT_EQ(link_.SendCommand("AT+DSMS=9"), "AT+DSMS=9\r\r\nERROR\r\n");
  const std::string rsms = link_.SendCommand("AT+RSMS=0");
  EXPECT_TRUE(rsms.starts_with("AT+RSMS=0\r\r\n+RSMS: ")) << Escaped(rsms);
  EXPECT_TRUE(rsms.ends_with("OK\r\n"));
  const ReplyBytes bytes = link_.LastReplyBytes();
  EXPECT_EQ(std::string(bytes.view().begin(), bytes.view().end()), rsms);

  ASSERT_TRUE(WaitForUnits(3));
  EXPECT_EQ(Units()[0], "ATE1\r\r\nOK\r\n");
  EXPECT_EQ(peer_.Received(), "ATE1\rAT+DSMS=9\rAT+RSMS=0\r");
}

TEST_F(ExchangeTest, UnframedReplyTimesOutAndOpensTheNextUnit) {
  ServeCard();
  EXPECT_EQ(link_.SendCommand("AT+VOL=2"), "");
  // The bytes already read stay in the accumulator and lead the next unit.
  EXPECT_EQ(link_.SendCommand("AT*SKT*LEVEL=0"),
            "AT+VOL=2\r\r\nOK\r\nAT*SKT*LEVEL=0\r\r\n*SKT*LEVEL:0\r\n");
}

TEST_F(ExchangeTest, LongWaitOutlastsTheShortOne) {
  peer_.Serve([](const std::string& command) -> std::string {
    std::this_thread::sleep_for(600ms);  // slower than the short wait, well inside the long one
    return Echoed(command, "\r\n+RLOCK: PIN,3\r\n\r\nOK\r\n");
  });
  EXPECT_EQ(link_.SendCommandLong("AT+RLOCK?"), "AT+RLOCK?\r\r\n+RLOCK: PIN,3\r\n\r\nOK\r\n");
}

TEST_F(ExchangeTest, RefusesCommandsThatDoNotFitOrWouldEndTheLine) {
  ServeCard();
  std::vector<std::string> lines;
  const LogSink previous = SetLogSink([&](std::string_view line) { lines.emplace_back(line); });
  EXPECT_EQ(link_.SendCommand("AT" + std::string(509, '1')), "");
  EXPECT_EQ(link_.SendCommand("AT+CDV123;\rAT+RSMS=0"), "");
  EXPECT_EQ(link_.SendCommand(std::string("AT\0E1", 5)), "");
  SetLogSink(previous);
  EXPECT_EQ(lines.size(), 3u);
  EXPECT_EQ(peer_.ReadFor(100ms), "");

  // 510 characters, CR and terminator fill the 512-byte line exactly.
  const std::string longest = "AT" + std::string(508, '1');
  link_.SendCommand(longest);
  EXPECT_EQ(peer_.Received(), longest + "\r");
}

TEST_F(ExchangeTest, BinaryBlocksGoOutUnchanged) {
  const std::string packet("\x07\x02\x2c\x00\x01\x03" "123\x2c\x00\x08\x02hi", 16);
  std::string got;
  std::thread card([&] {
    got = peer_.ReadUntil("hi");
    peer_.Send("\r\n+SMSS: 5\r\nERROR\r\n");
  });
  EXPECT_EQ(link_.SendBinary({reinterpret_cast<const std::uint8_t*>(packet.data()), packet.size()}),
            "\r\n+SMSS: 5\r\nERROR\r\n");
  card.join();
  EXPECT_EQ(got, packet);
}

TEST_F(ExchangeTest, ReopensAClosedPortOnlyWhileTheConnectionIsIdle) {
  ServeCard();
  FixedConnection connection;
  link_.SetConnectionState(&connection);

  connection.idle = false;
  EXPECT_EQ(link_.SendCommand("ATE1"), "");
  EXPECT_FALSE(link_.IsPortOpen());

  connection.idle = true;
  EXPECT_EQ(link_.SendCommand("ATE1"), "ATE1\r\r\nOK\r\n");
  EXPECT_TRUE(link_.IsPortOpen());

  link_.ClosePort();
  EXPECT_EQ(link_.SendCommand("ATE1"), "ATE1\r\r\nOK\r\n");
  EXPECT_EQ(peer_.Received(), "ATE1\rATE1\r");
}

TEST_F(ExchangeTest, UnsolicitedReportsReachTheHandler) {
  ASSERT_EQ(link_.OpenPort(), 0);
  peer_.Send("\r\nRING\r\n\r\nCNI: 0812345678,0\r\n\r\nSMSR");
  ASSERT_TRUE(WaitForUnits(2));
  EXPECT_EQ(Units(), (std::vector<std::string>{"\r\nRING\r\n\r\nCNI: 0812345678,0\r\n", "\r\nSMSR"}));
}

TEST_F(ExchangeTest, AReportRightBehindTheReplyDoesNotReplaceIt) {
  peer_.Serve([](const std::string& command) -> std::string {
    return Echoed(command, "\r\n+PRLS: 1\r\n") + "\r\nCNI: 0812345678,0\r\n";
  });
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(link_.SendCommand("AT+PRLS=1"), "AT+PRLS=1\r\r\n+PRLS: 1\r\n");
  }
  ASSERT_TRUE(WaitForUnits(40));
  EXPECT_EQ(Units()[1], "\r\nCNI: 0812345678,0\r\n");
}

// Which unit answers the command in flight: the one with its echo; a report of the card's own that
// completes before it stays a report. A unit that a report's line completes is that report too,
// even when it holds the echo in front of it, unless the report is the command's own answer.
TEST_F(ExchangeTest, TheReplyIsTheUnitWithTheEcho) {
  peer_.Serve([](const std::string& command) -> std::string {
    if (command == "AT+PRLS=1") return "\r\nRING\r\n\r\nCNI:0811111\r\n" + Echoed(command, "\r\n+PRLS: 1\r\n");
    if (command == "AT$QCCAV") return Echoed(command, "\r\nOK\r\n\r\nVOICE CALL : BEGIN\r\n");
    if (command == "AT+RLOCK?") return "\r\n*SKT*LEVEL:1, 75,0\r\n\r\n+RLOCK: READY,3,10\r\n\r\nOK\r\n";
    return {};
  });
  EXPECT_EQ(link_.SendCommand("AT+PRLS=1"), "AT+PRLS=1\r\r\n+PRLS: 1\r\n");
  EXPECT_EQ(link_.SendCommand("AT$QCCAV"), "AT$QCCAV\r\r\nOK\r\n\r\nVOICE CALL : BEGIN\r\n");
  // A card that does not echo: the first unit that is no report of its own.
  EXPECT_EQ(link_.SendCommand("AT+RLOCK?"), "\r\n+RLOCK: READY,3,10\r\n\r\nOK\r\n");
  // A command that frames no reply of its own leaves its echo and "OK" in front of what comes
  // next; a ring that completes them is the sender's reply and still a ring.
  peer_.Serve([](const std::string& command) -> std::string {
    if (command == "AT+VOL=3") return Echoed(command, "\r\nOK\r\n") + "\r\nRING\r\n\r\nCNI:0822222\r\n";
    return {};
  });
  EXPECT_EQ(link_.SendCommand("AT+VOL=3"), "AT+VOL=3\r\r\nOK\r\n\r\nRING\r\n\r\nCNI:0822222\r\n");
  ASSERT_TRUE(WaitForUnits(6));
  std::lock_guard lock(mutex_);
  EXPECT_EQ(units_[0], "\r\nRING\r\n\r\nCNI:0811111\r\n");
  EXPECT_EQ(replies_, (std::vector<bool>{false, true, true, false, true, false}));
}

TEST_F(ExchangeTest, AwaitedExchangeEndsWithItsReplyOrWithout) {
  std::atomic<int> notices = 0;
  link_.SetReplyNotifier([&] { ++notices; });
  peer_.Serve([](const std::string& command) -> std::string {
    if (command == "ATE1") return Echoed(command, "\r\nOK\r\n");
    return {};  // "AT+CDV" gets its answer late, below
  });
  ASSERT_EQ(link_.OpenPort(), 0);
  const std::string ate1 = "ATE1";
  ASSERT_TRUE(link_.Begin({reinterpret_cast<const std::uint8_t*>(ate1.data()), ate1.size()}, ModemLink::Payload::Text));
  ASSERT_TRUE(WaitForUnits(1));
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(link_.Finish(), "ATE1\r\r\nOK\r\n");
  EXPECT_FALSE(link_.InFlight());

  // Given up before its reply came: the late unit is an ordinary unit, and no notice comes.
  const std::string dial = "AT+CDV0811111;";
  ASSERT_TRUE(link_.Begin({reinterpret_cast<const std::uint8_t*>(dial.data()), dial.size()}, ModemLink::Payload::Text));
  EXPECT_EQ(link_.Finish(), std::nullopt);
  // The card answers once the command has reached it (the link purges what came before it).
  for (int i = 0; i < 300 && peer_.Received().find(dial) == std::string::npos; ++i) std::this_thread::sleep_for(10ms);
  peer_.Send(Echoed(dial, "\r\nOK\r\n"));
  ASSERT_TRUE(WaitForUnits(2));
  EXPECT_EQ(notices, 1);
  std::lock_guard lock(mutex_);
  EXPECT_EQ(replies_, (std::vector<bool>{true, false}));
}

TEST_F(ExchangeTest, AfterShutdownNothingIsSentOrOpened) {
  ServeCard();
  EXPECT_EQ(link_.SendCommand("ATE1"), "ATE1\r\r\nOK\r\n");
  link_.Shutdown();
  EXPECT_FALSE(link_.IsPortOpen());
  EXPECT_EQ(link_.SendCommand("ATE1"), "");
  EXPECT_EQ(link_.OpenPort(), -1);
  EXPECT_FALSE(link_.TryOpenPort());
  EXPECT_FALSE(link_.MayOpen());
  EXPECT_EQ(peer_.Received(), "ATE1\r");
}

TEST_F(ExchangeTest, LevelReportPauseBracketsASequence) {
  ServeCard();
  {
    LevelReportPause pause(link_);
    link_.SendCommand("ATE1");
  }
  EXPECT_EQ(peer_.Received(), "AT*SKT*LEVEL=0\rATE1\rAT*SKT*LEVEL=7\r");
}

TEST(OpenPort, PolicyFollowsTheSystemFamily) {
  struct Case {
    const char* family;
    int attempts;
    int baud;
  };
  for (const Case& c : {Case{"WIN95", 1, 115200}, Case{"WIN98", 1, 115200},
                        Case{"Linux", 10, 230400}, Case{"WIN2000", 10, 230400},
                        Case{"Unkown OS", 10, 230400}, Case{"", 10, 230400}}) {
    const OpenPolicy policy = OpenPolicyFor(c.family);
    EXPECT_EQ(policy.attempts, c.attempts) << c.family;
    EXPECT_EQ(policy.baud, c.baud) << c.family;
  }
  EXPECT_EQ(OpenPolicyFor("Linux").pause, 100ms);
}

TEST(OpenPort, GivesUpAfterEveryAttemptFailedAndKeepsNoPort) {
  const LogSink previous = SetLogSink([](std::string_view) {});
  ModemLink link;
  link.SetPortPath("/dev/does-not-exist-orvik");
  link.SetOpenPolicy(OpenPolicy{10, 230400, 1ms});
  EXPECT_EQ(link.OpenPort(), -1);
  EXPECT_EQ(link.LastOpenAttempts(), 10);
  EXPECT_FALSE(link.IsPortOpen());
  EXPECT_EQ(link.SendCommand("ATE1"), "");
  SetLogSink(previous);
}

}  // namespace
}  // namespace orvik
