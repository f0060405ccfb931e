// The main window against the simulated card over its pty: the start-up sequence with its stops
// and failures, the signal images, the dispatch of the card's reports, the card pulled out and put
// back, the page rule, the tray and the exit.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "RecordingSound.h"
#include "AboutDlg.h"
#include "CardFinder.h"
#include "FakePrompts.h"
#include "NestedPrompts.h"
#include "WindowFixture.h"
#include "InfoUsedPage.h"
#include "InternetPage.h"
#include "Log.h"
#include "MainDlg.h"
#include "NavBar.h"
#include "CallHistory.h"
#include "PhoneBookStore.h"
#include "PhonePage.h"
#include "ReceiveSmsPage.h"
#include "SendSmsPage.h"
#include "SetPinDlg.h"
#include "Sheets.h"
#include "SimulatedCard.h"
#include "SmsStore.h"
#include "SimulatedDialUp.h"
#include "SkinImages.h"
#include "TrayIcon.h"

namespace orvik {
namespace {

using namespace std::chrono_literals;
using sim::LockSetting;
using sim::SimulatedCard;

TEST_F(MainWindowTest, StartsTheCardAndFollowsItsSignal) {
  Boot(150ms);
  CMainDlg& w = Make();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("ORVIK CDMA2000 1x"));
  EXPECT_EQ(w.CurrentPage(), CMainDlg::kInternet);
  EXPECT_FALSE(NavEnabled(1005));
  EXPECT_TRUE(NavEnabled(1013));  // Minimize works from the start

  ASSERT_TRUE(ReachesIdle()) << w.InternetPage()->StatusText().toStdString();
  EXPECT_TRUE(prompts_.Shown().empty());
  for (int id = 1004; id <= 1013; ++id) EXPECT_TRUE(NavEnabled(id)) << id;
  EXPECT_TRUE(w.InternetPage()->ConnectButton()->isEnabled());
  EXPECT_FALSE(w.PinEnabled());

