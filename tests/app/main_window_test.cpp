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
#include <QTest>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "AboutDlg.h"
#include "CardFinder.h"
#include "FakePrompts.h"
#include "InternetPage.h"
#include "MainDlg.h"
#include "NavBar.h"
#include "PhonePage.h"
#include "ReceiveSmsPage.h"
#include "SetPinDlg.h"
#include "Sheets.h"
#include "SimulatedCard.h"
#include "SkinImages.h"
#include "TrayIcon.h"

namespace orvik {
namespace {

using namespace std::chrono_literals;
using sim::LockSetting;
using sim::SimulatedCard;

class RecordingModal : public IModalRunner {
 public:
  int Run(QDialog& dialog) override {
    titles.push_back(dialog.windowTitle());
    if (onRun) onRun(dialog);
    return QDialog::Accepted;
  }
  std::vector<QString> titles;
  std::function<void(QDialog&)> onRun;
};

class CallLog : public ICallReceiver {
 public:
  CardJob OnCallReport(std::string text) override {
    reports.push_back(std::move(text));
    return FinishedJob(true);
  }
  std::vector<std::string> reports;
};

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { Boot(); }

  void Boot(std::chrono::milliseconds levelInterval = std::chrono::hours(1)) {
    window_.reset();
    sim::CardOptions options;  // the card powers on with its echo off
    options.levelInterval = levelInterval;
    options.ringInterval = std::chrono::hours(1);
    card_ = std::make_unique<SimulatedCard>(options);
    std::string why;
    ASSERT_TRUE(card_->Start(&why)) << why;
    finder_ = std::make_unique<PathCardFinder>([this] { return card_->SlavePath(); });
  }

  void TearDown() override {
    window_.reset();
    card_.reset();
  }

  CMainDlg& Make() {
    CMainDlg::Services services;
    services.finder = finder_.get();
    services.prompts = &prompts_;
    services.modal = &modal_;
    services.openUrl = [this](const QUrl& url) { opened_.push_back(url); };
    services.settings = &settings_;
    services.quit = [this](int code) { quitCodes_.push_back(code); };
    window_ = std::make_unique<CMainDlg>(std::move(services));
    window_->SetPauseFactor(0);
    window_->Link().SetOpenPolicy(OpenPolicy{3, 230400, 20ms});
    window_->show();
    window_->Start();
    return *window_;
  }

  bool WaitFor(const std::function<bool()>& condition, int ms = 10000) {
    return QTest::qWaitFor(condition, ms);
  }

  bool ReachesIdle() {
    return WaitFor([this] {
      return !window_->StartupRunning() && window_->PresencePollActive() &&
             window_->InternetPage()->StatusText() == QStringLiteral("j6");
    });
  }

  bool Quit() const { return !quitCodes_.empty(); }
  bool NavEnabled(int id) const { return window_->NavBar()->Button(id)->isEnabled(); }

  void Click(QWidget* root, int id) {
    auto* button = FindControl<QAbstractButton>(root, id);
    ASSERT_NE(button, nullptr) << id;
    button->click();
  }
  void Type(QWidget* root, int id, const QString& text) {
    auto* edit = FindControl<QLineEdit>(root, id);
    ASSERT_NE(edit, nullptr) << id;
    edit->setText(text);
  }

  std::unique_ptr<SimulatedCard> card_;
  std::unique_ptr<PathCardFinder> finder_;
  test::FakePrompts prompts_;
  RecordingModal modal_;
  std::vector<QUrl> opened_;
  AppSettings settings_;
  std::vector<int> quitCodes_;
  std::unique_ptr<CMainDlg> window_;
};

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
    EXPECT_EQ(quitCodes_, std::vector<int>{0});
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
  EXPECT_NE(w.ReceiveSmsPage()->LastNewMessage().find("\r\nSMSR"), std::string::npos);
  const auto commands = card_->CommandsReceived();
  ASSERT_GE(commands.size(), 2u);
  EXPECT_EQ(commands[commands.size() - 2], "AT*SKT*LEVEL=0");
  EXPECT_EQ(commands.back(), "AT*SKT*LEVEL=7");
  EXPECT_TRUE(card_->LevelReportsOn());
}

TEST_F(MainWindowTest, RuimGoneEndsTheProgram) {
  CMainDlg& w = Make();
  ASSERT_TRUE(ReachesIdle());
  card_->ReportNoRuim();
  ASSERT_TRUE(WaitFor([this] { return Quit(); }));
  ASSERT_EQ(prompts_.Shown().size(), 1u);
  EXPECT_EQ(prompts_.Shown()[0].text, "UIM is not present!");
  EXPECT_EQ(prompts_.Shown()[0].caption, "ORVIK CDMA2000 1x");
  EXPECT_EQ(quitCodes_, std::vector<int>{0});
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
