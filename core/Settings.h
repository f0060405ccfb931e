// The eight stored settings of the program and the rules that give them their defaults.
//
// They are read once at start and written once at exit; the pages change the fields in memory in
// between. Values are read as they are stored: a missing or empty value takes its default, and
// nothing else is judged on reading. A value the program cannot use (a number it cannot dial, a
// volume of "9", a path that is not a sound file) is kept, shown and written back unchanged; the
// place that uses it checks it with the validators below and refuses it there, saying why.
//
// The validators also refuse control characters. Whatever takes a setting into a command line, a
// card command or another program's file must pass it through its validator at that point: a value
// read from the settings file is the user's text, never trusted.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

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

// Only when number, user name and password are all empty do they become "#777", "j6", "j6"; an
// empty volume becomes "4". The sound settings have no default.
void ApplySettingDefaults(AppSettings& settings);

// One key as the store held it at start.
struct StoredSetting {
  enum class Kind {
    Missing,  // no such key
    Text,     // a plain text (possibly empty): `text`
    NotText,  // present but not a plain text (a list, a typed or unreadable value): left as it is
  };
  Kind kind = Kind::Missing;
  std::string text;
};
// In the order of kSettingKeys.
using StoredSettings = std::array<StoredSetting, kSettingKeys.size()>;

// The settings the program starts with: every text as stored, a missing value or one that is not
// a plain text read as empty, then the defaults.
AppSettings SettingsFromStore(const StoredSettings& stored);

// The keys to write at exit, in the order of kSettingKeys: those whose value differs from the text
// the store holds (a missing key holds an empty text), so that defaults and changes are kept; a
// key whose stored value is not a plain text only when the program changed its value from the one
// it started with, so that a value the program cannot read is never replaced by its blank.
std::vector<std::string_view> SettingKeysToWrite(const StoredSettings& stored, const AppSettings& current);

// Validators for the users of the values.
//
// A number the card dials: 1 to 32 of the digits and "*", "#", "+". Spaces, "-", "," and letters
// are not dialled: a number written with them is refused, not tidied.
bool IsDialableNumber(std::string_view number);
// A dial-up user name or password: at most 255 bytes and no control characters (may be empty).
// Whoever writes it into a command line or a file of the dial-up service still quotes it there.
bool IsDialUpCredential(std::string_view text);
// A handset volume step: one digit, "0" to "4".
bool IsVolumeLevel(std::string_view level);
// A sound's play style: "1" (the default sound, or none for messages) or "2" (the chosen file).
bool IsPlayStyle(std::string_view style);
// A sound file's path: 1 to 4096 bytes and no control characters. Whether the file exists and
// plays is for the player to find out.
bool IsSoundFilePath(std::string_view path);

}  // namespace orvik
