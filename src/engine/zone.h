// A zone is a run of sectors of one format that becomes one track. It holds its items in ascending
// priority, lays them out, and takes the bytes they send while the volume is recorded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "base/bytes.h"
#include "base/sector.h"
#include "device/sector_mode.h"
#include "engine/zone_data.h"

namespace ko {

class File;
class FsVolume;
class FsVolumeMedia;
class FsVolumeMetaZone;
class ReadAhead;
class ZoneWriter;
struct DevTrackEntry;

using ZoneMode = SectorMode;

// The size of the record buffer, the read buffer and the send space.
inline constexpr size_t kRecBufferSize = size_t{256} * kKiB;

struct ZoneFormat {
  ZoneMode mode = ZoneMode::None;
  uint32_t sectorSize = kDataSectorSize;  // bytes sent per sector
  uint32_t userBytes = kDataSectorSize;   // user bytes per sector
  uint32_t unit = kDataSectorSize;        // the smallest transfer and alignment

  bool operator==(const ZoneFormat&) const = default;
};

enum class ZoneFlags : uint8_t {
  None = 0,
  Owned = 1 << 0,          // the volume deletes the zone
  LaidOut = 1 << 1,        // bound to its start on the medium, which the layout must keep
  Protected = 1 << 2,      // stands for a recorded track; such zones lead the volume's list
  HoldsRecorded = 1 << 3,  // some item is already on the medium
  PackToEnd = 1 << 4,      // items of the default priority move up against those behind them
  Marked = 1 << 5,         // some item asked for another pass of the layout
};
KO_FLAGS(ZoneFlags);

// Bytes of a zone, from its start.
struct ByteRange {
  uint64_t begin;
  uint64_t end;

  uint64_t size() const { return end > begin ? end - begin : 0; }
};

// Its items keep its number.
class FsVolumeZone : private ListLink<FsVolumeZone>, public Numbered<FsVolumeZone> {
 public:
  explicit FsVolumeZone(const ZoneFormat& format = {});
  virtual ~FsVolumeZone();  // deletes owned items, releases the others, leaves the volume

  FsVolume* volume() const { return volume_; }
  // The medium of the layout or the recording in progress, or null.
  FsVolumeMedia* writeMedium() const;
  uint32_t GetBlockingFactor() const;  // of the write medium; 1 without one

  bool Has(ZoneFlags flags) const { return ko::Has(flags_, flags); }
  void SetFlags(ZoneFlags flags, bool on = true) { SetFlag(flags_, flags, on); }
  void ClearFlags(ZoneFlags flags) { SetFlags(flags, false); }

  // Format. A change prepares every item again, and is undone when one of them refuses it.
  ZoneMode mode() const { return format_.mode; }
  uint32_t sectorSize() const { return format_.sectorSize; }
  uint32_t userBytes() const { return format_.userBytes; }
  uint32_t unit() const { return format_.unit; }
  ResultCode AdoptZoneMode(ZoneMode mode);
  ResultCode ChangeMode(const ZoneFormat& format);

  // Place on the medium, in sectors.
  uint32_t trackNumber() const { return trackNumber_; }
  uint32_t start() const { return start_; }
  uint32_t length() const { return length_; }
  uint32_t end() const { return start_ + length_; }
  void SetTrackNumber(uint32_t number);
  void SetExtent(uint32_t start, uint32_t length) {
    start_ = start;
    length_ = length;
  }
  // On a medium rewritten in place, the bytes from the zone's start in which an earlier session lies. Until the new
  // session is published they stay as they are: new items of the default priority and above go behind them.
  uint64_t keptLength() const { return keptLength_; }
  void KeepEarlierSession(uint64_t length) { keptLength_ = length; }
  // Binds the zone to a track that is on the medium: ZoneFlags::LaidOut.
  void LayOverTrack(const DevTrackEntry& track);

  // The gaps around a copied track, in sectors.
  uint32_t preGap() const { return preGap_; }
  uint32_t postGap() const { return postGap_; }
  void SetGaps(uint32_t preGap, uint32_t postGap) {
    preGap_ = preGap;
    postGap_ = postGap;
  }

  // The sectors that the medium expects in front of the zone, as of the last layout.
  uint32_t writtenPreGap() const { return writtenPreGap_; }
  void SetWrittenPreGap(uint32_t sectors) { writtenPreGap_ = sectors; }

