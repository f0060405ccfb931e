// The "Detail" page over a DialInfo.dat written by the test: the rows of each kind with their names,
// the filter, "Delete" with equal records, "Delete all", "Refresh", the menu's "Voice call" and
// "Add to Phonebook". Renderings land in screens/ in the build tree.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FakePrompts.h"
#include "InfoDetailPage.h"
#include "PhoneBookStore.h"
#include "SkinImages.h"

namespace orvik {
namespace {

namespace ids = info_detail_ids;
constexpr QSize kSheetPage{572, 326};

QString Screens() {
  const QString dir = QStringLiteral(ORVIK_SCREENS_DIR);
  QDir().mkpath(dir);
  return dir;
}

std::string Record(std::string_view number, std::string_view start, std::string_view duration, CallKind kind) {
  std::optional<std::string> record = BuildCallRecord(number, start, duration, kind);
  EXPECT_TRUE(record) << number;
  return record.value_or(std::string());
}

// Tuples of what a row shows.
struct Shown {
  std::string name, number, start, duration;
  bool operator==(const Shown&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Shown& s) {
  return os << "{" << s.name << "|" << s.number << "|" << s.start << "|" << s.duration << "}";
}

class DetailPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The file as the Phone page leaves it, written through the history.
    CallHistory writer(DataDir());
    writer.Load();
    for (const std::string& record : {
             Record("5550002", "2024/Mar/05 14:03:22", "00:01:10", CallKind::In),
             Record("5550001", "2024/Mar/06 09:00:00", "00:00:05", CallKind::In),
             Record("5550001", "", "", CallKind::Out),
             Record("5550003", "2024/Mar/07 18:30:00", "01:02:03", CallKind::Out),
             Record("5550004", "2024/Mar/08 07:15:00", "", CallKind::Missed),
             Record("5550004", "2024/Mar/08 07:15:00", "", CallKind::Missed),
             Record("", "2024/Mar/09 23:59:59", "", CallKind::Missed),
         }) {
      ASSERT_EQ(writer.Append(record), RecordCheck::Ok);
    }
    ASSERT_TRUE(writer.Save().ok());
    ASSERT_EQ(history_.Load(), RecordLoad::Status::Loaded);
  }

  std::string DataDir() const { return dir_.path().toStdString(); }

  void Open(PhoneBookStore* store = nullptr) {
    CInfoDetailPage::NameLookup lookup = [this, store](const std::string& number) {
      if (store) return store->LookupName(number);
      const auto it = names_.find(number);
      return it == names_.end() ? std::string(kUnknownName) : it->second;
    };
    page_ = std::make_unique<CInfoDetailPage>(history_, store, lookup, prompts_);
    page_->resize(kSheetPage);
  }

  std::vector<Shown> Rows() const {
    std::vector<Shown> rows;
    const QStandardItemModel* model = page_->Model();
    for (int r = 0; r < model->rowCount(); ++r) {
      const auto cell = [&](int c) { return model->item(r, c)->text().toStdString(); };
      rows.push_back({cell(0), cell(1), cell(2), cell(3)});
    }
    return rows;
  }

  // The records of DialInfo.dat as a fresh start of the program reads them.
  std::vector<std::string> OnDisk() const {
    CallHistory reader(DataDir());
    reader.Load();
    return reader.Records();
  }

  static std::size_t CountKind(const std::vector<std::string>& records, CallKind kind) {
    return static_cast<std::size_t>(
        std::count_if(records.begin(), records.end(), [kind](const std::string& r) { return CallRecordKind(r) == kind; }));
  }

