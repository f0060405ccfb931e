/*
 * Converts between the phonebook's entries and vCard text. Export writes one version 3.0 card per
 * entry, escaping each field and folding lines at 75 octets. Import drops a UTF-8 byte order mark,
 * joins physical lines into logical ones over folds and quoted-printable soft breaks, parses each
 * into a Property and hands those of the outermost card to Card::Take. At that card's END, Finish
 * builds a PhoneBookEntry or a skip reason, and a set of Name and Mobile pairs turns repeats into
 * duplicates. ImportSummary turns the resulting counts into one message.
 */
#include "VCard.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <utility>

#include "CommandBuilder.h"
#include "PhoneBookRules.h"
#include "Utf8.h"

namespace orvik {
namespace {

// A continuation line spends one of these octets on its leading blank.
constexpr std::size_t kFoldOctets = 75;
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Bytes from 0x80 up are not controls here, so UTF-8 sequences pass.
bool IsControl(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b < 0x20 || b == 0x7f;
}

// ASCII letters only, so no byte of a UTF-8 character is changed.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](char c) { return Upper(c); });
  return out;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool HasType(const std::vector<std::string>& types, std::string_view type) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

// Scanning resumes after each replacement, so inserted text is never searched again; on npos,
// substr takes the rest of the text.
std::string Replace(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  for (std::size_t at = 0;;) {
    const std::size_t found = text.find(from, at);
    out.append(text.substr(at, found - at));
    if (found == std::string_view::npos) return out;
    out.append(to);
    at = found + from.size();
  }
}

// --- Export -------------------------------------------------------------------------------------

// A field as vCard text: UTF-8 (a field that is not is taken as ISO 8859-1), the store's stand-in
// commas as commas, escaped; a line break as "\n", other control characters (but the tab) left out.
std::string TextValue(std::string_view field, bool storedCommas) {
  // Commas are restored before escaping so they come out as "\,". Each byte is looked at once, so
  // a backslash added by an escape is never escaped again: "a,b" gives "a\,b". A CR of a CR LF is
  // dropped as a control, leaving only "\n".
  const std::string text = EightBitToUtf8(storedCommas ? Replace(field, kStoredComma, ",") : std::string(field));
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case ',':
        out += "\\,";
        break;
      case ';':
        out += "\\;";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        if (!IsControl(c) || c == '\t') out += c;
    }
  }
  return out;
}

// Appends a content line with its CR LF, folded: at most 75 octets a line, a continuation line
// starting with one blank, never inside a UTF-8 character.
void AppendLine(std::string& out, std::string_view line) {
  // The first line carries up to 75 octets, later ones 74 after their blank: 160 ASCII octets give
  // 75, then blank and 74, then blank and 11.
  for (bool first = true;; first = false) {
    if (!first) out += ' ';
    const std::size_t room = first ? kFoldOctets : kFoldOctets - 1;
    if (line.size() <= room) {
      out.append(line);
      out += "\r\n";
      return;
    }
    // When Utf8PrefixLength gives 0, cut falls back to room, so each pass removes at least one
    // octet.
    std::size_t cut = Utf8PrefixLength(line, room);
    if (cut == 0) cut = room;
    out.append(line.substr(0, cut));
    out += "\r\n";
    line.remove_prefix(cut);
  }
}

// --- Import: lines and properties ---------------------------------------------------------------

struct Property {
  std::string name;                // upper case, without its group
  std::vector<std::string> types;  // upper case
  std::string encoding;            // upper case
  std::string charset;             // upper case
  // Escapes, quoted-printable and charset are all handled later, in Card::Take.
  std::string value;               // as it stands in the line
};

// Splits at `separator` where it is not inside double quotes.
std::vector<std::string_view> SplitOutsideQuotes(std::string_view text, char separator) {
  // Quotes only toggle the flag and are kept; a quote that never closes keeps the rest as one
  // part. At least one part is returned, so callers may take front().
  std::vector<std::string_view> parts;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') {
      quoted = !quoted;
    } else if (text[i] == separator && !quoted) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(text.substr(start));
  return parts;
}

