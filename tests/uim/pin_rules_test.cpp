// The PIN rules: code validation, the lock commands, the control states, and the four actions run
// against the simulated card through the real modem link.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CardHarness.h"
#include "FakePrompts.h"
#include "CardCommands.h"
#include "PinRules.h"

namespace orvik {
namespace {

using test::FakePrompts;

// Each text is checked against both rules; the cases accept exactly four ASCII digits as a PIN and
// exactly eight as a PUK, while empty text, letters, spaces, CR and non-ASCII bytes pass neither.
TEST(PinRules, CodeValidation) {
  struct Case {
    std::string text;
    bool pin, puk;
  };
  const Case cases[] = {
      {"1234", true, false},
      {"0000", true, false},
      {"123", false, false},
      {"12345", false, false},
      {"12a4", false, false},
      {"12 4", false, false},
      {"", false, false},
      {"12345678", false, true},
      {"1234567", false, false},
      {"123456789", false, false},
      {"1234567a", false, false},
      {"12\r4", false, false},
      {"\xd9\xa1\xd9\xa2", false, false},  // digits of another script are not 0-9
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidPin(c.text), c.pin) << c.text;
    EXPECT_EQ(IsValidPuk(c.text), c.puk) << c.text;
  }
}

TEST(PinRules, LockCommandsTakeOnlyValidCodes) {
  // The first field after RLOCK= selects the operation, as these pairs show: verify 1, change 2,
  // off 3, on 4, unblock 5.
  EXPECT_EQ(VerifyPinCommand("1234"), "AT+RLOCK=1,1234");
  EXPECT_EQ(ChangePinCommand("1234", "5678"), "AT+RLOCK=2,1234,5678");
  EXPECT_EQ(LockOffCommand("1234"), "AT+RLOCK=3,1234");
  EXPECT_EQ(LockOnCommand("1234"), "AT+RLOCK=4,1234");
  EXPECT_EQ(UnblockCommand("12345678", "4321"), "AT+RLOCK=5,12345678,4321");

  // Anything but digits would let typed text end the command line or add a second command.
  EXPECT_FALSE(VerifyPinCommand("12\r4"));
  EXPECT_FALSE(LockOffCommand("1;AT"));
  // Length counts too: five digits is not a PIN, and in the last two cases a seven-digit PUK with
  // CR and a three-digit new PIN are refused.
  EXPECT_FALSE(LockOnCommand("12345"));
  EXPECT_FALSE(ChangePinCommand("1234", "12,4"));
  EXPECT_FALSE(ChangePinCommand("1,34", "1234"));
  EXPECT_FALSE(UnblockCommand("1234567\r", "1234"));
  EXPECT_FALSE(UnblockCommand("12345678", "123"));

  // Only the reply carrying +RLOCK: PASS counts as success here; a FAIL reply with ERROR and an
  // empty reply both count as failure.
  EXPECT_TRUE(IsLockPass("AT+RLOCK=1,1234\r\r\n+RLOCK: PASS\r\n\r\nOK\r\n"));
  EXPECT_FALSE(IsLockPass("AT+RLOCK=1,1234\r\r\n+RLOCK: FAIL,2\r\n\r\nERROR\r\n"));
  EXPECT_FALSE(IsLockPass(""));  // time-out
}

TEST(PinRules, ControlsForEachState) {
  using LC = LockChoice;
  // openPin, closePin, pinEdit, settingsOk, verifyOk, changeGroup, pukGroup, lockChoice
  EXPECT_EQ(ControlsFor(PinPageState::LockOn), (PinControls{false, true, true, true, false, true, false, LC::Close}));
  EXPECT_EQ(ControlsFor(PinPageState::LockOff), (PinControls{true, false, true, true, false, false, false, LC::Open}));
  EXPECT_EQ(ControlsFor(PinPageState::PinEntry),
            (PinControls{false, false, true, false, true, false, false, LC::Open}));
  EXPECT_EQ(ControlsFor(PinPageState::PukEntry),
            (PinControls{false, false, false, false, false, false, true, LC::Open}));

  // Switching the lock turns the radios and the "Change PIN" group over and leaves the rest.
  EXPECT_EQ(AfterLockOff(ControlsFor(PinPageState::LockOn)), ControlsFor(PinPageState::LockOff));
  EXPECT_EQ(AfterLockOn(ControlsFor(PinPageState::LockOff)), ControlsFor(PinPageState::LockOn));
  // After a PUK is verified, the controls are those of a locked card.
  EXPECT_EQ(AfterPukVerified(), ControlsFor(PinPageState::LockOn));
}

// Carries out the action's waits on the link and writes every exchange and pause into a trace
// shared with the boxes, so a test sees the order of commands, pauses and boxes as one list.
class TracingCommands {
 public:
  TracingCommands(ModemLink& link, std::vector<std::string>& trace) : link_(link), trace_(trace) {}
  // The trace entry is written before the exchange runs, so it lands in the list in order with the
  // boxes; CommandLong is traced as "long ", and every other form, pauses aside, as "send ".
  void Perform(const Wait& wait) {
    if (wait.IsPause()) {
      trace_.push_back("pause " + std::to_string(wait.pause.count()));
    } else {
      const bool isLong = wait.exchange->form == CardExchange::Form::CommandLong;
      trace_.push_back((isLong ? "long " : "send ") + wait.exchange->command);
    }
    // The real exchange or pause is carried out on the link, blocking, and fills in the reply.
    PerformBlocking(link_, wait);
  }

