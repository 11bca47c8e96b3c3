// One layout of a volume for its write medium: zone by zone, in step with the medium's layout of the
// session, and again for as long as items ask for it.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/fs_volume.h"
#include "engine/medium.h"

namespace ko {

class VolumeLayout {
 public:
  VolumeLayout(FsVolume& volume, Window window, DevSessionParam& session, LayoutFor purpose)
      : volume_(volume), medium_(*volume.writeMedium()), window_(window), session_(session), purpose_(purpose) {}

  ResultCode Run();
  void Describe(SpaceRecord& space) const;

 private:
  // The part of a track that is written bit by bit which is still free, in sectors.
  struct WritableArea {
    uint32_t start;
    uint32_t end;
  };

  ResultCode FindLayers();
  ResultCode SettleLowerLayerLimit();
  ResultCode FindWritableArea();
  ResultCode WalkZones(bool& marked);
  ResultCode BindToTrack(FsVolumeZone& zone, size_t index) const;
  ResultCode LayOut(FsVolumeZone& zone, size_t index);
  ResultCode LayOutOnce(FsVolumeZone& zone, size_t index, bool& fits);
  ResultCode CheckFits(const FsVolumeZone& zone) const;

  uint32_t CountSectorsOfThisRecording() const;
  uint32_t CountSectorsToWrite() const;
  uint32_t CountFreeSectors() const;
  uint32_t EstimateSeconds() const;
  void ListTracks(SpaceRecord& space) const;

  FsVolume& volume_;
  FsVolumeMedia& medium_;
  Window window_;
  DevSessionParam& session_;
  LayoutFor purpose_;
  std::optional<WritableArea> writable_;
};

}  // namespace ko
