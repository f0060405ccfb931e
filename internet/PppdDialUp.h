// The dial-up service over pppd and chat (the Debian package ppp).
//
// A dial runs
//   pppd call orvik-manager nodetach logfd 1 lock <tty> 230400 connect '<chat script>' user <name> passwordfd 3
// as a child process. The options only root may give (the password plug-in, noauth, the default
// route) are in /etc/ppp/peers/orvik-manager, which `cmake --install` puts there; pppd itself may
// only be run by root and the group dip. The password goes to pppd through a pipe on descriptor 3
// (the passwordfd plug-in), never on its command line. pppd's log (and chat's) comes back through a
// pipe on its stdout and stderr, read without blocking whenever the page asks; pppd's exit status
// says how the dial or the link ended.
//
// pppd runs under a small keeper process of this program: it puts pppd in a process group of its
// own (pppd signals its whole group when it stops its dial script), stops pppd when this program
// goes away (pppd is setuid root, which clears a parent-death signal set on it directly), sends
// SIGKILL when pppd does not end within the grace time after SIGTERM, and reaps everything under it.
// A thread of this object waits for the keeper, so that it is reaped the moment it ends, whether or
// not anyone polls. Call Dial() from a thread that lives as long as the connection (the UI thread):
// the keeper takes the end of that thread for the end of the program.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "DialUp.h"
#include "PppdLog.h"

namespace orvik {

struct PppdOptions {
  std::string pppdPath = "/usr/sbin/pppd";
  std::string chatPath = "/usr/sbin/chat";
  std::string peersDir = "/etc/ppp/peers";
  std::string peerName = "orvik-manager";
  std::string sysfsRoot = "/sys";    // the counters are under <sysfsRoot>/class/net/<iface>/statistics
  std::string lockDir = "/var/lock"; // where pppd and others put their UUCP lock files (LCK..ttyUSB0)
  std::string speed = "230400";      // the card's line rate
  int chatTimeoutSeconds = 30;       // for each answer chat waits for
  std::chrono::milliseconds dialLimit{90'000};  // a dial not connected by then fails
  std::chrono::milliseconds stopGrace{5'000};   // SIGTERM, then SIGKILL after this

  // The defaults, with the programs from $ORVIK_PPPD and $ORVIK_CHAT where they are set.
  static PppdOptions FromEnvironment();
};

// The chat command line pppd runs to dial (one shell command: pppd hands it to /bin/sh -c).
std::string BuildChatCommand(const PppdOptions& options, const std::string& number);
// pppd's arguments after its own name. `passwordFd` is the descriptor pppd reads the password from.
// The request must have passed DialRequestRefusal.
std::vector<std::string> BuildPppdArguments(const PppdOptions& options, const DialRequest& request,
                                            int passwordFd);

// The process that holds the card's line through a UUCP lock file in `lockDir` (pppd's "lock"), or
// nullopt when the line is free or the lock is stale.
std::optional<pid_t> LineLockHolder(const std::string& lockDir, const std::string& tty);

class PppdDialUp : public IDialUp {
 public:
  explicit PppdDialUp(PppdOptions options = PppdOptions::FromEnvironment());
  // Hangs up and waits (at most the grace time and a little more) until pppd is gone and reaped.
  ~PppdDialUp() override;
  PppdDialUp(const PppdDialUp&) = delete;
  PppdDialUp& operator=(const PppdDialUp&) = delete;

  bool Available(std::string* why) override;
  bool Dial(const DialRequest& request, std::string* why) override;
  DialStatus Poll() override;
  bool IsConnected() override;
  ByteCounts Counters() override;
  void HangUp() override;
  bool Active() override;

  // The keeper's and pppd's process ids while a dial runs (0 when none, or not yet known).
  pid_t KeeperPid() const { return keeper_; }
  pid_t PppdPid();
  // The network interface pppd reported; empty until it did.
  const std::string& InterfaceName() const { return log_.InterfaceName(); }

 private:
  using Clock = std::chrono::steady_clock;

  void ReadLog();
  void Reap();
  void Finish(int waitStatus);
  void CloseLog();
  std::string InterfaceDir() const;

  PppdOptions options_;

  pid_t keeper_ = 0;       // the keeper process while it runs
  std::thread waiter_;     // waits for the keeper to end
  std::atomic<bool> keeperEnded_{false};
  std::atomic<int> keeperStatus_{0};  // its wait status, -1 when it could not be waited for
  pid_t pppd_ = 0;         // pppd under it, once the keeper told
  int logFd_ = -1;         // read end of pppd's log pipe
  int pidFd_ = -1;         // read end of the pipe the keeper tells pppd's pid through
  LogLineSplitter splitter_;
  PppdLogReader log_;

  Clock::time_point started_{};
  bool hangUpAsked_ = false;
  std::optional<Clock::time_point> stopSentAt_;
  bool forced_ = false;    // this side had to SIGKILL the keeper
  bool ended_ = false;     // the keeper has been reaped
  bool timedOut_ = false;
  bool connected_ = false; // the dial reached Connected
  DialStatus status_;
};

}  // namespace orvik
