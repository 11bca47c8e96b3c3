/*
 * Hands out sector-sized pieces of the zone's send space and sends them on when no further sector
 * fits. Callers finish with Flush, or the sectors still in the space are not sent.
 */
#include "formats/vcd/sector_writer.h"

#include <utility>

#include "base/sector.h"

namespace ko {

Subheader RearSubheader(VideoCdFormat format, uint8_t fileNumber) {
  if (format.IsSuperVideoCd()) return {.submode = Submode::Form2};
  return {.fileNumber = fileNumber, .submode = kRealTimeForm2};
}

ResultCode SectorWriter::Next(MutableBytes& sector) {
  // This also holds before the first sector, when the space is empty and Flush has nothing to
  // send.
  if (space_.size() - used_ < kMode2SectorSize) {
    KO_TRY(Flush());
    KO_TRY(zone_.GetSendSpace(space_));
  }
  sector = space_.subspan(used_, kMode2SectorSize);
  used_ += kMode2SectorSize;
  return ResultCode::Ok;
}

ResultCode SectorWriter::Put(const Subheader& subheader, Bytes data) {
  MutableBytes sector;
  KO_TRY(Next(sector));
  StoreAt(sector, 0, SubheaderPair{subheader, subheader});
  const MutableBytes rest = sector.subspan(kSubheaderSize);
  FillBytes(rest.subspan(CopyBytes(rest, data)));
  return ResultCode::Ok;
}

ResultCode SectorWriter::PutEmpty(const Subheader& subheader, uint32_t count) {
  for (; count > 0; --count) KO_TRY(Put(subheader, {}));
  return ResultCode::Ok;
}

ResultCode SectorWriter::Flush() {
  // Both members are reset, so a second Flush sends nothing.
  const Bytes sectors = std::exchange(space_, {}).first(std::exchange(used_, 0));
  return sectors.empty() ? ResultCode::Ok : zone_.SendRecData(window_, sectors);
}

}  // namespace ko
