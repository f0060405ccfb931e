#include "SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "Log.h"

namespace orvik {
namespace {

constexpr std::string_view kLog = "modem";

void LogErrno(std::string_view label, int err) { LogLine(kLog, SystemError(label, err)); }

speed_t SpeedFor(int baud) {
  switch (baud) {
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    default: return B0;
  }
}

// Reads "name=" followed by a value at the front of `text`; advances past it and one blank.
bool TakeField(std::string_view& text, std::string_view name, std::string_view& value) {
  if (!text.starts_with(name) || text.size() <= name.size() || text[name.size()] != '=') {
    return false;
  }
  text.remove_prefix(name.size() + 1);
  const std::size_t end = text.find(' ');
  value = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  return !value.empty();
}

bool ToInt(std::string_view text, int& out) {
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && ptr == text.data() + text.size();
}

void Signal(int fd) {
  const std::uint64_t one = 1;
  while (::write(fd, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void Consume(int fd) {
  std::uint64_t value;
  while (::read(fd, &value, sizeof value) < 0 && errno == EINTR) {
  }
}

}  // namespace

std::string FormatModeText(const LineMode& mode) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "baud=%d parity=%c data=%d stop=%d", mode.baud, mode.parity,
                mode.dataBits, mode.stopBits);
  return buf;
}

std::optional<LineMode> ParseModeText(std::string_view text) {
  LineMode mode;
  std::string_view baud, parity, data, stop;
  if (!TakeField(text, "baud", baud) || !TakeField(text, "parity", parity) ||
      !TakeField(text, "data", data) || !TakeField(text, "stop", stop) || !text.empty()) {
    return std::nullopt;
  }
  if (!ToInt(baud, mode.baud) || !ToInt(data, mode.dataBits) || !ToInt(stop, mode.stopBits) ||
      parity.size() != 1) {
    return std::nullopt;
  }
  mode.parity = parity[0];
  return mode;
}

bool ApplyLineMode(const LineMode& mode, termios& tio) {
  const speed_t speed = SpeedFor(mode.baud);
  if (speed == B0) return false;

  tcflag_t size;
  switch (mode.dataBits) {
    case 5: size = CS5; break;
    case 6: size = CS6; break;
    case 7: size = CS7; break;
    case 8: size = CS8; break;
    default: return false;
  }
  if (mode.stopBits != 1 && mode.stopBits != 2) return false;

  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB);
  tio.c_cflag |= size;
  switch (mode.parity) {
    case 'N': case 'n': break;
    case 'E': case 'e': tio.c_cflag |= PARENB; break;
    case 'O': case 'o': tio.c_cflag |= PARENB | PARODD; break;
    default: return false;
  }
  if (mode.stopBits == 2) tio.c_cflag |= CSTOPB;
  return cfsetispeed(&tio, speed) == 0 && cfsetospeed(&tio, speed) == 0;
}

ReaderEvent PickReaderEvent(short shutdownEvents, short ttyEvents, short writeEvents) {
  if (shutdownEvents & POLLIN) return ReaderEvent::Shutdown;
  if (ttyEvents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) return ReaderEvent::Input;
  if (writeEvents & POLLIN) return ReaderEvent::WriteRequest;
  return ReaderEvent::None;
}

CSerialPort::~CSerialPort() {
  StopReader();
  CloseDevice();
}

bool CSerialPort::Open(const std::string& path, const LineMode& mode,
                       std::size_t writeBufferSize) {
  StopReader();
  std::lock_guard lock(lock_);
  CloseDevice();
  path_ = path;
  writeBuffer_.assign(writeBufferSize, 0);
  writeLength_ = 0;
  writePending_ = false;
  lost_ = false;
  openError_ = 0;

  shutdownFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  writeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (shutdownFd_ < 0 || writeFd_ < 0) {
    openError_ = errno;
    LogErrno("eventfd()", openError_);
    CloseDevice();
    return false;
  }

  fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    openError_ = errno;
    LogErrno("open(" + path + ")", openError_);
    CloseDevice();
    return false;
  }
  // Not shared with other programs. Emulated ttys refuse the request; that is no reason to refuse
  // the device.
  if (::ioctl(fd_, TIOCEXCL) != 0) LogErrno("TIOCEXCL", errno);

  Configure(mode);

  if (::tcflush(fd_, TCIOFLUSH) != 0) LogErrno("tcflush()", errno);
  return true;
}

void CSerialPort::Configure(const LineMode& mode) {
  termios tio{};
  if (::tcgetattr(fd_, &tio) != 0) return LogErrno("tcgetattr()", errno);
  ::cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_cflag &= ~CRTSCTS;
  // A read returns at once with what is buffered.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;

  const std::string modeText = FormatModeText(mode);
  const std::optional<LineMode> parsed = ParseModeText(modeText);
  if (!parsed || !ApplyLineMode(*parsed, tio)) {
    return LogLine(kLog, "mode text \"" + modeText + "\": not supported by the tty");
  }
  if (::tcsetattr(fd_, TCSANOW, &tio) != 0) return LogErrno("tcsetattr()", errno);

  // Raise RTS. A tty without modem control lines (a pseudo-terminal) has no RTS to raise.
  int rts = TIOCM_RTS;
  if (::ioctl(fd_, TIOCMBIS, &rts) != 0 && errno != ENOTTY && errno != EINVAL) {
    LogErrno("TIOCMBIS(RTS)", errno);
  }
}

