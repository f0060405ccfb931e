// orvik-cardsim from the outside: a real process on a real pty, talked to with orvik-at.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HostSide.h"
#include "SimulatedCard.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Outcome of one finished child: `status` is its exit code, or -1 when it could not be started,
// was killed or died by a signal; `out` is everything it wrote to stdout.
struct ProgramRun {
  // Left at -1 when `RunProgram` gives up before spawning (the pipe failed), so such a run never
  // looks like a clean exit.
  int status = -1;
  std::string out;
};

// Waits for the child, killing it after `bound`; its exit status, or -1.
int Reap(pid_t pid, std::chrono::milliseconds bound) {
  // The bound starts now, so it counts the whole wait, not each polling round.
  const auto deadline = Clock::now() + bound;
  int status = 0;
  // WNOHANG returns 0 while the child is still running, so the loop polls every 10 ms instead of
  // blocking past the deadline.
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      // A child killed for taking too long reports -1, which no real exit code can be, so a hang
      // is never mistaken for success.
      return -1;
    }
    std::this_thread::sleep_for(10ms);
  }
  // A child ended by a signal also gives -1; only a normal exit yields its 0–255 code.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Forks and execs `path` with `args` after argv[0], wiring `in` to the child's stdin (skipped when
// negative) and `out` to its stdout. The pipes here are opened O_CLOEXEC; dup2 clears that flag on
// descriptors 0 and 1, so only the two wired ends survive the exec.
pid_t Spawn(const char* path, const std::vector<std::string>& args, int in, int out) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (in >= 0) ::dup2(in, 0);
    ::dup2(out, 1);
    // execv wants `char* const[]`; the strings stay alive in the child until the exec replaces its
    // memory.
    std::vector<char*> argv{const_cast<char*>(path)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // execv needs argv to end with a null pointer.
    argv.push_back(nullptr);
    ::execv(path, argv.data());
    ::_exit(127);
  }
  // Only the parent reaches here; a child whose exec failed has already left with 127.
  return pid;
}

