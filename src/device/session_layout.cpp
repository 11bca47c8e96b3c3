#include "device/session_layout.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "device/cd_layout.h"

namespace ko {
namespace {

using enum MediumType;

constexpr uint32_t kCdRunIn = 5;  // the link block and four run-in blocks

constexpr uint32_t kDvdMinusLeadIn = 53'344;
constexpr uint32_t kDvdPlusLeadIn = 53'120;
constexpr uint32_t kDvdPlusIntro = 1024;  // and as much for the closure of a session
constexpr uint32_t kDvdPlusLeadOut = 5120;
constexpr uint32_t kBorderIn = 96;

// On DVD-R the length of a border depends on how far out it lies.
constexpr uint32_t kEarliestBorder = 65'280;
constexpr uint32_t kMiddleBorderZone = 534'016;
constexpr uint32_t kOuterBorderZone = 1'267'456;
constexpr uint32_t kInnerLeadOut = 0x25000;
constexpr uint32_t kOuterLeadOut = 0x2E000;

uint32_t BorderLength(uint32_t end, bool first) {
  if (end < kMiddleBorderZone) return first ? 28'672 : 6144;
  if (end < kOuterBorderZone) return first ? 37'888 : 7680;
  return first ? 47'104 : 9728;
}

bool IsDvdMinus(MediumType type) { return IsOneOf(type, DvdR, DvdRw, DvdRDl, DvdRwDl); }
bool IsDvdPlusR(MediumType type) { return IsOneOf(type, DvdPlusR, DvdPlusRDl); }
bool IsDvdWithSessions(MediumType type) { return type == DvdRom || IsDvdMinus(type) || IsDvdPlusR(type); }
bool IsInFirstSession(const DevMediumInfo& info) { return info.sessions < 2; }

bool NamesExistingTrack(const DevMediumInfo& info, const DevSessionParam& session) {
  return !session.tracks.empty() && session.tracks.front().number <= info.lastTrack;
}

// ---- DVD and BD

// These media have no gaps: all that follows a track becomes part of it, but for the link that the device writes.
void FoldGapsIntoLength(DevSessionTrack& track, uint32_t link) {
  if (track.gapBefore != 0 || track.preGap != 0) track.changes |= LayoutChanges::PreGap;
  track.gapBefore = track.preGap = 0;
  track.flags &= ~SessionTrackFlags::PreGapWritten;

  uint32_t postGap = SaturatingSum(std::exchange(track.postGap, 0), std::exchange(track.runOut, 0));
  if (track.length == 0) {
    track.length = 1;
    postGap = Remainder(postGap, 1);
  }
  track.length = SaturatingSum(track.length, Remainder(postGap, link));
}

// Returns the end of the session.
uint32_t PlaceInEccBlocks(const DevMediumInfo& info, DevSessionParam& session, uint32_t link, uint32_t lastLink) {
  uint64_t address = info.nextWritable;
  for (DevSessionTrack& track : session.tracks) {
    FoldGapsIntoLength(track, link);
    track.start = Saturate<uint32_t>(address);
    const bool last = &track == &session.tracks.back();
    address = RoundUp(address + track.length + (last ? lastLink : link), BlockingFactorOf(info));
  }
  session.size = Saturate<uint32_t>(address - info.nextWritable);
  session.room = info.freeSectors;
  return Saturate<uint32_t>(address);
}

void LayOutDvdPlusSession(const DevMediumInfo& info, DevSessionParam& session) {
  session.recordingMode = RecordingMode::TrackAtOnce;
  PlaceInEccBlocks(info, session, kDvdEccBlock, 0);
  session.leadIn = IsInFirstSession(info) ? kDvdPlusLeadIn : kDvdPlusIntro;
  session.leadOut = ClosesDisc(session.closeType) ? kDvdPlusLeadOut : kDvdPlusIntro;
}

void LayOutDiscAtOnce(const DevMediumInfo& info, DevSessionParam& session) {
  const uint32_t end = PlaceInEccBlocks(info, session, 0, 0);
  session.leadIn = kDvdMinusLeadIn;
  session.leadOut = Remainder(kMiddleBorderZone, end) + (end >= kOuterBorderZone ? kOuterLeadOut : kInnerLeadOut);
}

void LayOutBorderedArea(const DevMediumInfo& info, DevSessionParam& session) {
  const uint32_t end = PlaceInEccBlocks(info, session, kDvdEccBlock, kDvdEccBlock);
  if (!info.hasTracks()) session.room = Remainder(session.room, kDvdIncrementalLoss);

  const bool first = IsInFirstSession(info);
  const uint32_t border = BorderLength(end, first);
  const uint32_t bordersPerLeadOut = first ? 4 : 20;
  session.leadIn = first ? kDvdMinusLeadIn : kBorderIn;
  session.leadOut = ClosesDisc(session.closeType) ? border * bordersPerLeadOut : border - kBorderIn;
  session.leadOut += Remainder(kEarliestBorder, end);
}

void LayOutDvdSession(const DevMediumInfo& info, DevSessionParam& session) {
  if (IsDvdPlusR(info.type)) {
    LayOutDvdPlusSession(info, session);
  } else if (session.atOnce()) {
    LayOutDiscAtOnce(info, session);
  } else {
    LayOutBorderedArea(info, session);
  }
}

void LayOutBdSession(const DevMediumInfo& info, DevSessionParam& session) {
  session.recordingMode = RecordingMode::TrackAtOnce;
  if (Has(info.capabilities, MediumCapabilities::TrackQuery) && session.closeType != CloseType::None) {
    session.closeType = CloseType::Disc;
  }
  PlaceInEccBlocks(info, session, 0, 0);
  session.leadIn = session.leadOut = 0;
}

// ---- The checks of a request

bool IsIsrc(std::string_view text) {
  constexpr size_t kOwnerLength = 5;  // country and registrant; year and serial number follow
  return text.size() == kIsrcLength && IsDigits(text.substr(kOwnerLength)) &&
         text.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string_view::npos;
}

bool HasGoodIndexPoints(const DevSessionTrack& track) {
  const std::vector<uint32_t>& points = track.indexPoints;
  return points.empty() || (points.size() <= kMaxIndexPoints && points.back() < track.length &&
                            std::adjacent_find(points.begin(), points.end(), std::greater_equal()) == points.end());
}

bool CanRecordAtOnce(const DevMedium& medium, const DevSessionParam& session) {
  const DevMediumInfo& info = medium.info;
  if (!Has(info.driveFlags, DriveFlags::SessionAtOnce) || session.closeType == CloseType::None) return false;
  if (session.tracks.empty() || session.firstTrack <= info.lastTrack || medium.HasTrackInOpenSession()) return false;
  if (!IsCd(info.type) && (info.hasTracks() || session.tracks.size() > 1 || IsBluRay(info.type))) return false;

  const bool multiSession = info.hasTracks() || session.closeType == CloseType::Session;
  if (multiSession && !Has(info.driveFlags, DriveFlags::MultiSessionAtOnce)) return false;
  return std::all_of(session.tracks.begin(), session.tracks.end(), [&](const DevSessionTrack& track) {
    return Allows(info.sessionAtOnceModes, track.mode) && !Has(track.flags, SessionTrackFlags::OpenedByCaller);
  });
}

DevStatus CheckHeader(const DevMediumInfo& info, DevSessionParam& session) {
  if (!IsCd(info.type) && session.format == SessionFormat::Automatic) session.format = SessionFormat::Data;
  const bool formatFits = IsCd(info.type) ? IsKnown(session.format) : session.format == SessionFormat::Data;
  if (!formatFits || session.closeType > CloseType::DiscCompatible) return DevStatus::BadParameter;

  const size_t firstTrack = session.firstTrack != 0 ? session.firstTrack : info.lastTrack + 1U;
  if (firstTrack + session.tracks.size() > kMaxTracks + 1U) return DevStatus::NoSpace;
  session.firstTrack = static_cast<uint8_t>(firstTrack);

  const std::string& catalog = session.catalogNumber;
  if (!catalog.empty() && (catalog.size() != kCatalogNumberLength || !IsDigits(catalog))) {
    return DevStatus::BadParameter;
  }
  return DevStatus::Ok;
}

void DropWhatCannotBeRecorded(const DevMediumInfo& info, DevSessionTrack& track) {
  using Flags = SessionTrackFlags;
  if (!Has(info.driveFlags, DriveFlags::CopyBit)) SetFlag(track.flags, Flags::CopyProtected, IsCd(info.type));
  if (!Has(info.driveFlags, DriveFlags::SerialCopyManagement)) track.flags &= ~Flags::SerialCopyManagement;
  if (!Has(info.driveFlags, DriveFlags::IndexPoints)) track.indexPoints.clear();
  if (info.type != BdR) track.flags &= ~Flags::NoSpareAreas;
}

DevStatus CheckTrack(const DevMediumInfo& info, bool atOnce, DevSessionTrack& track) {
  using Flags = SessionTrackFlags;
  DropWhatCannotBeRecorded(info, track);
  if (!atOnce && !Allows(info.trackAtOnceModes, track.mode)) return DevStatus::BadParameter;

  const bool packetMode = CanBeWrittenInPackets(track.mode);
  if (!atOnce && !IsCd(info.type) && packetMode && SectorModeKind(track.mode) == SectorKind::Mode1) {
    track.flags |= Flags::Incremental;
  }
  if (!packetMode && Has(track.flags, Flags::Incremental | Flags::OpenedByCaller)) return DevStatus::BadParameter;
  if (Has(track.flags, Flags::OpenedByCaller) && !info.CanWriteIncrementally()) return DevStatus::BadParameter;
  if (!HasGoodIndexPoints(track)) return DevStatus::BadParameter;
  if (IsCd(info.type) && !track.isrc.empty() && !IsIsrc(track.isrc)) return DevStatus::BadParameter;
  return DevStatus::Ok;
}

void PresetLeadInAndOut(const DevMediumInfo& info, DevSessionParam& session) {
  session.leadIn = session.leadOut = 0;
  if (IsCd(info.type)) {
    session.leadIn = kCdLeadIn;
    session.leadOut = CdLeadOut(IsInFirstSession(info));
  } else if (IsDvdWithSessions(info.type)) {
    session.leadIn = IsDvdPlusR(info.type) ? kDvdPlusLeadIn : kDvdMinusLeadIn;
  }
}

// A CD goes on in the mode of its last data track.
SectorMode NextDataMode(const DevMedium& medium) {
  if (!IsCd(medium.info.type)) return BlockModeOfSize(medium.info.blockSize);
  for (uint32_t number = medium.info.lastTrack; medium.info.HasTrack(number); --number) {
    const DevTrackEntry& track = medium.tracks[number];
    if (track.state == TrackState::Reserved || !Has(track.control, TrackControl::Data)) continue;
    return SectorModeKind(track.mode) == SectorKind::Mode2 ? SectorMode::Xa : SectorMode::Mode1;
  }
  return SectorMode::Mode1;
}

}  // namespace

LinkSizes LinkSizesOf(MediumType type) {
  if (IsCd(type)) return {.runIn = kCdRunIn, .runOut = kCdRunOut};
  return {.runIn = 0, .runOut = IsDvdMinus(type) ? kDvdEccBlock : 0};
}

uint32_t BlockingFactorOf(const DevMediumInfo& info) {
  if (IsDvd(info.type)) return kDvdEccBlock;
  if (IsBluRay(info.type) || IsOneOf(info.type, HdDvdRom, HdDvdR, HdDvdRw)) return kBdEccBlock;
  if (IsOneOf(info.type, Worm512, Mo512) && info.blockSize != 0) return 64 * kKiB / info.blockSize;
  return 1;
}

uint32_t SessionGap(MediumType type, uint32_t end, bool first) {
  if (IsCd(type)) return CdLeadOut(first) + kCdLeadIn;
  if (IsDvdMinus(type)) return Remainder(kEarliestBorder, end) + BorderLength(end, first);
  return IsDvdPlusR(type) ? 2 * kDvdPlusIntro : 0;
}

uint32_t DistanceToNextTrack(MediumType type) {
  if (IsOneOf(type, DvdPlusR, DvdPlusRDl)) return kDvdEccBlock;
  return LinkSizesOf(type).runOut + (IsCd(type) ? kPreGapSectors : 0);
}

bool HasRoomForFurtherSession(const DevMediumInfo& info) {
  if (info.sessions >= kMaxTracks || info.lastTrack >= kMaxTracks) return false;
  return IsCd(info.type) ? info.freeSectors >= kCdSmallestFurtherSession : info.type != DvdPlusRw;
}

TrackControl CdControlNibble(const DevSessionTrack& track) {
  using Mode = SectorMode;
  TrackControl control = IsAudio(track.mode) ? TrackControl::None : TrackControl::Data;
  if (IsOneOf(track.mode, Mode::AudioEmphasis, Mode::QuadAudioEmphasis)) control |= TrackControl::Emphasis;
  if (IsOneOf(track.mode, Mode::QuadAudio, Mode::QuadAudioEmphasis)) control |= TrackControl::FourChannels;
  if (!Has(track.flags, SessionTrackFlags::CopyProtected)) control |= TrackControl::CopyPermitted;
  if (Has(track.flags, SessionTrackFlags::Incremental)) control |= TrackControl::Incremental;
  return control;
}

DevStatus CheckAndLayOutSession(const DevMedium& medium, DevSessionParam& session) {
  const DevMediumInfo& info = medium.info;
  const bool hasSessions = IsCd(info.type) || IsDvdWithSessions(info.type) || IsOneOf(info.type, BdRom, BdR);
  if (!hasSessions) return DevStatus::BadParameter;
  if (!info.appendable) return DevStatus::NotWritable;
  if (medium.HasInvisibleTrack()) return DevStatus::BadParameter;

  KO_TRY(CheckHeader(info, session));
  PresetLeadInAndOut(info, session);
  if (!CanRecordAtOnce(medium, session)) session.recordingMode = RecordingMode::TrackAtOnce;

  uint8_t number = session.firstTrack;
  for (DevSessionTrack& track : session.tracks) {
    track.number = number++;
    track.start = 0;
    track.changes = LayoutChanges::None;
    KO_TRY(CheckTrack(info, session.atOnce(), track));
  }
  if (NamesExistingTrack(info, session) && session.tracks.size() != 1) return DevStatus::BadParameter;
  LayOutSession(medium, session);
  return DevStatus::Ok;
}

void LayOutSession(const DevMedium& medium, DevSessionParam& session) {
  const DevMediumInfo& info = medium.info;
  if (NamesExistingTrack(info, session)) {
    DevSessionTrack& track = session.tracks.front();
    track.start = medium.tracks[track.number].start;
  } else if (IsCd(info.type)) {
    LayOutCdSession(medium, session);
  } else if (IsDvdWithSessions(info.type)) {
    LayOutDvdSession(info, session);
  } else if (info.type == BdR) {
    LayOutBdSession(info, session);
  }
}

DevSessionParam DefaultSession(const DevMedium& medium) {
  if (!medium.HasInvisibleTrack()) {
    DevSessionParam session = SingleTrackSession(medium, {.mode = NextDataMode(medium)});
    session.closeType = CloseType::None;
    return session;
  }
  const DevTrackEntry& last = medium.lastTrack();
  const uint32_t size = Remainder(last.length, LinkSizesOf(medium.info.type).runOut);
  DevSessionParam session = SingleTrackSession(medium, {.number = last.number, .mode = last.mode, .length = size});
  session.closeType = CloseType::Session;
  return session;
}

DevSessionParam SingleTrackSession(const DevMedium& medium, const TrackRequest& request) {
  const DevMediumInfo& info = medium.info;
  DevSessionParam session;
  session.closeType = info.appendable ? CloseType::None : CloseType::Disc;
  session.firstTrack = request.number != 0 ? request.number : static_cast<uint8_t>(info.lastTrack + 1);

  DevSessionTrack& track = session.tracks.emplace_back();
  track.number = session.firstTrack;
  track.mode = request.mode;
  track.length = request.length;
  track.preGap = request.preGap;
  if (info.HasTrack(track.number) && medium.tracks[track.number].isIncremental()) {
    track.flags = SessionTrackFlags::Incremental;
  }
  LayOutSession(medium, session);
  return session;
}

}  // namespace ko
