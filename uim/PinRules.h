// The rules of the "UIM Settings" page: which PIN and PUK texts are accepted, the card's
// "AT+RLOCK=" commands, which controls each lock state leaves usable, and the page's four actions
// (lock on/off, verify, unblock with the PUK, change the PIN) as they run against the card. No
// widget here: the page hands its texts over and mirrors the controls it is told about.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ModemLink.h"
#include "Steps.h"
#include "PinPageState.h"
#include "UserPrompts.h"

namespace orvik {

// A PIN is exactly 4 digits, a PUK exactly 8 (digits 0-9 only).
bool IsValidPin(std::string_view pin);
bool IsValidPuk(std::string_view puk);

// The lock commands. Each gives nothing unless every code is valid, so only digits ever reach the
// command line: nothing typed into the page can end the line early or add a second command.
// "AT+RLOCK=1,PIN" verify, "=2,OLD,NEW" change, "=3,PIN" lock off, "=4,PIN" lock on,
// "=5,PUK,NEW" unblock.
std::optional<std::string> VerifyPinCommand(std::string_view pin);
std::optional<std::string> ChangePinCommand(std::string_view oldPin, std::string_view newPin);
std::optional<std::string> LockOffCommand(std::string_view pin);
std::optional<std::string> LockOnCommand(std::string_view pin);
std::optional<std::string> UnblockCommand(std::string_view puk, std::string_view newPin);

// A lock command succeeded when its reply holds "PASS" (a time-out gives an empty reply).
bool IsLockPass(std::string_view reply);

// The action that "Apply" carries out; the numbers are the page's own.
enum class PinAction { None = 0, LockOnOff = 1, Verify = 2, Unblock = 3, ChangePin = 4 };

// Which way the "Settings" group switches the lock: "Open  PIN" (0) or "Close PIN" (1).
enum class LockChoice { Open = 0, Close = 1 };

// Control numbers of the page.
namespace pin_ids {
inline constexpr int kPinEdit = 1152;
inline constexpr int kOldPinEdit = 1153;
inline constexpr int kNewPinEdit = 1154;
inline constexpr int kOpenPin = 1155;
inline constexpr int kClosePin = 1156;
inline constexpr int kSettingsOk = 1157;
inline constexpr int kPukEdit = 1158;
inline constexpr int kPukOk = 1159;
inline constexpr int kPukNewPinEdit = 1160;
inline constexpr int kChangeOk = 1161;
inline constexpr int kVerifyOk = 1162;
}  // namespace pin_ids

// Which controls are usable, and the lock choice that goes with them.
struct PinControls {
  bool openPin = false;      // radio "Open  PIN" 1155
  bool closePin = false;     // radio "Close PIN" 1156
  bool pinEdit = false;      // "PIN" 1152 (serves "Verify" and "Settings")
  bool settingsOk = false;   // "OK" 1157
  bool verifyOk = false;     // "OK" 1162
  bool changeGroup = false;  // "Old PIN" 1153, "New PIN" 1154, "OK" 1161
  bool pukGroup = false;     // "PUK" 1158, "New PIN" 1160, "OK" 1159
  LockChoice lockChoice = LockChoice::Close;

  bool operator==(const PinControls&) const = default;
};

PinControls ControlsFor(PinPageState state);
// After the lock was switched off: "Open  PIN" usable, "Close PIN" and "Change PIN" not.
PinControls AfterLockOff(PinControls controls);
// After the lock was switched on: the reverse.
PinControls AfterLockOn(PinControls controls);
// After the PUK unblocked the card, which leaves its lock on and satisfied: the lock-on controls
// (so "Settings" can switch the lock off again), "PUK function" disabled.
PinControls AfterPukVerified();

// The page's texts.
inline constexpr std::string_view kPinWarningText =
    "Warning: Using the PIN function you have only three chances to input the password.";
inline constexpr std::string_view kPinFormatText = "PIN must be four numbers!";
inline constexpr std::string_view kPukFormatText = "PUK must be eight numbers!";
inline constexpr std::string_view kDisableAskText = "Disable the PIN surely?";
inline constexpr std::string_view kEnableAskText = "Enable the PIN surely?";
inline constexpr std::string_view kDisabledText = "Disable PIN Succesfully!";
inline constexpr std::string_view kEnabledText = "Enable PIN Succesfully!";
inline constexpr std::string_view kChancesText = "You have only 3 chances!";
inline constexpr std::string_view kPinVerifiedText = "PIN had verified!";
inline constexpr std::string_view kPukNoticeText = "PUN must be correct!";
inline constexpr std::string_view kPukVerifiedText = "PUK had verified!";
inline constexpr std::string_view kChangeAskText = "Change PIN surely?";
inline constexpr std::string_view kChangedText = "Change PIN succesfully!";
inline constexpr std::string_view kTryAgainText = "Error,try again!";

inline constexpr std::string_view kErrorCaption = "Error";
inline constexpr std::string_view kInformationCaption = "Information";
inline constexpr std::string_view kWarningCaption = "Warning";
inline constexpr std::string_view kNotifyCaption = "Notify";
// A plain box has no caption of its own; the box shows the program's name.
inline constexpr std::string_view kPlainCaption = "";

// The pause after each command of the level-report bracket.
inline constexpr std::chrono::milliseconds kLevelBracketPause{100};

// The page's state and its actions against the card. Everything runs on the UI thread; an action
// is a sequence whose exchanges and pauses are awaited, so the window keeps answering meanwhile.
class PinActions {
 public:
  explicit PinActions(IUserPrompts& prompts);

  // The page's fields, as its "OK" buttons and radios hand them over.
  std::string pin;        // 1152
  std::string oldPin;     // 1153
  std::string newPin;     // 1154
  std::string puk;        // 1158
  std::string pukNewPin;  // 1160
  LockChoice lockChoice = LockChoice::Close;
  PinAction pending = PinAction::None;

  // Sets the controls (and the lock choice) of one of the four states.
  void SetState(PinPageState state);
  const PinControls& Controls() const { return controls_; }

  bool HasPendingAction() const { return pending != PinAction::None; }
  // The pending action as a sequence; it gives true when the card took it. The action stays
  // pending after a failure or a cancelled question, so that "Apply" repeats it; a success clears
  // it. The sequence refers to this object, which must outlive it.
  CardJob Apply();

  // The controls changed (after SetState and after a lock switch or a PUK success).
  std::function<void(const PinControls&)> onControlsChanged;
  // After "PIN had verified!" and after "PUK had verified!": the start-up sequence resumes.
  std::function<void()> onPinVerified;
  std::function<void()> onPukVerified;

 private:
  // The box shown between stopping the level reports and sending a lock command.
  struct LockBox {
    std::string_view text;
    std::string_view caption;
    PromptIcon icon;
    PromptButtons buttons;
    bool pauseAfterOff;  // 100 ms after "AT*SKT*LEVEL=0"
  };
  Steps<std::optional<std::string>> SendLockCommand(const std::string& command, const LockBox& box);
  bool Passed(const std::optional<std::string>& reply);

  CardJob SwitchLock();
  CardJob Verify();
  CardJob Unblock();
  CardJob ChangePin();

  void SetControls(const PinControls& controls);
  void ShowError(std::string_view text);
  void ShowInformation(std::string_view text);

  IUserPrompts& prompts_;
  PinControls controls_;
};

}  // namespace orvik
