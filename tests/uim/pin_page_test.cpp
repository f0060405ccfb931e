// The "UIM Settings" page: its controls in each lock state, typing and "OK" then "Apply" reaching
// the simulated card, and renderings of the page in the build tree.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "CardHarness.h"
#include "FakePrompts.h"
#include "CardCommands.h"
#include "SetPinDlg.h"

namespace orvik {
namespace {

namespace ids = pin_ids;

// Looks a child up by its "controlId" property and casts it to T; returns null when no child has
// the id or the cast to T fails.
template <class T = QWidget>
T* Control(QWidget& page, int id) {
  for (QWidget* w : page.findChildren<QWidget*>()) {
    if (w->property("controlId").toInt() == id) return qobject_cast<T*>(w);
  }
  return nullptr;
}

// Runs the page's card work at once, blocking, on the link to the simulated card.
class BlockingJobs : public ICardJobs {
 public:
  // RunCardJob finishes the whole job before it returns, so when Apply() returns, the card and the
  // page are already updated and a test can check them without waiting.
  explicit BlockingJobs(ModemLink& link) : commands_(link) {}
  void RunCardJob(CardJob job) override { RunBlocking(job, commands_); }

 private:
  LinkCommands commands_;
};

class PinPageTest : public sim::test::CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    // Built after CardTest::SetUp because BlockingJobs needs link_.
    jobs_ = std::make_unique<BlockingJobs>(*link_);
    page_ = std::make_unique<CSetPinDlg>(*jobs_, prompts_);
    page_->onPinVerified = [this] { ++pinVerified_; };
    page_->resize(560, 330);  // the settings sheet's page area
    page_->show();
  }
  void TearDown() override {
    // The page is destroyed before the base TearDown, so it goes while the harness it was built on
    // still exists.
    page_.reset();
    CardTest::TearDown();
  }

  bool Enabled(int id) { return Control(*page_, id)->isEnabled(); }
  bool Checked(int id) { return Control<QRadioButton>(*page_, id)->isChecked(); }
  // Type and Click go through QTest, so the page gets real key and mouse events rather than direct
  // calls.
  void Type(int id, const QString& text) { QTest::keyClicks(Control(*page_, id), text); }
  void Click(int id) { QTest::mouseClick(Control(*page_, id), Qt::LeftButton); }

  test::FakePrompts prompts_;
  std::unique_ptr<BlockingJobs> jobs_;
  std::unique_ptr<CSetPinDlg> page_;
  int pinVerified_ = 0;
};

TEST_F(PinPageTest, EveryControlIsNumberedNamedAndHidesCodes) {
  EXPECT_EQ(page_->windowTitle(), QStringLiteral("UIM Settings"));
  // For every id from 1152 to 1162: a line edit must hide its text, take at most 16 characters and
  // carry an accessible name; any other control is taken as a button whose text must not be empty.
  for (int id = 1152; id <= 1162; ++id) {
    QWidget* w = Control(*page_, id);
    ASSERT_NE(w, nullptr) << id;
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      EXPECT_EQ(edit->echoMode(), QLineEdit::Password) << id;
      EXPECT_EQ(edit->maxLength(), 16) << id;
      EXPECT_FALSE(edit->accessibleName().isEmpty()) << id;
    } else {
      EXPECT_FALSE(qobject_cast<QAbstractButton*>(w)->text().isEmpty()) << id;
    }
  }
  // The radio texts are compared exactly, spacing included.
  EXPECT_EQ(Control<QRadioButton>(*page_, ids::kOpenPin)->text(), QStringLiteral("Open  PIN"));
  EXPECT_EQ(Control<QRadioButton>(*page_, ids::kClosePin)->text(), QStringLiteral("Close PIN"));
  // Each edit is announced by its label.
  int buddies = 0;
  // Counts labels tied to an edit; five are expected.
  for (QLabel* label : page_->findChildren<QLabel*>()) {
    if (label->buddy()) ++buddies;
  }
  EXPECT_EQ(buddies, 5);
}

