// The dial-up service: one dial attempt at a time over the card's tty, its progress as dial states,
// the connection it makes, the connection's byte counters, and the hang-up. Plain C++, no Qt.
//
// Two services answer this interface: PppdDialUp (pppd and chat from the ppp package) and
// SimulatedDialUp (dials the simulated card itself, for --simulate).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvik {

// How far a dial has come. The values are those of the dial-up service the program was first
// written for; the services here reach OpenPort, PortOpened, ConnectDevice, DeviceConnected,
// AllDevicesConnected, Authenticate, Authenticated and Connected, or end in Disconnected.
enum class DialState : int {
  OpenPort = 0,
  PortOpened = 1,
  ConnectDevice = 2,
  DeviceConnected = 3,
  AllDevicesConnected = 4,
  Authenticate = 5,
  AuthNotify = 6,
  AuthRetry = 7,
  AuthCallback = 8,
  AuthChangePassword = 9,
  AuthProject = 10,
  AuthLinkSpeed = 11,
  AuthAck = 12,
  ReAuthenticate = 13,
  Authenticated = 14,
  PrepareForCallback = 15,
  WaitForModemReset = 16,
  WaitForCallback = 17,
  Projected = 18,
  StartAuthentication = 19,
  CallbackComplete = 20,
  LogonNetwork = 21,
  SubEntryConnected = 22,
  SubEntryDisconnected = 23,
  Interactive = 0x1000,
  RetryAuthentication = 0x1001,
  CallbackSetByCaller = 0x1002,
  PasswordExpired = 0x1003,
  Connected = 0x2000,
  Disconnected = 0x2001
};

// The status text of a state ("Opening Port...", ..., "Connected!", "Disconnected"); empty for
// AuthCallback, AuthAck and any value not listed above.
std::string_view DialStateText(int state);

struct DialRequest {
  std::string tty;       // the card's tty (the program has closed its own AT port on it)
  std::string number;    // the call number, e.g. "#777"
  std::string userName;
  std::string password;
};

// Why the request cannot be dialled (a clear, user-facing sentence), or nullopt. The number must be
// 1 to 32 of the digits, "*", "#" and "+"; the user name and the password at most 255 bytes with no
// control characters and no quotes. This keeps user text from adding options to the dialler or a
// second command to the dial script.
std::optional<std::string> DialRequestRefusal(const DialRequest& request);

// DialStatus::error values that are not an exit status of pppd (which are 1 to 19).
inline constexpr int kDialErrorTimedOut = 100;   // no connection within the dial's overall limit
inline constexpr int kDialErrorKilled = 101;     // the dialler ended on a signal nobody sent it here
inline constexpr int kDialErrorNotStarted = 102; // the dialler could not be started at all

struct DialStatus {
  int state = 0;        // the DialState reached so far
  bool failed = false;  // the dial ended without a connection (error or early exit)
  int error = 0;        // the first error (for pppd: its exit status 1..19; 0 none)
  std::string reason;   // for the log and the status label's tooltip
};

struct ByteCounts {
  std::uint64_t received = 0, sent = 0;
};

class IDialUp {
 public:
  virtual ~IDialUp() = default;
  // Whether this machine can dial at all (pppd present and runnable by this user); else the reason
  // ("install the ppp package", "join the group dip", ...). Cheap; called before each connect.
  virtual bool Available(std::string* why) = 0;
  // Starts one dial attempt and returns at once; false with the reason when it cannot start
  // (including: another connection already holds the card's line).
  virtual bool Dial(const DialRequest& request, std::string* why) = 0;
  // What the dial has reached; never blocks (reads what the dialler wrote since the last call).
  // The page calls it every 100 ms while dialling.
  virtual DialStatus Poll() = 0;
  // The connection stands: the dialler still runs and its network interface is up.
  virtual bool IsConnected() = 0;
  // The interface's cumulative counters; a read that fails gives 0 for that read only.
  virtual ByteCounts Counters() = 0;
  // Drops the dial or the connection. Never blocks the caller for long (at most a few ms): it
  // signals the dialler and finishes it off later (SIGTERM, then SIGKILL after a bounded wait,
  // reaped, never a zombie); Active() stays true until the process is gone.
  virtual void HangUp() = 0;
  virtual bool Active() = 0;
};

}  // namespace orvik
