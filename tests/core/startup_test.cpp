// The start-up sequence against the simulated card over its pty, through the real modem link.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CardCommands.h"
#include "ModemLink.h"
#include "SimulatedCard.h"
#include "Startup.h"

namespace orvik {
namespace {

using namespace std::chrono_literals;
using sim::LockSetting;
using sim::SimulatedCard;

// Performs the sequence's requests on a real link to the simulated card and writes down what the
// program would show and do. The sequence's exchanges go through Perform().
class CardHost : public IStartupHost {
 public:
  explicit CardHost(SimulatedCard& card) : card_(card) {
    link_.SetOpenPolicy(OpenPolicy{3, 230400, 20ms});
  }

  bool FindPcmciaPort() override {
    events.push_back("find-pcmcia");
    return Take(pcmciaPresent);
  }
  bool FindUsbPort() override {
    events.push_back("find-usb");
    return Take(usbPresent);
  }
  bool CheckPcmciaName() override { return pcmciaNameMatches; }
  bool CheckUsbName() override { return usbNameMatches; }
  OpenPolicy PortOpenPolicy() override { return link_.Policy(); }
  bool TryOpenPort() override { return refuseOpen == 0 && link_.TryOpenPort(); }
  PortOpenFailure LastOpenFailure() override {
    return {link_.PortPath(), refuseOpen != 0 ? refuseOpen : link_.LastOpenError()};
  }
  void ClosePort() override {
    ++closes;
    link_.ClosePort();
  }
  void ShowStatus(std::string_view text) override { statuses.emplace_back(text); }
  void SetPinPageState(PinPageState state) override { pinStates.push_back(state); }
  void EnablePages() override { events.push_back("enable-pages"); }
  void StartPresencePoll() override { events.push_back("presence-poll"); }
  CardJob ReadCardMessages() override {
    events.push_back("read-messages");
    return FinishedJob(true);
  }
  CardJob ReadUimPhoneBook() override {
    events.push_back("read-phonebook");
    return FinishedJob(true);
  }

  // Carries out one wait of the sequence: a pause is written down, an exchange goes to the card.
  void Perform(const Wait& wait) {
    if (wait.IsPause()) {
      pauses.push_back(wait.pause);
      return;
    }
    const std::string& command = wait.exchange->command;
    if (command == "ATE1" && echoMutes > 0) {
      --echoMutes;
      card_.MuteNextCommand();
    }
    if (beforeCommand) beforeCommand(command);
    PerformBlocking(commands_, wait, /*sleep=*/false);
  }

  template <class T>
  std::optional<T> RunToEnd(Steps<T>& steps) {
    return orvik::RunToEnd(steps, [this](const Wait& wait) { Perform(wait); });
  }

  ModemLink& Link() { return link_; }

  bool pcmciaPresent = false;
  bool usbPresent = true;
  bool pcmciaNameMatches = true;
  bool usbNameMatches = true;
  std::string overridePath;  // the port discovery reports instead of the card's
  int echoMutes = 0;         // how many "ATE1" the card ignores
  int refuseOpen = 0;        // an errno with which every open of the port fails (0: none)
  std::function<void(std::string_view)> beforeCommand;

  int closes = 0;
  std::vector<std::string> events;
  std::vector<std::string> statuses;
  std::vector<PinPageState> pinStates;
  std::vector<std::chrono::milliseconds> pauses;

 private:
  bool Take(bool present) {
    if (!present || card_.SlavePath().empty()) return false;
    link_.SetPortPath(overridePath.empty() ? card_.SlavePath() : overridePath);
    return true;
  }

  SimulatedCard& card_;
  ModemLink link_;
  LinkCommands commands_{link_};
};

sim::CardOptions Options() {
  sim::CardOptions options;  // powers on with its echo off, as the card does
  options.levelInterval = std::chrono::hours(1);
  options.ringInterval = std::chrono::hours(1);
  return options;
}

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    card_ = std::make_unique<SimulatedCard>(Options());
    std::string why;
    ASSERT_TRUE(card_->Start(&why)) << why;
    host_ = std::make_unique<CardHost>(*card_);
  }
  void TearDown() override {
    host_.reset();
    card_.reset();
  }

  StartupOutcome Run() {
    auto steps = RunStartup(*host_);
    const auto outcome = host_->RunToEnd(steps);
    EXPECT_TRUE(outcome.has_value());
    return outcome.value_or(StartupOutcome{});
  }

