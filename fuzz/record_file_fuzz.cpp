// Feeds arbitrary file contents to the record reader: it must never crash or overrun, must give
// one record per 1024-byte block (the last may be short), each the block's bytes up to its first
// zero byte; and records that fit a block must write back to blocks that read the same.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "RecordFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using orvik::kRecordBlockSize;
  const std::vector<std::string> records = orvik::ParseRecordBlocks({data, size});
  if (records.size() != (size + kRecordBlockSize - 1) / kRecordBlockSize) std::abort();

  bool allFit = true;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::string& record = records[i];
    const std::uint8_t* block = data + i * kRecordBlockSize;
    const std::size_t blockSize = std::min(kRecordBlockSize, size - i * kRecordBlockSize);
    if (record.size() > blockSize) std::abort();
    if (std::memcmp(record.data(), block, record.size()) != 0) std::abort();
    if (record.size() < blockSize && block[record.size()] != 0) std::abort();  // ends at the first zero
    if (record.find('\0') != std::string::npos) std::abort();
    allFit = allFit && orvik::CheckRecord(record) == orvik::RecordCheck::Ok;
  }

  const std::optional<std::string> encoded = orvik::EncodeRecordBlocks(records);
  if (encoded.has_value() != allFit) std::abort();
  if (encoded) {
    if (encoded->size() != records.size() * kRecordBlockSize) std::abort();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(encoded->data());
    if (orvik::ParseRecordBlocks({bytes, encoded->size()}) != records) std::abort();
  }
  return 0;
}
