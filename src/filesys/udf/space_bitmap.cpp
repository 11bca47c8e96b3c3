#include "filesys/udf/space_bitmap.h"

#include <algorithm>

#include "base/numbers.h"
#include "engine/medium.h"
#include "engine/zone.h"
#include "filesys/udf/metadata_partition.h"
#include "filesys/udf/udf_volume.h"
#include "runtime/report.h"

namespace ko {
namespace {

constexpr uint32_t kBitsPerByte = 8;

uint64_t RecordedSizeOf(uint32_t bits) { return sizeof(SpaceBitmapDescriptor) + DivideRoundingUp(bits, kBitsPerByte); }

// Bit n is bit n % 8 of byte n / 8.
void SetBits(MutableBytes bitmap, uint32_t first, uint32_t end) {
  const auto setOne = [&](uint32_t bit) {
    bitmap[bit / kBitsPerByte] |= static_cast<uint8_t>(1 << bit % kBitsPerByte);
  };
  while (first < end && first % kBitsPerByte != 0) setOne(first++);
  while (first < end && end % kBitsPerByte != 0) setOne(--end);
  FillBytes(bitmap.subspan(first / kBitsPerByte, (end - first) / kBitsPerByte), UINT8_MAX);
}

}  // namespace

uint32_t UdfSBD::GetBitCount() const { return metadata_ ? metadata_->sectorCount() : volume_.GetPartitionLength(); }

// Calls `visit(first, end)` for the blocks between the items and behind the last.
template <class Visitor>
void UdfSBD::ForEachFreeRun(Visitor&& visit) const {
  const FsVolumeZone& items = metadata_ ? *volume_.zone()->metaZone() : *volume_.zone();
  const int64_t origin = metadata_ ? 0 : volume_.GetPartitionStart();
  const int64_t bits = GetBitCount();
  // What lies before the zone belongs to earlier sessions.
  int64_t known = std::max<int64_t>(items.start() - origin, 0);
  const auto freeUpTo = [&](int64_t block) {
    const int64_t end = std::min(block, bits);
    if (known < end) visit(static_cast<uint32_t>(known), static_cast<uint32_t>(end));
  };
  for (const FsVolumeZoneData* item = items.GetFirstData(); item; item = items.GetNextData(*item)) {
    freeUpTo(item->GetSectorAddress() - origin);
    const auto end = static_cast<int64_t>(items.start() + DivideRoundingUp(item->GetEndOffset(), items.sectorSize()));
    known = std::max(known, end - origin);
  }
  freeUpTo(bits);
}

uint32_t UdfSBD::CountFreeBlocks() const {
  uint32_t count = 0;
  if (size() != 0) ForEachFreeRun([&](uint32_t first, uint32_t end) { count += end - first; });
  return count;
}

ResultCode UdfSBD::GetExtent(LONG_AD& extent) const {
  extent = {};
  if (size() == 0) return ResultCode::Ok;
  KO_TRY(volume_.MapLsn2Lba(*this, extent));
  extent.length = GetSectorCount() * blockSize();
  return ResultCode::Ok;
}

ResultCode UdfSBD::Place(Window window) {
  SetDataSize(0);
  if (volume_.GetAccessType() != UdfAccessType::Overwritable) return ResultCode::Ok;
  // The end of the physical partition is not placed yet, so there is room for the whole medium.
  const uint32_t bits = metadata_ ? metadata_->sectorCount() : zone()->writeMedium()->GetCapacity(window);
  if (bits == kUnknownCapacity) return ResultCode::UnsupportedMedium;
  SetDataSize(RecordedSizeOf(bits));
  return ResultCode::Ok;
}

ResultCode UdfSBD::Write(Window window) {
  if (size() == 0) return ResultCode::Ok;
  LONG_AD extent;
  KO_TRY(GetExtent(extent));
  const uint32_t bits = GetBitCount();
  if (RecordedSizeOf(bits) > extent.length) {
    return ReportInternalError("Inconsistencies detected in UdfSBD::Command(WRITE)");
  }
  SpaceBitmapDescriptor descriptor{.tag = {}, .bitCount = bits, .byteCount = DivideRoundingUp(bits, kBitsPerByte)};
  volume_.MakeTag(AsMutableBytes(descriptor), descriptor.kTagId, extent.block);
  ByteVector bytes(RecordedSizeOf(bits));
  StoreAt(bytes, 0, descriptor);
  const MutableBytes bitmap = MutableBytes(bytes).subspan(sizeof(descriptor));
  ForEachFreeRun([&](uint32_t first, uint32_t end) { SetBits(bitmap, first, end); });
  return SendContents(window, bytes);
}

}  // namespace ko
