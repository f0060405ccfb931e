// What the card tests share: a card driven through the real modem link over its pty, and small
// readers of the reply layouts written from the host's reading rules (not from the card's code).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ModemLink.h"
#include "SimulatedCard.h"

namespace orvik::sim::test {

using namespace std::chrono_literals;

// Units as the link's handler hands them over, raw bytes kept.
class UnitLog {
 public:
  void Push(std::string unit) {
    {
      std::lock_guard lock(mutex_);
      units_.push_back(std::move(unit));
    }
    arrived_.notify_all();
  }

  // Waits (bounded) for a unit holding `needle`; returns it and forgets it and every unit before it.
  std::optional<std::string> Take(std::string_view needle, std::chrono::milliseconds bound = 5s) {
    std::unique_lock lock(mutex_);
    std::optional<std::string> found;
    arrived_.wait_for(lock, bound, [&] {
      for (std::size_t i = 0; i < units_.size(); ++i) {
        if (units_[i].find(needle) != std::string::npos) {
          found = units_[i];
          units_.erase(units_.begin(), units_.begin() + static_cast<long>(i) + 1);
          return true;
        }
      }
      return false;
    });
    return found;
  }

  std::vector<std::string> Snapshot() const {
    std::lock_guard lock(mutex_);
    return {units_.begin(), units_.end()};
  }

  void Clear() {
    std::lock_guard lock(mutex_);
    units_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<std::string> units_;
};

// Waits (bounded) until `condition` holds.
inline bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds bound = 5s) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// Options that keep the card from speaking unasked unless a test wants it to.
inline CardOptions QuietOptions() {
  CardOptions options;
  options.echoAtPowerOn = true;
  options.levelInterval = std::chrono::hours(1);
  options.outgoingAnswerDelay = Millis(-1);
  options.ringInterval = std::chrono::hours(1);
  options.sendDuration = Millis(0);
  return options;
}

class CardTest : public ::testing::Test {
 protected:
  void SetUp() override { Boot(QuietOptions()); }
  void TearDown() override { Shutdown(); }

  void Boot(CardOptions options) {
    Shutdown();
    card_ = std::make_unique<SimulatedCard>(std::move(options));
    std::string why;
    ASSERT_TRUE(card_->Start(&why)) << why;
    link_ = std::make_unique<ModemLink>([this](std::unique_ptr<ModemResponse> unit) {
      const auto bytes = unit->bytes();
      units_.Push(std::string(bytes.begin(), bytes.end()));
    });
    link_->SetOpenPolicy(OpenPolicy{5, 230400, 20ms});
    link_->SetPortPath(card_->SlavePath());
    ASSERT_EQ(link_->OpenPort(), 0);
  }

  void Shutdown() {
    link_.reset();
    card_.reset();
    units_.Clear();
  }

  std::string Send(std::string_view command) { return link_->SendCommand(command); }

  // The reply to `command`, required to be exactly one unit: the link returns it, and a probe
  // right after finds nothing of it left in the host's accumulator.
  std::string SendOneUnit(std::string_view command) {
    units_.Clear();
    const std::string reply = Send(command);
    const std::string probe = Send("AT+SMSS?");
    EXPECT_TRUE(probe.starts_with("AT+SMSS?\r\r\n+SMSS: ")) << "left behind by " << command << ": " << probe;
    EXPECT_TRUE(units_.Take("AT+SMSS?").has_value());
    return reply;
  }

