/*
 * Simulates a modem card on a pseudo-terminal. Plug opens a pty master, sets the slave raw and
 * starts a serving thread. That thread reads what the host writes, sends each byte to the
 * command-line parser or the message-packet parser, runs the card's timers and writes queued
 * output in paced pieces. Other threads change the card through locked setters, which queue
 * unsolicited reports with Emit and then call Wake so the thread notices. Card state is guarded by
 * mutex_, while the write queue and pacing state are touched only by the serving thread. Unplug
 * joins the thread before the pty is closed.
 */
#include "SimulatedCard.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace orvik::sim {
namespace {

// Replies are framed by CR LF on both sides, so an OK reply carries its own leading line end.
constexpr std::string_view kOk = "\r\nOK\r\n";
constexpr std::string_view kError = "\r\nERROR\r\n";
constexpr Millis kClosedTick{20};         // how often a closed slave is looked at without inotify
constexpr Millis kPacketQuiet{500};       // a packet that stops arriving this long is malformed
constexpr Millis kDiscardQuiet{150};      // bytes after a malformed packet are dropped until this quiet
constexpr Millis kWriteStall{300};        // a write that makes no progress this long is given up
// A command line longer than this keeps only its first 512 bytes; further bytes are dropped until
// the CR ends the line.
constexpr std::size_t kMaxLine = 512;

// Upper-cases ASCII only: bytes outside a to z, multi-byte characters included, pass unchanged.
// Commands match without regard to case, while arguments are still taken from the original line.
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Accepts only a whole run of decimal digits up to 9 long, so the value always fits an int. "007"
// gives 7. "12a" fails because the parse stops short of the end, and "-1" fails the sign check.
std::optional<int> ToInt(std::string_view text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

// An empty string is not all digits, so an empty argument is rejected wherever this is used.
bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Allows digits, '*', '#' and '+' in any position; "+82*31#" passes, because the position of '+'
// is not checked.
bool DialString(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == '*' || c == '#' || c == '+';
  });
}

// A name the card phonebook can hold: 1 to 14 bytes, none of them a control character (the line
// ends of the reply and the zero byte among them). Anything else goes: commas, the host's table
// texts, multi-byte characters; the length is counted in bytes.
bool ValidContactName(std::string_view name) {
  return !name.empty() && name.size() <= kPhonebookNameWidth &&
         std::none_of(name.begin(), name.end(), [](char c) {
           // The cast keeps the bytes of multi-byte characters (0x80 and up) from being read as
           // negative values and rejected as control characters.
           const auto b = static_cast<unsigned char>(c);
           return b < 0x20 || b == 0x7f;
         });
}

// A contact number is a dial string of at most 20 characters.
bool ValidContactNumber(std::string_view number) { return DialString(number) && number.size() <= 20; }

// A PIN is 4 to 8 digits; a PUK is exactly 8 digits.
bool ValidPin(std::string_view pin) { return pin.size() >= 4 && pin.size() <= 8 && AllDigits(pin); }
bool ValidPuk(std::string_view puk) { return puk.size() == 8 && AllDigits(puk); }

// Splits into at most maxFields fields, and the last field keeps the rest of the text with its
// separators. Split("2,0,0811,5,a,b", ',', 5) gives {"2","0","0811","5","a,b"}, so a name holding
// commas survives. Empty text gives one empty field, so f[0] always exists for callers.
std::vector<std::string> Split(std::string_view text, char sep, std::size_t maxFields) {
  std::vector<std::string> fields;
  while (fields.size() + 1 < maxFields) {
    const std::size_t at = text.find(sep);
    if (at == std::string_view::npos) break;
    fields.emplace_back(text.substr(0, at));
    text.remove_prefix(at + 1);
  }
  fields.emplace_back(text);
  return fields;
}

}  // namespace

// Maps a finished sending to the status that AT+SMSS? reports. The code 5 is also the status while
// a sending is still running, so a Silent outcome looks like a sending that never ends. The return
// after the switch covers an enum value outside the listed ones.
int SendOutcomeCode(SendOutcome outcome) {
  switch (outcome) {
    case SendOutcome::Delivered: return 1;
    case SendOutcome::Refused: return 2;
    case SendOutcome::Failed: return 4;
    case SendOutcome::Silent: return 5;
  }
  return 5;
}

const char* SendOutcomeName(SendOutcome outcome) {
  switch (outcome) {
    case SendOutcome::Delivered: return "ok";
    case SendOutcome::Refused: return "fail";
    case SendOutcome::Failed: return "error";
    case SendOutcome::Silent: return "silent";
  }
  return "?";
}

const char* CallStateName(CallState state) {
  switch (state) {
    case CallState::Idle: return "idle";
    case CallState::Dialling: return "dialling";
    case CallState::Ringing: return "ringing";
    case CallState::Connected: return "connected";
  }
  return "?";
}

// The PIN, PUK and baud come from the options. If the wake-up pipe cannot be made, Start refuses
// to run. If inotify fails, the serving thread instead looks at a closed slave every kClosedTick.
SimulatedCard::SimulatedCard(CardOptions options) : options_(std::move(options)) {
  pin_.pin = options_.pin;
  puk_ = options_.puk;
  baud_ = options_.baud;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];
  }
  inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
}

// Stop joins the serving thread first, so no descriptor is closed while the thread may still use
// it.
SimulatedCard::~SimulatedCard() {
  Stop();
  if (wakeRead_ >= 0) ::close(wakeRead_);
  if (wakeWrite_ >= 0) ::close(wakeWrite_);
  if (inotify_ >= 0) ::close(inotify_);
  if (transcript_) std::fclose(transcript_);
}

// A second call while the thread runs returns true and does nothing. The transcript file is opened
// once, truncated, and kept across later unplug and plug cycles. On failure the reason goes to
// *error when error is non-null.
bool SimulatedCard::Start(std::string* error) {
  if (thread_.joinable()) return true;
  if (wakeRead_ < 0) {
    if (error) *error = "no wake-up pipe";
    return false;
  }
  started_ = Clock::now();
  if (!options_.transcriptPath.empty() && !transcript_) {
    transcript_ = std::fopen(options_.transcriptPath.c_str(), "w");
    if (!transcript_) {
      if (error) *error = options_.transcriptPath + ": " + std::strerror(errno);
      return false;
    }
  }
  return Plug(error);
}

void SimulatedCard::Stop() { Unplug(); }