std::string_view Unquote(std::string_view text) {
  text = Trim(text);
  // Only one surrounding pair of quotes is removed, after trimming.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return text;
}

std::optional<Property> ParseProperty(std::string_view line) {
  // The first colon outside quotes ends the name and parameters, so a quoted parameter value may
  // hold a colon; when none is found that way, the first colon of all is used.
  std::size_t colon = std::string_view::npos;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') {
      quoted = !quoted;
    } else if (line[i] == ':' && !quoted) {
      colon = i;
      break;
    }
  }
  if (colon == std::string_view::npos) colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;

  Property property;
  property.value = line.substr(colon + 1);
  const std::vector<std::string_view> parts = SplitOutsideQuotes(line.substr(0, colon), ';');
  std::string_view name = Trim(parts.front());
  // A group prefix such as "item1.TEL" leaves "TEL"; rfind takes the last dot.
  if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
  property.name = Upper(name);
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::string_view parameter = parts[i];
    const std::size_t equals = parameter.find('=');
    if (equals == std::string_view::npos) {
      // vCard 2.1's bare parameters: a type, or an encoding.
      const std::string bare = Upper(Trim(parameter));
      if (bare == "QUOTED-PRINTABLE" || bare == "BASE64" || bare == "8BIT" || bare == "7BIT") {
        property.encoding = bare;
      } else if (!bare.empty()) {
        property.types.push_back(bare);
      }
      continue;
    }
    const std::string key = Upper(Trim(parameter.substr(0, equals)));
    const std::string_view value = Unquote(parameter.substr(equals + 1));
    // TYPE may list several types separated by commas, each quoted or not; they add to any bare
    // types.
    if (key == "TYPE") {
      for (const std::string_view type : SplitOutsideQuotes(value, ',')) {
        const std::string upper = Upper(Unquote(type));
        if (!upper.empty()) property.types.push_back(upper);
      }
    } else if (key == "ENCODING") {
      property.encoding = Upper(value);
    } else if (key == "CHARSET") {
      property.charset = Upper(value);
    }
  }
  return property;
}

// -1 marks a byte that is not a hex digit.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char u = Upper(c);
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

std::string DecodeQuotedPrintable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // "=" is an escape only with two hex digits after it: "=41" gives "A", while "=4G" or a
    // trailing "=" is kept as it is.
    if (text[i] == '=' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// WINDOWS-1252's characters at 0x80 to 0x9F; 0 where it has none (the byte is taken as ISO 8859-1).
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Each byte becomes one code point: 0x80 to 0x9F through the table where it has an entry, any
// other byte as its own value.
std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    char32_t code = b;
    if (b >= 0x80 && b < 0xA0 && kCp1252High[b - 0x80] != 0) code = kCp1252High[b - 0x80];
    AppendUtf8(out, code);
  }
  return out;
}

// The value's bytes as UTF-8, by its CHARSET; nothing when the charset is unknown and the bytes
// are not UTF-8.
std::optional<std::string> ToUtf8(std::string_view bytes, std::string_view charset) {
  // US-ASCII is read as Latin-1, which covers it. A charset not named here is accepted only when
  // its bytes already are valid UTF-8.
  if (charset.empty() || charset == "UTF-8" || charset == "UTF8") return EightBitToUtf8(bytes);
  if (charset == "ISO-8859-1" || charset == "ISO8859-1" || charset == "LATIN1" || charset == "LATIN-1" ||
      charset == "US-ASCII" || charset == "ASCII") {
    return Latin1ToUtf8(bytes);
  }
  if (charset == "WINDOWS-1252" || charset == "CP1252") return Cp1252ToUtf8(bytes);
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return std::nullopt;
}

// The parts of a structured value (N, ADR, ORG), split at the ";" that are not escaped.
std::vector<std::string> SplitComponents(std::string_view value) {
  // Starts with one empty part, so "" gives one part and "a;;b" three. Escapes keep their
  // backslash, so "\;" stays inside a part for Unescape.
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      parts.back() += value.substr(i, 2);
      ++i;
    } else if (value[i] == ';') {
      parts.emplace_back();
    } else {
      parts.back() += value[i];
    }
  }
  return parts;
}

