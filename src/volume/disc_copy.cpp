// Recording the copy of a whole disc, session by session.
#include <algorithm>
#include <array>

#include "base/scope_exit.h"
#include "engine/medium.h"
#include "runtime/report.h"
#include "volume/data_image_volume.h"
#include "volume/track_source.h"

namespace ko {
namespace {

using Track = CopyDescriptorRecord::Track;

// Media of one family lay out their sessions alike.
enum class Family { Other, Cd, DvdMinus, DvdPlus, BluRay, HdDvd };

enum class Copyable { SingleTrack, SingleSession, Anything };

struct SpareAreaCapacity {
  uint32_t formatted;
  uint32_t raw;
};

// What formatting with spare areas leaves of a BD-RE: 8 cm and 12 cm, with one layer and with two.
constexpr std::array<SpareAreaCapacity, 4> kBdReCapacities{{
    {3'673'216, 3'804'288},
    {7'346'432, 7'608'576},
    {11'826'176, 12'219'392},
    {23'652'352, 24'438'784},
}};

Family FamilyOf(MediumType type) {
  using enum MediumType;
  if (IsCd(type)) return Family::Cd;
  if (IsOneOf(type, DvdRom, DvdR, DvdRw, DvdRDl)) return Family::DvdMinus;
  if (IsOneOf(type, DvdPlusR, DvdPlusRDl)) return Family::DvdPlus;
  if (IsOneOf(type, BdRom, BdR)) return Family::BluRay;
  return IsOneOf(type, HdDvdRom, HdDvdR) ? Family::HdDvd : Family::Other;
}

Copyable WhatCanBeCopied(Family source, Family target) {
  if (source == Family::Other || target == Family::Other) return Copyable::SingleTrack;
  if (source == target) return Copyable::Anything;
  if (source == Family::Cd || target == Family::Cd) return Copyable::SingleTrack;
  const auto isDvd = [](Family family) { return IsOneOf(family, Family::DvdMinus, Family::DvdPlus); };
  return isDvd(target) && !isDvd(source) ? Copyable::SingleTrack : Copyable::SingleSession;
}

bool IsOneDataTrack(const CopyDescriptorRecord& disc) {
  const auto* track = std::ranges::find_if(disc.tracks, [](const Track& entry) { return entry.session != 0; });
  return disc.trackCount == 1 && track != disc.tracks.end() &&
         (track->mode == KO_TRACK_MODE_MODE1 || track->mode == KO_TRACK_MODE_BLOCK_2048);
}

// A file system in a later session holds the addresses at which it was recorded.
ResultCode CheckDataKeepTheirPlace(const FsVolume& copy, const CopyDescriptorRecord& disc, uint32_t session) {
  for (const FsVolumeZone* zone = copy.GetFirstZone(); zone; zone = copy.GetNextZone(*zone)) {
    if (zone->trackNumber() >= disc.tracks.size()) continue;
    const Track& track = disc.tracks[zone->trackNumber()];
    if (track.session == session && track.mode != KO_TRACK_MODE_AUDIO && track.start != zone->start()) {
      return ReportFailure("A later session cannot be copied to the address at which it was recorded",
                           ResultCode::RecordingRefused);
    }
  }
  return ResultCode::Ok;
}

}  // namespace

ResultCode DataImageVolume::WriteTracksToDisc(Window window, const HostPath& basePath,
                                              const CopyDescriptorRecord& disc) {
  return RunAndUnmount(window,
                       [&] { return CopyDisc(window, ApiId::VolWriteTracksToDisc, disc, TrackFiles(basePath)); });
}

ResultCode DataImageVolume::WriteDiscToDisc(Window window, DevObject& source, const CopyDescriptorRecord& disc,
                                            const DevReadTracksParam& param) {
  return RunAndUnmount(window,
                       [&] { return CopyDisc(window, ApiId::VolWriteDiscToDisc, disc, TracksOfDisc(source, param)); });
}

ResultCode DataImageVolume::CopyDisc(Window window, ApiId function, const CopyDescriptorRecord& disc,
                                     const TrackSource& source) {
  KO_TRY(CheckTakesTracks(function));
  if (GetFirstZone()) return ReportBadRequest("Project is not in its initial state");

  const ScopeExit restore([this, ownParams = params()] {
    DeleteAllZones();
    trackNumberBase_.reset();
    copyNeedsAtOnce_ = false;
    Ignore(SetVolumeParams(ownParams));
  });
  KO_TRY(RefreshMedium(window));
  KO_TRY(CheckCopySource(disc));
  KO_TRY(PrepareCopyTarget(window, disc));
  KO_TRY(SetVolumeParams({.catalogNumber = disc.catalog}));
  KO_TRY(source.Check(disc));
  return CopySessions(window, disc, source);
}

ResultCode DataImageVolume::CheckCopySource(const CopyDescriptorRecord& disc) const {
  const MediumType target = medium()->GetMediaType();
  if (!IsSequential(target) && !HasOneTrackOnly(target)) return ResultCode::WrongMedium;
  if (IsSequential(target) && medium()->info().state != DiscState::Blank) return ResultCode::RecordingRefused;

  const Copyable copyable = WhatCanBeCopied(FamilyOf(MediumTypeFromApi(disc.mediaType)), FamilyOf(target));
  if (copyable == Copyable::SingleTrack) return IsOneDataTrack(disc) ? ResultCode::Ok : ResultCode::WrongMedium;
  if (std::ranges::none_of(disc.tracks, [](const Track& track) { return track.session > 1; })) return ResultCode::Ok;
  if (copyable == Copyable::SingleSession) return ResultCode::WrongMedium;
  // The layout would find out only when the first sessions have been recorded.
  return disc.capacity <= medium()->info().freeSectors ? ResultCode::Ok : ResultCode::NoSpace;
}

ResultCode DataImageVolume::PrepareCopyTarget(Window window, const CopyDescriptorRecord& disc) {
  const MediumType source = MediumTypeFromApi(disc.mediaType);
  copyNeedsAtOnce_ = IsCd(source) && disc.sessionCount > 1 && std::ranges::any_of(disc.tracks, [](const Track& track) {
                       return track.session > 1 && track.mode != KO_TRACK_MODE_AUDIO;
                     });

  // The copy of a disc with spare areas gets them too.
  if (source != MediumType::BdRe || GetMediaType() != MediumType::BdRe) return ResultCode::Ok;
  const uint32_t capacity = medium()->GetCapacity(window);
  const bool hasSpareAreas = std::ranges::any_of(kBdReCapacities, [&](const SpareAreaCapacity& known) {
    return disc.capacity == known.formatted && capacity == known.raw;
  });
  if (!hasSpareAreas) return ResultCode::Ok;
  medium()->GetDevice()->SetSpareAreas(true);
  medium()->SetFormatDisc(true);
  return RefreshMedium(window);
}

ResultCode DataImageVolume::CopySessions(Window window, const CopyDescriptorRecord& disc, const TrackSource& source) {
  const auto inSession = [&](size_t number, uint32_t session) {
    return number < disc.tracks.size() && disc.tracks[number].session == session;
  };
  auto number = static_cast<uint8_t>(std::ranges::find(disc.tracks, 1U, &Track::session) - disc.tracks.begin());
  if (!inSession(number, 1)) return ResultCode::BadParameter;

  for (uint32_t session = 1; inSession(number, session); ++session) {
    if (session > 1) Ignore(medium()->EndWrite(window));
    KO_TRY(ImportRecordedTracks(window));
    for (; inSession(number, session); ++number) {
      std::unique_ptr<FsVolumeZoneCopy> track;
      KO_TRY(source.MakeTrack(window, number, disc.tracks[number].mode, track));
      KO_TRY(InsertTrack(session == 1 ? number : 0, std::move(track)));
    }
    KO_TRY(RecordCopiedSession(window, disc, session, source.device()));
    DeleteAllZones();
  }
  return ResultCode::Ok;
}

ResultCode DataImageVolume::RecordCopiedSession(Window window, const CopyDescriptorRecord& disc, uint32_t session,
                                                DevObject* source) {
  const CloseMode last = disc.openSession ? CloseMode::LeaveOpen : CloseMode::CloseDisc;
  SetCloseMode(session < disc.sessionCount ? CloseMode::CloseSession : last);
  KO_TRY(Update(window, LayoutFor::Writing, nullptr));
  if (session > 1) KO_TRY(CheckDataKeepTheirPlace(*this, disc, session));
  if (format() == KO_FORMAT_TRACKS_CD && session == 1 && !disc.cdTextPacks.empty()) {
    KO_TRY(FsMapError(medium()->GetDevice()->WrSetSessionLiaRw(window, {.packs = disc.cdTextPacks})));
  }
  return WriteMedium(window, source);
}

void DataImageVolume::DeleteAllZones() {
  while (FsVolumeZone* zone = GetFirstZone()) delete zone;
}

}  // namespace ko
