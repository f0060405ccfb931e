// The simulated card's control panel: each control clicked offscreen, the card underneath checked
// through its getters or, where it only speaks on its port, through the port itself.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "ControlPanel.h"
#include "HostSide.h"
#include "SimulatedCard.h"

namespace orvik::sim {
namespace {

using namespace std::chrono_literals;

using test::HostSide;

// Each test gets a freshly started card with its panel shown on screen; the card's port can be
// opened through HostSide to see what it tells the program.
class ControlPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CardOptions options;
    // 50 ms reports mean the applied level goes out within a test's short waits.
    options.levelInterval = 50ms;  // level reports come quickly enough to be read back
    // An hour-long ring interval never elapses within a test.
    options.ringInterval = std::chrono::hours(1);
    // A negative delay leaves a dialled call in Dialling until "Far end answers" is clicked.
    options.outgoingAnswerDelay = Millis(-1);  // the far end answers only when told
    card_ = std::make_unique<SimulatedCard>(options);
    std::string why;
    // On failure `why` carries the card's reason into the test log.
    ASSERT_TRUE(card_->Start(&why)) << why;
    // The panel is built over the card it controls, which must outlive it; TearDown destroys the
    // panel first for that reason.
    panel_ = std::make_unique<CardControlPanel>(*card_);
    panel_->show();
    // Waiting for the window to be exposed lets clicks and the final grab work on a mapped widget.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel_.get()));
  }

  void TearDown() override {
    // Panel before card, since the panel holds a reference to the card.
    panel_.reset();
    card_.reset();
  }

  // Finds the first child of type T whose accessible name matches; a missing control is recorded
  // as a non-fatal failure and yields nullptr, so callers must check before use.
  template <typename T>
  T* Find(const QString& accessibleName) {
    for (T* widget : panel_->findChildren<T*>()) {
      if (widget->accessibleName() == accessibleName) return widget;
    }
    ADD_FAILURE() << "no control named " << accessibleName.toStdString();
    return nullptr;
  }

  // An empty string when no such label exists, so comparisons fail instead of crashing.
  QString Text(const QString& labelName) {
    QLabel* label = Find<QLabel>(labelName);
    return label ? label->text() : QString();
  }

  // A click on a disabled button would do nothing, so the helper fails loudly first; a failed
  // ASSERT here leaves only this helper, and the test goes on.
  void Click(const QString& buttonName) {
    QPushButton* button = Find<QPushButton>(buttonName);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled()) << buttonName.toStdString() << " is disabled";
    QTest::mouseClick(button, Qt::LeftButton);
  }

  // Replaces the field's whole text. Text below 0x7f is typed key by key; anything else, such as
  // "Grüße" with its 0xfc, is inserted at once.
  void Type(const QString& editName, const QString& text) {
    QLineEdit* edit = Find<QLineEdit>(editName);
    ASSERT_NE(edit, nullptr);
    // QTest types only what a US keyboard has; anything else is pasted in.
    edit->clear();
    const bool typeable = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x7f; });
    typeable ? QTest::keyClicks(edit, text) : edit->insert(text);
  }

  void Choose(const QString& comboName, const QString& item) {
    QComboBox* combo = Find<QComboBox>(comboName);
    ASSERT_NE(combo, nullptr);
    // Matches by the item's visible text; -1 means the combo has no such item.
    const int index = combo->findText(item);
    ASSERT_GE(index, 0) << item.toStdString();
    combo->setCurrentIndex(index);
  }

  // Waits (bounded) for a condition the card's serving thread brings about.
  static bool Eventually(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, 5000);
  }

  std::unique_ptr<SimulatedCard> card_;
  std::unique_ptr<CardControlPanel> panel_;
};

TEST_F(ControlPanelTest, IsAToolWindowWithEveryControlNamed) {
  EXPECT_TRUE(panel_->isWindow());
  EXPECT_EQ(panel_->windowTitle(), QStringLiteral("Simulated card"));
  int controls = 0;
  for (QWidget* widget : panel_->findChildren<QWidget*>()) {
    // Buttons, line edits, combo boxes and sliders count as controls; labels do not.
    const bool isControl = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
                           qobject_cast<QComboBox*>(widget) || qobject_cast<QSlider*>(widget);
    // The combo box's own line edit or popup views are parts of it, not controls of the panel.
    if (!isControl || qobject_cast<QComboBox*>(widget->parentWidget())) continue;
    ++controls;
    EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->metaObject()->className();
  }
  // Guards against the loop passing because no control was found.
  EXPECT_GT(controls, 0);
}

