/*
 * Holds what image and disc tracks have in common: checking the caller's track parameters,
 * settling the length and matching the zone's format to the track. TakeParameters comes first,
 * because SettleTrackLength works on the copy it leaves in param_. Place later has the derived
 * class check the zone, then works out the item's size from the settled length and the zone's
 * sector size. Bad parameters are reported as a bad request, a zone that does not fit as an
 * internal error.
 */
#include "engine/copied_track.h"

#include <algorithm>
#include <optional>

#include "runtime/report.h"

namespace ko {
namespace {

// An empty result stands for a mode that cannot be copied. TakeParameters refuses it, so the later
// callers normally find a value.
std::optional<ZoneMode> ZoneModeOfTrack(const koTrackParam& param) {
  switch (param.TrackMode) {
    case KO_TRACK_MODE_AUDIO: return param.Source.Audio.PreEmphasis ? ZoneMode::AudioEmphasis : ZoneMode::Audio;
    case KO_TRACK_MODE_MODE1: return ZoneMode::Mode1;
    case KO_TRACK_MODE_MODE2: return ZoneMode::Xa;
    case KO_TRACK_MODE_BLOCK_512: return ZoneMode::Block512;
    case KO_TRACK_MODE_BLOCK_1024: return ZoneMode::Block1024;
    case KO_TRACK_MODE_BLOCK_2048: return ZoneMode::Block2048;
    case KO_TRACK_MODE_BLOCK_4096: return ZoneMode::Block4096;
    case KO_TRACK_MODE_BLOCK_8192: return ZoneMode::Block8192;
    default: return std::nullopt;
  }
}

// The size is that of a sector in the source, which for CD data may differ from the zone's. A Mode
// 1 track may come from sectors of 2,048, 2,336 or 2,352 bytes; audio and the block modes must
// match exactly.
bool IsSourceSectorSize(ZoneMode mode, uint32_t size) {
  const bool cdData = IsOneOf(size, kDataSectorSize, kMode2SectorSize, kRawSectorSize);
  if (mode == ZoneMode::Mode1) return cdData;
  if (mode == ZoneMode::Xa)
    return cdData || IsOneOf(size, kSubheaderSize + kDataSectorSize, kSubheaderSize + kForm2DataSize);
  return size == SectorModeSize(mode);
}

}  // namespace

ResultCode FsVolumeZoneCopy::RefuseParameter(const char* complaint) {
  ReportBadRequest(complaint);
  return ResultCode::BadParameter;
}

void FsVolumeZoneCopy::Reset() {
  param_ = {};
  includePreGap_ = includePostGap_ = false;
}

ResultCode FsVolumeZoneCopy::TakeParameters(const koTrackParam& param) {
  param_ = param;
  const std::optional<ZoneMode> mode = ZoneModeOfTrack(param_);
  if (!mode) return RefuseParameter("Illegal data mode in track parameters");
  // Zero means the natural size of the mode. It is filled in before the check, so later code finds
  // a real size.
  if (param_.SectorSize == 0) param_.SectorSize = SectorModeSize(*mode);
  if (!IsSourceSectorSize(*mode, param_.SectorSize)) {
    return RefuseParameter("Illegal sector size (or mode) in track parameters");
  }
  return ResultCode::Ok;
}

ResultCode FsVolumeZoneCopy::SettleTrackLength() {
  const koAudioSource& audio = param_.Source.Audio;
  const koDataSource& data = param_.Source.Data;
  // Counted in 64 bits, so that adding the missing part cannot overflow. Audio is rounded up to
  // whole sectors: with 4-byte frames, 588 frames fill one sector of 2,352 bytes and 589 need two.
  const uint64_t sourceLength =
      IsAudioTrack()
          ? DivideRoundingUp((uint64_t{audio.FrameCount} + audio.MissingFrames) * kAudioFrameSize, kRawSectorSize)
          : uint64_t{data.SectorCount} + data.MissingSectors;

  uint64_t length = param_.TrackLength;
  // The post-gap is taken out of the source's end. A source of 1,000 sectors with a post-gap of
  // 150 gives a length of 850; one of 100 sectors gives 0 instead of wrapping below zero.
  if (length == KO_LENGTH_FROM_FILE) length = sourceLength - std::min<uint64_t>(sourceLength, param_.PostGapLength);
  const uint64_t withPostGap = length + param_.PostGapLength;
  // Track and post-gap together must hold the whole source; a longer track is allowed. The upper
  // bound keeps the sum clear of the marker value and lets the length fit 32 bits again.
  if (withPostGap < sourceLength || withPostGap >= KO_LENGTH_FROM_FILE) {
    return RefuseParameter("Illegal track length specified in track parameters");
  }
  param_.TrackLength = static_cast<uint32_t>(length);
  return ResultCode::Ok;
}

ResultCode FsVolumeZoneCopy::GetCompatibleZoneMode(FsVolumeZone& zone) const {
  const std::optional<ZoneMode> mode = ZoneModeOfTrack(param_);
  if (!mode) {
    ReportInternalError("FsVolumeZoneCopy::GetCompatibleZoneMode()");
    return ResultCode::BadParameter;
  }
  const uint32_t size = SectorModeSize(*mode);
  return zone.ChangeMode({*mode, size, size, IsAudioTrack() ? uint32_t{sizeof(int16_t)} : 1});
}

ResultCode FsVolumeZoneCopy::CheckZoneFitsTrack(const char* complaint) const {
  // An unknown track mode gives an empty optional, which equals no zone mode, so it fails here
  // too.
  if (zone()->mode() == ZoneModeOfTrack(param_) && zone()->sectorSize() == SectorModeSize(zone()->mode())) {
    return ResultCode::Ok;
  }
  ReportInternalError(complaint);
  return ResultCode::BadRequest;
}

ResultCode FsVolumeZoneCopy::Place(Window) {
  // Must precede the size, which depends on the sector size of a zone that fits. A track of 1,000
  // sectors with an included post-gap of 150 takes 1,150 times that size.
  KO_TRY(CheckAndAdoptZoneMode());
  const uint64_t sectors = uint64_t{param_.TrackLength} + (includePostGap_ ? param_.PostGapLength : 0);
  ClearFlags(ZoneDataFlags::UserBytes);
  SetSize(sectors * zone()->sectorSize());
  return ResultCode::Ok;
}

}  // namespace ko
