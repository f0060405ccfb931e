/*
 * Builds the main window: a navigation bar above seven pages that share one position, a tray icon,
 * and the link to the modem card. The link's reader thread posts each reply unit to the UI thread,
 * and OnModemData routes it by kind to the phone page, the message page, the signal picture or an
 * exit. The start-up, resume-after-PIN and resume-after-PUK sequences are Steps coroutines held in
 * steps_. stepTimer_ resumes them after each pause, and FinishSequence acts on the outcome. Two
 * polling timers watch the card: presenceTimer_ notices its removal and returnTimer_ notices its
 * return, which reruns start-up.
 */
#include "MainDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMetaObject>
#include <QSystemTrayIcon>
#include <QUrl>

#include "AboutDlg.h"
#include "InternetPage.h"
#include "NavBar.h"
#include "PhoneBookPage.h"
#include "PhonePage.h"
#include "ReceiveSmsPage.h"
#include "Reports.h"
#include "SendSmsPage.h"
#include "SetPinDlg.h"
#include "Sheets.h"
#include "SkinImages.h"
#include "TrayIcon.h"

namespace orvik {
namespace {

using namespace std::chrono_literals;

// Takes the view's exact length, so the text needs no terminating null.
QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void SetSingleShot(QTimer& timer, int ms) {
  timer.setSingleShot(true);
  timer.setInterval(ms);
}

// Any image id outside 109 to 113 reads as "Five bars".
const char* SignalDescription(int image) {
  switch (image) {
    case 109:
      return "No signal";
    case 110:
      return "One bar";
    case 111:
      return "Two bars";
    case 112:
      return "Three bars";
    case 113:
      return "Four bars";
    default:
      return "Five bars";
  }
}

}  // namespace

// The page widgets are children of this window and Qt deletes them with it; the tray icon is owned
// by tray_.
CMainDlg::CMainDlg(Services services, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      link_([this](std::unique_ptr<ModemResponse> unit) {
        // On the reader thread: hand the unit to the UI thread, which owns everything else.
        std::shared_ptr<const ModemResponse> shared(std::move(unit));
        // The unique_ptr becomes a shared_ptr so that the queued lambda can hold the unit until
        // the UI thread runs it.
        QMetaObject::invokeMethod(this, [this, shared] { OnModemData(*shared); }, Qt::QueuedConnection);
      }) {
  setObjectName(QStringLiteral("mainWindow"));
  setWindowTitle(QString::fromLatin1(kAppTitle));
  setWindowIcon(AppIcon());
  setAccessibleName(QString::fromLatin1(kAppTitle));
  setFixedSize(kWindowWidth, kNavBarHeight + kPageHeight);
  // A skinned window of one size: it can be minimised and closed, not maximised.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);

  navBar_ = new CNavBar(this);
  navBar_->move(0, 0);
  navBar_->showPage = [this](int page) { ShowPage(page); };
  navBar_->openWebSite = [this] {
    if (services_.openUrl) services_.openUrl(QUrl(QString::fromLatin1(kWebAddress)));
  };
  navBar_->showAbout = [this] { ShowAbout(); };
  navBar_->minimize = [this] { MinimizeToTray(); };

  internet_ = new CInternetPage(this);
  phone_ = new CPhonePage(this);
  sendSms_ = new CSendSmsPage(this);
  receiveSms_ = new CReceiveSmsPage(this);
  phonebook_ = new CPhoneBookPage(this);
  settingsSheet_ = new CSettingsSheet(this);
  historySheet_ = new CHistorySheet(this);
  // Every id from kInternet to kHistory must have a widget, because this loop and ShowPage
  // dereference PageWidget without a check.
  for (int page = kInternet; page <= kHistory; ++page) {
    QWidget* w = PageWidget(page);
    w->hide();
    w->move(0, kNavBarHeight);
  }

  // The PIN page also becomes a page of the settings sheet, and the sheet's apply action calls its
  // Apply.
  pinPage_ = new CSetPinDlg(commands_, *services_.prompts);
  settingsSheet_->AddPage(pinPage_, [this] { pinPage_->Apply(); });
  // After a verified PIN or PUK, the resume sequence starts from a 10 ms single-shot timer, which
  // runs from the event loop after this callback has returned.
  pinPage_->onPinVerified = [this] {
    ShowPage(kInternet);
    pinTimer_.start();
  };
  pinPage_->onPukVerified = [this] {
    ShowPage(kInternet);
    pukTimer_.start();
  };

  // The phone page takes call reports and the receive page takes new-message reports; OnModemData
  // checks both pointers before using them.
  callReceiver_ = phone_;
  messageReceiver_ = receiveSms_;
  link_.SetConnectionState(internet_);

  tray_ = std::make_unique<CTrayIcon>();
  tray_->onOpen = [this] { ShowFromTray(); };
  tray_->onAbout = [this] { ShowAbout(); };
  tray_->onExit = [this] { Exit(); };
  tray_->Show();

  // The window opens on the Internet page showing image 112 ("Three bars"), with its page buttons
  // and Connect disabled until a sequence calls EnablePages.
  ShowPage(kInternet);
  SetSignalImage(112);
  SetPagesEnabled(false);

  stepTimer_.setSingleShot(true);
  QObject::connect(&stepTimer_, &QTimer::timeout, this, [this] { ContinueSequence(); });
  // Start() fires this timer, and the start-up sequence runs 99 ms later from the event loop.
  SetSingleShot(startupTimer_, 99);
  QObject::connect(&startupTimer_, &QTimer::timeout, this, [this] { RunSequence(RunStartup(*this)); });
  returnTimer_.setInterval(1000);
  QObject::connect(&returnTimer_, &QTimer::timeout, this, [this] {
    // After a removal, returnTimer_ checks each second for either port and reruns start-up as soon
    // as one is found.
    if (services_.finder->FindPcmciaPort() || services_.finder->FindUsbPort()) {
      returnTimer_.stop();
      RunSequence(RunStartup(*this));
    }
  });
  presenceTimer_.setInterval(999);
  QObject::connect(&presenceTimer_, &QTimer::timeout, this, [this] {
    // The card counts as removed only when neither the PCMCIA nor the USB port is found.
    if (!services_.finder->FindPcmciaPort() && !services_.finder->FindUsbPort()) {
      presenceTimer_.stop();
      OnCardRemoved();
    }
  });
  SetSingleShot(pinTimer_, 10);
  QObject::connect(&pinTimer_, &QTimer::timeout, this, [this] { RunSequence(ResumeAfterPin(*this)); });
  SetSingleShot(pukTimer_, 10);
  QObject::connect(&pukTimer_, &QTimer::timeout, this, [this] { RunSequence(ResumeAfterPuk(*this)); });
}

// Reset destroys a sequence that is waiting, so it is never resumed after the window is gone.
CMainDlg::~CMainDlg() {
  // Stop the reader thread before anything it could post to goes away.
  steps_.Reset();
  link_.ClosePort();
}

void CMainDlg::Start() { startupTimer_.start(); }

QWidget* CMainDlg::PageWidget(int page) const {
  switch (page) {
    case kInternet:
      return internet_;
    case kPhone:
      return phone_;
    case kSendSms:
      return sendSms_;
    case kReceiveSms:
      return receiveSms_;
    case kPhonebook:
      return phonebook_;
    case kSettings:
      return settingsSheet_;
    case kHistory:
      return historySheet_;
    default:
      return nullptr;
  }
}

void CMainDlg::ShowPage(int page) {
  // An unknown page id is ignored.
  if (!PageWidget(page)) return;
  // While the data connection holds the card only the pages that do not need it can be shown.
  if (!internet_->IsConnectionIdle() && page != kInternet && page != kSettings && page != kHistory) return;
  if (page == current_) return;
  QWidget* const old = PageWidget(current_);
  QWidget* const focus = QApplication::focusWidget();
  const bool focusInOldPage = old && focus && old->isAncestorOf(focus);
  // Every page is hidden before the new one is shown, so only one page is ever visible.
  for (int p = kInternet; p <= kHistory; ++p) PageWidget(p)->hide();
  QWidget* shown = PageWidget(page);
  shown->move(0, kNavBarHeight);
  shown->show();
  current_ = page;
  // Focus that was on the page just hidden rests on the new page's sink rather than on whichever
  // button Qt would pick next (which would then look hovered).
  if (focusInOldPage) {
    // When the new page has no sink, focus is left where Qt puts it.
    if (QWidget* sink = FindControl(shown, kFocusSinkId)) sink->setFocus();
  }
}

void CMainDlg::ShowAbout() {
  CAboutDlg about(services_.openUrl, this);
  services_.modal->Run(about);
}

void CMainDlg::MinimizeToTray() {
  // Hide only where the tray icon can bring the window back; elsewhere minimise as usual.
  if (tray_->CanHideWindow()) {
    hide();
  } else {
    showMinimized();
  }
}

void CMainDlg::ShowFromTray() {
  showNormal();
  raise();
  activateWindow();
}

void CMainDlg::Exit() {
  // The exiting_ flag makes Exit run once, even when closeEvent arrives after quit has been asked
  // for.
  if (exiting_) return;
  exiting_ = true;
  steps_.Reset();
  // The timers stop so that no queued timeout can start a sequence or a poll during shutdown.
  for (QTimer* timer : {&stepTimer_, &startupTimer_, &returnTimer_, &presenceTimer_, &pinTimer_, &pukTimer_}) {
    timer->stop();
  }
  // Stop the card's level reports; a card that is gone is not sought again for that.
  if (link_.IsPortOpen()) link_.SendCommand(kLevelReportsOff);
  // Call history is saved before the port closes and the application quits with code 0.
  if (callHistory_) callHistory_->SaveCallHistory();
  link_.ClosePort();
  tray_->Hide();
  if (services_.quit) services_.quit(0);
}

void CMainDlg::closeEvent(QCloseEvent* event) {
  Exit();
  event->accept();
}

void CMainDlg::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Focus goes to the nav bar's sink only on the first show, not on each return from the tray.
  if (shownOnce_) return;
  shownOnce_ = true;
  // No button looks hovered until the mouse or the Tab key picks one.
  navBar_->FocusSink()->setFocus();
}

void CMainDlg::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && isMinimized() && tray_->CanHideWindow()) {
    // Minimising hides the window to the notification area.
    QTimer::singleShot(0, this, [this] {
      if (!isMinimized()) return;
      // The minimised flag is cleared before hiding, so the hidden window does not keep it.
      setWindowState(windowState() & ~Qt::WindowMinimized);
      hide();
    });
  }
}

