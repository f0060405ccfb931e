/*
 * Dials through the card's tty without pppd and reports progress in the shape a pppd dial would.
 * Dial opens and configures the port and enters Opening. Every Poll, IsConnected and Counters call
 * runs Step, which drains the nonblocking port into input_, scans new complete lines for CONNECT
 * or a refusal, and advances the phase by elapsed time: Opening, then Answering, Walking and
 * Connected. End is the only way into Ended; it closes the port and keeps the first error and
 * reason in status_. Count accumulates the byte counters only while Connected.
 */
#include "SimulatedDialUp.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>

#include "Log.h"

namespace orvik {
namespace {

// Bound on input_. ReadCard drops the oldest bytes beyond it and moves scanned_ back by the same
// amount.
constexpr std::size_t kMaxInput = 4096;

// The states a pppd dial reports after the card's CONNECT, in order.
constexpr std::array kWalk = {DialState::AllDevicesConnected, DialState::Authenticate, DialState::Authenticated,
                              DialState::Connected};

// The card's final answers to a dial that are not CONNECT.
constexpr std::array kRefusals = {std::string_view("NO CARRIER"), std::string_view("BUSY"),
                                  std::string_view("NO ANSWER"), std::string_view("NO DIALTONE"),
                                  std::string_view("ERROR")};

// Strips only spaces and tabs; CR and LF never reach it, because Step cuts lines at them.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

SimulatedDialUp::SimulatedDialUp() : SimulatedDialUp(Timing{}) {}

SimulatedDialUp::SimulatedDialUp(Timing timing, std::uint32_t seed) : timing_(timing), random_(seed) {}

SimulatedDialUp::~SimulatedDialUp() { Close(); }

bool SimulatedDialUp::Available(std::string* /*why*/) { return true; }

bool SimulatedDialUp::Dial(const DialRequest& request, std::string* why) {
  auto refuse = [why](std::string reason) {
    LogLine("dialup", "cannot dial: " + reason);
    if (why) *why = std::move(reason);
    return false;
  };
  if (Active()) return refuse("The previous connection is still on; hang it up first.");
  if (const auto refusal = DialRequestRefusal(request)) return refuse(*refusal);
  // O_NONBLOCK lets ReadCard stop at EAGAIN instead of blocking the page. O_NOCTTY keeps the
  // card's tty from becoming a controlling terminal.
  const int fd = ::open(request.tty.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == EBUSY) return refuse("Another connection holds the card's line; end it first.");
    return refuse(SystemError("The card's port " + Escaped(request.tty) + " cannot be opened", errno));
  }
  termios tio{};
  if (!::isatty(fd) || ::tcgetattr(fd, &tio) != 0) {
    ::close(fd);
    return refuse("The card's port " + Escaped(request.tty) + " is not a terminal.");
  }
  ::cfmakeraw(&tio);
  // Raw mode; CLOCAL ignores the modem control lines and CREAD enables the receiver. tcflush
  // discards stale bytes so they are not read as the answer. TIOCEXCL makes later opens fail with
  // EBUSY, which the check above reports as a held line.
  tio.c_cflag |= CLOCAL | CREAD;
  ::tcsetattr(fd, TCSANOW, &tio);
  ::tcflush(fd, TCIOFLUSH);
  ::ioctl(fd, TIOCEXCL);

  // Resets all per-dial state, including status_, so an earlier failure and reason are gone.
  // received_ and sent_ are kept, because the counters run over the object's life.
  fd_ = fd;
  number_ = request.number;
  input_.clear();
  scanned_ = 0;
  walked_ = 0;
  phase_ = Phase::Opening;
  phaseAt_ = Clock::now();
  status_ = DialStatus{};
  status_.state = static_cast<int>(DialState::OpenPort);
  LogLine("dialup", "dialling " + number_ + " on the simulated card at " + request.tty);
  return true;
}

// Reads until EAGAIN. With input_ at 4000 bytes and 512 more arriving, 416 bytes are dropped from
// the front and scanned_ moves back by 416, stopping at 0.
void SimulatedDialUp::ReadCard() {
  if (fd_ < 0) return;
  char buffer[512];
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      input_.append(buffer, static_cast<std::size_t>(n));
      if (input_.size() > kMaxInput) {
        const std::size_t drop = input_.size() - kMaxInput;
        input_.erase(0, drop);
        scanned_ = scanned_ > drop ? scanned_ - drop : 0;
      }
      continue;
    }
    // A read cut by a signal is retried.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    // End of file or EIO: the card hung up the line (pulled out, or its pty is gone).
    const bool connected = phase_ == Phase::Connected;
    // The hang-up counts as a failure only when the call had not yet reached Connected.
    End(!connected, 16, connected ? "The card hung up" : "The card hung up while dialling");
    return;
  }
}

