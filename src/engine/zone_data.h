// FsVolumeZoneData is the base of everything that ends up on the medium: descriptors, directories,
// file contents, separators, copied tracks. An item knows its place in its zone and its size, and
// overrides Prepare, Place and Write.
#pragma once

#include <algorithm>
#include <cstdint>

#include "base/flags.h"
#include "base/list.h"
#include "base/result.h"
#include "platform/host_path.h"
#include "platform/os.h"
#include "runtime/numbered.h"
#include "runtime/object_memory.h"

namespace ko {

class FsVolumeZone;

// Items lie in their zone in ascending priority; equal priorities keep their order of insertion.
using DataPriority = uint32_t;
constexpr DataPriority kDefaultPriority = 0x80000000;

// The priority of the n-th structure from the end of a zone: PriorityFromEnd(1) is the highest.
constexpr DataPriority PriorityFromEnd(uint32_t n) { return 0 - n; }

enum class ZoneDataFlags : uint16_t {
  None = 0,
  Owned = 1 << 0,         // the zone deletes the item
  Fixed = 1 << 1,         // the layout keeps the offset
  Recorded = 1 << 2,      // already on the medium: passed over, never written
  AlignToBlock = 1 << 3,  // starts on a multiple of the medium's blocking factor
  Meta = 1 << 4,          // belongs in the meta zone when there is one
  UserBytes = 1 << 5,     // the size counts user bytes, not bytes sent
  Mark = 1 << 6,          // set in Place: the item asks for another pass of the layout
  Placed = 1 << 7,        // the current layout has placed the item
  // It makes the session visible: on a medium rewritten in place it is written last, once all that it points at is on
  // the medium, and it may take the place of what an earlier session keeps.
  Publishes = 1 << 8,
  // Among the items that publish, one that they point at, in packets of the medium of its own: on a medium rewritten
  // in place the pass before theirs writes it too.
  FirstPass = 1 << 9,
};
KO_FLAGS(ZoneDataFlags);

enum class ZoneCommand { Prepare, Place, Write };

// What becomes of a source file that cannot be read.
enum class SourceErrors {
  Fail,         // the recording ends
  RecordZeros,  // the recording goes on, and fails once it is complete
};

class FsVolumeZoneData : private ListLink<FsVolumeZoneData>, public PooledObject {
 public:
  FsVolumeZoneData() = default;
  virtual ~FsVolumeZoneData();  // leaves the zone

  ResultCode Command(Window window, ZoneCommand command);

  // The zone the item is in (for a meta item, the meta zone), or null.
  FsVolumeZone* zone() const;
  void RemoveFromZone();

  DataPriority priority() const { return priority_; }
  // An item in a zone whose priority changes moves behind the others of the new priority.
  void SetDataPriority(DataPriority priority);

  // True when any of the flags is set.
  bool Has(ZoneDataFlags flags) const { return ko::Has(flags_, flags); }
  void SetFlags(ZoneDataFlags flags, bool on = true) { SetFlag(flags_, flags, on); }
  void ClearFlags(ZoneDataFlags flags) { SetFlags(flags, false); }

  // The item's own alignment in bytes, a multiple of the zone's unit; 0 stands for the zone's unit.
  uint32_t unit() const { return unit_; }
  // A sector, or a multiple of one up to kLargestUnit.
  void SetUnit(uint32_t unit) { unit_ = static_cast<uint16_t>(std::min<uint32_t>(unit, kLargestUnit)); }
  static constexpr uint32_t kLargestUnit = UINT16_MAX;

  // Bytes from the start of the zone. The layout refuses an item that ends beyond 40 bits.
  uint64_t offset() const { return Join48(offsetHigh_, offsetLow_); }
  void SetOffset(uint64_t offset) { Split48(offset, offsetHigh_, offsetLow_); }

  // Bytes sent, or user bytes with ZoneDataFlags::UserBytes.
  uint64_t size() const { return Join48(sizeHigh_, sizeLow_); }
  void SetSize(uint64_t size) { Split48(size, sizeHigh_, sizeLow_); }

