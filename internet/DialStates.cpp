/*
 * Maps each DialState value to a name for the log and a status text, and decides whether a dial
 * request may go to the dialler. Both lookups scan one constant table by the state's int value, so
 * a value missing from the table gives an empty view, as does a row whose text is empty. The views
 * point into static storage and stay valid after the call. DialRequestRefusal checks the number,
 * then the user name, then the password, and returns only the first refusal.
 */
#include "DialStates.h"

#include <algorithm>
#include <array>

#include "Settings.h"

namespace orvik {
namespace {

// One row per state: name is the enumerator's spelling for the log, and text is the status label's
// wording, empty where the state has none.
struct StateEntry {
  DialState state;
  std::string_view name;
  std::string_view text;
};

constexpr std::array kStates{
    StateEntry{DialState::OpenPort, "OpenPort", "Opening Port..."},
    StateEntry{DialState::PortOpened, "PortOpened", "Port Opened"},
    StateEntry{DialState::ConnectDevice, "ConnectDevice", "Connecting Device..."},
    StateEntry{DialState::DeviceConnected, "DeviceConnected", "Device Connected"},
    StateEntry{DialState::AllDevicesConnected, "AllDevicesConnected", "All Devices Connected"},
    StateEntry{DialState::Authenticate, "Authenticate", "Authenticating..."},
    StateEntry{DialState::AuthNotify, "AuthNotify", "Verify identity..."},
    StateEntry{DialState::AuthRetry, "AuthRetry", "Retry..."},
    StateEntry{DialState::AuthCallback, "AuthCallback", ""},
    StateEntry{DialState::AuthChangePassword, "AuthChangePassword", "Change Password!"},
    StateEntry{DialState::AuthProject, "AuthProject", "Login..."},
    StateEntry{DialState::AuthLinkSpeed, "AuthLinkSpeed", "Testing Speed..."},
    StateEntry{DialState::AuthAck, "AuthAck", ""},
    StateEntry{DialState::ReAuthenticate, "ReAuthenticate", "ReAuthenticate"},
    StateEntry{DialState::Authenticated, "Authenticated", "Authenticated"},
    StateEntry{DialState::PrepareForCallback, "PrepareForCallback", "Waiting..."},
    StateEntry{DialState::WaitForModemReset, "WaitForModemReset", "Waiting..."},
    StateEntry{DialState::WaitForCallback, "WaitForCallback", "Waiting..."},
    StateEntry{DialState::Projected, "Projected", "InValid Result"},
    StateEntry{DialState::StartAuthentication, "StartAuthentication", "Authenticating"},
    StateEntry{DialState::CallbackComplete, "CallbackComplete", "Callback Complete"},
    StateEntry{DialState::LogonNetwork, "LogonNetwork", "Logon Network..."},
    StateEntry{DialState::SubEntryConnected, "SubEntryConnected", "Connecting..."},
    StateEntry{DialState::SubEntryDisconnected, "SubEntryDisconnected", "Disconnected"},
    StateEntry{DialState::Interactive, "Interactive", "Interactive"},
    StateEntry{DialState::RetryAuthentication, "RetryAuthentication", "Retry..."},
    StateEntry{DialState::CallbackSetByCaller, "CallbackSetByCaller", "Callback Set!"},
    StateEntry{DialState::PasswordExpired, "PasswordExpired", "Password Expired"},
    StateEntry{DialState::Connected, "Connected", "Connected!"},
    StateEntry{DialState::Disconnected, "Disconnected", "Disconnected"},
};

// Linear search over the thirty rows, comparing the int with each row's cast state; 0x2000 finds
// Connected, while 24 finds no row and gives nullptr.
const StateEntry* Find(int state) {
  const auto it = std::find_if(kStates.begin(), kStates.end(),
                               [state](const StateEntry& e) { return static_cast<int>(e.state) == state; });
  return it == kStates.end() ? nullptr : &*it;
}

bool HasQuoteOrControl(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // The cast keeps bytes of 0x80 and above from reading as negative, so multi-byte UTF-8 passes
    // while bytes below 0x20, DEL and either quote mark are refused.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f || c == '"' || c == '\'';
  });
}

}  // namespace

std::string_view DialStateText(int state) {
  const StateEntry* e = Find(state);
  return e ? e->text : std::string_view();
}

std::string_view DialStateName(int state) {
  const StateEntry* e = Find(state);
  return e ? e->name : std::string_view();
}

std::optional<std::string> DialRequestRefusal(const DialRequest& request) {
  if (!IsDialableNumber(request.number)) {
    return std::string(
        "The call number cannot be dialled: it must be 1 to 32 of the digits 0 to 9, \"*\", \"#\" and \"+\", "
        "with no spaces or other characters.");
  }
  // A credential must pass IsDialUpCredential and also hold no quote or control byte; either
  // failure gives the same sentence.
  if (!IsDialUpCredential(request.userName) || HasQuoteOrControl(request.userName)) {
    return std::string(
        "The user name cannot be used: it must be at most 255 characters, with no quotes and no control "
        "characters.");
  }
  if (!IsDialUpCredential(request.password) || HasQuoteOrControl(request.password)) {
    return std::string(
        "The password cannot be used: it must be at most 255 characters, with no quotes and no control "
        "characters.");
  }
  // Only a request whose three fields all pass gets no refusal.
  return std::nullopt;
}

}  // namespace orvik
