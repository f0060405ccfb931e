// The simulated card's dialler against the simulated card over its pty.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DialStates.h"
#include "SimulatedCard.h"
#include "SimulatedDialUp.h"

namespace orvik {
namespace {

using namespace std::chrono_literals;
using sim::DialAnswer;
using sim::LockSetting;
using sim::SimulatedCard;

// Starts a SimulatedCard on a pty before each test and points the request at its slave path, with
// SimulatedDialUp polling as the page would.
class SimulatedDialUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::CardOptions options;
    // An hour, far longer than any test here runs.
    options.levelInterval = 1h;
    options.echoAtPowerOn = true;  // as the program leaves it (ATE1)
    card_ = std::make_unique<SimulatedCard>(options);
    std::string error;
    ASSERT_TRUE(card_->Start(&error)) << error;
    // The card's slave path is the tty, and "card" is both the user and the password.
    request_ = {card_->SlavePath(), "#777", "card", "card"};
  }

  // Polls as the page does until `done` holds; the states seen on the way, without repeats.
  std::vector<int> PollUntil(const std::function<bool(const DialStatus&)>& done, std::chrono::milliseconds bound = 10s) {
    // Keeps consecutive distinct states, and stops on `done` or after `bound` without failing.
    std::vector<int> seen;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
      const DialStatus status = dialUp_.Poll();
      if (seen.empty() || seen.back() != status.state) seen.push_back(status.state);
      if (done(status) || std::chrono::steady_clock::now() > deadline) return seen;
      std::this_thread::sleep_for(5ms);
    }
  }
  static bool Connected(const DialStatus& s) { return s.state == static_cast<int>(DialState::Connected); }
  // Ended means the state reached Disconnected, whether the dial failed or not.
  static bool Ended(const DialStatus& s) { return s.state == static_cast<int>(DialState::Disconnected); }

  // An ASSERT here returns only from Connect, so the calling test goes on after a failure.
  void Connect() {
    std::string why;
    ASSERT_TRUE(dialUp_.Dial(request_, &why)) << why;
    PollUntil(Connected);
    ASSERT_TRUE(dialUp_.IsConnected());
  }

  // Gives up after 5 s and checks every 10 ms.
  static bool Eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }

  std::unique_ptr<SimulatedCard> card_;
  // Declared after card_, so it is destroyed first and lets go of the line before the card stops.
  SimulatedDialUp dialUp_{SimulatedDialUp::Timing{20ms, 1s}, 7};
  DialRequest request_;
};

