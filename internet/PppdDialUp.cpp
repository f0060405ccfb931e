/*
 * Dials with pppd and tracks the dial without ever blocking the caller. Dial first checks the
 * tools, the port and the line lock. It builds the arguments and three pipes before forking a
 * keeper, which forks pppd into its own process group, sends pppd's pid back, relays stop signals,
 * kills leftovers and exits with pppd's status. A waiter thread blocks on the keeper and sets
 * keeperEnded_. Poll, IsConnected, Counters, HangUp and Active read pppd's log from a non-blocking
 * pipe to update the state, and call Reap, which runs Finish once to turn the keeper's exit into
 * the final DialStatus. Byte counts and whether the link is up come from sysfs files of the
 * interface named in the log.
 */
#include "PppdDialUp.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "Log.h"

// pppd is started with the program's environment unchanged.
extern char** environ;

namespace orvik {
namespace {

// pppd's passwordfd option is given this descriptor, where the keeper places the password pipe.
constexpr int kPasswordFd = 3;
// The keeper's own exit codes, beside pppd's (0 to 19) and 128 + a signal pppd died of.
constexpr int kKeeperForkFailed = 126;
constexpr int kExecFailed = 127;

// Wraps the text in single quotes and turns each ' into '\'' (it's becomes 'it'\''s'), since pppd
// hands the connect string to a shell.
std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string Basename(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<std::string> ReadSmallFile(const std::string& path) {
  // O_NONBLOCK keeps a fifo or device from stalling the read. An open or read error gives nullopt,
  // an empty file gives an empty string, and reading stops once more than 4096 bytes are in.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  char buffer[128];
  std::string text;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
      if (text.size() > 4096) break;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    break;
  }
  ::close(fd);
  return text;
}

std::string_view TrimBlank(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\n' || s.front() == '\t')) s.remove_prefix(1);
  // A trailing NUL is trimmed too, besides blanks.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\t' || s.back() == '\0')) {
    s.remove_suffix(1);
  }
  return s;
}

std::uint64_t ReadCounter(const std::string& path) {
  const auto text = ReadSmallFile(path);
  // A missing or unreadable file, or text that is not a whole decimal number, gives 0.
  if (!text) return 0;
  const std::string_view digits = TrimBlank(*text);
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) return 0;
  return value;
}

// EPERM means the process exists but may not be signalled by us, so it counts as alive.
bool ProcessAlive(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

// --- The keeper -------------------------------------------------------------------------------------
// Runs in the child of fork() in a program that has other threads: from here on only
// async-signal-safe calls, no allocation, no locks.

struct KeeperPlan {
  const char* path;
  char* const* argv;
  char* const* envp;
  // The write end of the log pipe, the read end of the password pipe, /dev/null and the write end
  // of the pid pipe. parent is compared with getppid to detect that the program has already gone;
  // graceMs is how long pppd gets after SIGTERM.
  int logWrite;
  int passwordRead;
  int devNull;
  int pidWrite;
  pid_t parent;
  long graceMs;
};

void CloseFrom(int first) {
#ifdef SYS_close_range
  // close_range closes everything from first upward in one call; without it, each descriptor up to
  // 65535 is closed one by one.
  if (::syscall(SYS_close_range, static_cast<unsigned>(first), ~0U, 0U) == 0) return;
#endif
  for (int fd = first; fd < 65536; ++fd) ::close(fd);
}

long NowMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  // Monotonic milliseconds, so deadlines ignore changes of the wall clock.
  return ts.tv_sec * 1000L + ts.tv_nsec / 1'000'000L;
}

void WriteAll(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    // An error other than EINTR, or a write of 0 bytes, drops the rest silently.
    if (n <= 0) return;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
}