// --- The start-up sequence ----------------------------------------------------------------------

void CMainDlg::RunSequence(Steps<StartupOutcome> steps) {
  // Once exiting, no new sequence starts.
  if (exiting_) return;
  stepTimer_.stop();
  // Move-assigning destroys any sequence still held, so only one sequence runs at a time.
  steps_ = std::move(steps);
  ContinueSequence();
}

void CMainDlg::ContinueSequence() {
  // Next runs the sequence up to its next pause; a wait means it is suspended and stepTimer_
  // resumes it.
  const auto wait = steps_.Next();
  if (wait) {
    // The pause is scaled by pauseFactor_ and truncated: 50 ms with a factor of 0.5 waits 25 ms.
    stepTimer_.start(static_cast<int>(static_cast<double>(wait->count()) * pauseFactor_));
    return;
  }
  // A sequence that ended without a result gives no outcome.
  if (!steps_.Result()) return;
  // The outcome is copied out before Reset, which destroys the promise that holds it.
  const StartupOutcome outcome = *steps_.Result();
  steps_.Reset();
  FinishSequence(outcome);
}

void CMainDlg::FinishSequence(const StartupOutcome& outcome) {
  switch (outcome.kind) {
    case StartupOutcome::Kind::Ready:
      pinEnabled_ = outcome.pinEnabled;
      break;
    case StartupOutcome::Kind::PinRequired:
      // PIN and PUK requests both open the settings sheet on the PIN page, whose state the
      // sequence has already set.
      services_.prompts->Show(kPinRequestText, "Information", PromptIcon::Stop);
      ShowPage(kSettings);
      settingsSheet_->ShowSettingsPage(pinPage_);
      break;
    case StartupOutcome::Kind::PukRequired:
      services_.prompts->Show(kPukRequestText, "Information", PromptIcon::Stop);
      ShowPage(kSettings);
      settingsSheet_->ShowSettingsPage(pinPage_);
      break;
    case StartupOutcome::Kind::Failed:
      // A failed start-up shows its reason and then closes the program.
      services_.prompts->Show(outcome.failText, "Error", PromptIcon::Stop);
      Exit();
      break;
  }
}

