// PppdDialUp end to end: a stand-in pppd (fake-pppd.sh, chosen with ORVIK_PPPD) writes the log of a
// real dial and ends as pppd would; the network interface's counters come from a sysfs tree made
// here. Then the real pppd, where the ppp package is installed, takes the options the program builds.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <pty.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DialStates.h"
#include "PppdDialUp.h"

extern char** environ;

namespace orvik {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Reads the whole file as bytes. A missing or unreadable file gives an empty string, and FakePid
// and Installed rely on that.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Makes the parent directories first, so any file of the sysfs tree can be written on its own. An
// existing file is truncated and rewritten.
void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Checks the condition at least once. Returns true as soon as it holds, or false once `bound` has
// passed, polling every 10 ms.
bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds bound = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// Signal 0 only tests whether the pid exists. A zombie still exists, so a child counts as gone
// only once it has been reaped.
bool ProcessGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// No child of this test process is left, running or as a zombie.
bool NoChildLeft() { return ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD; }

// Each test gets its own directory holding run, lock and peers, plus a sysfs tree for ppp0. The
// environment picks the pppd program and chat, and options_ points PppdDialUp at that tree instead
// of the system's.
class PppdDialUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pid keeps directories of parallel test processes apart, and the counter keeps apart
    // tests within one process.
    static std::atomic<int> counter{0};
    dir_ = fs::path(::testing::TempDir()) /
           ("dialup-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Clears whatever a run with the same pid and counter left behind.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "run");
    fs::create_directories(dir_ / "lock");
    fs::create_directories(dir_ / "peers");
    // Available and Dial look for the peers file in peersDir. A peer by another name is refused,
    // as AvailableSaysWhatToInstallOrJoin shows.
    fs::copy_file(ORVIK_PEERS_FILE, dir_ / "peers" / "orvik-manager");
    // These starting values are what the first Counters() call must return: 1000 received and 200
    // sent.
    WriteFile(Net() / "flags", "0x1091\n");
    WriteFile(Net() / "statistics" / "rx_bytes", "1000\n");
    WriteFile(Net() / "statistics" / "tx_bytes", "200\n");

    ::setenv("ORVIK_PPPD", ORVIK_FAKE_PPPD, 1);
    ::setenv("ORVIK_CHAT", "/bin/true", 1);
    ::setenv("ORVIK_FAKE_PPPD_DIR", (dir_ / "run").c_str(), 1);
    // Built only after the variables above are set, because FromEnvironment reads the environment.
    // The directories are then pointed into dir_.
    options_ = PppdOptions::FromEnvironment();
    options_.peersDir = dir_ / "peers";
    options_.sysfsRoot = dir_ / "sys";
    options_.lockDir = dir_ / "lock";
    // HangUp gives pppd this long after SIGTERM before killing it. Keeping it short keeps the
    // stubborn-pppd test quick.
    options_.stopGrace = 300ms;
  }
  void TearDown() override {
    ::unsetenv("ORVIK_PPPD");
    ::unsetenv("ORVIK_CHAT");
    // Removes the whole tree, including the run files the script wrote.
    fs::remove_all(dir_);
  }

  // The path under options_.sysfsRoot where PppdDialUp reads ppp0's flags and byte counters.
  fs::path Net() const { return dir_ / "sys" / "class" / "net" / "ppp0"; }
  // Must be called before Dial, since the pppd child inherits the environment and the script reads
  // the scene from it.
  static void Scene(const char* scene) { ::setenv("ORVIK_FAKE_PPPD_SCENE", scene, 1); }
  // The script writes its own pid to run/pid. Until that file exists this returns 0, which callers
  // test with `> 1`.
  pid_t FakePid() const {
    const std::string text = ReadFile(dir_ / "run" / "pid");
    return text.empty() ? 0 : static_cast<pid_t>(std::stol(text));
  }

