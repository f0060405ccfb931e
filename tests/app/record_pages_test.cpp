// The "Record" page over a data folder of records (Refresh, the session feed, Clean, the chart) and
// the "Connect setting" page (live values, "Default setting", Apply); renderings of both land in
// screens/ in the build tree.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FakePrompts.h"
#include "InfoUsedPage.h"
#include "RecordFile.h"
#include "SetConnectPage.h"
#include "SkinImages.h"

namespace orvik {
namespace {

namespace ids = info_used_ids;
// Two GiB as a 64-bit count (2147483648); three of them, 6442450944, lies past any 32-bit range,
// so the sums below show that received bytes are added as 64-bit values.
constexpr std::int64_t k2GiB = std::int64_t{1} << 31;
// The page area of the window's sheets.
constexpr QSize kSheetPage{572, 326};

// A clock stopped in the middle of a month.
class MonthClock : public IClock {
 public:
  // The page reads the month from this clock, so a test moves between months by calling SetMonth
  // and reopening the page.
  explicit MonthClock(int month) { SetMonth(month); }
  // Noon on the 15th is far from both ends of the month, so time-zone offsets cannot move the
  // instant into the month before or after.
  void SetMonth(int month) {
    std::tm local{};
    local.tm_year = 2024 - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = 15;
    local.tm_hour = 12;
    // A negative tm_isdst lets mktime decide daylight saving for the date itself instead of
    // forcing it on or off.
    local.tm_isdst = -1;
    now_ = std::chrono::system_clock::from_time_t(std::mktime(&local));
  }
  // Returns the same instant on every call until SetMonth is called again.
  std::chrono::system_clock::time_point Now() const override { return now_; }

 private:
  std::chrono::system_clock::time_point now_;
};

// mkpath also succeeds when the folder already exists, so every rendering test can call this
// before saving.
QString Screens() {
  const QString dir = QStringLiteral(ORVIK_SCREENS_DIR);
  QDir().mkpath(dir);
  return dir;
}

// Returns an empty string when the widget has no accessible interface, so a missing interface
// fails the comparison instead of crashing.
QString AccessibleText(QWidget* w, QAccessible::Text which) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
  return iface ? iface->text(which) : QString();
}

// Each test gets a fresh temporary data folder, which QTemporaryDir removes by default when the
// fixture is destroyed.
class RecordPageTest : public ::testing::Test {
 protected:
  // The ASSERT in SetUp stops the test if the temporary folder could not be made.
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  std::string DataDir() const { return dir_.path().toStdString(); }
  std::string PathOf(std::string_view name) const { return DataDir() + "/" + std::string(name); }
  // The expectations below treat each saved record as one block of kRecordBlockSize bytes: one
  // record gives one block, and three records give three blocks.
  void Write(std::string_view name, std::vector<std::string> records) {
    ASSERT_TRUE(SaveRecords(PathOf(name), records).ok());
  }
  // std::filesystem::file_size throws if the file is missing, so size checks also require the file
  // to exist.
  std::uintmax_t SizeOf(std::string_view name) const { return std::filesystem::file_size(PathOf(name)); }

  // Opens the page on the data folder in that month.
  void Open(int month) {
    // The month is set before the page is built, and assigning page_ destroys any page from an
    // earlier Open.
    clock_.SetMonth(month);
    page_ = std::make_unique<CInfoUsedPage>(DataDir(), prompts_);
    page_->SetClock(clock_);
    page_->resize(kSheetPage);
    // The counter shows whether Clean went as far as asking for the call history to be cleared.
    page_->onCleanCallHistory = [this] { ++historyCleaned_; };
    page_->show();
  }
  QString Figure(int id) const { return page_->FigureText(id); }
  // The Time, Received and Sent figures of a row.
  std::vector<QString> Row(int time, int received, int sent) const {
    return {Figure(time), Figure(received), Figure(sent)};
  }
  static std::vector<QString> Texts(const char* time, const char* received, const char* sent) {
    return {QString::fromLatin1(time), QString::fromLatin1(received), QString::fromLatin1(sent)};
  }

