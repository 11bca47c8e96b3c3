// Makes a program stream of a video elementary stream that holds one picture: a pack with the system header, the packs
// of the picture, and a sector with the end code.
#pragma once

#include <cstdint>

#include "formats/vcd/sector_writer.h"
#include "formats/vcd/stream_analysis.h"

namespace ko {

// Without the end sector.
uint32_t CountStillPacks(uint64_t streamSize, mpeg::Version version);

// Writes info.packs + 1 sectors.
ResultCode WriteStill(mpeg::StreamReader& stream, const StreamInfo& info, uint8_t fileNumber, SectorWriter& writer);

}  // namespace ko
