// A date of an ISO 9660 volume: an instant, and the offset from Greenwich under which it is recorded.
#pragma once

#include <cstdint>
#include <optional>

#include "base/file_time.h"
#include "filesys/iso/structures.h"

namespace ko {

// Minutes east of Greenwich; none when unknown.
using ZoneOffset = std::optional<int32_t>;

ZoneOffset LocalZoneOffset();

class IsoTimeStamp {
 public:
  // Not specified.
  IsoTimeStamp() = default;
  IsoTimeStamp(FileTime time, ZoneOffset offset) : time_(time), offset_(offset) {}

  // Out-of-range parts are clamped. A date that is not specified, or does not exist, leaves the stamp unset.
  static IsoTimeStamp ParseLong(const IsoLongTime& field);
  static IsoTimeStamp ParseShort(const IsoShortTime& field);

  bool IsSet() const { return time_ != kNoFileTime; }
  // In UTC; kNoFileTime when unset.
  FileTime time() const { return time_; }
  // False for an offset of more than a day, which only a damaged volume brings.
  bool HasLegalOffset() const;

  // A stamp that was unset takes the local offset; any other keeps its own.
  void Set(FileTime time);

  IsoLongTime StoreLong() const;
  // Not specified for a year outside 1900 to 2155.
  IsoShortTime StoreShort() const;

 private:
  int8_t QuarterHours() const;
  std::optional<CalendarTime> LocalTime() const;

  FileTime time_ = kNoFileTime;
  ZoneOffset offset_;
};

}  // namespace ko
