/*
 * Keeps the computer contacts in memory alongside their record texts in a RecordFile, and answers
 * name lookups by number from a sorted suffix index. Every change of the computer list first
 * builds or checks the new records, hands them to file_, and only then replaces contacts_, marks
 * the index stale and saves; a refused check or assignment leaves both lists as they were. Edit,
 * Remove, RemoveSeveral and RemoveAll go through Commit with whole new lists, while Add and
 * AddMany append. LookupName rebuilds the index lazily from contacts_ and card_, whose strings the
 * index views, so any change of either list must set indexStale_.
 */
#include "PhoneBookStore.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "CommandBuilder.h"

namespace orvik {
namespace {

constexpr std::size_t kFieldCount = 6;

// Each comma becomes the three bytes of kStoredComma, none of which is a comma, so applying this
// again to stored text changes nothing; that lets Add pass an already stored entry to JoinEntry.
std::string ReplaceCommas(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == ',') {
      out += kStoredComma;
    } else {
      out += c;
    }
  }
  return out;
}

bool Contains(std::string_view field, std::string_view number) {
  return field.find(number) != std::string_view::npos;
}

// Orders suffixes against a number by their first number.size() bytes, so that the suffixes that
// begin with the number compare equal to it.
struct PrefixOrder {
  // Comparing only the first number.size() bytes makes every suffix that starts with the number
  // equal to it, so equal_range finds them as one run: with number "12", suffix "123" compares
  // equal and "13" compares greater.
  template <typename Suffix>
  bool operator()(const Suffix& suffix, std::string_view number) const {
    return suffix.text.substr(0, number.size()) < number;
  }
  template <typename Suffix>
  bool operator()(std::string_view number, const Suffix& suffix) const {
    return number < suffix.text.substr(0, number.size());
  }
};

// The first eight bytes of a suffix, padded with zeros, as one number: where two keys differ, they
// order as the texts do (a shorter text that is a prefix of a longer one sorts first).
std::uint64_t SortKey(std::string_view text) {
  // Bytes are packed with the first one most significant, so numeric order follows text order;
  // "12" gives 0x3132000000000000.
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    key = (key << 8) | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
  }
  return key;
}

}  // namespace

PhoneBookEntry StoredEntry(PhoneBookEntry entry) {
  entry.name = ReplaceCommas(std::move(entry.name));
  entry.address = ReplaceCommas(std::move(entry.address));
  return entry;
}

std::string JoinEntry(const PhoneBookEntry& entry) {
  // StoredEntry runs here too, so a caller may pass a contact as it was typed.
  const PhoneBookEntry stored = StoredEntry(entry);
  std::string record;
  // Five fields are each followed by a comma, then the Remark with no separator after it: name "a"
  // and mobile "1" alone give "a,1,,,,".
  for (const std::string* field :
       {&stored.name, &stored.mobile, &stored.home, &stored.office, &stored.address}) {
    record += *field;
    record += ',';
  }
  record += stored.remark;
  return record;
}

PhoneBookEntry SplitEntry(std::string_view record) {
  PhoneBookEntry entry;
  std::string* fields[kFieldCount] = {&entry.name,   &entry.mobile,  &entry.home,
                                      &entry.office, &entry.address, &entry.remark};
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    // The sixth field never looks for a comma, so the Remark takes the rest: "a,1,,,,r,s" gives
    // Remark "r,s". A record with fewer commas stops early and leaves the later fields empty.
    const std::size_t comma = i + 1 < kFieldCount ? record.find(',') : std::string_view::npos;
    if (comma == std::string_view::npos) {
      *fields[i] = record;
      break;
    }
    *fields[i] = record.substr(0, comma);
    record.remove_prefix(comma + 1);
  }
  return entry;
}

PhoneBookEntry HistoryEntry(std::string name, std::string number) {
  PhoneBookEntry entry;
  entry.name = std::move(name);
  entry.mobile = std::move(number);
  // With this Remark the joined record ends in ",,,,0,".
  entry.remark = "0,";
  return entry;
}

bool IsContactNumber(std::string_view number) { return number.empty() || IsNumberField(number); }

EntryCheck CheckEntry(const PhoneBookEntry& entry) {
  if (!IsContactNumber(entry.mobile) || !IsContactNumber(entry.home) || !IsContactNumber(entry.office)) {
    return EntryCheck::BadNumber;
  }
  // The numbers are tested first, so BadNumber wins over a length or zero-byte problem.
  switch (CheckRecord(JoinEntry(entry))) {
    case RecordCheck::Ok:
      return EntryCheck::Ok;
    case RecordCheck::TooLong:
      return EntryCheck::TooLong;
    case RecordCheck::HoldsNul:
      return EntryCheck::HoldsNul;
  }
  return EntryCheck::HoldsNul;
}

