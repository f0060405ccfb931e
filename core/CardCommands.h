// The card as the rules see it. Sequences that run in the window await their exchanges (Steps.h);
// the blocking form below serves the command-line tool, tests, and anything that runs a sequence to
// its end on its own thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "ModemLink.h"
#include "Steps.h"

namespace orvik {

class ICardCommands {
 public:
  virtual ~ICardCommands() = default;
  // Each returns the complete unit's text, or an empty text when nothing complete came back in
  // time or nothing could be sent.
  virtual std::string SendCommand(std::string_view command) = 0;
  virtual std::string SendCommandLong(std::string_view command) = 0;
  virtual std::string SendBinary(std::span<const std::uint8_t> bytes) = 0;
  // The raw bytes (without a leading CR LF) of the unit the last exchange returned.
  virtual ReplyBytes LastReplyBytes() const = 0;
  // Gives the port up; the next exchange opens it again.
  virtual void ClosePort() {}
};

class LinkCommands : public ICardCommands {
 public:
  explicit LinkCommands(ModemLink& link) : link_(link) {}
  std::string SendCommand(std::string_view command) override { return link_.SendCommand(command); }
  std::string SendCommandLong(std::string_view command) override { return link_.SendCommandLong(command); }
  std::string SendBinary(std::span<const std::uint8_t> bytes) override { return link_.SendBinary(bytes); }
  ReplyBytes LastReplyBytes() const override { return link_.LastReplyBytes(); }
  void ClosePort() override { link_.ClosePort(); }

 private:
  ModemLink& link_;
};

// Carries out one wait of a sequence on the calling thread, blocking it: the exchange through
// `card` (its reply is stored in the wait), a pause by sleeping when `sleep` is set.
inline void PerformBlocking(ICardCommands& card, const Wait& wait, bool sleep = true) {
  if (wait.IsPause()) {
    if (sleep) std::this_thread::sleep_for(wait.pause);
    return;
  }
  CardExchange& exchange = *wait.exchange;
  switch (exchange.form) {
    case CardExchange::Form::Command:
      exchange.reply.text = card.SendCommand(exchange.command);
      break;
    case CardExchange::Form::CommandLong:
      exchange.reply.text = card.SendCommandLong(exchange.command);
      break;
    case CardExchange::Form::Binary:
      exchange.reply.text = card.SendBinary(exchange.bytes);
      break;
    case CardExchange::Form::ClosePort:
      card.ClosePort();
      exchange.reply = {};
      return;
  }
  exchange.reply.bytes = exchange.reply.text.empty() ? ReplyBytes{} : card.LastReplyBytes();
}

// Runs a sequence to its end against the card on the calling thread.
template <class T>
std::optional<T> RunBlocking(Steps<T>& steps, ICardCommands& card, bool sleep = true) {
  return RunToEnd(steps, [&](const Wait& wait) { PerformBlocking(card, wait, sleep); });
}

}  // namespace orvik