void SimulatedDialUp::Step() {
  if (fd_ < 0) return;
  ReadCard();
  // ReadCard may have ended the call and closed the port.
  if (fd_ < 0) return;
  const auto now = Clock::now();

  // Complete result lines the card sent since the last look.
  std::string_view result;
  for (;;) {
    // A CRLF gives an empty line between CR and LF, which matches neither result below.
    // "\r\nCONNECT 115200\r\n" yields one result: "CONNECT 115200".
    const std::size_t end = input_.find_first_of("\r\n", scanned_);
    if (end == std::string::npos) break;
    const std::string_view line = Trim(std::string_view(input_).substr(scanned_, end - scanned_));
    scanned_ = end + 1;
    // Matches "CONNECT" and "CONNECT 115200" but not "CONNECTED". A CONNECT outside Answering is
    // skipped.
    if (line.starts_with("CONNECT") && (line.size() == 7 || line[7] == ' ')) {
      if (phase_ == Phase::Answering) result = line;
      continue;
    }
    // A refusal must match exactly after trimming. In Answering the scan goes on, so the last
    // result of this look wins.
    if (std::find(kRefusals.begin(), kRefusals.end(), line) != kRefusals.end()) {
      result = line;
      if (phase_ != Phase::Answering) break;  // NO CARRIER on a standing call: it has dropped
    }
  }

  switch (phase_) {
    case Phase::Opening:
      if (now - phaseAt_ < timing_.step) return;
      {
        // The dial goes out one step after Dial, as "ATDT" plus the number and a CR.
        const std::string dial = "ATDT" + number_ + "\r";
        // A short write counts as a failed send.
        if (::write(fd_, dial.data(), dial.size()) != static_cast<ssize_t>(dial.size())) {
          End(true, 8, SystemError("The dial could not be sent to the card", errno));
          return;
        }
      }
      phase_ = Phase::Answering;
      phaseAt_ = now;
      status_.state = static_cast<int>(DialState::ConnectDevice);
      return;
    case Phase::Answering:
      if (result.starts_with("CONNECT")) {
        LogLine("dialup", "the card answered " + std::string(result));
        phase_ = Phase::Walking;
        phaseAt_ = now;
        walked_ = 0;
        status_.state = static_cast<int>(DialState::DeviceConnected);
      } else if (!result.empty()) {
        End(true, 8, "The card answered " + std::string(result));
      } else if (now - phaseAt_ >= timing_.answerLimit) {
        End(true, 8, "The card did not answer the dial");
      }
      return;
    case Phase::Walking:
      if (!result.empty()) {
        End(true, 16, "The card dropped the call (" + std::string(result) + ")");
        return;
      }
      if (now - phaseAt_ < timing_.step) return;
      // walked_ indexes kWalk. Connected is its fourth entry, and the phase then leaves Walking,
      // so the index stays within 0 to 3. With a 300 ms step, Connected comes 1.2 s after CONNECT.
      status_.state = static_cast<int>(kWalk[static_cast<std::size_t>(walked_)]);
      ++walked_;
      phaseAt_ = now;
      if (status_.state == static_cast<int>(DialState::Connected)) {
        phase_ = Phase::Connected;
        // Counting starts here, so the dialling time adds no bytes.
        countedTo_ = now;
        LogLine("dialup", "connected to the simulated network");
      }
      return;
    case Phase::Connected:
      // A drop after the call stood is an ended link, not a failed dial.
      if (!result.empty()) End(false, 16, "The card dropped the call (" + std::string(result) + ")");
      return;
    case Phase::Idle:
    case Phase::Ended:
      return;
  }
}

// A 2.5 s gap runs three slices of 1, 1 and 0.5 s. Each slice drifts rateIn_ by a normal step
// clamped to 12 000 to 80 000, and sets rateOut_ to 8 to 20 percent of it. After 3600 slices the
// rest is added at the last rates.
void SimulatedDialUp::Count(Clock::time_point now) {
  if (now <= countedTo_) return;
  double seconds = std::chrono::duration<double>(now - countedTo_).count();
  countedTo_ = now;
  // One-second slices, each with its own drift of the rates, so that a long gap still varies.
  std::normal_distribution<double> drift(0.0, 4'000.0);
  std::uniform_real_distribution<double> share(0.08, 0.2);
  for (int slice = 0; seconds > 0 && slice < 3600; ++slice) {
    const double part = std::min(seconds, 1.0);
    rateIn_ = std::clamp(rateIn_ + drift(random_), 12'000.0, 80'000.0);
    rateOut_ = rateIn_ * share(random_);
    received_ += rateIn_ * part;
    sent_ += rateOut_ * part;
    seconds -= part;
  }
  received_ += rateIn_ * seconds;  // what is left of a gap over an hour, at the last rate
  sent_ += rateOut_ * seconds;
}

void SimulatedDialUp::End(bool failed, int error, std::string reason) {
  // Bytes are counted up to now before the port closes, so a standing call's last stretch is not
  // lost.
  if (phase_ == Phase::Connected) Count(Clock::now());
  Close();
  phase_ = Phase::Ended;
  status_.state = static_cast<int>(DialState::Disconnected);
  status_.failed = status_.failed || failed;
  // The first error and reason since Dial are kept; a later End, such as a hang-up after a drop,
  // does not overwrite them.
  if (status_.error == 0) status_.error = error;
  if (status_.reason.empty()) status_.reason = reason;
  LogLine("dialup", (failed ? "dial failed: " : "connection ended: ") + reason);
}

void SimulatedDialUp::Close() {
  // Safe to call twice: fd_ is -1 after the first call.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

DialStatus SimulatedDialUp::Poll() {
  Step();
  return status_;
}

bool SimulatedDialUp::IsConnected() {
  Step();
  return phase_ == Phase::Connected;
}

ByteCounts SimulatedDialUp::Counters() {
  Step();
  if (phase_ == Phase::Connected) Count(Clock::now());
  // The double counters are truncated to whole bytes.
  return ByteCounts{static_cast<std::uint64_t>(received_), static_cast<std::uint64_t>(sent_)};
}

void SimulatedDialUp::HangUp() {
  // Nothing is open, so there is nothing to end and status_ keeps its last state.
  if (fd_ < 0) return;
  const bool connected = phase_ == Phase::Connected;
  End(!connected, 0, connected ? "Hung up" : "Hung up while dialling");
}

bool SimulatedDialUp::Active() { return fd_ >= 0; }

}  // namespace orvik