  QTemporaryDir dir_;
  MonthClock clock_{3};
  test::FakePrompts prompts_;
  std::unique_ptr<CInfoUsedPage> page_;
  // Incremented only by the page's onCleanCallHistory callback; Open installs it.
  int historyCleaned_ = 0;
};

TEST_F(RecordPageTest, EveryFigureAndButtonIsNumberedAndNamed) {
  Open(3);
  EXPECT_EQ(page_->windowTitle(), QStringLiteral("Record"));
  EXPECT_EQ(ControlId(page_.get()), ids::kPage);
  // Ids 1165 to 1181 cover every figure and button of the page. Each one must exist and have an
  // accessible name.
  for (int id = 1165; id <= 1181; ++id) {
    QWidget* w = FindControl(page_.get(), id);
    ASSERT_NE(w, nullptr) << id;
    EXPECT_FALSE(w->accessibleName().isEmpty()) << id;
  }
  EXPECT_EQ(FindControl<QPushButton>(page_.get(), ids::kRefresh)->text(), QStringLiteral("Refresh"));
  EXPECT_EQ(FindControl<QPushButton>(page_.get(), ids::kClean)->text(), QStringLiteral("Clean"));
  // A figure says which row and column it is, then its value.
  EXPECT_EQ(AccessibleText(FindControl(page_.get(), ids::kSessionTime), QAccessible::Name),
            QStringLiteral("This Session, Time: 0:0:0"));

  // Collects the text of every label on the page, so each caption below only has to appear
  // somewhere, in any order.
  QStringList captions;
  for (QLabel* label : page_->findChildren<QLabel*>()) captions << label->text();
  for (const char* caption : {"Voice", "Latest Call", "Total time", "Total call out", "Total call in", "Time",
                              "Received", "Sent", "This Session", "Last Month", "This Month", "Total data use"}) {
    EXPECT_TRUE(captions.contains(QString::fromLatin1(caption))) << caption;
  }
}

TEST_F(RecordPageTest, RefreshSumsTheRecordsByMonth) {
  // The last field of a record is its month. "garbage" adds nothing. The three-field record adds
  // to the totals but to no month. Total time: 00:05:30 + 00:40:30 + 00:40:30 + 01:00:00 +
  // 00:00:01 = 02:26:31.
  Write(kConnectionRecordFile, {"00:05:30,2048,1024,3", "00:40:30,2147483648,10,12", "00:40:30,2147483648,20,12",
                                "garbage", "01:00:00,5,5,2", "00:00:01,1,1"});
  // Voice fields are out, in, total and latest call; only the last record is shown.
  Write(kVoiceRecordFile, {"00:01:00,00:00:00,00:01:00,00:01:00", "00:03:00,00:02:00,00:05:00,00:02:00"});
  struct Case {
    int month;
    std::vector<QString> thisMonth;
    std::vector<QString> lastMonth;
  };
  const Case cases[] = {
      {3, Texts("00:05:30", "2048", "1024"), Texts("01:00:00", "5", "5")},
      // In January, December is last month; the two records there pass 2 GiB together.
      {1, Texts("00:00:00", "0", "0"), Texts("01:21:00", "4294967296", "30")},
      {12, Texts("01:21:00", "4294967296", "30"), Texts("00:00:00", "0", "0")},
  };
  // Open rebuilds the page for each month, so every case starts from a fresh read of the same
  // files.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.month);
    Open(c.month);
    EXPECT_EQ(Row(ids::kThisMonthTime, ids::kThisMonthReceived, ids::kThisMonthSent), c.thisMonth);
    EXPECT_EQ(Row(ids::kLastMonthTime, ids::kLastMonthReceived, ids::kLastMonthSent), c.lastMonth);
    // Received total: 2048 + 2 × 2147483648 + 5 + 1 = 4294969350. Sent total: 1024 + 10 + 20 + 5 +
    // 1 = 1060. Neither depends on the month.
    EXPECT_EQ(Row(ids::kTotalDataTime, ids::kTotalDataReceived, ids::kTotalDataSent),
              Texts("02:26:31", "4294969350", "1060"));
    // With no running connection, the session row uses its own zero forms, "0:0:0" and "0 Bytes",
    // not the zero forms of the month rows.
    EXPECT_EQ(Row(ids::kSessionTime, ids::kSessionReceived, ids::kSessionSent), Texts("0:0:0", "0 Bytes", "0 Bytes"));
  }
  // The last voice record: out, in, total time, latest call.
  EXPECT_EQ(Figure(ids::kTotalCallOut), QStringLiteral("00:03:00"));
  EXPECT_EQ(Figure(ids::kTotalCallIn), QStringLiteral("00:02:00"));
  EXPECT_EQ(Figure(ids::kTotalTime), QStringLiteral("00:05:00"));
  EXPECT_EQ(Figure(ids::kLatestCall), QStringLiteral("00:02:00"));

