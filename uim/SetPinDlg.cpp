/*
 * Builds the "UIM Settings" page: four group boxes of password edits, two radios and OK buttons,
 * laid out two by two under a warning label. An OK button only snapshots every edit into the
 * PinActions object and records the pending action. Nothing goes to the card until Apply hands
 * that action to jobs_ as a card job. PinActions reports control changes through
 * onControlsChanged, and ShowControls mirrors them onto the widgets. Its verify callbacks are
 * forwarded to the page's own onPinVerified and onPukVerified. The expected order is a group's OK
 * first, then Apply.
 */
#include "SetPinDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "QtText.h"
#include "SkinImages.h"

namespace orvik {
namespace {

// Codes are at most 8 digits; the edits take a few more so that a slip is reported, not cut off.
constexpr int kCodeMaxLength = 16;

// Text is masked, the control number is attached, and input is capped at kCodeMaxLength. The
// parent widget owns the edit.
QLineEdit* MakeCodeEdit(int id, const QString& accessibleName, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  SetControlId(edit, id);
  edit->setEchoMode(QLineEdit::Password);
  edit->setMaxLength(kCodeMaxLength);
  edit->setAccessibleName(accessibleName);
  return edit;
}

QLabel* MakeLabel(const QString& text, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // The buddy ties the label to its edit, so the label's shortcut and accessibility point at the
  // field.
  label->setBuddy(buddy);
  return label;
}

QPushButton* MakeOk(int id, const QString& accessibleName, QWidget* parent) {
  auto* button = new QPushButton(QStringLiteral("OK"), parent);
  SetControlId(button, id);
  button->setAccessibleName(accessibleName);
  // With autoDefault off, the button is not made the default button when it takes focus.
  button->setAutoDefault(false);
  return button;
}

// Keeps a group's rows together in the middle of its box, however tall the page makes it.
void CenterIn(QGroupBox* box, QGridLayout* grid) {
  // Equal stretches above and below share out the spare height, so the grid keeps its natural size
  // in the middle.
  auto* column = new QVBoxLayout(box);
  column->addStretch(1);
  column->addLayout(grid);
  column->addStretch(1);
}

// Two labelled code edits, the group's "OK" beside the second.
void LayOutTwoCodes(QGroupBox* box, QLabel* firstLabel, QLineEdit* first, QLabel* secondLabel, QLineEdit* second,
                    QPushButton* ok) {
  // Column 1 stretches, so the edits widen with the page. The OK button sits in column 2 of the
  // second row.
  auto* grid = new QGridLayout;
  grid->addWidget(firstLabel, 0, 0);
  grid->addWidget(first, 0, 1);
  grid->addWidget(secondLabel, 1, 0);
  grid->addWidget(second, 1, 1);
  grid->addWidget(ok, 1, 2);
  grid->setColumnStretch(1, 1);
  CenterIn(box, grid);
}

// Takes the edit's text as UTF-8. Nothing is filtered here; the lock-command builders refuse
// anything but the right number of digits.
std::string Taken(const QLineEdit* edit) { return edit->text().toStdString(); }

}  // namespace

CSetPinDlg::CSetPinDlg(ICardJobs& jobs, IUserPrompts& prompts, QWidget* parent)
    : QWidget(parent), jobs_(jobs), actions_(prompts) {
  setWindowTitle(QStringLiteral("UIM Settings"));

  auto* warning = new QLabel(ToQString(kPinWarningText), this);
  warning->setWordWrap(true);

  // "Verify": the PIN edit, which "Settings" uses too.
  auto* verifyBox = new QGroupBox(QStringLiteral("Verify"), this);
  // The single PIN edit serves both "Verify" and "Settings", which is why ControlsFor enables it
  // in both cases.
  pinEdit_ = MakeCodeEdit(pin_ids::kPinEdit, QStringLiteral("PIN"), verifyBox);
  pinLabel_ = MakeLabel(QStringLiteral("PIN"), pinEdit_, verifyBox);
  verifyOk_ = MakeOk(pin_ids::kVerifyOk, QStringLiteral("Verify PIN"), verifyBox);
  auto* verifyLayout = new QGridLayout;
  verifyLayout->addWidget(pinLabel_, 0, 0);
  verifyLayout->addWidget(pinEdit_, 0, 1);
  verifyLayout->addWidget(verifyOk_, 1, 2);
  verifyLayout->setColumnStretch(1, 1);
  CenterIn(verifyBox, verifyLayout);

  auto* settingsBox = new QGroupBox(QStringLiteral("Settings"), this);
  openPin_ = new QRadioButton(QStringLiteral("Open  PIN"), settingsBox);
  SetControlId(openPin_, pin_ids::kOpenPin);
  closePin_ = new QRadioButton(QStringLiteral("Close PIN"), settingsBox);
  SetControlId(closePin_, pin_ids::kClosePin);
  settingsOk_ = MakeOk(pin_ids::kSettingsOk, QStringLiteral("Switch the PIN lock"), settingsBox);
  auto* settingsLayout = new QGridLayout;
  settingsLayout->addWidget(openPin_, 0, 0);
  settingsLayout->addWidget(closePin_, 0, 1);
  settingsLayout->addWidget(settingsOk_, 1, 2);
  settingsLayout->setColumnStretch(1, 1);
  CenterIn(settingsBox, settingsLayout);

  auto* changeBox = new QGroupBox(QStringLiteral("Change PIN"), this);
  oldPinEdit_ = MakeCodeEdit(pin_ids::kOldPinEdit, QStringLiteral("Old PIN"), changeBox);
  oldPinLabel_ = MakeLabel(QStringLiteral("Old PIN"), oldPinEdit_, changeBox);
  newPinEdit_ = MakeCodeEdit(pin_ids::kNewPinEdit, QStringLiteral("New PIN"), changeBox);
  newPinLabel_ = MakeLabel(QStringLiteral("New PIN"), newPinEdit_, changeBox);
  changeOk_ = MakeOk(pin_ids::kChangeOk, QStringLiteral("Change PIN"), changeBox);
  LayOutTwoCodes(changeBox, oldPinLabel_, oldPinEdit_, newPinLabel_, newPinEdit_, changeOk_);

  auto* pukBox = new QGroupBox(QStringLiteral("PUK function"), this);
  pukEdit_ = MakeCodeEdit(pin_ids::kPukEdit, QStringLiteral("PUK"), pukBox);
  pukLabel_ = MakeLabel(QStringLiteral("PUK"), pukEdit_, pukBox);
  // Two edits on the page are labelled "New PIN"; the accessible name tells this one apart.
  pukNewPinEdit_ = MakeCodeEdit(pin_ids::kPukNewPinEdit, QStringLiteral("New PIN after PUK"), pukBox);
  pukNewPinLabel_ = MakeLabel(QStringLiteral("New PIN"), pukNewPinEdit_, pukBox);
  pukOk_ = MakeOk(pin_ids::kPukOk, QStringLiteral("Unblock with the PUK"), pukBox);
  LayOutTwoCodes(pukBox, pukLabel_, pukEdit_, pukNewPinLabel_, pukNewPinEdit_, pukOk_);

  auto* groups = new QGridLayout;
  groups->addWidget(verifyBox, 0, 0);
  groups->addWidget(settingsBox, 0, 1);
  groups->addWidget(changeBox, 1, 0);
  groups->addWidget(pukBox, 1, 1);
  groups->setColumnStretch(0, 1);
  groups->setColumnStretch(1, 1);

  auto* page = new QVBoxLayout(this);
  page->addWidget(warning);
  page->addLayout(groups, 1);

  // The radios choose which way "Settings" switches the lock.
  connect(openPin_, &QRadioButton::clicked, this, [this] { actions_.lockChoice = LockChoice::Open; });
  connect(closePin_, &QRadioButton::clicked, this, [this] { actions_.lockChoice = LockChoice::Close; });
  // The OK buttons only record their action, and each new press replaces the one pending before.
  // The card is reached only through Apply.
  connect(settingsOk_, &QPushButton::clicked, this, [this] { Choose(PinAction::LockOnOff); });
  connect(verifyOk_, &QPushButton::clicked, this, [this] { Choose(PinAction::Verify); });
  connect(pukOk_, &QPushButton::clicked, this, [this] { Choose(PinAction::Unblock); });
  connect(changeOk_, &QPushButton::clicked, this, [this] { Choose(PinAction::ChangePin); });

  // Until SetState is called, ShowControls shows the default PinControls: every control disabled
  // and "Close PIN" checked.
  actions_.onControlsChanged = [this](const PinControls& controls) { ShowControls(controls); };
  actions_.onPinVerified = [this] {
    if (onPinVerified) onPinVerified();
  };
  actions_.onPukVerified = [this] {
    if (onPukVerified) onPukVerified();
  };
  ShowControls(actions_.Controls());
}

void CSetPinDlg::SetState(PinPageState state) { actions_.SetState(state); }

void CSetPinDlg::Apply() {
  // Without a pending action, nothing runs. The job refers to actions_, so this page must outlive
  // it.
  if (actions_.HasPendingAction()) jobs_.RunCardJob(actions_.Apply());
}

// All five edits are copied, not just the chosen group's. The action runs with the texts as they
// stood at this press, and later typing counts only after another press.
void CSetPinDlg::Choose(PinAction action) {
  actions_.pin = Taken(pinEdit_);
  actions_.oldPin = Taken(oldPinEdit_);
  actions_.newPin = Taken(newPinEdit_);
  actions_.puk = Taken(pukEdit_);
  actions_.pukNewPin = Taken(pukNewPinEdit_);
  actions_.pending = action;
}

// Checked state follows lockChoice, and each group is enabled or disabled as a whole, labels
// included. For example, PukEntry leaves only the PUK box usable, with "Open PIN" checked.
void CSetPinDlg::ShowControls(const PinControls& c) {
  openPin_->setEnabled(c.openPin);
  closePin_->setEnabled(c.closePin);
  openPin_->setChecked(c.lockChoice == LockChoice::Open);
  closePin_->setChecked(c.lockChoice == LockChoice::Close);
  pinLabel_->setEnabled(c.pinEdit);
  pinEdit_->setEnabled(c.pinEdit);
  settingsOk_->setEnabled(c.settingsOk);
  verifyOk_->setEnabled(c.verifyOk);
  for (QWidget* w : {static_cast<QWidget*>(oldPinLabel_), static_cast<QWidget*>(oldPinEdit_),
                     static_cast<QWidget*>(newPinLabel_), static_cast<QWidget*>(newPinEdit_),
                     static_cast<QWidget*>(changeOk_)}) {
    w->setEnabled(c.changeGroup);
  }
  for (QWidget* w : {static_cast<QWidget*>(pukLabel_), static_cast<QWidget*>(pukEdit_),
                     static_cast<QWidget*>(pukNewPinLabel_), static_cast<QWidget*>(pukNewPinEdit_),
                     static_cast<QWidget*>(pukOk_)}) {
    w->setEnabled(c.pukGroup);
  }
}

}  // namespace orvik