[[noreturn]] void RunPppd(const KeeperPlan& plan) {
  // A group of its own: pppd sends SIGTERM to its whole process group when it stops its dial script.
  ::setpgid(0, 0);
  ::dup2(plan.devNull, 0);
  ::dup2(plan.logWrite, 1);
  ::dup2(plan.logWrite, 2);
  ::dup2(plan.passwordRead, kPasswordFd);
  // Leaves pppd with 0 on /dev/null, 1 and 2 on the log and 3 on the password.
  CloseFrom(kPasswordFd + 1);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  // Ignored signals and the signal mask survive execve, so every disposition is reset and the mask
  // cleared before pppd starts.
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve(plan.path, plan.argv, plan.envp);
  // Reached only when execve failed.
  static const char kMessage[] = "orvik-manager: pppd could not be started\n";
  WriteAll(2, kMessage, sizeof kMessage - 1);
  ::_exit(kExecFailed);
}

[[noreturn]] void RunKeeper(const KeeperPlan& given) {
  ::setpgid(0, 0);
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  // PR_SET_PDEATHSIG sends SIGTERM to the keeper when the program dies; this check catches a
  // program that died before the prctl.
  bool stopping = ::getppid() != given.parent;  // the program went away before the line above
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);

  sigset_t waitFor;
  ::sigemptyset(&waitFor);
  // Blocked so that sigtimedwait receives them one at a time, in the loop below.
  for (const int sig : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) ::sigaddset(&waitFor, sig);
  ::sigprocmask(SIG_BLOCK, &waitFor, nullptr);
  // Children must stay to be waited for, whatever the program did with SIGCHLD.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  ::sigaction(SIGCHLD, &dfl, nullptr);

  // Above the descriptors pppd gets, so that setting those up never overwrites one of these.
  KeeperPlan plan = given;
  // Moved to 10 or above, so RunPppd's dup2 onto 0 to 3 never overwrites one before it is used (a
  // password read end on 1, for instance).
  plan.logWrite = ::fcntl(given.logWrite, F_DUPFD_CLOEXEC, 10);
  plan.passwordRead = ::fcntl(given.passwordRead, F_DUPFD_CLOEXEC, 10);
  plan.devNull = ::fcntl(given.devNull, F_DUPFD_CLOEXEC, 10);
  if (plan.logWrite < 0 || plan.passwordRead < 0 || plan.devNull < 0) ::_exit(kKeeperForkFailed);

  const pid_t pppd = ::fork();
  if (pppd == 0) RunPppd(plan);
  if (pppd < 0) ::_exit(kKeeperForkFailed);
  ::setpgid(pppd, pppd);  // as pppd does itself, so that the group is there before any signal to it
  WriteAll(given.pidWrite, &pppd, sizeof pppd);
  // Closes the keeper's copies, including the pid pipe's write end, so the parent sees end of file
  // after the pid.
  CloseFrom(3);

  bool pppdDone = false;
  int pppdStatus = 0;
  // -1 means wait without a time limit.
  long deadline = stopping ? NowMs() + given.graceMs : -1;
  bool killed = false;
  if (stopping) ::kill(pppd, SIGTERM);
  for (;;) {
    for (;;) {
      int status = 0;
      // Reaps every child that has ended without blocking; pppd's own end also starts the
      // leftovers' one-second deadline.
      const pid_t done = ::waitpid(-1, &status, WNOHANG);
      if (done <= 0) break;
      if (done == pppd) {
        pppdDone = true;
        pppdStatus = status;
        // What pppd left in its group (a dial script, when pppd itself was killed) goes with it.
        ::kill(-pppd, SIGKILL);
        // Whatever else was left under the keeper gets a second to end.
        deadline = NowMs() + 1000;
      }
    }
    // The keeper leaves once pppd is reaped and no child remains.
    if (pppdDone && ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD) break;

    timespec wait{};
    timespec* timeout = nullptr;
    if (deadline >= 0) {
      const long left = std::max(0L, deadline - NowMs());
      wait.tv_sec = left / 1000;
      wait.tv_nsec = (left % 1000) * 1'000'000L;
      timeout = &wait;
    }
    siginfo_t info;
    // Returns the first of the blocked signals, or -1 with EAGAIN when the deadline passes.
    const int sig = ::sigtimedwait(&waitFor, &info, timeout);
    if (sig == SIGCHLD) continue;
    if (sig == SIGTERM || sig == SIGINT || sig == SIGHUP) {
      // Only the first stop signal sends SIGTERM and starts the grace time; later ones change
      // nothing.
      if (!stopping && !pppdDone) {
        stopping = true;
        ::kill(pppd, SIGTERM);
        deadline = NowMs() + given.graceMs;
      }
      continue;
    }
    if (sig < 0 && errno == EAGAIN) {
      // Past the grace time, pppd's group and pppd itself get SIGKILL once, and the wait goes on
      // without a deadline.
      if (pppdDone) break;  // leftovers that do not end are left to init
      if (!killed) {
        killed = true;
        ::kill(-pppd, SIGKILL);
        ::kill(pppd, SIGKILL);
      }
      deadline = -1;
    }
  }
  // The keeper's code mirrors pppd: its exit status, or 128 plus the signal, so pppd killed by
  // signal 9 gives 137.
  if (WIFEXITED(pppdStatus)) ::_exit(WEXITSTATUS(pppdStatus));
  ::_exit(128 + (WIFSIGNALED(pppdStatus) ? WTERMSIG(pppdStatus) : 0));
}

}  // namespace

