/*
 * Converts between tick counts and calendar fields by measuring from 1 January 1601 with chrono's
 * calendar. Both directions work in whole milliseconds, so ticks below a millisecond are lost on
 * the way to the calendar.
 */
#include "base/file_time.h"

#include <chrono>

namespace ko {
namespace {

namespace chrono = std::chrono;

constexpr int kFirstYear = 1601;
constexpr int kLastYear = 30827;
constexpr chrono::sys_days kFirstDay = chrono::year{kFirstYear} / 1 / 1;

}  // namespace

std::optional<CalendarTime> CsFileTimeToSystemTime(FileTime time) {
  if (time > INT64_MAX) return std::nullopt;
  const chrono::milliseconds elapsed(time / kTicksPerMillisecond);
  const auto days = chrono::floor<chrono::days>(elapsed);
  const chrono::year_month_day date(kFirstDay + days);
  const chrono::hh_mm_ss clock(elapsed - days);
  return CalendarTime{static_cast<uint16_t>(int{date.year()}),          static_cast<uint16_t>(unsigned{date.month()}),
                      static_cast<uint16_t>(unsigned{date.day()}),      static_cast<uint16_t>(clock.hours().count()),
                      static_cast<uint16_t>(clock.minutes().count()),   static_cast<uint16_t>(clock.seconds().count()),
                      static_cast<uint16_t>(clock.subseconds().count())};
}

std::optional<FileTime> CsSystemTimeToFileTime(const CalendarTime& time) {
  // Month and day are bounded before chrono sees them, since it may keep them in a single byte,
  // where a month of 257 could pass as 1. Zeros and dates such as 30 February are left to ok().
  if (time.year < kFirstYear || time.year > kLastYear || time.month > 12 || time.day > 31) return std::nullopt;
  if (time.hour >= 24 || time.minute >= 60 || time.second >= 60 || time.millisecond >= 1000) return std::nullopt;
  const chrono::year_month_day date = chrono::year{time.year} / time.month / time.day;
  if (!date.ok()) return std::nullopt;
  // The sum takes the finest unit, milliseconds: one whole day counts 86,400,000, which becomes
  // 864,000,000,000 ticks.
  const auto elapsed = (chrono::sys_days(date) - kFirstDay) + chrono::hours(time.hour) + chrono::minutes(time.minute) +
                       chrono::seconds(time.second) + chrono::milliseconds(time.millisecond);
  return static_cast<FileTime>(elapsed.count()) * kTicksPerMillisecond;
}

}  // namespace ko
