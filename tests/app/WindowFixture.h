// The main window against the simulated card over its pty, as the window tests share it: a card
// that powers on with its echo off, the window with every seam answered by the test, and the
// helpers to wait for it and to drive its controls.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CardFinder.h"
#include "DialUp.h"
#include "InternetPage.h"
#include "MainDlg.h"
#include "NavBar.h"
#include "NestedPrompts.h"
#include "PageSeams.h"
#include "Settings.h"
#include "SimulatedCard.h"
#include "SkinImages.h"

namespace orvik {

using namespace std::chrono_literals;
using sim::LockSetting;
using sim::SimulatedCard;

class RecordingModal : public IModalRunner {
 public:
  int Run(QDialog& dialog) override {
    titles.push_back(dialog.windowTitle());
    if (answer) return answer(dialog);
    if (onRun) onRun(dialog);
    return QDialog::Accepted;
  }
  std::vector<QString> titles;
  std::function<void(QDialog&)> onRun;
  // When set, answers the dialog in place of onRun: what it returns is the dialog's result.
  std::function<int(QDialog&)> answer;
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

  void Boot(std::chrono::milliseconds levelInterval = std::chrono::hours(1),
            std::chrono::milliseconds sendDuration = 3000ms, int baud = 0) {
    window_.reset();
    sim::CardOptions options;  // the card powers on with its echo off
    options.levelInterval = levelInterval;
    options.ringInterval = std::chrono::hours(1);
    options.sendDuration = sendDuration;
    options.baud = baud;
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
    services.dialUp = dialUp_;
    services.sound = sound_;
    services.fileChooser = fileChooser_;
    services.dataDir = dataDir_;
    // As the application's quit does, this ends the event loops of the boxes that are open.
    services.quit = [this](int code) {
      quitCodes_.push_back(code);
      prompts_.ExitAll();
    };
    window_ = std::make_unique<CMainDlg>(std::move(services));
    // The card hears every command the window sends; a test reads what came after a moment.
    window_->Link().SetOpenPolicy(OpenPolicy{3, 230400, 20ms});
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
  // The commands the card received from the `from`th on.
  std::vector<std::string> CommandsSince(std::size_t from) const {
    const auto all = card_->CommandsReceived();
    return {all.begin() + static_cast<long>(std::min(from, all.size())), all.end()};
  }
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
  test::NestedPrompts prompts_;
  RecordingModal modal_;
  std::vector<QUrl> opened_;
  AppSettings settings_;
  std::vector<int> quitCodes_;
  IDialUp* dialUp_ = nullptr;
  ISound* sound_ = nullptr;
  IFileChooser* fileChooser_ = nullptr;
  std::string dataDir_;
  std::unique_ptr<CMainDlg> window_;
};

}  // namespace orvik
