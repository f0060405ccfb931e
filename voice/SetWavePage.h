// The "Voice" page of the Settings sheet: the ring of an incoming call and the sound of a new
// message, each the program's own sound ("Default") or a chosen file ("Select"). Its values take
// effect at once for the running program; the sheet's "Apply" makes them the stored settings.
// The stored styles and paths are kept as stored and checked where they are used: a style that is
// not "1" or "2" plays as the default, and a path that is not a usable sound file path is not played.
#pragma once

#include <string>

#include <QWidget>

#include "Seams.h"
#include "Settings.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace orvik {

namespace set_wave_ids {
inline constexpr int kPage = 301;
inline constexpr int kRingDefault = 1117;
inline constexpr int kRingSelect = 1118;
inline constexpr int kRingDefaultListen = 1098;
inline constexpr int kRingPath = 1052;
inline constexpr int kRingListen = 1121;
inline constexpr int kRingChoose = 1122;
inline constexpr int kMessageDefault = 1126;
inline constexpr int kMessageSelect = 1127;
inline constexpr int kMessagePath = 1119;
inline constexpr int kMessageListen = 1130;
inline constexpr int kMessageChoose = 1133;
}  // namespace set_wave_ids

class CSetWavePage : public QWidget {
 public:
  // `settings` must outlive the page. `dataDir` is the program's data directory (ProgramDataDir(),
  // holding "Sound/Phone/" and "Sound/Sms/"); empty: there are no default sounds. `sound` and
  // `chooser` may be null: Listen and "..." then do nothing.
  CSetWavePage(AppSettings& settings, const std::string& dataDir, ISound* sound, IFileChooser* chooser,
               QWidget* parent = nullptr);

  // An incoming call: loops the default ring (style other than "2") or the chosen ring file until
  // StopSound().
  void PlayRing();
  // Stops whatever plays (on answer, hang-up, and before Apply).
  void StopSound();
  // A new message: the chosen message sound once for style "2", nothing otherwise.
  void PlayMessageSound();
  // The Settings sheet's "Apply": stops the sound and stores the four values.
  void Apply();

  const std::string& RingStyle() const { return ringStyle_; }
  const std::string& RingPath() const { return ringPath_; }
  const std::string& DefaultRingPath() const { return defaultRingPath_; }
  const std::string& MessageStyle() const { return messageStyle_; }
  const std::string& MessagePath() const { return messagePath_; }
  // Where "..." starts: "<data dir>/Sound/Phone/" and "<data dir>/Sound/Sms/".
  std::string RingFolder() const;
  std::string MessageFolder() const;

  QRadioButton* RingDefaultRadio() const { return ringDefault_; }
  QRadioButton* RingSelectRadio() const { return ringSelect_; }
  QPushButton* RingDefaultListenButton() const { return ringDefaultListen_; }
  QLineEdit* RingEdit() const { return ringEdit_; }
  QPushButton* RingListenButton() const { return ringListen_; }
  QPushButton* RingChooseButton() const { return ringChoose_; }
  QRadioButton* MessageDefaultRadio() const { return messageDefault_; }
  QRadioButton* MessageSelectRadio() const { return messageSelect_; }
  QLineEdit* MessageEdit() const { return messageEdit_; }
  QPushButton* MessageListenButton() const { return messageListen_; }
  QPushButton* MessageChooseButton() const { return messageChoose_; }

 private:
  void ShowValues();
  void PlayOnce(const std::string& path);
  void ChooseRing();
  void ChooseMessage();

  AppSettings& settings_;
  ISound* sound_;
  IFileChooser* chooser_;
  std::string soundDir_;
  std::string ringStyle_;
  std::string ringPath_;
  std::string defaultRingPath_;
  std::string messageStyle_;
  std::string messagePath_;
  QRadioButton* ringDefault_ = nullptr;
  QRadioButton* ringSelect_ = nullptr;
  QPushButton* ringDefaultListen_ = nullptr;
  QLineEdit* ringEdit_ = nullptr;
  QPushButton* ringListen_ = nullptr;
  QPushButton* ringChoose_ = nullptr;
  QRadioButton* messageDefault_ = nullptr;
  QRadioButton* messageSelect_ = nullptr;
  QLineEdit* messageEdit_ = nullptr;
  QPushButton* messageListen_ = nullptr;
  QPushButton* messageChoose_ = nullptr;
};

}  // namespace orvik