std::string Unescape(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A backslash at the very end is kept, and an unknown escape keeps both characters: "\x" stays
    // "\x".
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    const char next = value[++i];
    if (next == 'n' || next == 'N') {
      out += '\n';
    } else if (next == ',' || next == ';' || next == '\\' || next == ':') {
      out += next;
    } else {
      out += '\\';
      out += next;
    }
  }
  return out;
}

// No control character is left: a line break becomes `lineBreak`, anything else a blank.
std::string Mend(std::string_view text, std::string_view lineBreak) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // CR LF counts as one break, a lone CR or LF as one each: "a\r\n\rb" with ", " gives "a, , b".
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += lineBreak;
    } else if (IsControl(c)) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

// Empty parts are skipped so no separator doubles: {"", "a", "", "b"} with " " gives "a b".
std::string JoinNonEmpty(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!out.empty()) out += separator;
    out += part;
  }
  return out;
}

// --- Import: one card ---------------------------------------------------------------------------

struct Tel {
  std::vector<std::string> types;
  std::string value;  // unescaped text
};

struct Card {
  // Counts the file's outer cards, for naming a card that has no name.
  std::size_t number = 0;  // from 1
  // Chooses how continuation lines of this card are joined in ImportVCards.
  bool version21 = false;
  std::optional<std::string> fn;
  std::vector<std::string> n;
  std::optional<std::string> org;
  std::vector<Tel> tels;
  std::optional<std::vector<std::string>> adr;
  std::optional<std::string> label;
  std::optional<std::string> note;
  std::string problem;  // set: the contact is skipped for this reason

  void Take(const Property& property) {
    static constexpr std::array<std::string_view, 8> kUsed = {"VERSION", "FN",    "N",    "ORG",
                                                             "TEL",     "ADR",   "LABEL", "NOTE"};
    // Properties not listed are dropped before any decoding, as are binary ones.
    if (std::find(kUsed.begin(), kUsed.end(), property.name) == kUsed.end()) return;
    if (property.encoding == "B" || property.encoding == "BASE64") return;  // no text
    std::string bytes = property.value;
    if (property.encoding == "QUOTED-PRINTABLE") bytes = DecodeQuotedPrintable(bytes);
    const std::optional<std::string> text = ToUtf8(bytes, property.charset);
    if (!text) {
      // Only the first unreadable charset is kept; Mend keeps control characters of the charset
      // name out of the message.
      if (problem.empty()) problem = "its text is in the character set \"" + Mend(property.charset, " ") + "\", which cannot be read";
      return;
    }
    const std::string& name = property.name;
    if (name == "VERSION") {
      // Only a trimmed value of exactly "2.1" sets this, and a later VERSION line replaces it.
      version21 = Trim(*text) == "2.1";
    } else if (name == "FN") {
      // For FN, N, ORG, ADR, LABEL and NOTE the first occurrence wins; every TEL is kept.
      if (!fn) fn = Unescape(*text);
    } else if (name == "N") {
      if (n.empty()) {
        for (const std::string& part : SplitComponents(*text)) n.push_back(Unescape(part));
      }
    } else if (name == "ORG") {
      // Only ORG's first component is kept.
      if (!org) org = Unescape(SplitComponents(*text).front());
    } else if (name == "TEL") {
      tels.push_back({property.types, Unescape(*text)});
    } else if (name == "ADR") {
      if (!adr) {
        adr.emplace();
        for (const std::string& part : SplitComponents(*text)) adr->push_back(Unescape(part));
      }
    } else if (name == "LABEL") {
      if (!label) label = Unescape(*text);
    } else if (name == "NOTE") {
      if (!note) note = Unescape(*text);
    }
  }
};

