// vCard files of the computer list: the exact text written, folding that never splits a
// character, a round trip through export and import, and a file as other programs write them
// (2.1 and 3.0, folded lines, quoted-printable, CHARSET, the forms of TYPE, garbage, duplicates
// and contacts that cannot be taken).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PhoneBookStore.h"
#include "Utf8.h"
#include "VCard.h"

namespace orvik {
namespace {

const std::string kComma(kStoredComma);

TEST(VCardExportTest, WritesVersion3WithEscapesAndCrLf) {
  const std::vector<PhoneBookEntry> contacts = {
      {"Smith" + kComma + " John", "+62811", "0215550101", "", "Jl. A" + kComma + " No. 2; Blok C", "met at work, 2004\\ok"},
      {"Budi", "", "", "0313", "", ""},
      {"Jos\xE9", "", "", "", "", "0,"},  // a record of an older program, not UTF-8
  };
  EXPECT_EQ(ExportVCards(contacts),
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Smith\\, John\r\nN:Smith\\, John;;;;\r\nTEL;TYPE=CELL:+62811\r\n"
            "TEL;TYPE=HOME:0215550101\r\nADR:;;Jl. A\\, No. 2\\; Blok C;;;;\r\nNOTE:met at work\\, 2004\\\\ok\r\n"
            "END:VCARD\r\n"
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Budi\r\nN:Budi;;;;\r\nTEL;TYPE=WORK:0313\r\nEND:VCARD\r\n"
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Jos\xC3\xA9\r\nN:Jos\xC3\xA9;;;;\r\nNOTE:0\\,\r\nEND:VCARD\r\n");
  EXPECT_EQ(ExportVCards({}), "");
}

TEST(VCardExportTest, LongLinesFoldAt75OctetsBetweenCharacters) {
  const std::string cjk = "\xE5\xBC\xA0";  // three bytes
  PhoneBookEntry contact;
  contact.name = "N";
  // "NOTE:" and 69 letters fill 74 octets: the next character does not fit the first line.
  contact.remark = std::string(69, 'a');
  for (int i = 0; i < 60; ++i) contact.remark += cjk;
  contact.address = std::string(200, 'x');
  const std::string file = ExportVCards({contact});

  std::string unfolded;
  for (std::size_t at = 0; at < file.size();) {
    const std::size_t end = file.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    const std::string line = file.substr(at, end - at);
    EXPECT_LE(line.size(), 75u) << line;
    EXPECT_TRUE(IsValidUtf8(line)) << line;
    if (line.starts_with(' ')) {
      unfolded += line.substr(1);
    } else {
      unfolded += (unfolded.empty() ? "" : "\n") + line;
    }
    at = end + 2;
  }
  EXPECT_NE(file.find("NOTE:" + std::string(69, 'a') + "\r\n " + cjk), std::string::npos);
  EXPECT_NE(unfolded.find("\nNOTE:" + contact.remark + "\n"), std::string::npos);
  EXPECT_NE(unfolded.find("\nADR:;;" + contact.address + ";;;;\n"), std::string::npos);
}

TEST(VCardImportTest, WhatIsExportedImportsTheSame) {
  std::string longRemark;
  for (int i = 0; i < 100; ++i) longRemark += "\xE5\xBC\xA0, ";
  const std::vector<PhoneBookEntry> contacts = {
      {"Smith" + kComma + " John", "+62811", "0215550101", "*31#", "Jl. A" + kComma + " No. 2; Blok C", "a\\b;c:d"},
      {"", "0899", "", "", "", ""},
      {"Only address", "", "", "", "Somewhere", ""},
      {"Fajar", "0844", "", "", "", "0,"},  // from the call history
      {"  Spaced  ", "", "", "", " ", longRemark},
      {"Zo\xC3\xAB \xE5\xBC\xA0", "", "", "0313", "", ""},
  };
  const VCardImport result = ImportVCards(ExportVCards(contacts), {});
  EXPECT_EQ(result.contacts, contacts);
  EXPECT_EQ(result.cards, contacts.size());
  EXPECT_EQ(result.duplicates, 0u);
  EXPECT_TRUE(result.skipped.empty());
  EXPECT_EQ(result.numbersLeftOut, 0u);
  // Imported again into the list it came from: every contact is a duplicate.
  const VCardImport again = ImportVCards(ExportVCards(contacts), contacts);
  EXPECT_TRUE(again.contacts.empty());
  EXPECT_EQ(again.duplicates, contacts.size());
}

// A file as other address books and phones write it.
TEST(VCardImportTest, AFileOfOtherProgramsIsReadAndWhatCannotBeTakenIsCounted) {
  const std::string file =
      "\xEF\xBB\xBF"
      "garbage before the first card\r\n"
      // vCard 2.1: bare types, a Latin-1 N, a quoted-printable UTF-8 address with a soft line
      // break, a folded note whose blank is kept, a fax number.
      "BEGIN:VCARD\r\n"
      "VERSION:2.1\r\n"
      "N;CHARSET=ISO-8859-1:M\xFCller;J\xFCrgen;;Dr.;\r\n"
      "TEL;CELL;VOICE:+49 (171) 555-0101\r\n"
      "TEL;HOME:030/5550102\r\n"
      "TEL;WORK;FAX:030 5550103\r\n"
      "ADR;HOME;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:;;Hauptstra=C3=9Fe 1=0D=0A=\r\n"
      "Hinterhaus;Berlin;;10115;Germany\r\n"
      "NOTE:Met at the fair\r\n"
      " in Hannover\r\n"
      "END:VCARD\r\n"
      "this is not a property\r\n"
      "FN:Outside any card\r\n"
      // vCard 3.0 with LF line ends: a folded FN, a group, TYPE in its list forms, a fourth
      // number with no field left, a folded photo, an unknown property, escapes in a note.
      "BEGIN:VCARD\n"
      "VERSION:3.0\n"
      "FN:Siti Rahma\n"
      " yanti\n"
      "N:Rahmayanti;Siti;;;\n"
      "item1.TEL;TYPE=cell;TYPE=voice:0812-3456-7890\n"
      "TEL;TYPE=\"work,voice\":+62 21 5550199\n"
      "TEL;TYPE=HOME:021 555 0198\n"
      "TEL:0813 1111 2222\n"
      "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQ\n"
      " AAAQABAAD\n"
      "X-CUSTOM:whatever\n"
      "NOTE:Line one\\nline two\\, with comma\n"
      "END:VCARD\n"
      // vCard 4.0 numbers as tel: URIs; Ann is in the list already.
      "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann\r\nTEL;VALUE=uri;TYPE=cell:tel:+1-555-0100\r\nEND:VCARD\r\n"
      // Siti a second time in the file.
      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Siti Rahmayanti\r\nTEL;TYPE=CELL:081234567890\r\nEND:VCARD\r\n"
      // A number with a pause cannot be taken; nor can a charset that is not known.
      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Pause\r\nTEL;TYPE=CELL:555,123\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=SHIFT_JIS:\x83\x65\x83\x58\x83\x67\r\nEND:VCARD\r\n"
      // A company without a person, its address as a label, with an agent's card inside.
      "BEGIN:VCARD\r\nVERSION:2.1\r\nORG:Orvik Information;Sales\r\nLABEL:Jl. Sudirman 5\\nJakarta\r\n"
      "AGENT:\r\nBEGIN:VCARD\r\nFN:Inner\r\nTEL:0800\r\nEND:VCARD\r\nEND:VCARD\r\n"
      // Lower case, WINDOWS-1252 and a tab.
      "begin:vcard\r\nversion:3.0\r\nfn;charset=windows-1252:Caf\xE9\t\x80\r\nend:vcard\r\n"
      // Cut off.
      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cut Off\r\nTEL:0811";

  const std::vector<PhoneBookEntry> existing = {{"Ann", "+15550100", "", "", "", ""}};
  const VCardImport result = ImportVCards(file, existing);
  const std::vector<PhoneBookEntry> expected = {
      {"Dr. J\xC3\xBCrgen M\xC3\xBCller", "+491715550101", "0305550102", "",
       "Hauptstra\xC3\x9F" "e 1" + kComma + " Hinterhaus" + kComma + " Berlin" + kComma + " 10115" + kComma + " Germany",
       "Met at the fair in Hannover"},
      {"Siti Rahmayanti", "081234567890", "0215550198", "+62215550199", "", "Line one line two, with comma"},
      {"Orvik Information", "", "", "", "Jl. Sudirman 5" + kComma + " Jakarta", ""},
      {"Caf\xC3\xA9 \xE2\x82\xAC", "", "", "", "", ""},
  };
  EXPECT_EQ(result.contacts, expected);
  EXPECT_EQ(result.cards, 9u);
  EXPECT_EQ(result.duplicates, 2u);
  EXPECT_EQ(result.numbersLeftOut, 2u);  // the fax, and Siti's fourth number
  ASSERT_EQ(result.skipped.size(), 3u);
  EXPECT_EQ(result.skipped[0], (VCardImport::Skipped{"Pause", "its number \"555,123\" cannot be dialled"}));
  EXPECT_EQ(result.skipped[1].name, "card 6");
  EXPECT_NE(result.skipped[1].reason.find("SHIFT_JIS"), std::string::npos);
  EXPECT_EQ(result.skipped[2], (VCardImport::Skipped{"Cut Off", "the file ends inside it"}));
  for (const PhoneBookEntry& contact : result.contacts) EXPECT_EQ(CheckEntry(contact), EntryCheck::Ok);

  const std::string summary = ImportSummary(result);
  for (const char* part : {"4 contacts were imported.", "2 contacts were already in the phonebook",
                           "3 contacts were skipped: \"Pause\" (its number \"555,123\" cannot be dialled); \"card 6\"",
                           "\"Cut Off\" (the file ends inside it).", "2 numbers were left out"}) {
    EXPECT_NE(summary.find(part), std::string::npos) << part << "\n" << summary;
  }
  EXPECT_EQ(ImportSummary(ImportVCards("no cards here\r\n", {})), "The file holds no contact in vCard form.");
}

TEST(VCardImportTest, FieldsThatWouldBreakARecordAreMendedOrTheContactSkipped) {
  const std::string longNote(1100, 'n');
  const VCardImport result = ImportVCards(
      "BEGIN:VCARD\r\nFN:Ann\\, the\\nsecond\x01\r\nADR:;;A\\, 1\\nB;C;;;\r\nNOTE:x\\ny\x7f,z\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nFN:Long\r\nNOTE:" + longNote + "\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nNOTE;ENCODING=QUOTED-PRINTABLE:=00\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:3.0\r\nEND:VCARD\r\n",
      {});
  ASSERT_EQ(result.contacts.size(), 2u);
  EXPECT_EQ(result.contacts[0], (PhoneBookEntry{"Ann" + kComma + " the second ", "", "", "",
                                                "A" + kComma + " 1" + kComma + " B" + kComma + " C", "x y ,z"}));
  EXPECT_EQ(result.contacts[1], (PhoneBookEntry{"", "", "", "", "", " "}));  // a zero byte is no end
  ASSERT_EQ(result.skipped.size(), 2u);
  EXPECT_EQ(result.skipped[0].name, "Long");
  EXPECT_NE(result.skipped[0].reason.find("longer than a contact can be"), std::string::npos);
  EXPECT_EQ(result.skipped[1], (VCardImport::Skipped{"card 4", "it holds no name, number, address or note"}));
}

}  // namespace
}  // namespace orvik
