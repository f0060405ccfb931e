// The call rules of the Phone page: the call's state, what the keypad, the buttons, the card's call
// reports and the page's timers do to it, the commands they send, the texts the page shows and the
// record each ended call leaves. The page wires its widgets, timers and sounds to this class
// through CallRules::View and runs the CardJobs it returns like any other card work.
//
// States: 0 idle (also while an outgoing call is being dialled, until the far end answers);
// 1 outgoing call connected; 2 incoming call connected; 4 an incoming call rings.
//
// A call is open from the moment it exists (the card took the dial, or "CNI:" reported a ringing
// call, or "VOICE CALL : BEGIN" came) until it ends: "VOICE CALL : END", "MISSED_CALL :", the
// rejection of a ringing call with Hang up, or CardGone(). An ended call leaves exactly one record;
// an end report for a call that has already ended (the card sends "VOICE CALL : END" and then
// "MISSED_CALL :" after a rejection) does nothing. The page is idle (state 0) as soon as a call has
// ended; for three seconds it still shows how the call ended (timer 3), unless a new call comes.
//
// The card work of an event is decided when its job runs, in the order the jobs run, so events
// that wait behind other card work see the state that work left. The object must outlive the jobs
// it returns. Every command with a field comes from CommandBuilder.
//
// Plain C++: no Qt.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "CallHistory.h"
#include "Seams.h"
#include "Steps.h"
#include "TimeText.h"

namespace orvik {

// The texts of the number display.
inline constexpr std::string_view kPhoneIdleText = "j6";
inline constexpr std::string_view kCallOutText = "Call:%s";
inline constexpr std::string_view kConnectedText = "Connect to object";
inline constexpr std::string_view kCallEndedText = "Phone is offline";
inline constexpr std::string_view kMissedCallText = "Missed Call:\r\n%s";
inline constexpr std::string_view kIncomingCallText = "Incoming Call:\r\n%s";
inline constexpr std::string_view kUnknownCallerText = "Unkown Number";

// The commands of a call that carry no field.
inline constexpr std::string_view kAnswerCommand = "AT$QCCAV";
inline constexpr std::string_view kHangUpCommand = "AT+CHV0";
inline constexpr int kHangUpTries = 5;
inline constexpr std::chrono::milliseconds kAfterLevelReportsOff{100};
inline constexpr std::chrono::milliseconds kAfterKeyTone{100};

// The call timer and the end display's timer, and the clock's period.
inline constexpr std::chrono::milliseconds kCallTimerPeriod{1000};
inline constexpr std::chrono::milliseconds kEndDisplayTime{3000};
inline constexpr std::chrono::milliseconds kClockPeriod{1000};

// The handset volume: steps 0 to 4 and the picture of each.
inline constexpr int kMinVolume = 0;
inline constexpr int kMaxVolume = 4;
inline constexpr int kDefaultVolume = 4;
// The picture (206 to 210) of a volume step; 0 outside 0 to 4.
int VolumePicture(int level);

// The caller's number in a unit holding "CNI:": the run of 0-9 * # + that follows the first "CNI:"
// (blanks after the colon are skipped); whatever follows the run is not part of it. Empty when
// there is no "CNI:" or no such run, or when the run is longer than a dialled number may be.
std::string CallerNumber(std::string_view unitText);

// An ended call, as the page passes it on to the history and the Record page.
struct EndedCall {
  std::string record;    // the CallRecord text
  CallKind kind = CallKind::In;
  std::string duration;  // Latest Call: the duration field (empty when the call never connected)

  bool operator==(const EndedCall&) const = default;
};

class CallRules {
 public:
  // What the page does for the rules.
  class View {
   public:
    virtual ~View() = default;
    virtual void ShowNumber(const std::string& text) = 0;  // the number display (1040)
    virtual void ShowCallTime(const std::string& text) = 0;  // the call timer display (1004)
    virtual void ShowClock(const std::string& text) = 0;     // the clock display (1002)
    virtual void ShowVolume(int level) = 0;                  // 1132 and its picture
    virtual void StartRing() = 0;                            // the ring sound, looping
    virtual void StopRing() = 0;
    virtual void StartCallTimer() = 0;  // timer 2: CallTimerTick() every kCallTimerPeriod
    virtual void StopCallTimer() = 0;
    virtual void StartEndTimer() = 0;   // timer 3: EndTimerFired() once, kEndDisplayTime from now
    virtual void StopEndTimer() = 0;
    virtual void ShowPhonePage() = 0;
    // A call ended: append its record to the history, update the voice figures and save both.
    virtual void CallEnded(const EndedCall& call) = 0;
  };

  using NameLookup = std::function<std::string(const std::string&)>;

