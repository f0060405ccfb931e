// The eight stored settings of the program and the rules that give them their defaults.
//
// They are read once at start and written once at exit; the pages change the fields in memory in
// between. A stored value that cannot be used (wrong type, absurd content, too long) reads as
// empty, so the defaults apply to it as to a missing one.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace orvik {

struct AppSettings {
  std::string phoneNumber;  // dial-up number
  std::string userName;     // dial-up user name
  std::string password;     // dial-up password
  std::string volumeLevel;  // handset volume step, one digit 0 to 4
  std::string phoneVoice;   // sound file of an incoming call
  std::string smsVoice;     // sound file of a new message
  std::string phoneStyle;   // 1 default ring, 2 the chosen file
  std::string smsStyle;     // 1 no message sound, 2 the chosen file

  bool operator==(const AppSettings&) const = default;
};

// The keys in the order they are read and written.
inline constexpr std::array<std::string_view, 8> kSettingKeys = {
    "Phonenumber", "Username", "Password", "VolumeLevel",
    "PhoneVoice",  "SmsVoice", "PhoneStyle", "SmsStyle"};
inline constexpr std::string_view kSettingsGroup = "Settings";
inline constexpr std::string_view kSettingsOrganisation = "Orvik Information";

inline constexpr std::string_view kDefaultPhoneNumber = "#777";
inline constexpr std::string_view kDefaultUserName = "j6";
inline constexpr std::string_view kDefaultPassword = "j6";
inline constexpr std::string_view kDefaultVolumeLevel = "4";

// The field stored under `key`; nullptr for an unknown key.
std::string* SettingField(AppSettings& settings, std::string_view key);
const std::string* SettingField(const AppSettings& settings, std::string_view key);

// The value as the program may use it: `value` itself, or empty when it is not a value this key
// can hold (for example a volume of "9", a number with letters, a path with control characters).
std::string UsableSettingValue(std::string_view key, std::string_view value);

// Only when number, user name and password are all empty do they become "#777", "j6", "j6"; an
// empty volume becomes "4". The sound settings have no default.
void ApplySettingDefaults(AppSettings& settings);

}  // namespace orvik
