#include "ModemLink.h"

#include <thread>

#include "CommandLine.h"
#include "Discovery.h"
#include "Log.h"

namespace orvik {
namespace {
constexpr std::string_view kLog = "modem";
static_assert(ModemLink::kCommandBufferSize == kCommandLineSize);
}

OpenPolicy OpenPolicyFor(std::string_view systemFamily) {
  if (systemFamily == "WIN95" || systemFamily == "WIN98") {
    return {1, 115200, std::chrono::milliseconds(0)};
  }
  return {};
}

ModemLink::ModemLink(UnitHandler onUnit)
    : onUnit_(std::move(onUnit)),
      framer_([this](std::unique_ptr<ModemResponse> unit) { OnUnit(std::move(unit)); }) {}

ModemLink::~ModemLink() { ClosePort(); }

int ModemLink::OpenPort() {
  if (port_) return 0;
  const OpenPolicy policy = policy_ ? *policy_ : OpenPolicyFor(GetSystemFamily());
  const LineMode mode{policy.baud, 'N', 8, 1};
  lastOpenAttempts_ = 0;
  for (int attempt = 0; attempt < policy.attempts; ++attempt) {
    ++lastOpenAttempts_;
    auto port = std::make_unique<CSerialPort>();
    if (!portPath_.empty() && port->Open(portPath_, mode)) {
      port->SetByteSink([this](std::uint8_t byte) { framer_.Feed(byte); });
      port->SetWriteHook([this] { OnWrite(); });
      if (port->StartReader()) {
        port_ = std::move(port);
        return 0;
      }
    }
    if (attempt + 1 < policy.attempts) std::this_thread::sleep_for(policy.pause);
  }
  LogLine(kLog, "could not open " + (portPath_.empty() ? std::string("the card's port") : portPath_) +
                    " after " + std::to_string(lastOpenAttempts_) + " attempts");
  return -1;
}

void ModemLink::ClosePort() { port_.reset(); }

std::string ModemLink::SendCommand(std::string_view command) {
  return Exchange({reinterpret_cast<const std::uint8_t*>(command.data()), command.size()},
                  Payload::Text, kShortPauses);
}

std::string ModemLink::SendCommandLong(std::string_view command) {
  return Exchange({reinterpret_cast<const std::uint8_t*>(command.data()), command.size()},
                  Payload::Text, kLongPauses);
}

std::string ModemLink::SendBinary(std::span<const std::uint8_t> bytes) {
  return Exchange(bytes, Payload::Bytes, kLongPauses);
}

std::string ModemLink::Exchange(std::span<const std::uint8_t> payload, Payload kind, int pauses) {
  std::string line;
  if (kind == Payload::Text) {
    const std::string_view command(reinterpret_cast<const char*>(payload.data()), payload.size());
    if (const std::optional<std::string> why = CommandRefusal(command)) {
      LogLine(kLog, "command refused, " + *why + ": \"" + Escaped(command.substr(0, 64)) + "\"");
      return {};
    }
    line.assign(command).push_back('\r');
  }

  if (!port_) {
    if (connection_ && !connection_->IsConnectionIdle()) return {};
    if (OpenPort() != 0) return {};
  }

  {
    std::lock_guard lock(mutex_);
    replyReady_ = false;
    replySlot_.clear();
    writePending_ = true;
  }
  const bool queued = kind == Payload::Text ? port_->WriteText(line) : port_->WriteBytes(payload);
  std::unique_lock lock(mutex_);
  if (!queued) {
    writePending_ = false;
    return {};
  }
  if (!replied_.wait_for(lock, kPause * pauses, [this] { return replyReady_; })) return {};
  lastReplyBytes_ = replyBytes_;
  lastReplyUnit_ = replyUnit_;
  return replySlot_;
}

ReplyBytes ModemLink::LastReplyBytes() const {
  std::lock_guard lock(mutex_);
  return lastReplyBytes_;
}

std::vector<std::uint8_t> ModemLink::LastReplyUnit() const {
  std::lock_guard lock(mutex_);
  return lastReplyUnit_;
}

// Reader thread, just before a command goes out. Units framed until now were made of bytes that
// came before this command, so none of them is its reply (they still reach the unit handler).
void ModemLink::OnWrite() {
  std::lock_guard lock(mutex_);
  replyReady_ = false;
  replySlot_.clear();
  writePending_ = false;
}

// Reader thread. The first unit completed after the command went out is its reply; a report that
// completes right behind it, before the sender has woken, must not take its place in the slot.
void ModemLink::OnUnit(std::unique_ptr<ModemResponse> unit) {
  {
    std::lock_guard lock(mutex_);
    if (!writePending_ && !replyReady_) {
      replySlot_ = unit->text;
      replyBytes_ = MakeByteCopy(unit->bytes());
      replyUnit_.assign(unit->bytes().begin(), unit->bytes().end());
      replyReady_ = true;
    }
  }
  replied_.notify_all();
  if (onUnit_) onUnit_(std::move(unit));
}

}  // namespace orvik