PppdOptions PppdOptions::FromEnvironment() {
  PppdOptions options;
  // Each path is overridden only by a set, non-empty variable.
  if (const char* pppd = std::getenv("ORVIK_PPPD"); pppd && *pppd) options.pppdPath = pppd;
  if (const char* chat = std::getenv("ORVIK_CHAT"); chat && *chat) options.chatPath = chat;
  return options;
}

std::string BuildChatCommand(const PppdOptions& options, const std::string& number) {
  // chat's exit status tells which ABORT answer came: 4 BUSY, 5 NO CARRIER, 6 NO DIALTONE,
  // 7 NO ANSWER, 8 ERROR; 3 is a time-out.
  std::ostringstream command;
  command << ShellQuote(options.chatPath) << " -s -v -t " << options.chatTimeoutSeconds
          << " ABORT BUSY ABORT 'NO CARRIER' ABORT 'NO DIALTONE' ABORT 'NO ANSWER' ABORT ERROR"
          << " '' AT OK " << ShellQuote("ATDT" + number) << " CONNECT";
  return command.str();
}

std::vector<std::string> BuildPppdArguments(const PppdOptions& options, const DialRequest& request,
                                            int passwordFd) {
  // The peers file comes first: it loads the passwordfd plug-in, whose option follows.
  std::vector<std::string> args = {"call", options.peerName, "nodetach", "logfd", "1", "lock",
                                   request.tty, options.speed, "connect", BuildChatCommand(options, request.number)};
  // The user option is added only for a non-empty name; the password always goes through the
  // descriptor.
  if (!request.userName.empty()) {
    args.push_back("user");
    args.push_back(request.userName);
  }
  args.push_back("passwordfd");
  args.push_back(std::to_string(passwordFd));
  return args;
}

std::optional<pid_t> LineLockHolder(const std::string& lockDir, const std::string& tty) {
  // The lock is looked for under the tty's own name and under the name it resolves to, which
  // differs when the tty is a symlink.
  std::vector<std::string> names = {Basename(tty)};
  if (char* real = ::realpath(tty.c_str(), nullptr)) {
    names.push_back(Basename(real));
    std::free(real);
  }
  for (const std::string& name : names) {
    if (name.empty()) continue;
    const auto text = ReadSmallFile(lockDir + "/LCK.." + name);
    if (!text) continue;
    long pid = 0;
    const std::string_view ascii = TrimBlank(*text);
    const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), pid);
    if (ec != std::errc() || end != ascii.data() + ascii.size()) {
      // The old binary form: the pid as a 4-byte integer.
      if (text->size() != sizeof(int)) continue;
      int binary = 0;
      std::memcpy(&binary, text->data(), sizeof binary);
      pid = binary;
    }
    // A pid of 0 or 1, one outside pid_t, our own, or one that is no longer running is treated as
    // no holder.
    if (pid > 1 && pid <= INT_MAX && pid != ::getpid() && ProcessAlive(static_cast<pid_t>(pid))) {
      return static_cast<pid_t>(pid);
    }
  }
  return std::nullopt;
}