// Runs a program to its end (at most ten seconds) and collects its stdout.
ProgramRun RunProgram(const char* path, const std::vector<std::string>& args) {
  // out[0] is read here; out[1] becomes the child's stdout.
  int out[2];
  // On failure the caller gets a default `ProgramRun`, status -1 and no output.
  if (::pipe2(out, O_CLOEXEC) != 0) return {};
  // The child reads /dev/null, so a program that reads stdin sees end of input at once instead of
  // the test runner's stdin.
  const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  // The parent closes its copies of the write end and /dev/null next, so end of file on out[0]
  // comes as soon as the child closes its stdout.
  const pid_t pid = Spawn(path, args, devNull, out[1]);
  ::close(out[1]);
  ::close(devNull);
  ProgramRun run;
  const auto deadline = Clock::now() + 10s;
  pollfd fd{out[0], POLLIN, 0};
  // Reads until end of file or ten seconds; the 100 ms poll timeout makes the deadline checked
  // even when the child is silent.
  while (Clock::now() < deadline) {
    if (::poll(&fd, 1, 100) <= 0) continue;
    char buf[1024];
    const ssize_t n = ::read(out[0], buf, sizeof buf);
    // Zero means every writer has closed, normally because the child exited; a read error also
    // ends collection.
    if (n <= 0) break;
    run.out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  // By now stdout is closed, so the child should be exiting; two more seconds are allowed before
  // it is killed.
  run.status = Reap(pid, 2s);
  return run;
}

// ORVIK_AT_PATH is given by the build as the path of the orvik-at binary.
ProgramRun OrvikAt(const std::vector<std::string>& args) { return RunProgram(ORVIK_AT_PATH, args); }

// orvik-cardsim running with control lines written to its stdin.
class CardSim {
 public:
  // If either pipe fails, the object keeps pid_ and both descriptors at -1: `Say` then fails its
  // write and `Line` gets no data.
  explicit CardSim(const std::vector<std::string>& args) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    // The simulator reads control lines from in[0] and writes its answers to out[1].
    pid_ = Spawn(ORVIK_CARDSIM_PATH, args, in[0], out[1]);
    ::close(in[0]);
    ::close(out[1]);
    // The test keeps only the writing end of the control pipe and the reading end of the answer
    // pipe.
    in_ = in[1];
    out_ = out[0];
  }
  // Closing stdin first ends the simulator's input before reaping; a simulator still running three
  // seconds later is killed.
  ~CardSim() {
    if (in_ >= 0) ::close(in_);
    if (out_ >= 0) ::close(out_);
    // Skipped after `Finish`, which already reaped the child and set pid_ to -1.
    if (pid_ > 0) Reap(pid_, 3s);
  }

  // Returns the next answer line without its newline, reading more only when buffer_ holds no
  // complete line; bytes past the newline stay buffered for the next call. For example, a buffer
  // of "ok\nport /dev" yields "ok" and keeps "port /dev". Gives nullopt on timeout, end of file or
  // a read error.
  std::optional<std::string> Line(std::chrono::milliseconds bound = 5s) {
    const auto deadline = Clock::now() + bound;
    for (;;) {
      const std::size_t end = buffer_.find('\n');
      if (end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      // Checked only when no full line is buffered, so lines already read are still returned after
      // the deadline.
      if (Clock::now() > deadline) return std::nullopt;
      pollfd fd{out_, POLLIN, 0};
      if (::poll(&fd, 1, 50) <= 0) continue;
      char buf[512];
      const ssize_t n = ::read(out_, buf, sizeof buf);
      // Zero means the simulator closed its stdout, as it does on leaving after "quit"; that is
      // why the tests expect nullopt for "quit".
      if (n <= 0) return std::nullopt;
      buffer_.append(buf, static_cast<std::size_t>(n));
    }
  }

  // Writes a control line and returns the line the program answers with.
  std::optional<std::string> Say(const std::string& line) {
    const std::string text = line + "\n";
    // A short write counts as failure, and no answer is read.
    if (::write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return std::nullopt;
    // Reads exactly one line; control lines that answer with several lines, such as "sent" and
    // "plug", leave the rest for `Line`.
    return Line();
  }

  // Closing stdin before reaping lets a simulator waiting on input finish; returns its exit code,
  // or -1 if it had to be killed after three seconds.
  int Finish() {
    ::close(in_);
    // Marked closed so the destructor does not close it again.
    in_ = -1;
    const int status = Reap(pid_, 3s);
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  // Bytes already read from the simulator that follow the last line handed out.
  std::string buffer_;
};

// Every option and control line must appear somewhere in the --help text, which exits 0; an
// unknown option exits with 2.
TEST(CardSimProgram, HelpListsTheOptionsAndControlLines) {
  const ProgramRun run = RunProgram(ORVIK_CARDSIM_PATH, {"--help"});
  EXPECT_EQ(run.status, 0);
  for (const char* text : {"--transcript FILE", "--baud N", "--link PATH", "sms NUMBER TEXT",
                           "sms-ucs2 NUMBER TEXT", "store-ucs2 NUMBER TEXT", "contact NAME NUMBER",
                           "lock none|pin|puk|blocked|noruim", "send-result ok|fail|error|silent [always]",
                           "sms-tricky NUMBER", "contacts-fill N", "unplug", "drop",
                           "dial connect|busy|nocarrier|silent", "quit"}) {
    EXPECT_NE(run.out.find(text), std::string::npos) << text;
  }
  EXPECT_EQ(RunProgram(ORVIK_CARDSIM_PATH, {"--bogus"}).status, 2);
}

TEST(CardSimProgram, ControlLinesSetTheDialAnswerAndDropTheDataCall) {
  CardSim sim({});
  const auto port = sim.Line();
  // The simulator's first line is always "port " followed by the pty path the host should open.
  ASSERT_TRUE(port.has_value() && port->starts_with("port "));
  // Skips the five characters of "port ".
  const std::string path = port->substr(5);
  // "drop" is refused while no data call is up.
  EXPECT_EQ(sim.Say("drop"), "error: no data call is on");
  // An unknown dial answer is refused with the usage text.
  EXPECT_TRUE(sim.Say("dial later")->starts_with("error: usage: dial "));

  EXPECT_EQ(sim.Say("dial busy"), "ok");
  // orvik-at prints control characters escaped, so CR LF shows up as the four characters backslash
  // r backslash n and the search strings double the backslash.
  ProgramRun run = OrvikAt({"--port", path, "ATDT#777"});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("\\r\\nBUSY\\r\\n"), std::string::npos) << run.out;

  // A data call stays up while the host holds the line; "drop" ends it with NO CARRIER.
  EXPECT_EQ(sim.Say("dial connect"), "ok");
  // Opened directly because the data call lasts only while the host holds the port, and each
  // orvik-at run closes it when it exits; O_NOCTTY keeps the pty from becoming the test's
  // controlling terminal.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // Nine bytes: the eight of "ATDT#777" and the carriage return.
  ASSERT_EQ(::write(fd, "ATDT#777\r", 9), 9);
  std::string heard;
  // Appends to `heard` across calls, so the second search runs over everything read so far and
  // proves NO CARRIER follows the CONNECT line directly.
  const auto readUntil = [&](std::string_view text) {
    const auto deadline = Clock::now() + 5s;
    while (heard.find(text) == std::string::npos && Clock::now() < deadline) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char buf[256];
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n > 0) heard.append(buf, static_cast<std::size_t>(n));
    }
    return heard.find(text) != std::string::npos;
  };
  EXPECT_TRUE(readUntil("CONNECT 153600\r\n")) << heard;
  EXPECT_EQ(sim.Say("drop"), "ok");
  EXPECT_TRUE(readUntil("CONNECT 153600\r\n\r\nNO CARRIER\r\n")) << heard;
  ::close(fd);
  // No answer line comes to "quit": the simulator closes its stdout as it leaves.
  EXPECT_EQ(sim.Say("quit"), std::nullopt);
  EXPECT_EQ(sim.Finish(), 0);
}

