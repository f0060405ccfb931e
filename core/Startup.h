// The start-up sequence that brings the card from "unknown" to "ready": find it, open its port,
// make it echo, read the R-UIM's lock state, apply the network settings, read the card's messages
// and phonebook. Each step is announced with a status text and, for most, a pause that lets the
// person read it. Pauses, exchanges and the retries between them are waits of the sequence, so
// the window stays alive throughout.
//
// The rules live here; the main window is the host that performs them.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "ModemLink.h"
#include "PinPageState.h"
#include "Steps.h"

namespace orvik {

// The R-UIM's lock state as "AT+RLOCK?" reports it.
enum class UimState { NoCard = -1, Ready = 0, PinRequired = 1, PukRequired = 2, Blocked = 3 };

struct UimReading {
  UimState state = UimState::NoCard;
  bool pinEnabled = false;  // "READY,": the lock is on and already satisfied
};

// Decides the state from the reply: the texts "NORUIM,", "permanently", "PIN,", "PUN,", "READY,",
// "NOLOCK," are searched in that order from one character after "+RLOCK:"; the first found wins.
UimReading ParseUimState(std::string_view reply);

// The progress of the sequence, as the Internet page shows it.
enum class StartupStep {
  Searching = 0x40C,
  Found,
  Opening,
  Opened,
  Acknowledging,
  ModemReady,
  CheckingUim,
  UimReady,
  ReadingPhonebook,
  Done,
};

inline constexpr std::string_view kIdleText = "j6";

// The texts of a failed start-up (shown with the caption "Error" and the stop icon).
inline constexpr std::string_view kNoDeviceText = "Device's not be found!";
inline constexpr std::string_view kPortFailedText = "Port cannot be initialized!";
inline constexpr std::string_view kNoAckText = "ACK modem unsuccessfully!";
inline constexpr std::string_view kBlockedText = "RUIM's locked,It's no use";
inline constexpr std::string_view kInsertUimText = "Insert UIM!";
// The two stops on the PIN page (caption "Information", stop icon).
inline constexpr std::string_view kPinRequestText = "PIN protect,Input PIN";
inline constexpr std::string_view kPukRequestText = "PUN locked,Input PUN";

enum class CardKind { None, Pcmcia, Usb };

struct PortOpenFailure {
  std::string path;
  int error = 0;
};

// The text of a start-up that could not open the port: what to do about it when the tty's rights
// keep this user out, kPortFailedText otherwise.
std::string PortFailedText(const PortOpenFailure& failure);

// What the sequence needs from the program. Its exchanges with the card are awaited (Steps.h):
// whoever runs the sequence performs them, opening the port again first when it was given up.
class IStartupHost {
 public:
  virtual ~IStartupHost() = default;
  // Discovery: whether the card of that kind is present (its tty is then the port to open), and
  // whether its name is the expected one.
  virtual bool FindPcmciaPort() = 0;
  virtual bool FindUsbPort() = 0;
  virtual bool CheckPcmciaName() = 0;
  virtual bool CheckUsbName() = 0;
  // How often, and how far apart, the port is tried; and one try, which does not wait.
  virtual OpenPolicy PortOpenPolicy() = 0;
  virtual bool TryOpenPort() = 0;
  // The tty of the last failed try and the errno open(2) gave (0: it failed elsewhere, or the
  // host cannot tell).
  virtual PortOpenFailure LastOpenFailure() { return {}; }
  // Gives the port up; the next exchange opens it again.
  virtual void ClosePort() = 0;

  virtual void ShowStatus(std::string_view text) = 0;
  virtual void SetPinPageState(PinPageState state) = 0;
  // The nine page buttons of the navigation bar and the connect button.
  virtual void EnablePages() = 0;
  // Starts the one-second check that the card is still there.
  virtual void StartPresencePoll() = 0;
  // The card's stored messages and its phonebook.
  virtual CardJob ReadCardMessages() = 0;
  virtual CardJob ReadUimPhoneBook() = 0;
};

struct StartupOutcome {
  enum class Kind { Ready, PinRequired, PukRequired, Failed };
  Kind kind = Kind::Failed;
  std::string failText;  // for Failed
  CardKind card = CardKind::None;
  bool pinEnabled = false;

  static StartupOutcome Fail(std::string_view text) { return {Kind::Failed, std::string(text)}; }
};

// Waits of the sequence.
inline constexpr std::chrono::milliseconds kProgressPause{500};
inline constexpr int kEchoTries = 10;
inline constexpr int kLockTries = 5;
inline constexpr int kSettingTries = 5;
inline constexpr int kLevelOffTries = 5;

// The whole sequence.
Steps<StartupOutcome> RunStartup(IStartupHost& host);
// Opens the port: the policy's attempts, its pause between two. True when it is open.
Steps<bool> OpenPortSteps(IStartupHost& host);
// Reads the lock state: up to five "AT+RLOCK?", giving the port up after each reply without
// "+RLOCK:".
Steps<UimReading> ReadUimState(IStartupHost& host);
// "AT+SMSP=2DD" and "AT+FSET=1204" up to five times each until "OK" (50 ms apart), then
// "AT+PRLS=1" once.
Steps<bool> SetupNetwork(IStartupHost& host);
// The tail of the sequence after the PIN page verified the PIN, or unblocked the card with the PUK.
Steps<StartupOutcome> ResumeAfterPin(IStartupHost& host);
Steps<StartupOutcome> ResumeAfterPuk(IStartupHost& host);

// Announces one step: shows its text and runs its action. Yields the step's pause.
Steps<bool> ShowProgress(IStartupHost& host, StartupStep step);

}  // namespace orvik