bool CSerialPort::StartReader() {
  if (fd_ < 0 || alive_) return false;
  stopping_ = false;
  alive_ = true;
  // Purge before the thread runs, so that whatever arrives once StartReader returns is read.
  if (::tcflush(fd_, TCIOFLUSH) != 0) LogErrno("tcflush()", errno);
  try {
    thread_ = std::thread([this] { ReaderLoop(); });
  } catch (const std::system_error& e) {
    alive_ = false;
    LogLine(kLog, std::string("reader thread: ") + e.what());
    return false;
  }
  return true;
}

void CSerialPort::StopReader() {
  if (!thread_.joinable()) return;
  stopping_ = true;
  Signal(shutdownFd_);
  thread_.join();
  alive_ = false;
}

void CSerialPort::CloseDevice() {
  if (fd_ >= 0) {
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
  }
  for (int* fd : {&shutdownFd_, &writeFd_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

bool CSerialPort::WriteText(std::string_view text) {
  // The text goes out up to its terminator, as a C string would.
  const std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  return QueueWrite(text.data(), text.size(), true);
}

bool CSerialPort::WriteBytes(std::span<const std::uint8_t> bytes) {
  return QueueWrite(bytes.data(), bytes.size(), false);
}

bool CSerialPort::QueueWrite(const void* data, std::size_t length, bool text) {
  {
    std::lock_guard lock(lock_);
    if (fd_ < 0) return false;
    const std::size_t needed = length + (text ? 1 : 0);
    if (needed > writeBuffer_.size()) {
      LogLine(kLog, "write of " + std::to_string(length) + (text ? " characters" : " bytes") +
                        " refused: " + std::to_string(needed) + " do not fit the " +
                        std::to_string(writeBuffer_.size()) + "-byte write buffer");
      return false;
    }
    if (length) std::memcpy(writeBuffer_.data(), data, length);
    if (text) writeBuffer_[length] = 0;
    writeLength_ = length;
    writePending_ = true;
  }
  Signal(writeFd_);
  return true;
}

void CSerialPort::PerformWrite() {
  std::lock_guard lock(lock_);
  if (!writePending_ || fd_ < 0) return;
  writePending_ = false;

  // Whatever the card sent and nobody has read yet came before this command: it is taken in now,
  // ahead of the write hook, so that it never counts as this command's reply. It is not thrown
  // away: a report the card sent just before (a ring, a new message) must still reach the program.
  if (!lost_) {
    std::uint8_t byte;
    for (;;) {
      const ssize_t n = ::read(fd_, &byte, 1);
      if (n == 1) {
        if (sink_) sink_(byte);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      break;
    }
  }
  if (::tcflush(fd_, TCOFLUSH) != 0) LogErrno("tcflush() before write", errno);
  if (writeHook_) writeHook_();

  std::size_t done = 0;
  while (done < writeLength_ && !stopping_) {
    const ssize_t n = ::write(fd_, writeBuffer_.data() + done, writeLength_ - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      // The driver's queue is full: wait for room, but never for long.
      pollfd out{fd_, POLLOUT, 0};
      if (::poll(&out, 1, 1000) <= 0 || (out.revents & (POLLERR | POLLHUP | POLLNVAL))) {
        LogLine(kLog, "write(): the tty takes no more bytes; " +
                          std::to_string(writeLength_ - done) + " not sent");
        return;
      }
    } else {
      LogErrno("write()", n < 0 ? errno : EIO);
      return;
    }
  }
}

void CSerialPort::ReaderLoop() {
  for (;;) {
    pollfd fds[3] = {{shutdownFd_, POLLIN, 0},
                     {lost_ ? -1 : fd_, POLLIN, 0},
                     {writeFd_, POLLIN, 0}};
    const int ready = ::poll(fds, 3, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      LogErrno("poll()", errno);
      break;
    }
    ++wakeups_;
    switch (PickReaderEvent(fds[0].revents, fds[1].revents, fds[2].revents)) {
      case ReaderEvent::Shutdown:
        alive_ = false;
        return;
      case ReaderEvent::Input: {
        const std::size_t got = Drain();
        // A hung-up tty stays ready for ever; once it has nothing left to give, stop polling it.
        if (!lost_ && got == 0 && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL))) {
          MarkLost("the tty hung up");
        }
        break;
      }
      case ReaderEvent::WriteRequest:
        Consume(writeFd_);
        PerformWrite();
        break;
      case ReaderEvent::None:
        break;
    }
  }
  alive_ = false;
}

std::size_t CSerialPort::Drain() {
  // One byte per read, so that the framer sees each byte the moment it is read. The tty is raw with
  // no minimum count, so a read of nothing means the queue is empty.
  std::size_t got = 0;
  while (!stopping_) {
    std::uint8_t byte;
    ssize_t n;
    {
      std::lock_guard lock(lock_);
      n = ::read(fd_, &byte, 1);
    }
    if (n == 1) {
      ++got;
      if (sink_) sink_(byte);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) MarkLost(SystemError("read()", errno));
    break;
  }
  return got;
}

void CSerialPort::MarkLost(std::string_view why) {
  // Logged first, so that whoever sees DeviceLost() finds the reason already in the log.
  LogLine(kLog, "lost " + path_ + ": " + std::string(why) + "; no longer reading it");
  lost_ = true;
  if (lostHook_) lostHook_();
}

}  // namespace orvik