// Gives the same answer as LookupName by a linear pass; the lists are visited in the order the
// index numbers its owners.
std::string LookupNameByScan(const std::vector<PhoneBookEntry>& contacts, const std::vector<CardEntry>& card,
                             std::string_view number) {
  if (number.empty()) return std::string(kUnknownName);
  for (const PhoneBookEntry& entry : contacts) {
    if (Contains(entry.mobile, number) || Contains(entry.home, number) || Contains(entry.office, number)) {
      return entry.name;
    }
  }
  for (const CardEntry& entry : card) {
    if (Contains(entry.number, number)) return entry.name;
  }
  return std::string(kUnknownName);
}

PhoneBookStore::PhoneBookStore(const std::string& dataFolder)
    : stored_(!dataFolder.empty()),
      file_(stored_ ? dataFolder + "/" + std::string(kPhoneBookFileName) : std::string()) {}

SaveResult PhoneBookStore::SaveFile() {
  // Without a data folder nothing is written and a default SaveResult is returned.
  if (!stored_) return {};
  return file_.Save();
}

RecordLoad::Status PhoneBookStore::Load() {
  if (!stored_) return RecordLoad::Status::Missing;
  const RecordLoad::Status status = file_.Load();
  // contacts_ is rebuilt from whatever records file_ holds after the load, whatever the status.
  contacts_.clear();
  contacts_.reserve(file_.Records().size());
  for (const std::string& record : file_.Records()) contacts_.push_back(SplitEntry(record));
  indexStale_ = true;
  return status;
}

PhoneBookChange PhoneBookStore::Commit(std::vector<std::string> records, std::vector<PhoneBookEntry> contacts) {
  PhoneBookChange change;
  // Records read from the file may not fit a block (a block without its zero byte); the record
  // store refuses such a list whole, and then nothing changes.
  if (file_.Assign(std::move(records)) != RecordCheck::Ok) {
    change.check = EntryCheck::TooLong;
    return change;
  }
  contacts_ = std::move(contacts);
  indexStale_ = true;
  // The save runs after the in-memory change, so a failed save shows in change.save while the
  // change stays.
  change.save = SaveFile();
  return change;
}

PhoneBookChange PhoneBookStore::Add(PhoneBookEntry entry) {
  PhoneBookChange change;
  change.check = CheckEntry(entry);
  if (change.check != EntryCheck::Ok) return change;
  // contacts_ keeps the stored form, so Contacts() shows kStoredComma where a comma was typed.
  entry = StoredEntry(std::move(entry));
  const RecordCheck appended = file_.Append(JoinEntry(entry));
  if (appended != RecordCheck::Ok) {
    change.check = appended == RecordCheck::TooLong ? EntryCheck::TooLong : EntryCheck::HoldsNul;
    return change;
  }
  contacts_.push_back(std::move(entry));
  indexStale_ = true;
  change.save = SaveFile();
  return change;
}

PhoneBookChange PhoneBookStore::AddMany(std::vector<PhoneBookEntry> entries) {
  PhoneBookChange change;
  std::vector<std::string> records;
  // Every entry and its record are checked before anything is appended; the first failure returns
  // at once with that entry's check and the list untouched.
  for (PhoneBookEntry& entry : entries) {
    change.check = CheckEntry(entry);
    if (change.check == EntryCheck::Ok) {
      entry = StoredEntry(std::move(entry));
      records.push_back(JoinEntry(entry));
      switch (CheckRecord(records.back())) {
        case RecordCheck::Ok:
          break;
        case RecordCheck::TooLong:
          change.check = EntryCheck::TooLong;
          break;
        case RecordCheck::HoldsNul:
          change.check = EntryCheck::HoldsNul;
          break;
      }
    }
    if (change.check != EntryCheck::Ok) return change;  // all or nothing
  }
  // An empty batch returns Ok without saving.
  if (entries.empty()) return change;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    file_.Append(std::move(records[i]));
    contacts_.push_back(std::move(entries[i]));
  }
  indexStale_ = true;
  change.save = SaveFile();
  return change;
}

PhoneBookChange PhoneBookStore::Edit(std::size_t position, PhoneBookEntry entry) {
  PhoneBookChange change;
  if (position >= contacts_.size()) {
    change.check = EntryCheck::NoSuchEntry;
    return change;
  }
  change.check = CheckEntry(entry);
  if (change.check != EntryCheck::Ok) return change;
  entry = StoredEntry(std::move(entry));
  // Copies are edited so that a refused Commit leaves the real lists untouched.
  std::vector<std::string> records = file_.Records();
  std::vector<PhoneBookEntry> contacts = contacts_;
  records[position] = JoinEntry(entry);
  contacts[position] = std::move(entry);
  return Commit(std::move(records), std::move(contacts));
}

PhoneBookChange PhoneBookStore::Remove(std::size_t position) {
  if (position >= contacts_.size()) return PhoneBookChange{EntryCheck::NoSuchEntry, {}};
  std::vector<std::string> records = file_.Records();
  std::vector<PhoneBookEntry> contacts = contacts_;
  records.erase(records.begin() + static_cast<std::ptrdiff_t>(position));
  contacts.erase(contacts.begin() + static_cast<std::ptrdiff_t>(position));
  return Commit(std::move(records), std::move(contacts));
}

