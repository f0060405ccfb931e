// The card's phonebook: its listing read from real replies, the card work of the page against a
// scripted card (what is sent, in which order, what is told), and the same work against the
// simulated card through the real link: a full card read with the long wait, names that hold the
// host's own texts, a refused command, and the card's indices after a delete.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "CardCommands.h"
#include "ModemLink.h"
#include "PhoneBookStore.h"
#include "ScriptedCard.h"
#include "SimulatedCard.h"
#include "UimPhoneBook.h"

namespace orvik {
namespace {

using namespace std::chrono_literals;
using test::ScriptedCard;

std::string Line(std::string_view index, std::string_view number, std::string_view name) {
  std::string padded(name);
  if (padded.size() < 14) padded.resize(14, ' ');
  return "\r\n+RUIMPB: 8," + std::string(index) + "," + std::string(number) + "," + padded + "\r\n";
}

std::string Listing(const std::vector<CardEntry>& entries) {
  std::string reply = "AT+RUIMPB=8\r";
  for (const CardEntry& e : entries) reply += Line(e.index, e.number, e.name);
  return reply + "\r\nOK\r\n";
}

// --- The listing --------------------------------------------------------------------------------

TEST(UimListingTest, EveryWholeLineGivesAnEntryInCardOrder) {
  const std::string zhang = "\xE5\xBC\xA0\xE4\xB8\x89";  // two CJK characters, 6 bytes
  struct Case {
    const char* name;
    std::string reply;
    std::vector<CardEntry> entries;
  };
  const Case cases[] = {
      {"TwoLinesPaddedNames", Listing({{"Ann", "0811", "1"}, {"Budi", "+62822", "2"}}),
       {{"Ann", "0811", "1"}, {"Budi", "+62822", "2"}}},
      {"CardOrderIsKept", Listing({{"Zed", "1", "250"}, {"Amy", "2", "3"}}), {{"Zed", "1", "250"}, {"Amy", "2", "3"}}},
      {"NamesHoldingTheHostsTexts",
       Listing({{"OK", "1", "1"}, {"ERROR", "2", "2"}, {"CNI:1234", "3", "3"}, {"Call me now OK", "4", "4"}}),
       {{"OK", "1", "1"}, {"ERROR", "2", "2"}, {"CNI:1234", "3", "3"}, {"Call me now OK", "4", "4"}}},
      // The name is everything after the third comma, up to the line's CR LF.
      {"CommasAndBlanksInAName", "AT+RUIMPB=8\r\r\n+RUIMPB: 8,7,0811,Smith, J. , Jr   \r\n\r\nOK\r\n",
       {{"Smith, J. , Jr", "0811", "7"}}},
      {"MultiByteName", Listing({{zhang, "0811", "9"}}), {{zhang, "0811", "9"}}},
      {"BlankName", "\r\n+RUIMPB: 8,4,0811,              \r\n", {{"", "0811", "4"}}},
      // A "+RUIMPB:" inside a name is no entry of its own.
      {"TagInsideAName", "\r\n+RUIMPB: 8,5,0811,+RUIMPB: 8,6,1\r\n", {{"+RUIMPB: 8,6,1", "0811", "5"}}},
      // Lines cut short, without three commas or without an index of digits give nothing.
      {"LastLineCutShort", "AT+RUIMPB=8\r" + Line("1", "0811", "Ann") + "\r\n+RUIMPB: 8,2,0822,Bu",
       {{"Ann", "0811", "1"}}},
      {"BadLinesAreSkipped",
       "\r\n+RUIMPB: 8,x1,0811,Bad index\r\n\r\n+RUIMPB: 8,,0811,No index\r\n\r\n+RUIMPB: 8,123456,1,Six digits\r\n"
       "\r\n+RUIMPB: 8,3,Two commas\r\n" + Line("4", "0844", "Good"),
       {{"Good", "0844", "4"}}},
      {"EmptyCard", "AT+RUIMPB=8\r\r\nOK\r\n", {}},
      {"Refused", "AT+RUIMPB=8\r\r\nERROR\r\n", {}},
      {"NoReply", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseUimPhoneBookReply(c.reply), c.entries);
  }
}

TEST(UimListingTest, OnlyAFinalLineOkIsSuccess) {
  EXPECT_TRUE(UimCommandSucceeded("AT+RUIMPB=3,1\r\r\nOK\r\n"));
  EXPECT_TRUE(UimCommandSucceeded(Listing({{"OK", "1", "1"}})));
  EXPECT_FALSE(UimCommandSucceeded("AT+RUIMPB=2,0,0811,2,OK\r\r\nERROR\r\n"));
  EXPECT_FALSE(UimCommandSucceeded("AT+RUIMPB=2,0,0811,2,OK\r"));
  EXPECT_FALSE(UimCommandSucceeded(""));
}

// --- The card work against a scripted card -------------------------------------------------------

class RecordingView : public UimPhoneBookRules::View {
 public:
  void ListChanged() override { ++changes; }
  void Tell(const std::string& text) override { told.push_back(text); }

