// Feeds arbitrary record texts to the usage readers: they must never crash or overflow, must keep
// every figure in range, and a record built from what was read must read back the same figures.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "UsageRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const orvik::ConnectionRecord record = orvik::ParseConnectionRecord(text);
  const orvik::ConnectionUsage& usage = record.usage;
  if (usage.seconds < 0 || usage.seconds > 99 * 3600 + 99 * 60 + 99) std::abort();
  if (usage.received < 0 || usage.sent < 0 || record.month < 0 || record.month > 12) std::abort();

  const orvik::ConnectionRecord again =
      orvik::ParseConnectionRecord(orvik::BuildConnectionRecord(usage, record.month));
  if (again.usage.seconds != usage.seconds % 86400 || again.usage.received != usage.received ||
      again.usage.sent != usage.sent || again.month != record.month) {
    std::abort();
  }

  // Every line a record: the sums and the months stay in range.
  std::vector<std::string> records;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    records.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  for (int month = 1; month <= 12; ++month) {
    const orvik::UsageSums sums = orvik::SumConnectionRecords(records, month);
    if (sums.total.received < sums.thisMonth.received || sums.total.sent < sums.lastMonth.sent) std::abort();
    for (const orvik::MonthUsage& m : orvik::UsageByMonth(records, month)) {
      if (m.month < 1 || m.month > 12 || m.Total() < 0) std::abort();
    }
  }

  const orvik::VoiceUsage voice = orvik::ParseVoiceRecord(text);
  if (const auto built = orvik::BuildVoiceRecord(voice)) {
    if (orvik::ParseVoiceRecord(*built) != voice) std::abort();
  }
  const orvik::UsageSums sums = orvik::SumConnectionRecords(records, 1);
  if (orvik::FormatTimeSum(sums.total.seconds).empty() || orvik::FormatDataAmount(sums.total.received).empty()) {
    std::abort();
  }
  return 0;
}
