// The "Message" page of the Settings sheet: how a new message is announced. Its two values live
// while the program runs and are not stored; a click changes them at once.
#pragma once

#include <QWidget>

class QRadioButton;

namespace orvik {

namespace set_sms_ids {
inline constexpr int kPage = 300;
inline constexpr int kOnce = 1101;
inline constexpr int kThreeMinutes = 1102;
inline constexpr int kMessageBox = 1104;
inline constexpr int kPopup = 1106;
}  // namespace set_sms_ids

class CSetSmsPage : public QWidget {
 public:
  enum NotifyInterval { kIntervalOnce = 1, kIntervalThreeMinutes = 2 };
  // kDisplayMessageBox: a "New message!" box; kDisplayPopup: the window shows the Receive SMS page.
  enum NotifyDisplay { kDisplayMessageBox = 1, kDisplayPopup = 2 };

  explicit CSetSmsPage(QWidget* parent = nullptr);

  int Interval() const { return interval_; }
  int Display() const { return display_; }

  QRadioButton* OnceRadio() const { return once_; }
  QRadioButton* ThreeMinutesRadio() const { return threeMinutes_; }
  QRadioButton* PopupRadio() const { return popup_; }
  QRadioButton* MessageBoxRadio() const { return messageBox_; }

 private:
  int interval_ = kIntervalOnce;
  int display_ = kDisplayMessageBox;
  QRadioButton* once_ = nullptr;
  QRadioButton* threeMinutes_ = nullptr;
  QRadioButton* popup_ = nullptr;
  QRadioButton* messageBox_ = nullptr;
};

}  // namespace orvik
