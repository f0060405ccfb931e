// The Phonebook page in the window against the simulated card: both storages, the New Record
// dialog, changes checked by the card, Dial through the Phone page, Send SMS into the Send page's
// queue, a full card read at start-up, and vCard files in and out.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "PhoneBookPage.h"
#include "QueuedChooser.h"
#include "PhoneBookStore.h"
#include "PhonePage.h"
#include "SendSmsPage.h"
#include "SkinButton.h"
#include "WindowFixture.h"

namespace orvik {
namespace {

namespace ids = phonebook_ids;

using test::QueuedChooser;

// The data folder, the file chooser and the dialog answerer are set before MainWindowTest::SetUp
// runs.
class PhoneBookPageTest : public MainWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // PhoneBook.dat for the computer storage and the vCard files are written under this temporary
    // folder.
    dataDir_ = dir_.path().toStdString();
    fileChooser_ = &files_;
    modal_.answer = [this](QDialog& dialog) { return Answer(dialog); };
    MainWindowTest::SetUp();
  }

  CPhoneBookPage& Page() { return *window_->PhoneBookPage(); }
  // True once the page has no card work left and the window's runner is idle, polling for up to 20
  // s.
  bool CardIdle() { return WaitFor([this] { return !Page().CardWorkPending() && !window_->Runner().Busy(); }, 20000); }

  // The next New Record dialogs are answered with these fields, OK or Cancel; the number chooser
  // with choice_ (or Cancel).
  void AnswerRecord(PhoneBookEntry entry, bool ok = true) { records_.push_back({std::move(entry), ok}); }

  // Answers every modal dialog. A New Record dialog takes the next queued entry, and the queue
  // being empty means Cancel. The number chooser gets choice_ and returns OK or Cancel per
  // chooserOk_. Any other dialog is accepted.
  int Answer(QDialog& dialog) {
    if (auto* record = dynamic_cast<CNewRecordDlg*>(&dialog)) {
      if (records_.empty()) return static_cast<int>(QDialog::Rejected);
      const auto [entry, ok] = records_.front();
      records_.pop_front();
      for (const auto& [id, text] : std::vector<std::pair<int, std::string>>{
               {ids::kName, entry.name}, {ids::kMobile, entry.mobile}, {ids::kHome, entry.home},
               {ids::kOffice, entry.office}, {ids::kAddress, entry.address}, {ids::kRemark, entry.remark}}) {
        // Disabled fields keep their text, so a value queued for them is dropped, as with Home for
        // the card at 436.
        if (record->Field(id)->isEnabled()) record->Field(id)->setText(QString::fromStdString(text));
      }
      // With ok false, TryAccept is never called and the dialog closes as cancelled.
      const bool closed = ok && record->TryAccept();
      // One problem entry per record dialog, empty when the problem label is hidden. Tests read
      // back() for the latest one.
      problems_.push_back(record->Problem()->isHidden() ? std::string() : record->Problem()->text().toStdString());
      accepted_.push_back(closed);
      return static_cast<int>(closed ? QDialog::Accepted : QDialog::Rejected);
    }
    if (auto* chooser = dynamic_cast<CNumberChooserDlg*>(&dialog)) {
      chooser->SetChoice(choice_);
      return static_cast<int>(chooserOk_ ? QDialog::Accepted : QDialog::Rejected);
    }
    return static_cast<int>(QDialog::Accepted);
  }

  QTemporaryDir dir_;
  QueuedChooser files_;
  // Each entry pairs a record with whether OK is pressed; entries are used front first, one per
  // dialog.
  std::deque<std::pair<PhoneBookEntry, bool>> records_;
  std::vector<std::string> problems_;
  std::vector<bool> accepted_;
  NumberChoice choice_ = NumberChoice::Mobile;
  bool chooserOk_ = true;
};

