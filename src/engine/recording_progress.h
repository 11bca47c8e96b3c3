// The progress bar of a recording or a verification. It moves about once a second on a drive, keeps
// the caller's window alive, and turns the host's wish to cancel into a result.
#pragma once

#include <cstdint>
#include <optional>

#include "base/result.h"
#include "platform/os.h"
#include "platform/progress_bar.h"

namespace ko {

class FsVolume;
class FsVolumeMedia;
class FsVolumeZone;

class RecordingProgress {
 public:
  // When gaps are passed over, a last zone that is mostly gap counts only as far as its data.
  RecordingProgress(BarKind kind, const FsVolume& volume, const FsVolumeMedia& medium, bool passesOverGaps);

  ResultCode BeginZone(const FsVolumeZone& zone);
  ResultCode Step(Window window, uint64_t bytes);
  ResultCode EndZone(const FsVolumeZone& zone);
  void Fill();
  // The recording has made its session current: a cancel could no longer undo it, so none is taken from now on.
  void MadeSessionCurrent() {
    cancellable_ = false;
    madeCurrent_ = true;
  }
  bool madeSessionCurrent() const { return madeCurrent_; }

 private:
  ResultCode Show(uint64_t position);

  std::optional<ProgressBar> bar_;  // none when there is nothing to record
  bool cancellable_ = true;
  bool madeCurrent_ = false;
  uint32_t origin_ = 0;  // all in sectors
  uint32_t range_ = 0;
  uint32_t granularity_ = 1;
  uint64_t position_ = 0;
  uint64_t bytesPerStep_ = 1;
  uint64_t bytesCounted_ = 0;  // since the last step
};

}  // namespace ko