bool CMainDlg::FindPcmciaPort() { return services_.finder->FindPcmciaPort(); }
bool CMainDlg::FindUsbPort() { return services_.finder->FindUsbPort(); }
bool CMainDlg::CheckPcmciaName() { return services_.finder->CheckPcmciaName(); }
bool CMainDlg::CheckUsbName() { return services_.finder->CheckUsbName(); }

int CMainDlg::OpenPort() {
  // The port is closed before the path is set, so each open uses the path the finder found last.
  link_.ClosePort();
  link_.SetPortPath(services_.finder->PortPath());
  // The link's return code goes back unchanged; RunStartup treats -1 as a failure.
  return link_.OpenPort();
}

void CMainDlg::ClosePort() { link_.ClosePort(); }

std::string CMainDlg::SendCommand(std::string_view command) { return link_.SendCommand(command); }

void CMainDlg::ShowStatus(std::string_view text) { internet_->SetStatusText(ToQString(text)); }

void CMainDlg::SetPinPageState(PinPageState state) { pinPage_->SetState(state); }

void CMainDlg::EnablePages() { SetPagesEnabled(true); }

void CMainDlg::SetPagesEnabled(bool enabled) {
  navBar_->SetPageButtonsEnabled(enabled);
  internet_->ConnectButton()->setEnabled(enabled);
}