  for (const auto& step : std::vector<std::pair<int, int>>{{79, 110}, {85, 109}, {69, 114}, {74, 112}}) {
    card_->SetLevel(step.first);
    EXPECT_TRUE(WaitFor([&] { return w.SignalImage() == step.second; })) << step.first;
    EXPECT_EQ(w.SignalLevel(), step.first);
  }
  const QImage shown = w.PhonePage()->StatusPicture()->pixmap().toImage();
  EXPECT_EQ(shown, SkinPixmap(112, kSignalPictureSize).toImage());
  // Every page shows the whole picture.
  for (QLabel* picture : {w.InternetPage()->StatusPicture(), w.PhonePage()->StatusPicture(),
                          w.SendSmsPage()->StatusPicture(), w.ReceiveSmsPage()->StatusPicture()}) {
    EXPECT_GE(picture->width(), kSignalPictureSize.width()) << picture->parentWidget()->objectName().toStdString();
    EXPECT_GE(picture->height(), kSignalPictureSize.height()) << picture->parentWidget()->objectName().toStdString();
  }
}

TEST_F(MainWindowTest, FailedStartShowsItsErrorAndEnds) {
  struct Case {
    LockSetting lock;
    bool unplugged;
    const char* text;
  };
  const Case cases[] = {
      {LockSetting::Blocked, false, "RUIM's locked,It's no use"},
      {LockSetting::NoRuim, false, "Insert UIM!"},
      {LockSetting::None, true, "Device's not be found!"},
  };
  for (const Case& c : cases) {
    Boot();
    prompts_.Clear();
    quitCodes_.clear();
    card_->SetLock(c.lock);
    if (c.unplugged) card_->Unplug();
    CMainDlg& w = Make();
    ASSERT_TRUE(WaitFor([this] { return Quit(); })) << c.text;
    ASSERT_EQ(prompts_.Shown().size(), 1u);
    EXPECT_EQ(prompts_.Shown()[0].text, c.text);
    EXPECT_EQ(prompts_.Shown()[0].caption, "Error");
    EXPECT_EQ(prompts_.Shown()[0].icon, PromptIcon::Stop);
    EXPECT_EQ(quitCodes_, std::vector<int>{1});  // the card could not be used
    EXPECT_TRUE(w.IsExiting());
    EXPECT_FALSE(w.Link().IsPortOpen());
  }
}

TEST_F(MainWindowTest, PinRequestStopsOnThePinPageAndVerifyingResumes) {
  card_->SetLock(LockSetting::Pin);
  CMainDlg& w = Make();
  ASSERT_TRUE(WaitFor([&] { return !prompts_.Shown().empty() && !w.StartupRunning(); }));
  EXPECT_EQ(prompts_.Shown()[0].text, "PIN protect,Input PIN");
  EXPECT_EQ(prompts_.Shown()[0].caption, "Information");
  EXPECT_EQ(prompts_.Shown()[0].icon, PromptIcon::Stop);
  EXPECT_EQ(w.CurrentPage(), CMainDlg::kSettings);
  EXPECT_EQ(w.SettingsSheet()->Tabs()->currentWidget(), w.PinPage());
  EXPECT_FALSE(NavEnabled(1005));
  EXPECT_FALSE(w.PresencePollActive());

  Type(w.PinPage(), 1152, QStringLiteral("1234"));
  Click(w.PinPage(), 1162);
  Click(w.SettingsSheet(), 4);
  ASSERT_TRUE(ReachesIdle());
  EXPECT_EQ(prompts_.Texts(), (std::vector<std::string>{"PIN protect,Input PIN", "You have only 3 chances!",
                                                        "PIN had verified!"}));
  EXPECT_EQ(w.CurrentPage(), CMainDlg::kInternet);
  EXPECT_TRUE(NavEnabled(1005));
  EXPECT_TRUE(w.PinEnabled());
  EXPECT_TRUE(card_->Pin().verified);
}

TEST_F(MainWindowTest, PukRequestUnblocksAndResumes) {
  card_->SetLock(LockSetting::Puk);
  CMainDlg& w = Make();
  ASSERT_TRUE(WaitFor([&] { return !prompts_.Shown().empty() && !w.StartupRunning(); }));
  EXPECT_EQ(prompts_.Shown()[0].text, "PUN locked,Input PUN");
  EXPECT_EQ(w.CurrentPage(), CMainDlg::kSettings);

  Type(w.PinPage(), 1158, QStringLiteral("12345678"));
  Type(w.PinPage(), 1160, QStringLiteral("4321"));
  Click(w.PinPage(), 1159);
  Click(w.SettingsSheet(), 4);
  ASSERT_TRUE(ReachesIdle());
  EXPECT_NE(std::find(prompts_.Texts().begin(), prompts_.Texts().end(), "PUK had verified!"), prompts_.Texts().end());
  EXPECT_EQ(card_->Pin().pin, "4321");
  EXPECT_TRUE(NavEnabled(1008));
}

TEST_F(MainWindowTest, CardPulledOutAndPutBackRunsTheSequenceAgain) {
  CMainDlg& w = Make();
  ASSERT_TRUE(ReachesIdle());
  w.ShowPage(CMainDlg::kPhonebook);

  card_->Unplug();
  ASSERT_TRUE(WaitFor([&] { return w.ReturnPollActive(); }));
  EXPECT_EQ(w.InternetPage()->StatusText(), QStringLiteral("Modem's been pulled out."));
  EXPECT_EQ(w.SignalImage(), 109);
  EXPECT_EQ(w.CurrentPage(), CMainDlg::kInternet);
  EXPECT_FALSE(w.Link().IsPortOpen());
  EXPECT_FALSE(Quit());

  ASSERT_TRUE(card_->Plug());
  ASSERT_TRUE(ReachesIdle());
  EXPECT_FALSE(w.ReturnPollActive());
  EXPECT_TRUE(card_->EchoOn());  // the new power-on was brought to ready again
  EXPECT_TRUE(prompts_.Shown().empty());
}

TEST_F(MainWindowTest, ReportsGoWhereTheyBelong) {
  CMainDlg& w = Make();
  ASSERT_TRUE(ReachesIdle());
  CallLog calls;
  w.SetCallReceiver(&calls);

  // An incoming call shows the Phone page.
  ASSERT_TRUE(card_->Ring("0811111"));
  ASSERT_TRUE(WaitFor([&] { return !calls.reports.empty(); }));
  EXPECT_NE(calls.reports[0].find("CNI:0811111"), std::string::npos);
  EXPECT_EQ(w.CurrentPage(), CMainDlg::kPhone);

  // Caller identity with a missed call is a missed call: no page switch.
  w.ShowPage(CMainDlg::kInternet);
  ModemResponse unit;
  unit.text = "\r\nCNI:0811111\r\n\r\nMISSED_CALL : 0811111\r\n";
  unit.completedByReport = true;
  w.OnModemData(unit);
  ASSERT_TRUE(WaitFor([&] { return calls.reports.size() == 2; }));
  EXPECT_EQ(w.CurrentPage(), CMainDlg::kInternet);
  EXPECT_EQ(calls.reports.back(), unit.text);

  // The reply to a command is that command's data, whatever report texts it holds.
  unit.text = "AT+RSMS=0\r\r\n+RSMS: 0,00811,0020040321205507,0200\x05CNI:1\r\n\r\nOK\r\n";
  unit.isReply = true;
  w.OnModemData(unit);
  QTest::qWait(50);
  EXPECT_EQ(calls.reports.size(), 2u);
  EXPECT_EQ(w.CurrentPage(), CMainDlg::kInternet);

  // A new message shows the Receive SMS page; the level reports are off while it is read and on
  // again afterwards.
  ASSERT_TRUE(card_->DeliverSms("0812345", "Hi", sim::Coding::Bits8));
  ASSERT_TRUE(WaitFor([&] { return w.CurrentPage() == CMainDlg::kReceiveSms; }));
  ASSERT_TRUE(WaitFor([&] { return !w.Runner().Busy(); }));
  ASSERT_EQ(w.Messages().Records(SmsView::Received).size(), 1u);
  EXPECT_TRUE(w.Messages().Records(SmsView::Received)[0].ends_with("<=>0812345<=>Hi"));
  const auto commands = card_->CommandsReceived();
  ASSERT_GE(commands.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(commands.end() - 3, commands.end()),
            (std::vector<std::string>{"AT*SKT*LEVEL=0", "AT+SMSR", "AT*SKT*LEVEL=7"}));
  EXPECT_TRUE(card_->LevelReportsOn());
}

TEST_F(MainWindowTest, RuimGoneEndsTheProgram) {
  CMainDlg& w = Make();
  ASSERT_TRUE(ReachesIdle());
  // A second report while the first one's box is open adds no second box.
  prompts_.openFor = 300ms;
  prompts_.whileOpen = [this](const std::string& text) {
    if (text == "UIM is not present!") card_->ReportNoRuim();
  };
  card_->ReportNoRuim();
  ASSERT_TRUE(WaitFor([this] { return Quit() && !prompts_.AnyOpen(); }));
  QTest::qWait(100);
  ASSERT_EQ(prompts_.Shown().size(), 1u);
  EXPECT_EQ(prompts_.Shown()[0].text, "UIM is not present!");
  EXPECT_EQ(prompts_.Shown()[0].caption, "ORVIK CDMA2000 1x");
  EXPECT_EQ(quitCodes_, std::vector<int>{1});
  EXPECT_FALSE(w.Link().IsPortOpen());
}

TEST_F(MainWindowTest, OnlyInternetSettingsAndHistoryWhileConnected) {
  CMainDlg& w = Make();
  ASSERT_TRUE(ReachesIdle());
  w.InternetPage()->SetConnectionState(CInternetPage::kConnected);
  for (int id : {1005, 1006, 1007, 1008}) {
    w.NavBar()->Button(id)->click();
    EXPECT_EQ(w.CurrentPage(), CMainDlg::kInternet) << id;
  }
  w.NavBar()->Button(1009)->click();
  EXPECT_EQ(w.CurrentPage(), CMainDlg::kSettings);
  w.NavBar()->Button(1010)->click();
  EXPECT_EQ(w.CurrentPage(), CMainDlg::kHistory);
  EXPECT_TRUE(w.HistorySheet()->isVisible());
  EXPECT_FALSE(w.SettingsSheet()->isVisible());

  w.InternetPage()->SetConnectionState(CInternetPage::kIdle);
  w.NavBar()->Button(1005)->click();
  EXPECT_EQ(w.CurrentPage(), CMainDlg::kPhone);
  int visible = 0;
  for (int page = CMainDlg::kInternet; page <= CMainDlg::kHistory; ++page) visible += w.PageWidget(page)->isVisible();
  EXPECT_EQ(visible, 1);
}

TEST_F(MainWindowTest, TrayMenuAboutAndWebSite) {
  CMainDlg& w = Make();
  QMenu* menu = w.Tray()->Menu();
  const auto actions = menu->actions();
  ASSERT_EQ(actions.size(), 4);
  EXPECT_EQ(actions[0]->text(), QStringLiteral("Buka(&O)"));
  EXPECT_EQ(actions[1]->text(), QStringLiteral("Tentang Kami(&A)"));
  EXPECT_TRUE(actions[2]->isSeparator());
  EXPECT_EQ(actions[3]->text(), QStringLiteral("Keluar(&E)"));
  EXPECT_EQ(menu->defaultAction(), actions[0]);

  // Without a notification area the window minimises instead of vanishing.
  w.NavBar()->Button(1013)->click();
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    EXPECT_TRUE(w.isVisible());
  }
  w.hide();
  w.Tray()->Activate(QSystemTrayIcon::DoubleClick);
  EXPECT_TRUE(w.isVisible());

