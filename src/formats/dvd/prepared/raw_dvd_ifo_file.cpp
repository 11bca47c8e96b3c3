#include "formats/dvd/prepared/raw_dvd_ifo_file.h"

#include <algorithm>

#include "formats/dvd/base_av_dvd_volume.h"
#include "formats/dvd/prepared/raw_av_dvd_obj_set.h"
#include "formats/source_file.h"
#include "platform/memory_poison.h"

namespace ko {

ResultCode RawDvdIfoFile::AssignFile(const koFile& file) {
  SourceFile source;
  KO_TRY(source.Open(HostPath(TextOf(file.Path))));
  if (source.size() > UINT32_MAX) return ReportPreparedFileTooLarge();
  uint64_t recordedSize = source.size();
  KO_TRY(AdjustSize(recordedSize));

  path_ = source.path();
  sourceSize_ = source.size();
  SetSize(recordedSize);
  backup_.SetSize(recordedSize);
  return ResultCode::Ok;
}

ResultCode RawDvdIfoFile::ReadSource(uint64_t offset, MutableBytes buffer) const {
  const MutableBytes data = Slice(buffer, 0, sourceSize_ - std::min(offset, sourceSize_));
  FillBytes(buffer.subspan(data.size()));
  if (data.empty()) return ResultCode::Ok;
  SourceFile source;
  KO_TRY(source.Open(path_));
  return source.ReadExactly(offset, data);
}

uint32_t RawDvdIfoFile::LastSectorOf(const VideoDvdFile& file) {
  return file.GetSectorAddress() + Remainder(file.GetSectorCount(), 1);
}

ResultCode RawDvdIfoFile::Place(Window /*window*/) {
  if (volume().dvdOptions().alignToBlocks) MoveToBlockBoundary();
  return ResultCode::Ok;
}

// One damaged ECC block must not take both copies.
ResultCode RawDvdIfoFile::Backup::Place(Window /*window*/) {
  const uint32_t blockingFactor = zone()->GetBlockingFactor();
  const bool sharesBlock = GetSectorAddress() / blockingFactor == LastSectorOf(ifo_) / blockingFactor;
  if (sharesBlock || volume().dvdOptions().alignToBlocks) MoveToBlockBoundary();
  return ResultCode::Ok;
}

ResultCode RawDvdIfoFile::WriteFromSource(Window window, FsVolumeZone& zone) const {
  for (uint64_t offset = 0; offset < size(); offset += kRecBufferSize) {
    MutableBytes space;
    KO_TRY(zone.GetSendSpace(space));
    const MutableBytes contents = Slice(space, 0, size() - offset);
    const MutableBytes sectors = space.first(RoundUp(contents.size(), kDataSectorSize));
    KO_TRY(ReadSource(offset, contents));
    FillBytes(sectors.subspan(contents.size()));
    if (offset == 0 && volume().dvdOptions().patchIfoFiles) {
      // The file's own bytes, and nothing of the space behind them.
      const MutableBytes ifo = Slice(contents, 0, sourceSize_);
      PoisonUnfilled(space.subspan(ifo.size()));
      UpdateIfo(ifo);
      MarkFilled(space.subspan(ifo.size()));
    }
    KO_TRY(zone.SendRecData(window, sectors));
  }
  return ResultCode::Ok;
}

}  // namespace ko
