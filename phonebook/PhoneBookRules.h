// The Phonebook page's rules that are not widgets: what the New Record dialog accepts, the rows
// the list shows for each storage, and which numbers "Dial" and "Send SMS" take.
//
// Plain C++: no Qt.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PhoneBookStore.h"

namespace orvik {

// The page's storage list: "Computer" (index 0) and "UIM" (index 1), the card's R-UIM.
enum class Storage { Computer = 0, Card = 1 };

// What the card keeps: a name of 1 to 14 bytes, a number of 1 to 20 characters.
inline constexpr std::size_t kMaxCardNameBytes = 14;
inline constexpr std::size_t kMaxCardNumberLength = 20;

// --- The New Record dialog ----------------------------------------------------------------------

// What is wrong with the dialog's fields, as a sentence for the person, or nothing when the
// contact can be kept. The fields are looked at in the dialog's order and the first problem is
// told.
//   Every field: no "," (it separates the fields of a record and of a card command) and no
//   control character (a line break, a tab...).
//   Mobile, Home, Office: empty, or digits, "*" and "#" with an optional "+" in front, at most 32
//   characters.
//   Computer: the whole record fits its 1023 bytes.
//   Card: only Name and Mobile count (the dialog leaves the others disabled). The Name is 1 to 14
//   bytes (a letter outside English takes two or three) without ";", the Mobile 1 to 20
//   characters.
std::optional<std::string> RecordFieldProblem(const PhoneBookEntry& entry, Storage storage);
// The same for a card contact of this name and (Mobile) number.
std::optional<std::string> CardFieldProblem(std::string_view name, std::string_view number);

// A contact number as the dialog takes it (see above), of at most maxLength characters.
bool IsDialableNumber(std::string_view number, std::size_t maxLength);

// --- The list -----------------------------------------------------------------------------------

// The list's columns.
enum Column : std::size_t { kNameColumn, kMobileColumn, kHomeColumn, kOfficeColumn, kAddressColumn, kRemarkColumn };
inline constexpr std::size_t kColumnCount = 6;

struct ContactRow {
  std::size_t position = 0;  // the contact's place in its list (Contacts() or CardEntries())
  std::array<std::string, kColumnCount> columns;

  bool operator==(const ContactRow&) const = default;
};

// The rows of a storage, in list order. Computer: the six fields as stored. Card: the name, the
// number in Mobile and the card's index in Remark.
std::vector<ContactRow> RowsFor(const PhoneBookStore& store, Storage storage);

// The contact a computer row holds (for the Modify dialog and the store's Edit).
PhoneBookEntry EntryOf(const ContactRow& row);

// The list positions of these rows, the highest first and each once: the order in which removing
// them one by one leaves the others' positions valid.
std::vector<std::size_t> PositionsToRemove(const std::vector<ContactRow>& rows);
// The card indices of these card rows (their Remark column), in row order.
std::vector<std::string> CardIndicesOf(const std::vector<ContactRow>& rows);

// --- Dial and Send SMS --------------------------------------------------------------------------

// The number chooser's choice (computer storage only; the card has one number).
enum class NumberChoice { Mobile = 0, Home = 1, Office = 2 };

// Whether "Dial" asks which number first: only on the computer storage.
inline bool AsksForNumberChoice(Storage storage) { return storage == Storage::Computer; }

struct DialTarget {
  std::string number;   // empty when there is nothing to dial
  std::string problem;  // why not, for the person
};
// The number "Dial" calls: the first selected row's Mobile on the card, its Mobile, Home or Office
// by the choice on the computer.
DialTarget DialTargetFor(const std::vector<ContactRow>& selected, Storage storage, NumberChoice choice);

struct SmsReceivers {
  std::vector<std::string> numbers;        // the Mobile numbers, in row order, each once
  std::vector<std::string> withoutMobile;  // names of the rows that have none
};
// The receivers "Send SMS" adds: each selected row's Mobile number.
SmsReceivers ReceiversFor(const std::vector<ContactRow>& selected);
// What to tell when some had no Mobile number; empty when all had one.
std::string WithoutMobileText(const SmsReceivers& receivers);

}  // namespace orvik
