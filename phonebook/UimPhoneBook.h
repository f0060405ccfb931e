// The card's own phonebook on its R-UIM: reading its listing into the store's card list, and the
// card work of the Phonebook page (add, modify, delete, delete all) as sequences the window runs
// like any other card work.
//
// The program never edits the card list in place: after every change it sends, whether the card
// took it or not, it reads the card's phonebook again, so the list always shows what the card
// holds. A change the card does not answer with a line "OK" is told to the person.
//
// The card numbers its entries from 1; index 0 in an add command means "add at the first free
// index". Indices stay put when an entry is deleted.
//
// Plain C++: no Qt.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "PhoneBookStore.h"
#include "Seams.h"
#include "Steps.h"

namespace orvik {

// The card's phonebook commands that carry no field.
inline constexpr std::string_view kReadUimPhoneBookCommand = "AT+RUIMPB=8";
inline constexpr std::string_view kDeleteAllUimCommand = "AT+RUIMPB=9";
// The pause after the listing has come in.
inline constexpr std::chrono::milliseconds kAfterUimRead{100};
// How many entries the card holds.
inline constexpr std::size_t kUimPhoneBookSize = 250;

// The entries of the card's listing ("AT+RUIMPB=8"), in the order of its lines. Each line
// "+RUIMPB: <op>,<index>,<number>,<name>" up to its CR LF gives one entry: the index, the number,
// and the name, which is everything after the line's third comma (commas included) with its
// trailing blanks removed. A line without its CR LF or without three commas, or whose index is not
// 1 to 5 digits, gives nothing. Names are kept as the card's bytes; whatever they hold ("OK",
// "ERROR", "CNI:1234") is just a name.
std::vector<CardEntry> ParseUimPhoneBookReply(std::string_view text);

// Whether the card answered a phonebook command with its line "OK" (the reply's last line).
bool UimCommandSucceeded(std::string_view replyText);

class UimPhoneBookRules : public ICardPhonebookReader {
 public:
  class View {
   public:
    virtual ~View() = default;
    // The store's card list was replaced: a page showing it lists it again.
    virtual void ListChanged() = 0;
    // Tells the person something (a modal box); returns once they closed it.
    virtual void Tell(const std::string& text) = 0;
  };

  UimPhoneBookRules(PhoneBookStore& store, View& view) : store_(store), view_(view) {}
  UimPhoneBookRules(const UimPhoneBookRules&) = delete;
  UimPhoneBookRules& operator=(const UimPhoneBookRules&) = delete;

  // The start-up's reading: "AT+RUIMPB=8" with the long wait, a pause of kAfterUimRead, then the
  // listing replaces the card list (an empty one when nothing came back). The start-up has the
  // card's level reports off around it; this leaves them alone. True when the card answered "OK".
  CardJob ReadUimPhoneBook() override;
  // The same for the page, with the level reports off around it; tells when the card could not
  // be read.
  CardJob Reload();

  // Each of these refuses what the card would not take without sending anything (and tells why),
  // otherwise turns the level reports off, sends its command(s), reads the card again and turns
  // the level reports on; then tells when the card did not answer "OK". True when every command
  // went through.
  //
  // Adds a contact (at the first free index of the card).
  CardJob Add(std::string name, std::string number);
  // Replaces the entry at this card index; an index that is not a positive number is refused.
  CardJob Modify(std::string index, std::string name, std::string number);
  // Deletes the entries at these card indices, the highest first (the same index once);
  // indices that are not positive numbers are not sent and are told.
  CardJob Delete(std::vector<std::string> indices);
  // Deletes every entry of the card ("AT+RUIMPB=9"); tells when entries are left.
  CardJob DeleteAll();

 private:
  // Reads the card's listing into the store; true when the card answered "OK".
  Steps<bool> Read();
  // After a change: tells what went wrong (nothing when `problem` is empty and the card was read).
  void Report(const std::string& problem, bool readOk);

  PhoneBookStore& store_;
  View& view_;
};

}  // namespace orvik
