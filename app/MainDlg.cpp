#include "MainDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMetaObject>
#include <QSystemTrayIcon>
#include <QUrl>

#include "AboutDlg.h"
#include "CallHistory.h"
#include "DialUp.h"
#include "InfoDetailPage.h"
#include "InfoUsedPage.h"
#include "InternetPage.h"
#include "Log.h"
#include "NavBar.h"
#include "PhoneBookPage.h"
#include "PhoneBookStore.h"
#include "PhonePage.h"
#include "QtText.h"
#include "ReceiveSmsPage.h"
#include "SendSmsPage.h"
#include "SetConnectPage.h"
#include "SetPinDlg.h"
#include "SetSmsPage.h"
#include "SetWavePage.h"
#include "SmsRules.h"
#include "SmsStore.h"
#include "Sheets.h"
#include "SkinImages.h"
#include "SoundFiles.h"
#include "TrayIcon.h"
#include "UsageRecords.h"

namespace orvik {
namespace {

using namespace std::chrono_literals;

void SetSingleShot(QTimer& timer, int ms) {
  timer.setSingleShot(true);
  timer.setInterval(ms);
}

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

CMainDlg::CMainDlg(Services services, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      link_([this](std::unique_ptr<ModemResponse> unit) {
        // On the reader thread: hand the unit to the UI thread, which owns everything else.
        std::shared_ptr<const ModemResponse> shared(std::move(unit));
        QMetaObject::invokeMethod(this, [this, shared] { OnModemData(*shared); }, Qt::QueuedConnection);
      }) {
  // On the reader thread: the tty hung up. The UI thread then treats the card as pulled out, even
  // if a tty of the same name is already back.
  link_.SetLostNotifier([this] {
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (!exiting_ && !removed_ && link_.IsPortLost()) OnCardRemoved();
        },
        Qt::QueuedConnection);
  });
  runner_.onIdle = [this] { Pump(); };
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
  settingsSheet_ = new CSettingsSheet(this);
  historySheet_ = new CHistorySheet(this);
  pinPage_ = new CSetPinDlg(*this, *services_.prompts);
  if (!services_.settings) services_.settings = &ownSettings_;
  connectPage_ = new CSetConnectPage(*services_.settings);
  settingsSheet_->AddPage(connectPage_, [this] { connectPage_->Apply(); });
  smsSettingPage_ = new CSetSmsPage;
  settingsSheet_->AddPage(smsSettingPage_, [] {});
  waveSettingPage_ = new CSetWavePage(*services_.settings, ProgramDataDir(), services_.sound, services_.fileChooser);
  settingsSheet_->AddPage(waveSettingPage_, [this] { waveSettingPage_->Apply(); });
  settingsSheet_->AddPage(pinPage_, [this] { pinPage_->Apply(); });
  // The call history and the phonebook's lists live as long as the window; the Detail page shows
  // the history, the Record page its totals.
  callHistory_ = std::make_unique<CallHistory>(services_.dataDir);
  callHistory_->Load();
  phoneBook_ = std::make_unique<PhoneBookStore>(services_.dataDir);
  phoneBook_->Load();
  detailPage_ = new CInfoDetailPage(*callHistory_, phoneBook_.get(),
                                    [this](const std::string& number) { return phoneBook_->LookupName(number); },
                                    *services_.prompts);
  historySheet_->AddPage(detailPage_);
  recordPage_ = new CInfoUsedPage(services_.dataDir, *services_.prompts);
  historySheet_->AddPage(recordPage_);
  historySheet_->onShown = [this] { detailPage_->Refill(); };
  recordPage_->onCleanCallHistory = [this] {
    callHistory_->Clear();
    callHistory_->Save();
    detailPage_->Refill();
  };