// The control lines for the message and phonebook work, checked on the card's port as it is.
TEST(CardSimProgram, ControlLinesSetSendResultsDeliverTheTrickyMessageAndFillThePhonebook) {
  // --echo makes the card repeat each command before its answer, hence the "AT+SMSG=1\r\r\nOK"
  // shapes below.
  CardSim sim({"--echo"});
  const auto port = sim.Line();
  ASSERT_TRUE(port.has_value() && port->starts_with("port "));
  orvik::test::HostSide host(port->substr(5));
  ASSERT_TRUE(host.ok());

  // Each malformed control line must be answered with an "error: " line and change nothing.
  for (const char* bad : {"send-result maybe", "send-result ok sometimes", "send-result", "send-result fail always x",
                          "contacts-fill", "contacts-fill -1", "sms-tricky 08-11"}) {
    const auto answer = sim.Say(bad);
    ASSERT_TRUE(answer.has_value()) << bad;
    EXPECT_TRUE(answer->starts_with("error: ")) << bad << ": " << *answer;
  }
  // The next packet fails; every later one is refused. The packets are a power cycle apart, which
  // ends a sending at once and keeps what was set.
  EXPECT_EQ(sim.Say("send-result fail always"), "ok");
  // Without "always" the outcome covers only the next packet, so this first packet gets "error"
  // and the second falls back to the standing "fail".
  EXPECT_EQ(sim.Say("send-result error"), "ok");
  // The length is given because the packet holds zero bytes; "\x03" "123" is split because a hex
  // escape would otherwise swallow the following digits.
  const std::string packet("\x07\x02\x2c\x00\x01\x03" "123\x2c\x00\x08\x02hi", 15);
  for (int round = 0; round < 2; ++round) {
    // Called before each round so that round's ReadUntil checks are made against fresh answers.
    host.Forget();
    host.Write("AT+SMSG=1\r");
    ASSERT_TRUE(host.ReadUntil("AT+SMSG=1\r\r\nOK\r\n"));
    host.Write(packet);
    host.Write("AT+SMSS?\r");  // answered once the card has taken the packet
    // The card answers +SMSS: 5 in both rounds, whatever outcome was set; the outcome shows only
    // in the simulator's "sent" record.
    ASSERT_TRUE(host.ReadUntil("AT+SMSS?\r\r\n+SMSS: 5\r\n\r\nOK\r\n")) << host.received();
    // The power cycle ends the sending at once, as the comment above says, and readies the card
    // for the next round.
    host.Write("AT+RESET\r");
    ASSERT_TRUE(host.ReadUntil("AT+RESET\r\r\nOK\r\n"));
  }
  // "sent" lists one line per packet in the order taken, then "ok"; `Say` returns the first and
  // `Line` reads the rest.
  EXPECT_EQ(sim.Say("sent"), "sent 123 error hi");
  EXPECT_EQ(sim.Line(), "sent 123 fail hi");
  EXPECT_EQ(sim.Line(), "ok");

  EXPECT_EQ(sim.Say("sms-tricky 0811111"), "ok");
  host.Forget();
  host.Write("AT+RSMS=0\r");
  // Reading message 0 must end with the tricky text itself, then OK.
  EXPECT_TRUE(host.ReadUntil(std::string(orvik::sim::kTrickySmsText) + "\r\n\r\nOK\r\n")) << host.received();

  // 249 fillers plus one named contact reach the 250-entry phonebook's limit.
  EXPECT_EQ(sim.Say("contacts-fill 249"), "ok");
  EXPECT_EQ(sim.Say("contact CNI:1234 0822"), "ok");
  // The error reports how many of the asked entries were added, here 0 of 1.
  EXPECT_EQ(sim.Say("contacts-fill 1"), "error: the card phonebook is full: added 0 of 1");
  EXPECT_TRUE(sim.Say("contact OK 0833")->starts_with("error: "));
  // After "fault error", the AT+RUIMPB=9 query is answered ERROR while AT+RUIMPB=8 still lists the
  // phonebook.
  EXPECT_EQ(sim.Say("fault error"), "ok");
  host.Forget();
  host.Write("AT+RUIMPB=9\r");
  EXPECT_TRUE(host.ReadUntil("AT+RUIMPB=9\r\r\nERROR\r\n")) << host.received();
  host.Write("AT+RUIMPB=8\r");
  // The named contact sits in the last slot, 250; names are padded with spaces to 14 characters,
  // so "CNI:1234" gets six.
  EXPECT_TRUE(host.ReadUntil("\r\n+RUIMPB: 8,250,0822,CNI:1234      \r\n\r\nOK\r\n")) << host.received();
  // Filler 249 shows its generated number and name, "Contact 249" padded by three spaces to 14.
  EXPECT_NE(host.received().find("\r\n+RUIMPB: 8,249,08110000249,Contact 249   \r\n"), std::string::npos);

  EXPECT_EQ(sim.Say("quit"), std::nullopt);
  EXPECT_EQ(sim.Finish(), 0);
}

