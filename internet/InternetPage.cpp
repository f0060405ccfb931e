#include "InternetPage.h"

#include <QDateTime>

namespace orvik {
namespace {

CColorLabel* MakeLabel(QWidget* parent, int id, const QString& name, const QRect& where, int pointSize) {
  auto* label = new CColorLabel(parent);
  SetControlId(label, id);
  label->setObjectName(name);
  label->SetTextColor(kSkinYellow);
  QFont font = label->font();
  font.setPointSize(pointSize);
  label->setFont(font);
  label->setGeometry(where);
  return label;
}

}  // namespace

CInternetPage::CInternetPage(QWidget* parent) : CSkinPage(kInternetBackground, parent) {
  setObjectName(QStringLiteral("internetPage"));
  setAccessibleName(QStringLiteral("Internet"));

  clock_ = MakeLabel(this, 1002, QStringLiteral("clock"), kInternetClockLine, 12);
  clock_->setAccessibleName(QStringLiteral("Clock"));
  status_ = MakeLabel(this, 1040, QStringLiteral("status"), kInternetStatusLine, 13);
  status_->setAccessibleName(QStringLiteral("Status"));
  sessionTime_ = MakeLabel(this, 1004, QStringLiteral("sessionTime"), kInternetSessionLine, 12);
  sessionTime_->setAccessibleName(QStringLiteral("Session time"));
  status_->SetText(QStringLiteral("j6"));

  picture_ = AddStatusPicture(kInternetSignalSlot);

  connect_ = new CSkinButton(this);
  SetControlId(connect_, 1022);
  connect_->setObjectName(QStringLiteral("connect"));
  connect_->LoadBitmaps(124, 123, 122);
  connect_->setAccessibleName(QStringLiteral("Connect"));
  connect_->setToolTip(QStringLiteral("Connect"));
  connect_->setFixedSize(kInternetButtonSlot.size());
  connect_->move(kInternetButtonSlot.topLeft());

  clockTimer_.setInterval(1000);
  QObject::connect(&clockTimer_, &QTimer::timeout, this, [this] { Tick(); });
  clockTimer_.start();
  Tick();
}

void CInternetPage::SetStatusText(const QString& text) {
  status_->SetText(text);
  // The start-up sequence holds the UI thread between its steps: show the text now.
  status_->repaint();
}

QString CInternetPage::ClockText(const QDateTime& now, bool colon) {
  const QDate d = now.date();
  const QTime t = now.time();
  return QString::asprintf(colon ? "%d/%.2d/%.2d %.2d:%.2d" : "%d/%.2d/%.2d %.2d %.2d", d.year(), d.month(),
                           d.day(), t.hour(), t.minute());
}

void CInternetPage::Tick() {
  clock_->SetText(ClockText(QDateTime::currentDateTime(), colon_));
  colon_ = !colon_;
}

}  // namespace orvik
