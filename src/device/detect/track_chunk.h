// The "cdti" chunk, in which a WAVE file or an image container says how its track lay on the disc.
#pragma once

#include <kodeon/volume.h>

#include <cstdint>
#include <string_view>

#include "base/endian.h"
#include "base/flags.h"
#include "device/sector_mode.h"

namespace ko {

// The Q sub-channel's control bits (ECMA-130 22.3.1).
enum class CdtiControl : uint8_t { PreEmphasis = 0x1, CopyPermitted = 0x2 };

enum class CdtiFlags : uint8_t { PreGapInFile = 0x1 };

struct CdtiChunk {
  static constexpr std::string_view kId = "cdti";
  static constexpr uint32_t kNoMinimum = UINT32_MAX;

  char catalogNumber[14];
  uint8_t reserved1[2];
  SectorMode mode;
  uint8_t indexCount;
  uint8_t reserved2[4];
  CdtiControl control;
  CdtiFlags flags;
  uint8_t reserved3[14];
  Le32 minimumLength;  // of the track, in sectors
  char isrc[13];
  uint8_t reserved4;
  Le16 preGap;  // 0: the standard one
  Le16 postGap;
  uint8_t reserved5[6];
  Le32 indexes[KO_MAX_TRACK_INDEXES];
};
static_assert(sizeof(CdtiChunk) == 458);

}  // namespace ko