  std::unique_ptr<SimulatedCard> card_;
  std::unique_ptr<CardHost> host_;
};

TEST_F(StartupTest, ReadyCardRunsEveryStepInOrder) {
  const StartupOutcome outcome = Run();

  EXPECT_EQ(outcome.kind, StartupOutcome::Kind::Ready);
  EXPECT_EQ(outcome.card, CardKind::Usb);
  EXPECT_EQ(host_->statuses,
            (std::vector<std::string>{"Searching device...", "Find the modem!", "Opening the port...",
                                      "The port opened!", "ACK to modem...", "Modem's ready!",
                                      "Checking UIM...", "UIM is ready!", "Reading SMS...",
                                      "Reading phonebook...", "j6"}));
  EXPECT_EQ(host_->pinStates, std::vector<PinPageState>{PinPageState::LockOff});
  EXPECT_EQ(host_->events,
            (std::vector<std::string>{"find-pcmcia", "find-usb", "read-messages", "enable-pages",
                                      "read-phonebook", "presence-poll"}));
  // The card powers on with its echo off: the first "ATE1" frames nothing and the port is reopened.
  EXPECT_EQ(host_->closes, 1);
  EXPECT_EQ(card_->CommandsReceived(),
            (std::vector<std::string>{"ATE1", "ATE1", "AT*SKT*LEVEL=0", "AT+RLOCK?", "AT+SMSP=2DD",
                                      "AT+FSET=1204", "AT+PRLS=1", "AT*SKT*LEVEL=7"}));
  EXPECT_TRUE(card_->EchoOn());
  EXPECT_TRUE(card_->LevelReportsOn());
  // Five announced steps, "Checking UIM...", the messages, the pause after "AT+PRLS=1", the phonebook.
  EXPECT_EQ(host_->pauses, (std::vector<std::chrono::milliseconds>{500ms, 500ms, 500ms, 500ms, 500ms, 500ms,
                                                            500ms, 50ms, 500ms}));
}

TEST_F(StartupTest, LockStateDecidesWhereTheSequenceEnds) {
  struct Case {
    LockSetting lock;
    StartupOutcome::Kind kind;
    std::string failText;
    std::vector<PinPageState> pinStates;
  };
  const Case cases[] = {
      {LockSetting::Pin, StartupOutcome::Kind::PinRequired, "", {PinPageState::PinEntry}},
      {LockSetting::Puk, StartupOutcome::Kind::PukRequired, "", {PinPageState::PukEntry}},
      {LockSetting::Blocked, StartupOutcome::Kind::Failed, "RUIM's locked,It's no use", {}},
      {LockSetting::NoRuim, StartupOutcome::Kind::Failed, "Insert UIM!", {}},
  };
  for (const Case& c : cases) {
    SetUp();
    card_->SetLock(c.lock);
    const StartupOutcome outcome = Run();
    EXPECT_EQ(outcome.kind, c.kind) << static_cast<int>(c.lock);
    EXPECT_EQ(outcome.failText, c.failText);
    EXPECT_EQ(host_->pinStates, c.pinStates);
    EXPECT_EQ(host_->statuses.back(), "Checking UIM...");
    // The pages stay disabled and nothing is read.
    EXPECT_EQ(host_->events, (std::vector<std::string>{"find-pcmcia", "find-usb"}));
  }
}

TEST_F(StartupTest, SatisfiedPinLockOpensThePageWithTheLockOn) {
  card_->SetLock(LockSetting::Pin);
  host_->Link().SetPortPath(card_->SlavePath());
  ASSERT_NE(host_->Link().SendCommandLong("AT+RLOCK=1,1234").find("PASS"), std::string::npos);

  const StartupOutcome outcome = Run();
  EXPECT_EQ(outcome.kind, StartupOutcome::Kind::Ready);
  EXPECT_TRUE(outcome.pinEnabled);
  EXPECT_EQ(host_->pinStates, std::vector<PinPageState>{PinPageState::LockOn});
}

