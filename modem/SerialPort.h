// The card's tty: opened raw and exclusive, served by one reader thread that performs every read
// and every write and hands each received byte to the framer.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct termios;

namespace orvik {

// Line settings, written and read as the mode text "baud=%d parity=%c data=%d stop=%d".
struct LineMode {
  int baud = 230400;
  char parity = 'N';  // N, E, O
  int dataBits = 8;   // 5 to 8
  int stopBits = 1;   // 1 or 2

  bool operator==(const LineMode&) const = default;
};

std::string FormatModeText(const LineMode& mode);
std::optional<LineMode> ParseModeText(std::string_view text);
// Puts the mode into a termios record; false when the tty cannot express it.
bool ApplyLineMode(const LineMode& mode, termios& tio);

// What the reader thread serves when several descriptors are ready at once: shutdown first, then
// the tty, then a write request.
enum class ReaderEvent { None, Shutdown, Input, WriteRequest };
ReaderEvent PickReaderEvent(short shutdownEvents, short ttyEvents, short writeEvents);

class CSerialPort {
 public:
  using ByteSink = std::function<void(std::uint8_t)>;
  // Runs on the reader thread after the purge that precedes every write, before the bytes go out.
  using WriteHook = std::function<void()>;

  static constexpr std::size_t kDefaultWriteBufferSize = 512;

  CSerialPort() = default;
  ~CSerialPort();
  CSerialPort(const CSerialPort&) = delete;
  CSerialPort& operator=(const CSerialPort&) = delete;

  // Opens and configures the device. False only when the device cannot be opened; a failing
  // configuration step is recorded in the log and the remaining steps are skipped.
  bool Open(const std::string& path, const LineMode& mode,
            std::size_t writeBufferSize = kDefaultWriteBufferSize);

  // Both are set before StartReader and are called on the reader thread.
  void SetByteSink(ByteSink sink) { sink_ = std::move(sink); }
  void SetWriteHook(WriteHook hook) { writeHook_ = std::move(hook); }
  // Runs on the reader thread once, when the tty hangs up or fails for good.
  void SetLostHook(std::function<void()> hook) { lostHook_ = std::move(hook); }

  bool StartReader();

  // Copy the text (with its terminator) or the block into the write buffer and ask the reader
  // thread to send it. False, with nothing copied, when it does not fit or the port is not open.
  bool WriteText(std::string_view text);
  bool WriteBytes(std::span<const std::uint8_t> bytes);

  bool IsOpen() const { return fd_ >= 0; }
  // The errno of the last Open that failed (EACCES: the tty's rights keep this user out), 0 after
  // one that succeeded.
  int OpenError() const { return openError_; }
  bool IsReaderAlive() const { return alive_.load(); }
  // True once the tty hung up (a USB card pulled out); the reader then stops reading it.
  bool DeviceLost() const { return lost_.load(); }
  const std::string& Path() const { return path_; }
  // How often the reader thread woke up; lets a test see that a dead tty does not make it spin.
  std::uint64_t Wakeups() const { return wakeups_.load(); }

  // The write as the reader thread performs it: purge both directions, then send the buffer.
  // Exposed so a test can check the purge without racing the reader; call it only while no reader
  // thread runs.
  void PerformWrite();

 private:
  void Configure(const LineMode& mode);
  void StopReader();
  void CloseDevice();
  void ReaderLoop();
  std::size_t Drain();
  void MarkLost(std::string_view why);
  bool QueueWrite(const void* data, std::size_t length, bool text);

  int fd_ = -1;
  int openError_ = 0;
  int shutdownFd_ = -1;
  int writeFd_ = -1;
  std::string path_;
  ByteSink sink_;
  WriteHook writeHook_;
  std::function<void()> lostHook_;

  std::mutex lock_;  // guards the write buffer and the descriptor during configuration and I/O
  std::vector<std::uint8_t> writeBuffer_;
  std::size_t writeLength_ = 0;
  bool writePending_ = false;

  std::thread thread_;
  std::atomic<bool> alive_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> lost_{false};
  std::atomic<std::uint64_t> wakeups_{0};
};

}  // namespace orvik
