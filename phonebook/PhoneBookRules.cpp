/*
 * Turns the phonebook page's inputs into decisions: checks of the dialog's fields that return the
 * first problem as a sentence, conversions between the store's two lists and six-column list rows,
 * and the numbers that Dial and Send SMS use. The checks build from TextProblem (no comma, no
 * control byte) through NumberProblem up to RecordFieldProblem, which on the computer storage
 * finally measures the joined record. Each row carries its list position, so removing and editing
 * can map it back to Contacts() or CardEntries().
 */
#include "PhoneBookRules.h"

#include <algorithm>
#include <functional>

#include "CommandBuilder.h"

namespace orvik {
namespace {

// Only ASCII control bytes and DEL count here; bytes from 0x80 up, such as those of UTF-8 letters,
// pass.
bool IsControl(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b < 0x20 || b == 0x7f;
}

bool IsDialCharacter(char c) { return (c >= '0' && c <= '9') || c == '*' || c == '#'; }

// The comma is tested before control characters, so a field that holds both gets the comma
// message.
std::optional<std::string> TextProblem(std::string_view label, std::string_view text) {
  if (text.find(',') != std::string_view::npos) {
    return "The " + std::string(label) + " may not hold a comma (\",\"): it separates the fields of a contact.";
  }
  if (std::any_of(text.begin(), text.end(), IsControl)) {
    return "The " + std::string(label) + " may not hold a line break, a tab or another control character.";
  }
  return std::nullopt;
}

// The label gets " number" appended for TextProblem, giving messages like "The Mobile number may
// not hold a comma". An empty number passes here; the card branch demands a Mobile before it calls
// this.
std::optional<std::string> NumberProblem(std::string_view label, std::string_view number, std::size_t maxLength) {
  if (std::optional<std::string> problem = TextProblem(std::string(label) + " number", number)) return problem;
  if (number.empty() || IsDialableNumber(number, maxLength)) return std::nullopt;
  // Checking again with no length limit separates the two failures: with maxLength 20, a 25-digit
  // number fails the first test but passes this one and gets the length message, while "12a" fails
  // both and gets the character message.
  if (IsDialableNumber(number, std::string_view::npos)) {
    return "The " + std::string(label) + " number may be at most " + std::to_string(maxLength) +
           " characters long; this one has " + std::to_string(number.size()) + ".";
  }
  return "The " + std::string(label) +
         " number may hold only digits, \"*\" and \"#\", with a \"+\" in front if it needs one.";
}

std::string NameOrPlaceholder(const std::string& name) { return name.empty() ? "(no name)" : name; }

}  // namespace

// A lone "+" is refused because nothing is left once the prefix is removed. The length limit
// counts the "+".
bool IsDialableNumber(std::string_view number, std::size_t maxLength) {
  if (number.empty() || number.size() > maxLength) return false;
  if (number.front() == '+') number.remove_prefix(1);
  return !number.empty() && std::all_of(number.begin(), number.end(), IsDialCharacter);
}

std::optional<std::string> RecordFieldProblem(const PhoneBookEntry& entry, Storage storage) {
  if (std::optional<std::string> problem = TextProblem("Name", entry.name)) return problem;

  // The card checks run in this order and the first failure wins, so an empty name is reported
  // before a missing Mobile. Sizes are in bytes, not letters.
  if (storage == Storage::Card) {
    if (entry.name.find(';') != std::string::npos) {
      return std::string("The Name of a contact on the card may not hold a \";\".");
    }
    if (entry.name.empty()) {
      return "Type a Name: the card keeps a name of 1 to " + std::to_string(kMaxCardNameBytes) + " bytes.";
    }
    if (entry.name.size() > kMaxCardNameBytes) {
      return "The card keeps a Name of at most " + std::to_string(kMaxCardNameBytes) + " bytes; this one has " +
             std::to_string(entry.name.size()) + " (a letter outside English takes two or three).";
    }
    if (entry.mobile.empty()) {
      return "Type a Mobile number: the card keeps a number of 1 to " + std::to_string(kMaxCardNumberLength) +
             " characters.";
    }
    return NumberProblem("Mobile", entry.mobile, kMaxCardNumberLength);
  }

  // Pointers let one loop check the three numbers in dialog order under one limit.
  const std::pair<std::string_view, const std::string*> numbers[] = {
      {"Mobile", &entry.mobile}, {"Home", &entry.home}, {"Office", &entry.office}};
  for (const auto& [label, number] : numbers) {
    if (std::optional<std::string> problem = NumberProblem(label, *number, kMaxNumberFieldLength)) return problem;
  }
  if (std::optional<std::string> problem = TextProblem("Address", entry.address)) return problem;
  if (std::optional<std::string> problem = TextProblem("Remark", entry.remark)) return problem;
  // Commas were already refused, so JoinEntry's comma replacement adds nothing here: the length is
  // the six fields plus five separators.
  const std::size_t length = JoinEntry(entry).size();
  if (length > kMaxRecordLength) {
    return "The contact is too long: it is kept in at most " + std::to_string(kMaxRecordLength) +
           " bytes, and this one takes " + std::to_string(length) + ".";
  }
  return std::nullopt;
}

std::optional<std::string> CardFieldProblem(std::string_view name, std::string_view number) {
  PhoneBookEntry entry;
  entry.name = name;
  entry.mobile = number;
  return RecordFieldProblem(entry, Storage::Card);
}

// Card rows leave Home, Office and Address empty and carry the card's index in Remark, where
// CardIndicesOf reads it back.
std::vector<ContactRow> RowsFor(const PhoneBookStore& store, Storage storage) {
  std::vector<ContactRow> rows;
  if (storage == Storage::Computer) {
    const std::vector<PhoneBookEntry>& contacts = store.Contacts();
    rows.reserve(contacts.size());
    for (std::size_t i = 0; i < contacts.size(); ++i) {
      const PhoneBookEntry& c = contacts[i];
      rows.push_back({i, {c.name, c.mobile, c.home, c.office, c.address, c.remark}});
    }
  } else {
    const std::vector<CardEntry>& entries = store.CardEntries();
    rows.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const CardEntry& e = entries[i];
      rows.push_back({i, {e.name, e.number, "", "", "", e.index}});
    }
  }
  return rows;
}