  // A call's voice totals arrive through the page, are shown and saved at once.
  ASSERT_TRUE(page_->AppendVoiceRecord({"00:04:00", "00:02:00", "00:06:00", "00:01:00"}).ok());
  EXPECT_EQ(Figure(ids::kTotalTime), QStringLiteral("00:06:00"));
  // The two written records plus the appended one give three blocks.
  EXPECT_EQ(SizeOf(kVoiceRecordFile), 3 * kRecordBlockSize);
}

TEST_F(RecordPageTest, TheSessionFeedCountsTheRunningConnectionOnce) {
  Write(kConnectionRecordFile, {"00:05:30,2048,1024,3", "01:00:00,5,5,2"});
  Open(3);
  const std::vector<QString> lastMonth = Row(ids::kLastMonthTime, ids::kLastMonthReceived, ids::kLastMonthSent);

  // A running session of 65 s, 3 × 2 GiB received and 100 bytes sent is shown as 00:01:05. It is
  // added to this month (00:05:30 + 00:01:05 = 00:06:35, 2048 + 6442450944 = 6442452992) and to
  // the totals, but not to last month.
  page_->ShowSession(65, 3 * k2GiB, 100);
  EXPECT_EQ(Row(ids::kSessionTime, ids::kSessionReceived, ids::kSessionSent),
            Texts("00:01:05", "6442450944", "100"));
  EXPECT_EQ(Row(ids::kThisMonthTime, ids::kThisMonthReceived, ids::kThisMonthSent),
            Texts("00:06:35", "6442452992", "1124"));
  EXPECT_EQ(Row(ids::kTotalDataTime, ids::kTotalDataReceived, ids::kTotalDataSent),
            Texts("01:06:35", "6442452997", "1129"));
  EXPECT_EQ(Row(ids::kLastMonthTime, ids::kLastMonthReceived, ids::kLastMonthSent), lastMonth);
  // Months() lists the newest month last, so index 11 is March, and it includes the running
  // session's bytes.
  EXPECT_EQ(page_->Chart()->Months()[11].received, 3 * k2GiB + 2048);

  // Refresh while connected keeps the running connection.
  page_->Refresh();
  EXPECT_EQ(Figure(ids::kSessionReceived), QStringLiteral("6442450944"));
  EXPECT_EQ(Figure(ids::kThisMonthReceived), QStringLiteral("6442452992"));

  // The connection ends: its record is built from the figures, saved, and counted once.
  page_->ShowSession(70, 3 * k2GiB + 1, 101);
  // The saved record takes the final figures (70 s, 6442450945 bytes, 101 bytes) and the current
  // month, 3. The figures grow by only 5 s and 1 byte over the last ShowSession, so the connection
  // is not counted twice.
  ASSERT_TRUE(page_->AppendConnection(70, 3 * k2GiB + 1, 101).ok());
  // A separate UsageRecords reads the folder back, so the check covers what reached the disk, not
  // what the page holds.
  UsageRecords onDisk(DataDir());
  onDisk.Load();
  EXPECT_EQ(onDisk.Connections(),
            (std::vector<std::string>{"00:05:30,2048,1024,3", "01:00:00,5,5,2", "00:01:10,6442450945,101,3"}));
  EXPECT_EQ(Row(ids::kThisMonthTime, ids::kThisMonthReceived, ids::kThisMonthSent),
            Texts("00:06:40", "6442452993", "1125"));
  // After the connection is saved, Refresh clears the session row, and this month still holds the
  // record once: 6442452993.
  page_->Refresh();
  EXPECT_EQ(Row(ids::kSessionTime, ids::kSessionReceived, ids::kSessionSent), Texts("0:0:0", "0 Bytes", "0 Bytes"));
  EXPECT_EQ(Figure(ids::kThisMonthReceived), QStringLiteral("6442452993"));
}