  // Puts the item behind all of lower or equal priority (a meta item in the meta zone, if any) and
  // prepares it unless it was here before. A refused item is left outside every zone.
  ResultCode AddData(FsVolumeZoneData& item);
  ResultCode AddData(std::unique_ptr<FsVolumeZoneData> item);  // the zone becomes the owner
  // The bare insertion: into this very zone, without preparing.
  void InsertDataSorted(FsVolumeZoneData& item);

  // Null at the ends.
  FsVolumeZoneData* GetFirstData() const { return items_.First(); }
  FsVolumeZoneData* GetLastData() const { return items_.Last(); }
  FsVolumeZoneData* GetNextData(const FsVolumeZoneData& item) const { return items_.Next(item); }
  FsVolumeZoneData* GetPreviousData(const FsVolumeZoneData& item) const { return items_.Previous(item); }
  // The last item of at most that priority that is not recorded, or null.
  FsVolumeZoneData* FindLastDataAtOrBelow(DataPriority priority) const;

  // Markers are separators at priority boundaries. A fifth, or a second of one priority, is ignored.
  void AddPriorityMarker(DataPriority priority);
  void DeletePriorityMarkers();

  // Items flagged Meta move into the meta zone, and back when it is deleted.
  ResultCode MakeMetaZone();
  void DeleteMetaZone();
  FsVolumeMetaZone* metaZone() const { return metaZone_.get(); }
  bool IsMetaZone() const { return &outlet() != this; }

  // Reads the user bytes of sectors of the volume's mounted medium, by absolute address.
  ResultCode ReadSector(Window window, uint32_t sector, MutableBytes buffer);
  ResultCode ReadSectors(Window window, uint32_t sector, uint32_t count, MutableBytes buffer);

  // Gives every item its offset and the zone its length. Nothing new may lie below the limit (bytes).
  ResultCode Update(Window window, uint64_t limit);
  // Sectors left unused from the items of that priority on.
  uint32_t GetFreeSectors(DataPriority priority) const;
  // The length less the sectors that are on the medium already or will be passed over.
  uint32_t GetSectorsToWrite(bool passOverGaps) const;

  // Has every item send its bytes.
  ResultCode Write(Window window, ZoneWriter& writer);

  // What an item uses inside its Write. Lengths are multiples of unit(); small transfers are cheap,
  // as the engine gathers them. The result is Cancelled once the host has cancelled.
  ResultCode SendRecData(Window window, Bytes data);
  ResultCode SendRecZeros(Window window, uint64_t length);        // always recorded
  virtual ResultCode SendRecGap(Window window, uint64_t length);  // zeros, or passed over
  // Passes over bytes that are on the medium already, then sends a gap.
  ResultCode SendRecSkip(Window window, uint64_t skip, uint64_t gap = 0);
  // Bytes of a host file as they stand, where the medium has the system copy them: `sent` tells whether it did.
  ResultCode SendRecFileData(Window window, const File& source, uint64_t sourceOffset, size_t length, bool& sent);
  // The pre-gap lies in front of the zone and goes before any other transfer: first the number of
  // sectors to come, then their bytes. Where the medium has chosen another length, the beginning is
  // filled with zeros or left out, so that the track stays in its place.
  ResultCode BeginPreGap(Window window, uint32_t sectors);
  ResultCode SendRecPreGap(Window window, Bytes data);

  // Two scratch buffers of kRecBufferSize bytes, for the length of an item's Write. Sending leaves
  // them alone.
  ResultCode GetRecBuffer(MutableBytes& buffer) const;
  ResultCode GetReadBuffer(MutableBytes& buffer) const;
  // kRecBufferSize bytes at the very place where the next transfer belongs: what is read or built
  // at their start and then given to SendRecData is not copied. Void after any transfer.
  ResultCode GetSendSpace(MutableBytes& space) const;

 protected:
  // Null data stand for zeros.
  virtual ResultCode Send(Window window, const uint8_t* data, uint64_t length);
  // The zone whose writer takes what is sent here.
  virtual const FsVolumeZone& outlet() const { return *this; }
  // The item is about to leave.
  virtual void OnRelease(const FsVolumeZoneData&) {}

 private:
  friend class FsVolume;
  friend class FsVolumeMetaZone;
  friend class FsVolumeZoneData;
  friend class ZoneLayout;
  friend class List<FsVolumeZone, FsVolumeZone>;

