#include "CallRules.h"

#include <cstdio>
#include <ctime>

#include "CommandBuilder.h"
#include "ModemLink.h"

namespace orvik {
namespace {

constexpr std::string_view kBeginReport = "VOICE CALL : BEGIN";
constexpr std::string_view kEndReport = "VOICE CALL : END";
constexpr std::string_view kMissedReport = "MISSED_CALL :";
constexpr std::string_view kCallerIdReport = "CNI:";

bool IsDialCharacter(char c) { return (c >= '0' && c <= '9') || c == '*' || c == '#' || c == '+'; }

// The pattern with its one "%s" replaced by the value.
std::string Fill(std::string_view pattern, std::string_view value) {
  const std::size_t at = pattern.find("%s");
  if (at == std::string_view::npos) return std::string(pattern);
  std::string text(pattern.substr(0, at));
  text.append(value).append(pattern.substr(at + 2));
  return text;
}

bool Holds(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

int VolumePicture(int level) {
  static constexpr int kPictures[] = {210, 207, 208, 209, 206};
  return level >= kMinVolume && level <= kMaxVolume ? kPictures[level] : 0;
}

std::string CallerNumber(std::string_view unitText) {
  const std::size_t at = unitText.find(kCallerIdReport);
  if (at == std::string_view::npos) return {};
  std::string_view rest = unitText.substr(at + kCallerIdReport.size());
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  std::size_t length = 0;
  while (length < rest.size() && IsDialCharacter(rest[length])) ++length;
  if (length > kMaxNumberFieldLength) return {};
  return std::string(rest.substr(0, length));
}

CallRules::CallRules(View& view, const IClock& clock, NameLookup lookupName, std::string_view volumeLevel)
    : view_(view), clock_(clock), lookupName_(std::move(lookupName)) {
  if (volumeLevel.size() == 1 && volumeLevel[0] >= '0' && volumeLevel[0] <= '4') volume_ = volumeLevel[0] - '0';
}

void CallRules::Start() {
  view_.ShowNumber(std::string(kPhoneIdleText));
  view_.ShowCallTime({});
  view_.ShowVolume(volume_);
}

CardJob CallRules::ApplyVolume() { return SendVolume(volume_); }

CardJob CallRules::VolumeDown() {
  if (volume_ <= kMinVolume) return FinishedJob(false);
  --volume_;
  view_.ShowVolume(volume_);
  return SendVolume(volume_);
}

CardJob CallRules::VolumeUp() {
  if (volume_ >= kMaxVolume) return FinishedJob(false);
  ++volume_;
  view_.ShowVolume(volume_);
  return SendVolume(volume_);
}

CardJob CallRules::SendVolume(int level) {
  const auto command = VolumeCommand(level);
  if (!command) co_return false;
  co_await card::Send(*command);
  co_return true;
}

CardJob CallRules::KeyPress(char key) {
  if (!KeyToneCommand(key)) return FinishedJob(false);
  typed_ += key;
  view_.ShowNumber(typed_);
  return SendKeyTone(key, epoch_);
}

CardJob CallRules::SendKeyTone(char key, std::uint64_t epoch) {
  // Decided when the job runs: a call that ended meanwhile gets no tone.
  if (epoch != epoch_ || state_ != 1 || !callOpen_) co_return false;
  co_await card::Send(*KeyToneCommand(key));
  co_yield kAfterKeyTone;
  co_return true;
}

void CallRules::Clear() {
  if (state_ != 0) return;
  if (!typed_.empty()) typed_.pop_back();
  ShowTypedOrIdle();
}

CardJob CallRules::Dial() { return DialOrAnswer(epoch_); }

CardJob CallRules::DialOrAnswer(std::uint64_t epoch) {
  if (epoch != epoch_) co_return false;
  if (state_ == 4) co_return co_await Answer(epoch);
  co_return co_await DialOut(epoch);
}

CardJob CallRules::DialOut(std::uint64_t epoch) {
  if (epoch != epoch_ || !Idle() || typed_.empty()) co_return false;
  const auto command = DialCommand(typed_);
  if (!command) co_return false;
  const std::string number = typed_;
  dialling_ = true;
  view_.StopEndTimer();
  co_await card::Send(kLevelReportsOff);
  co_yield kAfterLevelReportsOff;
  if (epoch != epoch_) co_return false;  // the card went away meanwhile (CardGone reset the dial)
  const CardReply reply = co_await card::Send(*command);
  if (epoch != epoch_) co_return false;
  dialling_ = false;
  if (reply.Holds("OK")) {
    callOpen_ = true;
    outgoing_ = true;
    answered_ = false;
    callNumber_ = number;
    co_return true;
  }
  // The card did not take the dial: no call goes out, and its level reports come back.
  outgoing_ = false;
  co_await LevelReportsOn();
  co_return false;
}

CardJob CallRules::Answer(std::uint64_t epoch) {
  answered_ = true;
  SetRinging(false);
  const CardReply reply = co_await card::Send(kAnswerCommand);
  if (epoch != epoch_) co_return false;
  // The card's answer carries the call's beginning; it is this command's reply and never comes as
  // a report of its own.
  if (reply.Holds(kBeginReport)) co_await BeginCall(epoch);
  co_return true;
}

CardJob CallRules::HangUp() { return HangUpJob(epoch_); }

CardJob CallRules::HangUpJob(std::uint64_t epoch) {
  bool hungUp = false;
  for (int tries = 0; tries < kHangUpTries && !hungUp; ++tries) {
    const CardReply reply = co_await card::Send(kHangUpCommand);
    if (epoch != epoch_) co_return false;
    hungUp = reply.Holds("OK");
  }
  if (state_ == 4 && !answered_ && callOpen_) {
    // The person rejects the ringing call: it is recorded as missed now; the card's end reports
    // that follow find no call open.
    EndCall();
    view_.ShowNumber(std::string(kPhoneIdleText));
    view_.ShowCallTime({});
    co_await LevelReportsOn();
  }
  co_return hungUp;
}

bool CallRules::RequestDial(const std::string& number) {
  if (!Idle() || !IsNumberField(number)) return false;
  typed_ = number;
  view_.ShowNumber(typed_);
  view_.ShowPhonePage();
  dialPending_ = true;
  return true;
}

CardJob CallRules::OnCallReport(std::string unitText) { return CallReport(std::move(unitText), epoch_); }

CardJob CallRules::CallReport(std::string unitText, std::uint64_t epoch) {
  if (epoch != epoch_) co_return false;
  if (Holds(unitText, kBeginReport)) co_return co_await BeginCall(epoch);
  if (Holds(unitText, kEndReport)) co_return co_await EndReport(epoch);
  if (Holds(unitText, kMissedReport)) co_return co_await MissedReport(epoch);
  if (Holds(unitText, kCallerIdReport)) co_return co_await RingingCall(CallerNumber(unitText), epoch);
  co_return false;
}

CardJob CallRules::BeginCall(std::uint64_t epoch) {
  // A call already connected: a repeated beginning neither restarts it nor moves its start.
  if (state_ == 1 || state_ == 2) co_return false;
  co_await card::Send(kLevelReportsOff);
  co_yield kAfterLevelReportsOff;
  if (epoch != epoch_) co_return false;
  SetRinging(false);
  view_.StopEndTimer();
  callOpen_ = true;
  if (outgoing_) {
    state_ = 1;
    view_.ShowNumber(Fill(kCallOutText, callNumber_));
  } else {
    state_ = 2;
    view_.ShowNumber(std::string(kConnectedText));
  }
  typed_ = callNumber_;
  startTime_ = clock_.Now();
  durationText_.clear();
  view_.StartCallTimer();
  co_return true;
}

CardJob CallRules::EndReport(std::uint64_t epoch) {
  // Nothing open: this call has already ended (and was recorded).
  if (!callOpen_) co_return false;
  // A ringing call that was not answered ends with the card's "MISSED_CALL :" that follows.
  if (state_ == 4 && !answered_) co_return false;
  view_.ShowNumber(std::string(kCallEndedText));
  EndCall();
  view_.StartEndTimer();
  co_await LevelReportsOn();
  co_return epoch == epoch_;
}

CardJob CallRules::MissedReport(std::uint64_t epoch) {
  if (!callOpen_) co_return false;
  view_.ShowNumber(Fill(kMissedCallText, CallerName(callNumber_)));
  EndCall();
  view_.StartEndTimer();
  co_await LevelReportsOn();
  co_return epoch == epoch_;
}

CardJob CallRules::RingingCall(std::string number, std::uint64_t epoch) {
  if (state_ == 4) {
    // The card repeats "CNI:" while the call rings: the same call, whose ring and start stay. A
    // number the first report lacked is taken from a later one.
    if (callNumber_.empty() && !number.empty()) {
      callNumber_ = typed_ = number;
      view_.ShowNumber(Fill(kIncomingCallText, CallerName(callNumber_)));
    }
    co_return true;
  }
  // A call is on (or going out): a second caller is not taken up.
  if (!Idle()) co_return false;
  co_await card::Send(kLevelReportsOff);
  co_yield kAfterLevelReportsOff;
  if (epoch != epoch_ || !Idle()) co_return false;
  view_.StopEndTimer();
  dialPending_ = false;
  state_ = 4;
  callOpen_ = true;
  outgoing_ = false;
  answered_ = false;
  callNumber_ = number;
  typed_ = number;
  startTime_ = clock_.Now();
  durationText_.clear();
  view_.ShowNumber(number.empty() ? std::string(kUnknownCallerText)
                                  : Fill(kIncomingCallText, CallerName(number)));
  SetRinging(true);
  co_return true;
}

CardJob CallRules::LevelReportsOn() {
  co_await card::Send(kLevelReportsOn);
  co_return true;
}

CardJob CallRules::ClockTick() {
  view_.ShowClock(ClockText(clock_.Now(), blink_));
  blink_ = !blink_;
  if (!dialPending_) return FinishedJob(true);
  dialPending_ = false;
  // Only ever a dial: should a call ring by the time it runs, it does nothing.
  return DialOut(epoch_);
}

void CallRules::CallTimerTick() {
  if ((state_ != 1 && state_ != 2) || !startTime_) return;
  const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(clock_.Now() - *startTime_);
  durationText_ = FormatCallDuration(elapsed.count());
  view_.ShowCallTime(durationText_);
}

void CallRules::EndTimerFired() {
  view_.StopEndTimer();
  if (!Idle()) return;
  ShowTypedOrIdle();
  view_.ShowCallTime({});
}

void CallRules::CardGone() {
  ++epoch_;
  dialling_ = false;
  dialPending_ = false;
  if (!callOpen_) {
    SetRinging(false);
    return;
  }
  view_.ShowNumber(std::string(kCallEndedText));
  EndCall();
  view_.StartEndTimer();
}

void CallRules::EndCall() {
  const CallKind kind = outgoing_ ? CallKind::Out : state_ == 4 ? CallKind::Missed : CallKind::In;
  // A connected call's time runs to its end, not to the last tick of the call timer.
  if ((state_ == 1 || state_ == 2) && startTime_) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(clock_.Now() - *startTime_);
    durationText_ = FormatCallDuration(elapsed.count());
  } else {
    durationText_.clear();
  }
  const std::string start = startTime_ ? FormatCallStart(*startTime_) : std::string();
  // The number was checked where it came in; should it ever not pass, the call is kept without it.
  auto record = BuildCallRecord(callNumber_, start, durationText_, kind);
  if (!record) record = BuildCallRecord({}, start, durationText_, kind);
  view_.StopCallTimer();
  SetRinging(false);
  if (outgoing_) view_.ShowCallTime({});

  const EndedCall ended{record.value_or(std::string()), kind, durationText_};
  state_ = 0;
  callOpen_ = false;
  outgoing_ = false;
  answered_ = false;
  callNumber_.clear();
  typed_.clear();
  startTime_.reset();
  durationText_.clear();
  view_.CallEnded(ended);
}

void CallRules::ShowTypedOrIdle() { view_.ShowNumber(typed_.empty() ? std::string(kPhoneIdleText) : typed_); }

std::string CallRules::CallerName(const std::string& number) const {
  if (number.empty()) return std::string(kUnknownCallerText);
  return lookupName_ ? lookupName_(number) : number;
}

void CallRules::SetRinging(bool ringing) {
  if (ringing == ringing_) return;
  ringing_ = ringing;
  if (ringing) {
    view_.StartRing();
  } else {
    view_.StopRing();
  }
}

}  // namespace orvik
