#include "device/detect/image_file.h"

#include "base/sector.h"
#include "device/sector_mode.h"

namespace ko {
namespace {

struct NrgFooter {
  FourCc id;
  Be32 chunksOffsetHigh;
  Be32 chunksOffset;
};

constexpr uint32_t kNrgSingleTrackChunkSize = 32;

bool CanBeInContainer(SectorMode mode) {
  return (mode >= SectorMode::Mode1 && mode <= SectorMode::Mode2Raw) || mode == SectorMode::Block2048;
}

// A container's track kinds are sector modes but for one: its kind 3 holds Mode 2 sectors of 2,336 bytes, as kind 6
// does, and never the 2,332 of the subheader and a Form 2 payload alone.
SectorMode ModeOfContainer(SectorMode kind) { return kind == SectorMode::XaForm2 ? SectorMode::Xa : kind; }

// Where a container's sectors end; none for any other file.
std::optional<uint64_t> imgd_eval_container(TrackFile& file, ImageFileInfo& info) {
  const auto header = file.Load<ImageContainerHeader>(0);
  if (!header || header->riff.chunk.id != "RIFF" || (header->riff.form != "imgd" && header->riff.form != "imgh") ||
      header->trackHeader.id != CdtiChunk::kId || header->trackHeader.size != sizeof(CdtiChunk)) {
    return std::nullopt;
  }
  const uint64_t end = header->riff.form == "imgd" ? sizeof *header + uint64_t{header->data.size} : file.size();
  const SectorMode mode = ModeOfContainer(header->track.mode);
  if (end > file.size() || !CanBeInContainer(mode)) return std::nullopt;
  info.volume.geometry = {sizeof *header, SectorModeSize(mode), SectorModeKind(mode)};
  info.track = header->track;
  info.track->mode = mode;
  return end;
}

// Where the sectors of a single-track NRG file (version 2) end; none for any other file.
std::optional<uint64_t> file_search_check_trailer(TrackFile& file, uint32_t sectorSize) {
  const auto footer = file.Load<NrgFooter>(file.size() - sizeof(NrgFooter));
  if (!footer || footer->id != "NER5" || uint64_t{footer->chunksOffset} + sectorSize < file.size()) return std::nullopt;
  const auto chunk = file.Load<ChunkHeader<Be32>>(footer->chunksOffset);
  if (!chunk || (chunk->id != "CUEX" && chunk->id != "ETN2") || chunk->size > kNrgSingleTrackChunkSize)
    return std::nullopt;
  return footer->chunksOffset;
}

}  // namespace

std::optional<ImageFileInfo> imgd_eval_file(TrackFile& file, RequestedKind requested) {
  const std::optional<ImageVolume> volume = imgd_eval_volume(file, requested);
  ImageFileInfo info;
  if (volume) info.volume = *volume;
  const ImageGeometry& geometry = info.volume.geometry;

  std::optional<uint64_t> end = imgd_eval_container(file, info);
  if (!end && volume) {
    end = file.size() % geometry.sectorSize == 0 ? file.size() : file_search_check_trailer(file, geometry.sectorSize);
  }
  if (!end || *end < geometry.dataOffset) return std::nullopt;

  const uint64_t sectors = (*end - geometry.dataOffset) / geometry.sectorSize;
  if (sectors > UINT32_MAX) return std::nullopt;
  info.sectors = static_cast<uint32_t>(sectors);
  return info;
}

}  // namespace ko