TEST_F(StartupTest, FailuresBeforeTheCardAnswers) {
  // No card of either kind.
  host_->usbPresent = false;
  StartupOutcome outcome = Run();
  EXPECT_EQ(outcome.failText, "Device's not be found!");
  EXPECT_EQ(host_->statuses, std::vector<std::string>{"Searching device..."});

  // A port that cannot be opened.
  SetUp();
  host_->overridePath = "/nonexistent/ttyORVIK";
  outcome = Run();
  EXPECT_EQ(outcome.failText, "Port cannot be initialized!");
  EXPECT_EQ(host_->statuses.back(), "Opening the port...");

  // A port this user may not open: the words say so and how to get the rights, and only then.
  struct Case {
    int err;
    bool rights;
  };
  for (const Case c : {Case{EACCES, true}, Case{EPERM, true}, Case{EBUSY, false}, Case{EIO, false}}) {
    SCOPED_TRACE(c.err);
    SetUp();
    host_->refuseOpen = c.err;
    outcome = Run();
    EXPECT_EQ(outcome.kind, StartupOutcome::Kind::Failed);
    EXPECT_EQ(host_->statuses.back(), "Opening the port...");
    if (c.rights) {
      EXPECT_NE(outcome.failText.find(card_->SlavePath() + ": permission denied"), std::string::npos)
          << outcome.failText;
      EXPECT_NE(outcome.failText.find("sudo adduser $USER dialout"), std::string::npos) << outcome.failText;
    } else {
      EXPECT_EQ(outcome.failText, "Port cannot be initialized!");
    }
  }
}

// Only the name of the kind of card that was found counts.
TEST_F(StartupTest, NameCheckOfTheCardFound) {
  struct Case {
    bool pcmcia;  // the card found is the PCMCIA card (else the USB modem)
    bool pcmciaName, usbName;
    StartupOutcome::Kind kind;
  };
  const Case cases[] = {
      {true, true, false, StartupOutcome::Kind::Ready},
      {true, false, true, StartupOutcome::Kind::Failed},
      {false, false, true, StartupOutcome::Kind::Ready},
      {false, true, false, StartupOutcome::Kind::Failed},
  };
  for (const Case& c : cases) {
    SetUp();
    host_->pcmciaPresent = c.pcmcia;
    host_->pcmciaNameMatches = c.pcmciaName;
    host_->usbNameMatches = c.usbName;
    const StartupOutcome outcome = Run();
    EXPECT_EQ(outcome.kind, c.kind) << c.pcmcia << c.pcmciaName << c.usbName;
    if (c.kind == StartupOutcome::Kind::Failed) {
      EXPECT_EQ(outcome.failText, "ACK modem unsuccessfully!");
    }
  }
}

// The card powers on with its echo off, so its first "ATE1" frames nothing; each "ATE1" without
// "OK" gives the port up. Ten of them fail the start-up.
TEST_F(StartupTest, EchoIsTriedTenTimesReopeningThePortBetween) {
  struct Case {
    int mutes;  // "ATE1" lines the card ignores before it listens
    StartupOutcome::Kind kind;
    int closes;
    std::size_t echoTries;
  };
  const Case cases[] = {
      {0, StartupOutcome::Kind::Ready, 1, 2},
      {1, StartupOutcome::Kind::Ready, 2, 3},
      {9, StartupOutcome::Kind::Failed, 10, 10},
  };
  for (const Case& c : cases) {
    SetUp();
    host_->echoMutes = c.mutes;
    const StartupOutcome outcome = Run();
    EXPECT_EQ(outcome.kind, c.kind) << c.mutes;
    EXPECT_EQ(host_->closes, c.closes) << c.mutes;
    const auto commands = card_->CommandsReceived();
    EXPECT_EQ(static_cast<std::size_t>(std::count(commands.begin(), commands.end(), "ATE1")), c.echoTries) << c.mutes;
    if (c.kind == StartupOutcome::Kind::Failed) {
      EXPECT_EQ(outcome.failText, "ACK modem unsuccessfully!");
    }
  }
}

TEST_F(StartupTest, PcmciaCardIsPreferredAndUsbNotSought) {
  host_->pcmciaPresent = true;
  const StartupOutcome outcome = Run();
  EXPECT_EQ(outcome.card, CardKind::Pcmcia);
  EXPECT_EQ(host_->events.front(), "find-pcmcia");
  EXPECT_EQ(std::count(host_->events.begin(), host_->events.end(), "find-usb"), 0);
}

