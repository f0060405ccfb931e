// Feeds arbitrary unit texts to the readers of the card's reports and lock replies, and arbitrary
// values to the settings reader: none may crash, and their answers must stay in range.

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

  // The first byte picks the key; the rest is the value as a settings file could hold it.
  if (size > 0) {
    const std::string_view key = orvik::kSettingKeys[data[0] % orvik::kSettingKeys.size()];
    const std::string value = orvik::UsableSettingValue(key, text.substr(1));
    if (!value.empty() && value != text.substr(1)) std::abort();
    orvik::AppSettings settings;
    *orvik::SettingField(settings, key) = value;
    orvik::ApplySettingDefaults(settings);
    if (settings.volumeLevel.size() != 1) std::abort();
  }
  return 0;
}
