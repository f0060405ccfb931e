// The Phone page: the keypad, the call buttons, the volume and the three displays. It wires its
// widgets, the keyboard, its three timers and the ring to CallRules; the card work of the buttons,
// keys, timers and the card's call reports runs through the window's ICardJobs, after whatever
// talks to the card now.
#pragma once

#include <functional>
#include <string>

#include <QLabel>
#include <QTimer>

#include "CallRules.h"
#include "ColorLabel.h"
#include "Seams.h"
#include "SkinButton.h"
#include "SkinPage.h"

namespace orvik {

class CSetWavePage;

namespace phone_ids {
inline constexpr int kPage = 253;
inline constexpr int kFirstKey = 1005;  // 1005-1013 "1"-"9", 1014 "*", 1015 "0", 1016 "#"
inline constexpr int kLastKey = 1016;
inline constexpr int kDial = 1017;
inline constexpr int kHangUp = 1023;
inline constexpr int kClear = 1025;
inline constexpr int kVolumeDown = 1129;
inline constexpr int kVolumeUp = 1130;
inline constexpr int kVolumeText = 1132;
inline constexpr int kVolumePicture = 1151;
inline constexpr int kNumber = 1040;
inline constexpr int kClock = 1002;
inline constexpr int kCallTime = 1004;
}  // namespace phone_ids

class CPhonePage : public CSkinPage, public ICallReceiver, private CallRules::View {
 public:
  struct Services {
    // The time of the calls and of the clock; null: the system clock.
    const IClock* clock = nullptr;
    // The contact's name for a number; empty: every caller is "Unknown name".
    CallRules::NameLookup lookupName;
    // The stored VolumeLevel ("0" to "4"; anything else starts at 4).
    std::string volumeLevel = "4";
    // The ring: through the Voice settings page when given (its chosen ring), else looped from
    // ringPath through `sound`. Both null: no ring. Each must outlive the page.
    CSetWavePage* ringSettings = nullptr;
    ISound* sound = nullptr;
    std::string ringPath;
  };

  // `jobs` runs the page's card work and must outlive the page.
  CPhonePage(ICardJobs& jobs, Services services, QWidget* parent = nullptr);
  ~CPhonePage() override;

  // The card is ready: the stored volume's command goes out.
  void Start();

  // ICallReceiver: "VOICE CALL : BEGIN", "VOICE CALL : END", "MISSED_CALL :" or "CNI:".
  CardJob OnCallReport(std::string unitText) override;
  // The call history and the phonebook ask for a dial: only from idle, and only a dialable
  // number; the dial goes out at the next clock tick. False when refused.
  bool RequestDial(const std::string& number);
  // The card was pulled out or the dial-up took its port: an open call is recorded as ended.
  void CardGone();
  // No call open, none ringing or being dialled (the dial-up may take the port).
  bool IsIdle() const { return rules_.Idle(); }
  bool CallOpen() const { return rules_.CallOpen(); }

  // A call ended (the window appends it to the history and the Record page).
  std::function<void(const EndedCall&)> onCallEnded;
  // A ringing call or a dial asked for by another page brings the Phone page up.
  std::function<void()> showPhonePage;
  // The volume buttons changed the level (the window stores it as VolumeLevel).
  std::function<void(int)> onVolumeChanged;

  QLabel* StatusPicture() const { return picture_; }
  QString NumberText() const { return number_->Text(); }
  QString ClockText() const { return clock_->Text(); }
  QString CallTimeText() const { return callTime_->Text(); }
  QString VolumeText() const { return volumeText_->text(); }
  // The resource number of the volume picture shown.
  int VolumePictureId() const { return volumePictureId_; }
  const CallRules& Rules() const { return rules_; }
  const QTimer& ClockTimer() const { return clockTimer_; }
  const QTimer& CallTimer() const { return callTimer_; }
  const QTimer& EndTimer() const { return endTimer_; }

  // The buttons' actions, as a click or the keyboard runs them.
  void PressKey(char key);
  void PressDial();
  void PressClear();
  void PressHangUp();
  void PressVolumeDown();
  void PressVolumeUp();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  // CallRules::View
  void ShowNumber(const std::string& text) override;
  void ShowCallTime(const std::string& text) override;
  void ShowClock(const std::string& text) override;
  void ShowVolume(int level) override;
  void StartRing() override;
  void StopRing() override;
  void StartCallTimer() override;
  void StopCallTimer() override;
  void StartEndTimer() override;
  void StopEndTimer() override;
  void ShowPhonePage() override;
  void CallEnded(const EndedCall& call) override;

  CSkinButton* MakeButton(int id, int firstImage, const QString& name, const QString& tip, QRect where);
  // A key of the keyboard: true when the page handles (or swallows) it.
  bool HandleKey(QKeyEvent* event, bool pressed);
  void Run(CardJob job);
  void VolumeChanged(int before);

  ICardJobs& jobs_;
  SystemClock systemClock_;
  CSetWavePage* ringSettings_;
  ISound* sound_;
  std::string ringPath_;
  CallRules rules_;
  int volumePictureId_ = 0;

  QLabel* picture_ = nullptr;
  CColorLabel* number_ = nullptr;
  CColorLabel* clock_ = nullptr;
  CColorLabel* callTime_ = nullptr;
  QLabel* volumeText_ = nullptr;
  QLabel* volumePicture_ = nullptr;
  QTimer clockTimer_;  // 1: the clock, every second, and a dial asked for by another page
  QTimer callTimer_;   // 2: the call's time, every second while a call is connected
  QTimer endTimer_;    // 3: how the call ended stays on show for three seconds
};

}  // namespace orvik