  int changes = 0;
  std::vector<std::string> told;
};

class UimRulesTest : public ::testing::Test {
 protected:
  static CardReply Error(std::string_view command) { return ScriptedCard::Reply(std::string(command) + "\r\r\nERROR\r\n"); }
  void ScriptListing(const std::vector<CardEntry>& entries) {
    card_.replies["AT+RUIMPB=8"].push_back(ScriptedCard::Reply(Listing(entries)));
  }
  // The commands of a change: level reports off, the change, the listing, level reports on.
  static std::vector<std::string> Bracketed(std::vector<std::string> commands) {
    commands.insert(commands.begin(), "AT*SKT*LEVEL=0");
    for (const char* tail : {"AT+RUIMPB=8", "<pause 100>", "AT*SKT*LEVEL=7"}) commands.push_back(tail);
    return commands;
  }

  PhoneBookStore store_{"/nonexistent-folder"};
  RecordingView view_;
  UimPhoneBookRules rules_{store_, view_};
  ScriptedCard card_;
};

TEST_F(UimRulesTest, TheStartupReadingUsesTheLongWaitAndReplacesTheList) {
  store_.SetCardEntries({{"Old", "1", "1"}});
  ScriptListing({{"Ann", "0811", "1"}, {"CNI:1234", "0822", "2"}});
  auto job = rules_.ReadUimPhoneBook();
  EXPECT_EQ(card_.Run(job), true);
  EXPECT_EQ(card_.log, (std::vector<std::string>{"AT+RUIMPB=8", "<pause 100>"}));  // the start-up has the reports off
  EXPECT_EQ(card_.sentLong, std::vector<std::string>{"AT+RUIMPB=8"});
  EXPECT_EQ(store_.CardEntries(), (std::vector<CardEntry>{{"Ann", "0811", "1"}, {"CNI:1234", "0822", "2"}}));
  EXPECT_EQ(view_.changes, 1);
  EXPECT_TRUE(view_.told.empty());

  // No reply: the list is emptied, nothing is told at start-up.
  card_.replies["AT+RUIMPB=8"].push_back({});
  auto again = rules_.ReadUimPhoneBook();
  EXPECT_EQ(card_.Run(again), false);
  EXPECT_TRUE(store_.CardEntries().empty());
  EXPECT_TRUE(view_.told.empty());

  // The page's reading brackets the level reports and tells when the card could not be read.
  card_.log.clear();
  card_.replies["AT+RUIMPB=8"].push_back(Error("AT+RUIMPB=8"));
  auto reload = rules_.Reload();
  EXPECT_EQ(card_.Run(reload), false);
  EXPECT_EQ(card_.log, Bracketed({}));
  ASSERT_EQ(view_.told.size(), 1u);
  EXPECT_NE(view_.told[0].find("could not be read"), std::string::npos) << view_.told[0];
}

TEST_F(UimRulesTest, AnAddSendsTheNameCountedInBytesAndReadsTheCardAgain) {
  ScriptListing({{"Zo\xC3\xAB \xE5\xBC\xA0", "+62811", "1"}});
  auto job = rules_.Add("Zo\xC3\xAB \xE5\xBC\xA0", "+62811");  // five characters, eight bytes
  EXPECT_EQ(card_.Run(job), true);
  EXPECT_EQ(card_.log, Bracketed({"AT+RUIMPB=2,0,+62811,8,Zo\xC3\xAB \xE5\xBC\xA0"}));
  EXPECT_EQ(card_.sentLong, std::vector<std::string>{"AT+RUIMPB=8"});
  EXPECT_EQ(store_.CardEntries().size(), 1u);
  EXPECT_TRUE(view_.told.empty());
}

TEST_F(UimRulesTest, WhatTheCardWouldNotTakeIsRefusedWithoutSending) {
  struct Case {
    const char* name;
    std::string contactName, number, index;  // index empty: an add
    const char* told;
  };
  const Case cases[] = {
      {"NameOf15Bytes", "Fifteen bytes!!", "0811", "", "14 bytes"},
      {"MultiByteNameOver14Bytes", "\xE5\xBC\xA0\xE4\xB8\x89\xE6\x9D\x8E\xE5\x9B\x9B\xE7\x8E\x8B", "0811", "", "has 15"},
      {"NoName", "", "0811", "", "Type a Name"},
      {"CommaInName", "Smith, J", "0811", "", "comma"},
      {"LineBreakInName", "Ann\r\nAT+RUIMPB=9", "0811", "", "control character"},
      {"SemicolonInName", "Ann;AT+RUIMPB=9", "0811", "", "\";\""},
      {"NoNumber", "Ann", "", "", "Mobile"},
      {"LetterInNumber", "Ann", "0811x", "", "only digits"},
      {"NumberOf21", "Ann", std::string(21, '1'), "", "at most 20"},
      {"ModifyIndexZero", "Ann", "0811", "0", "no index"},
      {"ModifyIndexNotANumber", "Ann", "0811", "x", "no index"},
      {"ModifyIndexNegative", "Ann", "0811", "-1", "no index"},
      {"ModifyIndexTooLong", "Ann", "0811", "123456", "no index"},
      {"ModifyBadName", "Fifteen bytes!!", "0811", "3", "14 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingView view;
    UimPhoneBookRules rules(store_, view);
    ScriptedCard card;
    auto job = c.index.empty() ? rules.Add(c.contactName, c.number) : rules.Modify(c.index, c.contactName, c.number);
    EXPECT_EQ(card.Run(job), false);
    EXPECT_TRUE(card.log.empty());
    ASSERT_EQ(view.told.size(), 1u);
    EXPECT_NE(view.told[0].find(c.told), std::string::npos) << view.told[0];
  }
}

TEST_F(UimRulesTest, ARefusedChangeIsToldAndTheListShowsWhatTheCardHolds) {
  // A refused add on a full card says so.
  std::vector<CardEntry> full;
  for (int i = 1; i <= 250; ++i) full.push_back({"C" + std::to_string(i), "0811", std::to_string(i)});
  card_.replies["AT+RUIMPB=2,0,0899,3,Eve"].push_back(Error("AT+RUIMPB=2,0,0899,3,Eve"));
  ScriptListing(full);
  auto add = rules_.Add("Eve", "0899");
  EXPECT_EQ(card_.Run(add), false);
  EXPECT_EQ(card_.log, Bracketed({"AT+RUIMPB=2,0,0899,3,Eve"}));
  EXPECT_EQ(store_.CardEntries().size(), 250u);
  ASSERT_EQ(view_.told.size(), 1u);
  EXPECT_NE(view_.told[0].find("did not add \"Eve\""), std::string::npos) << view_.told[0];
  EXPECT_NE(view_.told[0].find("full"), std::string::npos) << view_.told[0];
  EXPECT_NE(view_.told[0].find("shows what the card holds"), std::string::npos) << view_.told[0];

  // A modify the card does not answer (no reply in time) is told; the index goes out as a number.
  card_.log.clear();
  card_.replies["AT+RUIMPB=2,7,0811,3,Ann"].push_back({});
  ScriptListing({{"Ann", "0800", "7"}});
  auto modify = rules_.Modify("007", "Ann", "0811");
  EXPECT_EQ(card_.Run(modify), false);
  EXPECT_EQ(card_.log, Bracketed({"AT+RUIMPB=2,7,0811,3,Ann"}));
  EXPECT_EQ(store_.CardEntries(), (std::vector<CardEntry>{{"Ann", "0800", "7"}}));
  ASSERT_EQ(view_.told.size(), 2u);
  EXPECT_NE(view_.told[1].find("did not change the contact at index 7"), std::string::npos) << view_.told[1];
}

TEST_F(UimRulesTest, DeletesGoHighestIndexFirstOnceEachAndRefusalsAreTold) {
  card_.replies["AT+RUIMPB=3,3"].push_back(Error("AT+RUIMPB=3,3"));
  ScriptListing({{"Ann", "0811", "3"}});
  auto job = rules_.Delete({"3", "12", "3", "", "x", "0"});
  EXPECT_EQ(card_.Run(job), false);
  EXPECT_EQ(card_.log, Bracketed({"AT+RUIMPB=3,12", "AT+RUIMPB=3,3"}));
  EXPECT_EQ(store_.CardEntries(), (std::vector<CardEntry>{{"Ann", "0811", "3"}}));
  ASSERT_EQ(view_.told.size(), 1u);
  EXPECT_NE(view_.told[0].find("3 contacts without an index"), std::string::npos) << view_.told[0];
  EXPECT_NE(view_.told[0].find("did not delete the contact at index 3."), std::string::npos) << view_.told[0];

  // Nothing with an index: nothing is sent.
  ScriptedCard idle;
  RecordingView view;
  UimPhoneBookRules rules(store_, view);
  auto none = rules.Delete({"x"});
  EXPECT_EQ(idle.Run(none), false);
  EXPECT_TRUE(idle.log.empty());
  EXPECT_EQ(view.told.size(), 1u);
  auto empty = rules.Delete({});
  EXPECT_EQ(idle.Run(empty), true);
  EXPECT_TRUE(idle.log.empty());
}

TEST_F(UimRulesTest, DeleteAllIsCheckedByReadingTheCardAgain) {
  ScriptListing({});
  auto job = rules_.DeleteAll();
  EXPECT_EQ(card_.Run(job), true);
  EXPECT_EQ(card_.log, Bracketed({"AT+RUIMPB=9"}));
  EXPECT_TRUE(view_.told.empty());

  // The card says OK but still holds entries; then it refuses.
  ScriptListing({{"Ann", "0811", "1"}, {"Budi", "0822", "2"}});
  auto left = rules_.DeleteAll();
  EXPECT_EQ(card_.Run(left), false);
  ASSERT_EQ(view_.told.size(), 1u);
  EXPECT_NE(view_.told[0].find("still holds 2 contacts"), std::string::npos) << view_.told[0];

  card_.replies["AT+RUIMPB=9"].push_back(Error("AT+RUIMPB=9"));
  ScriptListing({{"Ann", "0811", "1"}});
  auto refused = rules_.DeleteAll();
  EXPECT_EQ(card_.Run(refused), false);
  ASSERT_EQ(view_.told.size(), 2u);
  EXPECT_NE(view_.told[1].find("did not delete its contacts"), std::string::npos) << view_.told[1];
  EXPECT_EQ(store_.CardEntries().size(), 1u);
}

// --- Against the simulated card, through the real link ---------------------------------------------

class UimOnSimulatedCard : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::CardOptions options;
    options.echoAtPowerOn = true;
    options.levelInterval = std::chrono::hours(1);
    options.ringInterval = std::chrono::hours(1);
    options.baud = 230400;  // the program's own line rate
    card_ = std::make_unique<sim::SimulatedCard>(options);
    std::string why;
    ASSERT_TRUE(card_->Start(&why)) << why;
    link_ = std::make_unique<ModemLink>([this](std::unique_ptr<ModemResponse> unit) {
      std::lock_guard lock(mutex_);
      if (!unit->isReply) strayUnits_.push_back(unit->text);
    });
    link_->SetOpenPolicy(OpenPolicy{5, 230400, 20ms});
    link_->SetPortPath(card_->SlavePath());
    ASSERT_EQ(link_->OpenPort(), 0);
    commands_ = std::make_unique<LinkCommands>(*link_);
  }
  void TearDown() override {
    commands_.reset();
    link_.reset();
    card_.reset();
  }

