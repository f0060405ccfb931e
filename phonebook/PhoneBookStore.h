// The phonebook's two lists and the name shown for a number.
//
// The computer list is kept in PhoneBook.dat in the data folder, one contact per record block (see
// RecordFile.h), as the text Name,Mobile,Home,Office,Address,Remark. Reading a record, the fields
// are the texts between successive commas; missing fields are empty and the Remark is everything
// after the fifth comma, commas included. Records read from the file are written back exactly as
// they were read unless the contact is edited, so a file from the card's older Windows program
// round-trips byte for byte.
//
// There is no escaping in a record, so a comma inside the Name or the Address would shift every
// field after it. Such a comma is stored as U+201A SINGLE LOW-9 QUOTATION MARK ("‚", a comma look-
// alike, UTF-8 E2 80 9A): the name keeps its text as a person reads it and the fields stay put. The
// Remark, the last field, keeps its commas. The numbers (Mobile, Home, Office) are empty or 1 to 32
// of the dial characters (digits, "*", "#", "+"); a contact with another number is refused.
//
// The card list is a copy of the R-UIM's phonebook, held in memory only, as name, number and the
// card's index of the entry.
//
// Every change of the computer list is saved at once. A PhoneBook.dat that exists but cannot be
// read is never overwritten: the list starts empty, LoadStatus() says Unreadable, and every change
// reports the refused save (the change itself stays in memory for the rest of the run).
//
// LookupName(number) gives the name of the first contact, the computer list first and then the
// card list, each in list order, one of whose numbers (Mobile, Home or Office; on the card, its
// number) contains `number`; "Unknown name" when none does or the number is empty. It is answered
// from an index of every suffix of every number, rebuilt on the first lookup after a change, so a
// lookup costs a binary search rather than a scan of the lists.
//
// Not thread-safe: one thread (the window's) owns a store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "RecordFile.h"

namespace orvik {

inline constexpr std::string_view kPhoneBookFileName = "PhoneBook.dat";
inline constexpr std::string_view kUnknownName = "Unknown name";
// What a comma in the Name or the Address becomes in the stored record: U+201A in UTF-8.
inline constexpr std::string_view kStoredComma = "\xE2\x80\x9A";

// A contact of the computer list.
struct PhoneBookEntry {
  std::string name;
  std::string mobile;
  std::string home;
  std::string office;
  std::string address;
  std::string remark;

  bool operator==(const PhoneBookEntry&) const = default;
};

// A contact of the card's list.
struct CardEntry {
  std::string name;
  std::string number;
  std::string index;  // the card's index of the entry, decimal text

  bool operator==(const CardEntry&) const = default;
};

// The record text of a contact: the six fields joined by ",", with the commas of Name and Address
// stored as kStoredComma.
std::string JoinEntry(const PhoneBookEntry& entry);
// The fields of a record text (missing ones empty, the Remark everything after the fifth comma).
PhoneBookEntry SplitEntry(std::string_view record);
// The contact as it is stored: the commas of Name and Address replaced by kStoredComma.
PhoneBookEntry StoredEntry(PhoneBookEntry entry);
// The contact that "Add to Phonebook" of the call history makes: the number as Mobile and the
// Remark "0,", whose record is name,number,,,,0,
PhoneBookEntry HistoryEntry(std::string name, std::string number);

// A number field of a contact: empty, or 1 to 32 of the dial characters.
bool IsContactNumber(std::string_view number);

// Whether a contact can be stored.
enum class EntryCheck {
  Ok,
  BadNumber,    // Mobile, Home or Office is not a contact number
  TooLong,      // the record would be longer than kMaxRecordLength bytes (nothing is ever cut)
  HoldsNul,     // a zero byte in a field
  NoSuchEntry,  // the position is not in the list
};
EntryCheck CheckEntry(const PhoneBookEntry& entry);

// The outcome of a change of the computer list.
struct PhoneBookChange {
  EntryCheck check = EntryCheck::Ok;  // not Ok: the list is unchanged and nothing was written
  SaveResult save;                    // the save that followed the change (when check is Ok)

  bool ok() const { return check == EntryCheck::Ok && save.ok(); }
};

// The lookup rule written as a scan of both lists, the reference LookupName keeps to.
std::string LookupNameByScan(const std::vector<PhoneBookEntry>& contacts, const std::vector<CardEntry>& card,
                             std::string_view number);

class PhoneBookStore {
 public:
  // The store of PhoneBook.dat in this folder. Nothing is read before Load(). An empty folder (none
  // could be made) keeps the lists in memory only: nothing is read or written.
  explicit PhoneBookStore(const std::string& dataFolder);

  const std::string& Path() const { return file_.Path(); }

  // Reads PhoneBook.dat into the computer list (replacing it); a missing file gives an empty list.
  RecordLoad::Status Load();
  RecordLoad::Status LoadStatus() const { return file_.LoadStatus(); }
  const std::string& LoadError() const { return file_.LoadError(); }
  // True before Load() and, for the rest of the run, after a Load() that could not read the file.
  bool SaveRefused() const { return file_.SaveRefused(); }

  // The computer list, in order, as stored (see StoredEntry), and its record texts.
  const std::vector<PhoneBookEntry>& Contacts() const { return contacts_; }
  const std::vector<std::string>& Records() const { return file_.Records(); }

  // Changes of the computer list; each is saved at once. Add puts the contact at the end.
  PhoneBookChange Add(PhoneBookEntry entry);
  // Adds these at the end, in order, with one save; none is added when one cannot be stored.
  PhoneBookChange AddMany(std::vector<PhoneBookEntry> entries);
  PhoneBookChange Edit(std::size_t position, PhoneBookEntry entry);
  PhoneBookChange Remove(std::size_t position);
  // Removes the contacts at these positions (in any order, a repeat counts once) with one save; a
  // position past the end refuses the whole change.
  PhoneBookChange RemoveSeveral(const std::vector<std::size_t>& positions);
  PhoneBookChange RemoveAll();
  // Writes the list again (for the page's start and the program's way out).
  SaveResult Save();

  // The card list, replaced whole each time the card's phonebook is read or rebuilt.
  const std::vector<CardEntry>& CardEntries() const { return card_; }
  void SetCardEntries(std::vector<CardEntry> entries);

  std::string LookupName(std::string_view number) const;

 private:
  PhoneBookChange Commit(std::vector<std::string> records, std::vector<PhoneBookEntry> contacts);
  void BuildIndex() const;

  SaveResult SaveFile();

  bool stored_;
  RecordFile file_;
  std::vector<PhoneBookEntry> contacts_;  // parallel to file_.Records()
  std::vector<CardEntry> card_;

  // The lookup index: every suffix of every number, sorted, each with the list position of its
  // contact (computer list first, then the card list), and a tree of range minima over those
  // positions. Views point into contacts_ and card_, so every change marks it stale.
  struct Suffix {
    std::uint64_t key;  // the first eight bytes, for a quick sort
    std::string_view text;
    std::uint32_t owner;
  };
  mutable bool indexStale_ = true;
  mutable std::vector<Suffix> suffixes_;
  mutable std::vector<std::uint32_t> minTree_;  // bottom-up segment tree, leaves at [n, 2n)
};

}  // namespace orvik