TEST_F(ControlPanelTest, PullOutAndPutBackFollowThePort) {
  const std::string first = card_->SlavePath();
  EXPECT_EQ(Text(QStringLiteral("Port path")), QString::fromStdString(first));
  EXPECT_EQ(Text(QStringLiteral("Port state")), QStringLiteral("does not have the port open"));
  {
    HostSide host(first);
    ASSERT_TRUE(host.ok());
    ASSERT_TRUE(Eventually([&] { return card_->HostHasPort(); }));
    // Refresh makes the panel reread the card at once instead of waiting for its own update.
    panel_->Refresh();
    EXPECT_EQ(Text(QStringLiteral("Port state")), QStringLiteral("has the port open"));
  }

  Click(QStringLiteral("Pull out"));
  // Pulling out takes the port away: the card reports an empty path.
  EXPECT_TRUE(card_->SlavePath().empty());
  // Pull out disables itself, as Put back does after it is used.
  EXPECT_FALSE(Find<QPushButton>(QStringLiteral("Pull out"))->isEnabled());
  EXPECT_TRUE(Text(QStringLiteral("Port path")).contains(QStringLiteral("pulled out")));

  // Putting back opens a new port, whose path the labels and status must show.
  Click(QStringLiteral("Put back"));
  const std::string second = card_->SlavePath();
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(Text(QStringLiteral("Port path")), QString::fromStdString(second));
  EXPECT_TRUE(Text(QStringLiteral("Status")).contains(QString::fromStdString(second)));
  EXPECT_FALSE(Find<QPushButton>(QStringLiteral("Put back"))->isEnabled());
}

TEST_F(ControlPanelTest, DropDataCallEndsTheDataCallOfTheProgram) {
  auto* drop = Find<QPushButton>(QStringLiteral("Drop data call"));
  // The drop button stays disabled until a data call is up.
  EXPECT_FALSE(drop->isEnabled()) << "no data call yet";
  EXPECT_EQ(Text(QStringLiteral("Data call state")), QStringLiteral("none"));

  HostSide host(card_->SlavePath());
  ASSERT_TRUE(host.ok());
  ASSERT_TRUE(Eventually([&] { return card_->HostHasPort(); }));
  host.Write("ATDT#777\r");
  // The same dial string as the command-line test gives the same CONNECT 153600.
  ASSERT_TRUE(host.ReadUntil("CONNECT 153600\r\n")) << host.received();
  panel_->Refresh();
  EXPECT_EQ(Text(QStringLiteral("Data call state")), QStringLiteral("connected"));
  EXPECT_TRUE(drop->isEnabled());

  Click(QStringLiteral("Drop data call"));
  // The click acts at once: the card has left data mode before Click returns.
  EXPECT_FALSE(card_->InDataMode());
  // The program hears NO CARRIER when the call ends.
  EXPECT_TRUE(host.ReadUntil("\r\nNO CARRIER\r\n")) << host.received();
  EXPECT_FALSE(drop->isEnabled());
  EXPECT_EQ(Text(QStringLiteral("Data call state")), QStringLiteral("none"));
  EXPECT_TRUE(Text(QStringLiteral("Status")).contains(QStringLiteral("NO CARRIER")));
}