  // Polls as the page does until `done` holds; the states seen on the way, without repeats.
  std::vector<int> PollUntil(IDialUp& dialUp, const std::function<bool(const DialStatus&)>& done,
                             std::chrono::milliseconds bound = 10s) {
    // Holds consecutive distinct states only. For example, OpenPort, OpenPort, ConnectDevice is
    // recorded as OpenPort, ConnectDevice.
    std::vector<int> seen;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
      const DialStatus status = dialUp.Poll();
      if (seen.empty() || seen.back() != status.state) seen.push_back(status.state);
      // The deadline returns the states seen so far without failing, so a caller that needs the
      // goal checks seen.back() or the next Poll().
      if (done(status) || std::chrono::steady_clock::now() > deadline) return seen;
      std::this_thread::sleep_for(10ms);
    }
  }

  // DialStatus carries the state as an int, so the enum is cast before comparing.
  static bool Connected(const DialStatus& s) { return s.state == static_cast<int>(DialState::Connected); }
  static bool Failed(const DialStatus& s) { return s.failed; }

  // The fields are tty, call number, user and password. The password has a space so the test can
  // show it reaches pppd whole, and /dev/null gives the lock name LCK..null.
  const DialRequest request_{"/dev/null", "#777", "card", "s3cret pass"};
  fs::path dir_;
  PppdOptions options_;
};

// Runs the "connect" scene from Dial to the card's hang-up, checking the states, the arguments,
// the counters and the exit.
TEST_F(PppdDialUpTest, WalksTheStatesConnectsAndCountsFromTheInterface) {
  Scene("connect");
  PppdDialUp dialUp(options_);
  std::string why;
  // Available checks the pppd program and the peers file before any dial is tried.
  ASSERT_TRUE(dialUp.Available(&why)) << why;
  ASSERT_TRUE(dialUp.Dial(request_, &why)) << why;
  EXPECT_TRUE(dialUp.Active());

  const std::vector<int> seen = PollUntil(dialUp, Connected);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), static_cast<int>(DialState::Connected));
  // The dial starts at OpenPort, the first state PollUntil sees.
  EXPECT_EQ(seen.front(), static_cast<int>(DialState::OpenPort));
  // Each distinct state must rank above the one before it, so the dial never steps back, though it
  // may skip states.
  for (std::size_t i = 1; i < seen.size(); ++i) {
    EXPECT_GT(PppdStateRank(static_cast<DialState>(seen[i])), PppdStateRank(static_cast<DialState>(seen[i - 1])))
        << DialStateName(seen[i]) << " after " << DialStateName(seen[i - 1]);
  }
  // The name comes from pppd's "Using interface ppp0" log line.
  EXPECT_EQ(dialUp.InterfaceName(), "ppp0");

  // pppd got the options the program builds and the password through its descriptor only.
  std::vector<std::string> args;
  // The script writes each argument it was started with on a line of its own in run/args.
  std::istringstream lines(ReadFile(dir_ / "run" / "args"));
  for (std::string line; std::getline(lines, line);) args.push_back(line);
  std::string joined;
  for (const std::string& arg : args) joined += arg + "\n";
  // The 3 is the descriptor the password is handed on, the same one RunPppd uses with the real
  // pppd.
  EXPECT_EQ(args, BuildPppdArguments(options_, request_, 3));
  // No argument may carry any part of the password.
  EXPECT_EQ(joined.find("s3cret"), std::string::npos) << joined;
  // The script stored exactly what it read from the descriptor, with no newline added.
  EXPECT_EQ(ReadFile(dir_ / "run" / "password"), "s3cret pass");

  // IsConnected reads the flags file under Net(); 0x1091 counts as up.
  EXPECT_TRUE(dialUp.IsConnected());
  ByteCounts counts = dialUp.Counters();
  EXPECT_EQ(counts.received, 1000u);
  EXPECT_EQ(counts.sent, 200u);
  // 5368709120 is 5 × 2^30, above 2^32 = 4294967296, so a 32-bit counter would have wrapped.
  WriteFile(Net() / "statistics" / "rx_bytes", "5368709120\n");  // past 32 bits
  WriteFile(Net() / "statistics" / "tx_bytes", "900\n");
  counts = dialUp.Counters();
  EXPECT_EQ(counts.received, 5368709120u);
  EXPECT_EQ(counts.sent, 900u);
  fs::remove(Net() / "statistics" / "rx_bytes");  // a failed read is 0, for that read only
  // Text that is not a number reads as 0, just like a missing file.
  WriteFile(Net() / "statistics" / "tx_bytes", "garbage\n");
  counts = dialUp.Counters();
  EXPECT_EQ(counts.received, 0u);
  EXPECT_EQ(counts.sent, 0u);
  // Once the file is readable again, the next read returns its value; the earlier failure leaves
  // no trace.
  WriteFile(Net() / "statistics" / "rx_bytes", "6000\n");
  EXPECT_EQ(dialUp.Counters().received, 6000u);

  // 0x1090 differs from 0x1091 only in its lowest bit.
  WriteFile(Net() / "flags", "0x1090\n");  // the interface went down
  EXPECT_FALSE(dialUp.IsConnected());
  WriteFile(Net() / "flags", "0x1091\n");
  EXPECT_TRUE(dialUp.IsConnected());

  // The card hangs up: pppd says so and ends with 16.
  WriteFile(dir_ / "run" / "hangup", "");
  // Active turns false only once the pppd process has ended and been reaped.
  ASSERT_TRUE(Eventually([&] { return !dialUp.Active(); }));
  EXPECT_FALSE(dialUp.IsConnected());
  // The end state stays readable through Poll after pppd is gone.
  const DialStatus end = dialUp.Poll();
  EXPECT_EQ(end.state, static_cast<int>(DialState::Disconnected));
  EXPECT_FALSE(end.failed) << "the dial had made its connection";
  // 16 is pppd's exit status here, and the reason joins its exit text with the log's failure line.
  EXPECT_EQ(end.error, 16);
  EXPECT_NE(end.reason.find("The card hung up"), std::string::npos) << end.reason;
  EXPECT_NE(end.reason.find("Modem hangup"), std::string::npos) << end.reason;
  // The ended pppd and any helper it had were waited for.
  EXPECT_TRUE(NoChildLeft());
}

