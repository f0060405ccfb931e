/*
 * Builds the phone screen over a skin background: three text displays, a twelve-key keypad with
 * Dial, Clear and Hang up beneath it, and a volume row. Presses from the buttons and from the
 * keyboard go to rules_, which holds the call logic; most of its answers are card jobs that Run
 * hands to jobs_. rules_ reports back through the page's view methods, which write the displays,
 * start and stop the ring, and start or stop the call and end timers. The clock timer runs from
 * construction, while Start must be called separately to apply the volume. The callbacks
 * onVolumeChanged, showPhonePage and onCallEnded are optional and skipped when unset.
 */
#include "PhonePage.h"

#include <QKeyEvent>

#include "SetWavePage.h"
#include "SkinImages.h"

namespace orvik {
namespace {

// The keypad's keys, left to right and top to bottom. A key's position i gives both its control id
// (kFirstKey + i) and its images, and HandleKey depends on '0' sitting at position 10.
constexpr char kKeys[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', '*', '0', '#'};

// The keypad: three columns of 64x40 keys in the keypad's well, the call buttons below them.
constexpr int kKeyLeft = 356;
constexpr int kKeyTop = 64;
constexpr int kKeyStepX = 72;
constexpr int kKeyStepY = 48;
constexpr QSize kKeySize{64, 40};
constexpr QSize kVolumeButtonSize{40, 32};

// For example, KeyRect(1, 3), the '0' key, has its top-left at (428, 208) and is 64x40. Row 4
// holds Dial, Clear and Hang up at y 256.
QRect KeyRect(int column, int row) {
  return {QPoint(kKeyLeft + column * kKeyStepX, kKeyTop + row * kKeyStepY), kKeySize};
}

CColorLabel* MakeDisplay(QWidget* parent, int id, const QString& name, const QString& accessible,
                         const QRect& where, int pointSize) {
  auto* label = new CColorLabel(parent);
  SetControlId(label, id);
  label->setObjectName(name);
  label->setAccessibleName(accessible);
  label->SetTextColor(kSkinYellow);
  label->SetBackgroundColor(kSkinBlue);
  QFont font = label->font();
  font.setPointSize(pointSize);
  label->setFont(font);
  label->setGeometry(where);
  return label;
}

// Gives the word used in the key's object name and accessible name: '*' gives "keyStar" and
// "Star", and a digit stays as it is.
QString KeyName(char key) {
  if (key == '*') return QStringLiteral("Star");
  if (key == '#') return QStringLiteral("Hash");
  return QString(QLatin1Char(key));
}

}  // namespace

CPhonePage::CPhonePage(ICardJobs& jobs, Services services, QWidget* parent)
    : CSkinPage(kPhoneBackground, parent),
      jobs_(jobs),
      ringSettings_(services.ringSettings),
      sound_(services.sound),
      ringPath_(std::move(services.ringPath)),
      rules_(*this, services.clock ? *services.clock : systemClock_, std::move(services.lookupName),
             services.volumeLevel) {
  SetPageTitle(QStringLiteral("phonePage"), QStringLiteral("Phone"));
  SetControlId(this, phone_ids::kPage);
  picture_ = AddStatusPicture();

  const QRect panel = kPhonePanel;
  number_ = MakeDisplay(this, phone_ids::kNumber, QStringLiteral("number"), QStringLiteral("Number"),
                        QRect(panel.left() + 16, panel.top() + 10, panel.width() - 32, 72), 13);
  clock_ = MakeDisplay(this, phone_ids::kClock, QStringLiteral("clock"), QStringLiteral("Clock"),
                       QRect(panel.left() + 16, panel.top() + 88, panel.width() - 32, 26), 12);
  callTime_ = MakeDisplay(this, phone_ids::kCallTime, QStringLiteral("callTime"), QStringLiteral("Call time"),
                          QRect(panel.left() + 16, panel.top() + 116, panel.width() - 32, 26), 12);

  for (int i = 0; i < 12; ++i) {
    const char key = kKeys[i];
    const QString name = KeyName(key);
    // Each button takes three consecutive images, so key i's images start at kPhoneKeyImages + 3 *
    // i.
    CSkinButton* button = MakeButton(phone_ids::kFirstKey + i, kPhoneKeyImages + 3 * i,
                                     QStringLiteral("key%1").arg(name), name, KeyRect(i % 3, i / 3));
    // key is captured by value, so each lambda presses its own character.
    QObject::connect(button, &QAbstractButton::clicked, this, [this, key] { PressKey(key); });
  }
  auto* dial = MakeButton(phone_ids::kDial, kPhoneDialImages, QStringLiteral("dial"), QStringLiteral("Dial / Answer"),
                          KeyRect(0, 4));
  QObject::connect(dial, &QAbstractButton::clicked, this, [this] { PressDial(); });
  auto* clear = MakeButton(phone_ids::kClear, kPhoneClearImages, QStringLiteral("clear"), QStringLiteral("Clear"),
                           KeyRect(1, 4));
  QObject::connect(clear, &QAbstractButton::clicked, this, [this] { PressClear(); });
  auto* hangUp = MakeButton(phone_ids::kHangUp, kPhoneHangUpImages, QStringLiteral("hangUp"),
                            QStringLiteral("Hang up"), KeyRect(2, 4));
  QObject::connect(hangUp, &QAbstractButton::clicked, this, [this] { PressHangUp(); });

  // The volume row under the displays: down, the picture, the level, up.
  const int rowTop = panel.bottom() + 20;
  // In the volume row, down sits at rowLeft (40 wide), the picture at +52 (64 wide), the level at
  // +124 (32 wide) and up at +164 (40 wide), so the row ends at +204. Starting 102 left of the
  // panel's centre puts the row's middle on that centre.
  const int rowLeft = panel.center().x() - 102;
  auto* down = MakeButton(phone_ids::kVolumeDown, kVolumeDownImages, QStringLiteral("volumeDown"),
                          QStringLiteral("Volume down"), QRect(QPoint(rowLeft, rowTop), kVolumeButtonSize));
  QObject::connect(down, &QAbstractButton::clicked, this, [this] { PressVolumeDown(); });
  volumePicture_ = new QLabel(this);
  SetControlId(volumePicture_, phone_ids::kVolumePicture);
  volumePicture_->setObjectName(QStringLiteral("volumePicture"));
  volumePicture_->setAccessibleName(QStringLiteral("Volume"));
  volumePicture_->setAlignment(Qt::AlignCenter);
  volumePicture_->setGeometry(rowLeft + 52, rowTop + 4, 64, 24);
  volumeText_ = new QLabel(this);
  SetControlId(volumeText_, phone_ids::kVolumeText);
  volumeText_->setObjectName(QStringLiteral("volumeLevel"));
  volumeText_->setAccessibleName(QStringLiteral("Volume level"));
  volumeText_->setAlignment(Qt::AlignCenter);
  volumeText_->setStyleSheet(QStringLiteral("color: rgb(255, 255, 0); font-size: 14pt; font-weight: 600;"));
  volumeText_->setGeometry(rowLeft + 124, rowTop, 32, 32);
  auto* up = MakeButton(phone_ids::kVolumeUp, kVolumeUpImages, QStringLiteral("volumeUp"), QStringLiteral("Volume up"),
                        QRect(QPoint(rowLeft + 164, rowTop), kVolumeButtonSize));
  QObject::connect(up, &QAbstractButton::clicked, this, [this] { PressVolumeUp(); });

  // Keys reach the page whichever of its controls has the focus.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);

  // QTimer takes an int, so each duration's count is cast.
  clockTimer_.setInterval(static_cast<int>(kClockPeriod.count()));
  // Only the clock tick yields a card job; the call timer and end timer ticks just update the
  // rules.
  QObject::connect(&clockTimer_, &QTimer::timeout, this, [this] { Run(rules_.ClockTick()); });
  callTimer_.setInterval(static_cast<int>(kCallTimerPeriod.count()));
  QObject::connect(&callTimer_, &QTimer::timeout, this, [this] { rules_.CallTimerTick(); });
  // Single-shot, so the end timer fires once per StartEndTimer.
  endTimer_.setSingleShot(true);
  endTimer_.setInterval(static_cast<int>(kEndDisplayTime.count()));
  QObject::connect(&endTimer_, &QTimer::timeout, this, [this] { rules_.EndTimerFired(); });

  // rules_ is started before the clock begins ticking into it.
  rules_.Start();
  clockTimer_.start();
}

CPhonePage::~CPhonePage() = default;

CSkinButton* CPhonePage::MakeButton(int id, int firstImage, const QString& name, const QString& tip, QRect where) {
  auto* button = new CSkinButton(this);
  SetControlId(button, id);
  button->setObjectName(name);
  button->LoadBitmaps(firstImage, firstImage + 1, firstImage + 2);
  button->setAccessibleName(tip);
  button->setToolTip(tip);
  button->setFixedSize(where.size());
  button->move(where.topLeft());
  return button;
}

// Applying the volume is left to Start, which runs after construction, rather than to the
// constructor.
void CPhonePage::Start() { Run(rules_.ApplyVolume()); }

// Returns the job rather than running it, so the caller decides when it runs.
CardJob CPhonePage::OnCallReport(std::string unitText) { return rules_.OnCallReport(std::move(unitText)); }

bool CPhonePage::RequestDial(const std::string& number) { return rules_.RequestDial(number); }

void CPhonePage::CardGone() { rules_.CardGone(); }

// Every job from the rules reaches jobs_ through this one point.
void CPhonePage::Run(CardJob job) { jobs_.RunCardJob(std::move(job)); }

// --- The buttons -------------------------------------------------------------------------------

void CPhonePage::PressKey(char key) { Run(rules_.KeyPress(key)); }
void CPhonePage::PressDial() { Run(rules_.Dial()); }
// Clear gives no job, so nothing is run.
void CPhonePage::PressClear() { rules_.Clear(); }
void CPhonePage::PressHangUp() { Run(rules_.HangUp()); }

// The level is read before the change so that VolumeChanged can compare it with the level after.
void CPhonePage::PressVolumeDown() {
  const int before = rules_.VolumeLevel();
  Run(rules_.VolumeDown());
  VolumeChanged(before);
}

void CPhonePage::PressVolumeUp() {
  const int before = rules_.VolumeLevel();
  Run(rules_.VolumeUp());
  VolumeChanged(before);
}

void CPhonePage::VolumeChanged(int before) {
  // The callback fires only when the level moved; a press that leaves the level as it was, such as
  // 5 to 5, reports nothing.
  if (rules_.VolumeLevel() != before && onVolumeChanged) onVolumeChanged(rules_.VolumeLevel());
}

// --- The keyboard ------------------------------------------------------------------------------

bool CPhonePage::eventFilter(QObject* watched, QEvent* event) {
  // Presses and releases from any child end up in HandleKey, whose return decides whether the
  // event stops here.
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    return HandleKey(static_cast<QKeyEvent*>(event), event->type() == QEvent::KeyPress);
  }
  return CSkinPage::eventFilter(watched, event);
}

void CPhonePage::keyPressEvent(QKeyEvent* event) {
  // Covers keys sent to the page itself, which the filter on its children does not see.
  if (!HandleKey(event, true)) CSkinPage::keyPressEvent(event);
}

void CPhonePage::keyReleaseEvent(QKeyEvent* event) {
  if (!HandleKey(event, false)) CSkinPage::keyReleaseEvent(event);
}

bool CPhonePage::HandleKey(QKeyEvent* event, bool pressed) {
  // Key_1 to Key_9 map to kFirstKey + 0 to 8, matching kKeys; for example, Key_5 gives kFirstKey +
  // 4, which is '5'. Key_0 gives kFirstKey + 10. No other key maps to a keypad key, so every other
  // key leaves id at 0.
  const int key = event->key();
  // Tab keeps moving the focus between the controls.
  if (key == Qt::Key_Tab || key == Qt::Key_Backtab) return false;
  int id = 0;
  if (key >= Qt::Key_1 && key <= Qt::Key_9) {
    id = phone_ids::kFirstKey + (key - Qt::Key_1);
  } else if (key == Qt::Key_0) {
    id = phone_ids::kFirstKey + 10;
  } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    id = phone_ids::kDial;
  } else if (key == Qt::Key_Backspace) {
    id = phone_ids::kClear;
  } else if (key == Qt::Key_Space) {
    id = phone_ids::kHangUp;
  }
  // Escape and every other key are swallowed: nothing closes the page.
  auto* button = id != 0 ? FindControl<CSkinButton>(this, id) : nullptr;
  // A key with no button is still consumed.
  if (button == nullptr) return true;
  if (pressed) {
    // A held Dial or Hang up key acts once.
    if (event->isAutoRepeat() && (id == phone_ids::kDial || id == phone_ids::kHangUp)) return true;
    // The focus and the down look give the same feedback as a click; the action runs on the press,
    // not on the release.
    button->setFocus(Qt::OtherFocusReason);
    button->setDown(true);
    button->update();
    if (id == phone_ids::kDial) {
      PressDial();
    } else if (id == phone_ids::kClear) {
      PressClear();
    } else if (id == phone_ids::kHangUp) {
      PressHangUp();
    } else {
      // Only keypad ids reach this branch, so id - kFirstKey stays within 0 to 10.
      PressKey(kKeys[id - phone_ids::kFirstKey]);
    }
  } else if (!event->isAutoRepeat()) {
    button->setDown(false);
    button->update();
    if (QWidget* sink = FindControl(this, kFocusSinkId)) sink->setFocus(Qt::OtherFocusReason);
  }
  return true;
}