TEST_F(ControlPanelTest, CallButtonsDriveIncomingAndOutgoingCalls) {
  Type(QStringLiteral("Caller's number"), QStringLiteral("0812345"));
  Click(QStringLiteral("Ring"));
  EXPECT_EQ(card_->Call(), CallState::Ringing);
  EXPECT_EQ(Text(QStringLiteral("Call state")), QStringLiteral("ringing"));
  // Ring is disabled while the call is ringing.
  EXPECT_FALSE(Find<QPushButton>(QStringLiteral("Ring"))->isEnabled());
  {
    // The ring reaches the program with the number given.
    HostSide host(card_->SlavePath());
    ASSERT_TRUE(host.ok());
    ASSERT_TRUE(Eventually([&] { return card_->HostHasPort(); }));
    // While it rings, the button is the caller giving up.
    Click(QStringLiteral("Caller hangs up"));
    EXPECT_EQ(card_->Call(), CallState::Idle);
    // A call the caller gives up on reaches the program as a missed call carrying the caller's
    // number.
    EXPECT_TRUE(host.ReadUntil("MISSED_CALL : 0812345\r\n")) << host.received();
  }

  // An outgoing call dialled by the program is answered, then ended, by the far end.
  HostSide host(card_->SlavePath());
  ASSERT_TRUE(host.ok());
  ASSERT_TRUE(Eventually([&] { return card_->HostHasPort(); }));
  host.Write("AT+CDV0811111;\r");
  // The card's serving thread handles the dial command, so the state is awaited, not read at once.
  ASSERT_TRUE(Eventually([&] { return card_->Call() == CallState::Dialling; }));
  // Refresh before each click: Click asserts the button is enabled, and the panel may not yet show
  // the new call state.
  panel_->Refresh();
  Click(QStringLiteral("Far end answers"));
  ASSERT_TRUE(Eventually([&] { return card_->Call() == CallState::Connected; }));
  panel_->Refresh();
  Click(QStringLiteral("Far end hangs up"));
  // The hang-up is immediate on the card; the program then gets the end of the voice call.
  EXPECT_EQ(card_->Call(), CallState::Idle);
  EXPECT_TRUE(host.ReadUntil("VOICE CALL : END\r\n")) << host.received();
}

TEST_F(ControlPanelTest, RingRefusesANumberTheNetworkCannotGive) {
  // A hyphen is not a digit the network can send, so nothing rings and the status says why.
  Type(QStringLiteral("Caller's number"), QStringLiteral("08-11"));
  Click(QStringLiteral("Ring"));
  EXPECT_EQ(card_->Call(), CallState::Idle);
  EXPECT_TRUE(Text(QStringLiteral("Status")).contains(QStringLiteral("only 0-9")));
}

TEST_F(ControlPanelTest, StateChangedElsewhereShowsWithoutAClick) {
  // Ringing is set on the card directly, not through the panel; the panel must pick up the change
  // within five seconds with no Refresh.
  ASSERT_TRUE(card_->Ring("0811111"));
  EXPECT_TRUE(Eventually([&] { return Text(QStringLiteral("Call state")) == QStringLiteral("ringing"); }));
}

TEST_F(ControlPanelTest, DeliverStoresTheMessageInTheChosenCoding) {
  struct Case {
    QString text, coding;
    Coding stored;
    // UCS-2 bodies are two big-endian bytes per character: "Grüße" becomes 0x0047, 0x0072, 0x00fc,
    // 0x00df and 0x0065, ten bytes with five zeros, which is why the length is given.
    std::string body;  // as the card keeps it
  };
  const Case cases[] = {
      {QStringLiteral("Grüße"), QStringLiteral("UCS-2 (Unicode)"), Coding::Ucs2, std::string("\0G\0r\0\xfc\0\xdf\0e", 10)},
      {QStringLiteral("Привет"), QStringLiteral("UCS-2 (Unicode)"), Coding::Ucs2,
       "\x04\x1f\x04\x40\x04\x38\x04\x32\x04\x35\x04\x42"},
      {QStringLiteral("你好, 世界"), QStringLiteral("UCS-2 (Unicode)"), Coding::Ucs2,
       std::string("\x4f\x60\x59\x7d\0,\0 \x4e\x16\x75\x4c", 12)},
      // 8-bit takes the text's UTF-8 bytes as they are.
      {QStringLiteral("Привет"), QStringLiteral("8-bit"), Coding::Bits8, "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82"},
  };
  // The leading plus is not kept in the stored sender; the message is marked international
  // instead.
  Type(QStringLiteral("Sender's number"), QStringLiteral("+8613800138000"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    Type(QStringLiteral("Message text"), c.text);
    Choose(QStringLiteral("Coding"), c.coding);
    Click(QStringLiteral("Deliver"));
    const auto messages = card_->Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().sender, "8613800138000");
    EXPECT_TRUE(messages.back().international);
    EXPECT_EQ(messages.back().coding, c.stored);
    EXPECT_EQ(messages.back().body, c.body);
  }
  // Four deliveries, one per case, against a store of 100.
  EXPECT_EQ(Text(QStringLiteral("Messages on the card")), QStringLiteral("On the card: 4 of 100"));
}

