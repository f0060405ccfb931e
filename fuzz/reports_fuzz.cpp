// Feeds arbitrary unit texts to the readers of the card's reports and lock replies, and arbitrary
// values to the settings rules and validators: none may crash, and their answers must stay in range.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Reports.h"
#include "Settings.h"
#include "Startup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const orvik::ReportKind kind = orvik::ClassifyReport(text);
  if (kind == orvik::ReportKind::Level && text.find("*SKT*LEVEL:") == std::string_view::npos) std::abort();
  if (const auto level = orvik::ParseLevelReport(text)) {
    if (*level < 0) std::abort();
    const int image = orvik::SignalImageForLevel(*level);
    if (image < 109 || image > 114) std::abort();
  }

  const orvik::UimReading uim = orvik::ParseUimState(text);
  if (uim.pinEnabled && uim.state != orvik::UimState::Ready) std::abort();

  // The first byte picks the key; the rest is the value as a settings file could hold it. A
  // stored text is kept as it is and never needs writing back; the validators only answer.
  if (size > 0) {
    orvik::StoredSettings stored;
    const std::size_t index = data[0] % stored.size();
    const std::string value(text.substr(1));
    stored[index] = {orvik::StoredSetting::Kind::Text, value};
    const orvik::AppSettings settings = orvik::SettingsFromStore(stored);
    if (settings.volumeLevel.empty()) std::abort();
    const std::string_view key = orvik::kSettingKeys[index];
    if (!value.empty()) {
      if (*orvik::SettingField(settings, key) != value) std::abort();
      for (const std::string_view written : orvik::SettingKeysToWrite(stored, settings)) {
        if (written == key) std::abort();
      }
    }
    if (orvik::IsVolumeLevel(value) && value.size() != 1) std::abort();
    if (orvik::IsDialableNumber(value) && (value.empty() || value.size() > 32)) std::abort();
    if (orvik::IsDialUpCredential(value) && value.find_first_of("\r\n") != std::string::npos) std::abort();
    if (orvik::IsSoundFilePath(value) && value.find('\0') != std::string::npos) std::abort();
    (void)orvik::IsPlayStyle(value);
  }
  return 0;
}