  actions[1]->trigger();
  modal_.onRun = [](QDialog& dialog) {
    auto* about = dynamic_cast<CAboutDlg*>(&dialog);
    ASSERT_NE(about, nullptr);
    QTest::mouseClick(about->Link(), Qt::LeftButton);
  };
  ASSERT_TRUE(ReachesIdle());
  w.NavBar()->Button(1012)->click();
  EXPECT_EQ(modal_.titles, (std::vector<QString>{QStringLiteral("About"), QStringLiteral("About")}));
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], QUrl(QStringLiteral("mailto:service@orvik.example.com")));

  w.NavBar()->Button(1011)->click();
  ASSERT_EQ(opened_.size(), 2u);
  EXPECT_EQ(opened_[1], QUrl(QString::fromLatin1(kWebAddress)));
}

TEST_F(MainWindowTest, ExitStopsTheReportsAndGivesThePortUp) {
  CMainDlg& w = Make();
  ASSERT_TRUE(ReachesIdle());
  w.Tray()->Menu()->actions()[3]->trigger();
  EXPECT_EQ(quitCodes_, std::vector<int>{0});
  EXPECT_EQ(card_->CommandsReceived().back(), "AT*SKT*LEVEL=0");
  EXPECT_FALSE(w.Link().IsPortOpen());
  EXPECT_FALSE(card_->LevelReportsOn());
  // A second request (the window's Close after the menu) does nothing more.
  w.close();
  EXPECT_EQ(quitCodes_.size(), 1u);
}