// Each case names a scene, the exit status the script ends with, the log line the reason must
// quote, and a state the dial must have passed through.
TEST_F(PppdDialUpTest, FailedDialsCarryPppdsExitStatusAndItsReason) {
  const struct {
    const char* scene;
    int error;
    const char* logLine;
    DialState reached;
  } cases[] = {
      {"nocarrier", 8, "Failed (NO CARRIER)", DialState::ConnectDevice},
      {"badpassword", 19, "PAP authentication failed", DialState::Authenticate},
      {"lcp", 10, "LCP: timeout sending Config-Requests", DialState::Authenticate},
  };
  // Each case dials with a new PppdDialUp in the same directory. Scene() is called first because
  // the script reads the scene at each start.
  for (const auto& c : cases) {
    Scene(c.scene);
    PppdDialUp dialUp(options_);
    std::string why;
    ASSERT_TRUE(dialUp.Dial(request_, &why)) << c.scene << ": " << why;
    const std::vector<int> seen = PollUntil(dialUp, Failed);
    // A second Poll after the failure was seen must report the same failed status.
    const DialStatus status = dialUp.Poll();
    ASSERT_TRUE(status.failed) << c.scene;
    EXPECT_EQ(status.error, c.error) << c.scene;
    EXPECT_EQ(status.state, static_cast<int>(DialState::Disconnected)) << c.scene;
    EXPECT_NE(status.reason.find(c.logLine), std::string::npos) << c.scene << ": " << status.reason;
    // The state reached ties each failure to its step: no carrier while dialling, and bad password
    // or LCP time-out after the serial link was up.
    EXPECT_NE(std::find(seen.begin(), seen.end(), static_cast<int>(c.reached)), seen.end()) << c.scene;
    EXPECT_FALSE(dialUp.Active()) << c.scene << ": a failure is reported once pppd has ended";
    EXPECT_FALSE(dialUp.IsConnected());
  }
  // Checked once all three dials have ended, so none left a child behind.
  EXPECT_TRUE(NoChildLeft());
}

