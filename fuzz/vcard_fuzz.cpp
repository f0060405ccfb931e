// Feeds arbitrary files to the vCard import: it must never crash, every contact it takes must be
// one the store keeps as it is (no comma in Name or Address, no control character, numbers that
// can be dialled, UTF-8, a record that fits its block), and exporting what it took and importing
// that again must give the same contacts.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "CommandBuilder.h"
#include "PhoneBookRules.h"
#include "PhoneBookStore.h"
#include "Utf8.h"
#include "VCard.h"

namespace {

bool HasControl(const std::string& text) {
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7f) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  const orvik::VCardImport result = orvik::ImportVCards(file, {});
  (void)orvik::ImportSummary(result);

  for (const orvik::PhoneBookEntry& contact : result.contacts) {
    if (orvik::CheckEntry(contact) != orvik::EntryCheck::Ok) std::abort();
    if (contact.name.find(',') != std::string::npos || contact.address.find(',') != std::string::npos) std::abort();
    for (const std::string* field :
         {&contact.name, &contact.mobile, &contact.home, &contact.office, &contact.address, &contact.remark}) {
      if (HasControl(*field) || !orvik::IsValidUtf8(*field)) std::abort();
    }
    for (const std::string* number : {&contact.mobile, &contact.home, &contact.office}) {
      if (!number->empty() && !orvik::IsDialableNumber(*number, orvik::kMaxNumberFieldLength)) std::abort();
    }
  }

  const orvik::VCardImport again = orvik::ImportVCards(orvik::ExportVCards(result.contacts), {});
  if (again.contacts != result.contacts || again.duplicates != 0 || !again.skipped.empty() ||
      again.numbersLeftOut != 0) {
    std::abort();
  }
  return 0;
}
