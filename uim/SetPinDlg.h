// The "UIM Settings" page of the settings sheet: verify the PIN when the card asks for it, unblock
// the card with the PUK, switch the PIN lock on or off and change the PIN. Each group's "OK"
// chooses the action; the sheet's "Apply" carries it out. The rules are PinActions'; this page only
// hands its texts over and shows the controls it is told to.
#pragma once

#include <QWidget>

#include <functional>

#include "PinPageState.h"
#include "PinRules.h"
#include "Seams.h"
#include "UserPrompts.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace orvik {

class CSetPinDlg : public QWidget {
  Q_OBJECT

 public:
  CSetPinDlg(ICardJobs& jobs, IUserPrompts& prompts, QWidget* parent = nullptr);

  // Called by the start-up sequence with the card's lock state.
  void SetState(PinPageState state);
  bool HasPendingAction() const { return actions_.HasPendingAction(); }
  // The settings sheet's "Apply": hands the pending action to the card's runner.
  void Apply();

  const PinActions& Actions() const { return actions_; }

  // After "PIN had verified!": the main window shows the Internet page and resumes the start-up.
  std::function<void()> onPinVerified;
  // After "PUK had verified!": likewise.
  std::function<void()> onPukVerified;

 private:
  void Choose(PinAction action);
  void ShowControls(const PinControls& controls);

  ICardJobs& jobs_;
  PinActions actions_;

  QLabel* pinLabel_ = nullptr;
  QLineEdit* pinEdit_ = nullptr;
  QPushButton* verifyOk_ = nullptr;
  QRadioButton* openPin_ = nullptr;
  QRadioButton* closePin_ = nullptr;
  QPushButton* settingsOk_ = nullptr;
  QLabel* oldPinLabel_ = nullptr;
  QLineEdit* oldPinEdit_ = nullptr;
  QLabel* newPinLabel_ = nullptr;
  QLineEdit* newPinEdit_ = nullptr;
  QPushButton* changeOk_ = nullptr;
  QLabel* pukLabel_ = nullptr;
  QLineEdit* pukEdit_ = nullptr;
  QLabel* pukNewPinLabel_ = nullptr;
  QLineEdit* pukNewPinEdit_ = nullptr;
  QPushButton* pukOk_ = nullptr;
};

}  // namespace orvik