TEST_F(MainWindowTest, ExitDuringTheStartupCancelsIt) {
  CMainDlg& w = Make();
  w.SetPauseFactor(1.0);
  // Once the card has answered its first commands, in the middle of the sequence.
  ASSERT_TRUE(WaitFor([&] { return w.InternetPage()->StatusText() == QStringLiteral("Checking UIM..."); }));
  const std::size_t before = card_->CommandsReceived().size();
  w.Exit();
  EXPECT_EQ(quitCodes_, std::vector<int>{0});
  QTest::qWait(1500);
  // The card heard the exit's own command and nothing more: the sequence never went on.
  const auto commands = card_->CommandsReceived();
  EXPECT_EQ(std::vector<std::string>(commands.begin() + static_cast<long>(before), commands.end()),
            std::vector<std::string>{"AT*SKT*LEVEL=0"});
  EXPECT_EQ(w.InternetPage()->StatusText(), QStringLiteral("Checking UIM..."));
  EXPECT_FALSE(w.Link().IsPortOpen());
  EXPECT_FALSE(w.NavBar()->Button(1005)->isEnabled());
}

// A quit while a box of the PIN page is open (the box runs its own event loop) ends the program
// there: the lock command that the box stood before is never sent, so no PIN try is spent.
TEST_F(MainWindowTest, QuitWhileAPinBoxIsOpenSendsNothingMore) {
  card_->SetLock(LockSetting::Pin);
  CMainDlg& w = Make();
  ASSERT_TRUE(WaitFor([&] { return !prompts_.Shown().empty() && !w.StartupRunning() && !prompts_.AnyOpen(); }));
  std::size_t atQuit = 0;
  prompts_.openFor = 200ms;
  prompts_.whileOpen = [&](const std::string& text) {
    if (text != "You have only 3 chances!") return;
    atQuit = card_->CommandsReceived().size();
    w.Tray()->Menu()->actions()[3]->trigger();  // "Keluar(&E)"
  };
  Type(w.PinPage(), 1152, QStringLiteral("1234"));
  Click(w.PinPage(), 1162);
  Click(w.SettingsSheet(), 4);
  ASSERT_TRUE(WaitFor([&] { return Quit() && !prompts_.AnyOpen(); }));
  QTest::qWait(300);
  EXPECT_EQ(CommandsSince(atQuit), std::vector<std::string>{"AT*SKT*LEVEL=0"});
  EXPECT_EQ(card_->Pin().pinLeft, 3);
  EXPECT_FALSE(card_->Pin().verified);
  EXPECT_EQ(prompts_.Texts().back(), "You have only 3 chances!");
  EXPECT_EQ(quitCodes_, std::vector<int>{0});
  EXPECT_FALSE(w.Runner().Busy());
}

