/*
 * Drives the page's connection through three states (idle, dialling, connected), all from Qt
 * timers so nothing blocks. A click on the button leads to Connect. Connect checks the window's
 * refusal and the request, gives the AT port up and starts up to kAttempts dials. Every 100 ms,
 * PollDial reads the dialler and keeps a final state on show for one period; EndDial then retries
 * through AttemptFailed or moves to Connected. While connected, the session timer reports figures
 * measured from the byte counters read at connect time, and the watch timer checks the line.
 * Disconnect reads the figures once more, hangs up and reports them. BackToIdle then polls until
 * the dialler lets go or 5 s pass, and only then hands the port back.
 */
#include "InternetPage.h"

#include <chrono>

#include <QDateTime>

#include "Log.h"
#include "QtText.h"
#include "TimeText.h"

namespace orvik {
namespace {

// Makes one yellow label with its control identifier, object name, point size and fixed geometry.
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
  // The same idle text that idleTimer_ puts back after a failed dial or a disconnect.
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

  // Every click goes through OnConnectButton, so a click while dialling has no effect.
  QObject::connect(connect_, &QAbstractButton::clicked, this, [this] { OnConnectButton(); });

  clockTimer_.setInterval(1000);
  QObject::connect(&clockTimer_, &QTimer::timeout, this, [this] { Tick(); });
  clockTimer_.start();
  // One Tick now fills the clock at once rather than after the first second, and flips colon_ so
  // that the next tick shows the other form.
  Tick();

