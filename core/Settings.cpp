/*
 * Maps the eight setting keys onto AppSettings fields, builds the start-up settings from what the
 * store held, chooses which keys to write back at exit, and checks values for the places that use
 * them. SettingsFromStore and SettingKeysToWrite walk kSettingKeys and dereference SettingField's
 * result, so every key in that array must be one SettingField knows.
 */
#include "Settings.h"

#include <algorithm>

#include "CommandBuilder.h"

namespace orvik {
namespace {

constexpr std::size_t kMaxCredentialLength = 255;
constexpr std::size_t kMaxPathLength = 4096;

// Control characters are the bytes below 0x20 and 0x7f. The cast to unsigned char keeps bytes of
// 0x80 and above, such as UTF-8 text, from counting.
bool HasControl(std::string_view value) {
  return std::any_of(value.begin(), value.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
  });
}

}  // namespace

std::string* SettingField(AppSettings& s, std::string_view key) {
  if (key == "Phonenumber") return &s.phoneNumber;
  if (key == "Username") return &s.userName;
  if (key == "Password") return &s.password;
  if (key == "VolumeLevel") return &s.volumeLevel;
  if (key == "PhoneVoice") return &s.phoneVoice;
  if (key == "SmsVoice") return &s.smsVoice;
  if (key == "PhoneStyle") return &s.phoneStyle;
  if (key == "SmsStyle") return &s.smsStyle;
  return nullptr;
}

const std::string* SettingField(const AppSettings& s, std::string_view key) {
  // The const overload reuses the non-const lookup, and the pointer goes back out as const, so no
  // field is written through it.
  return SettingField(const_cast<AppSettings&>(s), key);
}

void ApplySettingDefaults(AppSettings& s) {
  // The three dial-up fields take their defaults only together: if any one of them holds text, the
  // empty ones stay empty.
  if (s.phoneNumber.empty() && s.userName.empty() && s.password.empty()) {
    s.phoneNumber = kDefaultPhoneNumber;
    s.userName = kDefaultUserName;
    s.password = kDefaultPassword;
  }
  if (s.volumeLevel.empty()) s.volumeLevel = kDefaultVolumeLevel;
}

AppSettings SettingsFromStore(const StoredSettings& stored) {
  AppSettings settings;
  for (std::size_t i = 0; i < kSettingKeys.size(); ++i) {
    if (stored[i].kind == StoredSetting::Kind::Text) *SettingField(settings, kSettingKeys[i]) = stored[i].text;
  }
  ApplySettingDefaults(settings);
  return settings;
}

std::vector<std::string_view> SettingKeysToWrite(const StoredSettings& stored, const AppSettings& current) {
  // The started values are rebuilt from the store so that a NotText key is compared with what the
  // program began with (empty, or a default), not with a text the store never held.
  const AppSettings started = SettingsFromStore(stored);
  std::vector<std::string_view> keys;
  for (std::size_t i = 0; i < kSettingKeys.size(); ++i) {
    const std::string_view key = kSettingKeys[i];
    const std::string& value = *SettingField(current, key);
    // For example, a missing Phonenumber holds an empty text, the program started with "#777", and
    // the two differ, so the default is written. A NotText VolumeLevel started as "4" and is
    // written only if it no longer reads "4".
    const bool write = stored[i].kind == StoredSetting::Kind::NotText ? value != *SettingField(started, key)
                                                                      : value != stored[i].text;
    if (write) keys.push_back(key);
  }
  return keys;
}

bool IsDialableNumber(std::string_view number) { return IsNumberField(number); }

bool IsDialUpCredential(std::string_view text) { return text.size() <= kMaxCredentialLength && !HasControl(text); }

bool IsVolumeLevel(std::string_view level) { return level.size() == 1 && level[0] >= '0' && level[0] <= '4'; }

bool IsPlayStyle(std::string_view style) { return style == "1" || style == "2"; }

// Unlike a credential, an empty value fails here, so SoundToPlay turns an empty default path into
// no sound.
bool IsSoundFilePath(std::string_view path) {
  return !path.empty() && path.size() <= kMaxPathLength && !HasControl(path);
}

}  // namespace orvik
