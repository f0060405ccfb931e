/*
 * Implements the card's start-up sequence and the two sequences that resume it after a PIN or PUK
 * is entered, as Steps coroutines driven by an IStartupHost. RunStartup finds the card (PCMCIA
 * before USB), opens the port, checks the echo and the card's name, and reads the UIM lock state.
 * A Ready state continues into the messages, network settings, phonebook and idle status; the
 * other states end in a PIN or PUK request or a failure text. Each status step is run through
 * ORVIK_RUN_STEPS, so its pauses pass up to the host's timer.
 */
#include "Startup.h"

#include <array>
#include <utility>

namespace orvik {
namespace {

using namespace std::chrono_literals;

// Tests for a substring anywhere in the text; the position is not checked.
bool Holds(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

constexpr std::string_view kLevelOffCommand = "AT*SKT*LEVEL=0";
constexpr std::string_view kLevelOnCommand = "AT*SKT*LEVEL=7";

// Runs `inner` to its end inside the calling sequence, passing its pauses on.
#define ORVIK_RUN_STEPS(inner)                           \
  do {                                                   \
    auto steps_ = (inner);                               \
    while (auto wait_ = steps_.Next()) co_yield *wait_; \
  } while (false)

}  // namespace

// The lock state is found in the text after "+RLOCK:"; a reply without that tag gives a default
// reading.
UimReading ParseUimState(std::string_view reply) {
  const std::size_t tag = reply.find("+RLOCK:");
  if (tag == std::string_view::npos) return {};
  const std::string_view rest = reply.substr(tag + 1);
  static constexpr std::array<std::pair<std::string_view, UimState>, 6> kStates = {{
      {"NORUIM,", UimState::NoCard},
      {"permanently", UimState::Blocked},
      {"PIN,", UimState::PinRequired},
      {"PUN,", UimState::PukRequired},
      {"READY,", UimState::Ready},
      {"NOLOCK,", UimState::Ready},
  }};
  // The table is scanned in order and the first match wins, so a reply holding "permanently" reads
  // as Blocked even if it also holds "PIN,".
  for (const auto& [text, state] : kStates) {
    // Only "READY," marks the PIN as enabled: "NOLOCK," gives Ready with pinEnabled false.
    if (Holds(rest, text)) return {state, text == "READY,"};
  }
  return {};
}

UimReading ReadUimState(IStartupHost& host) {
  std::string reply;
  // Up to kLockTries queries are made, and the port is closed after each reply that lacks the tag;
  // if every try fails, the last reply is parsed.
  for (int i = 0; i < kLockTries; ++i) {
    reply = host.SendCommand("AT+RLOCK?");
    if (Holds(reply, "+RLOCK:")) break;
    host.ClosePort();
  }
  return ParseUimState(reply);
}

Steps<bool> SetupNetwork(IStartupHost& host) {
  for (const std::string_view command : {std::string_view("AT+SMSP=2DD"), std::string_view("AT+FSET=1204")}) {
    // Each setting gets up to kSettingTries tries, with 50 ms after each answer lacking "OK"; when
    // all tries fail, the sequence goes on.
    for (int i = 0; i < kSettingTries; ++i) {
      if (Holds(host.SendCommand(command), "OK")) break;
      co_yield 50ms;
    }
  }
  // The answer to this command is not checked, and the sequence always returns true.
  host.SendCommand("AT+PRLS=1");
  co_yield 50ms;
  co_return true;
}

Steps<bool> ShowProgress(IStartupHost& host, StartupStep step) {
  switch (step) {
    case StartupStep::Searching:
      host.ShowStatus("Searching device...");
      break;
    case StartupStep::Found:
      host.ShowStatus("Find the modem!");
      break;
    case StartupStep::Opening:
      host.ShowStatus("Opening the port...");
      break;
    case StartupStep::Opened:
      host.ShowStatus("The port opened!");
      break;
    case StartupStep::Acknowledging:
      host.ShowStatus("ACK to modem...");
      break;
    case StartupStep::ModemReady:
      host.ShowStatus("Modem's ready!");
      // Level reports are turned off with up to kLevelOffTries tries, 100 ms apart, until the card
      // echoes level 0.
      for (int i = 0; i < kLevelOffTries; ++i) {
        if (Holds(host.SendCommand(kLevelOffCommand), "*SKT*LEVEL:0")) break;
        co_yield 100ms;
      }
      // ModemReady and Done return without the kProgressPause that every other step ends with.
      co_return true;
    case StartupStep::CheckingUim:
      host.ShowStatus("Checking UIM...");
      break;
    case StartupStep::UimReady:
      host.ShowStatus("UIM is ready!");
      // The "UIM is ready!" status is replaced at once by "Reading SMS...", which stays shown
      // while the card's messages are read.
      host.ShowStatus("Reading SMS...");
      host.ReadCardMessages();
      break;
    case StartupStep::ReadingPhonebook:
      host.ShowStatus("Reading phonebook...");
      host.ReadUimPhoneBook();
      break;
    case StartupStep::Done:
      host.ShowStatus(kIdleText);
      // Done turns level reports back on, and its answer is not checked.
      host.SendCommand(kLevelOnCommand);
      co_return true;
  }
  co_yield kProgressPause;
  co_return true;
}

Steps<StartupOutcome> RunStartup(IStartupHost& host) {
  ORVIK_RUN_STEPS(ShowProgress(host, StartupStep::Searching));
  CardKind card = CardKind::None;
  if (host.FindPcmciaPort()) {
    card = CardKind::Pcmcia;
  } else if (host.FindUsbPort()) {
    card = CardKind::Usb;
  } else {
    co_return StartupOutcome::Fail(kNoDeviceText);
  }

  ORVIK_RUN_STEPS(ShowProgress(host, StartupStep::Found));
  ORVIK_RUN_STEPS(ShowProgress(host, StartupStep::Opening));
  // OpenPort returns -1 when the port cannot be opened.
  if (host.OpenPort() == -1) co_return StartupOutcome::Fail(kPortFailedText);

  ORVIK_RUN_STEPS(ShowProgress(host, StartupStep::Opened));
  ORVIK_RUN_STEPS(ShowProgress(host, StartupStep::Acknowledging));
  bool echoed = false;
  // Up to kEchoTries "ATE1" commands are sent, with the port closed after each one not answered
  // with "OK"; the name is checked only after an echo succeeds.
  for (int i = 0; i < kEchoTries && !echoed; ++i) {
    echoed = Holds(host.SendCommand("ATE1"), "OK");
    if (!echoed) host.ClosePort();
  }
  const bool named = echoed && (card == CardKind::Pcmcia ? host.CheckPcmciaName() : host.CheckUsbName());
  if (!named) co_return StartupOutcome::Fail(kNoAckText);

  ORVIK_RUN_STEPS(ShowProgress(host, StartupStep::ModemReady));
  ORVIK_RUN_STEPS(ShowProgress(host, StartupStep::CheckingUim));
  const UimReading uim = ReadUimState(host);

  StartupOutcome outcome;
  outcome.card = card;
  outcome.pinEnabled = uim.pinEnabled;
  // A NoCard state breaks out of the switch and ends in the insert-UIM failure.
  switch (uim.state) {
    case UimState::Ready:
      host.SetPinPageState(uim.pinEnabled ? PinPageState::LockOn : PinPageState::LockOff);
      ORVIK_RUN_STEPS(ShowProgress(host, StartupStep::UimReady));
      ORVIK_RUN_STEPS(SetupNetwork(host));
      // Pages are enabled only after the network settings and before the phonebook is read.
      host.EnablePages();
      ORVIK_RUN_STEPS(ShowProgress(host, StartupStep::ReadingPhonebook));
      ORVIK_RUN_STEPS(ShowProgress(host, StartupStep::Done));
      host.StartPresencePoll();
      outcome.kind = StartupOutcome::Kind::Ready;
      co_return outcome;
    case UimState::PinRequired:
      // PIN and PUK states only set the PIN page and return; the host opens the page, and its
      // verification starts the matching resume sequence.
      host.SetPinPageState(PinPageState::PinEntry);
      outcome.kind = StartupOutcome::Kind::PinRequired;
      co_return outcome;
    case UimState::PukRequired:
      host.SetPinPageState(PinPageState::PukEntry);
      outcome.kind = StartupOutcome::Kind::PukRequired;
      co_return outcome;
    case UimState::Blocked:
      co_return StartupOutcome::Fail(kBlockedText);
    case UimState::NoCard:
      break;
  }
  co_return StartupOutcome::Fail(kInsertUimText);
}

// Runs the rest of a Ready start-up after the PIN is accepted; the presence poll starts before the
// phonebook is read, and the card kind comes back as None.
Steps<StartupOutcome> ResumeAfterPin(IStartupHost& host) {
  host.EnablePages();
  host.SetPinPageState(PinPageState::LockOn);
  ORVIK_RUN_STEPS(ShowProgress(host, StartupStep::UimReady));
  ORVIK_RUN_STEPS(SetupNetwork(host));
  host.StartPresencePoll();
  ORVIK_RUN_STEPS(ShowProgress(host, StartupStep::ReadingPhonebook));
  ORVIK_RUN_STEPS(ShowProgress(host, StartupStep::Done));
  co_return StartupOutcome{StartupOutcome::Kind::Ready, {}, CardKind::None, true};
}

// Like ResumeAfterPin, but it leaves the PIN page state as it is and starts the presence poll only
// at the end.
Steps<StartupOutcome> ResumeAfterPuk(IStartupHost& host) {
  host.EnablePages();
  ORVIK_RUN_STEPS(ShowProgress(host, StartupStep::UimReady));
  ORVIK_RUN_STEPS(SetupNetwork(host));
  ORVIK_RUN_STEPS(ShowProgress(host, StartupStep::ReadingPhonebook));
  ORVIK_RUN_STEPS(ShowProgress(host, StartupStep::Done));
  host.StartPresencePoll();
  co_return StartupOutcome{StartupOutcome::Kind::Ready, {}, CardKind::None, true};
}

}  // namespace orvik