TEST_F(PinPageTest, ControlsFollowTheStateAndRender) {
  struct Case {
    PinPageState state;
    const char* name;
    std::vector<int> enabled;
    int checked;
  };
  // Each case lists the ids that must be enabled in that state; every other id from 1152 to 1162
  // must be disabled, and only the radio named in checked may be on.
  const Case cases[] = {
      {PinPageState::LockOn, "lock-on", {1156, 1152, 1157, 1153, 1154, 1161}, ids::kClosePin},
      {PinPageState::LockOff, "lock-off", {1155, 1152, 1157}, ids::kOpenPin},
      {PinPageState::PinEntry, "pin-entry", {1152, 1162}, ids::kOpenPin},
      {PinPageState::PukEntry, "puk-entry", {1158, 1160, 1159}, ids::kOpenPin},
  };
  // ORVIK_SCREENS_DIR comes from the build; mkpath creates the directory so that save can write,
  // for example, pin-page-lock-on.png.
  const QString screens = QStringLiteral(ORVIK_SCREENS_DIR);
  QDir().mkpath(screens);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    page_->SetState(c.state);
    for (int id = 1152; id <= 1162; ++id) {
      const bool expected = std::find(c.enabled.begin(), c.enabled.end(), id) != c.enabled.end();
      EXPECT_EQ(Enabled(id), expected) << id;
    }
    EXPECT_TRUE(Checked(c.checked));
    EXPECT_FALSE(Checked(c.checked == ids::kOpenPin ? ids::kClosePin : ids::kOpenPin));
    const QString file = screens + QStringLiteral("/pin-page-%1.png").arg(QString::fromUtf8(c.name));
    EXPECT_TRUE(page_->grab().save(file)) << file.toStdString();
  }
}

TEST_F(PinPageTest, TypedPinIsVerifiedOnApply) {
  // Gives the simulated card a PIN lock, so the verify command has a PIN to check against.
  card_->SetLock(sim::LockSetting::Pin);
  page_->SetState(PinPageState::PinEntry);
  Type(ids::kPinEdit, QStringLiteral("1234"));
  EXPECT_FALSE(page_->HasPendingAction());  // typing alone chooses nothing
  // Clicking the verify OK button is what queues the action; Apply then runs it at once through
  // BlockingJobs.
  Click(ids::kVerifyOk);
  ASSERT_TRUE(page_->HasPendingAction());

  page_->Apply();
  // With no answer queued, FakePrompts answers both boxes Ok.
  EXPECT_EQ(prompts_.Texts(), (std::vector<std::string>{"You have only 3 chances!", "PIN had verified!"}));
  EXPECT_EQ(pinVerified_, 1);
  EXPECT_FALSE(page_->HasPendingAction());
  EXPECT_TRUE(card_->Pin().verified);
}

TEST_F(PinPageTest, SwitchingTheLockOffTurnsTheControlsOver) {
  // Turns the card's lock on with PIN 1234 straight over the link, so the page starts against a
  // locked card.
  ASSERT_TRUE(IsLockPass(link_->SendCommandLong("AT+RLOCK=4,1234")));
  page_->SetState(PinPageState::LockOn);
  Type(ids::kPinEdit, QStringLiteral("1234"));
  Click(ids::kSettingsOk);
  page_->Apply();

  // The OK/Cancel question is answered Ok because nothing is queued, so the lock-off command is
  // sent.
  EXPECT_EQ(prompts_.Texts(), (std::vector<std::string>{"Disable the PIN surely?", "Disable PIN Succesfully!"}));
  EXPECT_FALSE(card_->Pin().lockOn);
  // After the lock goes off, the controls take the lock-off layout: Open PIN enabled and checked,
  // the change fields and Close PIN disabled.
  EXPECT_TRUE(Enabled(ids::kOpenPin));
  EXPECT_TRUE(Checked(ids::kOpenPin));
  EXPECT_FALSE(Enabled(ids::kClosePin));
  EXPECT_FALSE(Enabled(ids::kChangeOk));
  EXPECT_FALSE(Enabled(ids::kOldPinEdit));
  EXPECT_TRUE(Enabled(ids::kSettingsOk));
  EXPECT_EQ(page_->Actions().lockChoice, LockChoice::Open);
}

}  // namespace
}  // namespace orvik
