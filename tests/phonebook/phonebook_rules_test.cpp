// The phonebook store: records split and joined, commas that must not shift the fields, numbers
// checked, PhoneBook.dat byte for byte, every change saved at once, an unreadable file reported and
// kept, and LookupName against the plain scan of both lists on generated data, through changes.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Bytes.h"
#include "PhoneBookStore.h"

namespace orvik {
namespace {

using Records = std::vector<std::string>;
using Status = RecordLoad::Status;

using test::ReadBytes;
using test::WriteBytes;

std::string Block(const std::string& text) {
  std::string block = text;
  block.resize(kRecordBlockSize, '\0');
  return block;
}

class PhoneBookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = ::testing::TempDir() + "phonebook-XXXXXX";
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    path_ = dir_ + "/PhoneBook.dat";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string dir_;
  std::string path_;
};

TEST(PhoneBookEntryTest, RecordsSplitIntoSixFieldsAndJoinBack) {
  struct Case {
    std::string record;
    PhoneBookEntry fields;
    std::string joined;  // JoinEntry of the fields
  };
  const std::vector<Case> cases = {
      {"Ann,0811,0212,0313,Jl. Merdeka 1,friend", {"Ann", "0811", "0212", "0313", "Jl. Merdeka 1", "friend"},
       "Ann,0811,0212,0313,Jl. Merdeka 1,friend"},
      // The history's "Add to Phonebook" record: the Remark is "0,".
      {"Budi,0822,,,,0,", {"Budi", "0822", "", "", "", "0,"}, "Budi,0822,,,,0,"},
      // The Remark is everything after the fifth comma.
      {"C,1,2,3,addr,a,b,,c", {"C", "1", "2", "3", "addr", "a,b,,c"}, "C,1,2,3,addr,a,b,,c"},
      // Short records (an older file, a hand-made one): the missing fields are empty.
      {"Dewi,0833", {"Dewi", "0833", "", "", "", ""}, "Dewi,0833,,,,"},
      {"Eka", {"Eka", "", "", "", "", ""}, "Eka,,,,,"},
      {"", {}, ",,,,,"},
      {",,,,,", {}, ",,,,,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    EXPECT_EQ(SplitEntry(c.record), c.fields);
    EXPECT_EQ(JoinEntry(c.fields), c.joined);
    EXPECT_EQ(SplitEntry(JoinEntry(c.fields)), c.fields);
  }
  EXPECT_EQ(JoinEntry(HistoryEntry("Fajar", "0844")), "Fajar,0844,,,,0,");
}

TEST(PhoneBookEntryTest, ACommaInTheNameOrAddressNeverShiftsTheFields) {
  const std::string lowComma(kStoredComma);
  const PhoneBookEntry typed{"Smith, John", "0811", "", "0313", "Jl. A, No. 2", "met at work, 2004"};
  const std::string record = JoinEntry(typed);
  EXPECT_EQ(record, "Smith" + lowComma + " John,0811,,0313,Jl. A" + lowComma + " No. 2,met at work, 2004");

  const PhoneBookEntry read = SplitEntry(record);
  EXPECT_EQ(read, StoredEntry(typed));
  EXPECT_EQ(read.name, "Smith" + lowComma + " John");
  EXPECT_EQ(read.mobile, "0811");
  EXPECT_EQ(read.office, "0313");
  EXPECT_EQ(read.remark, "met at work, 2004");
  EXPECT_EQ(JoinEntry(read), record);  // stored once, stored the same again
}

TEST(PhoneBookEntryTest, NumbersAndRecordSizesAreChecked) {
  struct Case {
    PhoneBookEntry entry;
    EntryCheck check;
  };
  const std::vector<Case> cases = {
      {{"A", "0811", "*123#", "+6221", "", ""}, EntryCheck::Ok},
      {{"A", "", "", "", "", ""}, EntryCheck::Ok},
      {{"A", std::string(32, '9'), "", "", "", ""}, EntryCheck::Ok},
      {{"A", std::string(33, '9'), "", "", "", ""}, EntryCheck::BadNumber},
      {{"A", "0811,0822", "", "", "", ""}, EntryCheck::BadNumber},
      {{"A", "", "0811 22", "", "", ""}, EntryCheck::BadNumber},
      {{"A", "", "", "08-11", "", ""}, EntryCheck::BadNumber},
      {{"A", "", "", "ATH", "", ""}, EntryCheck::BadNumber},
      {{"A", "0811", "", "", std::string(1013, 'x'), ""}, EntryCheck::Ok},  // exactly 1023 bytes
      {{"A", "0811", "", "", std::string(1014, 'x'), ""}, EntryCheck::TooLong},
      // A comma becomes three bytes: the record size counts what is stored.
      {{std::string(400, ','), "", "", "", "", ""}, EntryCheck::TooLong},
      {{"A", "", "", "", "", std::string("a\0b", 3)}, EntryCheck::HoldsNul},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(CheckEntry(cases[i].entry), cases[i].check);
  }
}

// Without a data folder (none could be made) the lists live in memory: nothing lands in the
// root folder or the working one.
TEST(PhoneBookStoreTest, WithoutADataFolderNothingIsWritten) {
  const bool rootHadOne = std::filesystem::exists("/PhoneBook.dat");
  const bool hereHadOne = std::filesystem::exists("PhoneBook.dat");
  PhoneBookStore store("");
  EXPECT_EQ(store.Load(), RecordLoad::Status::Missing);
  EXPECT_TRUE(store.Add({"Anna", "0811111", "", "", "", ""}).ok());
  EXPECT_TRUE(store.Save().ok());
  EXPECT_EQ(store.LookupName("0811111"), "Anna");
  EXPECT_EQ(std::filesystem::exists("/PhoneBook.dat"), rootHadOne);
  EXPECT_EQ(std::filesystem::exists("PhoneBook.dat"), hereHadOne);
}

TEST_F(PhoneBookTest, AFileRoundTripsByteForByteAndAnAddIsSavedAtOnce) {
  // Records as another program may have written them: short ones, an empty one, a Remark with
  // commas, a number that this program would not take. All are kept exactly as they were.
  const Records records = {"Ann,0811,0212,0313,Jl. Merdeka 1,friend", "Dewi,0833", "", "C,1,2,3,addr,a,b,,c",
                           "Old,0811-22 33,,,,"};
  std::string bytes;
  for (const std::string& record : records) bytes += Block(record);
  WriteBytes(path_, bytes);

  PhoneBookStore store(dir_);
  ASSERT_EQ(store.Load(), Status::Loaded);
  EXPECT_EQ(store.Records(), records);
  ASSERT_EQ(store.Contacts().size(), records.size());
  EXPECT_EQ(store.Contacts()[1], (PhoneBookEntry{"Dewi", "0833", "", "", "", ""}));
  ASSERT_TRUE(store.Save().ok());
  EXPECT_EQ(ReadBytes(path_), bytes);

  // Added from the call history: on disk at once, with nothing else touched.
  const PhoneBookChange change = store.Add(HistoryEntry("Budi, Jr", "0822"));
  ASSERT_TRUE(change.ok()) << change.save.error;
  const std::string added = "Budi" + std::string(kStoredComma) + " Jr,0822,,,,0,";
  EXPECT_EQ(ReadBytes(path_), bytes + Block(added));

  PhoneBookStore reread(dir_);
  ASSERT_EQ(reread.Load(), Status::Loaded);
  EXPECT_EQ(reread.Contacts(), store.Contacts());
  EXPECT_EQ(reread.LookupName("0822"), "Budi" + std::string(kStoredComma) + " Jr");
}

TEST_F(PhoneBookTest, EveryChangeIsSavedAtOnceAndARefusedOneChangesNothing) {
  PhoneBookStore store(dir_);
  ASSERT_EQ(store.Load(), Status::Missing);
  ASSERT_TRUE(store.Add({"Ann", "0811", "", "", "", ""}).ok());
  ASSERT_TRUE(store.Add({"Budi", "0822", "", "", "", ""}).ok());
  ASSERT_TRUE(store.Add({"Citra", "0833", "", "", "", ""}).ok());
  EXPECT_EQ(ReadBytes(path_), Block("Ann,0811,,,,") + Block("Budi,0822,,,,") + Block("Citra,0833,,,,"));

  ASSERT_TRUE(store.Edit(1, {"Budi", "0822", "0212", "", "", "new"}).ok());
  EXPECT_EQ(ReadBytes(path_), Block("Ann,0811,,,,") + Block("Budi,0822,0212,,,new") + Block("Citra,0833,,,,"));
  ASSERT_TRUE(store.Remove(0).ok());
  EXPECT_EQ(ReadBytes(path_), Block("Budi,0822,0212,,,new") + Block("Citra,0833,,,,"));

  const std::string before = ReadBytes(path_);
  EXPECT_EQ(store.Add({"Dewi", "08 44", "", "", "", ""}).check, EntryCheck::BadNumber);
  EXPECT_EQ(store.Edit(0, {"Budi", "", "", "", std::string(2000, 'x'), ""}).check, EntryCheck::TooLong);
  EXPECT_EQ(store.Edit(2, {"Eka", "", "", "", "", ""}).check, EntryCheck::NoSuchEntry);
  EXPECT_EQ(store.Remove(2).check, EntryCheck::NoSuchEntry);
  EXPECT_EQ(store.Contacts().size(), 2u);
  EXPECT_EQ(store.Records(), (Records{"Budi,0822,0212,,,new", "Citra,0833,,,,"}));
  EXPECT_EQ(ReadBytes(path_), before);

  ASSERT_TRUE(store.RemoveAll().ok());
  EXPECT_EQ(ReadBytes(path_), "");
  EXPECT_EQ(store.LookupName("0822"), kUnknownName);
}

TEST_F(PhoneBookTest, AFileThatCannotBeReadIsReportedAndNeverOverwritten) {
  // A folder of the file's name cannot be read as a record file, even by root.
  ASSERT_EQ(::mkdir(path_.c_str(), 0700), 0);
  PhoneBookStore store(dir_);
  EXPECT_EQ(store.Load(), Status::Unreadable);
  EXPECT_EQ(store.LoadStatus(), Status::Unreadable);
  EXPECT_NE(store.LoadError(), "");
  EXPECT_TRUE(store.SaveRefused());
  EXPECT_TRUE(store.Contacts().empty());

  const PhoneBookChange change = store.Add({"Ann", "0811", "", "", "", ""});
  EXPECT_EQ(change.check, EntryCheck::Ok);
  EXPECT_EQ(change.save.status, SaveResult::Status::Refused);
  EXPECT_FALSE(change.ok());
  EXPECT_EQ(store.LookupName("0811"), "Ann");  // kept for this run
  EXPECT_EQ(store.Save().status, SaveResult::Status::Refused);
  EXPECT_EQ(store.RemoveAll().save.status, SaveResult::Status::Refused);
  EXPECT_TRUE(std::filesystem::is_directory(path_));

  // A store that was never loaded saves nothing either.
  std::filesystem::remove(path_);
  PhoneBookStore unloaded(dir_);
  EXPECT_EQ(unloaded.Add({"Ann", "0811", "", "", "", ""}).save.status, SaveResult::Status::Refused);
  EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST_F(PhoneBookTest, LookupNameFindsTheFirstContactWithANumberHoldingTheNumber) {
  PhoneBookStore store(dir_);
  ASSERT_EQ(store.Load(), Status::Missing);
  for (const PhoneBookEntry& entry : std::vector<PhoneBookEntry>{
           {"Ann", "", "", "", "Jl. 0811222 no. 5", "0811222"},  // only in the Address and Remark
           {"Budi", "", "0211", "", "", ""},
           {"Citra", "", "", "0811222333", "", ""},
           {"Dewi", "0811222", "", "", "", ""},
           {"", "555", "", "", "", ""},
       }) {
    ASSERT_TRUE(store.Add(entry).ok());
  }
  store.SetCardEntries({{"Card Eka", "0211", "1"}, {"Card, Fajar", "0999", "2"}, {"Card Gita", "77", "3"}});

  struct Case {
    std::string number;
    std::string name;
  };
  const std::vector<Case> cases = {
      {"", std::string(kUnknownName)},
      {"0811222", "Citra"},        // the Office of an earlier contact holds it; Ann's address does not count
      {"811222", "Citra"},
      {"0211", "Budi"},            // in both lists: the computer list first
      {"21", "Budi"},
      {"0999", "Card, Fajar"},     // the card list; its names are held as the card gives them
      {"7", "Card Gita"},
      {"555", ""},                 // a contact without a name
      {"3", "Citra"},
      {"1", "Budi"},
      {"0811222333", "Citra"},
      {"08112223334", std::string(kUnknownName)},
      {"no. 5", std::string(kUnknownName)},
      {"1,", std::string(kUnknownName)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(store.LookupName(c.number), c.name);
    EXPECT_EQ(LookupNameByScan(store.Contacts(), store.CardEntries(), c.number), c.name);
  }
}

// Contacts with short numbers over a small alphabet, so that most queries are substrings of
// several contacts' numbers; duplicates and empty fields come by themselves.
class Generator {
 public:
  explicit Generator(unsigned seed) : random_(seed) {}

  std::string Number(std::size_t maxLength) {
    std::string number(Pick(maxLength + 1), '0');
    for (char& c : number) c = "0123*#+"[Pick(7)];
    return number;
  }
  PhoneBookEntry Contact(int id) {
    return {"C" + std::to_string(id), Number(6), Number(4), Number(5), Number(3), Number(2)};
  }
  CardEntry Card(int id) { return {"K" + std::to_string(id), Number(6), std::to_string(id)}; }
  std::size_t Pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

 private:
  std::mt19937 random_;
};

void ExpectSameAnswersAsTheScan(const PhoneBookStore& store, Generator& gen) {
  std::vector<std::string> queries = {"", "0", "#", "+", "00", "12", "0123*#+"};
  for (int i = 0; i < 150; ++i) queries.push_back(gen.Number(4));
  for (const PhoneBookEntry& entry : store.Contacts()) queries.push_back(entry.home);
  for (const CardEntry& entry : store.CardEntries()) queries.push_back(entry.number);
  for (const std::string& query : queries) {
    ASSERT_EQ(store.LookupName(query), LookupNameByScan(store.Contacts(), store.CardEntries(), query))
        << "number \"" << query << "\"";
  }
}

TEST_F(PhoneBookTest, LookupNameAnswersAsTheScanThroughEveryChange) {
  Generator gen(20040321);
  Records records;
  for (int id = 0; id < 300; ++id) records.push_back(JoinEntry(gen.Contact(id)));
  records.push_back(records[17]);  // a duplicate contact
  ASSERT_TRUE(SaveRecords(path_, records).ok());

  PhoneBookStore store(dir_);
  ASSERT_EQ(store.Load(), Status::Loaded);
  ExpectSameAnswersAsTheScan(store, gen);

  std::vector<CardEntry> card;
  for (int id = 0; id < 100; ++id) card.push_back(gen.Card(id));
  store.SetCardEntries(card);
  ExpectSameAnswersAsTheScan(store, gen);

  for (int step = 0; step < 20; ++step) {
    SCOPED_TRACE(step);
    switch (step % 5) {
      case 0:
        ASSERT_TRUE(store.Add(gen.Contact(1000 + step)).ok());
        break;
      case 1:
        ASSERT_TRUE(store.Edit(gen.Pick(store.Contacts().size()), gen.Contact(2000 + step)).ok());
        break;
      case 2:
        ASSERT_TRUE(store.Remove(gen.Pick(store.Contacts().size())).ok());
        break;
      case 3:
        card.erase(card.begin() + static_cast<std::ptrdiff_t>(gen.Pick(card.size())));
        card.push_back(gen.Card(3000 + step));
        store.SetCardEntries(card);
        break;
      case 4: {
        // Reloaded from a file that another store changed meanwhile.
        PhoneBookStore other(dir_);
        ASSERT_EQ(other.Load(), Status::Loaded);
        ASSERT_TRUE(other.Remove(0).ok());
        ASSERT_TRUE(other.Add(gen.Contact(4000 + step)).ok());
        ASSERT_EQ(store.Load(), Status::Loaded);
        ASSERT_EQ(store.Contacts(), other.Contacts());
        break;
      }
    }
    ExpectSameAnswersAsTheScan(store, gen);
  }

  ASSERT_TRUE(store.RemoveAll().ok());
  ExpectSameAnswersAsTheScan(store, gen);
  store.SetCardEntries({});
  EXPECT_EQ(store.LookupName("0"), kUnknownName);
}

}  // namespace
}  // namespace orvik
