// The program's one window: the navigation bar over the page area, the seven pages, the tray
// icon, the port to the card and the runner of all card work (the start-up sequence, the pages'
// work, the handling of the card's reports), the watch over the card's presence, and the orderly
// exit.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include <QTimer>
#include <QWidget>

#include "CardFinder.h"
#include "CardRunner.h"
#include "DialUp.h"
#include "ModemLink.h"
#include "PageSeams.h"
#include "ReportDispatcher.h"
#include "Seams.h"
#include "Settings.h"
#include "Startup.h"
#include "UserPrompts.h"

namespace orvik {

class CAboutDlg;
class CHistorySheet;
class CInternetPage;
class CNavBar;
class CPhoneBookPage;
class CPhonePage;
class CReceiveSmsPage;
class CSendSmsPage;
class CInfoDetailPage;
class CInfoUsedPage;
class CallHistory;
class PhoneBookStore;
class SmsStores;
struct ReceivedMessage;
class CSetConnectPage;
class CSetPinDlg;
class CSetSmsPage;
class CSetWavePage;
class CSettingsSheet;
class CTrayIcon;

inline constexpr const char* kAppTitle = "ORVIK CDMA2000 1x";

class CMainDlg : public QWidget, public IStartupHost, public ICardJobs {
 public:
  enum Page { kInternet = 1, kPhone, kSendSms, kReceiveSms, kPhonebook, kSettings, kHistory };

  struct Services {
    ICardFinder* finder = nullptr;
    IUserPrompts* prompts = nullptr;
    IModalRunner* modal = nullptr;
    UrlOpener openUrl;
    AppSettings* settings = nullptr;
    // The folder of the record files (empty: it could not be made; nothing is then stored).
    std::string dataDir;
    // The dial-up service of the Internet page (pppd, or the simulated one).
    IDialUp* dialUp = nullptr;
    // The sounds and the file chooser of the "Voice" page (null: Listen and "..." do nothing).
    ISound* sound = nullptr;
    IFileChooser* fileChooser = nullptr;
    // Ends the program's event loop; the settings are written after it returns.
    std::function<void(int code)> quit;
  };

  explicit CMainDlg(Services services, QWidget* parent = nullptr);
  ~CMainDlg() override;

  // Starts the start-up sequence after the window's first 99 ms.
  void Start();

  void ShowPage(int page);
  int CurrentPage() const { return current_; }
  QWidget* PageWidget(int page) const;
  void ShowAbout();
  void MinimizeToTray();
  void ShowFromTray();
  // Ends the program in order: from its first moment nothing more reaches the card but the final
  // "AT*SKT*LEVEL=0", the call history is saved, the port is given up and the event loop ends
  // (status 0; 1 when a failed start-up or a missing R-UIM ended it).
  void Exit();
  bool IsExiting() const { return exiting_; }

  // Receivers filled in by the pages that deal with calls, messages and the card's stores.
  void SetCallReceiver(ICallReceiver* receiver) { callReceiver_ = receiver; }
  void SetMessageReceiver(IMessageReceiver* receiver) { messageReceiver_ = receiver; }
  void SetCardMessageReader(ICardMessageReader* reader) { messageReader_ = reader; }
  void SetCardPhonebookReader(ICardPhonebookReader* reader) { phonebookReader_ = reader; }

  // Tests shorten the sequences' pauses (factor 0: none) and the link's open policy.
  void SetPauseFactor(double factor) { runner_.SetPauseFactor(factor); }
  ModemLink& Link() { return link_; }
  CardRunner& Runner() { return runner_; }

  // ICardJobs: card work of the pages, run after whatever talks to the card now.
  void RunCardJob(CardJob job) override;

  // A unit from the card, on the UI thread.
  void OnModemData(const ModemResponse& unit);

  int SignalLevel() const { return level_; }
  int SignalImage() const { return signalImage_; }
  bool PinEnabled() const { return pinEnabled_; }
  bool StartupRunning() const { return startupRunning_; }
  // The card was pulled out (or a start-up after its return failed) and is being waited for.
  bool CardRemoved() const { return removed_; }
  std::size_t PendingReports() const { return reports_.Size(); }
  bool PresencePollActive() const { return presenceTimer_.isActive(); }
  bool ReturnPollActive() const { return returnTimer_.isActive(); }

