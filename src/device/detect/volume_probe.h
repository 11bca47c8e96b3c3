// Finds the file system of a disc image, and through it the size, mode and place of the image's sectors.
#pragma once

#include <cstdint>
#include <optional>

#include "device/detect/track_file.h"
#include "device/sector_mode.h"

namespace ko {

// The kind of sector to look for; none for any.
using RequestedKind = std::optional<SectorKind>;

struct ImageGeometry {
  uint64_t dataOffset = 0;  // of sector 0
  uint32_t sectorSize = 0;
  SectorKind kind = SectorKind::None;
};

struct ImageVolume {
  ImageGeometry geometry;
  uint32_t fileSystems = 0;  // KO_FS_...; none for High Sierra and HFS
};

// Knows ISO 9660 (also CD-ROM XA and CD-Bridge), High Sierra, CD-I, UDF and Apple HFS, with or without a pre-gap in
// front. Finds only sectors of the requested kind.
std::optional<ImageVolume> imgd_eval_volume(TrackFile& file, RequestedKind requested);

}  // namespace ko