// Makes the master end, opens the slave once only to set raw mode, then closes it. The master is
// made non-blocking so the read loop and WritePending never wait on it. An IN_OPEN watch on the
// slave path tells the serving thread when the host opens the port.
bool SimulatedCard::OpenPty(std::string* error) {
  auto fail = [&](const char* what) {
    if (error) *error = std::string(what) + ": " + std::strerror(errno);
    return false;
  };
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return fail("posix_openpt()");
  char name[128];
  if (::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
      ::ptsname_r(master, name, sizeof name) != 0) {
    const bool result = fail("pty set-up");
    ::close(master);
    return result;
  }
  // The line discipline must not answer for the card: raw from the start, before the host opens
  // it. The settings outlive this descriptor as long as the master stays open.
  const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    const bool result = fail("open(slave)");
    ::close(master);
    return result;
  }
  termios tio{};
  if (::tcgetattr(slave, &tio) == 0) {
    ::cfmakeraw(&tio);
    ::tcsetattr(slave, TCSANOW, &tio);
  }
  ::close(slave);
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  // Without a watch the serving thread looks at a closed slave every kClosedTick instead.
  watch_ = inotify_ >= 0 ? ::inotify_add_watch(inotify_, name, IN_OPEN) : -1;

  // Published under the lock because SlavePath and HostHasPort read these fields from other
  // threads. Nobody holds the new slave open yet.
  std::lock_guard lock(mutex_);
  master_ = master;
  slavePath_ = name;
  hostOpen_ = false;
  return true;
}

// Output still queued in outbox_ is discarded, so nothing left over from before an unplug reaches
// the host after the next plug.
void SimulatedCard::ClosePty() {
  if (watch_ >= 0) ::inotify_rm_watch(inotify_, watch_);  // fails once the slave is gone: no matter
  watch_ = -1;
  std::lock_guard lock(mutex_);
  if (master_ >= 0) ::close(master_);
  master_ = -1;
  slavePath_.clear();
  hostOpen_ = false;
  outbox_.clear();
}

// Keeps a symlink at linkPath that points at the current slave, and removes it while unplugged.
// The new link is made under a ".new" name and renamed over the old one, so the path never lacks a
// link while the card is plugged in.
void SimulatedCard::UpdateLink() {
  if (options_.linkPath.empty()) return;
  const std::string slave = SlavePath();
  if (slave.empty()) {
    ::unlink(options_.linkPath.c_str());
    return;
  }
  const std::string temp = options_.linkPath + ".new";
  ::unlink(temp.c_str());
  if (::symlink(slave.c_str(), temp.c_str()) == 0) ::rename(temp.c_str(), options_.linkPath.c_str());
}

std::string SimulatedCard::SlavePath() const {
  std::lock_guard lock(mutex_);
  return slavePath_;
}

// The handler is stored under the lock and called by Plug with the new slave path.
void SimulatedCard::SetPortHandler(PortHandler handler) {
  std::lock_guard lock(mutex_);
  portHandler_ = std::move(handler);
}

// The card powers on: the state of the card itself starts afresh; the R-UIM keeps its messages,
// phonebook, PIN and counters, but a PIN lock must be satisfied again.
void SimulatedCard::PowerOn() {
  echo_ = options_.echoAtPowerOn;
  line_.clear();
  lineEcho_.clear();
  muteNext_ = muting_ = failNext_ = false;
  dataMode_ = false;
  pin_.verified = false;
  sendStatus_ = 0;
  sendHung_ = false;
  inPacket_ = discarding_ = false;
  packet_.clear();
  levelReports_ = true;
  // The first signal-level report is due one interval after power-on. Callers hold mutex_ here:
  // Plug takes it, and Run is reached from OnInput under it.
  nextLevel_ = Clock::now() + options_.levelInterval;
  call_ = CallState::Idle;
  answerPending_ = false;
}

// Setting stopping_ and waking the thread makes it leave its loop; it is joined before ClosePty,
// so it never reads or writes a closed master.
void SimulatedCard::Unplug() {
  if (thread_.joinable()) {
    stopping_ = true;
    Wake();
    thread_.join();
    // Cleared after the join so that the thread of a later Plug does not exit at once.
    stopping_ = false;
    Transcript("--", "unplugged");
  }
  ClosePty();
  UpdateLink();
}

// PowerOn runs under the lock before the thread starts, so the thread begins with fresh card
// state. The handler is copied under the lock and called without it, so the handler can call the
// card's locking methods without blocking on mutex_.
bool SimulatedCard::Plug(std::string* error) {
  if (thread_.joinable()) return true;
  if (!OpenPty(error)) return false;
  {
    std::lock_guard lock(mutex_);
    PowerOn();
  }
  Transcript("--", "plugged in as " + SlavePath());
  thread_ = std::thread([this] { ServeLoop(); });
  UpdateLink();
  PortHandler handler;
  {
    std::lock_guard lock(mutex_);
    handler = portHandler_;
  }
  if (handler) handler(SlavePath());
  return true;
}

// One byte is enough to end the poll. On the non-blocking pipe a write that finds it full fails,
// while the unread bytes already in it still wake the thread.
void SimulatedCard::Wake() {
  const char one = 1;
  if (wakeWrite_ >= 0) {
    [[maybe_unused]] const ssize_t n = ::write(wakeWrite_, &one, 1);
  }
}

// With nobody holding the slave open, the master reports hang-up. A zero timeout makes this a
// check that never waits, and a poll error counts as closed.
bool SimulatedCard::HostOpenNow() const {
  pollfd fd{master_, POLLIN, 0};
  if (::poll(&fd, 1, 0) < 0) return false;
  return !(fd.revents & (POLLHUP | POLLERR | POLLNVAL));
}

// --- The serving thread ---------------------------------------------------------------------------