  CNavBar* NavBar() const { return navBar_; }
  CInternetPage* InternetPage() const { return internet_; }
  CPhonePage* PhonePage() const { return phone_; }
  CSendSmsPage* SendSmsPage() const { return sendSms_; }
  CReceiveSmsPage* ReceiveSmsPage() const { return receiveSms_; }
  CPhoneBookPage* PhoneBookPage() const { return phonebook_; }
  CSettingsSheet* SettingsSheet() const { return settingsSheet_; }
  CHistorySheet* HistorySheet() const { return historySheet_; }
  CSetPinDlg* PinPage() const { return pinPage_; }
  CSetConnectPage* ConnectPage() const { return connectPage_; }
  CSetSmsPage* MessageSettingPage() const { return smsSettingPage_; }
  CSetWavePage* VoiceSettingPage() const { return waveSettingPage_; }
  CInfoUsedPage* RecordPage() const { return recordPage_; }
  CInfoDetailPage* DetailPage() const { return detailPage_; }
  CallHistory& History() { return *callHistory_; }
  PhoneBookStore& PhoneBook() { return *phoneBook_; }
  SmsStores& Messages() { return *smsStores_; }
  CTrayIcon* Tray() const { return tray_.get(); }

  // IStartupHost
  bool FindPcmciaPort() override;
  bool FindUsbPort() override;
  bool CheckPcmciaName() override;
  bool CheckUsbName() override;
  OpenPolicy PortOpenPolicy() override { return link_.Policy(); }
  bool TryOpenPort() override;
  PortOpenFailure LastOpenFailure() override { return {link_.PortPath(), link_.LastOpenError()}; }
  void ClosePort() override;
  void ShowStatus(std::string_view text) override;
  void SetPinPageState(PinPageState state) override;
  void EnablePages() override;
  void StartPresencePoll() override;
  CardJob ReadCardMessages() override;
  CardJob ReadUimPhoneBook() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void RunSequence(Steps<StartupOutcome> steps);
  void FinishSequence(const StartupOutcome& outcome);
  void OnCardRemoved();
  void WaitForCard(std::string_view status, bool untilGone);
  void OnReturnPoll();
  void Pump();
  void Route(const ReportAction& action);
  void BeginExit();
  void FinishExit();
  void SetSignalImage(int image);
  void SetPagesEnabled(bool enabled);
  void WireInternetPage();
  void WirePhonePage();
  void WireMessagePages();
  void AnnounceMessage(const ReceivedMessage& message);

  Services services_;
  ModemLink link_;
  CardRunner runner_{link_};
  ReportQueue reports_;

  CNavBar* navBar_ = nullptr;
  CInternetPage* internet_ = nullptr;
  CPhonePage* phone_ = nullptr;
  CSendSmsPage* sendSms_ = nullptr;
  CReceiveSmsPage* receiveSms_ = nullptr;
  CPhoneBookPage* phonebook_ = nullptr;
  CSettingsSheet* settingsSheet_ = nullptr;
  CHistorySheet* historySheet_ = nullptr;
  CSetPinDlg* pinPage_ = nullptr;
  CSetConnectPage* connectPage_ = nullptr;
  CSetSmsPage* smsSettingPage_ = nullptr;
  CSetWavePage* waveSettingPage_ = nullptr;
  CInfoUsedPage* recordPage_ = nullptr;
  AppSettings ownSettings_;  // when the program gives none (tests)
  SystemClock clock_;
  std::unique_ptr<CTrayIcon> tray_;

  ICallReceiver* callReceiver_ = nullptr;
  IMessageReceiver* messageReceiver_ = nullptr;
  ICardMessageReader* messageReader_ = nullptr;
  ICardPhonebookReader* phonebookReader_ = nullptr;
  std::unique_ptr<CallHistory> callHistory_;
  std::unique_ptr<PhoneBookStore> phoneBook_;
  std::unique_ptr<SmsStores> smsStores_;
  bool sendingSms_ = false;
  bool pagesEnabled_ = false;
  CInfoDetailPage* detailPage_ = nullptr;

  int current_ = 0;
  bool shownOnce_ = false;
  bool exiting_ = false;       // the exit has begun: nothing new is sent to the card
  bool exitFinished_ = false;  // the exit has been carried out
  int exitCode_ = 0;           // 1 when the program ends because the card cannot be used
  bool pumping_ = false;       // reports are being handed on
  bool startupRunning_ = false;
  bool cardCameBack_ = false;  // the running start-up follows the card's return
  bool removed_ = false;
  bool waitForAbsence_ = false;  // a start-up after the return failed: wait until it is gone again
  bool pinEnabled_ = false;
  CardKind cardKind_ = CardKind::None;
  int level_ = 99;
  int signalImage_ = 112;

  QTimer startupTimer_;   // 1: the first start-up, 99 ms after the window is made
  QTimer returnTimer_;    // 2: looks for the card every second after it was pulled out
  QTimer presenceTimer_;  // 3: checks every 999 ms that the card is still there
  QTimer pinTimer_;       // 4: resumes the start-up after the PIN was verified
  QTimer pukTimer_;       // 5: resumes the start-up after the PUK unblocked the card
};

}  // namespace orvik