// What the card reports while the start-up runs waits until it has ended, then goes where it
// belongs, in the order it came.
TEST_F(MainWindowTest, ReportsDuringTheStartupWaitForItsEnd) {
  CMainDlg& w = Make();
  CallLog calls;
  w.SetCallReceiver(&calls);
  w.SetPauseFactor(1.0);
  ASSERT_TRUE(WaitFor([&] { return w.InternetPage()->StatusText() == QStringLiteral("Checking UIM..."); }));
  ASSERT_TRUE(card_->Ring("0811111"));
  ASSERT_TRUE(WaitFor([&] { return w.PendingReports() >= 1; }));
  ASSERT_TRUE(card_->DeliverSms("0812345", "Hi", sim::Coding::Bits8));
  ASSERT_TRUE(WaitFor([&] { return w.PendingReports() >= 2; }));
  EXPECT_TRUE(w.StartupRunning());
  EXPECT_TRUE(calls.reports.empty());
  EXPECT_EQ(w.CurrentPage(), CMainDlg::kInternet);

  w.SetPauseFactor(0);
  ASSERT_TRUE(ReachesIdle());
  ASSERT_TRUE(WaitFor([&] { return !w.Runner().Busy() && w.PendingReports() == 0; }));
  ASSERT_EQ(calls.reports.size(), 1u);
  EXPECT_NE(calls.reports[0].find("CNI:0811111"), std::string::npos);
  // The message came second: its page is the one in front, and it was read after the call.
  EXPECT_EQ(w.CurrentPage(), CMainDlg::kReceiveSms);
  ASSERT_EQ(w.Messages().Records(SmsView::Received).size(), 1u);
  EXPECT_TRUE(w.Messages().Records(SmsView::Received)[0].ends_with("<=>0812345<=>Hi"));
  EXPECT_TRUE(card_->LevelReportsOn());
}

// A card pulled out and put back before the presence check looks is a new card all the same: its
// old tty hung up, so the start-up runs again and the new power-on is brought to ready.
TEST_F(MainWindowTest, CardPutBackAtOnceIsStartedAgain) {
  CMainDlg& w = Make();
  ASSERT_TRUE(ReachesIdle());
  ASSERT_TRUE(card_->EchoOn());
  card_->Unplug();
  ASSERT_TRUE(card_->Plug());
  EXPECT_FALSE(card_->EchoOn());  // powered on afresh
  ASSERT_TRUE(WaitFor([&] { return card_->EchoOn() && card_->LevelReportsOn(); }));
  ASSERT_TRUE(ReachesIdle());
  EXPECT_FALSE(w.CardRemoved());
  EXPECT_TRUE(prompts_.Shown().empty());
  EXPECT_FALSE(Quit());
}

// A card pulled out in the middle of the start-up is waited for, not given up, and started again
// once it is back.
TEST_F(MainWindowTest, CardPulledDuringTheStartupIsWaitedFor) {
  CMainDlg& w = Make();
  w.SetPauseFactor(1.0);
  // After the lock query, while the card's messages are read.
  ASSERT_TRUE(WaitFor([&] { return w.InternetPage()->StatusText() == QStringLiteral("Reading SMS..."); }));
  card_->Unplug();
  ASSERT_TRUE(WaitFor([&] { return w.CardRemoved(); }));
  EXPECT_FALSE(w.StartupRunning());
  EXPECT_EQ(w.InternetPage()->StatusText(), QStringLiteral("Modem's been pulled out."));
  EXPECT_EQ(w.SignalImage(), 109);
  EXPECT_FALSE(Quit());
  EXPECT_TRUE(prompts_.Shown().empty());

  w.SetPauseFactor(0);
  ASSERT_TRUE(card_->Plug());
  ASSERT_TRUE(WaitFor([&] { return card_->EchoOn(); }));
  ASSERT_TRUE(ReachesIdle());
  EXPECT_FALSE(w.CardRemoved());
}

// Only the first start-up ends the program when it fails. One after the card came back waits
// until the card has been taken out again, and tries once it is back.
TEST_F(MainWindowTest, FailedStartupAfterTheCardCameBackWaitsForIt) {
  CMainDlg& w = Make();
  ASSERT_TRUE(ReachesIdle());
  card_->Unplug();
  ASSERT_TRUE(WaitFor([&] { return w.CardRemoved(); }));
  card_->SetLock(LockSetting::NoRuim);
  ASSERT_TRUE(card_->Plug());
  ASSERT_TRUE(WaitFor([&] { return w.InternetPage()->StatusText() == QStringLiteral("Insert UIM!"); }));
  EXPECT_TRUE(w.CardRemoved());
  EXPECT_FALSE(Quit());
  EXPECT_TRUE(prompts_.Shown().empty());
  // It is not tried again while it stays in.
  const std::size_t tried = card_->CommandsReceived().size();
  QTest::qWait(1500);
  EXPECT_EQ(card_->CommandsReceived().size(), tried);

  card_->Unplug();
  ASSERT_TRUE(WaitFor([&] { return w.InternetPage()->StatusText() == QStringLiteral("Modem's been pulled out."); }));
  card_->SetLock(LockSetting::None);
  ASSERT_TRUE(card_->Plug());
  ASSERT_TRUE(ReachesIdle());
  EXPECT_FALSE(Quit());
}