// The name: FN, else N's parts as a person writes them, else ORG.
std::string NameOf(const Card& card) {
  // An FN that is empty after Mend falls through to N, then ORG; with none of them the name is
  // empty.
  if (card.fn) {
    std::string fn = Mend(*card.fn, " ");
    if (!fn.empty()) return fn;
  }
  if (!card.n.empty()) {
    // family;given;additional;prefix;suffix
    std::vector<std::string> parts;
    // N "F;G;A;P;S" gives "P G A F S"; parts a short N lacks are left out.
    for (const std::size_t i : {3u, 1u, 2u, 0u, 4u}) {
      if (i < card.n.size()) parts.push_back(Mend(card.n[i], " "));
    }
    std::string name = JoinNonEmpty(parts, " ");
    if (!name.empty()) return name;
  }
  return card.org ? Mend(*card.org, " ") : std::string();
}

// The number without its dressing, or nothing when it cannot be dialled; empty when it is empty.
std::optional<std::string> CleanNumber(std::string_view raw) {
  std::string_view text = Trim(raw);
  // A "tel:" prefix in any case is removed, then blanks, tabs, hyphens, dots, parentheses and
  // slashes: " (01) 234-56" gives "0123456".
  if (text.size() >= 4 && Upper(text.substr(0, 4)) == "TEL:") text.remove_prefix(4);
  std::string number;
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '-' || c == '.' || c == '(' || c == ')' || c == '/') continue;
    number += c;
  }
  // An empty number comes back empty so Finish passes over it without skipping the card; anything
  // else must satisfy IsDialableNumber within kMaxNumberFieldLength.
  if (number.empty() || IsDialableNumber(number, kMaxNumberFieldLength)) return number;
  return std::nullopt;
}

struct Finished {
  std::optional<PhoneBookEntry> entry;  // as the store keeps it
  std::string name;                     // for the message
  std::string reason;                   // when skipped
  std::size_t numbersLeftOut = 0;
};

Finished Finish(const Card& card) {
  Finished done;
  PhoneBookEntry entry;
  entry.name = NameOf(card);
  // A card without a name is called by its position, e.g. "card 3".
  done.name = entry.name.empty() ? "card " + std::to_string(card.number) : entry.name;
  // The name is set first so the skip message can still use it.
  if (!card.problem.empty()) {
    done.reason = card.problem;
    return done;
  }

  std::array<std::string*, 3> fields = {&entry.mobile, &entry.home, &entry.office};
  for (const Tel& tel : card.tels) {
    // A fax or pager number is left out, and counted, unless it is also marked CELL, MOBILE or
    // VOICE.
    const bool voice = HasType(tel.types, "CELL") || HasType(tel.types, "MOBILE") || HasType(tel.types, "VOICE");
    if ((HasType(tel.types, "FAX") || HasType(tel.types, "PAGER")) && !voice) {
      ++done.numbersLeftOut;
      continue;
    }
    const std::optional<std::string> number = CleanNumber(tel.value);
    // One number that cannot be dialled skips the whole card.
    if (!number) {
      done.reason = "its number \"" + Mend(Trim(tel.value), " ") + "\" cannot be dialled";
      return done;
    }
    if (number->empty()) continue;
    // Index into fields, 0 Mobile, 1 Home, 2 Office: CELL or MOBILE wins over WORK, WORK over
    // HOME. When the preferred field is taken or no type matches, the first free one is used, so
    // two CELL numbers fill Mobile, then Home.
    int preferred = -1;
    if (HasType(tel.types, "CELL") || HasType(tel.types, "MOBILE")) {
      preferred = 0;
    } else if (HasType(tel.types, "WORK")) {
      preferred = 2;
    } else if (HasType(tel.types, "HOME")) {
      preferred = 1;
    }
    std::string* field = nullptr;
    if (preferred >= 0 && fields[static_cast<std::size_t>(preferred)]->empty()) {
      field = fields[static_cast<std::size_t>(preferred)];
    } else {
      for (std::string* free : fields) {
        if (free->empty()) {
          field = free;
          break;
        }
      }
    }
    if (field) {
      *field = *number;
    } else {
      // Once all three fields are filled, any further number is counted as left out.
      ++done.numbersLeftOut;
    }
  }

  if (card.adr) {
    std::vector<std::string> parts;
    // Line breaks inside an address part become ", " too, and empty parts are dropped.
    for (const std::string& part : *card.adr) parts.push_back(Mend(part, ", "));
    entry.address = JoinNonEmpty(parts, ", ");
  }
  // LABEL is used only when ADR gave no address text.
  if (entry.address.empty() && card.label) entry.address = Mend(*card.label, ", ");
  if (card.note) entry.remark = Mend(*card.note, " ");

  // Compared with a default entry, so a card from which nothing was kept is skipped.
  if (entry == PhoneBookEntry{}) {
    done.reason = "it holds no name, number, address or note";
    return done;
  }
  // The check runs on the stored form; any result other than Ok is reported with the length
  // message.
  entry = StoredEntry(std::move(entry));
  if (CheckEntry(entry) != EntryCheck::Ok) {
    done.reason = "it is longer than a contact can be (" + std::to_string(kMaxRecordLength) + " bytes)";
    return done;
  }
  done.entry = std::move(entry);
  return done;
}


