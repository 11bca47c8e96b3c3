// What a layout tells about space, time and tracks. The caller marks the figures it wants.
#pragma once

#include <cstdint>
#include <vector>

#include "device/sector_mode.h"

namespace ko {

struct SpaceRecord {
  struct Track {
    uint32_t number;
    uint32_t session;
    SectorMode mode;
    uint32_t start;
    uint32_t length;
  };

  bool wantUsed = false;
  bool wantFree = false;
  bool wantTime = false;
  bool wantTracks = false;

  uint32_t capacity = 0;  // of the medium; always filled

  // wantUsed
  uint32_t endSector = 0;  // behind the last zone
  uint32_t sectorsToWrite = 0;

  // wantFree
  uint32_t freeSectors = 0;

  // wantTime
  uint32_t seconds = 0;

  // wantTracks: those on the medium, then those of the new session
  uint32_t sessionCount = 0;
  std::vector<Track> tracks;

  void ClearFigures() {
    capacity = endSector = sectorsToWrite = freeSectors = seconds = sessionCount = 0;
    tracks.clear();
  }
};

}  // namespace ko
