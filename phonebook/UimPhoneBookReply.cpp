// The card's phonebook listing and its result line (kept apart from the card work, whose
// coroutines build without the fuzzer's coverage).
#include <string>

#include "CommandBuilder.h"
#include "UimPhoneBook.h"

namespace orvik {
namespace {

constexpr std::string_view kListingTag = "+RUIMPB:";
constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

std::vector<CardEntry> ParseUimPhoneBookReply(std::string_view text) {
  std::vector<CardEntry> entries;
  for (std::size_t at = text.find(kListingTag); at != std::string_view::npos;) {
    const std::size_t end = text.find(kLineEnd, at);
    if (end == std::string_view::npos) break;  // the last line was cut short
    const std::string_view line = text.substr(at + kListingTag.size(), end - at - kListingTag.size());
    const std::size_t c1 = line.find(',');
    const std::size_t c2 = c1 == std::string_view::npos ? c1 : line.find(',', c1 + 1);
    const std::size_t c3 = c2 == std::string_view::npos ? c2 : line.find(',', c2 + 1);
    if (c3 != std::string_view::npos) {
      const std::string_view index = line.substr(c1 + 1, c2 - c1 - 1);
      std::string_view name = line.substr(c3 + 1);
      while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
      if (IsIndexField(index)) {
        entries.push_back({std::string(name), std::string(line.substr(c2 + 1, c3 - c2 - 1)), std::string(index)});
      }
    }
    // The next entry starts on a later line: a "+RUIMPB:" inside this line's name is no entry.
    at = text.find(kListingTag, end);
  }
  return entries;
}

bool UimCommandSucceeded(std::string_view replyText) { return replyText.ends_with("\r\nOK\r\n"); }

}  // namespace orvik
