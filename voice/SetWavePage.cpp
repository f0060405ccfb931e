/*
 * Builds the Voice settings page, where a Bell group and a Message group each hold Default/Select
 * radios, a path edit and Listen and "..." buttons. Five strings drive the page: ringStyle_ and
 * messageStyle_ ("2" means the chosen file), ringPath_, messagePath_ and defaultRingPath_. Clicks,
 * typing and the file chooser change those strings. ShowValues then brings the widgets back in
 * line with them. The play methods hand a checked path to ISound, and Apply copies the four styles
 * and paths into AppSettings.
 */
#include "SetWavePage.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "Log.h"
#include "QtText.h"
#include "SkinImages.h"
#include "SoundFiles.h"

namespace orvik {
namespace ids = set_wave_ids;

namespace {

constexpr std::string_view kChooserFilter = "Wave Files (*.wav);;All Files (*.*)";

// Sets a widget's control id and accessible name and returns it, so one expression can create, tag
// and store a widget.
template <typename W>
W* Make(W* w, int id, const QString& accessibleName) {
  SetControlId(w, id);
  w->setAccessibleName(accessibleName);
  return w;
}

QPushButton* MakeButton(const QString& text, int id, const QString& accessibleName, QWidget* parent) {
  auto* button = Make(new QPushButton(text, parent), id, accessibleName);
  // With autoDefault off, a button does not become the dialog's default button when it takes the
  // focus.
  button->setAutoDefault(false);
  return button;
}

// One group: "Default" (with an optional Listen beside it), "Select", and the path's edit with
// "..." and Listen under it.
QGroupBox* MakeGroup(const QString& title, QRadioButton* byDefault, QPushButton* defaultListen,
                     QRadioButton* select, QLineEdit* edit, QPushButton* choose, QPushButton* listen,
                     QWidget* parent) {
  auto* box = new QGroupBox(title, parent);
  box->setAccessibleName(title);
  // Reparents each widget into the box; the Message group passes no default Listen button, so null
  // entries are skipped.
  for (QWidget* w : std::initializer_list<QWidget*>{byDefault, defaultListen, select, edit, choose, listen}) {
    if (w) w->setParent(box);
  }
  // A QButtonGroup is exclusive by default, so Default and Select of one box uncheck each other
  // without touching the other box.
  auto* group = new QButtonGroup(box);
  group->addButton(byDefault);
  group->addButton(select);
  choose->setFixedWidth(32);
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(14, 10, 14, 10);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(6);
  grid->addWidget(byDefault, 0, 0);
  if (defaultListen) grid->addWidget(defaultListen, 0, 3);
  grid->addWidget(select, 1, 0);
  // The edit spans columns 0 and 1, and only column 1 stretches, so the edit takes the spare width
  // while "..." and Listen keep columns 2 and 3.
  grid->addWidget(edit, 2, 0, 1, 2);
  grid->addWidget(choose, 2, 2);
  grid->addWidget(listen, 2, 3);
  grid->setColumnStretch(1, 1);
  return box;
}

}  // namespace

CSetWavePage::CSetWavePage(AppSettings& settings, const std::string& dataDir, ISound* sound,
                           IFileChooser* chooser, QWidget* parent)
    : QWidget(parent),
      settings_(settings),
      sound_(sound),
      chooser_(chooser),
      soundDir_(SoundDirIn(dataDir)),
      ringStyle_(settings.phoneStyle),
      ringPath_(settings.phoneVoice),
      messageStyle_(settings.smsStyle),
      messagePath_(settings.smsVoice) {
  setWindowTitle(QStringLiteral("Voice"));
  setObjectName(QStringLiteral("voiceSettingPage"));
  setAccessibleName(QStringLiteral("Voice"));
  SetControlId(this, ids::kPage);

  // Without a sound directory defaultRingPath_ stays empty, so the default ring has no file to
  // play.
  if (!soundDir_.empty()) defaultRingPath_ = RingFolder() + "ringing.wav";
  // First run: no file chosen for either sound yet.
  if (ringPath_.empty() && messagePath_.empty()) {
    // The test needs both paths empty, so a stored ring path alone keeps the stored styles;
    // without a sound directory the paths also stay empty.
    ringStyle_ = "1";
    messageStyle_ = "1";
    if (!soundDir_.empty()) {
      ringPath_ = RingFolder() + "Serenade.wav";
      messagePath_ = MessageFolder() + "Alarm.wav";
    }
  }

  ringDefault_ = Make(new QRadioButton(QStringLiteral("Default")), ids::kRingDefault, QStringLiteral("Default ring"));
  ringSelect_ = Make(new QRadioButton(QStringLiteral("Select")), ids::kRingSelect, QStringLiteral("Select a ring file"));
  ringDefaultListen_ = MakeButton(QStringLiteral("Listen"), ids::kRingDefaultListen,
                                  QStringLiteral("Listen to the default ring"), this);
  ringEdit_ = Make(new QLineEdit, ids::kRingPath, QStringLiteral("Ring file"));
  ringChoose_ = MakeButton(QStringLiteral("..."), ids::kRingChoose, QStringLiteral("Choose the ring file"), this);
  ringListen_ = MakeButton(QStringLiteral("Listen"), ids::kRingListen, QStringLiteral("Listen to the ring file"), this);

  messageDefault_ = Make(new QRadioButton(QStringLiteral("Default")), ids::kMessageDefault,
                         QStringLiteral("No message sound"));
  messageSelect_ = Make(new QRadioButton(QStringLiteral("Select")), ids::kMessageSelect,
                        QStringLiteral("Select a message sound file"));
  messageEdit_ = Make(new QLineEdit, ids::kMessagePath, QStringLiteral("Message sound file"));
  messageChoose_ = MakeButton(QStringLiteral("..."), ids::kMessageChoose,
                              QStringLiteral("Choose the message sound file"), this);
  messageListen_ = MakeButton(QStringLiteral("Listen"), ids::kMessageListen,
                              QStringLiteral("Listen to the message sound file"), this);

  auto* bell = MakeGroup(QStringLiteral("Bell"), ringDefault_, ringDefaultListen_, ringSelect_, ringEdit_,
                         ringChoose_, ringListen_, this);
  // No default Listen here: the message default is no sound at all, since PlayMessageSound plays
  // only style "2".
  auto* message = MakeGroup(QStringLiteral("Message"), messageDefault_, nullptr, messageSelect_, messageEdit_,
                            messageChoose_, messageListen_, this);

  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(12, 10, 12, 10);
  page->setSpacing(10);
  page->addWidget(bell);
  page->addWidget(message);
  page->addStretch(1);

  connect(ringDefault_, &QRadioButton::clicked, this, [this] {
    ringStyle_ = "1";
    // Clicking Default also overwrites the chosen ring path with Serenade.wav, so a later Select
    // starts from that file rather than the earlier choice.
    if (!soundDir_.empty()) {
      defaultRingPath_ = RingFolder() + "ringing.wav";
      ringPath_ = RingFolder() + "Serenade.wav";
    }
    ShowValues();
  });
  connect(ringSelect_, &QRadioButton::clicked, this, [this] {
    ringStyle_ = "2";
    ShowValues();
  });
  connect(messageDefault_, &QRadioButton::clicked, this, [this] {
    messageStyle_ = "1";
    ShowValues();
  });
  connect(messageSelect_, &QRadioButton::clicked, this, [this] {
    messageStyle_ = "2";
    ShowValues();
  });
  // The edits are the paths from the first key typed.
  connect(ringEdit_, &QLineEdit::textEdited, this, [this](const QString& text) { ringPath_ = text.toStdString(); });
  connect(messageEdit_, &QLineEdit::textEdited, this,
          [this](const QString& text) { messagePath_ = text.toStdString(); });
  connect(ringDefaultListen_, &QPushButton::clicked, this, [this] { PlayOnce(defaultRingPath_); });
  // Listen plays the path as last typed or chosen, before any Apply.
  connect(ringListen_, &QPushButton::clicked, this, [this] { PlayOnce(ringPath_); });
  connect(messageListen_, &QPushButton::clicked, this, [this] { PlayOnce(messagePath_); });
  connect(ringChoose_, &QPushButton::clicked, this, [this] { ChooseRing(); });
  connect(messageChoose_, &QPushButton::clicked, this, [this] { ChooseMessage(); });
  // Fills the radios, enablement and edits from the values worked out above.
  ShowValues();
}

// Both folders are empty when soundDir_ is, and that empty string is what the chooser then gets as
// its start folder.
std::string CSetWavePage::RingFolder() const { return soundDir_.empty() ? std::string() : soundDir_ + "Phone/"; }
std::string CSetWavePage::MessageFolder() const { return soundDir_.empty() ? std::string() : soundDir_ + "Sms/"; }

// Style "x" or "1" both check Default and disable the edit, Listen and "..." of that group; only
// "2" enables them.
void CSetWavePage::ShowValues() {
  // A style that is not "2" shows (and plays) as the default.
  const bool ringChosen = ringStyle_ == "2";
  const bool messageChosen = messageStyle_ == "2";
  ringDefault_->setChecked(!ringChosen);
  ringSelect_->setChecked(ringChosen);
  messageDefault_->setChecked(!messageChosen);
  messageSelect_->setChecked(messageChosen);
  for (QWidget* w : std::initializer_list<QWidget*>{ringEdit_, ringListen_, ringChoose_}) w->setEnabled(ringChosen);
  for (QWidget* w : std::initializer_list<QWidget*>{messageEdit_, messageListen_, messageChoose_}) {
    w->setEnabled(messageChosen);
  }
  // The edit is set only when its text differs, so a refresh after typing does not replace the
  // text being edited.
  if (ringEdit_->text().toStdString() != ringPath_) ringEdit_->setText(ToQString(ringPath_));
  if (messageEdit_->text().toStdString() != messagePath_) messageEdit_->setText(ToQString(messagePath_));
}

// A null sound returns silently; only a rejected path is logged.
void CSetWavePage::PlayOnce(const std::string& path) {
  if (!sound_) return;
  if (!IsSoundFilePath(path)) {
    LogLine("sound", "not played: the sound file path is empty, too long or holds control characters");
    return;
  }
  sound_->PlayOnce(path);
}

void CSetWavePage::PlayRing() {
  if (!sound_) return;
  // Loops what SoundToPlay picks from the style, the chosen path and the default path; when it
  // yields nothing the call just goes unrung, with a log line.
  if (const auto path = SoundToPlay(ringStyle_, ringPath_, defaultRingPath_)) {
    sound_->PlayLooping(*path);
  } else {
    LogLine("sound", "no ring: the ring file path is empty, too long or holds control characters");
  }
}

void CSetWavePage::StopSound() {
  if (sound_) sound_->Stop();
}

void CSetWavePage::PlayMessageSound() {
  if (!sound_ || messageStyle_ != "2") return;
  // The default message sound is no sound, so SoundToPlay gets no default path.
  if (const auto path = SoundToPlay(messageStyle_, messagePath_, {})) {
    sound_->PlayOnce(*path);
  } else {
    LogLine("sound", "no message sound: the file path is empty, too long or holds control characters");
  }
}

// Cancelling leaves everything as it was; a chosen file goes into settings_.phoneVoice at once,
// while the style waits for Apply.
void CSetWavePage::ChooseRing() {
  if (!chooser_) return;
  const auto chosen = chooser_->ChooseFile("Open", kChooserFilter, RingFolder());
  if (!chosen) return;
  ringPath_ = *chosen;
  settings_.phoneVoice = *chosen;
  ShowValues();
}

void CSetWavePage::ChooseMessage() {
  if (!chooser_) return;
  const auto chosen = chooser_->ChooseFile("Open", kChooserFilter, MessageFolder());
  if (!chosen) return;
  messagePath_ = *chosen;
  settings_.smsVoice = *chosen;
  ShowValues();
}

// Stops any ring or Listen sound first, then stores the four values; defaultRingPath_ is derived
// from the data directory and never stored.
void CSetWavePage::Apply() {
  StopSound();
  settings_.phoneStyle = ringStyle_;
  settings_.phoneVoice = ringPath_;
  settings_.smsStyle = messageStyle_;
  settings_.smsVoice = messagePath_;
}

}  // namespace orvik