TEST_F(RecordPageTest, CleanAsksThenEmptiesTheThreeFilesAndEveryFigure) {
  Write(kConnectionRecordFile, {"00:05:30,2048,1024,3"});
  Write(kVoiceRecordFile, {"00:01:00,00:00:00,00:01:00,00:01:00"});
  Open(3);

  // A Cancel answer must leave everything as it was: the prompt is shown once with Ok and Cancel,
  // the callback is not called, each file keeps its one block and the figures stay the same.
  prompts_.QueueAnswer(PromptAnswer::Cancel);
  QTest::mouseClick(page_->CleanButton(), Qt::LeftButton);
  ASSERT_EQ(prompts_.Shown().size(), 1u);
  EXPECT_EQ(prompts_.Shown()[0].buttons, PromptButtons::OkCancel);
  EXPECT_EQ(historyCleaned_, 0);
  EXPECT_EQ(SizeOf(kConnectionRecordFile), kRecordBlockSize);
  EXPECT_EQ(SizeOf(kVoiceRecordFile), kRecordBlockSize);
  EXPECT_EQ(Figure(ids::kThisMonthReceived), QStringLiteral("2048"));

  // With Ok, both files are cut to zero bytes, the callback runs once, and every figure id is
  // emptied.
  prompts_.QueueAnswer(PromptAnswer::Ok);
  QTest::mouseClick(page_->CleanButton(), Qt::LeftButton);
  EXPECT_EQ(prompts_.Shown().size(), 2u);
  EXPECT_EQ(historyCleaned_, 1);
  EXPECT_EQ(SizeOf(kConnectionRecordFile), 0u);
  EXPECT_EQ(SizeOf(kVoiceRecordFile), 0u);
  for (int id = 1165; id <= 1181; ++id) {
    // kRefresh is a button, not a figure, so it is skipped.
    if (id != ids::kRefresh) {
      EXPECT_EQ(Figure(id), QString()) << id;
    }
  }
  // Every chart month must total zero after Clean, not only the months shown in the rows.
  for (const MonthUsage& m : page_->Chart()->Months()) EXPECT_EQ(m.Total(), 0) << m.month;
}

TEST_F(RecordPageTest, TheChartDescribesTwelveMonthsNewestLastAndRenders) {
  // The records fall in March, February and April. Seen from March, April is eleven months back,
  // so it belongs to the year before.
  Write(kConnectionRecordFile, {"00:05:30,2048,1024,3", "00:10:00,1048576,524288,2", "00:10:00,300,0,4"});
  Write(kVoiceRecordFile, {"00:03:00,00:02:00,00:05:00,00:02:00"});
  Open(3);
  CUsageChart* chart = page_->Chart();
  const QString description = chart->Description();
  EXPECT_EQ(AccessibleText(chart, QAccessible::Description), description);
  EXPECT_FALSE(AccessibleText(chart, QAccessible::Name).isEmpty());
  // April is last year's, eleven months back; March is the last month named.
  EXPECT_TRUE(description.contains(QStringLiteral("Apr: 300 bytes (300 bytes received, 0 bytes sent)")))
      << description.toStdString();
  EXPECT_TRUE(description.contains(QStringLiteral("Feb: 1.5 MB (1.0 MB received, 512.0 KB sent)")));
  EXPECT_TRUE(description.contains(QStringLiteral("Jan: none")));
  EXPECT_TRUE(description.endsWith(QStringLiteral("Mar: 3.0 KB (2.0 KB received, 1.0 KB sent).")));
  // The oldest month comes first, so April appears before January.
  EXPECT_LT(description.indexOf(QStringLiteral("Apr:")), description.indexOf(QStringLiteral("Jan:")));

  EXPECT_TRUE(page_->grab().save(Screens() + QStringLiteral("/record-page.png")));
  // 4000 s of running session is drawn in the second rendering. The queued Ok lets Clean go
  // through without a real dialog before the empty rendering.
  page_->ShowSession(4000, 123456789, 2345678);
  EXPECT_TRUE(page_->grab().save(Screens() + QStringLiteral("/record-page-connected.png")));
  prompts_.QueueAnswer(PromptAnswer::Ok);
  page_->Clean();
  EXPECT_TRUE(page_->grab().save(Screens() + QStringLiteral("/record-page-clean.png")));
}

