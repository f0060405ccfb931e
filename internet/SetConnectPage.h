// The "Connect setting" page of the Settings sheet: the dial-up call number, user name and
// password. The values in the edits are the ones the next connection dials, from the first key
// typed; the sheet's "Apply" makes them the stored settings.
#pragma once

#include <functional>
#include <string>

#include <QWidget>

#include "Settings.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace orvik {

namespace set_connect_ids {
inline constexpr int kPage = 303;
inline constexpr int kUserName = 1095;
inline constexpr int kPassword = 1096;
inline constexpr int kCallNumber = 1097;
inline constexpr int kDefaultSetting = 1098;
}  // namespace set_connect_ids

class CSetConnectPage : public QWidget {
  Q_OBJECT

 public:
  // Takes the three values from the settings, which must outlive the page (Apply writes them back).
  explicit CSetConnectPage(AppSettings& settings, QWidget* parent = nullptr);

  // The values to dial with now: what the edits hold, applied or not.
  const std::string& CallNumber() const { return callNumber_; }
  const std::string& UserName() const { return userName_; }
  const std::string& Password() const { return password_; }

  // "Default setting": "#777", "j6", "j6" in all three edits.
  void SetDefaults();
  // The Settings sheet's "Apply": the three values become the stored settings.
  void Apply();

  // Called after any of the three values changed.
  std::function<void()> onChanged;

  QLineEdit* CallNumberEdit() const { return numberEdit_; }
  QLineEdit* UserNameEdit() const { return userEdit_; }
  QLineEdit* PasswordEdit() const { return passwordEdit_; }
  QPushButton* DefaultButton() const { return default_; }
  // The line under the edits that says what the card or the dial-up would refuse ("" when all is well).
  QString Hint() const;

 private:
  void TakeValues();
  void ShowHint();

  AppSettings& settings_;
  std::string callNumber_;
  std::string userName_;
  std::string password_;
  QLineEdit* numberEdit_ = nullptr;
  QLineEdit* userEdit_ = nullptr;
  QLineEdit* passwordEdit_ = nullptr;
  QPushButton* default_ = nullptr;
  QLabel* hint_ = nullptr;
};

}  // namespace orvik
