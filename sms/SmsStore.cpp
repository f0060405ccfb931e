/*
 * Splits records of the "date<=>number<=>text" layouts into fields and joins fields back into
 * records. SmsStores holds the received and sent lists, backed by record files, plus the card
 * list, which lives in memory only. Every add or remove on a file-backed list saves that file at
 * once through Save. Save resets lastSaveError_ on each attempt, so the error always belongs to
 * the latest change. With no data directory, nothing is loaded or written and every save counts as
 * done.
 */
#include "SmsStore.h"

#include <algorithm>

#include "Log.h"

namespace orvik {
namespace {

bool IsDigits(std::string_view text) {
  // Empty text is not digits, so a record ending in "<=>" gets no index.
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The text before the first separator, and the rest after it (nothing when there is none).
std::pair<std::string_view, std::optional<std::string_view>> Cut(std::string_view text) {
  // "a<=>b<=>c" cuts into "a" and "b<=>c"; "abc" gives "abc" and no rest.
  const std::size_t at = text.find(kSmsSeparator);
  if (at == std::string_view::npos) return {text, std::nullopt};
  return {text.substr(0, at), text.substr(at + kSmsSeparator.size())};
}

}  // namespace

SmsFields SplitStoredRecord(std::string_view record) {
  SmsFields fields;
  const auto [date, afterDate] = Cut(record);
  fields.date = date;
  // A record without a separator becomes a date alone, and "d<=>n" gives an empty text.
  if (!afterDate) return fields;
  const auto [number, text] = Cut(*afterDate);
  fields.number = number;
  if (text) fields.text = *text;
  return fields;
}

SmsFields SplitCardRecord(std::string_view record) {
  SmsFields fields = SplitStoredRecord(record);
  // The index is searched from the end: "d<=>n<=>hi<=>7" gives text "hi" and index "7".
  // "d<=>n<=>a<=>b" has the non-digit tail "b", so the text stays "a<=>b".
  const std::size_t last = fields.text.rfind(kSmsSeparator);
  if (last == std::string::npos) return fields;
  const std::string_view index = std::string_view(fields.text).substr(last + kSmsSeparator.size());
  if (!IsDigits(index)) return fields;
  fields.index = index;
  fields.text.resize(last);
  return fields;
}

SmsFields SplitRecord(SmsView view, std::string_view record) {
  return view == SmsView::Uim ? SplitCardRecord(record) : SplitStoredRecord(record);
}

std::string JoinStoredRecord(std::string_view date, std::string_view number, std::string_view text) {
  std::string record;
  record.reserve(date.size() + number.size() + text.size() + 2 * kSmsSeparator.size());
  record.append(date).append(kSmsSeparator).append(number).append(kSmsSeparator).append(text);
  return record;
}

std::string JoinCardRecord(std::string_view date, std::string_view number, std::string_view text, int index) {
  return JoinStoredRecord(date, number, text).append(kSmsSeparator).append(std::to_string(index));
}

SmsStores::SmsStores(const std::string& dataDir)
    : stored_(!dataDir.empty()),
      received_(stored_ ? dataDir + "/" + std::string(kReceivedFileName) : std::string()),
      sent_(stored_ ? dataDir + "/" + std::string(kSentFileName) : std::string()) {}

void SmsStores::Load() {
  if (!stored_) return;
  received_.Load();
  sent_.Load();
}

const std::vector<std::string>& SmsStores::Records(SmsView view) const {
  switch (view) {
    case SmsView::Received:
      return received_.Records();
    case SmsView::Sent:
      return sent_.Records();
    case SmsView::Uim:
      break;
  }
  // Uim, and any value outside the named cases, falls through to the card list.
  return card_;
}

bool SmsStores::Save(RecordFile& file) {
  // Cleared first, so a successful save, or one skipped when nothing is stored, reports an empty
  // error.
  lastSaveError_.clear();
  if (!stored_) return true;
  const SaveResult result = file.Save();
  if (!result.ok()) lastSaveError_ = result.error;
  return result.ok();
}

bool SmsStores::AddReceived(std::string record) {
  // A refused record is neither listed nor saved, and the reason is set directly since Save is not
  // reached.
  if (received_.Append(std::move(record)) != RecordCheck::Ok) {
    LogLine("sms", "a received message too long for its record was left out");
    lastSaveError_ = "The message is too long to be kept.";
    return false;
  }
  return Save(received_);
}

bool SmsStores::AddSent(std::string record) {
  if (sent_.Append(std::move(record)) != RecordCheck::Ok) {
    LogLine("sms", "a sent message too long for its record was left out");
    lastSaveError_ = "The message is too long to be kept.";
    return false;
  }
  return Save(sent_);
}

std::size_t SmsStores::Remove(SmsView view, const std::vector<std::string>& records) {
  if (view == SmsView::Uim) return 0;
  RecordFile& file = File(view);
  std::size_t removed = 0;
  for (const std::string& record : records) removed += file.RemoveFirstEqual(record) ? 1 : 0;
  // The file is saved only when something was removed; a failure shows up only through
  // LastSaveError().
  if (removed > 0) Save(file);
  return removed;
}

void SmsStores::RemoveAll(SmsView view) {
  if (view == SmsView::Uim) return;
  RecordFile& file = File(view);
  // The file is saved even when the list was already empty.
  file.Clear();
  Save(file);
}

}  // namespace orvik
