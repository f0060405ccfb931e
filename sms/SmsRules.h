// The card work of the short messages, as sequences the window runs like any other card work:
// reading the card's store, fetching a message the card announced, deleting on the card, and the
// dialogue that sends a message to each receiver of the queue. The pages wire their widgets to
// these classes through their View; the objects must outlive the jobs they return.
//
// Plain C++: no Qt.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MessageReply.h"
#include "Seams.h"
#include "SmsStore.h"
#include "Steps.h"

namespace orvik {

// The card's commands for messages that carry no field.
inline constexpr std::string_view kReadNewestSmsCommand = "AT+SMSR";
inline constexpr std::string_view kDeleteAllSmsCommand = "AT+SMSD";
inline constexpr std::string_view kOpenSendingCommand = "AT+SMSG=1";
inline constexpr std::string_view kSendStatusCommand = "AT+SMSS?";
// The card's store is read up to this many indices, whatever it answers.
inline constexpr int kMaxCardMessages = 256;

// The texts of the sending.
inline constexpr std::string_view kReceiverEmptyText = "Receiver is empty!";
inline constexpr std::string_view kContentEmptyText = "SMS content is empty!";
inline constexpr std::string_view kPromptCaption = "Prompt";
inline constexpr std::string_view kSentText = "To:%s successfully!";
inline constexpr std::string_view kNotSentText = "To:%s unsuccessfully!";
inline constexpr std::string_view kNotReadyText = "Modem's not ready";
inline constexpr std::string_view kStatusReportCaption = "Status report";
inline constexpr std::string_view kNewMessageText = "New message!";

// The dialogue's pauses and bounds.
inline constexpr std::chrono::milliseconds kAfterLevelOff{100};
inline constexpr int kReadyPolls = 10;
inline constexpr int kStatusPolls = 20;
inline constexpr std::chrono::milliseconds kAfterPacket{2000};         // a single message
inline constexpr std::chrono::milliseconds kAfterSegmentPacket{1000};  // a segment of a long one
inline constexpr std::chrono::milliseconds kStatusPollPause{1000};
inline constexpr std::chrono::milliseconds kSegmentPollPause{100};
inline constexpr std::chrono::milliseconds kBetweenSegments{3000};
inline constexpr std::chrono::milliseconds kBeforeStatusReport{2000};

// The text with the first "%s" replaced by the receiver.
std::string WithReceiver(std::string_view pattern, std::string_view receiver);

// --- Receiving ----------------------------------------------------------------------------------

class MessageRules {
 public:
  class View {
   public:
    virtual ~View() = default;
    // The records of a view changed: a page showing it lists them again.
    virtual void ListChanged(SmsView view) = 0;
    // A message arrived and is stored: the sound and the notice.
    virtual void Announce(const ReceivedMessage& message) = 0;
    // Tells the person something went wrong (a modal box).
    virtual void Tell(const std::string& text) = 0;
  };

  MessageRules(SmsStores& stores, View& view) : stores_(stores), view_(view) {}
  MessageRules(const MessageRules&) = delete;
  MessageRules& operator=(const MessageRules&) = delete;

  // The card's store, index 0 upwards, into the card list: it ends at "ERROR", at a reply that
  // holds no message, or after kMaxCardMessages. The card's level reports are off around it (the
  // start-up turns them off itself).
  CardJob ReadCardMessages();
  // The new message the card announced with this unit: fetched, stored, listed, then announced.
  // The caller has the level reports off around it. False when nothing was stored.
  CardJob ReadNewMessage(std::string unitText);
  // Deletes these records of the card list on the card (the highest index first, since the card
  // closes up its indices), then reads the card's store again. Records without an index are not
  // sent; every delete the card does not answer with OK is told.
  CardJob DeleteOnCard(std::vector<std::string> records);
  // Empties the card's store ("AT+SMSD", which the card does not answer in a way that can be
  // told), then reads it again and tells when messages are left.
  CardJob DeleteAllOnCard();

 private:
  CardJob ReadStore();

  SmsStores& stores_;
  View& view_;
};

// --- Sending ------------------------------------------------------------------------------------

struct SendResult {
  enum class Outcome { Sent, Failed, NotReady };
  Outcome outcome = Outcome::Failed;
  std::string statusText;  // what the status report shows
  std::string record;      // Sent: the record for the sent list

  bool operator==(const SendResult&) const = default;
};

// Sends the text to one receiver: the level reports off, for each segment "AT+SMSG=1", "AT+SMSS?"
// until the card is ready, the packet, the port given up, "AT+SMSS?" until the card reports the
// outcome; then the level reports on again, whatever happened. A segment whose polls end without
// an outcome fails the message.
Steps<SendResult> SendToReceiver(std::string receiver, std::string text, const IClock& clock);

class SendRules {
 public:
  class View {
   public:
    virtual ~View() = default;
    virtual void QueueChanged() = 0;
    // The result of one receiver, modally; returns once the person closed it.
    virtual void ShowStatusReport(const std::string& text) = 0;
    // A message went out: its record was added to the sent list.
    virtual void MessageStored() = 0;
    // A sending started or ended (ended also when it was cancelled).
    virtual void SendingChanged(bool sending) = 0;
    // The whole queue was worked through with this text.
    virtual void SendingDone(const std::string& text) = 0;
  };

  SendRules(SmsStores& stores, View& view, const IClock& clock) : stores_(stores), view_(view), clock_(clock) {}
  SendRules(const SendRules&) = delete;
  SendRules& operator=(const SendRules&) = delete;

  const std::vector<std::string>& Queue() const { return queue_; }
  // Appends a receiver; why not when it is not a receiver number (nothing is added then).
  std::optional<std::string> AddReceiver(std::string_view number);
  // Makes the queue these numbers (the Send page's list after "Delete"); numbers that are not
  // receivers are left out.
  void SetQueue(const std::vector<std::string>& numbers);
  void ClearQueue();

  bool Sending() const { return sending_; }
  // Why the text cannot be sent now (one of the two prompts); nothing when it can.
  std::optional<std::string_view> Refusal(std::string_view text) const;
  // Sends the text to every receiver of the queue, first to last; each leaves the queue once it
  // was tried, and entries added meanwhile are sent too. Sending() holds from this call until
  // the job ends or is dropped. Call only when Refusal() gives nothing.
  CardJob Send(std::string text);

 private:
  void SetSending(bool sending);
  CardJob Run(std::string text);

  SmsStores& stores_;
  View& view_;
  const IClock& clock_;
  std::vector<std::string> queue_;
  bool sending_ = false;
};

}  // namespace orvik
