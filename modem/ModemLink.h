// The blocking AT exchange with the card: one command (or one byte block) out, then a wait until
// the framer completes the reply. Owns the port, which is closed by destroying it and reopened on
// demand, and the framer, whose accumulator lives as long as the link.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ReplyFramer.h"
#include "SerialPort.h"

namespace orvik {

// Whether the data connection leaves the card to us. While a dial-up connection holds the card,
// the link does not reopen the port.
class IConnectionState {
 public:
  virtual ~IConnectionState() = default;
  virtual bool IsConnectionIdle() const = 0;
};

// How OpenPort tries to open the card: the 95/98 family gets one try at 115200 baud, every other
// system ten tries at 230400 baud, 100 ms apart.
struct OpenPolicy {
  int attempts = 10;
  int baud = 230400;
  std::chrono::milliseconds pause{100};
};
OpenPolicy OpenPolicyFor(std::string_view systemFamily);

class ModemLink {
 public:
  // Receives every complete unit, on the port's reader thread; the owner moves it to its own
  // thread. The reply to the command in flight arrives here too, marked as a reply, after the
  // waiting sender has been given it.
  using UnitHandler = std::function<void(std::unique_ptr<ModemResponse>)>;
  // Runs on the reader thread: the reply of the exchange in flight is complete, or the open port's
  // tty hung up (the card was pulled out).
  using Notifier = std::function<void()>;

  static constexpr std::chrono::milliseconds kPause{5};
  static constexpr int kShortPauses = 65;
  static constexpr int kLongPauses = 513;
  static constexpr std::size_t kCommandBufferSize = 512;

  enum class Payload { Text, Bytes };

  explicit ModemLink(UnitHandler onUnit = {});
  ~ModemLink();
  ModemLink(const ModemLink&) = delete;
  ModemLink& operator=(const ModemLink&) = delete;

  // The card's tty, as found by discovery or given by the user.
  void SetPortPath(std::string path) { portPath_ = std::move(path); }
  const std::string& PortPath() const { return portPath_; }
  void SetConnectionState(const IConnectionState* state) { connection_ = state; }
  // Overrides the policy derived from the running system (tests use short pauses).
  void SetOpenPolicy(std::optional<OpenPolicy> policy) { policy_ = policy; }
  OpenPolicy Policy() const;
  void SetReplyNotifier(Notifier notifier) { onReply_ = std::move(notifier); }
  void SetLostNotifier(Notifier notifier) { onLost_ = std::move(notifier); }

  // 0 when the port is open (or already was), -1 when every attempt of the policy failed (the
  // attempts block the caller for their pauses); no port is kept then.
  int OpenPort();
  // One attempt, without a pause: true when the port is open.
  bool TryOpenPort();
  void ClosePort();
  bool IsPortOpen() const { return port_ != nullptr; }
  // The open port's tty hung up: the card is gone, even if a tty of that name is back.
  bool IsPortLost() const { return port_ && port_->DeviceLost(); }
  CSerialPort* Port() { return port_.get(); }
  int LastOpenAttempts() const { return lastOpenAttempts_; }
  // The errno with which the last attempt to open the tty failed, 0 when it did not fail there.
  int LastOpenError() const { return lastOpenError_; }
  // A closed port may be opened again (no dial-up connection holds the card, no shut-down).
  bool MayOpen() const;

  // Ends the link for good: the port is closed, and every later exchange or open is refused.
  void Shutdown();
  bool IsShutDown() const { return shutDown_; }

  // Each returns the complete unit's text, or an empty text when nothing complete came back in
  // time, when no port can be used, or when the command is refused (too long for the 512-byte
  // command line, or holding a control character that would end the line early). They block the
  // caller for at most their wait (0.33 s; 2.6 s for the long forms) plus any reopening.
  std::string SendCommand(std::string_view command);
  std::string SendCommandLong(std::string_view command);
  std::string SendBinary(std::span<const std::uint8_t> bytes);

  // The reply is the first unit completed after the command went out that holds the command's
  // echo, or (a card that does not echo, a block of bytes) holds no report the card sends unasked:
  // a report that completes while the command is in flight stays a report.
  //
  // The same exchange, awaited: Begin() sends the command over the open port and returns at once
  // (false, with nothing in flight, when it is refused or cannot be sent). The reply notifier runs
  // when the reply is complete; Finish() then ends the exchange and gives the reply, or nothing
  // when none came (the caller decides how long to wait). A unit that completes after Finish() is
  // an ordinary unit, not a reply.
  bool Begin(std::span<const std::uint8_t> payload, Payload kind);
  std::optional<std::string> Finish();
  bool InFlight() const;

  // The raw bytes (without a leading CR LF) of the unit that the last exchange returned.
  ReplyBytes LastReplyBytes() const;
  // All raw bytes of that unit, as they came (leading CR LF and zero bytes included, no length
  // cap). Like LastReplyBytes, an exchange that returned nothing leaves it as it was.
  std::vector<std::uint8_t> LastReplyUnit() const;

  // Passes through to ReplyFramer::SetResultLineCompletion (for tools: complete the replies of
  // commands the framer's tables do not know on the card's final result line).
  void SetResultLineCompletion(bool on) { framer_.SetResultLineCompletion(on); }

 private:
  std::string Exchange(std::span<const std::uint8_t> payload, Payload kind, int pauses);
  void OnUnit(std::unique_ptr<ModemResponse> unit);
  void OnWrite();

  UnitHandler onUnit_;
  Notifier onReply_;
  Notifier onLost_;
  ReplyFramer framer_;
  std::unique_ptr<CSerialPort> port_;
  std::string portPath_;
  const IConnectionState* connection_ = nullptr;
  std::optional<OpenPolicy> policy_;
  int lastOpenAttempts_ = 0;
  int lastOpenError_ = 0;
  std::atomic<bool> shutDown_{false};

  mutable std::mutex mutex_;
  std::condition_variable replied_;
  std::string replySlot_;
  std::string echo_;           // the command line in flight, as the card echoes it
  bool inFlight_ = false;      // an exchange waits for its reply
  bool replyReady_ = false;
  bool writePending_ = false;  // its command is queued but not yet sent
  std::vector<std::uint8_t> replyUnit_;
  std::vector<std::uint8_t> lastReplyUnit_;
};

// Stops the card's signal-level reports for a sequence of commands and resumes them afterwards.
inline constexpr std::string_view kLevelReportsOff = "AT*SKT*LEVEL=0";
inline constexpr std::string_view kLevelReportsOn = "AT*SKT*LEVEL=7";

class LevelReportPause {
 public:
  explicit LevelReportPause(ModemLink& link) : link_(link) { link_.SendCommand(kLevelReportsOff); }
  ~LevelReportPause() { link_.SendCommand(kLevelReportsOn); }
  LevelReportPause(const LevelReportPause&) = delete;
  LevelReportPause& operator=(const LevelReportPause&) = delete;

 private:
  ModemLink& link_;
};

}  // namespace orvik
