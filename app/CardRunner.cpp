/*
 * Drives queued step sequences one at a time: Continue asks the current job for its next Wait, and
 * Perform turns that Wait into a pause timer, a port close carried out at once, or an exchange
 * sent through the link and guarded by a reply timer. A reply ends the exchange either through a
 * queued OnReply notice, matched by token_, or through the reply timer running out; both paths end
 * in EndExchange and then Continue. A port that was given up is reopened up to the policy's
 * attempt count, with openTimer_ spacing the tries. running_ and cancelled_ keep a job from being
 * destroyed while its own step runs.
 */
#include "CardRunner.h"

#include <QMetaObject>

namespace orvik {

CardRunner::CardRunner(ModemLink& link, QObject* parent) : QObject(parent), link_(link) {
  for (QTimer* timer : {&pauseTimer_, &replyTimer_, &openTimer_}) timer->setSingleShot(true);
  connect(&pauseTimer_, &QTimer::timeout, this, [this] { Continue(); });
  connect(&replyTimer_, &QTimer::timeout, this, [this] {
    // The wait ran out; a reply that completed meanwhile is still taken.
    EndExchange();
    Continue();
  });
  connect(&openTimer_, &QTimer::timeout, this, [this] {
    if (!StartExchange()) Continue();
  });
  // On the reader thread: the reply is complete. Its notice is handled on this thread, after the
  // units that arrived before it.
  link_.SetReplyNotifier([this] {
    // The token is read when the notice is sent; EndExchange and DropCurrent bump token_, so a
    // late notice for an exchange that has already ended fails the check in OnReply.
    const std::uint64_t token = token_;
    QMetaObject::invokeMethod(this, [this, token] { OnReply(token); }, Qt::QueuedConnection);
  });
}

CardRunner::~CardRunner() {
  link_.SetReplyNotifier({});
  for (QTimer* timer : {&pauseTimer_, &replyTimer_, &openTimer_}) timer->stop();
  if (exchange_ && link_.InFlight()) link_.Finish();
  queue_.clear();
  current_.reset();
}

void CardRunner::Enqueue(Job job) {
  queue_.push_back(std::move(job));
  if (!current_) StartNext();
}

void CardRunner::StartNext() {
  if (current_ || queue_.empty()) return;
  current_ = std::move(queue_.front());
  queue_.pop_front();
  // Begin on the next turn of the event loop, so that whoever asked is not run into.
  QTimer::singleShot(0, this, [this] { Continue(); });
}

void CardRunner::CancelAll() {
  queue_.clear();
  if (!current_) return;
  if (running_) {
    cancelled_ = true;
    return;
  }
  DropCurrent();
}

void CardRunner::DropCurrent() {
  for (QTimer* timer : {&pauseTimer_, &replyTimer_, &openTimer_}) timer->stop();
  if (exchange_) {
    if (link_.InFlight()) link_.Finish();
    exchange_ = nullptr;
    ++token_;
  }
  current_.reset();
  cancelled_ = false;
}

void CardRunner::Continue() {
  // Because of this guard, timers, replies and StartNext can all call Continue without starting a
  // second step.
  if (!current_ || running_ || exchange_ || pauseTimer_.isActive()) return;
  for (;;) {
    running_ = true;
    const std::optional<Wait> wait = current_->next();
    // finish runs only when the sequence ends on its own, so a cancelled sequence never reaches
    // done.
    if (!wait && !cancelled_) current_->finish();
    running_ = false;
    if (cancelled_ || !wait) {
      DropCurrent();
      break;
    }
    // A false return means nothing is pending (a closed port, or an exchange left with an empty
    // reply), so the loop asks for the next step at once.
    if (Perform(*wait)) return;
  }
  StartNext();
  if (!Busy() && onIdle) onIdle();
}

bool CardRunner::Perform(const Wait& wait) {
  if (wait.IsPause()) {
    // For example, a 500 ms pause with factor 0.5 starts a 250 ms timer; factor 0 fires on the
    // next event-loop turn.
    pauseTimer_.start(static_cast<int>(static_cast<double>(wait.pause.count()) * pauseFactor_));
    return true;
  }
  if (wait.exchange->form == CardExchange::Form::ClosePort) {
    wait.exchange->reply = {};
    link_.ClosePort();
    return false;
  }
  exchange_ = wait.exchange;
  exchange_->reply = {};
  openAttemptsLeft_ = link_.IsPortOpen() ? 0 : link_.Policy().attempts;
  return StartExchange();
}

// Sends the exchange, opening the port first when it was given up. False when it cannot be sent:
// the reply stays empty, as when the card does not answer.
bool CardRunner::StartExchange() {
  if (!link_.IsPortOpen()) {
    if (!link_.MayOpen() || openAttemptsLeft_ <= 0) {
      exchange_ = nullptr;
      return false;
    }
    --openAttemptsLeft_;
    // With 3 attempts, the first two failures each reschedule through openTimer_ after the
    // policy's pause, and the third failure gives up.
    if (!link_.TryOpenPort()) {
      if (openAttemptsLeft_ <= 0) {
        exchange_ = nullptr;
        return false;
      }
      openTimer_.start(static_cast<int>(link_.Policy().pause.count()));
      return true;
    }
  }
  CardExchange& exchange = *exchange_;
  ++token_;
  bool sent = false;
  // Command waits kShortPauses times kPause for its reply; CommandLong and Binary wait kLongPauses
  // times kPause.
  int pauses = ModemLink::kLongPauses;
  switch (exchange.form) {
    case CardExchange::Form::Command:
      pauses = ModemLink::kShortPauses;
      [[fallthrough]];
    case CardExchange::Form::CommandLong:
      sent = link_.Begin({reinterpret_cast<const std::uint8_t*>(exchange.command.data()), exchange.command.size()},
                         ModemLink::Payload::Text);
      break;
    case CardExchange::Form::Binary:
      sent = link_.Begin(exchange.bytes, ModemLink::Payload::Bytes);
      break;
    case CardExchange::Form::ClosePort:
      break;
  }
  if (!sent) {
    exchange_ = nullptr;
    return false;
  }
  replyTimer_.start(static_cast<int>((ModemLink::kPause * pauses).count()));
  return true;
}

void CardRunner::OnReply(std::uint64_t token) {
  // While openTimer_ runs, the exchange has not been sent yet, so any notice belongs to nothing
  // current.
  if (!exchange_ || token != token_ || openTimer_.isActive()) return;
  replyTimer_.stop();
  EndExchange();
  Continue();
}

void CardRunner::EndExchange() {
  if (!exchange_) return;
  if (std::optional<std::string> reply = link_.Finish()) {
    exchange_->reply.text = std::move(*reply);
    exchange_->reply.bytes = link_.LastReplyBytes();
  }
  exchange_ = nullptr;
  ++token_;
}

}  // namespace orvik
