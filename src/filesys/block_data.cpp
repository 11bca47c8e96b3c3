/*
 * Sizes a file-system item in whole sectors and lays its bytes, sector by sector, into the zone's
 * record buffer, which then goes out through SendRecData. The sizes come from the zone, so the
 * item must already be in one.
 */
#include "filesys/block_data.h"

#include <algorithm>

#include "base/numbers.h"
#include "base/sector.h"
#include "device/subheader.h"
#include "engine/zone.h"

namespace ko {

void Requeue(FsVolumeZoneData& item, DataPriority priority) {
  if (item.priority() == priority && item.zone()) item.zone()->InsertDataSorted(item);
  item.SetDataPriority(priority);
}

uint32_t BlockData::blockSize() const { return zone()->userBytes(); }

uint32_t BlockData::GetSectorCount() const {
  return static_cast<uint32_t>(DivideRoundingUp(GetRawSize(), zone()->sectorSize()));
}

ResultCode BlockData::Prepare() {
  SetUnit(zone()->sectorSize() > zone()->unit() ? zone()->sectorSize() : 0);
  return ResultCode::Ok;
}

void BlockData::SetSectorCount(uint32_t sectors) {
  ClearFlags(ZoneDataFlags::UserBytes);
  SetSize(uint64_t{sectors} * zone()->sectorSize());
}

void BlockData::SetDataSize(uint64_t userBytes) {
  SetFlags(ZoneDataFlags::UserBytes);
  SetSize(userBytes);
}

// The block count governs, not the bytes: with 2048-byte blocks, 5000 bytes in three blocks go out
// as 2048, 2048 and 904, and a fourth block would be all zeros.
ResultCode BlockData::SendBlocks(Window window, Bytes bytes, uint32_t blocks, Submode lastSubmode) const {
  const size_t sectorSize = zone()->sectorSize();
  const size_t subheaderSize = sectorSize == kMode2SectorSize ? kSubheaderSize : 0;
  MutableBytes buffer;
  KO_TRY(zone()->GetRecBuffer(buffer));
  while (blocks > 0) {
    const auto count = static_cast<uint32_t>(std::min<size_t>(blocks, buffer.size() / sectorSize));
    const MutableBytes sectors = buffer.first(count * sectorSize);
    // The buffer is used again in each round, and what it held would otherwise show behind a short
    // block.
    FillBytes(sectors);
    for (size_t offset = 0; offset < sectors.size(); offset += sectorSize) {
      const MutableBytes sector = sectors.subspan(offset, sectorSize);
      // `blocks` counts down here, across buffer loads, so that `lastSubmode` marks the last
      // sector of the whole call.
      CopyBytes(sector.first(subheaderSize), DataSubheader(0, --blocks == 0 ? lastSubmode : Submode::Data));
      bytes = bytes.subspan(CopyBytes(Slice(sector, subheaderSize, blockSize()), bytes));
    }
    KO_TRY(zone()->SendRecData(window, sectors));
  }
  return ResultCode::Ok;
}

ResultCode BlockData::SendContents(Window window, Bytes bytes, Submode lastSubmode) const {
  return SendBlocks(window, bytes, GetSectorCount(), lastSubmode);
}

}  // namespace ko