TEST_F(RecordPageTest, OddRecordTextNeitherStretchesThePageNorBreaksTheSums) {
  // A run of 1000 nines, a record of bytes that are not text, and one good record. Only the good
  // record ("00:00:10,7,8,3") may reach this month's row.
  Write(kConnectionRecordFile, {std::string(1000, '9'), "\x01\x02,\xff,", "00:00:10,7,8,3"});
  // The 600-character out time is shown in full, the two trailing empty fields leave the latest
  // call empty, and the page must still fit its sheet width.
  Write(kVoiceRecordFile, {std::string(600, 'x') + "," + std::string(400, 'y') + ",,"});
  Open(3);
  EXPECT_EQ(Figure(ids::kTotalCallOut), QString(600, QLatin1Char('x')));
  EXPECT_EQ(Figure(ids::kLatestCall), QString());
  EXPECT_LE(page_->minimumSizeHint().width(), kSheetPage.width());
  EXPECT_EQ(page_->width(), kSheetPage.width());
  EXPECT_EQ(Row(ids::kThisMonthTime, ids::kThisMonthReceived, ids::kThisMonthSent), Texts("00:00:10", "7", "8"));
  // Read at fixed places, a run of nines is 99:99:99.
  EXPECT_EQ(Figure(ids::kTotalDataTime), QStringLiteral("100:40:49"));
}

TEST_F(RecordPageTest, WithoutADataFolderTheFiguresStillAddUp) {
  clock_.SetMonth(5);
  // With an empty data folder, saving fails, yet the figures still take the connection: 10 bytes
  // received this month. Nothing is written into the test's temporary folder.
  CInfoUsedPage page("", prompts_);
  page.SetClock(clock_);
  ASSERT_FALSE(page.AppendConnection(60, 10, 20).ok());
  EXPECT_EQ(page.FigureText(ids::kThisMonthReceived), QStringLiteral("10"));
  EXPECT_TRUE(std::filesystem::is_empty(DataDir()));
}

// settings_ is declared before page_, so it is destroyed after the page. The page writes into this
// object on Apply, and the tests read it afterwards.
class ConnectPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_.phoneNumber = "#777";
    settings_.userName = "user";
    settings_.password = "secret";
    settings_.volumeLevel = "3";
    page_ = std::make_unique<CSetConnectPage>(settings_);
    page_->resize(kSheetPage);
    page_->show();
  }
  QLineEdit* Edit(int id) { return FindControl<QLineEdit>(page_.get(), id); }

  AppSettings settings_;
  std::unique_ptr<CSetConnectPage> page_;
};

