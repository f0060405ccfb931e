/*
 * Tells which unsolicited report a card unit carries by searching it for fixed markers, and reads
 * a level report's attenuation and the signal image that goes with it.
 */
#include "Reports.h"

#include <array>
#include <utility>

namespace orvik {

ReportKind ClassifyReport(std::string_view unit) {
  // The markers are tested top to bottom, and each may appear anywhere in the unit. The table's
  // order therefore decides which kind wins when one unit holds several markers.
  static constexpr std::array<std::pair<std::string_view, ReportKind>, 7> kMarkers = {{
      {"VOICE CALL : BEGIN", ReportKind::CallBegin},
      {"VOICE CALL : END", ReportKind::CallEnd},
      {"MISSED_CALL :", ReportKind::MissedCall},
      {"CNI:", ReportKind::CallerId},
      {"\r\nSMSR", ReportKind::NewMessage},
      {"+NORUIM, RUIM card is not present!", ReportKind::UimGone},
      {"*SKT*LEVEL:", ReportKind::Level},
  }};
  for (const auto& [marker, kind] : kMarkers) {
    if (unit.find(marker) != std::string_view::npos) return kind;
  }
  return ReportKind::None;
}

std::optional<int> ParseLevelReport(std::string_view unit) {
  const std::size_t first = unit.find(',');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = unit.find(',', first + 1);
  std::string_view field;
  // The field starts two characters after the first comma. For "*SKT*LEVEL:1, 75,0" the commas are
  // at 12 and 16, so the field is the two bytes at 14, "75". If there is no second comma, or fewer
  // than three characters separate the commas, the field stays empty and the result is 0.
  if (second != std::string_view::npos && second > first + 2) {
    field = unit.substr(first + 2, second - first - 2);
  }
  // Leading decimal digits, as the card's number is read; anything else ends it.
  while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
  long value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    // Stopping above 1,000,000 keeps the long from overflowing and lets the cast below always hold
    // the value.
    if (value > 1'000'000) return 0;
  }
  return static_cast<int>(value);
}

// Thresholds are tested from the weakest signal down. For example, 75 fails 80, 78 and 76 and gets
// 112.
int SignalImageForLevel(int level) {
  if (level >= 80) return 109;
  if (level >= 78) return 110;
  if (level >= 76) return 111;
  if (level >= 74) return 112;
  if (level >= 70) return 113;
  return 114;
}

}  // namespace orvik
