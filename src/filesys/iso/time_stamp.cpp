/*
 * Converts between the date fields of ISO 9660 and an instant in UTC with its offset in minutes.
 * Parsing takes the numbers as local time, clamps them and subtracts the offset; storing adds the
 * offset back and splits the result into fields. Both directions treat a date of zeros as not
 * specified.
 */
#include "filesys/iso/time_stamp.h"

#include <algorithm>
#include <cstdlib>

#include "base/bytes.h"
#include "platform/os.h"
#include "runtime/report.h"

namespace ko {
namespace {

constexpr int32_t kMinutesPerDay = 24 * 60;
constexpr int32_t kMinutesPerQuarter = 15;
// ECMA-119 9.1.5 records offsets from -48 to 52 quarters of an hour.
constexpr int32_t kWesternmostOffset = -48 * kMinutesPerQuarter;
constexpr int32_t kEasternmostOffset = 52 * kMinutesPerQuarter;
constexpr uint16_t kFirstFileTimeYear = 1601;
constexpr uint16_t kFirstShortYear = 1900;
constexpr uint16_t kMillisecondsPerHundredth = 10;

FileTime Shifted(FileTime time, int32_t quarterHours) {
  return time + static_cast<FileTime>(int64_t{quarterHours} * kMinutesPerQuarter * kTicksPerMinute);
}

IsoTimeStamp FromLocalTime(CalendarTime local, int8_t quarterHours) {
  local.year = std::max(local.year, kFirstFileTimeYear);
  local.month = std::clamp<uint16_t>(local.month, 1, 12);
  // The month is not considered here, so 31 February gets as far as the conversion, which yields
  // no time and leaves the stamp unset.
  local.day = std::clamp<uint16_t>(local.day, 1, 31);
  local.hour = std::min<uint16_t>(local.hour, 23);
  local.minute = std::min<uint16_t>(local.minute, 59);
  local.second = std::min<uint16_t>(local.second, 59);
  const std::optional<FileTime> time = CsSystemTimeToFileTime(local);
  if (!time) return {};
  // Noon with 4 quarters becomes 11:00 UTC and an offset of 60 minutes.
  return {Shifted(*time, -quarterHours), quarterHours * kMinutesPerQuarter};
}

// The numbers of the long form in their order, with the digits of each.
struct LongField {
  uint16_t CalendarTime::*number;
  size_t digits;
};
// The last entry holds hundredths while digits are read or written, hence the scaling by ten in
// ParseLong and StoreLong.
constexpr LongField kLongFields[] = {
    {&CalendarTime::year, 4},   {&CalendarTime::month, 2},  {&CalendarTime::day, 2},         {&CalendarTime::hour, 2},
    {&CalendarTime::minute, 2}, {&CalendarTime::second, 2}, {&CalendarTime::millisecond, 2},
};

}  // namespace

ZoneOffset LocalZoneOffset() {
  const ZoneOffset offset = CsGetTimeZoneOffset();
  if (!offset) ReportInternalError("GetTimeZoneInformation() failed");
  // An offset of more than a day counts as unknown, like a failed query, but is not reported.
  return offset && std::abs(*offset) <= kMinutesPerDay ? offset : std::nullopt;
}

IsoTimeStamp IsoTimeStamp::ParseLong(const IsoLongTime& field) {
  CalendarTime local;
  const char* digit = field.digits.data();
  for (const auto& [number, digits] : kLongFields) {
    for (const char* end = digit + digits; digit != end; ++digit) {
      // Anything but a digit counts as 0, so a field of blanks reads like one of zeros.
      local.*number = static_cast<uint16_t>(local.*number * 10 + (*digit >= '0' && *digit <= '9' ? *digit - '0' : 0));
    }
  }
  local.millisecond *= kMillisecondsPerHundredth;
  // Has to be tested before the clamping, which would turn zeros into 1 January 1601.
  return local == CalendarTime{} ? IsoTimeStamp() : FromLocalTime(local, field.quarterHours);
}

IsoTimeStamp IsoTimeStamp::ParseShort(const IsoShortTime& field) {
  // Unlike in the long form, the offset counts here: zeros with an offset of 4 are clamped to 1
  // January 1900.
  if (IsAllZero(AsBytes(field))) return {};
  const auto year = static_cast<uint16_t>(kFirstShortYear + field.yearsSince1900);
  return FromLocalTime({year, field.month, field.day, field.hour, field.minute, field.second}, field.quarterHours);
}

// A signed byte of quarters spans -1920 to 1905 minutes, so a parsed offset can exceed the 1440 of
// a day.
bool IsoTimeStamp::HasLegalOffset() const { return std::abs(offset_.value_or(0)) <= kMinutesPerDay; }

void IsoTimeStamp::Set(FileTime time) {
  // Must precede the assignment, because IsSet looks at time_.
  if (!IsSet()) offset_ = LocalZoneOffset();
  time_ = time;
}

IsoLongTime IsoTimeStamp::StoreLong() const {
  IsoLongTime field{};
  field.digits.fill('0');
  if (!IsSet()) return field;
  if (!HasLegalOffset()) ReportMessage("Illegal time zone offset in IsoTimeStamp::StoreLong()", MsgSeverity::Warning);
  std::optional<CalendarTime> local = LocalTime();
  if (!local) {
    ReportInternalError("CsFileTimeToSystemTime() failed in IsoTimeStamp::StoreLong()");
    return field;
  }

  local->millisecond /= kMillisecondsPerHundredth;
  char* start = field.digits.data();
  for (const auto& [number, digits] : kLongFields) {
    uint32_t rest = (*local).*number;
    // Runs from the last digit to the first, which pads with zeros: 7 becomes 07.
    for (size_t i = digits; i-- > 0; rest /= 10) start[i] = static_cast<char>('0' + rest % 10);
    start += digits;
  }
  field.quarterHours = QuarterHours();
  return field;
}

IsoShortTime IsoTimeStamp::StoreShort() const {
  if (!IsSet()) return {};
  if (!HasLegalOffset()) ReportMessage("Illegal time zone offset in IsoTimeStamp::StoreShort()", MsgSeverity::Warning);
  const std::optional<CalendarTime> local = LocalTime();
  // The local year decides, so an instant late in 2155 UTC is dropped if its offset carries it
  // into 2156.
  if (!local || local->year < kFirstShortYear || local->year > kFirstShortYear + UINT8_MAX) return {};
  const auto byte = [](int number) { return static_cast<uint8_t>(number); };
  return {byte(local->year - kFirstShortYear),
          byte(local->month),
          byte(local->day),
          byte(local->hour),
          byte(local->minute),
          byte(local->second),
          QuarterHours()};
}

// An offset outside -720 to 780 minutes moves by a day: 840 becomes -600, recorded as -40.
// LocalTime uses the same result, so the date shifts along and the instant is kept. The division
// drops odd minutes.
int8_t IsoTimeStamp::QuarterHours() const {
  int32_t minutes = offset_.value_or(0);
  if (minutes < kWesternmostOffset) minutes += kMinutesPerDay;
  if (minutes > kEasternmostOffset) minutes -= kMinutesPerDay;
  return static_cast<int8_t>(minutes / kMinutesPerQuarter);
}

// Under the offset that is recorded rather than the true one, so that the two together give the instant.
std::optional<CalendarTime> IsoTimeStamp::LocalTime() const {
  return CsFileTimeToSystemTime(Shifted(time_, QuarterHours()));
}

}  // namespace ko
