// A card for sequences of card work (Steps.h) that answers each exchange from a script and writes
// down what the sequence asked for, so that the rules can be tested without a port.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Steps.h"

namespace orvik::test {

class ScriptedCard {
 public:
  // Replies by command line, taken in order; a command with no scripted reply left gets its echo
  // and "OK". For the commands in repeatLast the last reply is kept and answers every later time.
  std::map<std::string, std::deque<CardReply>> replies;
  std::set<std::string> repeatLast;
  // What the sequence asked for: command lines, "<packet N>" (N bytes), "<close>", "<pause MS>".
  std::vector<std::string> log;
  // The command lines sent with the long wait.
  std::vector<std::string> sentLong;
  std::vector<std::vector<std::uint8_t>> packets;

  template <class T>
  std::optional<T> Run(Steps<T>& steps) {
    return RunToEnd(steps, [this](const Wait& wait) { Perform(wait); });
  }

  // A reply of this text; its byte copy is the text without a leading CR LF.
  static CardReply Reply(std::string_view text) {
    CardReply reply;
    reply.text = text;
    if (text.starts_with("\r\n")) text.remove_prefix(2);
    reply.bytes.length = std::min(text.size(), reply.bytes.bytes.size());
    std::copy_n(text.begin(), reply.bytes.length, reply.bytes.bytes.begin());
    return reply;
  }

 private:
  void Perform(const Wait& wait) {
    if (wait.IsPause()) {
      log.push_back("<pause " + std::to_string(wait.pause.count()) + ">");
      return;
    }
    CardExchange& exchange = *wait.exchange;
    switch (exchange.form) {
      case CardExchange::Form::Binary:
        packets.push_back(exchange.bytes);
        log.push_back("<packet " + std::to_string(exchange.bytes.size()) + ">");
        exchange.reply = {};
        return;
      case CardExchange::Form::ClosePort:
        log.push_back("<close>");
        exchange.reply = {};
        return;
      case CardExchange::Form::CommandLong:
        sentLong.push_back(exchange.command);
        break;
      case CardExchange::Form::Command:
        break;
    }
    log.push_back(exchange.command);
    auto scripted = replies.find(exchange.command);
    if (scripted != replies.end() && !scripted->second.empty()) {
      exchange.reply = scripted->second.front();
      if (scripted->second.size() > 1 || !repeatLast.contains(exchange.command)) scripted->second.pop_front();
      return;
    }
    exchange.reply = Reply(exchange.command + "\r\r\nOK\r\n");
  }
};

}  // namespace orvik::test
