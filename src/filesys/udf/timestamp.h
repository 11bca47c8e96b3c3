// Dates on a UDF volume: an instant together with the time zone in which it is shown.
#pragma once

#include <cstdint>

#include "base/endian.h"
#include "base/file_time.h"

namespace ko {

// ECMA-167 1/7.3
struct TimestampField {
  Le16 typeAndZone;
  Le16 year;
  uint8_t month;
  uint8_t day;
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
  uint8_t centiseconds;
  uint8_t hundredsOfMicroseconds;
  uint8_t microseconds;
};
static_assert(sizeof(TimestampField) == 12);

class TIMESTAMP {
 public:
  static constexpr int16_t kUnknownOffset = -2047;

  TIMESTAMP() = default;
  // `offset` is in minutes east of Greenwich.
  TIMESTAMP(FileTime time, int16_t offset) : time_(time), offset_(offset), type_(Type::Local) {}

  // Unset for a field of zeros and for a date that does not exist.
  static TIMESTAMP Read(const TimestampField& field);
  TimestampField Store() const;

  bool IsSet() const { return type_ != Type::Unset; }
  // In UTC; kNoFileTime when unset.
  FileTime time() const { return time_; }
  // An unset stamp takes the local time zone; any other keeps its own.
  void SetTime(FileTime time);

  // Whether the time means anything; warns when it does not.
  bool Check() const;

 private:
  enum class Type : uint8_t { Utc = 0, Local = 1, Unset = 0xFF };

  int64_t TicksAheadOfUtc() const;

  FileTime time_ = kNoFileTime;
  int16_t offset_ = kUnknownOffset;
  Type type_ = Type::Unset;
};

}  // namespace ko