PppdDialUp::PppdDialUp(PppdOptions options) : options_(std::move(options)) {}

PppdDialUp::~PppdDialUp() {
  if (keeper_ != 0 && !ended_) {
    HangUp();
    // The keeper ends pppd within the grace time and then itself; wait for it, bounded.
    const auto limit = Clock::now() + options_.stopGrace + std::chrono::seconds(3);
    while (!keeperEnded_ && Clock::now() < limit) ::usleep(10'000);
    if (!keeperEnded_) {
      ::kill(-keeper_, SIGKILL);
      // PppdPid reads a pid that may still be waiting in the pipe, so that pppd's group can be
      // killed too.
      PppdPid();
      if (pppd_ > 1) ::kill(-pppd_, SIGKILL);
    }
  }
  if (waiter_.joinable()) waiter_.join();
  CloseLog();
}

bool PppdDialUp::Available(std::string* why) {
  auto refuse = [why](std::string reason) {
    if (why) *why = std::move(reason);
    return false;
  };
  // Each tool must exist and be executable; then the peers file must be readable. The first
  // failure found is the reason.
  for (const auto& [path, name] : {std::pair{options_.pppdPath, "pppd"}, std::pair{options_.chatPath, "chat"}}) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      return refuse(std::string(name) + " is not installed at " + path +
                    ": install the ppp package (sudo apt-get install ppp).");
    }
    if (::access(path.c_str(), X_OK) != 0) {
      return refuse(std::string(name) + " at " + path +
                    " may only be run by root and the group dip: join that group "
                    "(sudo adduser $USER dip) and log in again.");
    }
  }
  const std::string peers = options_.peersDir + "/" + options_.peerName;
  if (::access(peers.c_str(), R_OK) != 0) {
    if (errno == ENOENT) {
      return refuse("The dial-up options " + peers +
                    " are missing: install them with \"sudo cmake --install build\".");
    }
    return refuse("The dial-up options " + peers +
                  " cannot be read: join the group dip (sudo adduser $USER dip) and log in again.");
  }
  return true;
}