 private:
  LinkCommands link_;
  std::vector<std::string>& trace_;
};

// Writes "box <text>" into the shared trace, then lets FakePrompts answer, so queued Cancel
// answers still apply.
class TracingPrompts : public FakePrompts {
 public:
  explicit TracingPrompts(std::vector<std::string>& trace) : trace_(trace) {}
  PromptAnswer Show(std::string_view text, std::string_view caption, PromptIcon icon,
                    PromptButtons buttons) override {
    trace_.push_back("box " + std::string(text));
    return FakePrompts::Show(text, caption, icon, buttons);
  }

 private:
  std::vector<std::string>& trace_;
};

class PinActionsTest : public sim::test::CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    // Made after CardTest::SetUp because TracingCommands needs link_.
    commands_ = std::make_unique<TracingCommands>(*link_, trace_);
    actions_ = std::make_unique<PinActions>(prompts_);
    // Every controls update is kept, so a test can check that the last one shown matches
    // Controls().
    actions_->onControlsChanged = [this](const PinControls& c) { shownControls_.push_back(c); };
    actions_->onPinVerified = [this] { ++pinVerified_; };
    actions_->onPukVerified = [this] { ++pukVerified_; };
  }

  // Runs the pending action and returns what it did, in order; forgets earlier traffic.
  std::vector<std::string> Apply() {
    // Clears the trace and the recorded boxes and notes how many commands the card has seen so
    // far, so CardReceived returns only this run's lines.
    trace_.clear();
    prompts_.Clear();
    commandsBefore_ = card_->CommandsReceived().size();
    auto job = actions_->Apply();
    // Drives the job to the end, handing each wait to TracingCommands.
    RunToEnd(job, [this](const Wait& wait) { commands_->Perform(wait); });
    return trace_;
  }

  // The command lines the card received during the last Apply().
  std::vector<std::string> CardReceived() const {
    const auto all = card_->CommandsReceived();
    // Drops the lines counted before Apply; for example, 5 commands before and 8 after leaves the
    // last 3.
    return {all.begin() + static_cast<long>(commandsBefore_), all.end()};
  }

  // Asks the card with AT+RLOCK? and reads the state number back through the harness.
  int LockState() { return sim::test::ReadLockState(Send("AT+RLOCK?")); }

  // trace_ is declared before prompts_, so it is built first and prompts_ can hold a reference to
  // it.
  std::vector<std::string> trace_;
  TracingPrompts prompts_{trace_};
  std::unique_ptr<TracingCommands> commands_;
  std::unique_ptr<PinActions> actions_;
  std::vector<PinControls> shownControls_;
  int pinVerified_ = 0, pukVerified_ = 0;
  std::size_t commandsBefore_ = 0;
};