TEST_F(ControlPanelTest, TheTrickyMessageReachesTheCardAndIsAnnounced) {
  HostSide host(card_->SlavePath());
  ASSERT_TRUE(host.ok());
  ASSERT_TRUE(Eventually([&] { return card_->HostHasPort(); }));
  Type(QStringLiteral("Sender's number"), QStringLiteral("0812345"));
  // The tricky message is stored as 8-bit with the card's fixed text, and announced to the
  // program.
  Click(QStringLiteral("Deliver tricky message"));
  const auto messages = card_->Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].sender, "0812345");
  EXPECT_EQ(messages[0].coding, Coding::Bits8);
  EXPECT_EQ(messages[0].body, kTrickySmsText);
  EXPECT_TRUE(host.ReadUntil("\r\nSMSR\r\n")) << host.received();
  EXPECT_TRUE(Text(QStringLiteral("Status")).contains(QStringLiteral("reached the card")));

  // A hyphen in the sender refuses the delivery; the store stays at one message.
  Type(QStringLiteral("Sender's number"), QStringLiteral("08-12"));
  Click(QStringLiteral("Deliver tricky message"));
  EXPECT_EQ(card_->Messages().size(), 1u);
  EXPECT_TRUE(Text(QStringLiteral("Status")).contains(QStringLiteral("only digits")));
}

// The choice reaches the card as the outcome of the next packet or of all of them; a packet the
// program sends then gets it.
TEST_F(ControlPanelTest, NextSendSetsHowTheCardEndsTheProgramsSendings) {
  // Before any choice, every send is delivered.
  EXPECT_TRUE(Text(QStringLiteral("Send results")).startsWith(QStringLiteral("Every send: delivered")));
  Choose(QStringLiteral("Next send"), QStringLiteral("Failed (+SMSS: 4)"));
  Click(QStringLiteral("Set send result"));
  // Pending outcomes are a pair: the next send's outcome, then the outcome for all sends after it.
  EXPECT_EQ(card_->PendingSendOutcomes(), (SendOutcomes{SendOutcome::Failed, SendOutcome::Delivered}));
  EXPECT_TRUE(Text(QStringLiteral("Send results")).startsWith(QStringLiteral("Next send: failed (+SMSS: 4)")));

  HostSide host(card_->SlavePath());
  ASSERT_TRUE(host.ok());
  host.Write("AT+SMSG=1\r");
  // The card must reach send status 3 after AT+SMSG=1 before the packet is written.
  ASSERT_TRUE(Eventually([&] { return card_->SendStatus() == 3; }));
  // The same 15-byte packet as the command-line test, its length given because of the zero bytes.
  host.Write(std::string("\x07\x02\x2c\x00\x01\x03" "123\x2c\x00\x08\x02hi", 15));
  ASSERT_TRUE(Eventually([&] { return card_->SentMessages().size() == 1; }));
  EXPECT_EQ(card_->SentMessages()[0].outcome, SendOutcome::Failed);
  panel_->Refresh();
  // Once the one-off outcome is used, the panel shows only the standing one again.
  EXPECT_TRUE(Text(QStringLiteral("Send results")).startsWith(QStringLiteral("Every send: delivered")));

  Choose(QStringLiteral("Next send"), QStringLiteral("No final code (+SMSS: 5)"));
  // With "Every send" ticked, the choice becomes the standing outcome and the next-send slot is
  // left empty.
  Find<QCheckBox>(QStringLiteral("Every send"))->setChecked(true);
  Click(QStringLiteral("Set send result"));
  EXPECT_EQ(card_->PendingSendOutcomes(), (SendOutcomes{std::nullopt, SendOutcome::Silent}));
  EXPECT_TRUE(Text(QStringLiteral("Send results")).startsWith(QStringLiteral("Every send: no final code")));
}