bool PppdDialUp::Dial(const DialRequest& request, std::string* why) {
  auto refuse = [why](std::string reason) {
    LogLine("dialup", "cannot dial: " + reason);
    if (why) *why = std::move(reason);
    return false;
  };
  // Active also reaps a keeper that has just ended, so a finished dial does not block a new one.
  if (Active()) return refuse("The previous connection is still ending; try again in a moment.");
  if (const auto refusal = DialRequestRefusal(request)) return refuse(*refusal);
  if (std::string unavailable; !Available(&unavailable)) return refuse(unavailable);
  struct stat st {};
  // The tty must be an absolute path to a character device.
  if (request.tty.empty() || request.tty.front() != '/' || ::stat(request.tty.c_str(), &st) != 0 ||
      !S_ISCHR(st.st_mode)) {
    return refuse("The card's port " + Escaped(request.tty) + " is not there.");
  }
  if (::access(request.tty.c_str(), R_OK | W_OK) != 0) {
    return refuse("You may not open the card's port " + request.tty +
                  ": join the group dialout (sudo adduser $USER dialout) and log in again.");
  }
  if (const auto holder = LineLockHolder(options_.lockDir, request.tty)) {
    return refuse("Another connection (process " + std::to_string(*holder) +
                  ") holds the card's line; end it first.");
  }

  // Everything the keeper and pppd need is made before fork(): after it, no allocation.
  const std::vector<std::string> args = BuildPppdArguments(options_, request, kPasswordFd);
  std::vector<char*> argv;
  // argv points into args and options_, which outlive the fork; argv[0] is pppd's path.
  argv.push_back(const_cast<char*>(options_.pppdPath.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  int logPipe[2] = {-1, -1}, passwordPipe[2] = {-1, -1}, pidPipe[2] = {-1, -1};
  const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  auto closeAll = [&] {
    for (int fd : {logPipe[0], logPipe[1], passwordPipe[0], passwordPipe[1], pidPipe[0], pidPipe[1], devNull}) {
      if (fd >= 0) ::close(fd);
    }
  };
  if (devNull < 0 || ::pipe2(logPipe, O_CLOEXEC) != 0 || ::pipe2(passwordPipe, O_CLOEXEC) != 0 ||
      ::pipe2(pidPipe, O_CLOEXEC) != 0) {
    const int err = errno;
    closeAll();
    return refuse(SystemError("cannot make the pipes for pppd", err));
  }
  // The password (at most 255 bytes, well under a pipe's buffer) waits in the pipe for pppd.
  WriteAll(passwordPipe[1], request.password.data(), request.password.size());
  ::close(passwordPipe[1]);
  passwordPipe[1] = -1;
  // pppd must never stall on its log: a line the pipe cannot take is lost instead.
  ::fcntl(logPipe[1], F_SETFL, ::fcntl(logPipe[1], F_GETFL) | O_NONBLOCK);
  ::fcntl(logPipe[0], F_SETFL, ::fcntl(logPipe[0], F_GETFL) | O_NONBLOCK);
  ::fcntl(pidPipe[0], F_SETFL, ::fcntl(pidPipe[0], F_GETFL) | O_NONBLOCK);

  const KeeperPlan plan{options_.pppdPath.c_str(), argv.data(), environ, logPipe[1], passwordPipe[0], devNull,
                        pidPipe[1], ::getpid(), static_cast<long>(options_.stopGrace.count())};
  const pid_t keeper = ::fork();
  if (keeper == 0) RunKeeper(plan);
  // errno is saved before the close calls below can change it.
  const int forkError = errno;
  ::close(logPipe[1]);
  ::close(passwordPipe[0]);
  ::close(pidPipe[1]);
  ::close(devNull);
  if (keeper < 0) {
    ::close(logPipe[0]);
    ::close(pidPipe[0]);
    return refuse(SystemError("cannot start pppd", forkError));
  }

  keeper_ = keeper;
  keeperEnded_ = false;
  keeperStatus_ = 0;
  // Blocks on this keeper only. keeperStatus_ is -1 if waitpid failed, and it is written before
  // keeperEnded_ is set.
  waiter_ = std::thread([this, keeper] {
    int status = 0;
    pid_t done;
    while ((done = ::waitpid(keeper, &status, 0)) < 0 && errno == EINTR) {
    }
    keeperStatus_ = done == keeper ? status : -1;
    keeperEnded_ = true;
  });
  // Every per-dial field is reset, so nothing from the previous dial carries over.
  pppd_ = 0;
  logFd_ = logPipe[0];
  pidFd_ = pidPipe[0];
  splitter_ = LogLineSplitter();
  log_ = PppdLogReader();
  started_ = Clock::now();
  hangUpAsked_ = false;
  stopSentAt_.reset();
  forced_ = ended_ = timedOut_ = connected_ = false;
  status_ = DialStatus{};
  status_.state = static_cast<int>(DialState::OpenPort);
  std::string shown;
  // Arguments with spaces are shown in double quotes; the password never appears here, since it is
  // not among them.
  for (const std::string& arg : args) shown += " " + (arg.find(' ') == std::string::npos ? arg : "\"" + arg + "\"");
  LogLine("dialup", "dialling " + request.number + " on " + request.tty + ": " + options_.pppdPath + shown);
  return true;
}

pid_t PppdDialUp::PppdPid() {
  if (pppd_ == 0 && pidFd_ >= 0) {
    pid_t pid = 0;
    // Non-blocking: a read that gets nothing yet leaves the pid for a later call. End of file or a
    // whole pid closes the pipe.
    const ssize_t n = ::read(pidFd_, &pid, sizeof pid);
    if (n == static_cast<ssize_t>(sizeof pid) && pid > 1) pppd_ = pid;
    if (n == 0 || n == static_cast<ssize_t>(sizeof pid)) {
      ::close(pidFd_);
      pidFd_ = -1;
    }
  }
  return pppd_;
}

void PppdDialUp::ReadLog() {
  if (logFd_ < 0) return;
  char buffer[4096];
  std::vector<std::string> lines;
  // Bounded, so that a flood of log never holds the caller.
  for (int reads = 0; reads < 64; ++reads) {
    const ssize_t n = ::read(logFd_, buffer, sizeof buffer);
    if (n > 0) {
      splitter_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), lines);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) {
      if (auto last = splitter_.Finish()) lines.push_back(std::move(*last));
      ::close(logFd_);
      logFd_ = -1;
    }
    break;
  }
  for (const std::string& line : lines) {
    LogLine("dialup", "pppd: " + Escaped(line));
    log_.Line(line);
  }
  if (!ended_ && log_.State()) {
    status_.state = static_cast<int>(*log_.State());
    if (*log_.State() == DialState::Connected && !connected_) {
      connected_ = true;
      LogLine("dialup", "connected on " + (log_.InterfaceName().empty() ? std::string("an unnamed interface")
                                                                         : log_.InterfaceName()));
    }
    // Once a hang-up or the time limit has ended the dial, it shows Disconnected whatever the log
    // says next.
    if (hangUpAsked_ || timedOut_) status_.state = static_cast<int>(DialState::Disconnected);
  }
}