  void SetVolume(FsVolume* volume);
  // This zone, or its meta zone.
  FsVolumeZone& HomeOf(const FsVolumeZoneData& item);
  // Behind a null item is the front. The place must keep the priorities in order.
  void MoveBehind(FsVolumeZoneData& item, FsVolumeZoneData* previous);
  void Release(FsVolumeZoneData& item);
  void FreeData();
  bool IsLastOfPriority(const FsVolumeZoneData& item) const;
  FsVolumeZoneData* LastAtOrBelow(DataPriority priority) const;
  ResultCode PrepareItems(FsVolumeZoneData*& lastPrepared);
  ResultCode CheckTransfer(uint64_t length, const char* complaint) const;
  ResultCode CheckNothingSent() const;
  ResultCode GetBuffer(MutableBytes (ZoneWriter::*which)() const, MutableBytes& buffer) const;
  // Whole packets that the publishing pass writes. From `begin` to `start` they hold what the first pass wrote.
  struct PublishingRange {
    uint64_t begin;
    uint64_t start;
    uint64_t end;
  };
  std::vector<PublishingRange> FindPublishingRanges() const;
  ResultCode WriteItems(Window window, ByteRange range, std::span<const PublishingRange> later);
  ResultCode WriteFirstPassItemsIn(Window window, const PublishingRange& range, FsVolumeZoneData* item);
  // Moves `item` on to the first that starts at or behind the stop.
  ResultCode WriteItemsBefore(Window window, uint64_t stop, FsVolumeZoneData*& item);
  // Where the recorded items from this one on end, and the new item that follows them, before the stop.
  struct RecordedRun {
    uint64_t end;
    FsVolumeZoneData* next;
    uint64_t nextOffset;
  };
  RecordedRun FindRecordedRun(const FsVolumeZoneData& first, uint64_t stop = UINT64_MAX) const;
  uint64_t byteLength() const { return uint64_t{length_} * sectorSize(); }

  FsVolume* volume_ = nullptr;
  ZoneFormat format_;
  ZoneFlags flags_ = ZoneFlags::None;
  uint32_t trackNumber_ = 0;
  uint32_t start_ = 0;
  uint32_t length_ = 0;
  uint32_t preGap_ = 0;
  uint32_t postGap_ = 0;
  uint32_t writtenPreGap_ = 0;
  uint64_t keptLength_ = 0;
  List<FsVolumeZoneData, FsVolumeZoneData> items_;
  std::map<DataPriority, FsVolumeZoneData*> lastOfPriority_;
  std::vector<std::unique_ptr<FsVolumeZoneSeparator>> markers_;
  std::unique_ptr<FsVolumeMetaZone> metaZone_;
  ZoneWriter* writer_ = nullptr;    // only inside Write
  ReadAhead* readAhead_ = nullptr;  // the same
};

// An address space of its own for the items flagged Meta. Items of the parent zone stand for its
// sections and write them there.
class FsVolumeMetaZone final : public FsVolumeZone {
 public:
  explicit FsVolumeMetaZone(FsVolumeZone& parent);

  FsVolumeZone& parent() const { return parent_; }

  // Sends the bytes [offset, offset + length) of this zone into `outlet`, the zone that is being written: the parent
  // zone, or one that an item standing for the section has moved to.
  ResultCode WriteSection(Window window, FsVolumeZone& outlet, uint64_t offset, uint64_t length);
  ResultCode SendRecGap(Window window, uint64_t length) override;

 private:
  // The part of an item's next transfer that lies in the section.
  struct Overlap {
    uint64_t dropped;
    uint64_t length;
  };

  ResultCode Send(Window window, const uint8_t* data, uint64_t length) override;
  const FsVolumeZone& outlet() const override { return *outlet_; }
  void OnRelease(const FsVolumeZoneData&) override { resume_ = nullptr; }
  ResultCode Clip(uint64_t length, Overlap& overlap);
  ResultCode FillUpTo(Window window, uint64_t offset);
  FsVolumeZoneData* FindFirstOfSection(uint64_t offset) const;

  FsVolumeZone& parent_;
  FsVolumeZone* outlet_ = &parent_;
  uint64_t sectionPosition_ = 0;
  uint64_t sectionEnd_ = 0;
  uint64_t itemPosition_ = 0;           // where the next bytes of the writing item belong
  FsVolumeZoneData* resume_ = nullptr;  // where the previous section stopped
};

}  // namespace ko