// A hang-up of a connected dial is ordered here: it must end pppd without counting as a failure or
// an error.
TEST_F(PppdDialUpTest, HangUpEndsAConnectionWithSigtermAndIsNoError) {
  Scene("connect");
  PppdDialUp dialUp(options_);
  ASSERT_TRUE(dialUp.Dial(request_, nullptr));
  PollUntil(dialUp, Connected);
  ASSERT_TRUE(dialUp.IsConnected());
  // Read from run/pid. A value above 1 shows the script really started and wrote its pid.
  const pid_t fake = FakePid();
  ASSERT_GT(fake, 1);
  // The process PppdDialUp started is the one the script runs as, so SIGTERM reaches it directly.
  EXPECT_EQ(dialUp.PppdPid(), fake);

  dialUp.HangUp();
  // HangUp clears the connection for the page before pppd has actually exited.
  EXPECT_FALSE(dialUp.IsConnected()) << "gone for the page at once";
  EXPECT_EQ(dialUp.Poll().state, static_cast<int>(DialState::Disconnected));
  ASSERT_TRUE(Eventually([&] { return !dialUp.Active(); }));
  const DialStatus status = dialUp.Poll();
  EXPECT_FALSE(status.failed);
  // pppd's own exit status after SIGTERM is not reported, because the end was asked for here.
  EXPECT_EQ(status.error, 0) << status.reason;
  // Gone and reaped, not just signalled.
  EXPECT_TRUE(ProcessGone(fake));
  EXPECT_TRUE(NoChildLeft());
  dialUp.HangUp();  // again: nothing left to do
}

// In the "slow" scene the dial stays at ConnectDevice long enough to be hung up there.
TEST_F(PppdDialUpTest, HangUpWhileDiallingFailsTheDialWithoutAnError) {
  Scene("slow");
  PppdDialUp dialUp(options_);
  ASSERT_TRUE(dialUp.Dial(request_, nullptr));
  PollUntil(dialUp, [](const DialStatus& s) { return s.state == static_cast<int>(DialState::ConnectDevice); });
  dialUp.HangUp();
  DialStatus status = dialUp.Poll();
  // The dial never connected, so it fails, but with error 0 because the hang-up was asked for.
  EXPECT_TRUE(status.failed);
  EXPECT_EQ(status.error, 0);
  EXPECT_EQ(status.state, static_cast<int>(DialState::Disconnected));
  // The status must not change once pppd has actually ended.
  ASSERT_TRUE(Eventually([&] { return !dialUp.Active(); }));
  status = dialUp.Poll();
  EXPECT_TRUE(status.failed);
  EXPECT_EQ(status.error, 0) << "pppd's 5 answers our own SIGTERM: " << status.reason;
  EXPECT_TRUE(NoChildLeft());
}

// The "stubborn" scene ignores SIGTERM. PppdDialUp must kill it after stopGrace (300 ms) and still
// reap it.
TEST_F(PppdDialUpTest, APppdThatIgnoresSigtermIsKilledAndReaped) {
  Scene("stubborn");
  PppdDialUp dialUp(options_);
  ASSERT_TRUE(dialUp.Dial(request_, nullptr));
  PollUntil(dialUp, [](const DialStatus& s) { return s.state == static_cast<int>(DialState::Authenticate); });
  // The pid file may be written after Authenticate is first seen, so the test waits for it.
  ASSERT_TRUE(Eventually([&] { return FakePid() > 1; }));
  const pid_t fake = FakePid();

  dialUp.HangUp();
  // HangUp returns without waiting for the grace time, so pppd is still running right after.
  EXPECT_TRUE(dialUp.Active()) << "still there until the grace time is over";
  EXPECT_FALSE(ProcessGone(fake));
  ASSERT_TRUE(Eventually([&] { return !dialUp.Active(); }));
  EXPECT_TRUE(ProcessGone(fake)) << "killed, and reaped: not even a zombie";
  EXPECT_TRUE(NoChildLeft());
  // As with any hang-up during a dial: failed, without an error.
  const DialStatus status = dialUp.Poll();
  EXPECT_TRUE(status.failed);
  EXPECT_EQ(status.error, 0);
}

// dialLimit bounds how long a dial may take before reaching Connected; "slow" never gets there.
TEST_F(PppdDialUpTest, ADialThatGetsNowhereFailsAtItsLimit) {
  Scene("slow");
  options_.dialLimit = 300ms;
  PppdDialUp dialUp(options_);
  ASSERT_TRUE(dialUp.Dial(request_, nullptr));
  PollUntil(dialUp, Failed);
  DialStatus status = dialUp.Poll();
  ASSERT_TRUE(status.failed);
  // kDialErrorTimedOut is set by PppdDialUp itself, not by pppd.
  EXPECT_EQ(status.error, kDialErrorTimedOut);
  EXPECT_NE(status.reason.find("No connection within"), std::string::npos) << status.reason;
  ASSERT_TRUE(Eventually([&] { return !dialUp.Active(); }));
  status = dialUp.Poll();
  // The exit status pppd ends with after the time-out does not replace the time-out error.
  EXPECT_EQ(status.error, kDialErrorTimedOut) << "the first error stays";
  EXPECT_TRUE(NoChildLeft());
}

