// Feeds arbitrary phonebook records (one a line) to the record splitter and the name index: a
// split must join back to the same fields, and the index must answer as the plain scan does for
// every field taken as a number, whatever bytes the numbers hold.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "PhoneBookStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<orvik::PhoneBookEntry> entries;
  while (!input.empty()) {
    const std::size_t end = input.find('\n');
    const std::string_view record = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);

    const orvik::PhoneBookEntry entry = orvik::SplitEntry(record);
    if (orvik::SplitEntry(orvik::JoinEntry(entry)) != entry) std::abort();
    if (entry.name.find(',') != std::string::npos || entry.address.find(',') != std::string::npos) std::abort();
    entries.push_back(entry);
  }

  // The store is never loaded: its card list alone feeds the index.
  orvik::PhoneBookStore store("/nonexistent-folder");
  std::vector<orvik::CardEntry> card;
  for (const orvik::PhoneBookEntry& entry : entries) {
    card.push_back({entry.name, entry.mobile, "1"});
    card.push_back({entry.name + "/home", entry.home, "2"});
  }
  store.SetCardEntries(card);
  for (const orvik::PhoneBookEntry& entry : entries) {
    for (const std::string* query : {&entry.name, &entry.mobile, &entry.home, &entry.office, &entry.remark}) {
      if (store.LookupName(*query) != orvik::LookupNameByScan({}, card, *query)) std::abort();
    }
  }
  return 0;
}