// Reads messages as the message pages do: the card's store at start-up, and each new one.
class MessageReads : public ICardMessageReader, public IMessageReceiver {
 public:
  CardJob ReadCardMessages() override {
    for (int i = 0;; ++i) {
      const CardReply reply = co_await card::Send("AT+RSMS=" + std::to_string(i));
      if (reply.text.empty() || reply.Holds("ERROR")) break;
      replies.push_back(reply.text);
    }
    co_return true;
  }
  CardJob ReadNewMessage(std::string) override {
    replies.push_back((co_await card::Send("AT+SMSR")).text);
    co_return true;
  }
  std::vector<std::string> replies;
};

// A message is data, whatever it says: one that reads like the card's own report neither rings,
// nor ends the program, nor is cut short.
TEST_F(MainWindowTest, MessagesThatReadLikeReportsAreOnlyRead) {
  const std::string ringing = "CNI:0811111\r\nRING\r\n";
  const std::string gone = "+NORUIM, RUIM card is not present!\r\nOK\r\n";
  ASSERT_TRUE(card_->DeliverSms("0812345", ringing, sim::Coding::Bits8));  // stored before the start
  CallLog calls;
  MessageReads reads;
  CMainDlg& w = Make();
  w.SetCallReceiver(&calls);
  w.SetCardMessageReader(&reads);
  w.SetMessageReceiver(&reads);
  ASSERT_TRUE(ReachesIdle());
  ASSERT_EQ(reads.replies.size(), 1u);
  EXPECT_NE(reads.replies[0].find(ringing + "\r\n\r\nOK\r\n"), std::string::npos) << Escaped(reads.replies[0]);

  ASSERT_TRUE(card_->DeliverSms("0812345", gone, sim::Coding::Bits8));
  ASSERT_TRUE(WaitFor([&] { return reads.replies.size() == 2 && !w.Runner().Busy(); }));
  EXPECT_NE(reads.replies[1].find(gone + "\r\n\r\nOK\r\n"), std::string::npos) << Escaped(reads.replies[1]);
  QTest::qWait(200);
  EXPECT_TRUE(calls.reports.empty());
  EXPECT_EQ(w.CurrentPage(), CMainDlg::kReceiveSms);
  EXPECT_TRUE(prompts_.Shown().empty());
  EXPECT_FALSE(Quit());
  EXPECT_FALSE(w.IsExiting());
}

// A dial-up connection through the simulated card: the window gives the card's line to the
// dialler, the connection's figures reach the Record page, a drop from the network is noticed,
// its usage is recorded, and the window takes the card back with its level reports on.
TEST_F(MainWindowTest, DialUpConnectionThroughTheCard) {
  QTemporaryDir data;
  dataDir_ = data.path().toStdString();
  SimulatedDialUp::Timing timing;
  timing.step = 20ms;
  SimulatedDialUp dialUp(timing, 7);
  dialUp_ = &dialUp;
  struct Reset {
    std::unique_ptr<CMainDlg>& window;
    ~Reset() { window.reset(); }  // also when an assertion ends the test early
  } reset{window_};
  ApplySettingDefaults(settings_);  // "#777", "j6", "j6"
  CMainDlg& w = Make();
  ASSERT_TRUE(ReachesIdle());

  w.InternetPage()->ConnectButton()->click();
  EXPECT_FALSE(w.Link().IsPortOpen());  // the dialler has the card's line
  ASSERT_TRUE(WaitFor([&] { return w.InternetPage()->connectionState() == CInternetPage::kConnected; }));
  EXPECT_EQ(w.InternetPage()->StatusText(), QStringLiteral("Connected"));
  EXPECT_TRUE(card_->InDataMode());
  // Only the Internet, settings and history pages while connected.
  w.ShowPage(CMainDlg::kPhone);
  EXPECT_EQ(w.CurrentPage(), CMainDlg::kInternet);
  ASSERT_TRUE(WaitFor([&] { return !w.RecordPage()->FigureText(info_used_ids::kSessionReceived).isEmpty() &&
                                   w.RecordPage()->FigureText(info_used_ids::kSessionReceived) != QStringLiteral("0"); }));

  ASSERT_TRUE(card_->DropDataCall());
  ASSERT_TRUE(WaitFor([&] { return !dialUp.IsConnected(); }));  // the card's "NO CARRIER" has come
  w.InternetPage()->CheckConnection();                           // the 10-second watch, now
  EXPECT_EQ(w.InternetPage()->connectionState(), CInternetPage::kIdle);
  EXPECT_EQ(w.InternetPage()->StatusText(), QStringLiteral("disconnected"));
  ASSERT_EQ(w.RecordPage()->Records().Connections().size(), 1u);
  EXPECT_EQ(QFileInfo(data.filePath(QStringLiteral("RasRecord.dat"))).size(), 1024);

  // The card is the window's again: its port reopened and its level reports on.
  ASSERT_TRUE(WaitFor([&] { return w.Link().IsPortOpen() && card_->LevelReportsOn(); }));
  ASSERT_TRUE(WaitFor([&] { return w.InternetPage()->StatusText() == QStringLiteral("j6"); }));
  EXPECT_FALSE(Quit());
}