TEST_F(SimulatedDialUpTest, DialsTheCardWalksTheStatesAndCountsWhileConnected) {
  std::string why;
  EXPECT_TRUE(dialUp_.Available(&why));
  ASSERT_TRUE(dialUp_.Dial(request_, &why)) << why;
  const std::vector<int> seen = PollUntil(Connected);
  // Unlike pppd's log, this walk has no PortOpened step.
  const std::vector<int> walk = {
      static_cast<int>(DialState::OpenPort),        static_cast<int>(DialState::ConnectDevice),
      static_cast<int>(DialState::DeviceConnected), static_cast<int>(DialState::AllDevicesConnected),
      static_cast<int>(DialState::Authenticate),    static_cast<int>(DialState::Authenticated),
      static_cast<int>(DialState::Connected)};
  EXPECT_EQ(seen, walk);
  // The card itself has switched to data mode.
  EXPECT_TRUE(card_->InDataMode());
  EXPECT_TRUE(dialUp_.IsConnected());
  EXPECT_TRUE(dialUp_.Active());
  EXPECT_FALSE(dialUp_.Poll().failed);

  const ByteCounts first = dialUp_.Counters();
  const auto from = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(300ms);
  const ByteCounts second = dialUp_.Counters();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
  ASSERT_GT(second.received, first.received);
  ASSERT_GT(second.sent, first.sent);
  // Bytes per second over the measured interval, not over the nominal 300 ms.
  const double in = static_cast<double>(second.received - first.received) / seconds;
  const double out = static_cast<double>(second.sent - first.sent) / seconds;
  EXPECT_GT(in, 10'000.0);  // tens of KB a second received
  EXPECT_LT(in, 85'000.0);
  EXPECT_LT(out, in);       // less sent

  dialUp_.HangUp();
  // Unlike PppdDialUp, HangUp leaves nothing running, so Active is false at once.
  EXPECT_FALSE(dialUp_.Active());
  EXPECT_FALSE(dialUp_.IsConnected());
  const DialStatus status = dialUp_.Poll();
  EXPECT_EQ(status.state, static_cast<int>(DialState::Disconnected));
  EXPECT_FALSE(status.failed);
  EXPECT_EQ(status.error, 0);
  // The card leaves data mode when the line is let go, and the counters stop.
  EXPECT_TRUE(Eventually([&] { return !card_->InDataMode(); }));
  const ByteCounts after = dialUp_.Counters();
  std::this_thread::sleep_for(50ms);
  // No bytes are counted once hung up.
  EXPECT_EQ(dialUp_.Counters().received, after.received);
  EXPECT_GE(after.received, second.received) << "cumulative, like an interface's counters";
}

// The network drops the call: the dialler reads NO CARRIER and reports 16, as pppd does on a
// hang-up.
TEST_F(SimulatedDialUpTest, NoticesTheNetworkDroppingTheCall) {
  Connect();
  ASSERT_TRUE(card_->DropDataCall());
  EXPECT_TRUE(Eventually([&] { return !dialUp_.IsConnected(); }));
  const DialStatus status = dialUp_.Poll();
  EXPECT_EQ(status.state, static_cast<int>(DialState::Disconnected));
  EXPECT_FALSE(status.failed) << "the connection had been made";
  EXPECT_EQ(status.error, 16);
  EXPECT_NE(status.reason.find("NO CARRIER"), std::string::npos) << status.reason;
  EXPECT_FALSE(dialUp_.Active());
}

TEST_F(SimulatedDialUpTest, NoticesTheCardPulledOut) {
  Connect();
  // The port vanishing ends the connection with the same 16.
  card_->Unplug();
  EXPECT_TRUE(Eventually([&] { return !dialUp_.IsConnected(); }));
  EXPECT_EQ(dialUp_.Poll().error, 16);
}

// Each card answer that is not a connection ends the dial with 8, and never passes Connected.
TEST_F(SimulatedDialUpTest, FailsWhenTheCardDoesNotConnect) {
  const struct {
    const char* name;
    DialAnswer answer;
    LockSetting lock;
    const char* reason;
  } cases[] = {
      {"locked R-UIM", DialAnswer::Connect, LockSetting::Pin, "NO CARRIER"},
      {"no carrier", DialAnswer::NoCarrier, LockSetting::None, "NO CARRIER"},
      {"busy", DialAnswer::Busy, LockSetting::None, "BUSY"},
      {"silence", DialAnswer::Silent, LockSetting::None, "did not answer"},
  };
  for (const auto& c : cases) {
    // The same card and dialler are reused for every case, so each case sets both the answer and
    // the lock.
    card_->SetDialAnswer(c.answer);
    card_->SetLock(c.lock);
    std::string why;
    ASSERT_TRUE(dialUp_.Dial(request_, &why)) << c.name << ": " << why;
    const std::vector<int> seen = PollUntil(Ended);
    const DialStatus status = dialUp_.Poll();
    EXPECT_TRUE(status.failed) << c.name;
    EXPECT_EQ(status.error, 8) << c.name << " (as pppd's failed connect script)";
    EXPECT_NE(status.reason.find(c.reason), std::string::npos) << c.name << ": " << status.reason;
    EXPECT_EQ(std::find(seen.begin(), seen.end(), static_cast<int>(DialState::Connected)), seen.end()) << c.name;
    EXPECT_FALSE(dialUp_.Active()) << c.name;
    // A failed dial leaves the card out of data mode.
    EXPECT_FALSE(card_->InDataMode()) << c.name;
  }
}

TEST_F(SimulatedDialUpTest, HangUpWhileDiallingFailsTheDialAndFreesTheLine) {
  // A silent card keeps the dial at ConnectDevice until it is hung up.
  card_->SetDialAnswer(DialAnswer::Silent);
  ASSERT_TRUE(dialUp_.Dial(request_, nullptr));
  PollUntil([](const DialStatus& s) { return s.state == static_cast<int>(DialState::ConnectDevice); });
  std::string why;
  // The dial in progress still holds the dialler.
  EXPECT_FALSE(dialUp_.Dial(request_, &why)) << "one dial at a time";
  dialUp_.HangUp();
  const DialStatus status = dialUp_.Poll();
  EXPECT_TRUE(status.failed);
  EXPECT_EQ(status.error, 0);
  EXPECT_FALSE(dialUp_.Active());
  // The dialler closes the port, and the card sees the host let go.
  EXPECT_TRUE(Eventually([&] { return !card_->HostHasPort(); }));

  card_->SetDialAnswer(DialAnswer::Connect);
  Connect();  // the next dial starts afresh
  EXPECT_FALSE(dialUp_.Poll().failed);
}

TEST_F(SimulatedDialUpTest, RefusesWhatCannotBeDialled) {
  std::string why;
  // A carriage return would end the dial command and start another, so it is refused as a bad call
  // number.
  EXPECT_FALSE(dialUp_.Dial({request_.tty, "#777\rATH", "", ""}, &why));
  EXPECT_NE(why.find("call number"), std::string::npos) << why;
  // A missing tty is refused, and nothing is left active.
  EXPECT_FALSE(dialUp_.Dial({"/no/such/tty", "#777", "", ""}, &why));
  EXPECT_FALSE(dialUp_.Active());
}

}  // namespace
}  // namespace orvik