// Names that read like card replies ("CNI:1234", "OK", "ERROR") must still load as contacts and
// raise no call report and no quit.
TEST_F(PhoneBookPageTest, TheCardsContactsAreReadAtStartupWhateverTheirNames) {
  ASSERT_GT(card_->AddContact("Anna", "0811111"), 0);
  ASSERT_GT(card_->AddContact("CNI:1234", "0822222"), 0);
  ASSERT_GT(card_->AddContact("OK", "0833333"), 0);
  ASSERT_GT(card_->AddContact("ERROR", "0844444"), 0);
  CMainDlg& w = Make();
  CallLog calls;
  w.SetCallReceiver(&calls);
  ASSERT_TRUE(ReachesIdle());
  ASSERT_EQ(w.PhoneBook().CardEntries().size(), 4u);
  EXPECT_EQ(w.PhoneBook().CardEntries()[1].name, "CNI:1234");
  EXPECT_EQ(w.PhoneBook().LookupName("0833333"), "OK");
  EXPECT_TRUE(calls.reports.empty());
  EXPECT_TRUE(quitCodes_.empty());

  w.ShowPage(CMainDlg::kPhonebook);
  Page().SetStorage(Storage::Card);
  const auto rows = Page().ShownRows();
  ASSERT_EQ(rows.size(), 4u);
  // Rows join their columns with '|'. The last column is the card position: 1 for Anna here, 2 for
  // Bob at 461.
  EXPECT_EQ(rows[0], "Anna|0811111||||1");
}

TEST_F(PhoneBookPageTest, AFullCardIsReadWholeAtStartup) {
  Boot(std::chrono::hours(1), 3000ms, 230400);
  ASSERT_EQ(card_->FillPhonebook(250), 250);
  CMainDlg& w = Make();
  // Waits up to 30 s for start-up to finish and the presence poll to start, with all 250 contacts
  // read.
  ASSERT_TRUE(WaitFor([&] { return !w.StartupRunning() && w.PresencePollActive(); }, 30000));
  EXPECT_EQ(w.PhoneBook().CardEntries().size(), 250u);

  // A full card refuses one more: the page says so and shows what the card holds.
  w.ShowPage(CMainDlg::kPhonebook);
  Page().SetStorage(Storage::Card);
  // An extra contact on a full card is refused: the count stays at 250, one prompt is shown, and
  // the list still shows all 250.
  AnswerRecord({"Extra", "0899999", "", "", "", ""});
  Page().New();
  ASSERT_TRUE(CardIdle());
  EXPECT_EQ(w.PhoneBook().CardEntries().size(), 250u);
  ASSERT_EQ(prompts_.Shown().size(), 1u);
  EXPECT_EQ(Page().ShownRows().size(), 250u);
}

TEST_F(PhoneBookPageTest, ContactsOnTheCardAreAddedChangedAndDeleted) {
  ASSERT_GT(card_->AddContact("Anna", "0811111"), 0);
  CMainDlg& w = Make();
  ASSERT_TRUE(ReachesIdle());
  w.ShowPage(CMainDlg::kPhonebook);
  Page().SetStorage(Storage::Card);

  AnswerRecord({"Bo", "0822222", "999", "", "", ""});  // Home is not for the card: left out
  Page().New();
  ASSERT_TRUE(CardIdle());
  ASSERT_EQ(card_->Phonebook().size(), 2u);
  EXPECT_EQ(card_->Phonebook()[1].name, "Bo");
  EXPECT_EQ(Page().ShownRows().size(), 2u);

  // A name the card cannot take is refused in the dialog, which stays open.
  AnswerRecord({"Bo,rk", "0833333", "", "", "", ""});
  Page().New();
  EXPECT_FALSE(accepted_.back());
  EXPECT_NE(problems_.back().find(","), std::string::npos);
  ASSERT_TRUE(CardIdle());
  EXPECT_EQ(card_->Phonebook().size(), 2u);

  Page().SelectRows({1});
  AnswerRecord({"Bob", "0822223", "", "", "", ""});
  Page().Modify();
  ASSERT_TRUE(CardIdle());
  // Modify rewrites card position 2 in place with the new number and name.
  EXPECT_EQ(card_->Phonebook()[1], (sim::PhonebookEntry{2, "0822223", "Bob"}));

  Page().SelectRows({0});
  Page().Delete();
  ASSERT_TRUE(CardIdle());
  ASSERT_EQ(card_->Phonebook().size(), 1u);
  EXPECT_EQ(Page().ShownRows(), (std::vector<std::string>{"Bob|0822223||||2"}));

  // Cancel at the DeleteAll prompt keeps everything. The next DeleteAll, with no queued answer,
  // clears the card.
  prompts_.QueueAnswer(PromptAnswer::Cancel);
  Page().DeleteAll();
  ASSERT_TRUE(CardIdle());
  EXPECT_EQ(card_->Phonebook().size(), 1u);
  Page().DeleteAll();
  ASSERT_TRUE(CardIdle());
  EXPECT_TRUE(card_->Phonebook().empty());
  EXPECT_TRUE(Page().ShownRows().empty());
  // Level reports are back on after all the card work.
  EXPECT_TRUE(card_->LevelReportsOn());
}

