// Feeds arbitrary replies to the message reader, as the card (or a remote sender through it) could
// send them: nothing may crash, and whatever comes out is storable and splits back into the same
// fields, whatever the text holds.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "MessageReply.h"
#include "RecordFile.h"
#include "SmsPacket.h"
#include "SmsStore.h"
#include "Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> raw(data, size);
  const auto message = orvik::ParseMessageReply(raw);
  if (message) {
    if (!orvik::IsValidUtf8(message->text) || message->sender.find("<=>") != std::string::npos) std::abort();
    const std::string stored = orvik::JoinStoredRecord(message->date, message->sender, message->text);
    const orvik::SmsFields fields = orvik::SplitStoredRecord(stored);
    if (fields.text != message->text || fields.number != message->sender) std::abort();
    const std::string card = orvik::JoinCardRecord(message->date, message->sender, message->text, 255);
    const orvik::SmsFields cardFields = orvik::SplitCardRecord(card);
    if (cardFields.index != "255" || cardFields.text != message->text) std::abort();
    if (orvik::CheckRecord(card) != orvik::RecordCheck::Ok) std::abort();
  }
  // The same bytes as a text to send: the segments put back together are the text.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string joined;
  for (const std::string& segment : orvik::SplitIntoSegments(text)) {
    if (segment.empty() || segment.size() > orvik::kSegmentBytes) std::abort();
    joined += segment;
  }
  if (joined != text) std::abort();
  return 0;
}
