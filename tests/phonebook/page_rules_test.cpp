// The Phonebook page's rules without widgets: the New Record dialog's fields, the rows of each
// storage, which rows a delete removes in which order, and the numbers Dial and Send SMS take.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PhoneBookRules.h"
#include "PhoneBookStore.h"

namespace orvik {
namespace {

TEST(RecordFieldsTest, EachFieldIsCheckedWithAMessageNamingIt) {
  // The existing comment gives 5 characters in 15 bytes, so each takes 3 bytes.
  const std::string zhang5 = "\xE5\xBC\xA0\xE4\xB8\x89\xE6\x9D\x8E\xE5\x9B\x9B\xE7\x8E\x8B";  // 5 CJK, 15 bytes
  // Twelve bytes keeps 4 whole characters, so zhang4 plus "ab" is exactly 14 bytes, the card's
  // limit.
  const std::string zhang4 = zhang5.substr(0, 12);
  struct Case {
    const char* name;
    PhoneBookEntry entry;
    Storage storage;
    // A non-null problem only has to appear inside the returned message, so the cases pin key
    // phrases, not whole sentences.
    const char* problem;  // a part of the message; nullptr: accepted
  };
  // RecordTooLong counts the joined record: 3 bytes of Name, 1000 of Address, 20 of Remark and 5
  // commas make 1028, over the 1023 limit.
  const Case cases[] = {
      {"Full", {"Ann", "+62811", "021*5#", "#31", "Jl. Merdeka 1", "friend; old"}, Storage::Computer, nullptr},
      {"AllEmpty", {}, Storage::Computer, nullptr},
      {"StoredCommaIsNoComma", {"Smith\xE2\x80\x9A J", "", "", "", "A\xE2\x80\x9A B", ""}, Storage::Computer, nullptr},
      // A comma or a control character in any field.
      {"CommaInName", {"Smith, J", "", "", "", "", ""}, Storage::Computer, "The Name may not hold a comma"},
      {"CommaInAddress", {"Ann", "", "", "", "Jl. A, 2", ""}, Storage::Computer, "The Address may not hold a comma"},
      {"CommaInRemark", {"Ann", "", "", "", "", "a,b"}, Storage::Computer, "The Remark may not hold a comma"},
      {"CommaInNumber", {"Ann", "0811,2", "", "", "", ""}, Storage::Computer, "The Mobile number may not hold a comma"},
      {"TabInName", {"A\tnn", "", "", "", "", ""}, Storage::Computer, "The Name may not hold a line break"},
      {"LineBreakInRemark", {"Ann", "", "", "", "", "a\nb"}, Storage::Computer, "The Remark may not hold a line break"},
      {"DeleteInAddress", {"Ann", "", "", "", "a\x7f", ""}, Storage::Computer, "The Address may not hold"},
      // Numbers: digits, "*", "#", one "+" in front; at most 32.
      {"LetterInHome", {"Ann", "", "021x", "", "", ""}, Storage::Computer, "The Home number may hold only digits"},
      {"PlusInsideOffice", {"Ann", "", "", "0+1", "", ""}, Storage::Computer, "The Office number may hold only digits"},
      {"PlusAlone", {"Ann", "+", "", "", "", ""}, Storage::Computer, "The Mobile number may hold only digits"},
      {"BlankInNumber", {"Ann", "0811 2", "", "", "", ""}, Storage::Computer, "The Mobile number may hold only digits"},
      {"Number32", {"Ann", std::string(32, '1'), "", "", "", ""}, Storage::Computer, nullptr},
      {"Number33", {"Ann", std::string(33, '1'), "", "", "", ""}, Storage::Computer, "at most 32 characters long; this one has 33"},
      {"RecordTooLong", {"Ann", "", "", "", std::string(1000, 'a'), std::string(20, 'b')}, Storage::Computer,
       "at most 1023 bytes, and this one takes 1028"},
      // The card: Name of 1 to 14 bytes without ";", Mobile of 1 to 20; the rest is not looked at.
      {"CardContact", {"Ann", "+62811", "x,y", "?", "a,b", "c\n"}, Storage::Card, nullptr},
      {"CardName14Bytes", {zhang4 + "ab", "0811", "", "", "", ""}, Storage::Card, nullptr},
      {"CardName15Bytes", {zhang5, "0811", "", "", "", ""}, Storage::Card, "at most 14 bytes; this one has 15"},
      {"CardNoName", {"", "0811", "", "", "", ""}, Storage::Card, "Type a Name"},
      {"CardSemicolon", {"A;B", "0811", "", "", "", ""}, Storage::Card, "\";\""},
      {"CardCommaInName", {"A,B", "0811", "", "", "", ""}, Storage::Card, "comma"},
      {"CardNoMobile", {"Ann", "", "0811", "", "", ""}, Storage::Card, "Type a Mobile number"},
      {"CardMobile21", {"Ann", std::string(21, '1'), "", "", "", ""}, Storage::Card, "at most 20 characters long"},
      {"CardMobileLetters", {"Ann", "08a", "", "", "", ""}, Storage::Card, "may hold only digits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> problem = RecordFieldProblem(c.entry, c.storage);
    if (!c.problem) {
      // The streamed message is built only on failure, and then problem holds a value to print.
      EXPECT_FALSE(problem.has_value()) << *problem;
    } else {
      ASSERT_TRUE(problem.has_value());
      EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
    }
  }
  // What the dialog accepts for the computer, the store keeps.
  EXPECT_EQ(CheckEntry(cases[0].entry), EntryCheck::Ok);
}

TEST(PageRowsTest, EachStorageFillsItsColumns) {
  // The store is never loaded, so its computer list stays empty while the card list is filled
  // directly.
  PhoneBookStore store("/nonexistent-folder");
  store.SetCardEntries({{"Card Ann", "0811", "3"}, {"Card Budi", "0822", "7"}});
  const std::vector<ContactRow> card = RowsFor(store, Storage::Card);
  // A card row fills only Name and Mobile; its last column carries the card's own index, and the
  // row number is the position in the list.
  EXPECT_EQ(card, (std::vector<ContactRow>{{0, {"Card Ann", "0811", "", "", "", "3"}},
                                           {1, {"Card Budi", "0822", "", "", "", "7"}}}));
  // Indices come back in the order the rows are given, not sorted.
  EXPECT_EQ(CardIndicesOf({card[1], card[0]}), (std::vector<std::string>{"7", "3"}));
  EXPECT_TRUE(RowsFor(store, Storage::Computer).empty());

  const ContactRow row{4, {"Ann", "1", "2", "3", "addr", "note"}};
  EXPECT_EQ(EntryOf(row), (PhoneBookEntry{"Ann", "1", "2", "3", "addr", "note"}));
  // Duplicates are dropped and positions sorted from highest down, so {3,1,3,0,7} becomes
  // {7,3,1,0}; removing the highest first leaves the lower positions pointing at the same
  // contacts.
  EXPECT_EQ(PositionsToRemove({{3, {}}, {1, {}}, {3, {}}, {0, {}}, {7, {}}}), (std::vector<std::size_t>{7, 3, 1, 0}));
}

TEST(PageRowsTest, SeveralSelectedContactsGoWithOneSave) {
  // The process id in the folder name keeps runs started at the same time apart.
  const std::string dir = ::testing::TempDir() + "pb-remove-" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  PhoneBookStore store(dir);
  store.Load();
  for (const char* name : {"A", "B", "C", "D"}) ASSERT_TRUE(store.Add({name, "1", "", "", "", ""}).ok());
  const std::vector<ContactRow> rows = RowsFor(store, Storage::Computer);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[2], (ContactRow{2, {"C", "1", "", "", "", ""}}));
  // Rows 3, 1 and 3 again collapse to positions 3 and 1, which removes D and B.
  EXPECT_TRUE(store.RemoveSeveral(PositionsToRemove({rows[3], rows[1], rows[3]})).ok());
  // A second store loads from disk, which shows the removal was saved, not only held in memory.
  PhoneBookStore again(dir);
  again.Load();
  ASSERT_EQ(again.Contacts().size(), 2u);
  EXPECT_EQ(again.Contacts()[0].name, "A");
  EXPECT_EQ(again.Contacts()[1].name, "C");
  // A position past the end changes nothing.
  EXPECT_EQ(again.RemoveSeveral({0, 2}).check, EntryCheck::NoSuchEntry);
  // Position 0 was valid, but because position 2 is past the end, nothing is removed at all.
  EXPECT_EQ(again.Contacts().size(), 2u);
  std::filesystem::remove_all(dir);
}

TEST(DialAndSendTest, DialTakesTheFirstRowsChosenNumber) {
  const std::vector<ContactRow> rows = {{0, {"Ann", "0811", "021", "", "", ""}}, {1, {"Budi", "0822", "", "", "", ""}}};
  struct Case {
    Storage storage;
    NumberChoice choice;
    std::string number;
    const char* problem;
  };
  const Case cases[] = {
      {Storage::Computer, NumberChoice::Mobile, "0811", ""},
      {Storage::Computer, NumberChoice::Home, "021", ""},
      {Storage::Computer, NumberChoice::Office, "", "Ann has no Office number."},
      // The card has one number: the choice is not asked and does not count.
      {Storage::Card, NumberChoice::Office, "0811", ""},
  };
  for (const Case& c : cases) {
    // Only the first row is used, so Ann's numbers answer every case and Budi's are never taken.
    const DialTarget target = DialTargetFor(rows, c.storage, c.choice);
    EXPECT_EQ(target.number, c.number);
    EXPECT_EQ(target.problem, c.problem);
  }
  EXPECT_TRUE(AsksForNumberChoice(Storage::Computer));
  EXPECT_FALSE(AsksForNumberChoice(Storage::Card));
  // With no rows there is nothing to dial, so a problem text is returned.
  EXPECT_FALSE(DialTargetFor({}, Storage::Card, NumberChoice::Mobile).problem.empty());
}

TEST(DialAndSendTest, SendSmsTakesEachMobileOnceAndNamesThoseWithout) {
  // Ann again shares Ann's mobile, so it adds nothing; Budi has only a Home number and the fourth
  // contact has no name at all.
  const SmsReceivers receivers = ReceiversFor({{0, {"Ann", "0811", "", "", "", ""}},
                                               {1, {"Budi", "", "021", "", "", ""}},
                                               {2, {"Ann again", "0811", "", "", "", ""}},
                                               {3, {"", "", "", "", "", ""}},
                                               {4, {"Citra", "+62833", "", "", "", ""}}});
  // Numbers keep the order they first appear in, and each is listed once.
  EXPECT_EQ(receivers.numbers, (std::vector<std::string>{"0811", "+62833"}));
  // A contact without a Name is reported as "(no name)".
  EXPECT_EQ(receivers.withoutMobile, (std::vector<std::string>{"Budi", "(no name)"}));
  EXPECT_EQ(WithoutMobileText(receivers),
            "These contacts have no Mobile number and were not added as receivers: Budi, (no name).");
  // When every contact has a Mobile, the text is empty, so the caller has nothing to show.
  EXPECT_EQ(WithoutMobileText(ReceiversFor({{0, {"Ann", "0811", "", "", "", ""}}})), "");
}

}  // namespace
}  // namespace orvik