  QTemporaryDir dir_;
  CallHistory history_{dir_.path().toStdString()};
  std::map<std::string, std::string> names_{{"5550001", "Bob"}, {"5550002", "alice"}, {"5550003", "Carol"}};
  test::FakePrompts prompts_;
  std::unique_ptr<CInfoDetailPage> page_;
};

TEST_F(DetailPageTest, ListsEachKindByNameThroughTheFilter) {
  Open();
  EXPECT_EQ(page_->Kind(), CallKind::In);
  EXPECT_EQ(page_->KindFilter()->currentText(), QStringLiteral("Call in"));

  const struct {
    int index;
    std::vector<Shown> rows;
  } cases[] = {
      // Sorted by name whatever the case of its letters; "alice" was the earlier call.
      {0, {{"alice", "5550002", "2024/Mar/05 14:03:22", "00:01:10"}, {"Bob", "5550001", "2024/Mar/06 09:00:00", "00:00:05"}}},
      // A call out that never connected: no start, no used time.
      {1, {{"Bob", "5550001", "", ""}, {"Carol", "5550003", "2024/Mar/07 18:30:00", "01:02:03"}}},
      // Missed calls have no used time; equal records stay two rows, in the order they came.
      {2,
       {{"Unknown name", "5550004", "2024/Mar/08 07:15:00", ""},
        {"Unknown name", "5550004", "2024/Mar/08 07:15:00", ""},
        {"Unknown name", "", "2024/Mar/09 23:59:59", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    page_->KindFilter()->setCurrentIndex(c.index);
    EXPECT_EQ(Rows(), c.rows);
    EXPECT_EQ(page_->ShownRows().size(), c.rows.size());
  }
  // Back to the first kind with the filter.
  page_->KindFilter()->setCurrentIndex(0);
  EXPECT_EQ(Rows().front().name, "alice");
}

TEST_F(DetailPageTest, ControlsCarryTheirIdentifiersAndReadWell) {
  Open();
  EXPECT_EQ(page_->windowTitle(), QStringLiteral("Detail"));
  EXPECT_EQ(ControlId(page_.get()), ids::kPage);
  for (int id : {ids::kKindFilter, ids::kList, ids::kDelete, ids::kDeleteAll, ids::kRefresh}) {
    QWidget* control = FindControl(page_.get(), id);
    ASSERT_NE(control, nullptr) << id;
    EXPECT_FALSE(control->accessibleName().isEmpty()) << id;
    EXPECT_FALSE(control->isHidden()) << id;
  }
  for (int id : {ids::kShowCount, ids::kPreserve, ids::kDial, ids::kSendSms}) {
    QWidget* control = FindControl(page_.get(), id);
    ASSERT_NE(control, nullptr) << id;
    EXPECT_TRUE(control->isHidden()) << id;
    EXPECT_FALSE(control->isEnabled()) << id;
  }
  const QStringList headers{QStringLiteral("Name"), QStringLiteral("Phone number"), QStringLiteral("Start time"),
                            QStringLiteral("Used time")};
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(page_->Model()->headerData(c, Qt::Horizontal).toString(), headers[c]);
  }
  // The list says what it holds, and an empty cell reads as words, not silence.
  EXPECT_EQ(page_->List()->accessibleDescription(), QStringLiteral("2 incoming calls"));
  page_->SetKind(CallKind::Out);
  EXPECT_EQ(page_->Model()->item(0, 3)->data(Qt::AccessibleTextRole).toString(), QStringLiteral("not connected"));
  EXPECT_EQ(page_->Model()->item(0, 2)->data(Qt::AccessibleTextRole).toString(), QStringLiteral("none"));
  EXPECT_EQ(page_->VoiceCallAction()->text(), QStringLiteral("Voice call"));
  EXPECT_EQ(page_->AddToPhonebookAction()->text(), QStringLiteral("Add to Phonebook"));
  EXPECT_EQ(page_->VoiceCallAction()->data().toInt(), ids::kVoiceCallCommand);
  EXPECT_EQ(page_->AddToPhonebookAction()->data().toInt(), ids::kAddToPhonebookCommand);
}

TEST_F(DetailPageTest, DeleteRemovesOneRecordPerSelectedRowAndSaves) {
  Open();
  page_->SetKind(CallKind::Missed);
  EXPECT_FALSE(page_->DeleteButton()->isEnabled());  // nothing selected yet
  page_->SelectRows({1});
  ASSERT_TRUE(page_->DeleteButton()->isEnabled());
  QTest::mouseClick(page_->DeleteButton(), Qt::LeftButton);

  // One of the two equal missed calls is gone, the other and every other call stay.
  EXPECT_EQ(Rows(), (std::vector<Shown>{{"Unknown name", "5550004", "2024/Mar/08 07:15:00", ""},
                                        {"Unknown name", "", "2024/Mar/09 23:59:59", ""}}));
  EXPECT_EQ(history_.Records().size(), 6u);
  EXPECT_EQ(OnDisk(), history_.Records());
  EXPECT_TRUE(prompts_.Shown().empty());

  // Both remaining rows at once, with the Delete key in the list.
  page_->show();
  QApplication::setActiveWindow(page_.get());
  page_->List()->setFocus();
  page_->SelectRows({0, 1});
  QTest::keyClick(page_->List(), Qt::Key_Delete);
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(CountKind(OnDisk(), CallKind::Missed), 0u);
  EXPECT_EQ(OnDisk().size(), 4u);
}

TEST_F(DetailPageTest, DeleteAllRemovesEveryCallOfTheKindShown) {
  Open();
  page_->SetKind(CallKind::Out);
  QTest::mouseClick(page_->DeleteAllButton(), Qt::LeftButton);
  EXPECT_TRUE(Rows().empty());
  EXPECT_FALSE(page_->DeleteAllButton()->isEnabled());
  const std::vector<std::string> disk = OnDisk();
  EXPECT_EQ(CountKind(disk, CallKind::Out), 0u);
  EXPECT_EQ(CountKind(disk, CallKind::In), 2u);
  EXPECT_EQ(CountKind(disk, CallKind::Missed), 3u);

  // A record whose kind field is none of the three is listed under no kind and kept by every
  // "Delete all", as the filter and "Delete all" read the kind alike.
  ASSERT_EQ(history_.Append("5550009,,,7"), RecordCheck::Ok);
  page_->SetKind(CallKind::Missed);
  EXPECT_EQ(page_->DeleteAll(), 3u);
  EXPECT_EQ(history_.Records().back(), "5550009,,,7");
}

TEST_F(DetailPageTest, RefreshShowsCallsAddedSinceAndTheFilterDoesToo) {
  Open();
  ASSERT_EQ(Rows().size(), 2u);
  // The Phone page adds a call after the page was filled.
  ASSERT_EQ(history_.Append(Record("5550003", "2024/Mar/10 10:00:00", "00:00:42", CallKind::In)), RecordCheck::Ok);
  EXPECT_EQ(Rows().size(), 2u);
  QTest::mouseClick(page_->RefreshButton(), Qt::LeftButton);
  EXPECT_EQ(Rows(), (std::vector<Shown>{{"alice", "5550002", "2024/Mar/05 14:03:22", "00:01:10"},
                                        {"Bob", "5550001", "2024/Mar/06 09:00:00", "00:00:05"},
                                        {"Carol", "5550003", "2024/Mar/10 10:00:00", "00:00:42"}}));
  // The name of a number learnt later shows at the next fill (the window's Refill on showing the sheet).
  names_["5550004"] = "Dave";
  page_->SetKind(CallKind::Missed);
  page_->Refill();
  EXPECT_EQ(Rows().front().name, "Dave");
}

TEST_F(DetailPageTest, VoiceCallCallsBackWithTheNumberOfTheRowChosen) {
  Open();
  std::vector<std::string> dialled;
  page_->onVoiceCall = [&](const std::string& number) { dialled.push_back(number); };

  // A right click on a row selects it and opens the menu there.
  page_->show();
  const QRect second = page_->List()->visualRect(page_->Model()->index(1, 0));
  Q_EMIT page_->List()->customContextMenuRequested(second.center());
  EXPECT_TRUE(page_->RowMenu()->isVisible());
  EXPECT_EQ(page_->ShownRows()[1].number, "5550001");
  page_->VoiceCallAction()->trigger();
  page_->RowMenu()->hide();
  EXPECT_EQ(dialled, (std::vector<std::string>{"5550001"}));

  // With several rows selected the last one is called, once.
  page_->SelectRows({0, 1});
  page_->VoiceCallAction()->trigger();
  EXPECT_EQ(dialled, (std::vector<std::string>{"5550001", "5550001"}));
  page_->SelectRows({1, 0});
  page_->VoiceCallAction()->trigger();
  EXPECT_EQ(dialled.back(), "5550001");  // the last in the list's order, not in the order chosen

  // A call without a number is not dialled; the user is told why.
  page_->SetKind(CallKind::Missed);
  page_->SelectRows({2});
  EXPECT_FALSE(page_->VoiceCall());
  EXPECT_EQ(dialled.size(), 3u);
  ASSERT_EQ(prompts_.Shown().size(), 1u);

  // A right click below the rows opens nothing.
  page_->RowMenu()->hide();
  Q_EMIT page_->List()->customContextMenuRequested(QPoint(5, page_->List()->viewport()->height() - 2));
  EXPECT_FALSE(page_->RowMenu()->isVisible());
}

TEST_F(DetailPageTest, AddToPhonebookSavesTheContactAtOnce) {
  PhoneBookStore store(DataDir());
  ASSERT_EQ(store.Load(), RecordLoad::Status::Missing);
  ASSERT_TRUE(store.Add({"Bob", "5550001", "", "", "", ""}).ok());
  Open(&store);
  page_->SetKind(CallKind::Missed);
  ASSERT_EQ(page_->ShownRows()[0].name, "Unknown name");
  page_->SelectRows({0});
  page_->AddToPhonebookAction()->trigger();

  // On disk already, as the history's entry: name,number,,,,0,
  PhoneBookStore reread(DataDir());
  ASSERT_EQ(reread.Load(), RecordLoad::Status::Loaded);
  EXPECT_EQ(reread.Records(), (std::vector<std::string>{"Bob,5550001,,,,", "Unknown name,5550004,,,,0,"}));
  ASSERT_EQ(prompts_.Texts(), (std::vector<std::string>{"5550004 was added to the phonebook."}));

  // A named row keeps its name; a row without a number is refused and said so, the others added.
  prompts_.Clear();
  page_->SetKind(CallKind::Out);
  page_->SelectRows({0});
  EXPECT_EQ(page_->AddToPhonebook(), 1u);
  page_->SetKind(CallKind::Missed);
  page_->SelectRows({0, 2});
  EXPECT_EQ(page_->AddToPhonebook(), 1u);
  ASSERT_EQ(prompts_.Shown().size(), 2u);
  EXPECT_EQ(prompts_.Shown()[1].icon, PromptIcon::Warning);
  EXPECT_NE(prompts_.Shown()[1].text.find("without a number"), std::string::npos) << prompts_.Shown()[1].text;
  PhoneBookStore third(DataDir());
  third.Load();
  ASSERT_EQ(third.Records().size(), 4u);
  EXPECT_EQ(third.Records()[2], "Bob,5550001,,,,0,");
}

TEST_F(DetailPageTest, AddToPhonebookWithoutAPhonebookSaysWhy) {
  Open(nullptr);
  page_->SelectRows({0});
  EXPECT_EQ(page_->AddToPhonebook(), 0u);
  ASSERT_EQ(prompts_.Shown().size(), 1u);
  EXPECT_EQ(prompts_.Shown()[0].icon, PromptIcon::Warning);
  EXPECT_FALSE(QDir(dir_.path()).exists(QStringLiteral("PhoneBook.dat")));
}

// The page on the History sheet's light pane, once for each kind, for a person to look at.
TEST_F(DetailPageTest, RendersEachKindOnTheSheet) {
  names_["5550004"] = "Dave";
  Open();
  QWidget sheet;
  sheet.resize(600, 370);
  sheet.setAutoFillBackground(true);
  QPalette blue = sheet.palette();
  blue.setColor(QPalette::Window, kSkinBlue);
  sheet.setPalette(blue);
  auto* tabs = new QTabWidget(&sheet);
  tabs->setStyleSheet(QStringLiteral(
      "QTabWidget::pane { background: palette(window); border: 1px solid rgb(0, 80, 150);"
      " border-radius: 6px; top: -1px; }"
      "QTabBar::tab { background: rgb(0, 96, 170); color: rgb(255, 255, 0); padding: 6px 14px;"
      " border-top-left-radius: 6px; border-top-right-radius: 6px; margin-right: 2px; }"
      "QTabBar::tab:selected { background: palette(window); color: palette(window-text); }"));
  tabs->setGeometry(12, 8, 576, 352);
  CInfoDetailPage* page = page_.release();
  tabs->addTab(page, page->windowTitle());
  tabs->addTab(new QWidget, QStringLiteral("Record"));
  sheet.show();

  const char* names[] = {"in", "out", "missed"};
  for (int kind = 0; kind < 3; ++kind) {
    page->SetKind(*CallKindForIndex(kind));
    if (kind == 1) page->SelectRows({1});
    QApplication::processEvents();
    EXPECT_TRUE(sheet.grab().save(Screens() + QStringLiteral("/detail-page-%1.png").arg(QString::fromLatin1(names[kind]))));
  }
}

}  // namespace
}  // namespace orvik
