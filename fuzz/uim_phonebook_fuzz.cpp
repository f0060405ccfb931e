// Feeds arbitrary card output to the reader of the card's phonebook listing: it must never crash,
// every entry must have an index of digits, a name without trailing blanks and fields without a
// line end, and the listing written back from the entries must read as the same entries.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "CommandBuilder.h"
#include "UimPhoneBook.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  const std::vector<orvik::CardEntry> entries = orvik::ParseUimPhoneBookReply(reply);

  std::size_t lines = 0;
  for (std::size_t at = reply.find("+RUIMPB:"); at != std::string_view::npos; at = reply.find("+RUIMPB:", at + 1)) ++lines;
  if (entries.size() > lines) std::abort();

  std::string listing = "AT+RUIMPB=8\r";
  for (const orvik::CardEntry& entry : entries) {
    if (!orvik::IsIndexField(entry.index)) std::abort();
    if (!entry.name.empty() && entry.name.back() == ' ') std::abort();
    for (const std::string* field : {&entry.name, &entry.number}) {
      if (field->find("\r\n") != std::string::npos) std::abort();
    }
    if (entry.number.find(',') != std::string::npos) std::abort();
    listing += "\r\n+RUIMPB: 8," + entry.index + "," + entry.number + "," + entry.name + "\r\n";
  }
  listing += "\r\nOK\r\n";
  if (orvik::ParseUimPhoneBookReply(listing) != entries) std::abort();
  if (!orvik::UimCommandSucceeded(listing)) std::abort();
  return 0;
}