  CPhonePage::Services phone;
  phone.clock = &clock_;
  phone.lookupName = [this](const std::string& number) { return phoneBook_->LookupName(number); };
  phone.volumeLevel = services_.settings->volumeLevel;
  phone.ringSettings = waveSettingPage_;
  phone.sound = services_.sound;
  phone_ = new CPhonePage(*this, std::move(phone), this);
  WirePhonePage();
  smsStores_ = std::make_unique<SmsStores>(services_.dataDir);
  smsStores_->Load();
  CSendSmsPage::Services send;
  send.jobs = this;
  send.prompts = services_.prompts;
  send.modal = services_.modal;
  send.clock = &clock_;
  send.lookupName = [this](const std::string& number) { return phoneBook_->LookupName(number); };
  sendSms_ = new CSendSmsPage(*smsStores_, std::move(send), this);
  receiveSms_ = new CReceiveSmsPage(
      *smsStores_,
      {this, services_.prompts,
       [this](const std::string& number) {
         std::string name = phoneBook_->LookupName(number);
         return name == kUnknownName ? std::string() : name;
       }},
      this);
  WireMessagePages();
  CPhoneBookPage::Services book;
  book.jobs = this;
  book.prompts = services_.prompts;
  book.modal = services_.modal;
  book.fileChooser = services_.fileChooser;
  phonebook_ = new CPhoneBookPage(*phoneBook_, book, this);
  phonebook_->onDial = [this](const std::string& number) {
    if (!phone_->RequestDial(number)) return false;
    ShowPage(kPhone);
    return true;
  };
  phonebook_->onSendSms = [this](const std::vector<std::string>& numbers) {
    sendSms_->AddReceivers(numbers);
    ShowPage(kSendSms);
  };
  for (int page = kInternet; page <= kHistory; ++page) {
    QWidget* w = PageWidget(page);
    w->hide();
    w->move(0, kNavBarHeight);
  }

  pinPage_->onPinVerified = [this] {
    ShowPage(kInternet);
    pinTimer_.start();
  };
  pinPage_->onPukVerified = [this] {
    ShowPage(kInternet);
    pukTimer_.start();
  };

  callReceiver_ = phone_;
  messageReceiver_ = receiveSms_;
  messageReader_ = receiveSms_;
  phonebookReader_ = &phonebook_->CardReader();
  link_.SetConnectionState(internet_);
  WireInternetPage();

  tray_ = std::make_unique<CTrayIcon>();
  tray_->onOpen = [this] { ShowFromTray(); };
  tray_->onAbout = [this] { ShowAbout(); };
  tray_->onExit = [this] { Exit(); };
  tray_->Show();

  ShowPage(kInternet);
  SetSignalImage(112);
  SetPagesEnabled(false);

  SetSingleShot(startupTimer_, 99);
  QObject::connect(&startupTimer_, &QTimer::timeout, this, [this] { RunSequence(RunStartup(*this)); });
  returnTimer_.setInterval(1000);
  QObject::connect(&returnTimer_, &QTimer::timeout, this, [this] { OnReturnPoll(); });
  presenceTimer_.setInterval(999);
  QObject::connect(&presenceTimer_, &QTimer::timeout, this, [this] {
    // A tty that hung up is a card pulled out, even when a tty of that name is back already.
    if (link_.IsPortLost() || (!services_.finder->FindPcmciaPort() && !services_.finder->FindUsbPort())) {
      OnCardRemoved();
    }
  });
  SetSingleShot(pinTimer_, 10);
  QObject::connect(&pinTimer_, &QTimer::timeout, this, [this] { RunSequence(ResumeAfterPin(*this)); });
  SetSingleShot(pukTimer_, 10);
  QObject::connect(&pukTimer_, &QTimer::timeout, this, [this] { RunSequence(ResumeAfterPuk(*this)); });
}

CMainDlg::~CMainDlg() {
  // Stop the reader thread before anything it could post to goes away.
  runner_.CancelAll();
  link_.ClosePort();  // joins the reader thread, the only caller of the notifiers
  link_.SetLostNotifier({});
  // The sheets' pages refer to lists and settings this window owns: they go before those do.
  delete historySheet_;
  historySheet_ = nullptr;
  delete settingsSheet_;
  settingsSheet_ = nullptr;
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
  if (!PageWidget(page)) return;
  // While the data connection holds the card only the pages that do not need it can be shown.
  if (!internet_->IsConnectionIdle() && page != kInternet && page != kSettings && page != kHistory) return;
  if (page == current_) return;
  QWidget* const old = PageWidget(current_);
  QWidget* const focus = QApplication::focusWidget();
  const bool focusInOldPage = old && focus && old->isAncestorOf(focus);
  for (int p = kInternet; p <= kHistory; ++p) PageWidget(p)->hide();
  QWidget* shown = PageWidget(page);
  shown->move(0, kNavBarHeight);
  shown->show();
  current_ = page;
  // Focus that was on the page just hidden rests on the new page's sink rather than on whichever
  // button Qt would pick next (which would then look hovered).
  if (focusInOldPage) {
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
  BeginExit();
  FinishExit();
}

// From here on the program is ending: no more card work starts, and none that was waiting runs.
// A box that is shown before the exit is carried out (a failed start-up, a missing R-UIM) comes
// after this, so that a quit while it is open finds the program ending already.
void CMainDlg::BeginExit() {
  if (exiting_) return;
  exiting_ = true;
  runner_.CancelAll();
  reports_.Clear();
  for (QTimer* timer : {&startupTimer_, &returnTimer_, &presenceTimer_, &pinTimer_, &pukTimer_}) timer->stop();
}

void CMainDlg::FinishExit() {
  if (exitFinished_) return;
  exitFinished_ = true;
  // Out of sight before the last word to the card, which may take its whole wait.
  hide();
  tray_->Hide();
  // A connection still up is hung up and its usage recorded; a dial under way is given up.
  internet_->EndConnection();
  // Stop the card's level reports; a card that is gone is not sought again for that.
  if (link_.IsPortOpen() && !link_.IsPortLost()) link_.SendCommand(kLevelReportsOff);
  // Every list is saved on every way out (each change was saved already; this is the last word).
  callHistory_->Save();
  phoneBook_->Save();
  // Nothing is sent to the card after this, whatever a box that is still open leads to.
  link_.Shutdown();
  if (services_.quit) services_.quit(exitCode_);
}

void CMainDlg::closeEvent(QCloseEvent* event) {
  Exit();
  event->accept();
}

void CMainDlg::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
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
      setWindowState(windowState() & ~Qt::WindowMinimized);
      hide();
    });
  }
}