// --- CallRules::View ---------------------------------------------------------------------------

void CPhonePage::ShowNumber(const std::string& text) { number_->SetText(QString::fromStdString(text)); }
void CPhonePage::ShowCallTime(const std::string& text) { callTime_->SetText(QString::fromStdString(text)); }
void CPhonePage::ShowClock(const std::string& text) { clock_->SetText(QString::fromStdString(text)); }

void CPhonePage::ShowVolume(int level) {
  volumeText_->setText(QString::number(level));
  // The picture's id is kept in volumePictureId_ along with the pixmap shown.
  volumePictureId_ = VolumePicture(level);
  volumePicture_->setPixmap(SkinPixmap(volumePictureId_));
}

void CPhonePage::StartRing() {
  // Ring settings take precedence when present. Failing that, the sound player loops ringPath_
  // only when a path is set; otherwise there is no ring.
  if (ringSettings_ != nullptr) {
    ringSettings_->PlayRing();
  } else if (sound_ != nullptr && !ringPath_.empty()) {
    sound_->PlayLooping(ringPath_);
  }
}

void CPhonePage::StopRing() {
  // Stops through the same source that StartRing would have used.
  if (ringSettings_ != nullptr) {
    ringSettings_->StopSound();
  } else if (sound_ != nullptr) {
    sound_->Stop();
  }
}

// rules_ calls these four through the view, and the timers' slots feed back into rules_.
void CPhonePage::StartCallTimer() { callTimer_.start(); }
void CPhonePage::StopCallTimer() { callTimer_.stop(); }
void CPhonePage::StartEndTimer() { endTimer_.start(); }
void CPhonePage::StopEndTimer() { endTimer_.stop(); }

void CPhonePage::ShowPhonePage() {
  // Does nothing when no handler is set.
  if (showPhonePage) showPhonePage();
}

void CPhonePage::CallEnded(const EndedCall& call) {
  if (onCallEnded) onCallEnded(call);
}

}  // namespace orvik