TEST_F(ConnectPageTest, ShowsTheSettingsWithNamedControlsAndAHiddenPassword) {
  namespace cids = set_connect_ids;
  EXPECT_EQ(page_->windowTitle(), QStringLiteral("Connect setting"));
  EXPECT_EQ(Edit(cids::kCallNumber)->text(), QStringLiteral("#777"));
  EXPECT_EQ(Edit(cids::kUserName)->text(), QStringLiteral("user"));
  EXPECT_EQ(Edit(cids::kPassword)->text(), QStringLiteral("secret"));
  // Only the password edit hides what is typed; the call number shows its text as normal.
  EXPECT_EQ(Edit(cids::kPassword)->echoMode(), QLineEdit::Password);
  EXPECT_EQ(Edit(cids::kCallNumber)->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(FindControl<QPushButton>(page_.get(), cids::kDefaultSetting)->text(), QStringLiteral("Default setting"));
  for (int id : {cids::kCallNumber, cids::kUserName, cids::kPassword, cids::kDefaultSetting}) {
    EXPECT_FALSE(FindControl(page_.get(), id)->accessibleName().isEmpty()) << id;
  }
  // Each edit is announced by its label.
  QStringList labelled;
  // Only labels with a buddy count, and they must come in this order, so each edit is announced by
  // its own label.
  for (QLabel* label : page_->findChildren<QLabel*>()) {
    if (label->buddy()) labelled << label->text();
  }
  EXPECT_EQ(labelled, (QStringList{QStringLiteral("Call number"), QStringLiteral("Username"), QStringLiteral("Password")}));
  // The stored number raises no hint; compare the added " 1" in the next test.
  EXPECT_TRUE(page_->Hint().isEmpty());
  EXPECT_TRUE(page_->grab().save(Screens() + QStringLiteral("/connect-setting-page.png")));
}

TEST_F(ConnectPageTest, TypedValuesAreDialledAtOnceAndStoredOnApply) {
  int changes = 0;
  // onChanged must fire while typing. The settings object itself changes only when Apply is
  // called.
  page_->onChanged = [&] { ++changes; };
  QLineEdit* number = Edit(set_connect_ids::kCallNumber);
  number->clear();
  QTest::keyClicks(number, QStringLiteral("*99#"));
  QTest::keyClicks(Edit(set_connect_ids::kPassword), QStringLiteral("2"));
  EXPECT_EQ(page_->CallNumber(), "*99#");
  // keyClicks appends to the existing text, so "2" after "secret" gives "secret2".
  EXPECT_EQ(page_->Password(), "secret2");
  EXPECT_EQ(page_->UserName(), "user");
  EXPECT_GT(changes, 0);
  EXPECT_EQ(settings_.phoneNumber, "#777");  // not stored before Apply

  // Empty values are kept as they are.
  Edit(set_connect_ids::kUserName)->clear();
  EXPECT_EQ(page_->UserName(), "");

  // Apply stores the three edit values, including the empty user name, and leaves volumeLevel as
  // it was.
  page_->Apply();
  EXPECT_EQ(settings_.phoneNumber, "*99#");
  EXPECT_EQ(settings_.userName, "");
  EXPECT_EQ(settings_.password, "secret2");
  EXPECT_EQ(settings_.volumeLevel, "3");

  // A number the card cannot dial is said on the page.
  QTest::keyClicks(number, QStringLiteral(" 1"));
  EXPECT_TRUE(page_->Hint().contains(QStringLiteral("cannot dial"))) << page_->Hint().toStdString();
  EXPECT_TRUE(page_->grab().save(Screens() + QStringLiteral("/connect-setting-page-bad-number.png")));
}

TEST_F(ConnectPageTest, DefaultSettingFillsAllThree) {
  // The button fills the user name and password, and the call number reads "#777" afterwards. Like
  // typing, this stays on the page until Apply.
  QTest::mouseClick(FindControl<QPushButton>(page_.get(), set_connect_ids::kDefaultSetting), Qt::LeftButton);
  EXPECT_EQ(page_->CallNumber(), "#777");
  EXPECT_EQ(page_->UserName(), "j6");
  EXPECT_EQ(page_->Password(), "j6");
  EXPECT_EQ(Edit(set_connect_ids::kUserName)->text(), QStringLiteral("j6"));
  EXPECT_EQ(Edit(set_connect_ids::kPassword)->text(), QStringLiteral("j6"));
  EXPECT_EQ(settings_.userName, "user");
  page_->Apply();
  EXPECT_EQ(settings_.userName, "j6");
  EXPECT_EQ(settings_.password, "j6");
}

TEST(ConnectPageValuesTest, StoredBytesAreKeptUntilAnEditChanges) {
  // Bytes that are not UTF-8 would come back changed from the edit: they stay as stored.
  AppSettings settings;
  settings.phoneNumber = "#777";
  // These bytes are not valid UTF-8, so a round trip through the QLineEdit would change them. The
  // page must return the stored bytes while the edit is unchanged, and Apply must write them back
  // as they were.
  settings.userName = "\xff\xfe";
  settings.password = "j6";
  CSetConnectPage page(settings);
  EXPECT_EQ(page.UserName(), "\xff\xfe");
  page.Apply();
  EXPECT_EQ(settings.userName, "\xff\xfe");
}

}  // namespace
}  // namespace orvik