PhoneBookChange PhoneBookStore::RemoveSeveral(const std::vector<std::size_t>& positions) {
  // Marking positions in a vector of flags makes repeats count once and their order irrelevant;
  // every position is checked before any list is built.
  std::vector<bool> removed(contacts_.size(), false);
  for (const std::size_t position : positions) {
    if (position >= contacts_.size()) return PhoneBookChange{EntryCheck::NoSuchEntry, {}};
    removed[position] = true;
  }
  std::vector<std::string> records;
  std::vector<PhoneBookEntry> contacts;
  for (std::size_t i = 0; i < contacts_.size(); ++i) {
    if (removed[i]) continue;
    records.push_back(file_.Records()[i]);
    contacts.push_back(contacts_[i]);
  }
  return Commit(std::move(records), std::move(contacts));
}

PhoneBookChange PhoneBookStore::RemoveAll() { return Commit({}, {}); }

SaveResult PhoneBookStore::Save() { return SaveFile(); }

void PhoneBookStore::SetCardEntries(std::vector<CardEntry> entries) {
  card_ = std::move(entries);
  indexStale_ = true;
}

void PhoneBookStore::BuildIndex() const {
  suffixes_.clear();
  std::size_t total = 0;
  for (const PhoneBookEntry& entry : contacts_) total += entry.mobile.size() + entry.home.size() + entry.office.size();
  for (const CardEntry& entry : card_) total += entry.number.size();
  suffixes_.reserve(total);
  // Each start offset of a number yields one suffix: "123" gives "123", "23" and "3", and an empty
  // number gives none. Each view points into contacts_ or card_, so those strings must stay
  // unchanged until the next rebuild.
  const auto addSuffixes = [this](std::string_view number, std::uint32_t owner) {
    for (std::size_t start = 0; start < number.size(); ++start) {
      const std::string_view text = number.substr(start);
      suffixes_.push_back({SortKey(text), text, owner});
    }
  };
  // Owners number the computer contacts from 0 in list order, then the card entries after them, so
  // the smallest owner is the contact the lookup rule prefers.
  std::uint32_t owner = 0;
  for (const PhoneBookEntry& entry : contacts_) {
    addSuffixes(entry.mobile, owner);
    addSuffixes(entry.home, owner);
    addSuffixes(entry.office, owner);
    ++owner;
  }
  for (const CardEntry& entry : card_) addSuffixes(entry.number, owner++);
  // Equal suffixes may come in any order: the range minimum does not care.
  std::sort(suffixes_.begin(), suffixes_.end(), [](const Suffix& a, const Suffix& b) {
    // Keys tie when the first eight bytes match, and only then is the full text compared.
    return a.key != b.key ? a.key < b.key : a.text < b.text;
  });

  const std::size_t n = suffixes_.size();
  // Leaf i sits at n+i and each inner node i holds the minimum of nodes 2i and 2i+1; node 0 is
  // left unused. With no suffixes the tree is empty.
  minTree_.assign(2 * n, std::numeric_limits<std::uint32_t>::max());
  for (std::size_t i = 0; i < n; ++i) minTree_[n + i] = suffixes_[i].owner;
  for (std::size_t i = n; i-- > 1;) minTree_[i] = std::min(minTree_[2 * i], minTree_[2 * i + 1]);
  indexStale_ = false;
}

std::string PhoneBookStore::LookupName(std::string_view number) const {
  if (number.empty()) return std::string(kUnknownName);
  if (indexStale_) BuildIndex();

  // The suffixes that begin with the number are one run of the sorted list; the first contact
  // among their owners is the answer.
  const auto [first, last] = std::equal_range(suffixes_.begin(), suffixes_.end(), number, PrefixOrder{});
  if (first == last) return std::string(kUnknownName);

  const std::size_t n = suffixes_.size();
  std::uint32_t best = std::numeric_limits<std::uint32_t>::max();
  // The half-open leaf range [lo,hi) climbs one level per step, and an odd lo or an odd hi is a
  // node alone at its edge that is folded in. For n=5 and run [1,3): lo=6, hi=8, then 3 and 4,
  // taking node 3, the minimum of leaves 1 and 2.
  for (std::size_t lo = static_cast<std::size_t>(first - suffixes_.begin()) + n,
                   hi = static_cast<std::size_t>(last - suffixes_.begin()) + n;
       lo < hi; lo /= 2, hi /= 2) {
    if (lo & 1) best = std::min(best, minTree_[lo++]);
    if (hi & 1) best = std::min(best, minTree_[--hi]);
  }
  // Owners below contacts_.size() are computer contacts; the rest index card_ once that count is
  // subtracted.
  if (best < contacts_.size()) return contacts_[best].name;
  return card_[best - contacts_.size()].name;
}

}  // namespace orvik
