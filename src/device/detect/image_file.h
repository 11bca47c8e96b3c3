// Finds the sectors of a disc image: bare, in one of our RIFF containers, or with the footer of a single-track NRG
// file.
#pragma once

#include <cstdint>
#include <optional>

#include "device/detect/track_chunk.h"
#include "device/detect/volume_probe.h"

namespace ko {

// What stands in front of the sectors in a container. The form "imgd" states their size, "imgh" takes the whole file.
struct ImageContainerHeader {
  FormHeader<Le32> riff;
  ChunkHeader<Le32> trackHeader;
  CdtiChunk track;
  uint8_t filler[538];
  ChunkHeader<Le32> data;
};
static_assert(sizeof(ImageContainerHeader) == 1024);

struct ImageFileInfo {
  ImageVolume volume;
  uint32_t sectors = 0;
  std::optional<CdtiChunk> track;  // a container's
};

std::optional<ImageFileInfo> imgd_eval_file(TrackFile& file, RequestedKind requested);

}  // namespace ko
