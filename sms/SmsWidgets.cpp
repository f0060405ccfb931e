/*
 * Builds the message pages' yellow controls and their clock. Each factory creates a Qt edit owned
 * by the parent, tags it with a control id, styles it with no background of its own and places it
 * at the given rectangle. The clock label shows fixed text until its one-second timer first fires.
 */
#include "SmsWidgets.h"

#include <chrono>


#include "QtText.h"
#include "SkinImages.h"
#include "TimeText.h"

namespace orvik {

QLineEdit* MakeClearField(QWidget* parent, int id, const QString& name, QRect where) {
  auto* field = new QLineEdit(parent);
  SetControlId(field, id);
  field->setObjectName(name);
  field->setAccessibleName(name);
  field->setReadOnly(true);
  field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: rgb(255, 255, 0); "
                                      "border: 1px solid rgba(255, 255, 255, 90); border-radius: 3px; }"));
  field->setGeometry(where);
  return field;
}

CClearEdit* MakeMessageEdit(QWidget* parent, int id, const QString& name, QRect where, bool readOnly) {
  auto* edit = new CClearEdit(parent);
  SetControlId(edit, id);
  // The object name is always "messageText", whatever name is passed, and the name reaches only
  // the accessible name.
  edit->setObjectName(QStringLiteral("messageText"));
  edit->setAccessibleName(name);
  edit->setReadOnly(readOnly);
  // Plain text only, so pasted rich text brings no formatting of its own.
  edit->setAcceptRichText(false);
  edit->setStyleSheet(QStringLiteral("QTextEdit { color: rgb(255, 255, 0); border: 1px solid rgba(255, 255, 255, 90); "
                                     "border-radius: 3px; }"));
  edit->setGeometry(where);
  return edit;
}

CSmsClock::CSmsClock(QWidget* parent, QRect where) : CColorLabel(parent) {
  SetControlId(this, 1002);
  setObjectName(QStringLiteral("clock"));
  setAccessibleName(QStringLiteral("Clock"));
  SetTextColor(kSkinYellow);
  SetBackgroundColor(kSkinBlue);
  setGeometry(where);
  SetText(QStringLiteral("2004/03/21 20:55"));
  timer_.setInterval(1000);
  // The timer is a member and the lambda's context is this label, so the connection ends with the
  // label.
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
  timer_.start();
}

void CSmsClock::Tick() {
  SetText(ToQString(ClockText(std::chrono::system_clock::now(), blink_)));
  // Flipping after use alternates the flag on successive ticks: the first tick gets true, the next
  // false, and so on.
  blink_ = !blink_;
}

}  // namespace orvik
