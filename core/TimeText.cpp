/*
 * Writes a moment as text in two layouts: the clock line and the record stamp with English month
 * names. Both overloads that take a time_point convert it to local time through LocalTime first.
 * The parts overload of FormatRecordTime checks its ranges itself and gives an empty string for
 * any bad part. All three functions build their text in a fixed 64-byte buffer.
 */
#include "TimeText.h"

#include <cstdio>
#include <ctime>
#include <string_view>

namespace orvik {
namespace {

constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool LocalTime(std::chrono::system_clock::time_point when, std::tm& local) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  // localtime_r fills the caller's tm rather than shared storage; a null result becomes an empty
  // string in the callers.
  return localtime_r(&seconds, &local) != nullptr;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian rule: 2024 and 2000 are leap years, 1900 is not, so February 1900 has 28 days.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

std::string ClockText(std::chrono::system_clock::time_point now, bool blinkOn) {
  std::tm local{};
  if (!LocalTime(now, local)) return {};
  char text[64];
  // Only the separator between hour and minute changes with blinkOn, so both texts have the same
  // length.
  std::snprintf(text, sizeof text, blinkOn ? "%d/%.2d/%.2d %.2d:%.2d" : "%d/%.2d/%.2d %.2d %.2d",
                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
  return text;
}

std::string FormatRecordTime(std::chrono::system_clock::time_point when) {
  std::tm local{};
  if (!LocalTime(when, local)) return {};
  return FormatRecordTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                          local.tm_sec);
}

std::string FormatRecordTime(int year, int month, int day, int hour, int minute, int second) {
  // A second of 60 is accepted, which allows a leap second; month is checked before DaysInMonth
  // indexes its table with it.
  if (year < 0 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
      hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60) {
    return {};
  }
  const std::string_view name = kMonths[month - 1];
  char text[64];
  std::snprintf(text, sizeof text, "%d/%.*s/%.2d %.2d:%.2d:%.2d", year, static_cast<int>(name.size()), name.data(),
                day, hour, minute, second);
  return text;
}

}  // namespace orvik