  // Single shot: each BackToIdle restarts it, so the idle text comes once, that long after the
  // latest failure or disconnect.
  idleTimer_.setSingleShot(true);
  QObject::connect(&idleTimer_, &QTimer::timeout, this, [this] { SetStatusText(QStringLiteral("j6")); });
  QObject::connect(&dialTimer_, &QTimer::timeout, this, [this] { PollDial(); });
  // Stops at once if a new dial has begun. Keeps waiting while the dialler is still active and
  // resumeDeadline_ has not passed. After the deadline it gives the port back even if the dialler
  // is still active.
  QObject::connect(&resumeTimer_, &QTimer::timeout, this, [this] {
    if (state_ != kIdle) return resumeTimer_.stop();
    if (services_.dialUp && services_.dialUp->Active() && std::chrono::steady_clock::now() < resumeDeadline_) return;
    resumeTimer_.stop();
    if (services_.resumePort) services_.resumePort();
  });
  QObject::connect(&sessionTimer_, &QTimer::timeout, this, [this] {
    // The figures are read fresh each second and kept in last_; Disconnect falls back on them if
    // its final read comes out lower.
    last_ = Figures();
    sessionTime_->SetText(SessionTimeText(last_.seconds));
    if (services_.onSession) services_.onSession(last_);
  });
  QObject::connect(&watchTimer_, &QTimer::timeout, this, [this] { CheckConnection(); });
}

CInternetPage::~CInternetPage() {
  // Destroying the page only hangs up; it reports no usage record, which EndConnection does.
  if (services_.dialUp && services_.dialUp->Active()) services_.dialUp->HangUp();
}

void CInternetPage::SetStatusText(const QString& text) {
  status_->SetText(text);
  // repaint instead of update paints the text at once, even while the caller is still running.
  status_->repaint();
}

QString CInternetPage::ClockText(const QDateTime& now, bool colon) {
  // Goes through whole seconds since the epoch, so any fraction of a second is dropped before the
  // shared formatter sees it.
  return ToQString(orvik::ClockText(std::chrono::system_clock::from_time_t(now.toSecsSinceEpoch()), colon));
}

QString CInternetPage::SessionTimeText(std::int64_t seconds) {
  // A negative duration shows as 00:00:00. Hours wrap at 24, so 90061 s (25 h 1 min 1 s) gives
  // "01:01:01".
  if (seconds < 0) seconds = 0;
  return QString::asprintf("%.2d:%.2d:%.2d", static_cast<int>(seconds / 3600 % 24), static_cast<int>(seconds / 60 % 60),
                           static_cast<int>(seconds % 60));
}

void CInternetPage::Tick() {
  clock_->SetText(ClockText(QDateTime::currentDateTime(), colon_));
  colon_ = !colon_;
}

void CInternetPage::ShowButton(int state) {
  // An unknown state leaves the bitmaps and texts as they are and only repaints.
  switch (state) {
    case kIdle:
      connect_->LoadBitmaps(124, 123, 122);
      connect_->setAccessibleName(QStringLiteral("Connect"));
      connect_->setToolTip(QStringLiteral("Connect"));
      break;
    case kDialling:
      connect_->LoadBitmaps(402, 402, 402);
      connect_->setAccessibleName(QStringLiteral("Dialling"));
      connect_->setToolTip(QStringLiteral("Dialling"));
      break;
    case kConnected:
      connect_->LoadBitmaps(401, 400, 399);
      connect_->setAccessibleName(QStringLiteral("Disconnect"));
      connect_->setToolTip(QStringLiteral("Disconnect"));
      break;
  }
  connect_->repaint();
}

// --- The connection ----------------------------------------------------------------------------

void CInternetPage::OnConnectButton() {
  if (state_ == kIdle) {
    Connect();
  } else if (state_ == kConnected) {
    Disconnect();
  }
}

void CInternetPage::Connect() {
  // Every refusal is checked before the state changes or the port is released, so a refused
  // connect leaves the page exactly as it was.
  if (!services_.dialUp) return;
  if (services_.refusal) {
    if (const std::optional<std::string> why = services_.refusal()) {
      if (services_.prompts) services_.prompts->Show(*why, "Warning", PromptIcon::Warning);
      return;
    }
  }
  // Without a request callback, a default DialRequest is built and still goes through
  // DialRequestRefusal.
  request_ = services_.request ? services_.request() : DialRequest{};
  if (const std::optional<std::string> why = DialRequestRefusal(request_)) {
    if (services_.prompts) services_.prompts->Show(*why, "Warning", PromptIcon::Warning);
    return;
  }

  ShowButton(kDialling);
  state_ = kDialling;
  status_->setToolTip({});
  if (services_.releasePort) services_.releasePort();
  SetStatusText(QStringLiteral("Dialing..."));

  std::string why;
  // Availability is checked only after the port has been released; these failures go through
  // BackToIdle, which takes the port back.
  if (!services_.dialUp->Available(&why)) {
    SetStatusText(QStringLiteral("Cannot find modem"));
    status_->setToolTip(QString::fromStdString(why));
    LogLine("dialup", "cannot dial: " + why);
    return BackToIdle(std::chrono::milliseconds(2000));
  }
  if (services_.modemIsTheCard && !services_.modemIsTheCard()) {
    LogLine("dialup", "the modem to dial is not the card");
    return BackToIdle(std::chrono::milliseconds(2000));
  }
  // With kAttempts 2, the first StartAttempt leaves 1; a failure then retries once, and the second
  // failure (0 left) goes back to idle.
  attemptsLeft_ = kAttempts;
  StartAttempt();
}

void CInternetPage::StartAttempt() {
  --attemptsLeft_;
  // dialStarted_ is reset on each attempt, so kDialCap (95 s) bounds each attempt on its own.
  dialStarted_ = std::chrono::steady_clock::now();
  std::string why;
  // A Dial refused at once counts as a failed attempt and may retry straight away.
  if (!services_.dialUp->Dial(request_, &why)) {
    return AttemptFailed(QStringLiteral("Connect unsuccessfully"), why);
  }
  dialTimer_.start(static_cast<int>(kPollPeriod.count()));
}

void CInternetPage::PollDial() {
  // A poll that fires after the dial has ended only stops its timer.
  if (state_ != kDialling) return dialTimer_.stop();
  // A final state stays on show for one period before it is acted on.
  if (final_) {
    const DialStatus status = std::move(*final_);
    final_.reset();
    return EndDial(status);
  }
  const DialStatus status = services_.dialUp->Poll();
  SetStatusText(ToQString(DialStateText(status.state)));
  if (status.failed || status.state == static_cast<int>(DialState::Connected)) {
    final_ = status;
    return;
  }
  // Hangs up and fails the attempt, which may start the next one.
  if (std::chrono::steady_clock::now() - dialStarted_ > kDialCap) {
    services_.dialUp->HangUp();
    AttemptFailed(QStringLiteral("Connect unsuccessfully"), "the dial did not end within " +
                                                                std::to_string(kDialCap.count()) + " s");
  }
}

void CInternetPage::EndDial(const DialStatus& status) {
  if (status.failed) {
    // An error hangs the dial up; a dial that only reached "Disconnected" is over already.
    if (status.error != 0 || status.state != static_cast<int>(DialState::Disconnected)) {
      services_.dialUp->HangUp();
      return AttemptFailed(QStringLiteral("Connect unsuccessfully"), status.reason);
    }
    // A dial that only reached Disconnected, with no error, needs no hang-up but still counts as a
    // failed attempt.
    return AttemptFailed(QStringLiteral("Disconnected"), status.reason);
  }
  Connected();
}

void CInternetPage::AttemptFailed(const QString& text, const std::string& reason) {
  // final_ is cleared so that a retry never acts on the previous attempt's state.
  dialTimer_.stop();
  final_.reset();
  SetStatusText(text);
  if (!reason.empty()) {
    status_->setToolTip(QString::fromStdString(reason));
    LogLine("dialup", "dial failed: " + reason);
  }
  if (attemptsLeft_ > 0) return StartAttempt();
  BackToIdle(std::chrono::milliseconds(2000));
}

void CInternetPage::Connected() {
  dialTimer_.stop();
  SetStatusText(QStringLiteral("Connected"));
  status_->setToolTip({});
  ShowButton(kConnected);
  state_ = kConnected;
  connectedAt_ = std::chrono::steady_clock::now();
  // The counters at connect time become the baseline, so the figures count only this session;
  // last_ starts at zero for Disconnect's fallback.
  baseline_ = services_.dialUp->Counters();
  last_ = {};
  sessionTimer_.start(1000);
  watchTimer_.start(10000);
}

SessionFigures CInternetPage::Figures() {
  SessionFigures figures;
  // Measured on steady_clock, so changing the wall clock does not change the session time.
  figures.seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - connectedAt_).count();
  const ByteCounts now = services_.dialUp->Counters();
  // A read that failed gives 0 for this second; it never counts backwards.
  figures.received = now.received >= baseline_.received ? now.received - baseline_.received : 0;
  figures.sent = now.sent >= baseline_.sent ? now.sent - baseline_.sent : 0;
  return figures;
}