// Whether a line's property is quoted-printable, from the part before its first colon.
bool IsQuotedPrintableLine(std::string_view line) {
  // Both "ENCODING=QUOTED-PRINTABLE" and 2.1's bare parameter match; a line without a colon is
  // searched whole.
  const std::size_t colon = line.find(':');
  return Upper(line.substr(0, colon)).find("QUOTED-PRINTABLE") != std::string::npos;
}

}  // namespace

std::string ExportVCards(const std::vector<PhoneBookEntry>& contacts) {
  std::string out;
  for (const PhoneBookEntry& contact : contacts) {
    // The same escaped name goes into FN and into N's first component, with four empty ones after
    // it.
    const std::string name = TextValue(contact.name, true);
    AppendLine(out, "BEGIN:VCARD");
    AppendLine(out, "VERSION:3.0");
    AppendLine(out, "FN:" + name);
    AppendLine(out, "N:" + name + ";;;;");
    // The CELL, HOME and WORK types written here are the ones Finish reads back into Mobile, Home
    // and Office.
    const std::pair<std::string_view, const std::string*> numbers[] = {
        {"CELL", &contact.mobile}, {"HOME", &contact.home}, {"WORK", &contact.office}};
    for (const auto& [type, number] : numbers) {
      if (!number->empty()) AppendLine(out, "TEL;TYPE=" + std::string(type) + ":" + TextValue(*number, false));
    }
    // The address goes into ADR's third component, with the other six empty; import joins the
    // non-empty ones again.
    if (!contact.address.empty()) AppendLine(out, "ADR:;;" + TextValue(contact.address, true) + ";;;;");
    if (!contact.remark.empty()) AppendLine(out, "NOTE:" + TextValue(contact.remark, false));
    AppendLine(out, "END:VCARD");
  }
  return out;
}