  // Runs the job against the card; `beforeCommand` runs before each command line goes out.
  bool Run(CardJob& job, const std::function<void(const std::string&)>& beforeCommand = {}) {
    const std::optional<bool> result = RunToEnd(job, [&](const Wait& wait) {
      if (!wait.IsPause() && beforeCommand) beforeCommand(wait.exchange->command);
      PerformBlocking(*commands_, wait);
    });
    return result.value_or(false);
  }

  // What the card holds, as the card list shows it.
  std::vector<CardEntry> CardHolds() const {
    std::vector<CardEntry> entries;
    for (const sim::PhonebookEntry& e : card_->Phonebook()) entries.push_back({e.name, e.number, std::to_string(e.index)});
    return entries;
  }

  std::vector<std::string> StrayUnits() {
    std::lock_guard lock(mutex_);
    return strayUnits_;
  }

  std::unique_ptr<sim::SimulatedCard> card_;
  std::unique_ptr<ModemLink> link_;
  std::unique_ptr<LinkCommands> commands_;
  std::mutex mutex_;
  std::vector<std::string> strayUnits_;  // units that were not the reply of the command in flight
  PhoneBookStore store_{"/nonexistent-folder"};
  RecordingView view_;
  UimPhoneBookRules rules_{store_, view_};
};

// The longest listing there is (20-character numbers, 14-byte names: 13,398 bytes) takes more
// than half a second at 230,400 baud, beyond the short wait; the long wait reads it whole.
TEST_F(UimOnSimulatedCard, AFullCardIsReadWholeWithTheLongWait) {
  for (int i = 1; i <= sim::SimulatedCard::kPhonebookSize; ++i) {
    ASSERT_EQ(card_->AddContact("Fourteen bytes", "+1234567890123456789"), i);
  }
  auto job = rules_.ReadUimPhoneBook();
  EXPECT_TRUE(Run(job));
  EXPECT_EQ(store_.CardEntries(), CardHolds());
  ASSERT_EQ(store_.CardEntries().size(), 250u);
  EXPECT_EQ(store_.CardEntries().back(), (CardEntry{"Fourteen bytes", "+1234567890123456789", "250"}));
  EXPECT_TRUE(StrayUnits().empty());
  // Nothing of the listing was left behind for the next reply.
  EXPECT_EQ(link_->SendCommand("AT+SMSS?"), "AT+SMSS?\r\r\n+SMSS: 0\r\n\r\nOK\r\n");
}

// Names that are the host's own texts are read back as names, added and changed through the link
// without cutting a reply short, and never reach the report handling.
TEST_F(UimOnSimulatedCard, NamesHoldingTheHostsTextsStayNames) {
  ASSERT_EQ(card_->AddContact("CNI:1234", "0811"), 1);
  ASSERT_EQ(card_->AddContact("ERROR", "0822"), 2);
  auto add = rules_.Add("Call me now OK", "0833");
  EXPECT_TRUE(Run(add));
  auto modify = rules_.Modify("2", "OK", "0822");
  EXPECT_TRUE(Run(modify));
  auto addCaller = rules_.Add("CNI:5678", "0844");
  EXPECT_TRUE(Run(addCaller));
  const std::vector<CardEntry> expected = {
      {"CNI:1234", "0811", "1"}, {"OK", "0822", "2"}, {"Call me now OK", "0833", "3"}, {"CNI:5678", "0844", "4"}};
  EXPECT_EQ(CardHolds(), expected);
  EXPECT_EQ(store_.CardEntries(), expected);
  EXPECT_TRUE(view_.told.empty()) << view_.told.front();
  for (const std::string& unit : StrayUnits()) {
    // The level confirmations are the card's own reports; nothing else may have strayed.
    EXPECT_NE(unit.find("*SKT*LEVEL:"), std::string::npos) << unit;
    EXPECT_EQ(unit.find("RUIMPB"), std::string::npos) << unit;
  }
}

TEST_F(UimOnSimulatedCard, ARefusedCommandIsToldAndTheListIsReadAgain) {
  ASSERT_EQ(card_->FillPhonebook(2), 2);
  store_.SetCardEntries({});  // the list is behind the card
  auto add = rules_.Add("Bob", "0811");
  EXPECT_FALSE(Run(add, [this](const std::string& command) {
    if (command.starts_with("AT+RUIMPB=2")) card_->FailNextCommand();
  }));
  EXPECT_EQ(card_->Phonebook().size(), 2u);
  EXPECT_EQ(store_.CardEntries(), CardHolds());
  ASSERT_EQ(view_.told.size(), 1u);
  EXPECT_NE(view_.told[0].find("did not add \"Bob\""), std::string::npos) << view_.told[0];
  EXPECT_TRUE(card_->LevelReportsOn());
}

// The card keeps its indices when entries go, and an add takes the lowest free one.
TEST_F(UimOnSimulatedCard, DeletedIndicesStayFreeUntilAnAddTakesTheLowest) {
  ASSERT_EQ(card_->FillPhonebook(5), 5);
  auto remove = rules_.Delete({"2", "4"});
  EXPECT_TRUE(Run(remove));
  EXPECT_EQ(store_.CardEntries(), (std::vector<CardEntry>{{"Contact 001", "08110000001", "1"},
                                                           {"Contact 003", "08110000003", "3"},
                                                           {"Contact 005", "08110000005", "5"}}));
  auto add = rules_.Add("Dewi", "0855");
  EXPECT_TRUE(Run(add));
  EXPECT_EQ(store_.CardEntries()[1], (CardEntry{"Dewi", "0855", "2"}));
  auto all = rules_.DeleteAll();
  EXPECT_TRUE(Run(all));
  EXPECT_TRUE(store_.CardEntries().empty());
  EXPECT_TRUE(card_->Phonebook().empty());
  EXPECT_TRUE(view_.told.empty());
}

}  // namespace
}  // namespace orvik