// The thread sleeps until something happens: the host writes or closes the slave (the master),
// opens it (the inotify watch), another thread changes the card (the wake-up pipe), the pty takes
// bytes again after it was full, or the next timer of the card or of the output pacing is due.
void SimulatedCard::ServeLoop() {
  // One buffer serves the reads of the wake-up pipe, the inotify descriptor and the master.
  char buffer[4096];
  // The write queue and pacing state start afresh with each plug.
  writeQueue_.clear();
  stalledSince_.reset();
  nextPieceAt_ = {};
  bool waitingForRoom = false;
  while (!stopping_) {
    bool wasOpen;
    std::optional<Clock::time_point> due;
    {
      // The open state and the timers are snapshotted under the lock. The poll then runs without
      // the lock, so setters on other threads are not held up while the thread sleeps.
      std::lock_guard lock(mutex_);
      wasOpen = hostOpen_;
      due = NextTimerDue();
    }
    if (!writeQueue_.empty()) {
      // The next piece, or the end of the wait for room after which the output is given up.
      const Clock::time_point next =
          waitingForRoom ? *stalledSince_ + kWriteStall : nextPieceAt_;
      due = due ? std::min(*due, next) : next;
    }
    // Without a watch nothing signals the host's open, so the closed slave is looked at again on a
    // short tick.
    const bool watched = watch_ >= 0;
    if (!wasOpen && !watched) {
      const Clock::time_point tick = Clock::now() + kClosedTick;
      due = due ? std::min(*due, tick) : tick;
    }
    // -1 makes poll wait with no end. The wait is rounded up so that a timer is not woken just
    // before it is due (2.3 ms becomes 3), and it is clamped to between 0 and 60 s.
    int timeout = -1;
    if (due) {
      const auto wait = std::chrono::ceil<Millis>(*due - Clock::now());
      timeout = static_cast<int>(std::clamp<Millis::rep>(wait.count(), 0, 60'000));
    }

    // While the host has the slave closed, the master reports hang-up without end: then the master
    // is left out, and the watch says when the host opens the slave.
    pollfd fds[3] = {{wakeRead_, POLLIN, 0}, {-1, 0, 0}, {-1, 0, 0}};
    if (wasOpen) {
      // POLLOUT is asked for only while a write is stalled; the master is otherwise writable
      // nearly always and would end the poll at once.
      fds[1] = {master_, static_cast<short>(POLLIN | (waitingForRoom ? POLLOUT : 0)), 0};
    }
    if (!wasOpen && watched) fds[2] = {inotify_, POLLIN, 0};
    const int ready = ::poll(fds, 3, timeout);
    // An interrupted poll goes round again; any other poll error ends the serving thread.
    if (ready < 0 && errno != EINTR) break;
    if (fds[0].revents & POLLIN) {
      // Both descriptors are drained, so several wakes or several opens count as one.
      while (::read(wakeRead_, buffer, sizeof buffer) > 0) {
      }
    }
    if (fds[2].revents & POLLIN) {
      while (::read(inotify_, buffer, sizeof buffer) > 0) {
      }
    }
    if (stopping_) break;

    std::string input;
    // The master is read until it has nothing more; an EIO from that read is treated as the host
    // having closed the slave.
    bool open = HostOpenNow();
    for (;;) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n > 0) {
        input.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EIO) open = false;
      break;
    }
    if (open != wasOpen) Transcript("--", open ? "host opened the port" : "host closed the port");
    if (!input.empty()) Transcript("host>card", input);

    const auto now = Clock::now();
    {
      std::lock_guard lock(mutex_);
      // What the host wrote before it let go still belongs to the state it left.
      if (!input.empty()) OnInput(input, now);
      // The open-state change is applied after the input, so bytes written just before the close
      // are still handled in the state the host left.
      if (open != hostOpen_) {
        hostOpen_ = open;
        if (!open) {
          // The host let go of the port: a data call ends, a half-typed line is forgotten.
          dataMode_ = false;
          line_.clear();
          lineEcho_.clear();
        }
      }
      // Timers run after the input, so a command that switches a timer on or off is taken into
      // account in the same pass.
      RunTimers(now);
      // Output is moved to the thread's own queue under the lock, and the writes themselves then
      // happen without it.
      for (Output& o : outbox_) writeQueue_.push_back(std::move(o));
      outbox_.clear();
    }
    // WritePending returns true only while it waits for room in a full pty, which makes the next
    // poll ask for POLLOUT.
    waitingForRoom = WritePending(Clock::now());
  }
}

// Returns the earliest due time among the active timers, or none when no timer is active. Each
// condition here matches a check in RunTimers, so a timer counted here is one RunTimers acts on.
std::optional<SimulatedCard::Clock::time_point> SimulatedCard::NextTimerDue() const {
  std::optional<Clock::time_point> due;
  auto consider = [&due](bool active, Clock::time_point at) {
    if (active && (!due || at < *due)) due = at;
  };
  consider(levelReports_, nextLevel_);
  consider(call_ == CallState::Dialling && answerPending_, answerAt_);
  consider(call_ == CallState::Ringing, nextRing_);
  consider(sendStatus_ == 5 && !sendHung_, sendDone_);
  consider(inPacket_ || discarding_, packetDeadline_);
  return due;
}

// Writes the queue in pieces (the split and baud settings; the whole output otherwise), with the
// pause between two pieces of one output, as the line would. A report nobody can hear is dropped
// when its turn comes; an output the pty takes no byte of for kWriteStall is lost.
bool SimulatedCard::WritePending(Clock::time_point now) {
  // The settings are copied under the lock so that the writes run without it.
  std::size_t chunkSetting;
  Millis splitPause;
  int baud;
  {
    std::lock_guard lock(mutex_);
    chunkSetting = splitChunk_;
    splitPause = splitPause_;
    baud = baud_;
  }
  while (!writeQueue_.empty() && !stopping_) {
    Output& o = writeQueue_.front();
    // A report is dropped only before any byte of it has gone out; once it has started, it is
    // finished or lost.
    if (o.written == 0 && o.pieceEnd == 0 && o.unsolicited && !HostOpenNow()) {
      Transcript("dropped", o.bytes);
      writeQueue_.pop_front();
      continue;
    }
    if (o.written == o.pieceEnd) {
      // Returning false lets the poll sleep until nextPieceAt_, which ServeLoop folds into its due
      // time.
      if (now < nextPieceAt_) return false;
      std::size_t chunk = chunkSetting;
      if (chunk == 0) {
        // With no split setting, a piece is baud/1000 bytes and at least one, so 9600 baud gives 9
        // bytes; with baud 0 the whole output goes as one piece.
        chunk = baud > 0 ? static_cast<std::size_t>(std::max(1, baud / 1000)) : o.bytes.size();
      }
      o.pieceStart = o.written;
      o.pieceEnd = o.written + std::min(chunk, o.bytes.size() - o.written);
    }
    const ssize_t n = ::write(master_, o.bytes.data() + o.written, o.pieceEnd - o.written);
    if (n > 0) {
      o.written += static_cast<std::size_t>(n);
      stalledSince_.reset();
      // A partial write carries on within the same piece before any pause.
      if (o.written < o.pieceEnd) continue;
      const std::size_t piece = o.pieceEnd - o.pieceStart;
      // The transcript records whole pieces, not the single write calls.
      Transcript("card>host", std::string_view(o.bytes).substr(o.pieceStart, piece));
      if (o.written == o.bytes.size()) {
        writeQueue_.pop_front();
        continue;
      }
      // Ten bits a byte on the line.
      auto pause = std::chrono::duration_cast<std::chrono::microseconds>(splitPause);
      if (baud > 0) {
        // At 9600 baud a 9-byte piece takes 9 * 10,000,000 / 9600 = 9375 µs; the pause is the
        // larger of that and the split pause.
        pause = std::max(pause, std::chrono::microseconds(static_cast<long long>(piece) * 10'000'000 / baud));
      }
      now = Clock::now();
      // The pause is measured from the end of the write, not from the earlier now.
      nextPieceAt_ = now + pause;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    now = Clock::now();
    // A full pty starts the stall clock at the first EAGAIN. Returning true waits for room. After
    // kWriteStall with no progress, the rest of the output is logged as lost and dropped; any
    // other write error loses it at once.
    if (n < 0 && errno == EAGAIN) {
      if (!stalledSince_) stalledSince_ = now;
      if (now - *stalledSince_ < kWriteStall) return true;
    }
    Transcript("lost", std::string_view(o.bytes).substr(o.written));
    writeQueue_.pop_front();
    stalledSince_.reset();
  }
  return false;
}

// Uses its own mutex, so it can be called both with mutex_ held (from Emit) and without it (from
// the serving thread). Each line holds the wall-clock time with milliseconds, the seconds since
// Start, the direction, the byte count and the escaped bytes. The file is flushed after every
// line.
void SimulatedCard::Transcript(std::string_view direction, std::string_view bytes) {
  std::lock_guard lock(transcriptMutex_);
  if (!transcript_) return;
  const auto wall = std::chrono::system_clock::now();
  const std::time_t secs = std::chrono::system_clock::to_time_t(wall);
  std::tm local{};
  localtime_r(&secs, &local);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wall.time_since_epoch()).count() % 1000;
  const double since = std::chrono::duration<double>(Clock::now() - started_).count();
  std::fprintf(transcript_, "%02d:%02d:%02d.%03d %+10.3f %-9s %zu \"%s\"\n", local.tm_hour,
               local.tm_min, local.tm_sec, static_cast<int>(ms), since,
               std::string(direction).c_str(), bytes.size(), Escape(bytes).c_str());
  std::fflush(transcript_);
}

