// FsVolume is the base of every volume: an ordered list of zones that can be laid out for a medium
// and recorded onto it, with the options, the CD-Text and the time that belong to the recording.
#pragma once

#include <kodeon/cdtext.h>
#include <kodeon/volume.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "base/file_time.h"
#include "engine/space_record.h"
#include "engine/zone.h"

namespace ko {

class DevObject;
struct DevSessionParam;
struct DevTrackEntry;
struct SectorReadRequest;

// Where the first layer of the medium may end, in sectors, as the last layout found it.
struct LayerInfo {
  static constexpr uint32_t kNotChosen = UINT32_MAX;

  uint32_t layers = 0;
  uint32_t oppositeTrackPath = 0;
  uint32_t defaultEnd = 0;
  uint32_t upperLimit = 0;
  uint32_t lowerLimit = 0;  // known once FsVolume::IsRepeatedPass()
  uint32_t chosenEnd = 0;
};

enum class LayoutFor { Query, Writing };

class FsVolume {
 public:
  FsVolume();
  FsVolume(const FsVolume&) = delete;
  FsVolume& operator=(const FsVolume&) = delete;
  virtual ~FsVolume();  // deletes the owned zones, releases the others

  // Null at the ends.
  FsVolumeZone* GetFirstZone() const { return zones_.First(); }
  FsVolumeZone* GetLastZone() const { return zones_.Last(); }
  FsVolumeZone* GetNextZone(const FsVolumeZone& zone) const { return zones_.Next(zone); }
  // The first zone that does not stand for a recorded track, or null.
  FsVolumeZone* GetFirstZoneToRecord() const;
  // The first zone flagged LaidOut that holds the sector, or null.
  FsVolumeZone* FindZoneBySector(uint32_t sector) const;

  // Both append without a reference. To hand a zone over, set ZoneFlags::Owned on it.
  ResultCode InsertZone(FsVolumeZone& zone, FsVolumeZone* after = nullptr);
  ResultCode InsertZoneBefore(FsVolumeZone& zone, FsVolumeZone* before);
  static void RemoveZone(FsVolumeZone& zone);

  // A zone for a track on the medium: Owned, LaidOut, Protected and HoldsRecorded; not yet inserted.
  static ResultCode GetCompatibleZone(const DevTrackEntry& track, std::unique_ptr<FsVolumeZone>& zone);

  // Reads from the mounted medium, which only the derived volume knows.
  virtual ResultCode ReadSectors(Window window, const SectorReadRequest& request, uint32_t* sectorsRead) = 0;
  static ResultCode ReadFromMedium(Window window, FsVolumeMedia* medium, const SectorReadRequest& request,
                                   uint32_t* sectorsRead);

  // Lays the zones out, one per track entry of the session, which the medium completes. A layout
  // for writing that succeeds leaves the medium in write mode, for Write.
  ResultCode Update(Window window, FsVolumeMedia* medium, DevSessionParam& session, LayoutFor purpose,
                    SpaceRecord* space);
  // Records, finalises and verifies. Tracks copied from a disc come from the read device.
  ResultCode Write(Window window, FsVolumeMedia* medium, DevObject* readDevice = nullptr);

  // Set only inside Update and Write.
  FsVolumeMedia* writeMedium() const { return writeMedium_; }
  DevObject* readDevice() const { return readDevice_; }
  uint32_t GetBlockingFactor() const;  // of the write medium; 1 without one

  // An item that places the layer break sets its Mark while this is false, and is placed again once
  // the size of the session, and with it the lower limit, is known.
  bool IsRepeatedPass() const { return repeatedPass_; }
  const LayerInfo& GetLayerInfo() const { return layerInfo_; }
  // Rounded up to the blocking factor and kept within the limits; BadRequest beyond them, or when the layout is not for
  // a recording (its medium is not in write mode).
  ResultCode SetLayerEndAddress(uint32_t sector);

  // Why the last layout found no room, where an item with a fixed place was in the way; empty otherwise. The layout may
  // be tried again in another way, so the caller reports it once it gives up.
  const std::u16string& layoutConflict() const { return layoutConflict_; }
  void NoteLayoutConflict(std::u16string text) { layoutConflict_ = std::move(text); }

  // Zeros were recorded for a source that could not be read: the recording fails when complete.
  void MarkSourceError() { sourceError_ = true; }
  bool hadSourceError() const { return sourceError_; }

  const koRecOptions& recOptions() const { return recOptions_; }
  ResultCode SetRecOptions(const koRecOptions* options);  // null restores the defaults

  void AddCdText(const koCdTextPacks& packs);
  Bytes GetCdText() const { return cdText_; }  // the packs; empty for none

  FileTime volumeTime() const { return volumeTime_; }
  const std::u16string& creationTimeText() const { return creationTimeText_; }  // "2024/03/05 14:07"
  const std::u16string& uniqueText() const { return uniqueText_; }              // 16 hexadecimal digits
  void SetCreationTime(FileTime time);
  // Without a creation time the volume goes back to the time at which it was made.
  void ApplyTimeStamps(const koVolumeTimes* times);

 private:
  friend class MediumPreparation;
  friend class VolumeLayout;

  List<FsVolumeZone, FsVolumeZone> zones_;
  FileTime constructionTime_;
  FileTime volumeTime_ = 0;
  uint32_t identity_;  // differs between the volumes of a process
  std::u16string creationTimeText_;
  std::u16string uniqueText_;
  koRecOptions recOptions_{};
  ByteVector cdText_;

  FsVolumeMedia* writeMedium_ = nullptr;
  DevObject* readDevice_ = nullptr;
  LayerInfo layerInfo_;
  bool repeatedPass_ = false;
  bool sourceError_ = false;
  std::u16string layoutConflict_;
};

}  // namespace ko
