#include "PinRules.h"

#include <algorithm>

#include "CommandBuilder.h"
#include "ModemLink.h"

namespace orvik {
namespace {

bool AllDigits(std::string_view text, std::size_t length) {
  return text.size() == length &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool IsValidPin(std::string_view pin) { return AllDigits(pin, 4); }
bool IsValidPuk(std::string_view puk) { return AllDigits(puk, 8); }

// The commands themselves are built where every command with a field is built; the page's own rule
// (a PIN of exactly four digits, a PUK of eight) is checked there too.
std::optional<std::string> VerifyPinCommand(std::string_view pin) { return PinLockCommand(PinLockOp::Verify, pin); }

std::optional<std::string> ChangePinCommand(std::string_view oldPin, std::string_view newPin) {
  return PinLockCommand(PinLockOp::ChangePin, oldPin, newPin);
}

std::optional<std::string> LockOffCommand(std::string_view pin) { return PinLockCommand(PinLockOp::LockOff, pin); }

std::optional<std::string> LockOnCommand(std::string_view pin) { return PinLockCommand(PinLockOp::LockOn, pin); }

std::optional<std::string> UnblockCommand(std::string_view puk, std::string_view newPin) {
  return PinLockCommand(PinLockOp::Unblock, puk, newPin);
}

bool IsLockPass(std::string_view reply) { return reply.find("PASS") != std::string_view::npos; }

PinControls ControlsFor(PinPageState state) {
  PinControls c;
  switch (state) {
    case PinPageState::LockOn:
      c.lockChoice = LockChoice::Close;
      c.closePin = c.pinEdit = c.settingsOk = c.changeGroup = true;
      break;
    case PinPageState::LockOff:
      c.lockChoice = LockChoice::Open;
      c.openPin = c.pinEdit = c.settingsOk = true;
      break;
    case PinPageState::PinEntry:
      c.lockChoice = LockChoice::Open;
      c.pinEdit = c.verifyOk = true;
      break;
    case PinPageState::PukEntry:
      c.lockChoice = LockChoice::Open;
      c.pukGroup = true;
      break;
  }
  return c;
}

PinControls AfterLockOff(PinControls controls) {
  controls.lockChoice = LockChoice::Open;
  controls.openPin = true;
  controls.closePin = false;
  controls.changeGroup = false;
  return controls;
}

PinControls AfterLockOn(PinControls controls) {
  controls.lockChoice = LockChoice::Close;
  controls.openPin = false;
  controls.closePin = true;
  controls.changeGroup = true;
  return controls;
}

PinControls AfterPukVerified() { return ControlsFor(PinPageState::LockOn); }

PinActions::PinActions(IUserPrompts& prompts) : prompts_(prompts) {}

void PinActions::SetState(PinPageState state) { SetControls(ControlsFor(state)); }

void PinActions::SetControls(const PinControls& controls) {
  controls_ = controls;
  lockChoice = controls.lockChoice;
  if (onControlsChanged) onControlsChanged(controls_);
}

void PinActions::ShowError(std::string_view text) {
  prompts_.Show(text, kErrorCaption, PromptIcon::Stop, PromptButtons::Ok);
}

void PinActions::ShowInformation(std::string_view text) {
  prompts_.Show(text, kInformationCaption, PromptIcon::Information, PromptButtons::Ok);
}

CardJob PinActions::Apply() {
  switch (pending) {
    case PinAction::None: co_return false;
    case PinAction::LockOnOff: co_return co_await SwitchLock();
    case PinAction::Verify: co_return co_await Verify();
    case PinAction::Unblock: co_return co_await Unblock();
    case PinAction::ChangePin: co_return co_await ChangePin();
  }
  co_return false;
}

// Each action stops the card's level reports around its lock command ("AT*SKT*LEVEL=0" before,
// "AT*SKT*LEVEL=7" after, also when the person cancels), so that they never stay off. The box is
// shown in between; the command goes out only if it was answered OK (a box that the program's quit
// closed was not). Gives the reply, or nothing when the command was not sent.
Steps<std::optional<std::string>> PinActions::SendLockCommand(const std::string& command, const LockBox& box) {
  co_await card::Send(kLevelReportsOff);
  if (box.pauseAfterOff) co_yield kLevelBracketPause;
  const PromptAnswer answer = prompts_.Show(box.text, box.caption, box.icon, box.buttons);
  std::optional<std::string> reply;
  if (answer == PromptAnswer::Ok) reply = (co_await card::SendLong(command)).text;
  co_await card::Send(kLevelReportsOn);
  co_yield kLevelBracketPause;
  co_return reply;
}

// A reply that holds "PASS" is a success; any other is "Error,try again!".
bool PinActions::Passed(const std::optional<std::string>& reply) {
  if (!reply) return false;
  if (IsLockPass(*reply)) return true;
  ShowError(kTryAgainText);
  return false;
}

CardJob PinActions::SwitchLock() {
  const bool disabling = lockChoice == LockChoice::Close;
  const std::optional<std::string> command = disabling ? LockOffCommand(pin) : LockOnCommand(pin);
  if (!command) {
    ShowError(kPinFormatText);
    co_return false;
  }
  const LockBox ask{disabling ? kDisableAskText : kEnableAskText, kWarningCaption, PromptIcon::Warning,
                    PromptButtons::OkCancel, true};
  if (!Passed(co_await SendLockCommand(*command, ask))) co_return false;

  pending = PinAction::None;
  lockChoice = disabling ? LockChoice::Open : LockChoice::Close;
  ShowInformation(disabling ? kDisabledText : kEnabledText);
  SetControls(disabling ? AfterLockOff(controls_) : AfterLockOn(controls_));
  co_return true;
}

CardJob PinActions::Verify() {
  const std::optional<std::string> command = VerifyPinCommand(pin);
  if (!command) {
    ShowError(kPinFormatText);
    co_return false;
  }
  const LockBox notice{kChancesText, kInformationCaption, PromptIcon::Information, PromptButtons::Ok, false};
  if (!Passed(co_await SendLockCommand(*command, notice))) co_return false;

  pending = PinAction::None;
  ShowInformation(kPinVerifiedText);
  if (onPinVerified) onPinVerified();
  co_return true;
}

CardJob PinActions::Unblock() {
  if (!IsValidPin(pukNewPin)) {
    ShowError(kPinFormatText);
    co_return false;
  }
  const std::optional<std::string> command = UnblockCommand(puk, pukNewPin);
  if (!command) {
    ShowError(kPukFormatText);
    co_return false;
  }
  const LockBox notice{kPukNoticeText, kPlainCaption, PromptIcon::None, PromptButtons::Ok, true};
  if (!Passed(co_await SendLockCommand(*command, notice))) co_return false;

  pending = PinAction::None;
  ShowInformation(kPukVerifiedText);
  // The controls first, so that the resumed start-up finds the page as the card now is.
  SetControls(AfterPukVerified());
  if (onPukVerified) onPukVerified();
  co_return true;
}

CardJob PinActions::ChangePin() {
  const std::optional<std::string> command = ChangePinCommand(oldPin, newPin);
  if (!command) {
    ShowError(kPinFormatText);
    co_return false;
  }
  const LockBox ask{kChangeAskText, kNotifyCaption, PromptIcon::Question, PromptButtons::OkCancel, true};
  if (!Passed(co_await SendLockCommand(*command, ask))) co_return false;

  pending = PinAction::None;
  ShowInformation(kChangedText);
  co_return true;
}

}  // namespace orvik