// --- Input ----------------------------------------------------------------------------------------

void SimulatedCard::Emit(std::string bytes, bool unsolicited) {
  // Callers hold mutex_. Consecutive outputs of the same kind are merged into one Output, so a
  // reply and its trailing text are paced as one output. A reply and a report stay apart, so a
  // report can be dropped alone.
  if (bytes.empty()) return;
  // A card in data mode has no command channel to report on, and a report due while nobody
  // has the port open is lost, as on a serial line.
  if (unsolicited && (dataMode_ || master_ < 0 || !HostOpenNow())) {
    Transcript("dropped", bytes);
    return;
  }
  if (!outbox_.empty() && outbox_.back().unsolicited == unsolicited) {
    outbox_.back().bytes += bytes;
  } else {
    outbox_.push_back({std::move(bytes), unsolicited});
  }
}

// Each byte goes to exactly one place, in this order: swallowed during a data call, discarded
// after a bad packet, added to a packet, the start of a new packet, or part of a command line.
void SimulatedCard::OnInput(std::string_view bytes, Clock::time_point now) {
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    if (dataMode_) continue;  // the data call's bytes; the card has no PPP peer behind it
    if (discarding_) {
      // Every discarded byte pushes the deadline back, so discarding ends only after kDiscardQuiet
      // of silence.
      packetDeadline_ = now + kDiscardQuiet;
      continue;
    }
    if (inPacket_) {
      OnPacketByte(b, now);
      continue;
    }
    // Ready for a packet: anything that does not start a command line starts the packet.
    if (sendStatus_ == 3 && line_.empty() && c != 'A' && c != 'a' && c != '\r' && c != '\n') {
      inPacket_ = true;
      packet_.clear();
      OnPacketByte(b, now);
      continue;
    }
    OnCommandByte(c, now);
  }
}

void SimulatedCard::OnCommandByte(char c, Clock::time_point now) {
  // After MuteNextCommand, the first byte of a new line that is not a line end mutes that whole
  // line: it gets no echo and no reply, but it is still recorded.
  if (line_.empty() && lineEcho_.empty() && muteNext_ && c != '\r' && c != '\n') {
    muteNext_ = false;
    muting_ = true;
  }
  if (echo_ && !muting_) {
    // lineEcho_ gathers the echoed bytes of the current line; RunMessageRead is given them.
    lineEcho_ += c;
    Emit(std::string(1, c), false);
  }
  // CR ends a line and LF is ignored, so "AT\r\n" is one command.
  if (c == '\r') {
    const std::string line = line_;
    const bool muted = muting_;
    line_.clear();
    muting_ = false;
    if (muted) {
      commands_.push_back(line);
    } else {
      Execute(line, now);
    }
    lineEcho_.clear();
    return;
  }
  if (c == '\n') return;
  // Backspace and DEL remove the last byte from the line; bytes already echoed stay in lineEcho_.
  if (c == '\b' || c == 0x7f) {
    if (!line_.empty()) line_.pop_back();
    return;
  }
  if (line_.size() < kMaxLine) line_ += c;
}

void SimulatedCard::OnPacketByte(std::uint8_t b, Clock::time_point now) {
  // A packet is five fixed bytes, a sender length n at index 5, n dial characters, three fixed
  // bytes, a body length L at index 9+n, then L body bytes. Each byte is checked as it arrives,
  // and the first bad byte ends the packet as malformed. With n = 3 and L = 2 the packet is
  // complete at 10 + 3 + 2 = 15 bytes.
  static constexpr std::uint8_t kHead[5] = {0x07, 0x02, 0x2C, 0x00, 0x01};
  packet_.push_back(static_cast<char>(b));
  // Every byte refreshes the deadline, so a packet fails on timeout only after kPacketQuiet with
  // no bytes.
  packetDeadline_ = now + kPacketQuiet;
  const std::size_t k = packet_.size() - 1;
  auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(packet_[i]); };
  bool good = true;
  if (k < 5) {
    good = b == kHead[k];
  } else if (k == 5) {
    good = b >= 1 && b <= kMaxSenderDigits;
  } else {
    const std::size_t n = at(5);
    if (k < 6 + n) {
      good = DialString(std::string_view(reinterpret_cast<const char*>(&b), 1));
    } else if (k == 6 + n) {
      good = b == 0x2C;
    } else if (k == 7 + n) {
      good = b == 0x00;
    } else if (k == 8 + n) {
      good = b == 0x08;
    } else if (k == 9 + n) {
      good = b >= 1 && b <= kMaxBits8Length;
    } else if (packet_.size() == 10 + n + at(9 + n)) {
      FinishPacket(true, now);
      return;
    }
  }
  if (!good) FinishPacket(false, now);
}

void SimulatedCard::FinishPacket(bool wellFormed, Clock::time_point now) {
  inPacket_ = false;
  // A malformed packet sets status 4 and discards what follows until the line goes quiet.
  if (!wellFormed) {
    sendStatus_ = 4;
    discarding_ = true;
    packetDeadline_ = now + kDiscardQuiet;
    packet_.clear();
    return;
  }
  const std::size_t n = static_cast<std::uint8_t>(packet_[5]);
  // A one-shot outcome takes precedence over the standing one and is used up by this sending.
  sendingOutcome_ = outcomes_.next.value_or(outcomes_.every);
  outcomes_.next.reset();
  // The sender sits at offset 6 with length n, and the body follows the length byte at offset
  // 10+n.
  sent_.push_back({packet_.substr(6, n), packet_.substr(10 + n), sendingOutcome_});
  packet_.clear();
  sendStatus_ = 5;
  // A Silent sending stays at status 5; any other ends after sendDuration, when RunTimers turns it
  // into the outcome code.
  sendHung_ = sendingOutcome_ == SendOutcome::Silent;
  sendDone_ = now + options_.sendDuration;
}

