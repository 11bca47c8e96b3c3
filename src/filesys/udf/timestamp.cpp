#include "filesys/udf/timestamp.h"

#include <algorithm>
#include <cstdlib>

#include "base/bytes.h"
#include "platform/os.h"
#include "runtime/report.h"

namespace ko {
namespace {

// The low bits of the first word are the offset, in two's complement; the type lies above them.
constexpr int kOffsetBits = 12;
constexpr int kOffsetRange = 1 << kOffsetBits;
constexpr int kMaxOffset = 24 * 60;

constexpr uint16_t kFirstYear = 1601;
constexpr uint16_t kLastYear = 9999;

// Each of the three bytes below a second holds two decimal digits.
constexpr uint32_t kFractionBase = 100;
constexpr uint32_t kTicksPerMicrosecond = 10;

int16_t CheckedOffset(int minutes) {
  return std::abs(minutes) <= kMaxOffset ? static_cast<int16_t>(minutes) : TIMESTAMP::kUnknownOffset;
}

int16_t LocalOffset() {
  if (const std::optional<int32_t> minutes = CsGetTimeZoneOffset()) return CheckedOffset(*minutes);
  ReportInternalError("GetTimeZoneInformation() failed");
  return TIMESTAMP::kUnknownOffset;
}

int16_t OffsetOf(const TimestampField& field) {
  const int bits = field.typeAndZone % kOffsetRange;
  return CheckedOffset(bits < kOffsetRange / 2 ? bits : bits - kOffsetRange);
}

// Numbers out of range count as the nearest in range.
std::optional<FileTime> ShownTimeOf(const TimestampField& field) {
  const auto clamp = [](uint16_t value, uint16_t low, uint16_t high) { return std::clamp(value, low, high); };
  const std::optional<FileTime> seconds = CsSystemTimeToFileTime({.year = clamp(field.year, kFirstYear, kLastYear),
                                                                  .month = clamp(field.month, 1, 12),
                                                                  .day = clamp(field.day, 1, 31),
                                                                  .hour = clamp(field.hour, 0, 23),
                                                                  .minute = clamp(field.minute, 0, 59),
                                                                  .second = clamp(field.second, 0, 59)});
  if (!seconds) return std::nullopt;
  uint32_t microseconds = 0;
  for (const uint32_t digits : {field.centiseconds, field.hundredsOfMicroseconds, field.microseconds}) {
    microseconds = microseconds * kFractionBase + std::min(digits, kFractionBase - 1);
  }
  return *seconds + microseconds * kTicksPerMicrosecond;
}

}  // namespace

TIMESTAMP TIMESTAMP::Read(const TimestampField& field) {
  if (IsAllZero(AsBytes(field))) return {};
  const std::optional<FileTime> shown = ShownTimeOf(field);
  if (!shown) {
    ReportInternalError("CsSystemTimeToFileTime() failed");
    return {};
  }
  TIMESTAMP stamp(*shown, OffsetOf(field));
  stamp.type_ = static_cast<Type>(field.typeAndZone >> kOffsetBits);
  stamp.time_ = std::max<int64_t>(static_cast<int64_t>(*shown) - stamp.TicksAheadOfUtc(), 0);
  if (stamp.type_ == Type::Utc) {
    // Only local times are recorded, so it needs a zone in which to keep its instant.
    stamp.type_ = Type::Local;
    if (stamp.offset_ == kUnknownOffset) stamp.offset_ = 0;
  }
  return stamp;
}

TimestampField TIMESTAMP::Store() const {
  if (!IsSet()) return {};
  if (type_ != Type::Local) ReportMessage("Illegal time zone type in TIMESTAMP::Store()", MsgSeverity::Warning);
  const FileTime shown = time_ + TicksAheadOfUtc();
  const std::optional<CalendarTime> date = CsFileTimeToSystemTime(shown);
  if (!date) {
    ReportInternalError("CsFileTimeToSystemTime() failed");
    return {};
  }
  const auto byte = [](uint64_t value) { return static_cast<uint8_t>(value); };
  const uint64_t microseconds = shown % kTicksPerSecond / kTicksPerMicrosecond;
  return {.typeAndZone = static_cast<uint16_t>(Raw(Type::Local) << kOffsetBits | (offset_ & (kOffsetRange - 1))),
          .year = date->year,
          .month = byte(date->month),
          .day = byte(date->day),
          .hour = byte(date->hour),
          .minute = byte(date->minute),
          .second = byte(date->second),
          .centiseconds = byte(microseconds / kFractionBase / kFractionBase),
          .hundredsOfMicroseconds = byte(microseconds / kFractionBase % kFractionBase),
          .microseconds = byte(microseconds % kFractionBase)};
}

void TIMESTAMP::SetTime(FileTime time) {
  if (!IsSet()) *this = TIMESTAMP(time, LocalOffset());
  time_ = time;
}

bool TIMESTAMP::Check() const {
  if (!IsSet() || type_ == Type::Local) return true;
  ReportMessage("Illegal time zone type in TIMESTAMP::Check()", MsgSeverity::Warning);
  return false;
}

int64_t TIMESTAMP::TicksAheadOfUtc() const {
  return type_ == Type::Local && offset_ != kUnknownOffset ? offset_ * kTicksPerMinute : 0;
}

}  // namespace ko