  uint64_t GetRawSize() const;   // in bytes sent
  uint64_t GetDataSize() const;  // in user bytes
  uint64_t GetEndOffset() const { return offset() + GetRawSize(); }

  // Where the item starts on the medium, in units of its zone and in sectors. In a meta zone both
  // count from the start of the meta zone. The item must be in a zone.
  uint32_t GetBlockAddress() const;
  uint32_t GetSectorAddress() const;

  // The host file whose user bytes Write sends whole through SendRecDataFromFile, so that it can be read ahead.
  virtual bool GetSourceFile(HostPath& /*path*/) const { return false; }

 protected:
  // The item has come into a zone, or the zone's mode has changed: set the unit and whatever else
  // follows from the mode. A failure keeps the item out of the zone.
  virtual ResultCode Prepare() { return ResultCode::Ok; }

  // The layout proposes offset(): set the size. The item may move itself forward by whole units of
  // the zone. Every item before it has been placed; it may be asked more than once in one layout.
  virtual ResultCode Place(Window) { return ResultCode::Ok; }

  // Send exactly the raw size, rounded up to the zone's unit, through zone()->SendRec...().
  // Verification asks a second time for the same bytes.
  virtual ResultCode Write(Window window) = 0;

  // A Write that takes the item's user bytes from a host file, which must still be of that size.
  // 2,336-byte sectors get a data subheader with the given file number.
  ResultCode SendRecDataFromFile(Window window, const HostPath& path, SourceErrors errors, uint8_t fileNumber = 0);

 private:
  friend class FsVolumeZone;
  friend class List<FsVolumeZoneData, FsVolumeZoneData>;

  // Offsets and sizes keep 48 bits, in a low and a high piece, so that a volume's many items are small. A larger value
  // is kept as the largest, which the layout refuses as it would the value itself.
  static constexpr uint64_t kLargest48 = (uint64_t{1} << 48) - 1;
  static constexpr int kLowBits = 32;
  static uint64_t Join48(uint16_t high, uint32_t low) { return uint64_t{high} << kLowBits | low; }
  static void Split48(uint64_t value, uint16_t& high, uint32_t& low) {
    value = std::min(value, kLargest48);
    low = static_cast<uint32_t>(value);
    high = static_cast<uint16_t>(value >> kLowBits);
  }

  DataPriority priority_ = kDefaultPriority;
  uint32_t offsetLow_ = 0;
  uint32_t sizeLow_ = 0;
  uint16_t offsetHigh_ = 0;
  uint16_t sizeHigh_ = 0;
  uint16_t unit_ = 0;
  ZoneDataFlags flags_ = ZoneDataFlags::None;
  Numbered<FsVolumeZone>::Number zone_ = Numbered<FsVolumeZone>::kNone;
};

// An item without size that marks a place in its zone, optionally within a window of offsets.
class FsVolumeZoneSeparator : public FsVolumeZoneData {
 public:
  static constexpr uint64_t kUnbounded = UINT64_MAX;

  // The layout moves the item up to the minimum and fails when it lies beyond the maximum.
  // A window whose minimum exceeds its maximum does not apply.
  void SetWindow(uint64_t minimum, uint64_t maximum = kUnbounded) {
    minimum_ = minimum;
    maximum_ = maximum;
  }
  uint64_t minimum() const { return minimum_; }
  uint64_t maximum() const { return maximum_; }

 protected:
  ResultCode Place(Window window) override;
  ResultCode Write(Window window) override;
  ResultCode MoveIntoWindow();

 private:
  uint64_t minimum_ = 0;
  uint64_t maximum_ = kUnbounded;
};

// A separator with a size, written as zeros.
class FsVolumeZoneGap : public FsVolumeZoneSeparator {
 protected:
  ResultCode Place(Window window) override;
  ResultCode Write(Window window) override;
};

}  // namespace ko
