/*
 * Brings the card from detection to a usable state as a chain of step sequences. It finds the
 * port, opens it with retries, waits for an echo acknowledgement and checks the name, reads the
 * UIM lock state, then sets up the network and reads the card's stores. Each sequence talks to the
 * card through card::Send and pauses with co_yield, while the host shows the status, opens and
 * closes the port and enables the pages. RunStartup stops at a PIN or PUK request; ResumeAfterPin
 * or ResumeAfterPuk then runs the same closing steps.
 */
#include "Startup.h"

#include <array>
#include <utility>

#include "PortAccess.h"

namespace orvik {
namespace {

using namespace std::chrono_literals;

bool Holds(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

UimReading ParseUimState(std::string_view reply) {
  const std::size_t tag = reply.find("+RLOCK:");
  if (tag == std::string_view::npos) return {};
  // The states are searched in the text after the tag's first character and tried in table order,
  // so NORUIM wins over any later word. A reply whose tag holds no known state gives the default
  // reading.
  const std::string_view rest = reply.substr(tag + 1);
  static constexpr std::array<std::pair<std::string_view, UimState>, 6> kStates = {{
      {"NORUIM,", UimState::NoCard},
      {"permanently", UimState::Blocked},
      {"PIN,", UimState::PinRequired},
      {"PUN,", UimState::PukRequired},
      {"READY,", UimState::Ready},
      {"NOLOCK,", UimState::Ready},
  }};
  for (const auto& [text, state] : kStates) {
    // Only READY marks the PIN lock as on; NOLOCK is also ready, but with the lock off.
    if (Holds(rest, text)) return {state, text == "READY,"};
  }
  return {};
}

std::string PortFailedText(const PortOpenFailure& failure) {
  // When PortAccessProblem names a specific problem with the port path, that text replaces the
  // general failure text.
  return PortAccessProblem(failure.path, failure.error).value_or(std::string(kPortFailedText));
}

Steps<bool> OpenPortSteps(IStartupHost& host) {
  const OpenPolicy policy = host.PortOpenPolicy();
  // The pause is yielded only between attempts, never after the last one. With zero attempts the
  // port is never tried and the result is false.
  for (int attempt = 0; attempt < policy.attempts; ++attempt) {
    if (host.TryOpenPort()) co_return true;
    if (attempt + 1 < policy.attempts) co_yield policy.pause;
  }
  co_return false;
}

Steps<UimReading> ReadUimState(IStartupHost& host) {
  std::string reply;
  // After each reply without "+RLOCK:" the port is closed before the next try. After kLockTries
  // such replies, the last reply is parsed anyway.
  for (int i = 0; i < kLockTries; ++i) {
    reply = (co_await card::Send("AT+RLOCK?")).text;
    if (Holds(reply, "+RLOCK:")) break;
    host.ClosePort();
  }
  co_return ParseUimState(reply);
}

Steps<bool> SetupNetwork(IStartupHost&) {
  for (const std::string_view command : {std::string_view("AT+SMSP=2DD"), std::string_view("AT+FSET=1204")}) {
    // Each command is retried up to kSettingTries times, 50 ms apart, until its reply holds OK.
    // One that never gets OK is passed over, and the sequence still returns true; AT+PRLS=1 is
    // sent once and its reply is not checked.
    for (int i = 0; i < kSettingTries; ++i) {
      if ((co_await card::Send(command)).Holds("OK")) break;
      co_yield 50ms;
    }
  }
  co_await card::Send("AT+PRLS=1");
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
      // Level reports are turned off here, retried 100 ms apart until the reply holds
      // "*SKT*LEVEL:0". They stay off while the card's stores are read, until the Done step turns
      // them on.
      for (int i = 0; i < kLevelOffTries; ++i) {
        if ((co_await card::Send(kLevelReportsOff)).Holds("*SKT*LEVEL:0")) break;
        co_yield 100ms;
      }
      co_return true;
    case StartupStep::CheckingUim:
      host.ShowStatus("Checking UIM...");
      break;
    case StartupStep::UimReady:
      host.ShowStatus("UIM is ready!");
      host.ShowStatus("Reading SMS...");
      co_await host.ReadCardMessages();
      break;
    case StartupStep::ReadingPhonebook:
      host.ShowStatus("Reading phonebook...");
      co_await host.ReadUimPhoneBook();
      break;
    case StartupStep::Done:
      host.ShowStatus(kIdleText);
      co_await card::Send(kLevelReportsOn);
      co_return true;
  }
  // Steps that break out of the switch end with this pause; ModemReady and Done return before it.
  co_yield kProgressPause;
  co_return true;
}

Steps<StartupOutcome> RunStartup(IStartupHost& host) {
  co_await ShowProgress(host, StartupStep::Searching);
  CardKind card = CardKind::None;
  // The PCMCIA port is tried before the USB one, and the kind found decides which name check
  // follows the echo.
  if (host.FindPcmciaPort()) {
    card = CardKind::Pcmcia;
  } else if (host.FindUsbPort()) {
    card = CardKind::Usb;
  } else {
    co_return StartupOutcome::Fail(kNoDeviceText);
  }

  co_await ShowProgress(host, StartupStep::Found);
  co_await ShowProgress(host, StartupStep::Opening);
  if (!co_await OpenPortSteps(host)) co_return StartupOutcome::Fail(PortFailedText(host.LastOpenFailure()));

  co_await ShowProgress(host, StartupStep::Opened);
  co_await ShowProgress(host, StartupStep::Acknowledging);
  bool echoed = false;
  // ATE1 is tried up to kEchoTries times, closing the port after each reply without OK. The name
  // check runs only once an echo has succeeded.
  for (int i = 0; i < kEchoTries && !echoed; ++i) {
    echoed = (co_await card::Send("ATE1")).Holds("OK");
    if (!echoed) host.ClosePort();
  }
  const bool named = echoed && (card == CardKind::Pcmcia ? host.CheckPcmciaName() : host.CheckUsbName());
  if (!named) co_return StartupOutcome::Fail(kNoAckText);

  co_await ShowProgress(host, StartupStep::ModemReady);
  co_await ShowProgress(host, StartupStep::CheckingUim);
  const UimReading uim = co_await ReadUimState(host);

  StartupOutcome outcome;
  outcome.card = card;
  outcome.pinEnabled = uim.pinEnabled;
  switch (uim.state) {
    case UimState::Ready:
      // The pages are enabled after the network setup and before the phonebook is read, and the
      // presence poll starts only after Done.
      host.SetPinPageState(uim.pinEnabled ? PinPageState::LockOn : PinPageState::LockOff);
      co_await ShowProgress(host, StartupStep::UimReady);
      co_await SetupNetwork(host);
      host.EnablePages();
      co_await ShowProgress(host, StartupStep::ReadingPhonebook);
      co_await ShowProgress(host, StartupStep::Done);
      host.StartPresencePoll();
      outcome.kind = StartupOutcome::Kind::Ready;
      co_return outcome;
    case UimState::PinRequired:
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
      // A missing card falls out of the switch to the insert-UIM failure below.
      break;
  }
  co_return StartupOutcome::Fail(kInsertUimText);
}

Steps<StartupOutcome> ResumeAfterPin(IStartupHost& host) {
  host.EnablePages();
  host.SetPinPageState(PinPageState::LockOn);
  co_await ShowProgress(host, StartupStep::UimReady);
  co_await SetupNetwork(host);
  host.StartPresencePoll();
  co_await ShowProgress(host, StartupStep::ReadingPhonebook);
  co_await ShowProgress(host, StartupStep::Done);
  // The resumed outcome reports no card kind, whatever RunStartup found earlier.
  co_return StartupOutcome{StartupOutcome::Kind::Ready, {}, CardKind::None, true};
}

// Unlike the PIN path, this leaves the PIN page state as it was, and it starts the presence poll
// only after Done, as RunStartup does.
Steps<StartupOutcome> ResumeAfterPuk(IStartupHost& host) {
  host.EnablePages();
  co_await ShowProgress(host, StartupStep::UimReady);
  co_await SetupNetwork(host);
  co_await ShowProgress(host, StartupStep::ReadingPhonebook);
  co_await ShowProgress(host, StartupStep::Done);
  host.StartPresencePoll();
  co_return StartupOutcome{StartupOutcome::Kind::Ready, {}, CardKind::None, true};
}

}  // namespace orvik