void PppdDialUp::Reap() {
  if (keeper_ == 0 || ended_) return;
  PppdPid();
  if (keeperEnded_) {
    // keeperEnded_ means the waiter has done its work, so the join returns at once; ended_ keeps
    // Finish to one run.
    waiter_.join();
    Finish(keeperStatus_);
    return;
  }
  // The keeper ends pppd on its own; should it ever not end, this side finishes it off.
  if (stopSentAt_ && !forced_ && Clock::now() - *stopSentAt_ > options_.stopGrace + std::chrono::seconds(2)) {
    LogLine("dialup", "the keeper of pppd did not end: killing it");
    forced_ = true;
    ::kill(-keeper_, SIGKILL);
    if (pppd_ > 1) ::kill(-pppd_, SIGKILL);
  }
}

void PppdDialUp::Finish(int waitStatus) {
  ReadLog();  // pppd and everything under it are gone: the rest of the log is in the pipe
  ended_ = true;
  CloseLog();
  int exitCode = -1;
  // A keeper killed by a signal, or a failed waitpid, leaves exitCode at -1 and ends up as "pppd
  // ended".
  if (waitStatus != -1 && WIFEXITED(waitStatus)) exitCode = WEXITSTATUS(waitStatus);

  int error = 0;
  std::string what;
  // 0 to 125 are pppd's own statuses, 126 and 127 the keeper's, and above 128 a signal: 137 reads
  // "signal 9".
  if (exitCode >= 0 && exitCode < kKeeperForkFailed) {
    what = PppdExitText(exitCode) + " (pppd exit status " + std::to_string(exitCode) + ")";
    error = exitCode;
  } else if (exitCode == kKeeperForkFailed || exitCode == kExecFailed) {
    what = "pppd could not be started";
    error = kDialErrorNotStarted;
  } else if (exitCode > 128) {
    what = "pppd ended on signal " + std::to_string(exitCode - 128);
    error = kDialErrorKilled;
  } else {
    what = "pppd ended";
    error = kDialErrorKilled;
  }
  if (!log_.FailureLine().empty()) what += ": " + log_.FailureLine();

  // A stop this side asked for is no error; pppd answers it with 5, or is killed.
  const bool asked = hangUpAsked_ || timedOut_;
  // For example, a hang-up while connected that pppd answers with 5 gives error 0, and failed
  // stays unset because connected_ is true.
  if (asked && (error == 5 || error == kDialErrorKilled)) error = 0;

  status_.state = static_cast<int>(DialState::Disconnected);
  if (!connected_) status_.failed = true;
  // An error or reason already set, such as the time-out's, is kept over the one from the exit.
  if (status_.error == 0) status_.error = error;
  if (status_.reason.empty()) status_.reason = what;
  LogLine("dialup", (connected_ ? "connection ended: " : "dial ended: ") + what);
}

