/*
 * Card dialogues for short messages, written as coroutines. Each `co_await card::Send` yields a
 * command and resumes with the card's reply, and each `co_yield` of a duration asks for a pause.
 * MessageRules reads the card's store into the card list, fetches a newly announced message into
 * the received list, and deletes on the card. Each delete is followed by a fresh read, so the card
 * list reflects the card. SendRules owns the receiver queue. Run takes receivers from its front
 * one by one through SendToReceiver, stores each confirmed send and shows its status report.
 */
#include "SmsRules.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "CommandBuilder.h"
#include "Log.h"
#include "ModemLink.h"
#include "SmsPacket.h"
#include "TimeText.h"

namespace orvik {

std::string WithReceiver(std::string_view pattern, std::string_view receiver) {
  std::string text(pattern);
  // Only the first "%s" is replaced: "To:%s successfully!" with "123" gives "To:123
  // successfully!". A pattern without "%s" comes back unchanged.
  if (const std::size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, receiver);
  return text;
}

// --- Receiving ----------------------------------------------------------------------------------

CardJob MessageRules::ReadStore() {
  // The records are gathered locally and replace the card list in one step. A stop midway keeps
  // the messages read so far, and the job reports true in every case.
  std::vector<std::string> card;
  for (int index = 0; index < kMaxCardMessages; ++index) {
    const std::optional<std::string> command = ReadSmsCommand(index);
    if (!command) break;
    const CardReply reply = co_await card::Send(*command);
    if (reply.Holds("ERROR")) break;
    const std::optional<ReceivedMessage> message = ParseMessageReply(reply.bytes.view());
    if (!message) break;
    card.push_back(JoinCardRecord(message->date, message->sender, message->text, index));
  }
  stores_.Card() = std::move(card);
  view_.ListChanged(SmsView::Uim);
  co_return true;
}

CardJob MessageRules::ReadCardMessages() {
  // What the card held before is gone whether or not the reading gets through.
  stores_.Card().clear();
  view_.ListChanged(SmsView::Uim);
  co_return co_await ReadStore();
}

CardJob MessageRules::ReadNewMessage(std::string unitText) {
  // A unit without the "\r\nSMSR" announcement does no card work and reports false.
  if (unitText.find("\r\nSMSR") == std::string::npos) co_return false;
  co_yield kAfterLevelOff;
  const CardReply reply = co_await card::Send(kReadNewestSmsCommand);
  const std::optional<ReceivedMessage> message = ParseMessageReply(reply.bytes.view());
  if (!message) co_return false;
  const bool stored = stores_.AddReceived(JoinStoredRecord(message->date, message->sender, message->text));
  view_.ListChanged(SmsView::Received);
  view_.Announce(*message);
  // The person is told only when the store gave a reason; the message is still listed and
  // announced.
  if (!stored && !stores_.LastSaveError().empty()) {
    view_.Tell("The new message could not be saved: " + stores_.LastSaveError());
  }
  co_return stored;
}

CardJob MessageRules::DeleteOnCard(std::vector<std::string> records) {
  std::vector<int> indices;
  for (const std::string& record : records) {
    const SmsFields fields = SplitCardRecord(record);
    // SplitCardRecord leaves only digits in the index, and at most five of them (up to 99999)
    // always fit in an int for stoi.
    if (fields.index.size() <= 5 && !fields.index.empty()) indices.push_back(std::stoi(fields.index));
  }
  // The card moves every later message down by one: the highest index goes first.
  std::sort(indices.begin(), indices.end(), std::greater<>());
  // Sorting first makes duplicates adjacent, so unique drops them: records at 2, 5, 2 give 5, 2.
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());

  co_await card::Send(kLevelReportsOff);
  std::vector<int> refused;
  for (int index : indices) {
    const std::optional<std::string> command = DeleteSmsCommand(std::to_string(index));
    if (!command) continue;
    const CardReply reply = co_await card::Send(*command);
    if (!reply.Holds("OK")) refused.push_back(index);
  }
  // The store is read again whether or not every delete succeeded, so the list shows what the card
  // really holds.
  co_await ReadStore();
  co_await card::Send(kLevelReportsOn);

