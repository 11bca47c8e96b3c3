#include "device/detect/track_param.h"

#include <algorithm>

#include "base/sector.h"
#include "device/detect/audio_file.h"
#include "device/detect/image_file.h"
#include "platform/message.h"

namespace ko {
namespace {

uint32_t PreGapOf(const CdtiChunk& track) { return track.preGap != 0 ? track.preGap.value() : kPreGapSectors; }
uint32_t PreGapInFile(const CdtiChunk& track) {
  return Has(track.flags, CdtiFlags::PreGapInFile) ? PreGapOf(track) : 0;
}

// Completes the record for a track of which the file accounts for `sectors`. Neither gap counts towards its length.
void DescribeTrack(const std::optional<CdtiChunk>& track, uint64_t sectors, koTrackParam& param) {
  param.Recognised = 1;
  param.PreGapLength = kPreGapSectors;
  param.TrackLength = Saturate<uint32_t>(sectors);
  if (!track) return;

  CopyBytes(AsMutableBytes(param.Isrc), TextBytes(TextOf(track->isrc)));
  param.PreGapLength = PreGapOf(*track);
  param.PreGapInFile = Has(track->flags, CdtiFlags::PreGapInFile);
  param.CopyProhibited = !Has(track->control, CdtiControl::CopyPermitted);
  param.PostGapLength = track->postGap;
  param.TrackLength = Remainder(param.TrackLength, PreGapInFile(*track) + param.PostGapLength);
  if (track->minimumLength != CdtiChunk::kNoMinimum) {
    param.TrackLength = std::max<uint32_t>(param.TrackLength, track->minimumLength);
  }
}

ResultCode DescribeAudio(TrackFile& file, koTrackParam& param) {
  AudioFileInfo info;
  const ResultCode verdict = imgd_eval_audio_file(file, info);
  KO_TRY(FirstFailure(file.readResult(), verdict));
  if (info.dataOffset > UINT32_MAX) return ResultCode::BadFile;

  param.DataOffset = static_cast<uint32_t>(info.dataOffset);
  param.SectorSize = kRawSectorSize;
  koAudioSource& audio = param.Source.Audio;
  audio.BigEndianSamples = info.bigEndian;
  audio.KeepChannelOrder = 1;
  audio.FrameCount = info.frames;
  if (info.track) {
    audio.PreEmphasis = Has(info.track->control, CdtiControl::PreEmphasis);
    audio.IndexCount = std::min<uint32_t>(info.track->indexCount, KO_MAX_TRACK_INDEXES);
    std::copy_n(info.track->indexes, audio.IndexCount, audio.IndexTable);
  }
  DescribeTrack(info.track, DivideRoundingUp(info.frames, kRawSectorSize / kAudioFrameSize), param);
  return ResultCode::Ok;
}

// A container holds the track, and may hold the beginning of its post-gap.
uint32_t MissingPostGap(const CdtiChunk& track, uint32_t sectors) {
  const uint32_t present = Remainder(Remainder(sectors, PreGapInFile(track)), track.minimumLength);
  return present <= track.postGap ? track.postGap - present : track.postGap.value();
}

RequestedKind KindOfTrackMode(uint32_t trackMode) {
  switch (trackMode) {
    case KO_TRACK_MODE_MODE1: return SectorKind::Mode1;
    case KO_TRACK_MODE_MODE2: return SectorKind::Mode2;
    default: return std::nullopt;
  }
}

const char* NameOfRequest(uint32_t trackMode) {
  switch (trackMode) {
    case KO_TRACK_MODE_MODE1: return "Mode 1";
    case KO_TRACK_MODE_MODE2: return "Mode 2";
    default: return "any mode";
  }
}

ResultCode DescribeImage(TrackFile& file, koTrackParam& param) {
  const std::optional<ImageFileInfo> info = imgd_eval_file(file, KindOfTrackMode(param.TrackMode));
  KO_TRY(file.readResult());
  if (!info) {
    MsgPrint(MsgSeverity::Error, MsgId::NotTrackImage, {file.path(), NameOfRequest(param.TrackMode)});
    return ResultCode::BadFile;
  }

  const ImageGeometry& geometry = info->volume.geometry;
  param.DataOffset = static_cast<uint32_t>(geometry.dataOffset);
  param.SectorSize = geometry.sectorSize;
  param.TrackMode = geometry.kind == SectorKind::Mode1 ? KO_TRACK_MODE_MODE1 : KO_TRACK_MODE_MODE2;
  koDataSource& data = param.Source.Data;
  data.FileSystems = info->volume.fileSystems;
  data.SectorCount = info->sectors;
  if (info->track) data.MissingSectors = MissingPostGap(*info->track, info->sectors);
  DescribeTrack(info->track, uint64_t{data.SectorCount} + data.MissingSectors, param);
  return ResultCode::Ok;
}

}  // namespace

ResultCode imgd_determine_track_param(const HostPath& path, koTrackParam& param) {
  const uint32_t structLength = param.StructLength;
  const uint32_t trackMode = param.TrackMode;
  FillBytes(AsMutableBytes(param));
  param.StructLength = structLength;
  param.TrackMode = trackMode;
  if (trackMode > KO_TRACK_MODE_BLOCK_8192) return ResultCode::BadParameter;

  TrackFile file(path);
  KO_TRY(file.Open());
  return trackMode == KO_TRACK_MODE_AUDIO ? DescribeAudio(file, param) : DescribeImage(file, param);
}

}  // namespace ko