TEST_F(PinActionsTest, SwitchesTheLockOnAndOff) {
  actions_->SetState(PinPageState::LockOff);
  EXPECT_EQ(actions_->lockChoice, LockChoice::Open);
  actions_->pin = "1234";
  actions_->pending = PinAction::LockOnOff;

  // Lock on from the lock-off state: LEVEL=0, a 100 ms pause, the question, the long RLOCK=4
  // command, LEVEL=7, another pause, then the success box.
  EXPECT_EQ(Apply(), (std::vector<std::string>{"send AT*SKT*LEVEL=0", "pause 100", "box Enable the PIN surely?",
                                               "long AT+RLOCK=4,1234", "send AT*SKT*LEVEL=7", "pause 100",
                                               "box Enable PIN Succesfully!"}));
  // Only three lines reach the card; pauses and boxes stay in the trace.
  EXPECT_EQ(CardReceived(), (std::vector<std::string>{"AT*SKT*LEVEL=0", "AT+RLOCK=4,1234", "AT*SKT*LEVEL=7"}));
  EXPECT_EQ(prompts_.Shown()[0].caption, "Warning");
  EXPECT_EQ(prompts_.Shown()[0].icon, PromptIcon::Warning);
  EXPECT_EQ(prompts_.Shown()[0].buttons, PromptButtons::OkCancel);
  EXPECT_EQ(prompts_.Shown()[1].caption, "Information");
  EXPECT_EQ(prompts_.Shown()[1].icon, PromptIcon::Information);
  EXPECT_TRUE(card_->Pin().lockOn);
  EXPECT_FALSE(actions_->HasPendingAction());
  // Success turns lockChoice to Close, so the next LockOnOff turns the lock off with RLOCK=3.
  EXPECT_EQ(actions_->lockChoice, LockChoice::Close);
  EXPECT_EQ(actions_->Controls(), ControlsFor(PinPageState::LockOn));
  EXPECT_EQ(shownControls_.back(), actions_->Controls());
  bool pinEnabled = false;
  EXPECT_EQ(sim::test::ReadLockState(Send("AT+RLOCK?"), &pinEnabled), 0);
  EXPECT_TRUE(pinEnabled);

  // And off again: the lock choice now says "Close PIN".
  actions_->pending = PinAction::LockOnOff;
  const auto trace = Apply();
  // The question and the command sit at the same trace positions as in the first run.
  EXPECT_EQ(trace[2], "box Disable the PIN surely?");
  EXPECT_EQ(trace[3], "long AT+RLOCK=3,1234");
  EXPECT_EQ(trace.back(), "box Disable PIN Succesfully!");
  EXPECT_FALSE(card_->Pin().lockOn);
  EXPECT_EQ(actions_->lockChoice, LockChoice::Open);
  EXPECT_EQ(actions_->Controls(), ControlsFor(PinPageState::LockOff));
}

TEST_F(PinActionsTest, CancelledQuestionSendsOnlyTheBracket) {
  struct Case {
    PinAction action;
    std::string question, caption;
  };
  // In each case the question is cancelled: only LEVEL=0 and LEVEL=7 reach the card, no success
  // box follows, and pending keeps its action so Apply can be tried again.
  for (const Case& c : {Case{PinAction::LockOnOff, "Disable the PIN surely?", "Warning"},
                        Case{PinAction::ChangePin, "Change PIN surely?", "Notify"}}) {
    SCOPED_TRACE(c.question);
    // State and codes are set again in each round, so the second case does not rest on the first.
    actions_->SetState(PinPageState::LockOn);
    actions_->pin = actions_->oldPin = "1234";
    actions_->newPin = "5678";
    actions_->pending = c.action;
    // This Cancel answers the OK/Cancel question; the Ok-only boxes never take from the queue.
    prompts_.QueueAnswer(PromptAnswer::Cancel);

    EXPECT_EQ(Apply(), (std::vector<std::string>{"send AT*SKT*LEVEL=0", "pause 100", "box " + c.question,
                                                 "send AT*SKT*LEVEL=7", "pause 100"}));
    EXPECT_EQ(CardReceived(), (std::vector<std::string>{"AT*SKT*LEVEL=0", "AT*SKT*LEVEL=7"}));
    EXPECT_EQ(prompts_.Shown().at(0).caption, c.caption);
    EXPECT_EQ(actions_->pending, c.action);
  }
}