TEST(CardSimProgram, TalksToOrvikAtAcrossUnplugAndPlug) {
  // A per-process directory keeps parallel runs from sharing the link and transcript.
  const std::string dir = ::testing::TempDir() + "cardsim-cli-" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  const std::string link = dir + "/card";
  const std::string transcript = dir + "/transcript";
  CardSim sim({"--link", link, "--transcript", transcript, "--baud", "57600"});

  const auto port = sim.Line();
  ASSERT_TRUE(port.has_value());
  // The simulator serves a pseudo-terminal, so its port lives under /dev/pts.
  ASSERT_TRUE(port->starts_with("port /dev/pts/")) << *port;
  // --link makes a symlink that points at the pty, so either path reaches the card.
  EXPECT_EQ(std::filesystem::read_symlink(link), port->substr(5));

  EXPECT_EQ(sim.Say("sms +8613800138000 Hello there"), "ok");
  EXPECT_EQ(sim.Say("contact Alice Smith 13800138000"), "ok");
  EXPECT_EQ(sim.Say("lock pin"), "ok");
  EXPECT_EQ(sim.Say("pin 4321"), "ok");
  // Unknown control lines are refused with an "error: " answer.
  EXPECT_TRUE(sim.Say("no-such-line")->starts_with("error: "));
  EXPECT_TRUE(sim.Say("sms 123")->starts_with("error: "));  // no text

  // Echo off at power-on: the first ATE1 is not answered in a unit.
  EXPECT_EQ(OrvikAt({"--port", link, "ATE1"}).status, 1);
  // The real pty path works as well as the link.
  ProgramRun run = OrvikAt({"--port", port->substr(5), "AT+RLOCK?", "AT+SMSR"});
  EXPECT_EQ(run.status, 0) << run.out;
  // With the PIN lock on, the query shows PIN with 3 PIN tries and 10 PUK tries left.
  EXPECT_NE(run.out.find("AT+RLOCK?\\r\\r\\n+RLOCK: PIN,3,10\\r\\n\\r\\nOK\\r\\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("AT+SMSR\\r\\r\\nERROR\\r\\n"), std::string::npos) << run.out;  // locked

  // The PIN given is the one set by "pin 4321" above; once it passes, the message and phonebook
  // commands answer.
  run = OrvikAt({"--port", link, "--long", "AT+RLOCK=1,4321", "AT+SMSR", "AT+RUIMPB=8"});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("+RLOCK: PASS"), std::string::npos) << run.out;
  // The bytes as they came, the padding's zero bytes included: the text lands at raw offset 115.
  std::string padding;
  // 115 - 23 - 34 gives 58 zero bytes, each printed by orvik-at as the four characters "\x00".
  for (int i = 0; i < 115 - 23 - 34; ++i) padding += "\\x00";
  EXPECT_NE(run.out.find("AT+SMSR\\r\\r\\n+SMSR: 0,018613800138000" + padding + ",0020"),
            std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\\x0bHello there\\r\\n"), std::string::npos) << run.out;
  // Alice Smith landed in entry 1 with her 11-character name padded to 14.
  EXPECT_NE(run.out.find("+RUIMPB: 8,1,13800138000,Alice Smith   \\r\\n"), std::string::npos) << run.out;

  EXPECT_EQ(sim.Say("unplug"), "ok");
  // Unplugging removes the link, so orvik-at cannot open the port and exits with 2.
  EXPECT_FALSE(std::filesystem::exists(link));
  EXPECT_EQ(OrvikAt({"--port", link, "AT"}).status, 2);

  // "plug" answers with the new port line and then "ok", read by the next `Line`.
  const auto replugged = sim.Say("plug");
  ASSERT_TRUE(replugged.has_value());
  EXPECT_TRUE(replugged->starts_with("port /dev/pts/")) << *replugged;
  EXPECT_EQ(sim.Line(), "ok");
  // Two ATE1 in one run: the first goes unanswered after the fresh power-on, the second is echoed
  // and answered OK.
  run = OrvikAt({"--port", link, "ATE1", "ATE1"});
  EXPECT_EQ(run.status, 1);  // powered on afresh: the first one again goes unanswered
  EXPECT_NE(run.out.find("ATE1\\r\\r\\nOK\\r\\n"), std::string::npos) << run.out;

  EXPECT_EQ(sim.Say("quit"), std::nullopt);  // it answers quit by leaving
  EXPECT_EQ(sim.Finish(), 0);
  // Leaving also removes the link.
  EXPECT_FALSE(std::filesystem::exists(link));

  std::ifstream file(transcript);
  const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Each transcript line records the direction, the byte count and the escaped bytes;
  // "AT+RLOCK?\r" is 10 bytes.
  EXPECT_NE(log.find("host>card 10 \"AT+RLOCK?\\r\""), std::string::npos) << log;
  EXPECT_NE(log.find("unplugged"), std::string::npos);
  // Removed only when the test gets this far; a failed ASSERT earlier leaves the directory behind.
  std::filesystem::remove_all(dir);
}

}  // namespace