// Calls through the simulated card: a ring shows the caller's name from the phonebook and is
// answered and ended; a number typed on the keypad is dialled, answered by the far end, sent key
// tones and hung up. Each call lands in the history with its kind, and the card is left idle.
TEST_F(MainWindowTest, CallsInAndOutThroughTheCard) {
  QTemporaryDir data;
  dataDir_ = data.path().toStdString();
  CMainDlg& w = Make();
  ASSERT_TRUE(ReachesIdle());
  ASSERT_TRUE(w.PhoneBook().Add({"Alice", "0811111", "", "", "", ""}).ok());
  CPhonePage* phone = w.PhonePage();

  ASSERT_TRUE(card_->Ring("0811111"));
  ASSERT_TRUE(WaitFor([&] { return phone->NumberText() == QStringLiteral("Incoming Call:\r\nAlice"); }))
      << phone->NumberText().toStdString();
  EXPECT_EQ(w.CurrentPage(), CMainDlg::kPhone);
  phone->PressDial();  // answers
  ASSERT_TRUE(WaitFor([&] { return card_->Call() == sim::CallState::Connected; }));
  ASSERT_TRUE(WaitFor([&] { return phone->NumberText() == QStringLiteral("Connect to object"); }));
  phone->PressHangUp();
  ASSERT_TRUE(WaitFor([&] { return phone->NumberText() == QStringLiteral("Phone is offline"); }));
  EXPECT_EQ(card_->Call(), sim::CallState::Idle);

  for (const char key : std::string("0822222")) phone->PressKey(key);
  phone->PressDial();
  ASSERT_TRUE(WaitFor([&] { return card_->Call() == sim::CallState::Dialling; }));
  card_->FarEndAnswer();
  ASSERT_TRUE(WaitFor([&] { return phone->NumberText() == QStringLiteral("Call:0822222"); }));
  phone->PressKey('*');
  phone->PressKey('#');
  ASSERT_TRUE(WaitFor([&] {
    const auto commands = card_->CommandsReceived();
    return std::find(commands.begin(), commands.end(), "at+dtmf=11") != commands.end();
  }));
  phone->PressHangUp();
  ASSERT_TRUE(WaitFor([&] { return w.History().Records().size() == 2; }));
  const auto& records = w.History().Records();
  EXPECT_TRUE(records[0].starts_with("0811111,") && records[0].ends_with(",0")) << records[0];
  EXPECT_TRUE(records[1].starts_with("0822222,") && records[1].ends_with(",1")) << records[1];
  const auto commands = card_->CommandsReceived();
  EXPECT_NE(std::find(commands.begin(), commands.end(), "AT+CDV0822222;"), commands.end());
  EXPECT_NE(std::find(commands.begin(), commands.end(), "at+dtmf=10"), commands.end());
  // The history is on disk, and the Record page's voice row counts the calls.
  EXPECT_EQ(QFileInfo(data.filePath(QStringLiteral("DialInfo.dat"))).size(), 2048);
  EXPECT_FALSE(w.RecordPage()->FigureText(info_used_ids::kTotalTime).isEmpty());
  ASSERT_TRUE(WaitFor([&] { return card_->LevelReportsOn() && !w.Runner().Busy(); }));
}

using test::RecordingSound;