// --- The start-up sequence ----------------------------------------------------------------------

void CMainDlg::RunCardJob(CardJob job) {
  if (exiting_) return;
  runner_.Run(std::move(job));
}

void CMainDlg::RunSequence(Steps<StartupOutcome> steps) {
  if (exiting_) return;
  startupRunning_ = true;
  runner_.Run(std::move(steps), std::function<void(const std::optional<StartupOutcome>&)>(
                                    [this](const std::optional<StartupOutcome>& outcome) {
                                      startupRunning_ = false;
                                      if (outcome) FinishSequence(*outcome);
                                    }));
}

void CMainDlg::FinishSequence(const StartupOutcome& outcome) {
  switch (outcome.kind) {
    case StartupOutcome::Kind::Ready:
      pinEnabled_ = outcome.pinEnabled;
      if (outcome.card != CardKind::None) cardKind_ = outcome.card;
      // The card is ready: the handset gets its stored volume.
      phone_->Start();
      break;
    case StartupOutcome::Kind::PinRequired:
    case StartupOutcome::Kind::PukRequired:
      services_.prompts->Show(outcome.kind == StartupOutcome::Kind::PinRequired ? kPinRequestText : kPukRequestText,
                              "Information", PromptIcon::Stop);
      // The card may have gone, or the program may be ending, while the box was open.
      if (exiting_ || removed_) break;
      ShowPage(kSettings);
      settingsSheet_->ShowSettingsPage(pinPage_);
      break;
    case StartupOutcome::Kind::Failed:
      if (cardCameBack_) {
        // The card came back and failed to start (often because it left again): wait for it,
        // rather than end the program that has been running.
        WaitForCard(outcome.failText, /*untilGone=*/true);
        break;
      }
      BeginExit();
      exitCode_ = 1;  // the card could not be used
      services_.prompts->Show(outcome.failText, "Error", PromptIcon::Stop);
      FinishExit();
      break;
  }
}

bool CMainDlg::FindPcmciaPort() { return services_.finder->FindPcmciaPort(); }
bool CMainDlg::FindUsbPort() { return services_.finder->FindUsbPort(); }
bool CMainDlg::CheckPcmciaName() { return services_.finder->CheckPcmciaName(); }
bool CMainDlg::CheckUsbName() { return services_.finder->CheckUsbName(); }

bool CMainDlg::TryOpenPort() {
  if (exiting_) return false;
  if (link_.PortPath() != services_.finder->PortPath() || link_.IsPortLost()) link_.ClosePort();
  link_.SetPortPath(services_.finder->PortPath());
  return link_.TryOpenPort();
}

void CMainDlg::ClosePort() { link_.ClosePort(); }

void CMainDlg::ShowStatus(std::string_view text) { internet_->SetStatusText(ToQString(text)); }

void CMainDlg::SetPinPageState(PinPageState state) { pinPage_->SetState(state); }

void CMainDlg::EnablePages() { SetPagesEnabled(true); }

void CMainDlg::SetPagesEnabled(bool enabled) {
  pagesEnabled_ = enabled;
  navBar_->SetPageButtonsEnabled(enabled);
  internet_->ConnectButton()->setEnabled(enabled && !sendingSms_);
}

void CMainDlg::StartPresencePoll() { presenceTimer_.start(); }

CardJob CMainDlg::ReadCardMessages() {
  return messageReader_ ? messageReader_->ReadCardMessages() : FinishedJob(true);
}

