// The message pages in the window against the simulated card: messages arriving in both codings
// and with texts that look like the card's own words, the announcement and what waits for it, the
// card's store read at start-up and deleted from, Reply and Transfer, the SMS Group dialog, and
// the sending dialogue to several receivers and in several parts.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include <string>
#include <vector>

#include "ClearEdit.h"
#include "QtText.h"
#include "PhoneBookStore.h"
#include "ReceiveSmsPage.h"
#include "SendSmsPage.h"
#include "SetSmsPage.h"
#include "SkinButton.h"
#include "SmsGroupDlg.h"
#include "SmsStore.h"
#include "TrayIcon.h"
#include "WindowFixture.h"

namespace orvik {
namespace {

using sim::Coding;

// Fixture for the message tests; its helpers read the window's stored message lists and the
// runner's state, so tests check what was kept rather than only what the widgets draw.
class MessagesTest : public MainWindowTest {
 protected:
  // Each call reads the list again, so these helpers can be polled inside WaitFor lambdas while
  // messages are still arriving.
  const std::vector<std::string>& Received() { return window_->Messages().Records(SmsView::Received); }
  const std::vector<std::string>& Sent() { return window_->Messages().Records(SmsView::Sent); }
  const std::vector<std::string>& Card() { return window_->Messages().Card(); }
  // Turns column titles into std::string so gtest can compare them with brace-built vectors and
  // print both sides on failure.
  static std::vector<std::string> Titles(const QStringList& titles) {
    std::vector<std::string> out;
    for (const QString& t : titles) out.push_back(t.toStdString());
    return out;
  }
  // Idle needs both an empty runner and no pending reports, so a test does not assert while a
  // fetch or an announcement is still running; it gives up after 30 s.
  bool Idle() { return WaitFor([this] { return !window_->Runner().Busy() && window_->PendingReports() == 0; }, 30000); }
};

TEST_F(MessagesTest, MessagesArriveInBothCodingsAndWhatTheSenderWroteStaysText) {
  CMainDlg& w = Make();
  CallLog calls;
  w.SetCallReceiver(&calls);
  ASSERT_TRUE(ReachesIdle());

  const std::string hostile(sim::kTrickySmsText);  // result codes, report markers, the separator
  // The sender carries an international prefix and the body goes in the UCS2 coding; the body must
  // come back byte for byte, and the number is expected stored without its leading "+86".
  ASSERT_TRUE(card_->DeliverSms("+8613800138000", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", Coding::Ucs2));
  // Waiting for the first message to be stored before delivering the second fixes their order in
  // Received().
  ASSERT_TRUE(WaitFor([&] { return Received().size() == 1; }));
  // The same text goes in the 8-bit coding; it has to be stored as the sender's words and not read
  // as the card's own replies.
  ASSERT_TRUE(card_->DeliverSms("0811111", hostile, Coding::Bits8));
  ASSERT_TRUE(WaitFor([&] { return Received().size() == 2; }));
  ASSERT_TRUE(Idle());

  EXPECT_EQ(SplitStoredRecord(Received()[0]).number, "13800138000");
  EXPECT_EQ(SplitStoredRecord(Received()[0]).text, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82");
  EXPECT_EQ(SplitStoredRecord(Received()[1]).text, hostile);
  // Neither a call nor a missing R-UIM: the program runs on, and the signal reports are back on.
  EXPECT_TRUE(calls.reports.empty());
  // No quit code means nothing in the text made the program think the card had gone.
  EXPECT_TRUE(quitCodes_.empty());
  EXPECT_TRUE(card_->LevelReportsOn());
  // One announcement per stored message, each with the same wording.
  EXPECT_EQ(prompts_.Texts(), (std::vector<std::string>{"New message!", "New message!"}));
  EXPECT_EQ(w.CurrentPage(), CMainDlg::kReceiveSms);

  // The page lists both; the field below shows the selected text whole.
  CReceiveSmsPage& page = *w.ReceiveSmsPage();
  // Rows sort by what they show, so "0811111" comes before "13800138000" and row 0 is the tricky
  // message, as the number field confirms.
  ASSERT_EQ(page.ShownRows().size(), 2u);
  page.SelectRows({0});
  QString shown = ToQString(hostile);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));  // as a text field holds line breaks
  EXPECT_EQ(page.TextField()->toPlainText(), shown);
  EXPECT_EQ(page.NumberField()->text(), QStringLiteral("0811111"));
}

// A "New message!" box is shown once the message is stored; a message that arrives while the box
// is open waits for it and is read after.
TEST_F(MessagesTest, TheNewMessageBoxHoldsBackTheNextMessageButNotItsOwnFetch) {
  CMainDlg& w = Make();
  ASSERT_TRUE(ReachesIdle());
  std::vector<std::size_t> storedWhileOpen;
  bool second = false;
  // The simulated box stays open for 400 ms, long enough for a second message to arrive behind it.
  prompts_.openFor = 400ms;
  prompts_.whileOpen = [&](const std::string&) {
    // Records how many messages are stored each time a box opens, and again after the second
    // delivery.
    storedWhileOpen.push_back(Received().size());
    if (!second) {
      second = true;
      // The second message is delivered only while the first box is open, and only once.
      ASSERT_TRUE(card_->DeliverSms("0822222", "second", Coding::Bits8));
      QTest::qWait(200);
      // After 200 ms with the box still open the count is still 1: the second message has not been
      // fetched yet.
      storedWhileOpen.push_back(Received().size());
    }
  };
  ASSERT_TRUE(card_->DeliverSms("0811111", "first", Coding::Bits8));
  ASSERT_TRUE(WaitFor([&] { return Received().size() == 2; }));
  ASSERT_TRUE(Idle());
  // Worked trace: first box sees 1, still 1 after the delivery, the second box sees 2; so the
  // first message's own fetch was done before its box, and the next one waited.
  EXPECT_EQ(storedWhileOpen, (std::vector<std::size_t>{1, 1, 2}));
  EXPECT_TRUE(card_->LevelReportsOn());
  (void)w;
}

TEST_F(MessagesTest, WithPopupTheDesktopIsToldInsteadOfABox) {
  CMainDlg& w = Make();
  ASSERT_TRUE(ReachesIdle());
  // Choosing the popup setting replaces the modal box with a tray notification.
  w.MessageSettingPage()->PopupRadio()->click();
  // Starting from another page shows that an arrival switches the window to the receive page.
  w.ShowPage(CMainDlg::kPhone);
  ASSERT_TRUE(card_->DeliverSms("0811111", "Hello there", Coding::Bits8));
  ASSERT_TRUE(WaitFor([&] { return Received().size() == 1; }));
  ASSERT_TRUE(Idle());
  EXPECT_TRUE(prompts_.Shown().empty());
  EXPECT_EQ(w.CurrentPage(), CMainDlg::kReceiveSms);
  // The notification joins sender and text in one line.
  EXPECT_EQ(w.Tray()->LastNotification(), QStringLiteral("New message from 0811111: Hello there"));
}

TEST_F(MessagesTest, TheCardsStoreIsReadAtStartupAndDeletesOnTheCardShowWhatItHolds) {
  // Messages stored on the card before the window exists must be picked up by the read at
  // start-up.
  ASSERT_TRUE(card_->StoreSms("0811", "one", Coding::Bits8));
  ASSERT_TRUE(card_->StoreSms("0822", "two", Coding::Bits8));
  ASSERT_TRUE(card_->StoreSms("0833", "three", Coding::Ucs2));
  CMainDlg& w = Make();
  ASSERT_TRUE(ReachesIdle());
  ASSERT_EQ(Card().size(), 3u);
  EXPECT_EQ(SplitCardRecord(Card()[2]).text, "three");
  // Card indices start at 0, so the third stored message has index "2".
  EXPECT_EQ(SplitCardRecord(Card()[2]).index, "2");

  CReceiveSmsPage& page = *w.ReceiveSmsPage();
  EXPECT_EQ(Titles(page.ColumnTitles()), (std::vector<std::string>{"Sender", "Date", "Message"}));
  page.SetView(SmsView::Uim);
  // Only the card view adds an Index column.
  EXPECT_EQ(Titles(page.ColumnTitles()), (std::vector<std::string>{"Sender", "Date", "Message", "Index"}));
  page.SetView(SmsView::Sent);
  EXPECT_EQ(Titles(page.ColumnTitles()), (std::vector<std::string>{"Receiver", "Date", "Message"}));
  page.SetView(SmsView::Uim);
  // Leaving the card view and entering it again must not add a second Index column.
  EXPECT_EQ(page.ColumnTitles().count(QStringLiteral("Index")), 1);

  // Two of three: the card closes up its indices, and the list shows what it holds afterwards.
  page.SelectRows({0, 2});
  // Card deletes run in the background: the page reports pending work and disables Delete until
  // the card has answered.
  page.DeleteSelected();
  EXPECT_TRUE(page.CardWorkPending());
  EXPECT_FALSE(page.DeleteButton()->isEnabled());
  ASSERT_TRUE(WaitFor([&] { return !page.CardWorkPending(); }));
  ASSERT_EQ(card_->Messages().size(), 1u);
  EXPECT_EQ(card_->Messages()[0].body, "two");
  const std::vector<std::string> rows = page.ShownRows();
  ASSERT_EQ(rows.size(), 1u);
  // A shown card row joins sender, date, text and index with '|'; after rows 0 and 2 go, "two"
  // moves from index 1 to 0.
  EXPECT_TRUE(rows[0].starts_with("0822|")) << rows[0];
  EXPECT_TRUE(rows[0].ends_with("|two|0")) << rows[0];
  // A delete the card accepts raises no prompt.
  EXPECT_TRUE(prompts_.Shown().empty());

  // Delete all asks first; Cancel sends nothing.
  const std::size_t before = card_->CommandsReceived().size();
  // The queued Cancel answers the confirmation that DeleteAll raises.
  prompts_.QueueAnswer(PromptAnswer::Cancel);
  page.DeleteAll();
  QTest::qWait(100);
  // A cancelled Delete all sends no command to the card at all.
  EXPECT_EQ(CommandsSince(before), std::vector<std::string>{});
  EXPECT_EQ(card_->Messages().size(), 1u);
  // With no answer queued, this second confirmation lets the delete go ahead.
  page.DeleteAll();
  ASSERT_TRUE(WaitFor([&] { return !page.CardWorkPending(); }));
  EXPECT_TRUE(card_->Messages().empty());
  EXPECT_TRUE(page.ShownRows().empty());
  // Both confirmations were shown, and the first offered OK and Cancel.
  EXPECT_EQ(prompts_.Shown().size(), 2u);
  EXPECT_EQ(prompts_.Shown()[0].buttons, PromptButtons::OkCancel);
  EXPECT_TRUE(card_->LevelReportsOn());
}

TEST_F(MessagesTest, ACardDeleteTheCardRefusesLeavesTheRowAndSaysSo) {
  ASSERT_TRUE(card_->StoreSms("0811", "one", Coding::Bits8));
  CMainDlg& w = Make();
  ASSERT_TRUE(ReachesIdle());
  CReceiveSmsPage& page = *w.ReceiveSmsPage();
  // A row whose index the card does not hold (the card answers ERROR to its delete).
  w.Messages().Card().push_back(JoinCardRecord("2004/Mar/21 20:55:00", "0899", "gone", 5));
  page.SetView(SmsView::Uim);
  ASSERT_EQ(page.ShownRows().size(), 2u);
  page.SelectRows({1});
  page.DeleteSelected();
  ASSERT_TRUE(WaitFor([&] { return !page.CardWorkPending(); }));
  EXPECT_EQ(card_->Messages().size(), 1u);
  EXPECT_EQ(page.ShownRows().size(), 1u);  // what the card holds
  ASSERT_EQ(prompts_.Shown().size(), 1u);
  // The prompt names the refused index and says the message was not deleted.
  EXPECT_NE(prompts_.Shown()[0].text.find("index 5"), std::string::npos);
  EXPECT_NE(prompts_.Shown()[0].text.find("did not delete"), std::string::npos);
}

TEST_F(MessagesTest, DeletesOnTheComputerAskBeforeAllAndSaveTheFile) {
  // A data directory unique to this process, emptied and created before the window opens, so the
  // file starts from nothing.
  dataDir_ = QDir::temp().filePath(QStringLiteral("orvik-messages-%1").arg(QCoreApplication::applicationPid())).toStdString();
  QDir(QString::fromStdString(dataDir_)).removeRecursively();
  QDir().mkpath(QString::fromStdString(dataDir_));
  CMainDlg& w = Make();
  ASSERT_TRUE(ReachesIdle());
  for (const char* text : {"a", "b", "c"}) {
    ASSERT_TRUE(card_->DeliverSms("0811111", text, Coding::Bits8));
    // text[0] - 'a' + 1 gives the expected count: 1 for "a", 2 for "b", 3 for "c".
    ASSERT_TRUE(WaitFor([&] { return Idle() && Received().size() == static_cast<std::size_t>(text[0] - 'a' + 1); }));
  }
  const QString file = QString::fromStdString(dataDir_ + "/ReceiveSms.dat");
  // The file grows by a fixed 1024 bytes per record: three records give 3072 bytes.
  EXPECT_EQ(QFileInfo(file).size(), 3 * 1024);
  CReceiveSmsPage& page = *w.ReceiveSmsPage();
  page.SetView(SmsView::Received);
  page.SelectRows({0, 2});
  // Deletes on the computer are done at once; the count and file size are checked without waiting.
  page.DeleteSelected();
  EXPECT_EQ(Received().size(), 1u);
  EXPECT_EQ(QFileInfo(file).size(), 1024);
  prompts_.Clear();
  prompts_.QueueAnswer(PromptAnswer::Cancel);
  page.DeleteAll();
  EXPECT_EQ(Received().size(), 1u);
  page.DeleteAll();
  EXPECT_TRUE(Received().empty());
  // Deleting all leaves the file empty rather than removing it.
  EXPECT_EQ(QFileInfo(file).size(), 0);
  QDir(QString::fromStdString(dataDir_)).removeRecursively();
}

TEST_F(MessagesTest, ReplyQueuesTheSendersAndTransferCarriesTheText) {
  CMainDlg& w = Make();
  ASSERT_TRUE(ReachesIdle());
  // With "Anna" in the phonebook, rows from 0811111 show her name instead of the number.
  ASSERT_TRUE(w.PhoneBook().Add({"Anna", "0811111", "", "", "", ""}).ok());
  // Popup mode keeps modal boxes from stopping the two arrivals.
  w.MessageSettingPage()->PopupRadio()->click();
  ASSERT_TRUE(card_->DeliverSms("0811111", "first", Coding::Bits8));
  ASSERT_TRUE(WaitFor([&] { return Idle() && Received().size() == 1; }));
  ASSERT_TRUE(card_->DeliverSms("+4512345", "second", Coding::Bits8));
  ASSERT_TRUE(WaitFor([&] { return Idle() && Received().size() == 2; }));
  CReceiveSmsPage& page = *w.ReceiveSmsPage();
  CSendSmsPage& send = *w.SendSmsPage();
  // The phonebook's name stands for a number it knows; the rows sort by what they show.
  EXPECT_TRUE(page.ShownRows()[1].starts_with("Anna|")) << page.ShownRows()[1];
  // The '+' is dropped from "+4512345", and "4512345" sorts before "Anna", so that row comes
  // first.
  EXPECT_TRUE(page.ShownRows()[0].starts_with("4512345|")) << page.ShownRows()[0];
  send.SetMessageText("draft");
  page.SelectRows({0, 1});
  page.ReplySelected();
  EXPECT_EQ(w.CurrentPage(), CMainDlg::kSendSms);
  // Reply queues the numbers, not the names shown, in row order.
  EXPECT_EQ(send.Queue(), (std::vector<std::string>{"4512345", "0811111"}));
  // Reply drops the draft typed before it, and the counter goes back to zero.
  EXPECT_EQ(send.MessageText(), "");
  EXPECT_EQ(send.CounterText(), QStringLiteral("0 Bytes"));

  w.ShowPage(CMainDlg::kReceiveSms);
  page.SelectRows({1, 0});
  page.TransferSelected();
  EXPECT_EQ(w.CurrentPage(), CMainDlg::kSendSms);
  // With both rows selected, Transfer carries the text of the +4512345 row.
  EXPECT_EQ(send.MessageText(), "second");
  // "second" is 6 bytes of the 140 allowed in one message.
  EXPECT_EQ(send.CounterText(), QStringLiteral("6/140 Bytes"));
}

TEST_F(MessagesTest, TheGroupDialogAndTheReceiverList) {
  CMainDlg& w = Make();
  ASSERT_TRUE(ReachesIdle());
  CSendSmsPage& send = *w.SendSmsPage();
  // AddReceivers returns how many numbers it took.
  ASSERT_EQ(send.AddReceivers({"000"}), 1);
  std::vector<std::string> problems;
  // onRun stands in for running the group dialog and drives it directly.
  modal_.onRun = [&](QDialog& dialog) {
    auto& group = dynamic_cast<CSmsGroupDlg&>(dialog);
    // An empty number is passed over without a problem being shown, "12a" is refused with a
    // message naming it, and "111" is taken twice.
    for (const char* number : {"333", "", "12a", "111", "111"}) {
      group.NumberEdit()->setText(QString::fromLatin1(number));
      group.Add();
      if (!group.Problem()->isHidden()) problems.push_back(group.Problem()->text().toStdString());
    }
    // Each Add clears the edit field.
    EXPECT_EQ(group.NumberEdit()->text(), QStringLiteral(""));
    // The dialog's list is sorted and keeps duplicates.
    EXPECT_EQ(group.Numbers(), (std::vector<std::string>{"111", "111", "333"}));
  };
  send.PressGroup();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("12a"), std::string::npos);
  // The dialog's numbers join the queue after the receiver already there.
  EXPECT_EQ(send.Queue(), (std::vector<std::string>{"000", "111", "111", "333"}));

  // Deleting one row leaves exactly the others, in the list's order.
  send.SelectReceiverRows({1});
  send.DeleteSelectedReceivers();
  // Only the selected duplicate goes; the other "111" stays.
  EXPECT_EQ(send.Queue(), (std::vector<std::string>{"000", "111", "333"}));
  // A number the phonebook does not know is shown as "Unknown name".
  EXPECT_EQ(send.ShownReceivers().front(), "Unknown name|000");
  send.DeleteAllReceivers();
  EXPECT_TRUE(send.Queue().empty());
}

TEST_F(MessagesTest, ThePromptsSendNothing) {
  CMainDlg& w = Make();
  ASSERT_TRUE(ReachesIdle());
  CSendSmsPage& send = *w.SendSmsPage();
  ASSERT_TRUE(Idle());
  QTest::qWait(400);  // the handset volume goes out once the card is ready
  // Commands counted from here on must be none.
  const std::size_t before = card_->CommandsReceived().size();
  send.SetMessageText("hi");
  // Text but no receiver.
  send.PressSend();
  ASSERT_EQ(send.AddReceivers({"123"}), 1);
  send.SetMessageText("");
  // A receiver but no text.
  send.PressSend();
  QTest::qWait(100);
  // Receivers are checked before content, and each failure gets its own prompt.
  EXPECT_EQ(prompts_.Texts(), (std::vector<std::string>{"Receiver is empty!", "SMS content is empty!"}));
  EXPECT_EQ(prompts_.Shown()[0].caption, "Prompt");
  EXPECT_EQ(CommandsSince(before), std::vector<std::string>{});
  EXPECT_TRUE(card_->LevelReportsOn());
}

// The whole dialogue with its real exchanges (the pauses are shortened): two receivers, the first
// refused by the network, then a message of three parts.
TEST_F(MessagesTest, SendsToEachReceiverAndInPartsWithAStatusReportForEach) {
  Boot(std::chrono::hours(1), 50ms);
  CMainDlg& w = Make();
  ASSERT_TRUE(ReachesIdle());
  std::vector<std::string> reports;
  // Only status report dialogs are recorded; other modals run through.
  modal_.onRun = [&](QDialog& dialog) {
    if (auto* report = dynamic_cast<CStatusReportDlg*>(&dialog)) reports.push_back(report->Text().toStdString());
  };
  CSendSmsPage& send = *w.SendSmsPage();
  ASSERT_EQ(send.AddReceivers({"111", "222"}), 2);
  send.SetMessageText("hello");
  // The network refuses only the next send, here the one to the first receiver.
  card_->SetNextSendResult(false);
  send.PressSend();
  EXPECT_TRUE(send.Sending());
  EXPECT_FALSE(send.SendButton()->isEnabled());
  // While sending, both Send and the internet Connect button stay disabled.
  EXPECT_FALSE(w.InternetPage()->ConnectButton()->isEnabled());
  ASSERT_TRUE(WaitFor([&] { return !send.Sending(); }, 60000));
  EXPECT_EQ(reports, (std::vector<std::string>{"To:111 unsuccessfully!", "To:222 successfully!"}));
  // The queue is emptied even though one receiver failed.
  EXPECT_TRUE(send.Queue().empty());
  // Only the successful send is stored in Sent.
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(SplitStoredRecord(Sent()[0]).number, "222");
  EXPECT_EQ(send.MessageText(), "");
  EXPECT_TRUE(send.SendButton()->isEnabled());
  EXPECT_TRUE(w.InternetPage()->ConnectButton()->isEnabled());
  EXPECT_TRUE(card_->LevelReportsOn());

  // 139 + 3 + 158 = 300 bytes, with a three-byte sequence in the middle, which the page splits
  // into three parts.
  const std::string text = std::string(139, 'a') + "\xE2\x82\xAC" + std::string(158, 'b');
  ASSERT_EQ(send.AddReceivers({"333"}), 1);
  send.SetMessageText(text);
  EXPECT_EQ(send.PartsText(), QStringLiteral("Sent as 3 messages"));
  send.PressSend();
  ASSERT_TRUE(WaitFor([&] { return !send.Sending(); }, 60000));
  EXPECT_EQ(reports.back(), "To:333 successfully!");
  ASSERT_EQ(Sent().size(), 2u);
  EXPECT_EQ(SplitStoredRecord(Sent()[1]).text, text);
  const auto packets = card_->SentMessages();
  // Two packets from the first dialogue, the refused one included, plus the three parts.
  ASSERT_EQ(packets.size(), 5u);
  // Joined in order, the parts give back the whole text.
  EXPECT_EQ(packets[2].text + packets[3].text + packets[4].text, text);
  EXPECT_TRUE(card_->LevelReportsOn());

  // A card that never says how the sending went: not sent, not stored, and the next one goes.
  card_->SetNextSendOutcome(sim::SendOutcome::Silent);
  ASSERT_EQ(send.AddReceivers({"444", "555"}), 2);
  send.SetMessageText("anyone?");
  send.PressSend();
  // The timeout is longer because the silent send is only given up after waiting.
  ASSERT_TRUE(WaitFor([&] { return !send.Sending(); }, 90000));
  EXPECT_EQ(std::vector<std::string>(reports.end() - 2, reports.end()),
            (std::vector<std::string>{"To:444 unsuccessfully!", "To:555 successfully!"}));
  // The silent send is counted as failed and not stored; the one to 555 is.
  ASSERT_EQ(Sent().size(), 3u);
  EXPECT_EQ(SplitStoredRecord(Sent()[2]).number, "555");
}

TEST_F(MessagesTest, QuittingDuringASendingStopsIt) {
  CMainDlg& w = Make();
  ASSERT_TRUE(ReachesIdle());
  CSendSmsPage& send = *w.SendSmsPage();
  ASSERT_EQ(send.AddReceivers({"111", "222"}), 2);
  send.SetMessageText("hello");
  send.PressSend();
  // Waits until the first receiver's packet has gone, so Exit comes in the middle of the dialogue.
  ASSERT_TRUE(WaitFor([&] { return card_->SentMessages().size() == 1; }, 20000));
  w.Exit();
  // Exit ends the sending at once.
  EXPECT_FALSE(send.Sending());
  const std::size_t after = card_->CommandsReceived().size();
  QTest::qWait(300);
  // No further command reaches the card within 300 ms after Exit.
  EXPECT_EQ(card_->CommandsReceived().size(), after);
  // The second receiver is never sent to.
  EXPECT_EQ(card_->SentMessages().size(), 1u);
  // The program quits exactly once, with code 0.
  EXPECT_EQ(quitCodes_, std::vector<int>{0});
}

}  // namespace
}  // namespace orvik
