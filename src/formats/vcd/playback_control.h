// The play sequence descriptor: the lists by which a player moves between the menus and titles of a Video CD.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/bytes.h"

namespace ko {

// Offsets in the descriptor count this many bytes.
inline constexpr uint8_t kPsdOffsetUnit = 8;
inline constexpr uint16_t kNoPsdOffset = 0xFFFF;

struct TitlePlayback {
  uint32_t entries = 1;
  uint32_t waitSeconds = 0;  // after each play list; or KO_STILL_FOREVER
  bool repeat = false;
};

struct MenuPlayback {
  uint32_t title = 0;  // 0: the disc
  uint32_t firstSegment = 0;
};

struct PlaySequence {
  ByteVector bytes;
  std::vector<uint16_t> offsets;  // of the lists 1, 2, ...
};

// The disc's menu selects a title or its menu, and a title's menu one of its entries. `nextVolume` is the disc that the
// player asks for at the end, or 0.
PlaySequence BuildPlaySequence(std::span<const TitlePlayback> titles, std::span<const MenuPlayback> menus,
                               uint8_t nextVolume);

}  // namespace ko
