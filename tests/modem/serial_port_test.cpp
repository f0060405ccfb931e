/*
 * Exercises the serial port wrapper at two levels. The first is its pure helpers: the line-mode
 * text format, termios setup and the order in which the reader weighs poll results. The second is
 * a CSerialPort opened on a pseudo-terminal peer, which stands in for the device. Byte sinks and
 * write hooks are set before Open, and StartReader follows Open. LogCapture redirects the log so a
 * test can look for a message, and WaitUntil polls for results that the reader thread produces
 * some time later.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "Log.h"
#include "PtyPeer.h"
#include "SerialPort.h"

namespace orvik {
namespace {

using namespace std::chrono_literals;
using test::PtyPeer;

// Collects log lines for the life of the object.
class LogCapture {
 public:
  LogCapture() {
    // The previous sink is kept so the destructor can put it back; the lambda captures this, so
    // the capture must not outlive the sink's use.
    previous_ = SetLogSink([this](std::string_view line) {
      // The sink and Contains may run on different threads, so both take the same mutex around
      // lines_.
      std::lock_guard lock(mutex_);
      lines_.emplace_back(line);
    });
  }
  // Restoring the sink here stops later tests from logging into a destroyed object.
  ~LogCapture() { SetLogSink(previous_); }
  // Any line that holds the text as a substring counts, so callers pass a fragment such as
  // "write()".
  bool Contains(std::string_view text) {
    std::lock_guard lock(mutex_);
    for (const auto& line : lines_) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

 private:
  LogSink previous_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Polls every 2 ms and returns false once the deadline has passed without pred holding; with the 3
// s default that is at most about 1500 checks.
template <typename Pred>
bool WaitUntil(Pred pred, std::chrono::milliseconds limit = 3s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

TEST(ModeText, FormatsAndParses) {
  const LineMode mode{230400, 'N', 8, 1};
  EXPECT_EQ(FormatModeText(mode), "baud=230400 parity=N data=8 stop=1");
  EXPECT_EQ(ParseModeText("baud=230400 parity=N data=8 stop=1"), mode);
  EXPECT_EQ(ParseModeText("baud=115200 parity=E data=7 stop=2"), (LineMode{115200, 'E', 7, 2}));
  // Each string is rejected for a different reason: it is empty, has missing keys, a non-numeric
  // baud, a two-letter parity, a trailing token, the keys out of order, or an empty value.
  for (const char* bad : {"", "baud=230400", "baud=x parity=N data=8 stop=1",
                          "baud=230400 parity=NN data=8 stop=1",
                          "baud=230400 parity=N data=8 stop=1 extra",
                          "parity=N baud=230400 data=8 stop=1", "baud= parity=N data=8 stop=1"}) {
    EXPECT_FALSE(ParseModeText(bad)) << bad;
  }
}

TEST(ModeText, AppliesToTermios) {
  termios tio{};
  ASSERT_TRUE(ApplyLineMode({230400, 'N', 8, 1}, tio));
  EXPECT_EQ(cfgetospeed(&tio), B230400);
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  // For N/8/1 neither parity nor the second stop bit may be set.
  EXPECT_FALSE(tio.c_cflag & (PARENB | CSTOPB));

  // The same tio is reused, so the O/7/2 call must set the new flags over the old ones; the input
  // speed is checked this time.
  ASSERT_TRUE(ApplyLineMode({115200, 'O', 7, 2}, tio));
  EXPECT_EQ(cfgetispeed(&tio), B115200);
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS7));
  EXPECT_EQ(tio.c_cflag & (PARENB | PARODD | CSTOPB),
            static_cast<tcflag_t>(PARENB | PARODD | CSTOPB));

  // The baud is unsupported, the parity letter unknown, there are 9 data bits, or there are 3 stop
  // bits: ApplyLineMode reports failure for each.
  for (const LineMode& bad : {LineMode{12345, 'N', 8, 1}, LineMode{230400, 'M', 8, 1},
                              LineMode{230400, 'N', 9, 1}, LineMode{230400, 'N', 8, 3}}) {
    EXPECT_FALSE(ApplyLineMode(bad, tio)) << FormatModeText(bad);
  }
}

TEST(ReaderPriority, ShutdownThenInputThenWrite) {
  struct Case {
    short shutdown, tty, write;
    ReaderEvent expected;
  };
  // Shutdown wins over everything, then any tty event, and a hang-up counts as Input; a write
  // request is taken only when the other two are idle.
  for (const Case& c : {Case{POLLIN, POLLIN, POLLIN, ReaderEvent::Shutdown},
                        Case{0, POLLIN, POLLIN, ReaderEvent::Input},
                        Case{0, POLLHUP, POLLIN, ReaderEvent::Input},
                        Case{0, 0, POLLIN, ReaderEvent::WriteRequest},
                        Case{POLLIN, 0, POLLIN, ReaderEvent::Shutdown},
                        Case{0, 0, 0, ReaderEvent::None}}) {
    EXPECT_EQ(PickReaderEvent(c.shutdown, c.tty, c.write), c.expected)
        << c.shutdown << " " << c.tty << " " << c.write;
  }
}

TEST(SerialPort, OpenFailsOnlyWhenTheDeviceCannotBeOpened) {
  LogCapture log;
  CSerialPort port;
  // A missing device is the one case where Open returns false, and the failing open() call is
  // logged with its path.
  EXPECT_FALSE(port.Open("/dev/does-not-exist-orvik", {}));
  EXPECT_FALSE(port.IsOpen());
  EXPECT_TRUE(log.Contains("open(/dev/does-not-exist-orvik)"));

  // A regular file is no tty: configuration fails and is recorded, but the open succeeds.
  char path[] = "/tmp/orvik-notatty-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  // mkstemp gives a regular file, so tcgetattr fails and is logged, yet Open still returns true.
  EXPECT_TRUE(port.Open(path, {}));
  EXPECT_TRUE(log.Contains("tcgetattr()"));
  unlink(path);
}

TEST(SerialPort, ConfiguresTheTtyRawAtTheRequestedSpeed) {
  PtyPeer peer;
  CSerialPort port;
  ASSERT_TRUE(port.Open(peer.Path(), {230400, 'N', 8, 1}));
  termios tio{};
  ASSERT_EQ(tcgetattr(peer.SlaveFd(), &tio), 0);
  EXPECT_EQ(cfgetospeed(&tio), B230400);
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  // Raw mode means no canonical line editing and no echo, and VMIN 0 means a read returns without
  // waiting for a byte.
  EXPECT_FALSE(tio.c_lflag & (ICANON | ECHO));
  EXPECT_EQ(tio.c_cc[VMIN], 0);
}

TEST(SerialPort, WriteBufferRefusesWhatDoesNotFit) {
  PtyPeer peer;
  CSerialPort port;
  ASSERT_TRUE(port.Open(peer.Path(), {}));
  ASSERT_TRUE(port.StartReader());

  // The write buffer holds 512 bytes, so WriteText fits at most 511 and WriteBytes at most 512.
  EXPECT_FALSE(port.WriteText(std::string(512, 'A')));  // no room for the terminator
  EXPECT_FALSE(port.WriteBytes(std::vector<std::uint8_t>(513, 1)));
  // Refused writes put nothing on the line, so the peer reads nothing for 100 ms.
  EXPECT_EQ(peer.ReadFor(100ms), "");

  EXPECT_TRUE(port.WriteText(std::string(511, 'B')));
  EXPECT_EQ(peer.ReadUntil(std::string(511, 'B')), std::string(511, 'B'));
  const std::vector<std::uint8_t> block(512, 0);
  EXPECT_TRUE(port.WriteBytes(block));
  EXPECT_EQ(peer.ReadUntil(std::string(512, '\0')), std::string(512, '\0'));
}

// Input the driver still holds when a command goes out came before that command: it is handed to
// the framer first (so it never counts as the command's reply), not thrown away (it may be a ring).
TEST(SerialPort, WriteTakesInTheInputTheDriverStillHoldsFirst) {
  PtyPeer peer;
  CSerialPort port;
  std::string taken;
  bool hooked = false;
  // Bytes are kept only until the write hook fires, so taken shows what was drained before the
  // command went out.
  port.SetByteSink([&](std::uint8_t b) {
    if (!hooked) taken.push_back(static_cast<char>(b));
  });
  port.SetWriteHook([&] { hooked = true; });
  ASSERT_TRUE(port.Open(peer.Path(), {}));
  peer.Send("stale reply\r\n");
  int queued = 0;
  // The loop waits until the reply sits in the driver's queue before writing, or the drain would
  // have nothing to take.
  ASSERT_TRUE(WaitUntil([&] {
    ioctl(peer.SlaveFd(), FIONREAD, &queued);
    return queued > 0;
  }));

  ASSERT_TRUE(port.WriteText("ATE1\r"));
  // No reader thread runs here: PerformWrite is called directly, and it drains input, calls the
  // hook, then sends the buffer.
  port.PerformWrite();

  ioctl(peer.SlaveFd(), FIONREAD, &queued);
  // FIONREAD at zero shows the stale input was consumed, not left for the next read.
  EXPECT_EQ(queued, 0);
  EXPECT_EQ(taken, "stale reply\r\n");
  EXPECT_TRUE(hooked);
  EXPECT_EQ(peer.ReadUntil("\r"), "ATE1\r");
}

TEST(SerialPort, ReaderHandsOverEveryByteInOrder) {
  PtyPeer peer;
  CSerialPort port;
  std::mutex mutex;
  std::string got;
  port.SetByteSink([&](std::uint8_t b) {
    std::lock_guard lock(mutex);
    got.push_back(static_cast<char>(b));
  });
  ASSERT_TRUE(port.Open(peer.Path(), {}));
  ASSERT_TRUE(port.StartReader());
  std::string sent;
  // Values 0 to 250 repeat over 4000 bytes, so a lost, doubled or reordered byte changes the
  // string.
  for (int i = 0; i < 4000; ++i) sent.push_back(static_cast<char>(i % 251));
  peer.Send(sent);
  EXPECT_TRUE(WaitUntil([&] {
    std::lock_guard lock(mutex);
    return got.size() >= sent.size();
  }));
  std::lock_guard lock(mutex);
  EXPECT_EQ(got, sent);
}

TEST(SerialPort, StopsPromptlyWhileTheCardKeepsSending) {
  PtyPeer peer;
  std::atomic<bool> flooding{true};
  std::thread flood([&] {
    const std::string chunk(256, 'z');
    while (flooding) {
      // Never blocks: once nobody reads, the pty fills and the writes just fail.
      if (write(peer.MasterFd(), chunk.data(), chunk.size()) < 0) std::this_thread::sleep_for(1ms);
    }
  });
  {
    std::atomic<std::size_t> count{0};
    CSerialPort port;
    port.SetByteSink([&](std::uint8_t) { ++count; });
    ASSERT_TRUE(port.Open(peer.Path(), {}));
    ASSERT_TRUE(port.StartReader());
    // More than 1000 bytes counted means the reader is busy when the port is destroyed at the end
    // of this block.
    ASSERT_TRUE(WaitUntil([&] { return count > 1000; }));
  }  // destruction must return although bytes keep coming
  flooding = false;
  flood.join();
}

TEST(SerialPort, HangUpIsRecordedOnceAndDoesNotSpin) {
  LogCapture log;
  auto peer = std::make_unique<PtyPeer>();
  CSerialPort port;
  ASSERT_TRUE(port.Open(peer->Path(), {}));
  ASSERT_TRUE(port.StartReader());
  peer->HangUp();

  // After the peer hangs up, the reader marks the device lost and logs "lost" with the path.
  ASSERT_TRUE(WaitUntil([&] { return port.DeviceLost(); }));
  EXPECT_TRUE(log.Contains("lost " + peer->Path()));
  const std::uint64_t before = port.Wakeups();
  std::this_thread::sleep_for(200ms);
  // Two wakeups in 200 ms at most show the reader stops polling a dead tty instead of waking on
  // every hang-up event.
  EXPECT_LE(port.Wakeups() - before, 2u) << "the reader keeps waking on a dead tty";

  // Writes still go through the reader, fail, and are recorded.
  EXPECT_TRUE(port.WriteText("ATE1\r"));
  // WriteText still accepts the bytes; the failure only shows later, as the logged write() error.
  EXPECT_TRUE(WaitUntil([&] { return log.Contains("write()"); }));
}

}  // namespace
}  // namespace orvik