TEST_F(PhoneBookPageTest, ContactsOnTheComputerAreSavedAfterEveryChange) {
  CMainDlg& w = Make();
  ASSERT_TRUE(ReachesIdle());
  w.ShowPage(CMainDlg::kPhonebook);
  const QString file = QString::fromStdString(dataDir_ + "/PhoneBook.dat");

  AnswerRecord({"Anna", "0811111", "0211111", "", "Main St 1", "friend"});
  Page().New();
  // A comma in the Address is refused for the computer storage as well. The dialog is then closed
  // as cancelled, so nothing is added.
  AnswerRecord({"Cy", "", "", "", "Main St, 2", ""});  // refused: the dialog stays open, then is cancelled
  Page().New();
  EXPECT_NE(problems_.back().find("Address"), std::string::npos) << problems_.back();
  AnswerRecord({"Bo", "", "0222222", "", "", ""});
  Page().New();
  // Two contacts make 2 × 1024 bytes. After one delete the file is 1024 bytes (503), and after
  // DeleteAll it is 0 (508).
  EXPECT_EQ(QFileInfo(file).size(), 2 * 1024);
  EXPECT_EQ(w.PhoneBook().LookupName("0211111"), "Anna");

  // Two selected, the second dialog cancelled: the first change is kept, and saved.
  Page().SelectRows({0, 1});
  AnswerRecord({"Anna K", "0811111", "0211111", "", "", ""});
  AnswerRecord({"ignored", "", "", "", "", ""}, /*ok=*/false);
  Page().Modify();
  // A fresh store read from disk proves the change was saved.
  PhoneBookStore reread(dataDir_);
  reread.Load();
  ASSERT_EQ(reread.Contacts().size(), 2u);
  EXPECT_EQ(reread.Contacts()[0].name, "Anna K");
  EXPECT_EQ(reread.Contacts()[1].name, "Bo");

  Page().SelectRows({1});
  Page().Delete();
  EXPECT_EQ(QFileInfo(file).size(), 1024);
  prompts_.QueueAnswer(PromptAnswer::Cancel);
  Page().DeleteAll();
  EXPECT_EQ(QFileInfo(file).size(), 1024);
  Page().DeleteAll();
  EXPECT_EQ(QFileInfo(file).size(), 0);
}