// Dial refuses a line locked by a living process, a bad call number, a missing tty, and any dial
// while one is active.
TEST_F(PppdDialUpTest, RefusesALineAnotherConnectionHoldsAndASecondDial) {
  Scene("slow");
  PppdDialUp dialUp(options_);
  // Another pppd's lock on the line, by a process that is alive.
  const pid_t holder = ::getppid();
  // "%10d\n" is ten columns plus a newline, 11 characters and the NUL, so it fits in 16. This is
  // the ASCII pid format of lock files in lockDir.
  char lock[16];
  std::snprintf(lock, sizeof lock, "%10d\n", static_cast<int>(holder));
  // The lock name is LCK.. followed by the tty's last path component, so "null" for /dev/null.
  WriteFile(dir_ / "lock" / "LCK..null", lock);
  std::string why;
  EXPECT_FALSE(dialUp.Dial(request_, &why));
  // The refusal names the process that holds the line.
  EXPECT_NE(why.find("process " + std::to_string(holder)), std::string::npos) << why;
  EXPECT_FALSE(dialUp.Active());

  // A stale lock (its process is gone) is no hindrance: pppd removes it itself.
  const pid_t dead = ::fork();
  // The child exits at once and is reaped below, so its pid now belongs to no process.
  if (dead == 0) ::_exit(0);
  ::waitpid(dead, nullptr, 0);
  std::snprintf(lock, sizeof lock, "%10d\n", static_cast<int>(dead));
  WriteFile(dir_ / "lock" / "LCK..null", lock);
  // A lock whose process is gone does not block Dial.
  ASSERT_TRUE(dialUp.Dial(request_, &why)) << why;

  // The first dial is still active in the "slow" scene.
  EXPECT_FALSE(dialUp.Dial(request_, &why)) << "one dial at a time";
  EXPECT_NE(why.find("still"), std::string::npos) << why;

  dialUp.HangUp();
  ASSERT_TRUE(Eventually([&] { return !dialUp.Active(); }));
  // The number is checked before anything is started; text after the digits, such as " ; reboot",
  // is refused.
  EXPECT_FALSE(dialUp.Dial({"/dev/null", "#777 ; reboot", "", ""}, &why));
  EXPECT_NE(why.find("call number"), std::string::npos) << why;
  // A tty path that does not exist is refused with "not there".
  EXPECT_FALSE(dialUp.Dial({"/no/such/tty", "#777", "", ""}, &why));
  EXPECT_NE(why.find("not there"), std::string::npos) << why;
}

// Each case breaks one requirement and checks that the hint names the matching remedy.
TEST_F(PppdDialUpTest, AvailableSaysWhatToInstallOrJoin) {
  std::string why;
  {
    PppdOptions options = options_;
    // A pppd path that does not exist asks for the ppp package.
    options.pppdPath = dir_ / "no-pppd";
    EXPECT_FALSE(PppdDialUp(options).Available(&why));
    EXPECT_NE(why.find("install the ppp package"), std::string::npos) << why;
  }
  {
    PppdOptions options = options_;
    // The file exists but cannot be run, and the hint points to the group dip, not to installing.
    options.pppdPath = dir_ / "peers" / "orvik-manager";  // there, but no one may run it
    EXPECT_FALSE(PppdDialUp(options).Available(&why));
    EXPECT_NE(why.find("group dip"), std::string::npos) << why;
  }
  {
    PppdOptions options = options_;
    // With no peers file of that name in peersDir, the hint is to install with cmake.
    options.peerName = "not-installed";
    EXPECT_FALSE(PppdDialUp(options).Available(&why));
    EXPECT_NE(why.find("cmake --install"), std::string::npos) << why;
    PppdDialUp dialUp(options);
    // Dial runs the same check and refuses.
    EXPECT_FALSE(dialUp.Dial(request_, &why)) << "Dial asks the same";
  }
}