CardJob CMainDlg::ReadUimPhoneBook() {
  return phonebookReader_ ? phonebookReader_->ReadUimPhoneBook() : FinishedJob(true);
}

// --- Calls --------------------------------------------------------------------------------------

void CMainDlg::WirePhonePage() {
  phone_->showPhonePage = [this] { ShowPage(kPhone); };
  phone_->onVolumeChanged = [this](int level) {
    // The level chosen with the buttons is the one the next start uses.
    services_.settings->volumeLevel = std::to_string(level);
  };
  phone_->onCallEnded = [this](const EndedCall& call) {
    if (callHistory_->Append(call.record) != RecordCheck::Ok) {
      LogLine("calls", "a call record that cannot be stored was left out");
    }
    callHistory_->Save();
    // The voice totals of the Record page, recomputed over the whole history.
    VoiceFigures previous;
    if (const std::optional<VoiceUsage> last = recordPage_->Records().LatestVoice()) {
      previous = {last->totalCallOut, last->totalCallIn, last->totalTime, last->latestCall};
    }
    const VoiceFigures now = VoiceFiguresAfterCall(previous, callHistory_->Records(), call.kind, call.duration);
    recordPage_->AppendVoiceRecord(VoiceUsage{now.totalCallOut, now.totalCallIn, now.totalTime, now.latestCall});
    detailPage_->Refill();
  };
  detailPage_->onVoiceCall = [this](const std::string& number) {
    if (phone_->RequestDial(number)) ShowPage(kPhone);
  };
}

// --- Messages -----------------------------------------------------------------------------------

void CMainDlg::WireMessagePages() {
  receiveSms_->onTransfer = [this](const std::string& text) {
    sendSms_->SetMessageText(text);
    ShowPage(kSendSms);
  };
  receiveSms_->onReply = [this](const std::vector<std::string>& numbers) {
    sendSms_->SetMessageText({});
    sendSms_->AddReceivers(numbers);
    ShowPage(kSendSms);
  };
  receiveSms_->onNewMessage = [this](const ReceivedMessage& message) { AnnounceMessage(message); };
  sendSms_->onMessageStored = [this] { receiveSms_->ListChangedElsewhere(SmsView::Sent); };
  sendSms_->onSendingChanged = [this](bool sending) {
    // A delete on the card would meet the sending's dialogue; the dial-up would take its port.
    sendingSms_ = sending;
    receiveSms_->SetCardBusy(sending);
    internet_->ConnectButton()->setEnabled(!sending && pagesEnabled_);
  };
  sendSms_->showPhonebook = [this] { ShowPage(kPhonebook); };
}

// The sound, then the notice the "Message" settings ask for: a box, or the Receive SMS page with a
// desktop notification.
void CMainDlg::AnnounceMessage(const ReceivedMessage& message) {
  waveSettingPage_->PlayMessageSound();
  if (smsSettingPage_->Display() == CSetSmsPage::kDisplayPopup) {
    ShowPage(kReceiveSms);  // the page lists the message already: it did when it was stored
    const std::string from = phoneBook_->LookupName(message.sender);
    QString words = ToQString(message.text).simplified();
    if (words.size() > 80) words = words.left(79) + QChar(0x2026);
    tray_->Notify(QStringLiteral("New message from %1")
                      .arg(ToQString(from == kUnknownName ? message.sender : from + " (" + message.sender + ")")),
                  words);
    return;
  }
  services_.prompts->Show(kNewMessageText, kAppTitle, PromptIcon::None);
}

// --- The Internet connection --------------------------------------------------------------------

namespace {

// Turns the card's level reports on again once the AT port is back after a dial-up connection.
CardJob LevelReportsOnJob() {
  co_await card::Send(kLevelReportsOn);
  co_return true;
}

}  // namespace