// --- Commands -------------------------------------------------------------------------------------

void SimulatedCard::Execute(const std::string& line, Clock::time_point now) {
  // Every completed line is recorded, even one with no AT in it. "AT" is searched for anywhere, so
  // "xxat+smsd" runs AT+SMSD. failNext_ is used up only by a line that holds AT.
  commands_.push_back(line);
  const std::string upperLine = Upper(line);
  const std::size_t at = upperLine.find("AT");
  if (at == std::string::npos) return;  // not a command line: a modem stays silent
  if (failNext_) {
    failNext_ = false;
    Emit(std::string(kError), false);
    return;
  }
  std::string after;
  // The upper-cased text is used for matching and the original for arguments, so values such as
  // the SMSP setting or a contact name keep their case.
  Emit(Run(upperLine.substr(at), line.substr(at), now, after), false);
  if (!after.empty()) Emit(std::move(after), false);
}

// Commands that need the R-UIM work only with no lock, or with the lock on and the PIN verified.
bool SimulatedCard::Ready() const {
  const LockReply state = LockState();
  return state == LockReply::NoLock || state == LockReply::Ready;
}

LockReply SimulatedCard::LockState() const {
  // The order decides the result: no R-UIM comes before everything else, and PUK exhaustion before
  // PIN exhaustion. With pinLeft 0 and pukLeft 10 the state is Puk.
  if (noRuim_) return LockReply::NoRuim;
  if (pin_.pukLeft <= 0) return LockReply::Blocked;
  if (pin_.pinLeft <= 0) return LockReply::Puk;
  if (pin_.lockOn) return pin_.verified ? LockReply::Ready : LockReply::Pin;
  return LockReply::NoLock;
}

// Returns the reply, and puts into after any text that must follow it. Exact matches are tested
// before the prefix matches, and the general "ATD" test comes after the data-call numbers, so that
// "ATDT#777" reaches its own branch.
std::string SimulatedCard::Run(const std::string& upper, const std::string& line,
                               Clock::time_point now, std::string& after) {
  const std::string ok(kOk), error(kError);
  auto arg = [&](std::size_t prefix) { return line.substr(prefix); };
  auto is = [&](std::string_view prefix) { return upper.starts_with(prefix); };

  if (upper == "AT" || upper == "ATZ") return ok;
  if (upper == "ATE" || upper == "ATE0") {
    echo_ = false;
    return ok;
  }
  if (upper == "ATE1") {
    echo_ = true;
    return ok;
  }
  if (upper == "AT+RESET") {
    PowerOn();
    return ok;
  }

  // R-UIM lock.
  if (upper == "AT+RLOCK?") return EncodeLockLine(LockState(), pin_.pinLeft, pin_.pukLeft) + ok;
  // The argument starts after the 9 bytes of "AT+RLOCK=".
  if (is("AT+RLOCK=")) return RunLock(arg(9));

  // Network settings.
  if (is("AT+SMSP=")) {
    if (arg(8).empty()) return error;
    smsp_ = arg(8);
    return ok;
  }
  if (upper == "AT+SMSP?") return "\r\n+SMSP: " + smsp_ + "\r\n" + ok;
  if (is("AT+FSET=")) {
    if (!AllDigits(arg(8))) return error;
    fset_ = arg(8);
    return "\r\n+FSET: " + fset_ + "\r\n" + ok;
  }
  if (upper == "AT+FSET?") return "\r\n+FSET: " + fset_ + "\r\n" + ok;
  if (is("AT+PRLS=")) {
    if (!AllDigits(arg(8))) return error;
    prls_ = arg(8);
    // Here the +PRLS line follows the OK, unlike the FSET replies.
    return ok + "\r\n+PRLS: " + prls_ + "\r\n";
  }
  if (upper == "AT+PRLS?") return ok + "\r\n+PRLS: " + prls_ + "\r\n";

  // Signal-level reports.
  if (is("AT*SKT*LEVEL=")) {
    const auto value = ToInt(arg(13));
    if (!value) return error;
    // "=0" stops the reports; any other value turns them on and restarts the interval. The reply
    // repeats the argument as it was given.
    levelReports_ = *value != 0;
    if (levelReports_) nextLevel_ = now + options_.levelInterval;
    return ok + "\r\n*SKT*LEVEL:" + arg(13) + "\r\n";
  }

  // Messages.
  if (is("AT+RSMS=") || upper == "AT+SMSR") return RunMessageRead(upper, lineEcho_);
  if (is("AT+DSMS=")) {
    const auto index = ToInt(arg(8));
    // Indexes start at 0; erasing moves every later message down by one.
    if (!Ready() || !index || static_cast<std::size_t>(*index) >= store_.size()) return error;
    store_.erase(store_.begin() + *index);
    return ok;
  }
  if (upper == "AT+SMSD") {
    if (!Ready()) return error;
    store_.clear();
    return ok;
  }
  if (upper == "AT+SMSG=1") {
    // A sending that will never end is given up by the next one; one still running is not.
    if (!Ready() || (sendStatus_ == 5 && !sendHung_) || inPacket_) return error;
    sendHung_ = false;
    sendStatus_ = 3;
    return ok;
  }
  if (upper == "AT+SMSG=0") {
    // Only the waiting-for-packet status is cancelled; a running or finished sending keeps its
    // status.
    if (sendStatus_ == 3) sendStatus_ = 0;
    return ok;
  }
  // The status is 0 idle, 3 waiting for a packet, 4 malformed packet or 5 sending; after a sending
  // ends it is the outcome code.
  if (upper == "AT+SMSS?") return "\r\n+SMSS: " + std::to_string(sendStatus_) + "\r\n" + ok;

  // Card phonebook.
  if (is("AT+RUIMPB=")) return RunPhonebook(arg(10));

  // Voice.
  if (is("AT+CDV")) {
    std::string number = arg(6);
    // The number follows "AT+CDV", and a trailing ';' is dropped.
    if (number.ends_with(';')) number.pop_back();
    if (!Ready() || call_ != CallState::Idle || !DialString(number) || number.size() > kMaxSenderDigits) {
      return error;
    }
    call_ = CallState::Dialling;
    caller_ = number;
    // A negative delay means the far end never answers on its own; only FarEndAnswer connects the
    // call then.
    answerPending_ = options_.outgoingAnswerDelay.count() >= 0;
    answerAt_ = now + options_.outgoingAnswerDelay;
    return ok;
  }
  if (upper == "AT+CHV0" || upper == "AT+CHV") {
    switch (call_) {
      case CallState::Idle: break;
      case CallState::Ringing:
        // A rejected call ends as one that was never answered: the call's end, then the missed
        // call with the caller's number.
        call_ = CallState::Idle;
        after = "\r\nVOICE CALL : END\r\n\r\nMISSED_CALL : " + caller_ + "\r\n";
        break;
      case CallState::Dialling:
      case CallState::Connected:
        call_ = CallState::Idle;
        after = "\r\nVOICE CALL : END\r\n";
        break;
    }
    return ok;
  }
  if (upper == "AT$QCCAV") {
    // Only a ringing incoming call can be answered.
    if (call_ != CallState::Ringing) return error;
    call_ = CallState::Connected;
    return ok + "\r\nVOICE CALL : BEGIN\r\n";
  }
  if (is("AT+DTMF=")) {
    const auto code = ToInt(arg(8));
    // A DTMF code from 0 to 11 is accepted only during a connected call, and has no other effect.
    if (!code || *code > 11 || call_ != CallState::Connected) return error;
    return ok;
  }
  if (is("AT+VOL=")) {
    const auto level = ToInt(arg(7));
    if (!level || *level > 4) return error;
    volume_ = *level;
    return ok;
  }

  // Data call.
  if (upper == "ATDT#777" || upper == "ATD#777") {
    switch (dialAnswer_) {
      // An empty reply is dropped by Emit, so the host gets no answer at all.
      case DialAnswer::Silent: return {};
      case DialAnswer::Busy: return "\r\nBUSY\r\n";
      case DialAnswer::NoCarrier: return "\r\nNO CARRIER\r\n";
      case DialAnswer::Connect: break;
    }
    // Even with Connect chosen, the call fails unless the R-UIM is usable.
    if (!Ready()) return "\r\nNO CARRIER\r\n";
    dataMode_ = true;
    return "\r\nCONNECT 153600\r\n";
  }
  // Any other dial attempt fails.
  if (is("ATD")) return "\r\nNO CARRIER\r\n";

  return error;
}