// The level-report stop, the lock query and both network settings are each refused once (and
// garbage arrives in between): each is tried again after its pause, and the start-up goes on.
TEST_F(StartupTest, ErrorsAndGarbageAreRetriedPast) {
  std::vector<std::string> failed;
  host_->beforeCommand = [&](std::string_view command) {
    const std::string text(command);
    if (text == "ATE1") return;
    if (std::find(failed.begin(), failed.end(), text) == failed.end()) {
      failed.push_back(text);
      card_->FailNextCommand();
    }
    if (command == "AT+SMSP=2DD") card_->SendGarbage("\x01\xfe garbage\r\n");
  };
  const StartupOutcome outcome = Run();
  EXPECT_EQ(outcome.kind, StartupOutcome::Kind::Ready);
  EXPECT_EQ(card_->CommandsReceived(),
            (std::vector<std::string>{"ATE1", "ATE1", "AT*SKT*LEVEL=0", "AT*SKT*LEVEL=0", "AT+RLOCK?", "AT+RLOCK?",
                                      "AT+SMSP=2DD", "AT+SMSP=2DD", "AT+FSET=1204", "AT+FSET=1204", "AT+PRLS=1",
                                      "AT*SKT*LEVEL=7"}));
  EXPECT_EQ(host_->closes, 2);  // the first "ATE1" and the "ERROR" to the lock query
  // 100 ms after the refused level stop, 50 ms after each refused setting.
  EXPECT_EQ(host_->pauses, (std::vector<std::chrono::milliseconds>{500ms, 500ms, 500ms, 500ms, 500ms, 100ms, 500ms,
                                                                   500ms, 50ms, 50ms, 50ms, 500ms}));
}

TEST_F(StartupTest, CardPulledOutDuringTheSequenceEndsIt) {
  host_->beforeCommand = [&](std::string_view command) {
    if (command != "AT+RLOCK?") return;
    card_->Unplug();
    // The tty is gone for good: its pty number may be handed to another test's card meanwhile.
    host_->Link().SetPortPath("/nonexistent/ttyORVIK");
  };
  const StartupOutcome outcome = Run();
  EXPECT_EQ(outcome.kind, StartupOutcome::Kind::Failed);
  EXPECT_EQ(outcome.failText, "Insert UIM!");
}

TEST_F(StartupTest, ResumeAfterPinFinishesTheSequence) {
  card_->SetLock(LockSetting::Pin);
  ASSERT_EQ(Run().kind, StartupOutcome::Kind::PinRequired);
  ASSERT_NE(host_->Link().SendCommandLong("AT+RLOCK=1,1234").find("PASS"), std::string::npos);
  host_->statuses.clear();
  host_->events.clear();
  host_->pinStates.clear();

  auto steps = ResumeAfterPin(*host_);
  const auto outcome = host_->RunToEnd(steps);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->kind, StartupOutcome::Kind::Ready);
  EXPECT_EQ(host_->pinStates, std::vector<PinPageState>{PinPageState::LockOn});
  EXPECT_EQ(host_->events, (std::vector<std::string>{"enable-pages", "read-messages", "presence-poll",
                                                     "read-phonebook"}));
  EXPECT_EQ(host_->statuses.back(), "j6");
  EXPECT_TRUE(card_->LevelReportsOn());
}

TEST_F(StartupTest, ResumeAfterPukFinishesTheSequence) {
  card_->SetLock(LockSetting::Puk);
  ASSERT_EQ(Run().kind, StartupOutcome::Kind::PukRequired);
  ASSERT_NE(host_->Link().SendCommandLong("AT+RLOCK=5,12345678,4321").find("PASS"), std::string::npos);
  host_->events.clear();

  auto steps = ResumeAfterPuk(*host_);
  ASSERT_EQ(host_->RunToEnd(steps)->kind, StartupOutcome::Kind::Ready);
  EXPECT_EQ(host_->events, (std::vector<std::string>{"enable-pages", "read-messages", "read-phonebook",
                                                     "presence-poll"}));
  EXPECT_EQ(card_->CommandsReceived().back(), "AT*SKT*LEVEL=7");
}

TEST(StepsTest, DestroyingAWaitingSequenceCancelsIt) {
  bool finished = false;
  auto make = [&]() -> Steps<int> {
    co_yield 10ms;
    finished = true;
    co_return 1;
  };
  {
    auto steps = make();
    const auto wait = steps.Next();
    ASSERT_TRUE(wait && wait->IsPause());
    EXPECT_EQ(wait->pause, 10ms);
  }
  EXPECT_FALSE(finished);
}

}  // namespace
}  // namespace orvik