TEST_F(ControlPanelTest, AddToCardPutsAContactOnTheCardOrSaysWhyNot) {
  EXPECT_EQ(Text(QStringLiteral("Contacts on the card")), QStringLiteral("On the card: 0 of 250"));
  Type(QStringLiteral("Contact name"), QStringLiteral("CNI:1234"));
  Type(QStringLiteral("Contact number"), QStringLiteral("+8613800138000"));
  Click(QStringLiteral("Add to card"));
  // Entry numbers start at 1; the contact's number keeps its plus sign as typed.
  EXPECT_EQ(card_->Phonebook(), (std::vector<PhonebookEntry>{{1, "+8613800138000", "CNI:1234"}}));
  EXPECT_EQ(Text(QStringLiteral("Contacts on the card")), QStringLiteral("On the card: 1 of 250"));
  EXPECT_TRUE(Text(QStringLiteral("Status")).contains(QStringLiteral("entry 1")));

  struct Case {
    QString name, number, says;
  };
  // Each refusal leaves the phonebook at one entry and the status explains it; names are capped at
  // 14 bytes and numbers at 20 characters.
  const Case cases[] = {
      {QString(), QStringLiteral("0811"), QStringLiteral("name is empty")},
      // Counted in bytes: five CJK characters are 15.
      {QStringLiteral("张三丰李四"), QStringLiteral("0811"), QStringLiteral("too long: 15 bytes")},
      {QStringLiteral("Ann"), QStringLiteral("08-11"), QStringLiteral("only 0-9")},
      {QStringLiteral("Ann"), QString(21, u'1'), QStringLiteral("too long: 21 characters")},
      {QStringLiteral("Ann"), QString(), QStringLiteral("number is empty")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says.toStdString());
    Type(QStringLiteral("Contact name"), c.name);
    Type(QStringLiteral("Contact number"), c.number);
    Click(QStringLiteral("Add to card"));
    EXPECT_EQ(card_->Phonebook().size(), 1u);
    const QString status = Text(QStringLiteral("Status"));
    EXPECT_TRUE(status.startsWith(QStringLiteral("Not added."))) << status.toStdString();
    EXPECT_TRUE(status.contains(c.says)) << status.toStdString();
  }

  // The longest name the card takes goes through: 14 bytes.
  Type(QStringLiteral("Contact name"), QStringLiteral("张三丰李ab"));
  Type(QStringLiteral("Contact number"), QStringLiteral("0811"));
  Click(QStringLiteral("Add to card"));
  ASSERT_EQ(card_->Phonebook().size(), 2u);
  // The name is kept as UTF-8: four three-byte CJK characters and "ab" make exactly 14 bytes.
  EXPECT_EQ(card_->Phonebook()[1].name, "\xe5\xbc\xa0\xe4\xb8\x89\xe4\xb8\xb0\xe6\x9d\x8e" "ab");

  // Only 248 of the 250 asked can be added, since two slots are taken; the call returns how many
  // it added.
  EXPECT_EQ(card_->FillPhonebook(SimulatedCard::kPhonebookSize), SimulatedCard::kPhonebookSize - 2);
  // The same contact again, now refused because no slot is free.
  Click(QStringLiteral("Add to card"));
  EXPECT_TRUE(Text(QStringLiteral("Status")).contains(QStringLiteral("phonebook is full"))) << Text(QStringLiteral("Status")).toStdString();
  EXPECT_EQ(Text(QStringLiteral("Contacts on the card")), QStringLiteral("On the card: 250 of 250"));
}

