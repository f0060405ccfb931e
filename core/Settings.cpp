#include "Settings.h"

#include <algorithm>

namespace orvik {
namespace {

constexpr std::size_t kMaxNumberLength = 32;  // the card dials at most 32 digits
constexpr std::size_t kMaxCredentialLength = 255;
constexpr std::size_t kMaxPathLength = 4096;

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

bool AllOf(std::string_view value, bool (*ok)(unsigned char)) {
  return std::all_of(value.begin(), value.end(), [ok](char c) { return ok(static_cast<unsigned char>(c)); });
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
  return SettingField(const_cast<AppSettings&>(s), key);
}

std::string UsableSettingValue(std::string_view key, std::string_view value) {
  bool usable = false;
  if (key == "Phonenumber") {
    // Digits and the dial characters the card takes; the number goes into a dial command.
    usable = value.size() <= kMaxNumberLength && AllOf(value, [](unsigned char c) {
               return (c >= '0' && c <= '9') || c == '*' || c == '#' || c == '+';
             });
  } else if (key == "Username" || key == "Password") {
    usable = value.size() <= kMaxCredentialLength && AllOf(value, [](unsigned char c) { return !IsControl(c); });
  } else if (key == "VolumeLevel") {
    usable = value.empty() || (value.size() == 1 && value[0] >= '0' && value[0] <= '4');
  } else if (key == "PhoneVoice" || key == "SmsVoice") {
    usable = value.size() <= kMaxPathLength && AllOf(value, [](unsigned char c) { return !IsControl(c); });
  } else if (key == "PhoneStyle" || key == "SmsStyle") {
    usable = value.empty() || value == "1" || value == "2";
  }
  return usable ? std::string(value) : std::string();
}

void ApplySettingDefaults(AppSettings& s) {
  if (s.phoneNumber.empty() && s.userName.empty() && s.password.empty()) {
    s.phoneNumber = kDefaultPhoneNumber;
    s.userName = kDefaultUserName;
    s.password = kDefaultPassword;
  }
  if (s.volumeLevel.empty()) s.volumeLevel = kDefaultVolumeLevel;
}

}  // namespace orvik