// A program that exits without hanging up must not leave pppd running.
TEST_F(PppdDialUpTest, PppdNeverOutlivesTheProgram) {
  Scene("connect");
  // Orphans come back to this process, so that everything can be reaped here at the end.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  // The forked child plays the program: it dials, waits for Connected or 10 s, and exits without
  // running destructors.
  const pid_t program = ::fork();
  if (program == 0) {
    PppdDialUp dialUp(options_);
    if (!dialUp.Dial(request_, nullptr)) ::_exit(2);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!Connected(dialUp.Poll()) && std::chrono::steady_clock::now() < deadline) ::usleep(10'000);
    ::_exit(0);  // gone without a word: no destructor, no hang-up
  }
  int status = 0;
  ASSERT_EQ(::waitpid(program, &status, 0), program);
  // Exit 2 would mean Dial was refused in the child. The child exits 0 after the wait whether or
  // not it connected.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The pid file outlives the child, since the directory belongs to this process.
  const pid_t fake = FakePid();
  ASSERT_GT(fake, 1);
  // pppd must end on its own once the program that started it is gone.
  EXPECT_TRUE(Eventually([&] { return ProcessGone(fake); }));
  // The keeper comes back here as an orphan; it ends once pppd is gone.
  EXPECT_TRUE(Eventually([] {
    // Reaps every orphan that has come back here, then checks none is left, running or as a
    // zombie.
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    return NoChildLeft();
  }));
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// --- The real pppd ---------------------------------------------------------------------------------

struct PppdRun {
  // Stays -1 when the pipes cannot be made, and the run then has no output.
  int status = -1;
  std::string output;
};

// Runs pppd with `args`, the password on descriptor 3, as `user` (the current one when empty).
PppdRun RunPppd(const std::string& pppd, const std::vector<std::string>& args, const char* user = nullptr) {
  // `out` collects pppd's stdout and stderr. `password` carries the secret, whose write end is
  // closed at once so pppd reads it and then end-of-file.
  int out[2], password[2];
  if (::pipe(out) != 0 || ::pipe(password) != 0) return {};
  (void)!::write(password[1], "secret", 6);
  ::close(password[1]);
  // argv[0] is the pppd path. The strings belong to `pppd` and `args`, which outlive the exec, and
  // execve wants non-const pointers.
  std::vector<char*> argv = {const_cast<char*>(pppd.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  // Looked up before fork, so the child only calls functions that are safe between fork and exec.
  passwd* account = user ? ::getpwnam(user) : nullptr;
  group* dip = ::getgrnam("dip");
  const pid_t child = ::fork();
  // In the child: stdout and stderr go to `out`, and descriptor 3 becomes the password pipe's read
  // end, matching the 3 given to BuildPppdArguments.
  if (child == 0) {
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    ::dup2(password[0], 3);
    if (account) {
      // The only supplementary group is dip, or the user's own group when there is no dip.
      const gid_t groups[] = {dip ? dip->gr_gid : account->pw_gid};
      // Groups and gid are changed while still root; after setuid they could not be. Status 120
      // marks this failing and 121 a failed exec.
      if (::setgroups(1, groups) != 0 || ::setgid(account->pw_gid) != 0 || ::setuid(account->pw_uid) != 0) {
        ::_exit(120);
      }
    }
    ::execve(pppd.c_str(), argv.data(), environ);
    ::_exit(121);
  }
  ::close(out[1]);
  ::close(password[0]);
  PppdRun run;
  char buffer[1024];
  // Reads until end-of-file. That comes only once every writer has closed, which is why the
  // parent's copy of out[1] is closed first.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) run.output.append(buffer, n);
  ::close(out[0]);
  ::waitpid(child, &run.status, 0);
  return run;
}

// Runs the installed pppd with what BuildPppdArguments produces, on a fresh pty, and checks that
// the options are accepted.
class RealPppd : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skips on machines without a runnable pppd at the default path.
    if (::access(options_.pppdPath.c_str(), X_OK) != 0) {
      GTEST_SKIP() << options_.pppdPath << " is missing or not runnable here: install the ppp package "
                   << "(sudo apt-get install ppp) and run as root or a member of the group dip";
    }
    // The slave's name goes into tty_ and is the line pppd is given. The descriptors stay open
    // until TearDown so the pty exists for the whole run.
    ASSERT_EQ(::openpty(&master_, &slave_, tty_, nullptr, nullptr), 0);
    ::chmod(tty_, 0666);
    options_.chatTimeoutSeconds = 1;  // where the kernel has PPP, the dial ends quickly all the same
  }
  void TearDown() override {
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }
  // The installed peers file must match the source one byte for byte. The emptiness test keeps two
  // missing files, both read as empty, from counting as equal.
  static bool Installed() {
    return ReadFile("/etc/ppp/peers/orvik-manager") == ReadFile(ORVIK_PEERS_FILE) &&
           !ReadFile(ORVIK_PEERS_FILE).empty();
  }
  // Passes when pppd ended normally with a status below 20 other than 2 or 3, and its log shows
  // the plugin loaded and no option refused.
  static void ExpectOptionsTaken(const PppdRun& run) {
    // 2 is pppd's "bad options"; 3 "not setuid root"; 120/121 this test's own trouble.
    EXPECT_TRUE(WIFEXITED(run.status)) << run.output;
    const int status = WEXITSTATUS(run.status);
    EXPECT_NE(status, 2) << run.output;
    EXPECT_NE(status, 3) << run.output;
    // Below 20 also rules out this test's own 120 and 121.
    EXPECT_LT(status, 20) << run.output;
    EXPECT_EQ(run.output.find("unrecognized option"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("requires root privilege"), std::string::npos) << run.output;
    // The plugin line shows pppd read the options at least that far.
    EXPECT_NE(run.output.find("Plugin passwordfd.so loaded."), std::string::npos) << run.output;
    // Without /dev/ppp pppd cannot go on, and must end with 4 rather than some other status.
    if (::access("/dev/ppp", F_OK) != 0) {
      EXPECT_EQ(status, 4) << "no PPP in this kernel: " << run.output;
    }
  }

  PppdOptions options_;
  int master_ = -1, slave_ = -1;
  // Filled by openpty with the slave's path.
  char tty_[128] = {};
};

TEST_F(RealPppd, TakesTheOptionsTheProgramBuilds) {
  // The 3 is the password descriptor that RunPppd opens.
  std::vector<std::string> args = BuildPppdArguments(options_, {tty_, "#777", "card", "card"}, 3);
  // Without the installed peers file, only root may give the same options from another file.
  if (!Installed()) {
    if (::geteuid() != 0) {
      GTEST_SKIP() << "/etc/ppp/peers/orvik-manager is not the one in resources/ppp: install it with "
                      "\"sudo cmake --install build\"";
    }
    // As root every option is allowed anywhere: read the peers file from the source tree instead.
    args[0] = "file";
    // The first two arguments are replaced with "file" and the source-tree peers file, so pppd
    // reads its options from there.
    args[1] = ORVIK_PEERS_FILE;
  }
  ExpectOptionsTaken(RunPppd(options_.pppdPath, args));
}

TEST_F(RealPppd, TakesThemFromAUserOfTheGroupDip) {
  // Switching to the user nobody needs root.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run pppd as another user";
  if (!Installed()) {
    GTEST_SKIP() << "/etc/ppp/peers/orvik-manager is not installed: \"sudo cmake --install build\" puts it there";
  }
  if (!::getpwnam("nobody") || !::getgrnam("dip")) GTEST_SKIP() << "no user nobody or no group dip";
  const auto args = BuildPppdArguments(options_, {tty_, "#777", "card", "card"}, 3);
  // The peers file may grant options to a member of dip that the command line could not.
  ExpectOptionsTaken(RunPppd(options_.pppdPath, args, "nobody"));

  // The same options on the command line are refused: only the peers file may give them.
  std::vector<std::string> bare = args;
  // noauth goes in after the first two arguments, so it comes from the command line and not from
  // the peers file.
  bare.insert(bare.begin() + 2, "noauth");
  const PppdRun refused = RunPppd(options_.pppdPath, bare, "nobody");
  // Status 2 with "requires root privilege" shows pppd refused the option itself.
  EXPECT_EQ(WEXITSTATUS(refused.status), 2) << refused.output;
  EXPECT_NE(refused.output.find("requires root privilege"), std::string::npos) << refused.output;
}

}  // namespace
}  // namespace orvik