TEST_F(PinActionsTest, InvalidCodesReachNothing) {
  struct Case {
    PinAction action;
    std::string pin, oldPin, newPin, puk, pukNewPin;
    std::string_view text;
  };
  // text is the one box expected: kPinFormatText for a bad PIN field and kPukFormatText for a bad
  // PUK.
  const Case cases[] = {
      {PinAction::LockOnOff, "12a4", "", "", "", "", kPinFormatText},
      {PinAction::LockOnOff, "1234\rAT+RESET", "", "", "", "", kPinFormatText},
      {PinAction::Verify, "12345", "", "", "", "", kPinFormatText},
      {PinAction::Verify, "", "", "", "", "", kPinFormatText},
      {PinAction::ChangePin, "", "123", "5678", "", "", kPinFormatText},
      {PinAction::ChangePin, "", "1234", "56;8", "", "", kPinFormatText},
      {PinAction::Unblock, "", "", "", "12345678", "123", kPinFormatText},
      {PinAction::Unblock, "", "", "", "1234567", "4321", kPukFormatText},
      {PinAction::Unblock, "", "", "", "1234567a", "4321", kPukFormatText},
      {PinAction::Unblock, "", "", "", "1234567", "12", kPinFormatText},  // the new PIN is checked first
  };
  for (const Case& c : cases) {
    // The case's index in the array labels any failure.
    SCOPED_TRACE(static_cast<int>(&c - cases));
    actions_->pin = c.pin;
    actions_->oldPin = c.oldPin;
    actions_->newPin = c.newPin;
    actions_->puk = c.puk;
    actions_->pukNewPin = c.pukNewPin;
    actions_->pending = c.action;
    // A bad code shows a single Error box with the Stop icon, sends nothing to the card, not even
    // the LEVEL lines, and leaves pending set.
    EXPECT_EQ(Apply(), (std::vector<std::string>{"box " + std::string(c.text)}));
    EXPECT_EQ(prompts_.Shown()[0].caption, "Error");
    EXPECT_EQ(prompts_.Shown()[0].icon, PromptIcon::Stop);
    EXPECT_TRUE(CardReceived().empty());
    EXPECT_EQ(actions_->pending, c.action);
  }

  // Nothing pending: "Apply" does nothing at all.
  actions_->pending = PinAction::None;
  EXPECT_TRUE(Apply().empty());
}

TEST_F(PinActionsTest, VerifyCountsWrongPinsAndResumesOnTheRightOne) {
  card_->SetLock(sim::LockSetting::Pin);
  actions_->SetState(PinPageState::PinEntry);
  actions_->pin = "9999";
  actions_->pending = PinAction::Verify;

  // Unlike the other actions, no pause follows LEVEL=0 here, and the information box comes before
  // the long RLOCK=1 command.
  EXPECT_EQ(Apply(), (std::vector<std::string>{"send AT*SKT*LEVEL=0", "box You have only 3 chances!",
                                               "long AT+RLOCK=1,9999", "send AT*SKT*LEVEL=7", "pause 100",
                                               "box Error,try again!"}));
  EXPECT_EQ(CardReceived(), (std::vector<std::string>{"AT*SKT*LEVEL=0", "AT+RLOCK=1,9999", "AT*SKT*LEVEL=7"}));
  EXPECT_EQ(prompts_.Shown()[0].caption, "Information");
  EXPECT_EQ(prompts_.Shown()[1].caption, "Error");
  EXPECT_EQ(prompts_.Shown()[1].icon, PromptIcon::Stop);
  // One wrong PIN lowers pinLeft from 3 to 2, and pending stays Verify.
  EXPECT_EQ(card_->Pin().pinLeft, 2);
  EXPECT_EQ(actions_->pending, PinAction::Verify);  // "Apply" tries again
  EXPECT_EQ(pinVerified_, 0);

  // The right PIN then succeeds, restores pinLeft to 3 and leaves lock state 0.
  actions_->pin = "1234";
  EXPECT_EQ(Apply().back(), "box PIN had verified!");
  EXPECT_EQ(prompts_.Shown().back().caption, "Information");
  EXPECT_EQ(pinVerified_, 1);
  EXPECT_EQ(pukVerified_, 0);
  EXPECT_FALSE(actions_->HasPendingAction());
  EXPECT_TRUE(card_->Pin().verified);
  EXPECT_EQ(card_->Pin().pinLeft, 3);
  EXPECT_EQ(LockState(), 0);
}