TEST_F(ControlPanelTest, RefusedMessagesAreExplained) {
  struct Case {
    QString number, text, coding, says;
  };
  const QString bits8 = QStringLiteral("8-bit"), ucs2 = QStringLiteral("UCS-2 (Unicode)");
  // The cases reach the card's limits: 160 bytes for 8-bit, 70 characters for UCS-2, and only
  // characters of the basic plane for UCS-2.
  const Case cases[] = {
      {QStringLiteral("0811111"), QString(), bits8, QStringLiteral("text is empty")},
      {QStringLiteral("0811111"), QString(161, u'x'), bits8, QStringLiteral("too long for 8-bit: 161 bytes")},
      // Counted in bytes: 81 two-byte characters are 162 bytes.
      {QStringLiteral("0811111"), QString(81, QChar(0xe9)), bits8, QStringLiteral("162 bytes")},
      {QStringLiteral("0811111"), QString(71, u'x'), ucs2, QStringLiteral("too long for UCS-2: 71 characters")},
      {QStringLiteral("0811111"), QString::fromUtf8("smile \xf0\x9f\x98\x80"), ucs2, QStringLiteral("basic plane")},
      {QStringLiteral("08a1"), QStringLiteral("Hi"), bits8, QStringLiteral("only digits")},
      {QString(), QStringLiteral("Hi"), bits8, QStringLiteral("number is empty")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says.toStdString());
    Type(QStringLiteral("Sender's number"), c.number);
    Type(QStringLiteral("Message text"), c.text);
    Choose(QStringLiteral("Coding"), c.coding);
    Click(QStringLiteral("Deliver"));
    // No refused message may reach the store.
    EXPECT_TRUE(card_->Messages().empty());
    const QString status = Text(QStringLiteral("Status"));
    EXPECT_TRUE(status.startsWith(QStringLiteral("Not delivered."))) << status.toStdString();
    EXPECT_TRUE(status.contains(c.says)) << status.toStdString();
  }

  // The limits are the card's own: the longest texts it takes go through.
  Type(QStringLiteral("Sender's number"), QStringLiteral("0811111"));
  Type(QStringLiteral("Message text"), QString(70, u'x'));
  // This delivery uses whatever coding the last case left chosen.
  Click(QStringLiteral("Deliver"));
  Choose(QStringLiteral("Coding"), bits8);
  Type(QStringLiteral("Message text"), QString(160, u'x'));
  Click(QStringLiteral("Deliver"));
  // Both deliveries are kept, so the store holds two.
  EXPECT_EQ(card_->Messages().size(), 2u);

  // Filled directly on the card up to its capacity, so the panel's next delivery is the one too
  // many.
  for (std::size_t i = card_->Messages().size(); i < SimulatedCard::kMessageStoreSize; ++i) {
    ASSERT_TRUE(card_->StoreSms("0811111", "filler", Coding::Bits8));
  }
  Type(QStringLiteral("Message text"), QStringLiteral("one too many"));
  Click(QStringLiteral("Deliver"));
  // The refused delivery leaves the store at capacity, and the status says it is full.
  EXPECT_EQ(card_->Messages().size(), SimulatedCard::kMessageStoreSize);
  EXPECT_TRUE(Text(QStringLiteral("Status")).contains(QStringLiteral("store is full")));
}

TEST_F(ControlPanelTest, AppliedLevelGoesOutInTheNextLevelReport) {
  HostSide host(card_->SlavePath());
  ASSERT_TRUE(host.ok());
  // Moving the slider only chooses a level; the card gets it when "Apply level" is clicked.
  Find<QSlider>(QStringLiteral("Signal attenuation"))->setValue(90);
  EXPECT_TRUE(Text(QStringLiteral("Chosen level")).contains(QStringLiteral("no signal")));
  Click(QStringLiteral("Apply level"));
  // The applied attenuation appears in the next periodic report, due within 50 ms.
  EXPECT_TRUE(host.ReadUntil("*SKT*LEVEL:1, 90,0\r\n")) << host.received();
  EXPECT_TRUE(Text(QStringLiteral("Reported level")).contains(QStringLiteral("90")));
}

TEST(SignalBarsTest, FollowTheProgramsThresholds) {
  // Each threshold is checked on both sides: 69 still gives 5 bars and 70 gives 4, down to 80 and
  // above giving none.
  const std::pair<int, int> cases[] = {{60, 5}, {69, 5}, {70, 4}, {73, 4}, {74, 3}, {75, 3},
                                       {76, 2}, {77, 2}, {78, 1}, {79, 1}, {80, 0}, {99, 0}};
  for (const auto& [attenuation, bars] : cases) {
    EXPECT_EQ(SignalBarsFor(attenuation), bars) << attenuation;
  }
}