  std::unique_ptr<SimulatedCard> card_;
  std::unique_ptr<ModemLink> link_;
  UnitLog units_;
};

// --- Readers of the layouts, following the host's reading rules --------------------------------

struct MessageRead {
  bool found = false;
  std::string sender;
  std::string date;    // "YYYY/MM/DD hh:mm"
  std::string coding;  // "02" or "04"
  std::string text;    // 8-bit bytes as they are; UCS-2 converted to UTF-8
};

inline std::string Utf16BeToUtf8(std::span<const std::uint8_t> bytes) {
  std::string out;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const unsigned c = (bytes[i] << 8) | bytes[i + 1];
    if (c == 0) break;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The raw reply bytes as the link keeps them (no leading CR LF).
inline MessageRead ReadMessage(std::span<const std::uint8_t> raw) {
  std::string t;
  for (const std::uint8_t b : raw) {
    if (b) t += static_cast<char>(b);
  }
  MessageRead m;
  const std::size_t c1 = t.find(',');
  if (c1 == std::string::npos) return m;
  m.found = true;
  const std::size_t f = t.find(',', c1 + 1);
  if (f == std::string::npos) return m;
  std::string sender = t.substr(c1 + 1, f - c1 - 1);
  sender = sender.size() > 2 ? sender.substr(2) : "";
  if (sender.starts_with("86")) sender.erase(0, 2);
  m.sender = sender;
  const std::string d = t.substr(f + 3, 12);
  if (d.size() == 12) {
    m.date = d.substr(0, 4) + "/" + d.substr(4, 2) + "/" + d.substr(6, 2) + " " + d.substr(8, 2) + ":" +
             d.substr(10, 2);
  }
  m.coding = t.substr(f + 18, 2);
  std::size_t length = 0;
  if (f + 22 < t.size() && t.find("\r\n", f + 22) != std::string::npos) {
    length = static_cast<std::uint8_t>(t[f + 22]);
  }
  if (m.coding == "02") {
    m.text = t.substr(f + 23, length);
  } else if (m.coding == "04" && raw.size() > 5) {
    const long at = 32 + static_cast<signed char>(raw[5]);
    if (at >= 0 && static_cast<std::size_t>(at) + length <= raw.size()) {
      m.text = Utf16BeToUtf8(raw.subspan(static_cast<std::size_t>(at), length));
    }
  }
  return m;
}

// The lock state: 0 ready, 1 PIN, 2 PUK, 3 blocked, -1 no card or no reply.
inline int ReadLockState(std::string_view reply, bool* pinEnabled = nullptr) {
  const std::size_t at = reply.find("+RLOCK:");
  if (at == std::string_view::npos) return -1;
  const std::string_view rest = reply.substr(at + 1);
  if (pinEnabled) *pinEnabled = false;
  if (rest.find("NORUIM,") != std::string_view::npos) return -1;
  if (rest.find("permanently") != std::string_view::npos) return 3;
  if (rest.find("PIN,") != std::string_view::npos) return 1;
  if (rest.find("PUN,") != std::string_view::npos) return 2;
  if (rest.find("READY,") != std::string_view::npos) {
    if (pinEnabled) *pinEnabled = true;
    return 0;
  }
  if (rest.find("NOLOCK,") != std::string_view::npos) return 0;
  return -1;
}

// Card phonebook entries as "name,number,index".
inline std::vector<std::string> ReadPhonebook(std::string_view reply) {
  std::vector<std::string> entries;
  std::size_t at = reply.find("+RUIMPB:");
  while (at != std::string_view::npos) {
    const std::size_t c1 = reply.find(',', at);
    const std::size_t c2 = c1 == std::string_view::npos ? c1 : reply.find(',', c1 + 1);
    const std::size_t c3 = c2 == std::string_view::npos ? c2 : reply.find(',', c2 + 1);
    const std::size_t end = c3 == std::string_view::npos ? c3 : reply.find("\r\n", c3);
    if (end == std::string_view::npos) break;
    std::string name(reply.substr(c3 + 1, end - c3 - 1));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    entries.push_back(name + "," + std::string(reply.substr(c2 + 1, c3 - c2 - 1)) + "," +
                      std::string(reply.substr(c1 + 1, c2 - c1 - 1)));
    at = reply.find("+RUIMPB:", end);
  }
  return entries;
}

// The level of a "*SKT*LEVEL:" unit; nullopt when it carries none.
inline std::optional<int> ReadLevel(std::string_view unit) {
  const std::size_t c1 = unit.find(',');
  if (c1 == std::string_view::npos) return std::nullopt;
  const std::size_t c2 = unit.find(',', c1 + 1);
  const std::string digits(c2 == std::string_view::npos ? "" : unit.substr(c1 + 2, c2 - c1 - 2));
  return digits.empty() ? 0 : std::stoi(digits);
}

// The caller of a "CNI:" unit: line ends trimmed, then the characters of "RING\r\n" and of "CNI:"
// stripped from the front.
inline std::string ReadCaller(std::string_view unit) {
  while (!unit.empty() && (unit.front() == '\r' || unit.front() == '\n')) unit.remove_prefix(1);
  while (!unit.empty() && (unit.back() == '\r' || unit.back() == '\n')) unit.remove_suffix(1);
  unit.remove_prefix(std::min(unit.find_first_not_of("RING\r\n"), unit.size()));
  unit.remove_prefix(std::min(unit.find_first_not_of("CNI:"), unit.size()));
  return std::string(unit);
}

// The send packet: 07 02 2C 00 01, receiver length and digits, 2C 00 08, text length and bytes.
inline std::vector<std::uint8_t> SendPacket(std::string_view receiver, std::string_view text) {
  std::vector<std::uint8_t> p{0x07, 0x02, 0x2C, 0x00, 0x01, static_cast<std::uint8_t>(receiver.size())};
  p.insert(p.end(), receiver.begin(), receiver.end());
  p.insert(p.end(), {0x2C, 0x00, 0x08, static_cast<std::uint8_t>(text.size())});
  p.insert(p.end(), text.begin(), text.end());
  return p;
}

}  // namespace orvik::sim::test