TEST_F(PinActionsTest, PukUnblocksAfterThreeWrongPins) {
  card_->SetLock(sim::LockSetting::Pin);
  actions_->SetState(PinPageState::PinEntry);
  actions_->pin = "0000";
  actions_->pending = PinAction::Verify;
  // Three wrong tries bring pinLeft from 3 to 0; after that even the right PIN fails.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Apply().back(), "box Error,try again!");
  EXPECT_EQ(card_->Pin().pinLeft, 0);
  EXPECT_EQ(LockState(), 2);  // the next start-up asks for the PUK
  actions_->pin = "1234";
  EXPECT_EQ(Apply().back(), "box Error,try again!");  // too late for the right PIN
  EXPECT_EQ(pinVerified_, 0);

  actions_->SetState(PinPageState::PukEntry);
  actions_->puk = "87654321";
  actions_->pukNewPin = "4321";
  actions_->pending = PinAction::Unblock;
  // A wrong PUK lowers pukLeft to 9 and keeps both pending and the PUK entry controls.
  EXPECT_EQ(Apply().back(), "box Error,try again!");
  EXPECT_EQ(card_->Pin().pukLeft, 9);
  EXPECT_EQ(actions_->pending, PinAction::Unblock);
  EXPECT_EQ(actions_->Controls(), ControlsFor(PinPageState::PukEntry));

  actions_->puk = "12345678";
  // With the right PUK, the first box has Ok only and no icon; afterwards the new PIN is 4321, the
  // counters are back at 3 and 10, and the lock is on and verified.
  EXPECT_EQ(Apply(), (std::vector<std::string>{"send AT*SKT*LEVEL=0", "pause 100", "box PUN must be correct!",
                                               "long AT+RLOCK=5,12345678,4321", "send AT*SKT*LEVEL=7",
                                               "pause 100", "box PUK had verified!"}));
  EXPECT_EQ(prompts_.Shown()[0].icon, PromptIcon::None);
  EXPECT_EQ(prompts_.Shown()[0].buttons, PromptButtons::Ok);
  EXPECT_EQ(prompts_.Shown()[1].caption, "Information");
  EXPECT_EQ(pukVerified_, 1);
  EXPECT_EQ(pinVerified_, 0);
  EXPECT_FALSE(actions_->HasPendingAction());
  EXPECT_EQ(actions_->Controls(), AfterPukVerified());
  EXPECT_EQ(actions_->lockChoice, LockChoice::Close);
  const sim::PinCounters counters = card_->Pin();
  EXPECT_EQ(counters.pin, "4321");
  EXPECT_TRUE(counters.lockOn && counters.verified);
  EXPECT_EQ(counters.pinLeft, 3);
  EXPECT_EQ(counters.pukLeft, 10);
  EXPECT_EQ(LockState(), 0);
}

TEST_F(PinActionsTest, ChangesThePin) {
  // A card whose lock is on and satisfied.
  ASSERT_TRUE(IsLockPass(link_->SendCommandLong("AT+RLOCK=4,1234")));
  actions_->SetState(PinPageState::LockOn);
  actions_->oldPin = "1111";
  actions_->newPin = "5678";
  actions_->pending = PinAction::ChangePin;

  // A wrong old PIN is sent to the card, fails there and costs a try like a wrong verify: pinLeft
  // drops to 2.
  EXPECT_EQ(Apply().back(), "box Error,try again!");
  EXPECT_EQ(prompts_.Shown().back().caption, "Error");
  EXPECT_EQ(card_->Pin().pinLeft, 2);
  EXPECT_EQ(actions_->pending, PinAction::ChangePin);

  actions_->oldPin = "1234";
  // With the right old PIN the Notify question is answered Ok, the PIN becomes 5678 and pinLeft
  // returns to 3.
  EXPECT_EQ(Apply(), (std::vector<std::string>{"send AT*SKT*LEVEL=0", "pause 100", "box Change PIN surely?",
                                               "long AT+RLOCK=2,1234,5678", "send AT*SKT*LEVEL=7", "pause 100",
                                               "box Change PIN succesfully!"}));
  EXPECT_EQ(prompts_.Shown()[0].caption, "Notify");
  EXPECT_EQ(prompts_.Shown()[0].buttons, PromptButtons::OkCancel);
  EXPECT_EQ(prompts_.Shown()[1].caption, "Information");
  EXPECT_EQ(card_->Pin().pin, "5678");
  EXPECT_EQ(card_->Pin().pinLeft, 3);
  EXPECT_FALSE(actions_->HasPendingAction());
  EXPECT_EQ(actions_->Controls(), ControlsFor(PinPageState::LockOn));  // unchanged
}

}  // namespace
}  // namespace orvik
