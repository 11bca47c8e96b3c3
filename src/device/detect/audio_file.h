// Finds the samples of a WAVE or AIFF file.
#pragma once

#include <cstdint>
#include <optional>

#include "base/sector.h"
#include "device/detect/track_chunk.h"
#include "device/detect/track_file.h"

namespace ko {

struct AudioFileInfo {
  uint64_t dataOffset = 0;
  uint32_t frames = 0;
  bool bigEndian = false;
  std::optional<CdtiChunk> track;
};

// BadFile for another kind of file or a malformed one; AccessDenied for samples that a CD cannot hold.
ResultCode imgd_eval_audio_file(TrackFile& file, AudioFileInfo& info);

}  // namespace ko
