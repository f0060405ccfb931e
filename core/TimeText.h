// The program's ways of writing a moment: the pages' blinking clock and the time stamp that the
// record files keep ("2004/Mar/21 20:55:00", months in English whatever the locale).
#pragma once

#include <chrono>
#include <string>

namespace orvik {

// "%d/%.2d/%.2d %.2d:%.2d" (year, month, day, hour, minute, local time), with a blank in place of
// the colon when blinkOn is false.
std::string ClockText(std::chrono::system_clock::time_point now, bool blinkOn);

// The local time as the record files keep it: "%Y/%b/%d %H:%M:%S".
std::string FormatRecordTime(std::chrono::system_clock::time_point when);

// The same layout for a date and time given by its parts (month 1 to 12), as they stand, with no
// conversion: empty when a part is out of its range or the day does not exist in that month.
std::string FormatRecordTime(int year, int month, int day, int hour, int minute, int second);

}  // namespace orvik
