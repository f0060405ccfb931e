// The dial-up service that makes the Internet connection through the card: plain C++, with pppd
// and a simulated dialler behind it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvik {

enum class DialState : int {
  OpenPort = 0, PortOpened = 1, ConnectDevice = 2, DeviceConnected = 3, AllDevicesConnected = 4,
  Authenticate = 5, AuthNotify = 6, AuthRetry = 7, AuthCallback = 8, AuthChangePassword = 9,
  AuthProject = 10, AuthLinkSpeed = 11, AuthAck = 12, ReAuthenticate = 13, Authenticated = 14,
  PrepareForCallback = 15, WaitForModemReset = 16, WaitForCallback = 17, Projected = 18,
  StartAuthentication = 19, CallbackComplete = 20, LogonNetwork = 21, SubEntryConnected = 22,
  SubEntryDisconnected = 23, Interactive = 0x1000, RetryAuthentication = 0x1001,
  CallbackSetByCaller = 0x1002, PasswordExpired = 0x1003, Connected = 0x2000, Disconnected = 0x2001
};
std::string_view DialStateText(int state);

struct DialRequest {
  std::string tty;
  std::string number;
  std::string userName;
  std::string password;
};
std::optional<std::string> DialRequestRefusal(const DialRequest& request);

struct DialStatus {
  int state = 0;
  bool failed = false;
  int error = 0;
  std::string reason;
};

struct ByteCounts {
  std::uint64_t received = 0, sent = 0;
};

class IDialUp {
 public:
  virtual ~IDialUp() = default;
  virtual bool Available(std::string* why) = 0;
  virtual bool Dial(const DialRequest& request, std::string* why) = 0;
  virtual DialStatus Poll() = 0;
  virtual bool IsConnected() = 0;
  virtual ByteCounts Counters() = 0;
  virtual void HangUp() = 0;
  virtual bool Active() = 0;
};

}  // namespace orvik
