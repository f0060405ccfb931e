// Feeds arbitrary card output to the framer: it must never crash or overrun, every unit must be
// well formed, and its decisions must match the completeness rule applied to the whole unit.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "Log.h"
#include "ReplyFramer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    orvik::SetLogSink([](std::string_view) {});
    return true;
  }();
  (void)quiet;

  std::size_t units = 0;
  orvik::ReplyFramer framer([&units](std::unique_ptr<orvik::ModemResponse> unit) {
    ++units;
    if (unit->length != unit->data.size() || unit->data.back() != 0 ||
        unit->text.size() > unit->length - 1) {
      std::abort();
    }
    const orvik::ReplyBytes copy = orvik::MakeByteCopy(unit->bytes());
    if (copy.length > orvik::kByteCopySize) std::abort();
  });

  // The oracle rescans, so only check agreement on inputs of modest size.
  const bool check = size <= 4096;
  std::string unit;  // the raw bytes of the unit being framed, zero bytes included
  for (std::size_t i = 0; i < size; ++i) {
    const bool completed = framer.Feed(data[i]);
    if (!check) continue;
    unit.push_back(static_cast<char>(data[i]));
    const bool expected = orvik::IsCompleteUnit(unit);
    if (completed != expected && unit.size() < orvik::kAccumulatorSize) std::abort();
    if (completed || framer.pending() == 0) unit.clear();
  }
  if (framer.pending() >= orvik::kAccumulatorSize) std::abort();
  return 0;
}