TEST_F(ControlPanelTest, LockChoicesSetTheRuimAndShowItsCounters) {
  struct Case {
    QString choice;
    bool lockOn;
    int pinLeft, pukLeft;
    QString state;
  };
  // The cases run in this order on one card, so "None" must bring back the full counts of 3 PIN
  // and 10 PUK tries after the blocked state.
  const Case cases[] = {
      {QStringLiteral("PIN required"), true, 3, 10, QStringLiteral("PIN required")},
      {QStringLiteral("PUK required"), true, 0, 10, QStringLiteral("PUK required")},
      {QStringLiteral("Blocked for good"), true, 0, 0, QStringLiteral("Blocked for good")},
      {QStringLiteral("None"), false, 3, 10, QStringLiteral("No PIN lock")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice.toStdString());
    Choose(QStringLiteral("Lock choice"), c.choice);
    Click(QStringLiteral("Apply lock"));
    const PinCounters pin = card_->Pin();
    EXPECT_EQ(pin.lockOn, c.lockOn);
    EXPECT_EQ(pin.pinLeft, c.pinLeft);
    EXPECT_EQ(pin.pukLeft, c.pukLeft);
    EXPECT_EQ(Text(QStringLiteral("R-UIM state")), c.state);
    EXPECT_TRUE(Text(QStringLiteral("R-UIM counters"))
                    .contains(QStringLiteral("PIN tries left: %1   PUK tries left: %2").arg(c.pinLeft).arg(c.pukLeft)));
  }
  // The panel shows the PIN and PUK codes the card accepts.
  EXPECT_EQ(Text(QStringLiteral("Expected codes")), QStringLiteral("The card expects PIN 1234, PUK 12345678."));

  // Without an R-UIM the card answers the program's lock query accordingly.
  HostSide host(card_->SlavePath());
  ASSERT_TRUE(host.ok());
  ASSERT_TRUE(Eventually([&] { return card_->HostHasPort(); }));
  Choose(QStringLiteral("Lock choice"), QStringLiteral("No R-UIM"));
  Click(QStringLiteral("Apply lock"));
  EXPECT_EQ(Text(QStringLiteral("R-UIM state")), QStringLiteral("No R-UIM"));
  host.Write("AT+RLOCK?\r");
  // The card tells the program there is no R-UIM in its answer to the lock query.
  EXPECT_TRUE(host.ReadUntil("\r\n+RLOCK: NORUIM,")) << host.received();
}

TEST_F(ControlPanelTest, RuimGoneIsReportedToTheProgram) {
  HostSide host(card_->SlavePath());
  ASSERT_TRUE(host.ok());
  ASSERT_TRUE(Eventually([&] { return card_->HostHasPort(); }));
  Click(QStringLiteral("Report R-UIM gone"));
  // The program is told at once with an unsolicited line, without having asked.
  EXPECT_TRUE(host.ReadUntil("\r\n+NORUIM, RUIM card is not present!\r\n")) << host.received();
  EXPECT_EQ(Text(QStringLiteral("R-UIM state")), QStringLiteral("No R-UIM"));
}

// A picture of the panel in the build tree for a person to look at.
TEST_F(ControlPanelTest, RendersForALook) {
  Type(QStringLiteral("Message text"), QStringLiteral("Meet at six?"));
  Type(QStringLiteral("Contact name"), QStringLiteral("Alice"));
  Type(QStringLiteral("Contact number"), QStringLiteral("0812345"));
  // Ringing puts a live call state in the picture.
  Click(QStringLiteral("Ring"));
  // ORVIK_SCREENS_DIR is given by the build.
  const QString dir = QStringLiteral(ORVIK_SCREENS_DIR);
  ASSERT_TRUE(QDir().mkpath(dir));
  // grab renders the whole panel to a pixmap, which is saved as a PNG.
  EXPECT_TRUE(panel_->grab().save(dir + QStringLiteral("/control-panel.png")));
}

}  // namespace
}  // namespace orvik::sim