  if (indices.size() < records.size()) view_.Tell("A message without a card index was not deleted.");
  if (!refused.empty()) {
    std::string list;
    // Refused indices are joined in the descending order they were tried, as in "5, 2".
    for (int index : refused) list += (list.empty() ? "" : ", ") + std::to_string(index);
    view_.Tell("The card did not delete the message" + std::string(refused.size() > 1 ? "s" : "") + " at index " +
               list + ". The list shows what the card holds now.");
  }
  co_return refused.empty();
}

// The delete-all reply is not inspected; success is judged by how many messages the fresh read
// still finds.
CardJob MessageRules::DeleteAllOnCard() {
  co_await card::Send(kLevelReportsOff);
  co_await card::Send(kDeleteAllSmsCommand);
  co_await ReadStore();
  co_await card::Send(kLevelReportsOn);
  const std::size_t left = stores_.Card().size();
  if (left > 0) {
    view_.Tell("The card still holds " + std::to_string(left) + " message" + (left > 1 ? "s" : "") +
               ". The list shows what the card holds now.");
  }
  co_return left == 0;
}

// --- Sending ------------------------------------------------------------------------------------

namespace {

enum class Status { Pending, Sent, Failed };

// "+SMSS: 5" is tested first, so it means Pending even if the reply also holds another status. A
// reply with none of these, such as the ready report "+SMSS: 3", also counts as Pending, so
// polling goes on.
Status SendStatus(const CardReply& reply) {
  if (reply.Holds("+SMSS: 5")) return Status::Pending;
  if (reply.Holds("+SMSS: 1")) return Status::Sent;
  if (reply.Holds("+SMSS: 2") || reply.Holds("+SMSS: 4")) return Status::Failed;
  return Status::Pending;
}

// The reply to the open command is not checked; readiness comes only from up to kReadyPolls (10)
// status queries, sent with no pause between them.
Steps<bool> OpenSending() {
  co_await card::Send(kOpenSendingCommand);
  for (int poll = 0; poll < kReadyPolls; ++poll) {
    if ((co_await card::Send(kSendStatusCommand)).Holds("+SMSS: 3")) co_return true;
  }
  co_return false;
}

// The outcome of one packet: polled until the card says, or until the polls run out (Pending).
Steps<Status> AwaitOutcome(std::chrono::milliseconds pollPause) {
  // The pause follows every poll, even the last. That bounds the wait at about 20 × 1000 ms for a
  // single message and 20 × 100 ms per segment, plus the replies' own time.
  for (int poll = 0; poll < kStatusPolls; ++poll) {
    const CardReply reply = co_await card::Send(kSendStatusCommand);
    co_yield pollPause;
    const Status status = SendStatus(reply);
    if (status != Status::Pending) co_return status;
  }
  co_return Status::Pending;
}

}  // namespace