std::string SimulatedCard::RunLock(const std::string& args) {
  const std::string ok(kOk), error(kError);
  // With at most four fields, one field too many lands in a field count that matches no case,
  // which gives ERROR.
  const std::vector<std::string> f = Split(args, ',', 4);
  const auto op = ToInt(f[0]);
  if (!op || noRuim_) return error;
  const std::string pass = "\r\n+RLOCK: PASS\r\n" + ok;
  auto fail = [&](int left) { return "\r\n+RLOCK: FAIL," + std::to_string(left) + "\r\n" + error; };
  auto wrongPin = [&] {
    // A wrong PIN uses one try, down to 0, at which point LockState reports Puk.
    if (pin_.pinLeft > 0) --pin_.pinLeft;
    return fail(pin_.pinLeft);
  };
  const LockReply state = LockState();
  const bool pinBlocked = state == LockReply::Puk || state == LockReply::Blocked;

  switch (*op) {
    case 1:  // verify
      if (f.size() != 2 || !ValidPin(f[1])) return error;
      // While the PIN is blocked, a verify gets FAIL,0 and uses no try.
      if (pinBlocked) return fail(0);
      if (f[1] != pin_.pin) return wrongPin();
      pin_.verified = true;
      pin_.pinLeft = kPinTries;
      return pass;
    case 2:  // change
      if (f.size() != 3 || !ValidPin(f[1]) || !ValidPin(f[2])) return error;
      // Changing the PIN needs the lock on and the PIN verified.
      if (state != LockReply::Ready) return fail(pinBlocked ? 0 : pin_.pinLeft);
      if (f[1] != pin_.pin) return wrongPin();
      pin_.pin = f[2];
      pin_.pinLeft = kPinTries;
      return pass;
    case 3:  // lock off
    case 4:  // lock on
      if (f.size() != 2 || !ValidPin(f[1])) return error;
      // Turning the lock off needs the Ready state, and turning it on needs NoLock. Otherwise the
      // reply is FAIL with the tries left, and no try is used.
      if (state != (*op == 3 ? LockReply::Ready : LockReply::NoLock)) {
        return fail(pinBlocked ? 0 : pin_.pinLeft);
      }
      if (f[1] != pin_.pin) return wrongPin();
      pin_.lockOn = *op == 4;
      // Turning the lock on leaves the PIN verified, so the card stays usable until the next
      // power-on.
      pin_.verified = pin_.lockOn;
      pin_.pinLeft = kPinTries;
      return pass;
    case 5:  // unblock with the PUK
      if (f.size() != 3 || !ValidPuk(f[1]) || !ValidPin(f[2])) return error;
      // Only the Puk state takes a PUK. A wrong PUK uses a try, and at 0 the card is Blocked until
      // SetLock changes it.
      if (state != LockReply::Puk) return fail(state == LockReply::Blocked ? 0 : pin_.pukLeft);
      if (f[1] != puk_) {
        --pin_.pukLeft;
        return fail(pin_.pukLeft);
      }
      // The unblock sets the new PIN, refills both counters and leaves the lock on and verified.
      pin_.pin = f[2];
      pin_.pinLeft = kPinTries;
      pin_.pukLeft = kPukTries;
      pin_.lockOn = true;
      pin_.verified = true;
      return pass;
    default:
      return error;
  }
}

std::string SimulatedCard::RunPhonebook(const std::string& args) {
  const std::string ok(kOk), error(kError);
  if (!Ready()) return error;
  // "8" lists every entry and "9" clears the phonebook. "3,i" deletes entry i, and
  // "2,i,number,length,name" writes an entry.
  if (args == "8") {
    std::string reply;
    for (const auto& [index, entry] : phonebook_) reply += EncodePhonebookLine(index, entry.number, entry.name);
    return reply + ok;
  }
  if (args == "9") {
    phonebook_.clear();
    return ok;
  }
  // With five fields at most, a name holding commas stays whole in f[4].
  const std::vector<std::string> f = Split(args, ',', 5);
  const auto op = ToInt(f[0]);
  if (op == 3 && f.size() == 2) {
    const auto index = ToInt(f[1]);
    if (!index || !phonebook_.erase(*index)) return error;
    return ok;
  }
  if (op == 2 && f.size() == 5) {
    const auto index = ToInt(f[1]);
    const auto length = ToInt(f[3]);
    const std::string& number = f[2];
    const std::string& name = f[4];
    // The length field must equal the name's size in bytes.
    if (!index || !length || static_cast<std::size_t>(*length) != name.size() ||
        !ValidContactName(name) || !ValidContactNumber(number)) {
      return error;
    }
    // Entries are numbered from 1: index 0 always adds, at the first free index.
    int slot = *index;
    if (slot == 0) {
      slot = FreeContactIndex();
      if (!slot) return error;  // the card is full
    } else if (!phonebook_.count(slot)) {
      return error;
    }
    // The map is keyed by index, so the listing comes out in index order.
    phonebook_[slot] = {slot, number, name};
    return ok;
  }
  return error;
}