void CInternetPage::Disconnect() {
  // The guard keeps a second call, from the watch or from EndConnection, from reporting the
  // connection twice. The timers stop first, so no onSession report follows onEnded.
  if (state_ != kConnected) return;
  watchTimer_.stop();
  sessionTimer_.stop();
  // The record is made of the figures, read once more before the line is dropped; a read that
  // fails now keeps the last figures seen.
  SessionFigures figures = Figures();
  if (figures.received < last_.received) figures.received = last_.received;
  if (figures.sent < last_.sent) figures.sent = last_.sent;
  services_.dialUp->HangUp();
  // The month is taken from today's date, so a connection that crosses into a new month is counted
  // in the month it ended.
  if (services_.onEnded) services_.onEnded(figures, QDate::currentDate().month());
  SetStatusText(QStringLiteral("disconnected"));
  sessionTime_->SetText({});
  BackToIdle(std::chrono::milliseconds(999));
}

void CInternetPage::BackToIdle(std::chrono::milliseconds idleTextAfter) {
  // The dial timer is stopped here as well, so no poll is left running whichever path led back to
  // idle.
  dialTimer_.stop();
  ShowButton(kIdle);
  state_ = kIdle;
  idleTimer_.start(static_cast<int>(idleTextAfter.count()));
  // The card is ours again once the dialler has let go of its line: then the AT port is reopened,
  // so that calls and messages are heard.
  resumeDeadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  resumeTimer_.start(static_cast<int>(kPollPeriod.count()));
}

// A connection that dropped by itself is noticed here and ends like a disconnect.
void CInternetPage::CheckConnection() {
  // A connection that is seen as gone is ended through Disconnect, so it still reports its
  // figures.
  if (state_ == kConnected && !services_.dialUp->IsConnected()) Disconnect();
}

void CInternetPage::EndConnection() {
  if (state_ == kConnected) {
    Disconnect();
  } else if (state_ == kDialling) {
    // A dial under way is given up: with attemptsLeft_ at 0 no retry can start, and no figures are
    // reported.
    dialTimer_.stop();
    final_.reset();
    attemptsLeft_ = 0;
    if (services_.dialUp) services_.dialUp->HangUp();
    ShowButton(kIdle);
    state_ = kIdle;
  }
  // This also stops what Disconnect's BackToIdle has just started, so neither the idle text nor
  // resumePort follows.
  idleTimer_.stop();
  resumeTimer_.stop();
}

}  // namespace orvik