Steps<SendResult> SendToReceiver(std::string receiver, std::string text, const IClock& clock) {
  SendResult result;
  co_await card::Send(kLevelReportsOff);
  co_yield kAfterLevelOff;

  const std::vector<std::string> segments = SplitIntoSegments(text);
  const bool single = segments.size() == 1;
  // Starting at Failed means an empty text, which has no segments and never enters the loop, ends
  // as Failed.
  Status status = Status::Failed;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (!co_await OpenSending()) {
      result.outcome = SendResult::Outcome::NotReady;
      result.statusText = kNotReadyText;
      break;
    }
    const std::optional<std::vector<std::uint8_t>> packet = BuildSendPacket(receiver, segments[i]);
    if (!packet) {
      status = Status::Failed;
      break;
    }
    // The packet goes out, then the pause, then the port is released before the outcome is polled.
    co_await card::SendBinary(*packet);
    co_yield single ? kAfterPacket : kAfterSegmentPacket;
    co_await card::ClosePort();
    status = co_await AwaitOutcome(single ? kStatusPollPause : kSegmentPollPause);
    // The first segment that is not confirmed ends the message; segments sent before it have
    // already gone out.
    if (status != Status::Sent) {
      if (status == Status::Pending) {
        LogLine("sms", "the card gave no outcome for a message; it counts as not sent");
      }
      break;
    }
    if (i + 1 < segments.size()) co_yield kBetweenSegments;
  }

  // NotReady keeps its own text; every other ending is judged by the last segment's status.
  if (result.outcome != SendResult::Outcome::NotReady) {
    if (status == Status::Sent && !segments.empty()) {
      result.outcome = SendResult::Outcome::Sent;
      result.statusText = WithReceiver(kSentText, receiver);
      // The record's time is read after the last segment, not when sending began.
      result.record = JoinStoredRecord(FormatRecordTime(clock.Now()), receiver, text);
    } else {
      result.outcome = SendResult::Outcome::Failed;
      result.statusText = WithReceiver(kNotSentText, receiver);
    }
  }
  // Every break above falls through to here, so the level reports are turned back on whatever
  // happened.
  co_await card::Send(kLevelReportsOn);
  co_yield kAfterLevelOff;
  co_return result;
}

std::optional<std::string> SendRules::AddReceiver(std::string_view number) {
  // A number already in the queue can be added again.
  if (std::optional<std::string> problem = ReceiverProblem(number)) return problem;
  queue_.emplace_back(number);
  return std::nullopt;
}

void SendRules::SetQueue(const std::vector<std::string>& numbers) {
  queue_.clear();
  for (const std::string& number : numbers) {
    if (IsReceiverNumber(number)) queue_.push_back(number);
  }
}

void SendRules::ClearQueue() { queue_.clear(); }

std::optional<std::string_view> SendRules::Refusal(std::string_view text) const {
  // The receiver prompt takes precedence: with an empty queue and an empty text, the receiver
  // prompt is given.
  if (queue_.empty()) return kReceiverEmptyText;
  if (text.empty()) return kContentEmptyText;
  return std::nullopt;
}

void SendRules::SetSending(bool sending) {
  sending_ = sending;
  view_.SendingChanged(sending);
}

CardJob SendRules::Send(std::string text) {
  SetSending(true);
  // Sending() holds for as long as the job exists, run or not.
  return WithEndNotice(Run(std::move(text)), [this] { SetSending(false); });
}

CardJob SendRules::Run(std::string text) {
  co_await card::Send(kLevelReportsOff);
  bool allSent = true;
  // The loop tests the live queue, so receivers added during the awaits below are sent in the same
  // run.
  while (!queue_.empty()) {
    // The receiver is copied because the queue can change while SendToReceiver is suspended.
    const std::string receiver = queue_.front();
    const SendResult result = co_await SendToReceiver(receiver, text, clock_);
    if (result.outcome == SendResult::Outcome::Sent) {
      if (!stores_.AddSent(result.record) && !stores_.LastSaveError().empty()) {
        LogLine("sms", "a sent message could not be saved: " + stores_.LastSaveError());
      }
      view_.MessageStored();
    } else {
      allSent = false;
    }
    // The receiver leaves the queue once tried, unless the person took it out meanwhile.
    if (const auto at = std::find(queue_.begin(), queue_.end(), receiver); at != queue_.end()) queue_.erase(at);
    view_.QueueChanged();
    // The pause comes before the modal report; the next receiver starts only after the person
    // closes it.
    co_yield kBeforeStatusReport;
    view_.ShowStatusReport(result.statusText);
  }
  co_await card::Send(kLevelReportsOn);
  // SendingDone is called even when some receivers failed; allSent carries that.
  view_.SendingDone(text);
  co_return allSent;
}

}  // namespace orvik