TEST_F(PhoneBookPageTest, DialCallsTheChosenNumberAndSendSmsQueuesTheMobiles) {
  CMainDlg& w = Make();
  ASSERT_TRUE(ReachesIdle());
  ASSERT_TRUE(w.PhoneBook().Add({"Anna", "0811111", "0211111", "", "", ""}).ok());
  ASSERT_TRUE(w.PhoneBook().Add({"Bo", "", "0222222", "", "", ""}).ok());
  ASSERT_TRUE(w.PhoneBook().Add({"Cy", "0833333", "", "", "", ""}).ok());
  w.ShowPage(CMainDlg::kPhonebook);
  ASSERT_EQ(Page().ShownRows().size(), 3u);

  // Cancel in the chooser dials nothing.
  chooserOk_ = false;
  Page().SelectRows({0});
  Page().Dial();
  EXPECT_EQ(w.CurrentPage(), CMainDlg::kPhonebook);

  chooserOk_ = true;
  choice_ = NumberChoice::Home;
  const std::size_t before = card_->CommandsReceived().size();
  Page().SelectRows({0, 2});  // only the first is called
  Page().Dial();
  // Dial switches to the Phone page and remembers Home as the last choice.
  EXPECT_EQ(w.CurrentPage(), CMainDlg::kPhone);
  EXPECT_EQ(Page().LastNumberChoice(), NumberChoice::Home);
  // The dial command carries Anna's home number, among the commands received after `before`.
  ASSERT_TRUE(WaitFor([&] {
    const auto since = CommandsSince(before);
    return std::find(since.begin(), since.end(), "AT+CDV0211111;") != since.end();
  }));

  w.ShowPage(CMainDlg::kPhonebook);
  Page().SelectRows({0, 1, 2});
  Page().SendSms();
  EXPECT_EQ(w.CurrentPage(), CMainDlg::kSendSms);
  // Only mobiles are queued. Bo has none and is named in a prompt instead.
  EXPECT_EQ(w.SendSmsPage()->Queue(), (std::vector<std::string>{"0811111", "0833333"}));
  ASSERT_FALSE(prompts_.Shown().empty());
  EXPECT_NE(prompts_.Shown().back().text.find("Bo"), std::string::npos);
}

TEST_F(PhoneBookPageTest, VCardFilesGoOutAndComeBackWithoutDuplicates) {
  CMainDlg& w = Make();
  ASSERT_TRUE(ReachesIdle());
  ASSERT_TRUE(w.PhoneBook().Add({"Anna", "0811111", "0211111", "", "Main St, 1", "friend"}).ok());
  w.ShowPage(CMainDlg::kPhonebook);
  const std::string out = dataDir_ + "/out.vcf";
  // Each file chooser takes the next path from answers.
  files_.answers = {out};
  Page().Export();
  ASSERT_TRUE(QFile::exists(QString::fromStdString(out)));

  // Another program's file: folded lines, a charset, one contact already here.
  const std::string other = dataDir_ + "/other.vcf";
  QFile fixture(QString::fromStdString(other));
  ASSERT_TRUE(fixture.open(QIODevice::WriteOnly));
  // Two contacts: one with an ISO-8859-1 charset and a TEL line folded onto a continuation line
  // that starts with a space, and one already here.
  fixture.write("BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1:M\xfcller;J\xfcrgen\r\n"
                "TEL;CELL:+49 170 123\r\n 4567\r\nEND:VCARD\r\n"
                "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna\r\nTEL;TYPE=CELL:0811111\r\nEND:VCARD\r\n");
  fixture.close();
  // The first Import reads other.vcf, and the second reads the exported out.vcf.
  files_.answers = {other, out};
  prompts_.Clear();
  Page().Import();
  ASSERT_EQ(w.PhoneBook().Contacts().size(), 2u);
  // The folded lines are joined and the spaces dropped: "+49 170 123" and "4567" become
  // "+491701234567".
  EXPECT_EQ(w.PhoneBook().Contacts()[1].mobile, "+491701234567");
  Page().Import();  // our own file again: every contact is a duplicate
  EXPECT_EQ(w.PhoneBook().Contacts().size(), 2u);
  ASSERT_EQ(prompts_.Shown().size(), 2u);
  // out.vcf holds only Anna, so the second prompt reports 1, and nothing is added.
  EXPECT_NE(prompts_.Shown()[1].text.find("1"), std::string::npos);
  // Reading from disk again confirms that no extra contact was saved.
  PhoneBookStore reread(dataDir_);
  reread.Load();
  EXPECT_EQ(reread.Contacts().size(), 2u);
}

}  // namespace
}  // namespace orvik
