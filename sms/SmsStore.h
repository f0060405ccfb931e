// The short messages: three ordered lists of records, each record one text whose fields are
// joined by "<=>" with no escaping.
//
//   received   date<=>sender<=>text          ReceiveSms.dat, messages that arrived while the program ran
//   sent       date<=>receiver<=>text        SendSms.dat, messages the card confirmed as sent
//   card       date<=>sender<=>text<=>index  the messages on the card's R-UIM, in memory only
//
// The date is "%Y/%b/%d %H:%M:%S" (months in English), the number is the digits of the far end,
// the text is UTF-8 and the index is the card's storage index in decimal. Both files are record
// files (RecordFile.h): one 1024-byte block per record, in list order, saved whole after every
// change.
//
// Splitting: the date is what lies before the first "<=>", the number what lies between the first
// and the second. In the two stored layouts the text runs from the second "<=>" to the end, so a
// text that itself holds "<=>" stays whole. In the card layout the index is what follows the last
// "<=>" and must be digits: the text is everything between the second and the last separator.
//
// Plain C++: no Qt.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RecordFile.h"

namespace orvik {

inline constexpr std::string_view kSmsSeparator = "<=>";
inline constexpr std::string_view kReceivedFileName = "ReceiveSms.dat";
inline constexpr std::string_view kSentFileName = "SendSms.dat";

// The views of the Receive SMS page, in the order of its drop-down list.
enum class SmsView { Received = 0, Sent = 1, Uim = 2 };

struct SmsFields {
  std::string date;
  std::string number;
  std::string text;
  std::string index;  // card layout only; empty when the record has none that is digits

  bool operator==(const SmsFields&) const = default;
};

// The fields of a stored record (received or sent layout).
SmsFields SplitStoredRecord(std::string_view record);
// The fields of a card record. A record whose last field is not digits has no index (empty), and
// its text runs to the end.
SmsFields SplitCardRecord(std::string_view record);
SmsFields SplitRecord(SmsView view, std::string_view record);

std::string JoinStoredRecord(std::string_view date, std::string_view number, std::string_view text);
std::string JoinCardRecord(std::string_view date, std::string_view number, std::string_view text, int index);

// The three lists and the two files. The received and sent lists are loaded once and saved whole
// after every change; a file that exists but cannot be read is never overwritten (its list starts
// empty and no change of it is saved for the rest of the run).
class SmsStores {
 public:
  // dataDir empty: the lists live in memory only and nothing is written.
  explicit SmsStores(const std::string& dataDir);

  void Load();

  RecordFile& Received() { return received_; }
  RecordFile& Sent() { return sent_; }
  const RecordFile& Received() const { return received_; }
  const RecordFile& Sent() const { return sent_; }
  std::vector<std::string>& Card() { return card_; }
  const std::vector<std::string>& Card() const { return card_; }

  // The records of a view, first to last.
  const std::vector<std::string>& Records(SmsView view) const;

  // Adds a received message and saves the file. False when the record cannot be stored (it is
  // then not added) or the file could not be saved (it stays in the list for this run).
  bool AddReceived(std::string record);
  // Adds a sent message and saves the file, likewise.
  bool AddSent(std::string record);

  // Removes one record equal to each of these from the received or sent list (a record given
  // twice removes two) and saves the file once. Returns how many were removed. The card list is
  // changed only by reading the card again.
  std::size_t Remove(SmsView view, const std::vector<std::string>& records);
  // Empties the received or sent list and saves the file.
  void RemoveAll(SmsView view);

  // The save of a view's file that the last change made failed or was refused: why, for the page
  // to tell (empty when it went well).
  const std::string& LastSaveError() const { return lastSaveError_; }

 private:
  RecordFile& File(SmsView view) { return view == SmsView::Sent ? sent_ : received_; }
  bool Save(RecordFile& file);

  bool stored_;
  RecordFile received_;
  RecordFile sent_;
  std::vector<std::string> card_;
  std::string lastSaveError_;
};

}  // namespace orvik
