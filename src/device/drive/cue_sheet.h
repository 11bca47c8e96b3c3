// What a drive is told before it records a CD's session at once: the cue sheet (MMC-5 6.33) and the CD-Text.
#pragma once

#include "base/bytes.h"
#include "device/dev_session.h"

namespace ko {

// The R to W sub-channels of one sector.
inline constexpr uint32_t kSubChannelSize = 96;

// For a session that has been laid out. Every gap is declared as sent by the host.
ByteVector BuildCueSheet(const DevSessionParam& session, bool withCdText);

// The packs as they are recorded: six bits in each byte.
ByteVector ToSubChannelSymbols(const DevCdTextRequest& text);

// The mode of the gap that precedes a track's pre-gap.
SectorMode ModeOfGapBefore(const DevSessionParam& session, size_t index);

}  // namespace ko
