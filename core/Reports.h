// The card's unsolicited reports: which one a unit carries, and the signal level it reports.
#pragma once

#include <optional>
#include <string_view>

namespace orvik {

enum class ReportKind {
  None,
  CallBegin,   // "VOICE CALL : BEGIN"
  CallEnd,     // "VOICE CALL : END"
  MissedCall,  // "MISSED_CALL :"
  CallerId,    // "CNI:" (an incoming call rings)
  NewMessage,  // "\r\nSMSR"
  UimGone,     // "+NORUIM, RUIM card is not present!"
  Level,       // "*SKT*LEVEL:"
};

// The first marker present, tested in the order of the enumeration above: a unit holding both
// "CNI:" and "MISSED_CALL :" is a missed call.
ReportKind ClassifyReport(std::string_view unit);

// The attenuation of a "*SKT*LEVEL:" report: the number that starts two characters after the
// first comma and ends before the next comma ("*SKT*LEVEL:1, 75,0" reads 75). No comma: nothing.
// Text that is not a number reads 0, as does a number too large to hold.
std::optional<int> ParseLevelReport(std::string_view unit);

// The signal image for an attenuation (smaller is stronger): 80 or more the crossed antenna (109),
// 78-79 one bar (110), 76-77 two (111), 74-75 three (112), 70-73 four (113), below 70 five (114).
inline constexpr int kNoSignalImage = 109;
int SignalImageForLevel(int level);

}  // namespace orvik
