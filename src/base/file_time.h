// Instants as Windows counts them, and their calendar form.
#pragma once

#include <kodeon/core.h>

#include <cstdint>
#include <optional>

namespace ko {

// 100-nanosecond units since 1 January 1601.
using FileTime = uint64_t;

inline constexpr FileTime kNoFileTime = UINT64_MAX;
inline constexpr int64_t kTicksPerMillisecond = 10'000;
inline constexpr int64_t kTicksPerSecond = 1000 * kTicksPerMillisecond;
inline constexpr int64_t kTicksPerMinute = 60 * kTicksPerSecond;
inline constexpr FileTime kUnixEpoch = 11'644'473'600 * kTicksPerSecond;

struct CalendarTime {
  uint16_t year = 0;
  uint16_t month = 0;
  uint16_t day = 0;
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t millisecond = 0;

  friend bool operator==(const CalendarTime&, const CalendarTime&) = default;
};

// Nothing for a time with its top bit set.
std::optional<CalendarTime> CsFileTimeToSystemTime(FileTime time);
// Nothing for a date that does not exist or a year outside 1601 to 30827.
std::optional<FileTime> CsSystemTimeToFileTime(const CalendarTime& time);

constexpr FileTime ToFileTime(KoFileTime time) { return FileTime{time.High} << 32 | time.Low; }
constexpr KoFileTime ToKoFileTime(FileTime time) {
  return {static_cast<uint32_t>(time), static_cast<uint32_t>(time >> 32)};
}

}  // namespace ko