// The other ways a call goes: a ring the caller gives up (missed), a ring the person rejects (one
// missed record, though the card reports the end and the missed call after it), and the volume,
// which the card hears and the settings keep. The ring loops while it rings and stops.
TEST_F(MainWindowTest, MissedRejectedCallsAndTheVolume) {
  QTemporaryDir data;
  dataDir_ = data.path().toStdString();
  RecordingSound sound;
  sound_ = &sound;
  CMainDlg& w = Make();
  ASSERT_TRUE(ReachesIdle());
  CPhonePage* phone = w.PhonePage();

  // The handset got its stored volume (the default 4) once the card was ready.
  ASSERT_TRUE(WaitFor([&] {
    const auto commands = card_->CommandsReceived();
    return std::find(commands.begin(), commands.end(), "AT+VOL=4") != commands.end();
  }));
  phone->PressVolumeDown();
  ASSERT_TRUE(WaitFor([&] { return card_->CommandsReceived().back() == "AT+VOL=3"; }));
  EXPECT_EQ(phone->VolumeText(), QStringLiteral("3"));
  EXPECT_EQ(settings_.volumeLevel, "3");

  // The caller gives up: a missed call.
  ASSERT_TRUE(card_->Ring("0833333"));
  ASSERT_TRUE(WaitFor([&] { return !sound.events.empty() && sound.events.back().starts_with("loop "); }))
      << ::testing::PrintToString(sound.events) << phone->NumberText().toStdString();
  EXPECT_TRUE(sound.events.back().ends_with("Serenade.wav") || sound.events.back().ends_with("ringing.wav"))
      << sound.events.back();
  card_->FarEndHangup();
  ASSERT_TRUE(WaitFor([&] { return w.History().Records().size() == 1; }));
  EXPECT_TRUE(w.History().Records()[0].ends_with(",2")) << w.History().Records()[0];
  ASSERT_TRUE(WaitFor([&] { return sound.events.back() == "stop"; }));

  // Rejected while it rings: one record, whatever the card reports after.
  ASSERT_TRUE(WaitFor([&] { return phone->IsIdle(); }, 6000));
  ASSERT_TRUE(card_->Ring("0844444"));
  ASSERT_TRUE(WaitFor([&] { return phone->NumberText().startsWith(QStringLiteral("Incoming Call:")); }));
  phone->PressHangUp();
  ASSERT_TRUE(WaitFor([&] { return card_->Call() == sim::CallState::Idle && !w.Runner().Busy(); }));
  QTest::qWait(300);  // the card's END and MISSED_CALL have come and gone
  ASSERT_EQ(w.History().Records().size(), 2u);
  EXPECT_TRUE(w.History().Records()[1].starts_with("0844444,") && w.History().Records()[1].ends_with(",2"))
      << w.History().Records()[1];
  EXPECT_EQ(sound.events.back(), "stop");
  ASSERT_TRUE(WaitFor([&] { return card_->LevelReportsOn(); }));
}

// Every control a person can reach (and every picture that says something) has a name a screen
// reader can speak; only the invisible focus sinks have none.
TEST_F(MainWindowTest, EveryControlHasAnAccessibleName) {
  CMainDlg& w = Make();
  ASSERT_TRUE(ReachesIdle());
  CAboutDlg about([](const QUrl&) {}, &w);
  std::vector<QWidget*> roots = {&w, &about};
  std::vector<std::string> nameless;
  for (QWidget* root : roots) {
    for (QWidget* widget : root->findChildren<QWidget*>()) {
      const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
                           qobject_cast<QTabWidget*>(widget) || widget->property("controlId").isValid();
      if (!control || ControlId(widget) == kFocusSinkId) continue;
      QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
      if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty()) {
        nameless.push_back(widget->metaObject()->className() + std::string(" ") + widget->objectName().toStdString() +
                           " id " + std::to_string(ControlId(widget)));
      }
    }
  }
  EXPECT_TRUE(nameless.empty()) << ::testing::PrintToString(nameless);
}

// Renders every page into the build tree, for a person to look at.
TEST_F(MainWindowTest, RendersEachPage) {
  CMainDlg& w = Make();
  ASSERT_TRUE(ReachesIdle());
  const QString dir = QDir::current().filePath(QStringLiteral("screens"));
  QDir().mkpath(dir);
  const char* names[] = {"", "internet", "phone", "send-sms", "receive-sms", "phonebook", "settings", "history"};
  for (int page = CMainDlg::kInternet; page <= CMainDlg::kHistory; ++page) {
    w.ShowPage(page);
    const QPixmap shot = w.grab();
    EXPECT_FALSE(shot.isNull());
    shot.save(QDir(dir).filePath(QStringLiteral("main-%1.png").arg(QString::fromLatin1(names[page]))));
  }
}

}  // namespace
}  // namespace orvik