void PppdDialUp::CloseLog() {
  if (logFd_ >= 0) ::close(logFd_);
  logFd_ = -1;
  if (pidFd_ >= 0) ::close(pidFd_);
  pidFd_ = -1;
}

DialStatus PppdDialUp::Poll() {
  if (keeper_ == 0) return status_;
  ReadLog();
  Reap();
  // The limit applies only before a connection, and only once: the keeper gets one SIGTERM and
  // relays it to pppd.
  if (!ended_ && !connected_ && !hangUpAsked_ && !timedOut_ && Clock::now() - started_ > options_.dialLimit) {
    timedOut_ = true;
    status_.failed = true;
    status_.error = kDialErrorTimedOut;
    char limit[32];
    // The count is divided by 1000 and printed with %g, so 90000 shows as "90".
    std::snprintf(limit, sizeof limit, "%g", static_cast<double>(options_.dialLimit.count()) / 1000.0);
    status_.reason = std::string("No connection within ") + limit + " s";
    if (!log_.FailureLine().empty()) status_.reason += ": " + log_.FailureLine();
    status_.state = static_cast<int>(DialState::Disconnected);
    LogLine("dialup", "dial given up: " + status_.reason);
    if (!stopSentAt_) {
      ::kill(keeper_, SIGTERM);
      stopSentAt_ = Clock::now();
    }
  }
  return status_;
}

std::string PppdDialUp::InterfaceDir() const {
  return options_.sysfsRoot + "/class/net/" + log_.InterfaceName();
}

bool PppdDialUp::IsConnected() {
  if (keeper_ == 0) return false;
  ReadLog();
  Reap();
  // The link counts only when the log showed a connection and nothing has stopped it; if the
  // interface's directory is gone, it is down.
  if (ended_ || hangUpAsked_ || timedOut_ || !connected_ || log_.InterfaceName().empty()) return false;
  struct stat st {};
  if (::stat(InterfaceDir().c_str(), &st) != 0) return false;
  const auto flags = ReadSmallFile(InterfaceDir() + "/flags");
  if (!flags) return true;  // the interface is there; its flags are not for us to read
  const std::string_view text = TrimBlank(*flags);
  unsigned long value = 0;
  const std::string_view hex = text.starts_with("0x") ? text.substr(2) : text;
  const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
  // Flags that cannot be parsed count as up; otherwise bit 0 decides.
  if (ec != std::errc()) return true;
  return (value & 0x1) != 0;  // IFF_UP
}

ByteCounts PppdDialUp::Counters() {
  if (keeper_ != 0) {
    ReadLog();
    Reap();
  }
  // Zeros until the log has named an interface; a counter that cannot be read is 0.
  if (log_.InterfaceName().empty()) return {};
  const std::string stats = InterfaceDir() + "/statistics/";
  return ByteCounts{ReadCounter(stats + "rx_bytes"), ReadCounter(stats + "tx_bytes")};
}

void PppdDialUp::HangUp() {
  if (keeper_ == 0 || ended_) return;
  ReadLog();
  // Runs once per dial: a hang-up before connecting marks the dial failed; after it, only the
  // reason is set.
  if (!hangUpAsked_) {
    hangUpAsked_ = true;
    if (!connected_ && !status_.failed) {
      status_.failed = true;
      status_.reason = "Hung up while dialling";
    } else if (connected_ && status_.reason.empty()) {
      status_.reason = "Hung up";
    }
    status_.state = static_cast<int>(DialState::Disconnected);
    LogLine("dialup", connected_ ? "hanging up" : "dial cancelled");
  }
  // The keeper gets one SIGTERM and relays it to pppd; Reap then notices whether it has ended.
  if (!stopSentAt_) {
    ::kill(keeper_, SIGTERM);
    stopSentAt_ = Clock::now();
  }
  Reap();
}

bool PppdDialUp::Active() {
  if (keeper_ == 0) return false;
  Reap();
  // True from a successful Dial until Finish has run.
  return !ended_;
}

}  // namespace orvik