PhoneBookEntry EntryOf(const ContactRow& row) {
  const auto& c = row.columns;
  // The columns fill PhoneBookEntry's fields in declaration order, name through remark.
  return {c[kNameColumn], c[kMobileColumn], c[kHomeColumn], c[kOfficeColumn], c[kAddressColumn], c[kRemarkColumn]};
}

std::vector<std::size_t> PositionsToRemove(const std::vector<ContactRow>& rows) {
  std::vector<std::size_t> positions;
  positions.reserve(rows.size());
  for (const ContactRow& row : rows) positions.push_back(row.position);
  // Descending order puts repeats next to each other, as unique needs, and removing the highest
  // position first leaves lower ones unshifted: positions {2,5,2} become {5,2}.
  std::sort(positions.begin(), positions.end(), std::greater<>());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  return positions;
}

std::vector<std::string> CardIndicesOf(const std::vector<ContactRow>& rows) {
  std::vector<std::string> indices;
  indices.reserve(rows.size());
  for (const ContactRow& row : rows) indices.push_back(row.columns[kRemarkColumn]);
  return indices;
}

// Only the first selected row is used. On the card storage the choice is ignored and Mobile is
// always taken.
DialTarget DialTargetFor(const std::vector<ContactRow>& selected, Storage storage, NumberChoice choice) {
  if (selected.empty()) return {"", "Select the contact to call."};
  const ContactRow& row = selected.front();
  Column column = kMobileColumn;
  std::string_view label = "Mobile";
  if (storage == Storage::Computer && choice == NumberChoice::Home) {
    column = kHomeColumn;
    label = "Home";
  } else if (storage == Storage::Computer && choice == NumberChoice::Office) {
    column = kOfficeColumn;
    label = "Office";
  }
  const std::string& number = row.columns[column];
  if (number.empty()) {
    return {"", NameOrPlaceholder(row.columns[kNameColumn]) + " has no " + std::string(label) + " number."};
  }
  return {number, ""};
}

SmsReceivers ReceiversFor(const std::vector<ContactRow>& selected) {
  SmsReceivers receivers;
  for (const ContactRow& row : selected) {
    const std::string& mobile = row.columns[kMobileColumn];
    if (mobile.empty()) {
      receivers.withoutMobile.push_back(NameOrPlaceholder(row.columns[kNameColumn]));
    } else if (std::find(receivers.numbers.begin(), receivers.numbers.end(), mobile) == receivers.numbers.end()) {
      receivers.numbers.push_back(mobile);
    }
  }
  return receivers;
}

std::string WithoutMobileText(const SmsReceivers& receivers) {
  const std::vector<std::string>& names = receivers.withoutMobile;
  if (names.empty()) return {};
  std::string list;
  // Names are joined with ", ", and the sentence is singular for exactly one name.
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
  return (names.size() == 1 ? "This contact has no Mobile number and was not added as a receiver: "
                            : "These contacts have no Mobile number and were not added as receivers: ") +
         list + ".";
}

}  // namespace orvik
