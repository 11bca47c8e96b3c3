// What a medium needs before the first zone goes onto it: erasing, its book type, its layer
// boundary, formatting and CD-Text. Most steps invalidate the session and so apply it again.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/fs_volume.h"
#include "engine/medium.h"

namespace ko {

// Tells the host what a recording on a drive is doing; other media are recorded in silence.
void Announce(const FsVolumeMedia& medium, const char* text);

// The track to open for formatting; nothing for a medium that is recorded as it is.
std::optional<uint32_t> TrackToFormat(const FsVolumeMedia& medium);
// Formats as far as a recording up to the sector `end` needs it, and refreshes the medium. `closeType` is changed where
// the format allows no other.
ResultCode FormatTrack(Window window, FsVolumeMedia& medium, uint32_t track, uint32_t end, CloseType& closeType);

class MediumPreparation {
 public:
  // The close type is the one with which the caller will finalise the session; some media change it.
  MediumPreparation(FsVolume& volume, Window window, DevSessionParam& session, CloseType& closeType)
      : volume_(volume), medium_(*volume.writeMedium()), window_(window), session_(session), closeType_(closeType) {}
  MediumPreparation(const MediumPreparation&) = delete;
  MediumPreparation& operator=(const MediumPreparation&) = delete;
  ~MediumPreparation();  // gives the drive its book type back

  ResultCode Run();
  // From which sector on unwritten areas cannot be passed over.
  uint32_t skipLimit() const { return skipLimit_; }

 private:
  ResultCode EraseDvdRw();
  ResultCode SetBookType();
  ResultCode SetLayerBoundary();
  ResultCode FormatMedium();
  ResultCode SendCdText();
  DevObject& device() const { return *medium_.GetDevice(); }

  FsVolume& volume_;
  FsVolumeMedia& medium_;
  Window window_;
  DevSessionParam& session_;
  CloseType& closeType_;
  uint32_t skipLimit_ = 0;
  std::optional<BookTypeSetting> bookTypeToRestore_;
};

}  // namespace ko