  // lookupName gives the contact's name for a number. volumeLevel is the stored VolumeLevel;
  // anything but "0" to "4" starts at 4 (the setting itself is left as it is).
  CallRules(View& view, const IClock& clock, NameLookup lookupName, std::string_view volumeLevel = "4");

  CallRules(const CallRules&) = delete;
  CallRules& operator=(const CallRules&) = delete;

  // Page start: the idle texts and the stored volume on the displays. Nothing is sent: the
  // volume's command goes out with ApplyVolume() once the card is ready.
  void Start();
  // "AT+VOL=<level>" for the level shown.
  CardJob ApplyVolume();
  // The volume buttons: the level moves within 0 to 4, is shown, and its command is sent; at the
  // end of the range nothing happens (an empty job).
  CardJob VolumeDown();
  CardJob VolumeUp();

  // A keypad key "0"-"9", "*", "#": shown at once in every state; in a connected outgoing call
  // its tone is sent. A key tone never changes the number the call's record keeps.
  CardJob KeyPress(char key);
  // Clear: drops the last typed character, when idle.
  void Clear();
  // Dial: from idle with a number typed, dials it; while a call rings, answers it.
  CardJob Dial();
  // Hang up: "AT+CHV0" until "OK", at most 5 times; a ringing call not yet answered is rejected
  // and recorded as missed. Otherwise the end comes with the card's "VOICE CALL : END".
  CardJob HangUp();
  // The call history and the phonebook ask for a dial. Only from idle with no call open, and only
  // a dialable number: then the number is shown, the Phone page brought up, and the dial is made
  // at the next clock tick. False (nothing changes) otherwise.
  bool RequestDial(const std::string& number);

  // A unit holding "VOICE CALL : BEGIN", "VOICE CALL : END", "MISSED_CALL :" or "CNI:".
  CardJob OnCallReport(std::string unitText);

  // Timer 1: the clock, and a dial asked for with RequestDial (it only ever dials, never answers).
  CardJob ClockTick();
  // Timer 2: the call's time.
  void CallTimerTick();
  // Timer 3: the end display is over.
  void EndTimerFired();

  // The card was pulled out or the dial-up took its port: a call that was open has ended (no
  // command can reach the card) and is recorded as ended; the page is idle.
  void CardGone();

  int State() const { return state_; }
  bool Outgoing() const { return outgoing_; }
  bool Answered() const { return answered_; }
  bool DialPending() const { return dialPending_; }
  bool CallOpen() const { return callOpen_; }
  // Idle: state 0 and no call open, nor one being dialled.
  bool Idle() const { return state_ == 0 && !callOpen_ && !dialling_; }
  // The number the call's record keeps, and what the number display shows of the typed keys.
  const std::string& CallNumber() const { return callNumber_; }
  const std::string& Typed() const { return typed_; }
  std::optional<std::chrono::system_clock::time_point> StartTime() const { return startTime_; }
  const std::string& DurationText() const { return durationText_; }
  int VolumeLevel() const { return volume_; }

 private:
  CardJob CallReport(std::string unitText, std::uint64_t epoch);
  CardJob DialOrAnswer(std::uint64_t epoch);
  CardJob SendKeyTone(char key, std::uint64_t epoch);
  CardJob DialOut(std::uint64_t epoch);
  CardJob Answer(std::uint64_t epoch);
  CardJob HangUpJob(std::uint64_t epoch);
  CardJob SendVolume(int level);
  // The call begins ("VOICE CALL : BEGIN", or the answer's reply that holds it).
  CardJob BeginCall(std::uint64_t epoch);
  CardJob RingingCall(std::string number, std::uint64_t epoch);
  CardJob EndReport(std::uint64_t epoch);
  CardJob MissedReport(std::uint64_t epoch);
  CardJob LevelReportsOn();

  // Writes the record of the open call and resets it; the page is idle afterwards.
  void EndCall();
  void ShowTypedOrIdle();
  std::string CallerName(const std::string& number) const;
  void SetRinging(bool ringing);

  View& view_;
  const IClock& clock_;
  NameLookup lookupName_;

  int state_ = 0;
  bool outgoing_ = false;
  bool answered_ = false;
  bool dialPending_ = false;
  bool callOpen_ = false;
  bool dialling_ = false;  // a dial's commands are being sent
  bool ringing_ = false;
  bool blink_ = true;
  std::string callNumber_;
  std::string typed_;
  std::optional<std::chrono::system_clock::time_point> startTime_;
  std::string durationText_;
  int volume_ = kDefaultVolume;
  // Moves on whenever CardGone() ends a call, so that a job that was waiting on the card when it
  // went away does not carry on with a call that no longer exists.
  std::uint64_t epoch_ = 0;
};

}  // namespace orvik
