// vCard files of the computer list, for other address books.
//
// Export writes vCard 3.0: for each contact FN and N (the whole name as the family name), the
// numbers as TEL;TYPE=CELL (Mobile), TEL;TYPE=HOME (Home) and TEL;TYPE=WORK (Office), the Address
// as the street part of ADR, and the Remark as NOTE; empty fields are left out. A comma the store
// keeps as kStoredComma is written as the comma it stands for. Text is escaped ("\\", "\,", "\;",
// "\n"), lines end with CR LF and are folded at 75 octets without splitting a UTF-8 character.
// A field that is not UTF-8 (a record of an older program) is taken as ISO 8859-1.
//
// Import reads vCard 2.1, 3.0 and 4.0, any number of cards in a file, and ignores every line
// outside a card and every property it does not know. It unfolds lines (2.1 keeps the blank that
// starts a continuation, later versions drop it) and joins quoted-printable soft line breaks;
// decodes ENCODING=QUOTED-PRINTABLE and CHARSET=UTF-8, ISO-8859-1, US-ASCII and WINDOWS-1252
// (text without a charset is UTF-8 when it is well-formed, ISO 8859-1 otherwise); and takes TYPE
// in each form ("TYPE=CELL,VOICE", "TYPE=cell;TYPE=voice", 2.1's bare "CELL").
//   Name: FN; without one, N's parts as "prefix given additional family suffix"; without that,
//   ORG. Numbers: CELL to Mobile, HOME to Home, WORK to Office; a number without those types (or
//   whose field is taken) goes to the first free of Mobile, Home, Office, and is left out (and
//   counted) when all three are taken; fax and pager numbers are left out. A number loses its
//   blanks and "-", ".", "(", ")", "/" and a "tel:" in front; one that is still not digits, "*"
//   and "#" with an optional "+" in front skips its contact. Address: ADR's parts joined by ", ",
//   or LABEL. Remark: the first NOTE.
//   Mending: a line break in the Address becomes ", ", elsewhere a blank, and every other control
//   character a blank; the commas of Name and Address become kStoredComma, as the store keeps
//   them. A contact is skipped, with the reason, when a number cannot be dialled, its record would
//   not fit 1023 bytes, its charset is unknown and its text not UTF-8, it holds nothing at all, or
//   the file ends inside it. A contact with the same Name and Mobile as an existing one, or as an
//   earlier one of the file, is a duplicate: skipped and counted.
//
// Plain C++: no Qt.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "PhoneBookStore.h"

namespace orvik {

// The file's text for these contacts.
std::string ExportVCards(const std::vector<PhoneBookEntry>& contacts);

struct VCardImport {
  struct Skipped {
    std::string name;    // the contact's name as far as it was read, or "card N" (N from 1)
    std::string reason;  // why, as a phrase: "its number "12,3" cannot be dialled"
    bool operator==(const Skipped&) const = default;
  };
  std::vector<PhoneBookEntry> contacts;  // to add, in file order, as the store keeps them
  std::size_t duplicates = 0;
  std::vector<Skipped> skipped;
  std::size_t numbersLeftOut = 0;  // numbers for which their contact had no field
  std::size_t cards = 0;           // cards found in the file
};

// Reads a vCard file's bytes against the contacts already in the list (as the store keeps them).
VCardImport ImportVCards(std::string_view file, const std::vector<PhoneBookEntry>& existing);

// The closing message of an import: how many were added, and what was skipped and why.
std::string ImportSummary(const VCardImport& result);

}  // namespace orvik
