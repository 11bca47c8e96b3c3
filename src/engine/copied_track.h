// Items that are a whole track, each alone in a zone of its own: copied from an image or audio file
// (FsVolumeZoneImage) or from a disc in another drive (FsVolumeZoneDisc).
#pragma once

#include <kodeon/volume.h>

#include <cstdint>

#include "device/dev_copy.h"
#include "engine/zone.h"
#include "platform/file.h"

namespace ko {

class FsVolumeZoneCopy : public FsVolumeZoneData {
 public:
  // As completed by SetTrackParameters; all zero before it, and after it has failed.
  const koTrackParam& trackParam() const { return param_; }

  // Gives the zone the format that fits the track.
  ResultCode GetCompatibleZoneMode(FsVolumeZone& zone) const;

  // The source's pre-gap is sent in front of the track. It does not count towards the size.
  void SetIncludePreGap(bool include) { includePreGap_ = include; }
  // The size covers the post-gap too.
  void SetIncludePostGap(bool include) { includePostGap_ = include; }

  // Drops the parameters and the source.
  virtual void Reset();

 protected:
  ResultCode Prepare() override { return CheckAndAdoptZoneMode(); }
  ResultCode Place(Window window) override;
  virtual ResultCode CheckAndAdoptZoneMode() = 0;

  // Copies the parameters and checks mode and sector size.
  ResultCode TakeParameters(const koTrackParam& param);
  // Checks the track's length against that of the source, or takes it from there.
  ResultCode SettleTrackLength();
  bool IsAudioTrack() const { return param_.TrackMode == KO_TRACK_MODE_AUDIO; }
  ResultCode CheckZoneFitsTrack(const char* complaint) const;
  static ResultCode RefuseParameter(const char* complaint);
  uint32_t PreGapToSend() const { return includePreGap_ ? param_.PreGapLength : 0; }

  koTrackParam param_{};

 private:
  bool includePreGap_ = false;
  bool includePostGap_ = false;
};

class FsVolumeZoneImage final : public FsVolumeZoneCopy {
 public:
  // Lengths given as KO_LENGTH_FROM_FILE are taken from the file.
  ResultCode SetTrackParameters(const HostPath& path, const koTrackParam& param);
  void Reset() override;

 private:
  // How a sector of the file becomes a sector of the zone; it is then cut or filled with zeros.
  struct Conversion {
    uint32_t dropInFront = 0;
    bool addSubheader = false;
    bool swapBytes = false;
    bool swapChannels = false;
  };

  using SendFunction = ResultCode (FsVolumeZone::*)(Window, Bytes);

  ResultCode CheckAndAdoptZoneMode() override;
  ResultCode Write(Window window) override;

  ResultCode AdoptSource(const HostPath& path, const koTrackParam& param);
  ResultCode LocateTransfer(uint64_t fileSize);
  bool NeedsConversion() const;
  ResultCode SendFromFile(Window window, File& file, uint64_t length, SendFunction send);
  void Convert(Bytes source, MutableBytes sector) const;

  HostPath path_;
  uint64_t transferOffset_ = 0;  // of the track's first byte, behind any pre-gap
  uint64_t transferLength_ = 0;
  Conversion conversion_;
};

// Its sectors come from the read device that is given to FsVolume::Write.
class FsVolumeZoneDisc final : public FsVolumeZoneCopy {
 public:
  ResultCode SetTrackParameters(const koTrackParam& param, const DevReadTracksParam& source);
  void Reset() override;

 private:
  ResultCode CheckAndAdoptZoneMode() override;
  ResultCode Write(Window window) override;

  DevReadTracksParam source_;
};

}  // namespace ko