std::string SimulatedCard::RunMessageRead(const std::string& upper, const std::string& echo) {
  if (!Ready()) return std::string(kError);
  std::size_t index;
  std::string_view tag;
  if (upper == "AT+SMSR") {
    if (store_.empty()) return std::string(kError);
    index = store_.size() - 1;
    tag = "+SMSR";
  } else {
    // The index follows the 8 bytes of "AT+RSMS=", and it starts at 0.
    const auto wanted = ToInt(std::string_view(upper).substr(8));
    if (!wanted || static_cast<std::size_t>(*wanted) >= store_.size()) return std::string(kError);
    index = static_cast<std::size_t>(*wanted);
    tag = "+RSMS";
  }
  const auto line = EncodeMessageLine(echo, tag, std::to_string(index), store_[index]);
  // A message is marked read only when its line could be encoded.
  if (!line) return std::string(kError);
  store_[index].read = true;
  return *line + std::string(kOk);
}

// --- Time-driven behaviour ------------------------------------------------------------------------

void SimulatedCard::RunTimers(Clock::time_point now) {
  // A report due while nobody has the port open is dropped by Emit, but the interval still
  // restarts.
  if (levelReports_ && now >= nextLevel_) {
    Emit(EncodeLevelReport(level_), true);
    nextLevel_ = now + options_.levelInterval;
  }
  // An outgoing call connects when its answer time comes.
  if (call_ == CallState::Dialling && answerPending_ && now >= answerAt_) {
    answerPending_ = false;
    call_ = CallState::Connected;
    Emit("\r\nVOICE CALL : BEGIN\r\n", true);
  }
  if (call_ == CallState::Ringing && now >= nextRing_) {
    // The first RING goes out at once, because Ring sets nextRing_ to the current time. With
    // ringsBeforeMissed 3 and a 6 s interval, the rings go out at 0, 6 and 12 s, and the call ends
    // as missed at 18 s.
    if (ringsSent_ >= options_.ringsBeforeMissed) {
      EndCall(true);
    } else {
      Emit("\r\nRING\r\n\r\nCNI:" + caller_ + "\r\n", true);
      ++ringsSent_;
      nextRing_ = now + options_.ringInterval;
    }
  }
  // The running sending finishes, and its status becomes the outcome code.
  if (sendStatus_ == 5 && !sendHung_ && now >= sendDone_) sendStatus_ = SendOutcomeCode(sendingOutcome_);
  // A packet that stops arriving for kPacketQuiet ends as malformed.
  if (inPacket_ && now >= packetDeadline_) FinishPacket(false, now);
  if (discarding_ && now >= packetDeadline_) discarding_ = false;
}

// The end report is unsolicited, so it is dropped if the host has the port closed.
void SimulatedCard::EndCall(bool missed) {
  std::string report = "\r\nVOICE CALL : END\r\n";
  if (missed) report += "\r\nMISSED_CALL : " + caller_ + "\r\n";
  call_ = CallState::Idle;
  answerPending_ = false;
  Emit(std::move(report), true);
}

// --- Events ---------------------------------------------------------------------------------------

bool SimulatedCard::StoreMessage(std::string_view number, std::string_view text, Coding coding,
                                 std::optional<CardDate> date, bool announce) {
  // A leading '+' marks the sender international and is stripped. The rest must be digits, at most
  // kMaxSenderDigits. An 8-bit body is kept raw and must be non-empty, within kMaxBits8Length and
  // free of NUL bytes. Any other coding is converted from UTF-8 to UCS-2 BE, and the limit is
  // checked on the converted body. All of this is checked before the lock is taken; a full store
  // returns false.
  StoredMessage message;
  message.international = number.starts_with('+');
  if (message.international) number.remove_prefix(1);
  if (!AllDigits(number) || number.size() > kMaxSenderDigits) return false;
  message.sender = number;
  message.coding = coding;
  if (coding == Coding::Bits8) {
    if (text.empty() || text.size() > kMaxBits8Length || text.find('\0') != std::string_view::npos) {
      return false;
    }
    message.body = text;
  } else {
    const auto body = Utf8ToUcs2Be(text);
    if (!body || body->empty() || body->size() > kMaxUcs2Length) return false;
    message.body = *body;
  }
  message.date = date ? *date : CardDateNow();
  {
    std::lock_guard lock(mutex_);
    if (store_.size() >= kMessageStoreSize) return false;
    store_.push_back(std::move(message));
    if (announce) Emit("\r\nSMSR\r\n", true);
  }
  // The wake-up comes after the lock is released, and only when there is a report to send.
  if (announce) Wake();
  return true;
}

bool SimulatedCard::DeliverSms(std::string_view number, std::string_view text, Coding coding,
                               std::optional<CardDate> date) {
  return StoreMessage(number, text, coding, date, true);
}

bool SimulatedCard::StoreSms(std::string_view number, std::string_view text, Coding coding,
                             std::optional<CardDate> date) {
  return StoreMessage(number, text, coding, date, false);
}

// Returns the new entry's index, or 0 for an invalid entry or a full phonebook.
int SimulatedCard::AddContact(std::string_view name, std::string_view number) {
  if (!ValidContactName(name) || !ValidContactNumber(number)) return 0;
  std::lock_guard lock(mutex_);
  const int slot = FreeContactIndex();
  if (slot) phonebook_[slot] = {slot, std::string(number), std::string(name)};
  return slot;
}

// Fills up to count free slots with generated entries; slot 7 gets "Contact 007" and
// "08110000007". It stops early when the phonebook is full and returns how many were added.
int SimulatedCard::FillPhonebook(int count) {
  std::lock_guard lock(mutex_);
  int added = 0;
  for (; added < count; ++added) {
    const int slot = FreeContactIndex();
    if (!slot) break;
    char name[32], number[32];
    std::snprintf(name, sizeof name, "Contact %03d", slot);
    std::snprintf(number, sizeof number, "0811%07d", slot);
    phonebook_[slot] = {slot, number, name};
  }
  return added;
}

// Returns the lowest free index from 1 to kPhonebookSize, or 0 when the phonebook is full.
int SimulatedCard::FreeContactIndex() const {
  for (int slot = 1; slot <= kPhonebookSize; ++slot) {
    if (!phonebook_.count(slot)) return slot;
  }
  return 0;
}