void CMainDlg::StartPresencePoll() { presenceTimer_.start(); }

void CMainDlg::ReadCardMessages() {
  if (storeReader_) storeReader_->ReadCardMessages();
}

void CMainDlg::ReadUimPhoneBook() {
  if (storeReader_) storeReader_->ReadUimPhoneBook();
}

// --- The card's presence ------------------------------------------------------------------------

void CMainDlg::OnCardRemoved() {
  // A removal shows the Internet page, shows no signal, closes the port and starts polling for the
  // card to return.
  ShowPage(kInternet);
  internet_->SetStatusText(QStringLiteral("Modem's been pulled out."));
  SetSignalImage(kNoSignalImage);
  link_.ClosePort();
  returnTimer_.start();
}

// --- The card's reports -------------------------------------------------------------------------

void CMainDlg::OnModemData(const ModemResponse& unit) {
  // Units still queued when the program exits are dropped.
  if (exiting_) return;
  const std::string& text = unit.text;
  switch (ClassifyReport(text)) {
    case ReportKind::CallBegin:
    case ReportKind::CallEnd:
    case ReportKind::MissedCall:
      if (callReceiver_) callReceiver_->OnCallReport(text);
      break;
    case ReportKind::CallerId:
      // A caller id brings the phone page forward before the report is passed on.
      ShowPage(kPhone);
      if (callReceiver_) callReceiver_->OnCallReport(text);
      break;
    case ReportKind::NewMessage:
      ShowPage(kReceiveSms);
      // Level reports are turned off while the new message is read; the message receiver resumes
      // them.
      link_.SendCommand(kLevelReportsOff);
      if (messageReceiver_) messageReceiver_->ReadNewMessage(text);
      break;
    case ReportKind::UimGone:
      // Once the UIM is gone, any running sequence is cancelled before the program exits.
      steps_.Reset();
      stepTimer_.stop();
      services_.prompts->Show("UIM is not present!", kAppTitle, PromptIcon::None);
      Exit();
      break;
    case ReportKind::Level:
      // A level report that does not parse leaves the last level and picture as they are.
      if (const auto level = ParseLevelReport(text)) {
        level_ = *level;
        SetSignalImage(SignalImageForLevel(level_));
      }
      break;
    case ReportKind::None:
      break;
  }
}

void CMainDlg::SetSignalImage(int image) {
  signalImage_ = image;
  const QPixmap pixmap = SkinPixmap(image, kSignalPictureSize);
  const QString description = QString::fromLatin1(SignalDescription(image));
  // The same picture and description go to the status picture of each of the four card pages.
  for (QLabel* picture : {internet_->StatusPicture(), phone_->StatusPicture(), sendSms_->StatusPicture(),
                          receiveSms_->StatusPicture()}) {
    picture->setPixmap(pixmap);
    picture->setAccessibleDescription(description);
    picture->setToolTip(description);
    // repaint draws each picture at once instead of at the next event loop pass.
    picture->repaint();
  }
}

}  // namespace orvik
