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

OpenPolicy ModemLink::Policy() const { return policy_ ? *policy_ : OpenPolicyFor(GetSystemFamily()); }

bool ModemLink::MayOpen() const {
  return !shutDown_ && (!connection_ || connection_->IsConnectionIdle());
}

bool ModemLink::TryOpenPort() {
  if (port_) return true;
  lastOpenError_ = 0;
  if (shutDown_ || portPath_.empty()) return false;
  const OpenPolicy policy = Policy();
  auto port = std::make_unique<CSerialPort>();
  if (!port->Open(portPath_, LineMode{policy.baud, 'N', 8, 1})) {
    lastOpenError_ = port->OpenError();
    return false;
  }
  port->SetByteSink([this](std::uint8_t byte) { framer_.Feed(byte); });
  port->SetWriteHook([this] { OnWrite(); });
  port->SetLostHook([this] {
    if (onLost_) onLost_();
  });
  if (!port->StartReader()) return false;
  port_ = std::move(port);
  return true;
}

int ModemLink::OpenPort() {
  if (port_) return 0;
  const OpenPolicy policy = Policy();
  lastOpenAttempts_ = 0;
  for (int attempt = 0; attempt < policy.attempts && !shutDown_; ++attempt) {
    ++lastOpenAttempts_;
    if (TryOpenPort()) return 0;
    if (attempt + 1 < policy.attempts) std::this_thread::sleep_for(policy.pause);
  }
  LogLine(kLog, "could not open " + (portPath_.empty() ? std::string("the card's port") : portPath_) +
                    " after " + std::to_string(lastOpenAttempts_) + " attempts");
  return -1;
}

void ModemLink::ClosePort() {
  port_.reset();
  std::lock_guard lock(mutex_);
  inFlight_ = replyReady_ = writePending_ = false;
}

void ModemLink::Shutdown() {
  shutDown_ = true;
  ClosePort();
}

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
  if (shutDown_) return {};
  if (kind == Payload::Text) {
    const std::string_view command(reinterpret_cast<const char*>(payload.data()), payload.size());
    if (const std::optional<std::string> why = CommandRefusal(command)) {
      LogLine(kLog, "command refused, " + *why + ": \"" + Escaped(command.substr(0, 64)) + "\"");
      return {};
    }
  }
  if (!port_) {
    if (!MayOpen()) return {};
    if (OpenPort() != 0) return {};
  }
  if (!Begin(payload, kind)) return {};
  {
    std::unique_lock lock(mutex_);
    replied_.wait_for(lock, kPause * pauses, [this] { return replyReady_; });
  }
  return Finish().value_or(std::string());
}

bool ModemLink::Begin(std::span<const std::uint8_t> payload, Payload kind) {
  if (shutDown_ || !port_) return false;
  std::string line;
  if (kind == Payload::Text) {
    const std::string_view command(reinterpret_cast<const char*>(payload.data()), payload.size());
    if (const std::optional<std::string> why = CommandRefusal(command)) {
      LogLine(kLog, "command refused, " + *why + ": \"" + Escaped(command.substr(0, 64)) + "\"");
      return false;
    }
    line.assign(command).push_back('\r');
  }
  {
    std::lock_guard lock(mutex_);
    inFlight_ = true;
    replyReady_ = false;
    replySlot_.clear();
    echo_ = kind == Payload::Text ? line.substr(0, line.size() - 1) : std::string();
    writePending_ = true;
  }
  const bool queued = kind == Payload::Text ? port_->WriteText(line) : port_->WriteBytes(payload);
  if (!queued) {
    std::lock_guard lock(mutex_);
    inFlight_ = writePending_ = false;
  }
  return queued;
}

std::optional<std::string> ModemLink::Finish() {
  std::lock_guard lock(mutex_);
  const bool ready = inFlight_ && replyReady_;
  inFlight_ = replyReady_ = writePending_ = false;
  if (!ready) {
    // No reply: no reply bytes either, so nobody reads the previous reply's bytes again.
    lastReplyUnit_.clear();
    return std::nullopt;
  }
  lastReplyUnit_ = std::move(replyUnit_);
  return std::move(replySlot_);
}

bool ModemLink::InFlight() const {
  std::lock_guard lock(mutex_);
  return inFlight_;
}

ReplyBytes ModemLink::LastReplyBytes() const {
  std::lock_guard lock(mutex_);
  return MakeByteCopy(lastReplyUnit_);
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

namespace {

// Whether `unit` holds a report of the card's own other than the one `command` is answered with:
// "AT*SKT*LEVEL=n" is confirmed with "*SKT*LEVEL:n", "AT$QCCAV" with "VOICE CALL : BEGIN".
bool HoldsOtherReport(std::string_view unit, std::string_view command) {
  std::string_view own;
  if (command.starts_with("AT*SKT*LEVEL")) own = "*SKT*LEVEL:";
  if (command == "AT$QCCAV") own = "VOICE CALL : BEGIN";
  for (const std::string_view marker : kUnsolicitedReportTexts) {
    if (marker != own && unit.find(marker) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

// Reader thread. The first unit completed after the command went out that is not a report of the
// card's own is its reply; a report that completes right behind it, before the sender has woken,
// must not take its place in the slot.
void ModemLink::OnUnit(std::unique_ptr<ModemResponse> unit) {
  bool isReply = false;
  std::string echo;
  {
    std::lock_guard lock(mutex_);
    echo = echo_;
    const bool answers = (!echo_.empty() && unit->text.find(echo_) != std::string::npos) ||
                         !HoldsUnsolicitedReport(unit->text);
    if (inFlight_ && !writePending_ && !replyReady_ && answers) {
      replySlot_ = unit->text;
      replyUnit_.assign(unit->bytes().begin(), unit->bytes().end());
      replyReady_ = true;
      isReply = true;
    }
  }
  if (isReply) {
    // A report that completed the unit is still the card's own report, even when the unit also
    // holds the echo of a command that frames no reply of its own ("AT+VOL=3" and its "OK" stay
    // in front of the next unit): the sender gets the unit, and so does the dispatcher. A unit
    // that ends with its command's own "OK" (a message read, whatever its text) is only data.
    unit->isReply = !(unit->completedByReport && HoldsOtherReport(unit->text, echo));
    replied_.notify_all();
    if (onReply_) onReply_();
  }
  if (onUnit_) onUnit_(std::move(unit));
}

}  // namespace orvik
