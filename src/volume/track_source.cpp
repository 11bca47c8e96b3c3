/*
 * Turns each track of a disc copy into a zone copy that the recording can read. Both sources first
 * fill a koTrackParam, TrackFiles by examining the track's file and TracksOfDisc by asking the
 * device, and then hand it to the matching FsVolumeZoneCopy. TrackFiles can check beforehand that
 * its files open. The sources keep references to the base path, the device and the read
 * parameters, so these must outlive them.
 */
#include "volume/track_source.h"

#include <algorithm>
#include <array>
#include <string>

#include "base/sector.h"
#include "device/detect/track_param.h"
#include "device/dev_object.h"
#include "runtime/report.h"

namespace ko {
namespace {

struct TrackForm {
  CopyTrackMode copyMode;
  uint32_t mode;
  uint32_t sectorSize;
};

// Searched by copy mode for a disc and by track mode for a file. The search for a file uses its
// result unchecked, so each mode that IsBlockTrack() accepts needs a row here.
constexpr std::array<TrackForm, 8> kTrackForms{{
    {CopyTrackMode::Audio, KO_TRACK_MODE_AUDIO, kRawSectorSize},
    {CopyTrackMode::Mode1, KO_TRACK_MODE_MODE1, kDataSectorSize},
    {CopyTrackMode::Mode2, KO_TRACK_MODE_MODE2, kMode2SectorSize},
    {CopyTrackMode::Block512, KO_TRACK_MODE_BLOCK_512, 512},
    {CopyTrackMode::Block1024, KO_TRACK_MODE_BLOCK_1024, 1024},
    {CopyTrackMode::Block2048, KO_TRACK_MODE_BLOCK_2048, 2048},
    {CopyTrackMode::Block4096, KO_TRACK_MODE_BLOCK_4096, 4096},
    {CopyTrackMode::Block8192, KO_TRACK_MODE_BLOCK_8192, 8192},
}};

bool IsBlockTrack(uint32_t mode) { return mode >= KO_TRACK_MODE_BLOCK_2048 && mode <= KO_TRACK_MODE_BLOCK_8192; }

ResultCode GetTrackParam(const HostPath& path, uint32_t mode, koTrackParam& param) {
  param = {};
  param.StructLength = sizeof(param);
  // The field goes in as the expected mode and comes back as the one found. For modes above
  // KO_TRACK_MODE_MODE2 it goes in as 0.
  param.TrackMode = mode <= KO_TRACK_MODE_MODE2 ? mode : 0;
  KO_TRY(imgd_determine_track_param(path, param));
  if (param.TrackMode == mode || !IsBlockTrack(param.TrackMode)) return ResultCode::Ok;

  // Reached only when a block mode other than the requested one was found. It passes if the sector
  // size fits its row: BLOCK_4096 with 4096 bytes does, with 2048 it does not.
  if (param.SectorSize != std::ranges::find(kTrackForms, param.TrackMode, &TrackForm::mode)->sectorSize) {
    ReportBadRequest("Sector size mismatch in KoVolume::GetTrackParam(F)");
    return ResultCode::BadParameter;
  }
  return ResultCode::Ok;
}

ResultCode GetTrackParam(Window window, DevObject& device, uint8_t number, koTrackParam& param) {
  DevCopyTrackInfo track;
  const ResultCode described = device.CopyGetTrackInfo(window, number, track);
  // Only this refusal gets a message of its own here; every failure, this one included, is then
  // returned by KO_TRY.
  if (described == ResultCode::BadRequest) {
    ReportMessage("Track " + std::to_string(number) +
                  " of the source disc cannot be copied: its device does not read tracks for a copy (an image "
                  "recorder reads none)");
  }
  KO_TRY(described);
  const auto* form = std::ranges::find(kTrackForms, track.mode, &TrackForm::copyMode);
  if (form == kTrackForms.end()) return ResultCode::UnsupportedMedium;

  param = {};
  param.StructLength = sizeof(param);
  param.Recognised = 1;
  param.TrackMode = form->mode;
  param.SectorSize = form->sectorSize;
  param.PreGapLength = track.preGap;
  param.TrackLength = track.length;
  param.PostGapLength = track.postGap;
  param.CopyProhibited = !Has(track.control, TrackControl::CopyPermitted);
  CopyText(param.Isrc, track.isrc);
  if (form->mode == KO_TRACK_MODE_AUDIO) {
    param.Source.Audio.KeepChannelOrder = 1;
    param.Source.Audio.PreEmphasis = Has(track.control, TrackControl::Emphasis);
    // Sectors become sample frames: with raw sectors of 2352 bytes and frames of 4, each sector
    // gives 588, so 10 sectors give 5880.
    param.Source.Audio.FrameCount = track.length * (kRawSectorSize / kAudioFrameSize);
  } else {
    param.Source.Data.SectorCount = track.length + track.postGap;
  }
  return ResultCode::Ok;
}

}  // namespace

HostPath TrackFiles::PathOf(uint32_t number, uint32_t mode) const {
  return TrackFilePath(basePath_, number, mode == KO_TRACK_MODE_AUDIO);
}

ResultCode TrackFiles::Check(const CopyDescriptorRecord& disc) const {
  for (uint32_t number = 0; number < disc.tracks.size(); ++number) {
    // The index is the track number, and entries without a session have no file to look for.
    if (disc.tracks[number].session == 0) continue;
    const HostPath path = PathOf(number, disc.tracks[number].mode);
    if (!path.Fits()) {
      ReportFileNames(path);
      return ResultCode::NameTooLong;
    }
    File file;
    KO_TRY(CheckFile(file.Open(path), MsgId::FileOpen, path));
    // Opening is the whole test, so a failed close does not fail the check.
    Ignore(CheckFile(file.Close(), MsgId::FileClose, path));
  }
  return ResultCode::Ok;
}

ResultCode TrackFiles::MakeTrack(Window /*window*/, uint8_t number, uint32_t mode,
                                 std::unique_ptr<FsVolumeZoneCopy>& track) const {
  const HostPath path = PathOf(number, mode);
  koTrackParam param{};
  KO_TRY(GetTrackParam(path, mode, param));
  auto image = std::make_unique<FsVolumeZoneImage>();
  KO_TRY(image->SetTrackParameters(path, param));
  track = std::move(image);
  return ResultCode::Ok;
}

ResultCode TracksOfDisc::MakeTrack(Window window, uint8_t number, uint32_t /*mode*/,
                                   std::unique_ptr<FsVolumeZoneCopy>& track) const {
  koTrackParam param{};
  KO_TRY(GetTrackParam(window, device_, number, param));
  // A copy, because the selection is narrowed to this one track while read_ is shared by all
  // calls.
  DevReadTracksParam read = read_;
  read.selection = TrackSelection::Only(number);
  auto onDisc = std::make_unique<FsVolumeZoneDisc>();
  KO_TRY(onDisc->SetTrackParameters(param, read));
  track = std::move(onDisc);
  return ResultCode::Ok;
}

}  // namespace ko