void CMainDlg::WireInternetPage() {
  CInternetPage::Services s;
  s.dialUp = services_.dialUp;
  s.prompts = services_.prompts;
  s.request = [this] {
    DialRequest request;
    request.tty = services_.finder->PortPath();
    // The values in the edits are the ones dialled, before "Apply" too.
    request.number = connectPage_->CallNumber();
    request.userName = connectPage_->UserName();
    request.password = connectPage_->Password();
    return request;
  };
  s.refusal = [this]() -> std::optional<std::string> {
    if (removed_ || startupRunning_ || exiting_) return "The card is not ready: wait until it is, then connect.";
    if (!phone_->IsIdle()) return "A call is on: end it first, then connect.";
    if (sendingSms_) return "A message is being sent: wait until it is done, then connect.";
    return std::nullopt;
  };
  s.modemIsTheCard = [this] {
    switch (cardKind_) {
      case CardKind::Pcmcia:
        return services_.finder->CheckPcmciaName();
      case CardKind::Usb:
        return services_.finder->CheckUsbName();
      case CardKind::None:
        break;
    }
    return true;
  };
  s.releasePort = [this] {
    // Whatever talks to the card now gives up; the dialler takes its line.
    runner_.CancelAll();
    link_.ClosePort();
  };
  s.resumePort = [this] {
    if (!exiting_ && !removed_) RunCardJob(LevelReportsOnJob());
  };
  s.onSession = [this](const SessionFigures& f) {
    recordPage_->ShowSession(f.seconds, static_cast<std::int64_t>(f.received), static_cast<std::int64_t>(f.sent));
  };
  s.onEnded = [this](const SessionFigures& f, int) {
    recordPage_->AppendConnection(f.seconds, static_cast<std::int64_t>(f.received), static_cast<std::int64_t>(f.sent));
  };
  internet_->SetServices(std::move(s));
}

// --- The card's presence ------------------------------------------------------------------------

void CMainDlg::OnCardRemoved() {
  if (exiting_) return;
  WaitForCard("Modem's been pulled out.", /*untilGone=*/false);
}

// Gives the card up and looks for it every second. Whatever it reported or was asked is dropped:
// it came from a card that is gone.
void CMainDlg::WaitForCard(std::string_view status, bool untilGone) {
  removed_ = true;
  internet_->EndConnection();
  // A call cannot go on without the card: it ends here and is recorded.
  phone_->CardGone();
  waitForAbsence_ = untilGone;
  startupRunning_ = false;
  runner_.CancelAll();
  reports_.Clear();
  presenceTimer_.stop();
  ShowPage(kInternet);
  internet_->SetStatusText(ToQString(status));
  SetSignalImage(kNoSignalImage);
  link_.ClosePort();
  returnTimer_.start();
}

void CMainDlg::OnReturnPoll() {
  const bool found = services_.finder->FindPcmciaPort() || services_.finder->FindUsbPort();
  if (waitForAbsence_) {
    // The start-up after its return failed: try again only once it has been taken out.
    if (!found) {
      waitForAbsence_ = false;
      internet_->SetStatusText(QStringLiteral("Modem's been pulled out."));
    }
    return;
  }
  if (!found) return;
  returnTimer_.stop();
  removed_ = false;
  cardCameBack_ = true;
  RunSequence(RunStartup(*this));
}

// --- The card's reports -------------------------------------------------------------------------

void CMainDlg::OnModemData(const ModemResponse& unit) {
  if (exiting_ || removed_) return;
  reports_.Push(unit);
  Pump();
}

// Hands the waiting reports on, in their order, while nothing else talks to the card. A report
// whose handling talks to the card holds the rest back until it is done.
void CMainDlg::Pump() {
  if (pumping_) return;
  pumping_ = true;
  while (!exiting_ && !removed_ && !runner_.Busy()) {
    const std::optional<ReportAction> action = reports_.Next();
    if (!action) break;
    Route(*action);
  }
  pumping_ = false;
}

void CMainDlg::Route(const ReportAction& action) {
  if (action.showPage != 0) ShowPage(action.showPage);
  switch (action.kind) {
    case ReportAction::Kind::Call:
      runner_.Run(HandleCallReport(callReceiver_, action.text));
      break;
    case ReportAction::Kind::NewMessage:
      runner_.Run(HandleNewMessage(messageReceiver_, action.text));
      break;
    case ReportAction::Kind::UimGone:
      BeginExit();
      exitCode_ = 1;  // the card cannot be used without its R-UIM
      services_.prompts->Show(kUimGoneText, kAppTitle, PromptIcon::None);
      FinishExit();
      break;
    case ReportAction::Kind::Level:
      level_ = action.level;
      SetSignalImage(action.image);
      break;
    case ReportAction::Kind::None:
      break;
  }
}

void CMainDlg::SetSignalImage(int image) {
  signalImage_ = image;
  const QPixmap pixmap = SkinPixmap(image, kSignalPictureSize);
  const QString description = QString::fromLatin1(SignalDescription(image));
  for (QLabel* picture : {internet_->StatusPicture(), phone_->StatusPicture(), sendSms_->StatusPicture(),
                          receiveSms_->StatusPicture()}) {
    picture->setPixmap(pixmap);
    picture->setAccessibleDescription(description);
    picture->setToolTip(description);
    picture->repaint();
  }
}

}  // namespace orvik
