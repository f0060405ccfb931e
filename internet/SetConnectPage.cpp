/*
 * Builds the dial-up settings page: three line edits filled from the stored settings, a red hint
 * label, and a button that fills in the defaults. A text change in any edit copies all three edits
 * into the page's own strings, refreshes the hint and calls onChanged, so the getters always give
 * the live values. Only Apply writes those values back into the settings object held by reference.
 */
#include "SetConnectPage.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "QtText.h"
#include "SkinImages.h"

namespace orvik {
namespace ids = set_connect_ids;

namespace {

// The parent owns the edit. Its text is set before the constructor connects textChanged, so
// filling it here never reaches TakeValues.
QLineEdit* MakeEdit(int id, const QString& accessibleName, const std::string& value, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  SetControlId(edit, id);
  edit->setAccessibleName(accessibleName);
  edit->setText(ToQString(value));
  return edit;
}

}  // namespace

// The members are copied from the settings before any widget exists, so the first Hint() at the
// end of the constructor checks the stored values.
CSetConnectPage::CSetConnectPage(AppSettings& settings, QWidget* parent)
    : QWidget(parent),
      settings_(settings),
      callNumber_(settings.phoneNumber),
      userName_(settings.userName),
      password_(settings.password) {
  setWindowTitle(QStringLiteral("Connect setting"));
  setObjectName(QStringLiteral("connectSettingPage"));
  setAccessibleName(QStringLiteral("Connect setting"));
  SetControlId(this, ids::kPage);

  auto* intro = new QLabel(
      QStringLiteral("The Internet page dials with these values as soon as they are typed; "
                     "Apply keeps them for the next start."),
      this);
  intro->setWordWrap(true);

  auto* box = new QGroupBox(QStringLiteral("Dial-up"), this);
  numberEdit_ = MakeEdit(ids::kCallNumber, QStringLiteral("Call number"), callNumber_, box);
  userEdit_ = MakeEdit(ids::kUserName, QStringLiteral("Username"), userName_, box);
  passwordEdit_ = MakeEdit(ids::kPassword, QStringLiteral("Password"), password_, box);
  passwordEdit_->setEchoMode(QLineEdit::Password);

  auto* form = new QFormLayout;
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  form->setHorizontalSpacing(16);
  form->setVerticalSpacing(10);
  form->addRow(QStringLiteral("Call number"), numberEdit_);
  form->addRow(QStringLiteral("Username"), userEdit_);
  form->addRow(QStringLiteral("Password"), passwordEdit_);

  hint_ = new QLabel(box);
  hint_->setObjectName(QStringLiteral("hint"));
  hint_->setWordWrap(true);
  hint_->setStyleSheet(QStringLiteral("color: rgb(176, 32, 32);"));
  hint_->setAccessibleName(QStringLiteral("Connect setting problems"));

  default_ = new QPushButton(QStringLiteral("Default setting"), box);
  SetControlId(default_, ids::kDefaultSetting);
  default_->setAccessibleName(QStringLiteral("Default setting"));
  default_->setAccessibleDescription(QStringLiteral("Call number #777, username j6, password j6"));
  // An auto-default button can become a dialog's default button and answer Enter; this one does
  // not.
  default_->setAutoDefault(false);

  auto* buttonRow = new QHBoxLayout;
  buttonRow->addStretch(1);
  buttonRow->addWidget(default_);

  auto* boxLayout = new QVBoxLayout(box);
  boxLayout->setContentsMargins(16, 14, 16, 12);
  boxLayout->addLayout(form);
  boxLayout->addWidget(hint_);
  boxLayout->addSpacing(4);
  boxLayout->addLayout(buttonRow);

  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(12, 10, 12, 10);
  page->addWidget(intro);
  page->addWidget(box);
  page->addStretch(1);

  // The stored values are kept byte for byte until an edit changes: only then are all three taken
  // from the edits.
  for (QLineEdit* edit : {numberEdit_, userEdit_, passwordEdit_}) {
    // TakeValues reads all three edits, so a change in one also rewrites the other two members
    // from their edits.
    connect(edit, &QLineEdit::textChanged, this, [this] { TakeValues(); });
  }
  connect(default_, &QPushButton::clicked, this, [this] { SetDefaults(); });
  // The hint shows at once when a stored value is one the card or the dial-up would refuse.
  ShowHint();
}

void CSetConnectPage::ShowHint() {
  const QString hint = Hint();
  hint_->setText(hint);
  // An empty hint hides the label, so no blank red line takes space under the form.
  hint_->setVisible(!hint.isEmpty());
}

void CSetConnectPage::TakeValues() {
  // The members change before ShowHint and onChanged run, so both see the new values.
  callNumber_ = numberEdit_->text().toStdString();
  userName_ = userEdit_->text().toStdString();
  password_ = passwordEdit_->text().toStdString();
  ShowHint();
  if (onChanged) onChanged();
}

void CSetConnectPage::SetDefaults() {
  // Each setText takes all three values again; after the last they are the defaults.
  numberEdit_->setText(ToQString(kDefaultPhoneNumber));
  userEdit_->setText(ToQString(kDefaultUserName));
  passwordEdit_->setText(ToQString(kDefaultPassword));
  // This call makes the values, the hint and onChanged follow the defaults whether or not the
  // setText calls above emitted textChanged.
  TakeValues();
}

void CSetConnectPage::Apply() {
  // Copies the members rather than the edits; they match, since every edit change has already gone
  // through TakeValues.
  settings_.phoneNumber = callNumber_;
  settings_.userName = userName_;
  settings_.password = password_;
}

QString CSetConnectPage::Hint() const {
  // Builds one sentence per refused value, joined by newlines. A bad number plus a bad password
  // gives two lines; nothing refused gives an empty string, which ShowHint takes as all well.
  QStringList problems;
  if (!IsDialableNumber(callNumber_)) {
    problems << QStringLiteral("The card cannot dial this call number: use 1 to 32 of the digits and *, # or +.");
  }
  if (!IsDialUpCredential(userName_)) {
    problems << QStringLiteral("The username must be at most 255 bytes, without control characters.");
  }
  if (!IsDialUpCredential(password_)) {
    problems << QStringLiteral("The password must be at most 255 bytes, without control characters.");
  }
  return problems.join(QLatin1Char('\n'));
}

}  // namespace orvik