bool SimulatedCard::Ring(std::string_view number) {
  // An empty number is allowed, and its CNI line then carries no number.
  if (!number.empty() && !DialString(number)) return false;
  {
    std::lock_guard lock(mutex_);
    if (call_ != CallState::Idle) return false;
    call_ = CallState::Ringing;
    caller_ = number;
    ringsSent_ = 0;
    // Setting nextRing_ to the current time makes the first RING go out on the thread's next pass.
    nextRing_ = Clock::now();
  }
  Wake();
  return true;
}

void SimulatedCard::FarEndHangup() {
  {
    std::lock_guard lock(mutex_);
    if (call_ == CallState::Idle) return;
    // A call that was still ringing ends as missed.
    EndCall(call_ == CallState::Ringing);
  }
  Wake();
}

void SimulatedCard::FarEndAnswer() {
  {
    std::lock_guard lock(mutex_);
    // Only an outgoing call can be answered. The answer is made due at once, so RunTimers connects
    // it even when the automatic answer delay was negative.
    if (call_ != CallState::Dialling) return;
    answerPending_ = true;
    answerAt_ = Clock::now();
  }
  Wake();
}

void SimulatedCard::SetLevel(int attenuation) {
  std::lock_guard lock(mutex_);
  // The level is clamped to 0..125 and goes out with the next level report, not at once.
  level_ = std::clamp(attenuation, 0, 125);
}

void SimulatedCard::SetLock(LockSetting lock) {
  std::lock_guard guard(mutex_);
  // NoRuim leaves the PIN state as it was. Any other setting resets verification and the counters:
  // Puk sets pinLeft to 0, and Blocked sets both counters to 0.
  noRuim_ = lock == LockSetting::NoRuim;
  if (noRuim_) return;
  pin_.lockOn = lock != LockSetting::None;
  pin_.verified = false;
  pin_.pinLeft = lock == LockSetting::Puk || lock == LockSetting::Blocked ? 0 : kPinTries;
  pin_.pukLeft = lock == LockSetting::Blocked ? 0 : kPukTries;
}

void SimulatedCard::SetPin(std::string pin) {
  std::lock_guard lock(mutex_);
  pin_.pin = std::move(pin);
}

void SimulatedCard::SetPuk(std::string puk) {
  std::lock_guard lock(mutex_);
  puk_ = std::move(puk);
}

void SimulatedCard::SetNextSendOutcome(SendOutcome outcome) {
  std::lock_guard lock(mutex_);
  // Used by the next completed packet only, and then cleared.
  outcomes_.next = outcome;
}

void SimulatedCard::SetSendOutcomeForAll(SendOutcome outcome) {
  std::lock_guard lock(mutex_);
  outcomes_.every = outcome;
  // The one-shot outcome is cleared, so the new standing outcome applies to the very next sending.
  outcomes_.next.reset();
}

void SimulatedCard::SetNextSendResult(bool delivered) {
  SetNextSendOutcome(delivered ? SendOutcome::Delivered : SendOutcome::Refused);
}

void SimulatedCard::ReportNoRuim() {
  {
    std::lock_guard lock(mutex_);
    // noRuim_ stays set until SetLock is given another setting; the report is dropped if the host
    // has the port closed.
    noRuim_ = true;
    Emit("\r\n+NORUIM, RUIM card is not present!\r\n", true);
  }
  Wake();
}

void SimulatedCard::MuteNextCommand() {
  std::lock_guard lock(mutex_);
  // The next typed line gets neither echo nor reply, but it is recorded.
  muteNext_ = true;
}

void SimulatedCard::FailNextCommand() {
  std::lock_guard lock(mutex_);
  // The next line holding AT is answered ERROR without being run.
  failNext_ = true;
}

bool SimulatedCard::DropDataCall() {
  {
    std::lock_guard lock(mutex_);
    if (!dataMode_) return false;
    // dataMode_ is cleared before Emit, since Emit drops any report made during a data call.
    dataMode_ = false;
    Emit("\r\nNO CARRIER\r\n", true);
  }
  Wake();
  return true;
}

void SimulatedCard::SetDialAnswer(DialAnswer answer) {
  std::lock_guard lock(mutex_);
  dialAnswer_ = answer;
}

void SimulatedCard::SendGarbage(std::string_view bytes) {
  {
    std::lock_guard lock(mutex_);
    // The bytes are queued as one unsolicited output, so they are dropped like any report when the
    // port is closed.
    Emit(std::string(bytes), true);
  }
  Wake();
}

void SimulatedCard::SetSplitWrites(std::size_t chunk, Millis pause) {
  std::lock_guard lock(mutex_);
  // A chunk of 0 makes the piece size come from the baud instead.
  splitChunk_ = chunk;
  splitPause_ = pause;
}

void SimulatedCard::SetBaud(int baud) {
  std::lock_guard lock(mutex_);
  // A negative baud becomes 0, which means outputs are written whole, with no baud pause.
  baud_ = std::max(0, baud);
}

// --- Inspection -----------------------------------------------------------------------------------

std::vector<SentMessage> SimulatedCard::SentMessages() const {
  // Copied under the lock, so the caller gets a consistent snapshot.
  std::lock_guard lock(mutex_);
  return sent_;
}

SendOutcomes SimulatedCard::PendingSendOutcomes() const {
  std::lock_guard lock(mutex_);
  return outcomes_;
}

std::vector<PhonebookEntry> SimulatedCard::Phonebook() const {
  std::lock_guard lock(mutex_);
  std::vector<PhonebookEntry> entries;
  for (const auto& [index, entry] : phonebook_) entries.push_back(entry);
  return entries;
}

PinCounters SimulatedCard::Pin() const {
  std::lock_guard lock(mutex_);
  return pin_;
}

std::vector<StoredMessage> SimulatedCard::Messages() const {
  std::lock_guard lock(mutex_);
  return store_;
}

std::vector<std::string> SimulatedCard::CommandsReceived() const {
  std::lock_guard lock(mutex_);
  return commands_;
}

bool SimulatedCard::EchoOn() const {
  std::lock_guard lock(mutex_);
  return echo_;
}

bool SimulatedCard::LevelReportsOn() const {
  std::lock_guard lock(mutex_);
  return levelReports_;
}

CallState SimulatedCard::Call() const {
  std::lock_guard lock(mutex_);
  return call_;
}

int SimulatedCard::SendStatus() const {
  std::lock_guard lock(mutex_);
  return sendStatus_;
}

bool SimulatedCard::InDataMode() const {
  std::lock_guard lock(mutex_);
  return dataMode_;
}

bool SimulatedCard::HostHasPort() const {
  // Returns the open state seen by the serving thread on its last pass, not a fresh check of the
  // pty.
  std::lock_guard lock(mutex_);
  return hostOpen_;
}

}  // namespace orvik::sim
