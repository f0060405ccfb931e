/*
 * Builds the "Message" settings page: two boxed pairs of radio buttons that choose how a new
 * message is announced. One pair sets the notify interval and the other the display. The initial
 * checks mirror the member defaults, Once and Message Box. After that, only clicks write to
 * interval_ and display_, which Interval() and Display() report.
 */
#include "SetSmsPage.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

#include "SkinImages.h"

namespace orvik {
namespace ids = set_sms_ids;

namespace {

QRadioButton* MakeRadio(const QString& text, int id, const QString& accessibleName) {
  auto* radio = new QRadioButton(text);
  SetControlId(radio, id);
  radio->setAccessibleName(accessibleName);
  return radio;
}

QGroupBox* MakeGroup(const QString& title, QRadioButton* first, QRadioButton* second, QWidget* parent) {
  auto* box = new QGroupBox(title, parent);
  box->setAccessibleName(title);
  // A QButtonGroup is exclusive by default, so exactly one radio of each pair stays checked. The
  // two pairs do not affect each other.
  auto* group = new QButtonGroup(box);
  group->addButton(first);
  group->addButton(second);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(14, 10, 14, 10);
  row->setSpacing(24);
  row->addWidget(first);
  row->addWidget(second);
  row->addStretch(1);
  return box;
}

}  // namespace

CSetSmsPage::CSetSmsPage(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("Message"));
  setObjectName(QStringLiteral("messageSettingPage"));
  setAccessibleName(QStringLiteral("Message"));
  SetControlId(this, ids::kPage);

  once_ = MakeRadio(QStringLiteral("Once"), ids::kOnce, QStringLiteral("Notify once"));
  threeMinutes_ = MakeRadio(QStringLiteral("Three Minutes"), ids::kThreeMinutes,
                            QStringLiteral("Notify every three minutes"));
  popup_ = MakeRadio(QStringLiteral("Popup"), ids::kPopup, QStringLiteral("Show the Receive SMS page"));
  messageBox_ = MakeRadio(QStringLiteral("Message Box"), ids::kMessageBox, QStringLiteral("Show a message box"));

  auto* interval = MakeGroup(QStringLiteral("Notify Interval"), once_, threeMinutes_, this);
  auto* display = MakeGroup(QStringLiteral("Notify Display"), popup_, messageBox_, this);
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(12, 10, 12, 10);
  page->setSpacing(10);
  page->addWidget(interval);
  page->addWidget(display);
  page->addStretch(1);

  // setChecked does not emit clicked, so these lines only show the current values and never write
  // back to the fields.
  once_->setChecked(interval_ == kIntervalOnce);
  threeMinutes_->setChecked(interval_ == kIntervalThreeMinutes);
  messageBox_->setChecked(display_ == kDisplayMessageBox);
  popup_->setChecked(display_ == kDisplayPopup);
  // clicked fires on a user click or click(), and the field changes at once, with nothing stored.
  connect(once_, &QRadioButton::clicked, this, [this] { interval_ = kIntervalOnce; });
  connect(threeMinutes_, &QRadioButton::clicked, this, [this] { interval_ = kIntervalThreeMinutes; });
  connect(messageBox_, &QRadioButton::clicked, this, [this] { display_ = kDisplayMessageBox; });
  connect(popup_, &QRadioButton::clicked, this, [this] { display_ = kDisplayPopup; });
}

}  // namespace orvik
