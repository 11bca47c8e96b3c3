// Volumes of prepared files, and the discs they give as other people's readers see them.
#pragma once

#include <gmock/gmock.h>

#include "base/endian.h"
#include "base/sector.h"
#include "dvd/dvd_tools.h"
#include "support/host.h"
#include "support/message_log.h"
#include "support/temp_dir.h"

namespace ko::test {

inline constexpr size_t kSector = kDataSectorSize;

// Where the management tables have their addresses.
inline constexpr size_t kLastSectorField = 12;
inline constexpr size_t kMenuField = 192;
inline constexpr size_t kTitleField = 196;

inline uint32_t FieldOf(Bytes ifo, size_t offset) { return LoadAt<Be32>(ifo, offset).value(); }
inline void SetField(MutableBytes ifo, size_t offset, uint32_t value) { StoreAt(ifo, offset, Be32(value)); }

// Zeros behind the identifier.
inline ByteVector EmptyIfo(std::string_view identifier, size_t size) {
  ByteVector ifo(size);
  CopyBytes(ifo, TextBytes(identifier));
  return ifo;
}

class PreparedDisc : public testing::Test {
 protected:
  koFile Prepare(uint32_t type, Bytes contents) { return FileOf(dir.Write(Format("%d", ++files), contents), type); }

  // Objects each of whose sectors begins with its own name, as in "title 3".
  koFile Objects(uint32_t type, const char* name, uint32_t sectors) {
    ByteVector contents(sectors * kSector);
    for (uint32_t i = 0; i < sectors; ++i) {
      CopyBytes(Slice(MutableBytes(contents), i * kSector), TextBytes(Format("%s %u", name, i)));
    }
    return Prepare(type, contents);
  }

  ByteVector SectorsAt(uint64_t sector, uint32_t count = 1) const {
    return ReadFileBytes(image, sector * kSector, count * kSector);
  }

  std::string MarkerAt(uint64_t sector) const {
    const ByteVector bytes = SectorsAt(sector);
    return {bytes.begin(), std::ranges::find(bytes, 0)};
  }

  uint32_t VideoSector(const std::string& name) const { return UdfSectorOf(image, "/VIDEO_TS/" + name); }

  MessageLog messages;
  const TempDir dir;
  const std::string image = dir / "disc.iso";
  int files = 0;
};

}  // namespace ko::test
