// What is known of a directly recorded file, and the information block that says so on the medium.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/bytes.h"
#include "base/file_time.h"
#include "engine/zone_data.h"
#include "runtime/medium_type.h"

namespace ko {

inline constexpr uint32_t kMaxFileSections = 50;

// One recording. Addresses and lengths count sectors.
struct VdrSection {
  uint32_t title = 0;
  uint32_t fileType = 0;
  uint32_t start = 0;
  uint32_t length = 0;

  uint32_t end() const { return start + length; }
};

struct VdrInfo {
  FileTime time = 0;  // when the first section was begun
  MediumType mediumType = MediumType::Unknown;
  uint32_t blockingFactor = 0;
  uint32_t sectorSize = 0;
  uint32_t freeSectors = 0;  // behind the file's end
  uint32_t headReserve = 0;
  uint32_t tailReserve = 0;
  bool dirty = false;  // the last section was not ended, or one of its writes failed
  // The volume's items from this priority on go behind the file.
  DataPriority moveThreshold = kDefaultPriority;
  std::vector<VdrSection> sections{};

  // Not on the medium: the section that is being recorded or comes next, and its number (0 when none can follow).
  VdrSection current{};
  uint32_t currentNumber = 0;
};

// What a block must agree with.
struct VdrLimits {
  uint32_t sectorSize;
  uint32_t blockingFactor;
  uint32_t firstSector;  // where the file may begin
  uint32_t endSector;
};

// Fills a sector of at least 2,048 bytes.
void VdrBuildInfo(const VdrInfo& info, MutableBytes sector);
// Nothing for a foreign sector, and, with a message, for a block that is damaged or beyond the limits.
std::optional<VdrInfo> VdrParseInfo(Bytes sector, const VdrLimits& limits);

}  // namespace ko
