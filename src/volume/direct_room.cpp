// Finding the room for a new directly recorded file, by a trial layout of the volume.
#include <algorithm>

#include "base/scope_exit.h"
#include "device/session_layout.h"
#include "engine/medium.h"
#include "platform/os.h"
#include "volume/direct_volume.h"

namespace ko {
namespace {

// Just in front of the UDF anchor.
constexpr DataPriority kBlockPriorityWithUdf = 49;

// The sectors that a sequential medium loses at the end of a track and at the start of the next.
struct TrackLoss {
  uint32_t runOut = 0;
  uint32_t runIn = 0;
};

TrackLoss TrackLossOf(MediumType type) {
  using enum MediumType;
  if (IsCd(type)) return {kCdRunOut, kPreGapSectors};
  if (IsOneOf(type, DvdR, DvdRw, DvdRDl)) return {.runOut = kDvdEccBlock};
  if (IsOneOf(type, DvdPlusR, DvdPlusRDl)) return {.runIn = kDvdEccBlock};
  return {};
}

// `start` and `end` are where the neighbouring items leave off; the reserves are taken from between them.
ResultCode FitFile(uint64_t start, uint32_t end, const FsVolumeZone& zone, VdrInfo& info) {
  if (IsSequential(info.mediumType)) {
    const TrackLoss loss = TrackLossOf(info.mediumType);
    info.headReserve = SaturatingSum(info.headReserve, loss.runOut + loss.runIn + info.blockingFactor);
    info.tailReserve = SaturatingSum(info.tailReserve, loss.runOut + info.blockingFactor);
  }
  start += info.headReserve;
  if (IsCd(info.mediumType)) {
    // The track in front of the file cannot be shorter.
    start =
        std::max<uint64_t>(start, zone.start() + kCdMinTrackLength + kCdRunOut + kPreGapSectors + info.blockingFactor);
  }
  end = Remainder(end, info.tailReserve);
  if (start >= end) return ResultCode::NoSpace;
  info.current.start = static_cast<uint32_t>(start);
  info.freeSectors = end - info.current.start;
  return ResultCode::Ok;
}

}  // namespace

ResultCode KoDirectVolume::VdrCheckVolume(Window /*window*/, uint32_t /*title*/, const koDirectRecParam& /*param*/,
                                          VdrInfo& /*info*/) {
  return ResultCode::BadRequest;
}

ResultCode KoDirectVolume::VdrCheckMedium(Window window) {
  KO_TRY(RefreshMedium(window));
  const MediumType type = GetMediaType();
  if (IsRecordableCd(type) && !Has(medium()->info().features, RecorderFeatures::Packets)) return ResultCode::Device;
  return IsSequential(type) || IsOverwritableDisc(type) ? ResultCode::Ok : ResultCode::WrongMedium;
}

uint32_t KoDirectVolume::GetEndOfFiles(Window window) const {
  // The capacity of a DVD-RW that is going to be formatted is already the smaller one.
  const MediumType type = medium()->GetMediaType();
  uint32_t kept = RoundUp(GetUdfEndSectors(), medium()->blockingFactor());
  if (IsRecordableCd(type)) kept += kCdRunOut;
  if (IsOneOf(type, MediumType::DvdR, MediumType::DvdRw)) kept += kDvdRwOverwriteLoss;
  return Remainder(medium()->GetCapacity(window), kept);
}

uint32_t KoDirectVolume::NewBlockSector() const {
  return udfFileSet() ? kBlockEndWithUdf - medium()->blockingFactor() : 0;
}

ResultCode KoDirectVolume::VdrFindRoom(const koDirectRecParam& param, const FilePlacement& placement,
                                       FunctionRef<ResultCode()> layOut, VdrInfo& info) {
  FsVolumeZone& zone = *GetDataZone();
  const uint32_t blockingFactor = medium()->blockingFactor();
  FsVolumeZoneSeparator blockMark;
  const uint64_t blockOffset = uint64_t{NewBlockSector()} * zone.sectorSize();
  blockMark.SetDataPriority(udfFileSet() ? kBlockPriorityWithUdf : 0);
  blockMark.SetWindow(blockOffset, blockOffset);
  KO_TRY(zone.AddData(blockMark));
  FsVolumeZoneSeparator fileMark;
  fileMark.SetDataPriority(placement.behind);
  KO_TRY(zone.AddData(fileMark));
  KO_TRY(layOut());

  // The markers have no size, and would hide what really follows.
  zone.DeletePriorityMarkers();
  const ScopeExit restoreMarkers([&] { SetPriorityMarkers(); });
  const FsVolumeZoneData* const behindBlock = zone.GetNextData(blockMark);
  const FsVolumeZoneData* const behindFile = zone.GetNextData(fileMark);
  if (!behindBlock || !behindFile || behindBlock->GetSectorAddress() < blockMark.GetSectorAddress() + blockingFactor) {
    return ResultCode::BadStructure;
  }

  const uint32_t unit = placement.alignToBlocks || IsSequential(GetMediaType()) ? blockingFactor : 1;
  const auto reserveOf = [&](uint64_t bytes) {
    return Saturate<uint32_t>(RoundUp(DivideRoundingUp(bytes, zone.userBytes()), unit));
  };
  info = {.time = CsGetSystemTimeAsFileTime(),
          .mediumType = GetMediaType(),
          .blockingFactor = blockingFactor,
          .sectorSize = medium()->info().blockSize,
          .headReserve = reserveOf(param.HeadReserve),
          .tailReserve = reserveOf(param.TailReserve),
          .moveThreshold = placement.moveThreshold,
          .current = {.title = placement.title, .fileType = param.FileType},
          .currentNumber = 1};
  return FitFile(RoundUp<uint64_t>(fileMark.GetSectorAddress(), unit), RoundDown(behindFile->GetSectorAddress(), unit),
                 zone, info);
}

}  // namespace ko
