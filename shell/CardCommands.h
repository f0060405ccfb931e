// What the pages and the start-up rules need of the card: the blocking AT exchange and a short
// pause. The program passes the modem link; tests may wrap it to watch the traffic.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "ModemLink.h"

namespace orvik {

class ICardCommands {
 public:
  virtual ~ICardCommands() = default;
  virtual std::string SendCommand(std::string_view command) = 0;
  virtual std::string SendCommandLong(std::string_view command) = 0;
  // A short pause between two commands (at most a few hundred milliseconds).
  virtual void Pause(std::chrono::milliseconds duration) = 0;
};

class LinkCommands : public ICardCommands {
 public:
  explicit LinkCommands(ModemLink& link) : link_(link) {}
  std::string SendCommand(std::string_view command) override { return link_.SendCommand(command); }
  std::string SendCommandLong(std::string_view command) override {
    return link_.SendCommandLong(command);
  }
  void Pause(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }

 private:
  ModemLink& link_;
};

}  // namespace orvik