VCardImport ImportVCards(std::string_view file, const std::vector<PhoneBookEntry>& existing) {
  if (file.starts_with(kUtf8Bom)) file.remove_prefix(kUtf8Bom.size());
  VCardImport result;
  // Name and Mobile of the contacts there are: the list's and those taken from the file so far.
  std::set<std::pair<std::string, std::string>> known;
  for (const PhoneBookEntry& entry : existing) known.emplace(entry.name, entry.mobile);
  std::optional<Card> card;
  int depth = 0;  // cards inside cards (2.1's AGENT) are read past

  // An imported entry joins known, so a second copy within the same file is also counted as a
  // duplicate.
  const auto finish = [&](const Card& done) {
    Finished finished = Finish(done);
    result.numbersLeftOut += finished.numbersLeftOut;
    if (!finished.entry) {
      result.skipped.push_back({std::move(finished.name), std::move(finished.reason)});
      return;
    }
    if (!known.emplace(finished.entry->name, finished.entry->mobile).second) {
      ++result.duplicates;
      return;
    }
    result.contacts.push_back(std::move(*finished.entry));
  };

  const auto process = [&](std::string_view line) {
    const std::optional<Property> property = ParseProperty(line);
    if (!property) return;
    const bool isCard = Upper(Trim(property->value)) == "VCARD";
    if (property->name == "BEGIN" && isCard) {
      // Only the outermost BEGIN starts and numbers a card; nested ones only deepen.
      if (depth++ == 0) {
        card.emplace();
        card->number = ++result.cards;
      }
    } else if (property->name == "END" && isCard) {
      // An END with no open card is passed over, since depth stays 0.
      if (depth > 0 && --depth == 0) {
        finish(*card);
        card.reset();
      }
    } else if (depth == 1) {
      // Only properties at depth 1 reach Take, so those of nested cards and those outside any card
      // are dropped.
      card->Take(*property);
    }
  };

  // Physical lines end at CR LF, LF or CR; a logical line goes on over continuation lines (a blank
  // or tab in front) and over quoted-printable soft line breaks (a "=" at its end).
  std::string logical;
  bool haveLogical = false;
  bool quotedPrintable = false;
  while (!file.empty()) {
    // A CR LF pair is consumed as one line end, a lone CR or LF as one each.
    const std::size_t end = file.find_first_of("\r\n");
    const std::string_view line = file.substr(0, end);
    if (end == std::string_view::npos) {
      file = {};
    } else {
      file.remove_prefix(end + (file.substr(end, 2) == "\r\n" ? 2 : 1));
    }
    if (haveLogical) {
      // A soft break drops its "=" and appends the next physical line whole.
      if (quotedPrintable && logical.ends_with('=')) {
        logical.pop_back();
        logical += line;
        continue;
      }
      if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
        // A 2.1 card keeps the continuation's leading blank; any other card drops that one
        // character.
        logical += (card && card->version21) ? line : line.substr(1);
        continue;
      }
      // A line that continues nothing closes the previous logical line, which is processed only
      // now.
      process(logical);
    }
    logical = line;
    haveLogical = true;
    // Decided from the logical line's first physical line alone.
    quotedPrintable = IsQuotedPrintableLine(line);
  }
  // The last logical line has no following line to close it.
  if (haveLogical) process(logical);
  // A card still open at the end is reported as skipped and never finished.
  if (card) {
    result.skipped.push_back({NameOf(*card).empty() ? "card " + std::to_string(card->number) : NameOf(*card),
                              "the file ends inside it"});
  }
  return result;
}

std::string ImportSummary(const VCardImport& result) {
  // cards counts outer BEGIN lines, so a file whose cards were all skipped or duplicates still
  // gets the fuller message.
  if (result.cards == 0) return "The file holds no contact in vCard form.";
  const auto count = [](std::size_t n, std::string_view one, std::string_view many) {
    return n == 1 ? "1 " + std::string(one) : std::to_string(n) + " " + std::string(many);
  };
  std::string text = result.contacts.empty()
                         ? "No contact was imported."
                         : count(result.contacts.size(), "contact was imported.", "contacts were imported.");
  if (result.duplicates > 0) {
    text += " " + count(result.duplicates, "contact was", "contacts were") +
            " already in the phonebook, with the same Name and Mobile, and " +
            (result.duplicates == 1 ? "was" : "were") + " skipped.";
  }
  if (!result.skipped.empty()) {
    // At most ten skipped cards are named: 13 give ten names and "; and 3 more".
    constexpr std::size_t kListed = 10;
    text += " " + count(result.skipped.size(), "contact was", "contacts were") + " skipped: ";
    for (std::size_t i = 0; i < result.skipped.size() && i < kListed; ++i) {
      text += (i ? "; \"" : "\"") + result.skipped[i].name + "\" (" + result.skipped[i].reason + ")";
    }
    if (result.skipped.size() > kListed) text += "; and " + std::to_string(result.skipped.size() - kListed) + " more";
    text += ".";
  }
  if (result.numbersLeftOut > 0) {
    text += " " + count(result.numbersLeftOut, "number was", "numbers were") +
            " left out: a contact keeps one Mobile, one Home and one Office number, and no fax or pager.";
  }
  return text;
}

}  // namespace orvik
