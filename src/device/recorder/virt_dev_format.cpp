// IncFormat on the image recorder: reserving and closing tracks, and formatting the medium.
#include <algorithm>

#include "device/recorder/medium_properties.h"
#include "device/recorder/virt_dev.h"
#include "device/session_layout.h"

namespace ko {
namespace {

using enum FormatAction;

bool MakesTrack(FormatAction action) { return action <= OpenInvisibleTrack; }
bool MakesPacketArea(FormatAction action) { return action >= FormatSession && action <= FormatForOverwrite; }
bool TakesSize(FormatAction action) { return MakesTrack(action) || MakesPacketArea(action); }

bool IsPacketSize(uint32_t size, uint32_t unit) { return size != 0 && size <= kLargestPacket && size % unit == 0; }

// Whether sectors of the one mode can be written into a track of the other.
bool AgreesWith(SectorMode mode, SectorMode track) {
  if (IsBlockMode(track) || track == SectorMode::Mode2) return mode == track;
  return IsXa(track) ? IsXa(mode) : SectorModeKind(mode) == SectorKind::Mode1;
}

// On a CD every fixed packet has its link, and the first run-in and the last run-out lie outside the track's size.
uint32_t InWholePackets(uint32_t size, uint32_t packetSize, uint32_t link) {
  return Remainder(Saturate<uint32_t>(RoundDown(uint64_t{size} + link, uint64_t{packetSize} + link)), link);
}

}  // namespace

DevStatus VirtDev::IncFormat(Window /*window*/, const DevIncFormatRequest& given) {
  return Run(MsgId::DevIncFormat, [&] {
    DevIncFormatRequest request = given;
    if (!write_.incTrackOpen) return DevStatus::BadParameter;
    if (write_.incUnderWay) return DevStatus::Busy;
    if (request.action != ChangeOpenTrack && !write_.mode) return DevStatus::NotWritable;
    if (!SuitsMedium(request.action)) return DevStatus::BadParameter;
    if (request.action != ChangeOpenTrack && !TakesIncrementalWrites()) return DevStatus::NotWritable;

    KO_TRY(CompleteFormatRequest(request));
    if (TakesSize(request.action)) KO_TRY(FitSizeToMedium(request));
    if (Has(request.writeCode, WriteCode::Valid)) TakeWriteCode(request.writeCode);
    const DevStatus status = CarryOutFormat(request);
    BuildIncParam();
    return status;
  });
}

bool VirtDev::SuitsMedium(FormatAction action) const {
  const DevMediumInfo& info = disc_.info;
  const uint8_t track = open_.param.track;
  const bool isNew = track > info.lastTrack;
  if (pending_.underWay && action > FormatAction::CloseTrack) return false;
  switch (action) {
    case ReserveTrack:
    case ReservePacketTrack:
    case OpenInvisibleTrack: return isNew;
    case FormatAction::CloseTrack:
    case ChangeOpenTrack: return !isNew;
    case FormatSession:
    case QuickFormatSession: return isNew && !disc_.HasTrackInOpenSession() && IsErasable();
    case GrowSession:
      return track == info.lastTrack && disc_.lastTrack().state == TrackState::Open && IsErasable() &&
             !(info.appendable && disc_.HasTrackInOpenSession()) &&
             disc_.tracks[track - 1].session != disc_.lastTrack().session;
    case FormatForOverwrite: return IsOneOf(info.type, MediumType::CdRw, MediumType::DvdRw, MediumType::DvdRwOverwrite);
    case FormatSequential:
    case FormatPseudoOverwrite:
    case FormatRandom: return info.type == MediumType::BdR && !info.hasTracks();
    case QuickFormat:
    case FullFormat: return IsErasable() && !IsSequential(info.type) && info.type != MediumType::DvdRwOverwrite;
    case FormatWithoutSpareAreas: return info.type == MediumType::BdRe;
  }
  return false;
}

// Puts in the values that the action does not take from the caller, and checks the others.
DevStatus VirtDev::CompleteFormatRequest(DevIncFormatRequest& request) {
  const DevMediumInfo& info = disc_.info;
  const DevIncParam& track = open_.param;
  FormatAction& action = request.action;
  if (pending_.underWay) {
    request.mode = pending_.track().mode;
    request.size = pending_.track().length;
  }
  if (action == ReserveTrack && !IsCd(info.type)) action = ReservePacketTrack;
  if (action == ReserveTrack) request.packetSize = kVariablePackets;
  if (action == OpenInvisibleTrack) request.size = kLargestSize;
  if (action == GrowSession) request.packetSize = track.packetSize;

  // The packet size of a new track must be a multiple of the block size, though the track gets variable packets.
  if (MakesTrack(action) && request.packetSize != kVariablePackets &&
      !IsPacketSize(request.packetSize, info.blockSize)) {
    return DevStatus::BadParameter;
  }
  if (MakesPacketArea(action) && !IsPacketSize(request.packetSize, track.blockingFactor))
    return DevStatus::BadParameter;

  if (!Allows(info.trackAtOnceModes, request.mode) || !CanBeWrittenInPackets(request.mode))
    return DevStatus::BadParameter;
  const bool newArea = TakesSize(action) && action != GrowSession;
  return newArea || AgreesWith(request.mode, track.mode) ? DevStatus::Ok : DevStatus::BadParameter;
}

DevStatus VirtDev::FitSizeToMedium(DevIncFormatRequest& request) {
  const DevMediumInfo& info = disc_.info;
  const LinkSizes link = LinkSizesOf(info.type);
  const uint32_t packetLink = IsCd(info.type) ? link.link() : 0;
  const bool largest = request.size == kLargestSize;
  const bool fixedPackets = request.packetSize != kVariablePackets;
  uint32_t& size = request.size;

  if (!largest && fixedPackets) {
    if (!pending_.underWay)
      size = Saturate<uint32_t>(size + uint64_t{packetLink} * Remainder(size / request.packetSize, 1));
    if (size != InWholePackets(size, request.packetSize, packetLink)) return DevStatus::BadParameter;
  }
  if (!pending_.underWay)
    PrepareSession({.number = open_.param.track, .mode = request.mode, .length = largest ? 0 : size});

  const DevSessionParam& session = pending_.layout;
  const DevSessionTrack& entry = pending_.track();
  uint32_t room = 0;
  if (request.action == GrowSession) {
    room = Remainder(info.capacity, disc_.lastTrack().start);
  } else if (request.action == FormatForOverwrite) {
    room = Remainder(disc_.recorderCapacity, kDvdRwOverwriteLoss);
  } else {
    if (session.size > session.room) return DevStatus::NoSpace;
    // In a session under way, the room is still that of its beginning.
    const uint32_t free = std::min(session.room, info.freeSectors);
    room = Remainder(free, entry.gapBefore + entry.preGap + entry.postGap + link.runOut);
  }
  if (largest) size = fixedPackets ? InWholePackets(room, request.packetSize, packetLink) : room;
  if (size == 0 || size > room) return DevStatus::NoSpace;

  if (request.action == GrowSession && size == disc_.records[info.lastTrack].size) {
    request.action = ChangeOpenTrack;
  }
  return DevStatus::Ok;
}

void VirtDev::TakeWriteCode(WriteCode requested) {
  WriteCode code = requested | WriteCode::Padded | WriteCode::Buffered;
  // Reading back proves something only where transfers go by whole sectors of the disk.
  const bool readsBack = Has(code, WriteCode::Compare | WriteCode::ReadBack) && !IsCd(disc_.info.type) &&
                         IsFixedDisk512(image_.file().path());
  SetFlag(code, WriteCode::ReadBack, readsBack);
  code &= ~(WriteCode::Verify | WriteCode::Compare | WriteCode::Immediate);
  if (!HasDefectManagement()) code &= ~WriteCode::DefectManagement;
  SetWriteCode(code);
}

DevStatus VirtDev::CarryOutFormat(const DevIncFormatRequest& request) {
  const uint32_t capacity = disc_.recorderCapacity;
  const uint32_t withSpareAreas = IsBluRay(disc_.info.type) ? CapacityWithSpareAreas(capacity) : capacity;
  switch (request.action) {
    case ReserveTrack: return AddEmptyTrack(request, TrackState::Reserved);
    case ReservePacketTrack: return AddEmptyTrack(request, TrackState::Open);
    case OpenInvisibleTrack: return AddEmptyTrack(request, TrackState::Invisible);
    case FormatAction::CloseTrack: return CompleteOpenTrack();
    case FormatForOverwrite: return FormatForOverwriting(request);
    case FormatSequential:
    case QuickFormat:
    case FullFormat: return FormatToSize(request, withSpareAreas);
    case FormatWithoutSpareAreas: return FormatToSize(request, CapacityWithoutSpareAreas(capacity));
    case ChangeOpenTrack: return ChangeTrackParameters(request);
    default: return DevStatus::BadParameter;  // the recorder neither adds nor grows formatted areas
  }
}

DevStatus VirtDev::AddEmptyTrack(const DevIncFormatRequest& request, TrackState state) {
  DevSessionTrack& entry = pending_.track();
  entry.mode = request.mode;
  entry.length = request.size;
  if (state != TrackState::Reserved) entry.flags |= SessionTrackFlags::Incremental;
  KO_TRY(image_.AddTrack(entry, state, true));
  return image_.Save();
}

DevStatus VirtDev::CompleteOpenTrack() {
  const DevMediumInfo& info = disc_.info;
  DevTrackEntry& track = disc_.tracks[open_.param.track];
  ImageTrackInfo& record = disc_.records[track.number];
  if (IsErasable() && !IsSequential(info.type) && (HasUserArea(info.type) || !open_.appendOnly)) {
    return DevStatus::BadParameter;
  }
  if (record.IsComplete()) return DevStatus::Ok;

  if (track.state == TrackState::Invisible) {
    const uint32_t unit = record.HasFixedPackets() ? record.packetSize : BlockingFactorOf(info);
    const uint32_t recorded = Saturate<uint32_t>(RoundUp(uint64_t{record.recorded}, unit));
    const uint32_t least = IsCd(info.type) ? kCdMinTrackLength : BlockingFactorOf(info);
    // Only a packet that ended before the track did has its link behind it.
    const uint32_t link = record.recorded == record.size ? 0 : LinkSizesOf(info.type).link();
    record.size = std::min(record.size, std::max(Remainder(recorded, link), least));
    track.state = TrackState::Open;
  }
  if (track.state == TrackState::Reserved) track.state = TrackState::Closed;
  record.recorded = ImageTrackInfo::kComplete;
  record.firstWritten = 0;
  image_.MarkChanged();
  return image_.Save();
}

DevStatus VirtDev::FormatForOverwriting(const DevIncFormatRequest& request) {
  if (IsCd(disc_.info.type)) return DevStatus::BadParameter;
  KO_TRY(image_.SetUpMedium(MediumType::DvdRwOverwrite, disc_.recorderCapacity, false));
  disc_.records[1].size = request.size;
  const DevStatus status = image_.Save();
  PrepareSession({.number = 1, .mode = request.mode, .length = request.size});
  return status;
}

DevStatus VirtDev::FormatToSize(const DevIncFormatRequest& request, uint32_t capacity) {
  const DevStatus status = image_.SetUpMedium(disc_.info.type, capacity, request.action == FullFormat);
  PrepareSession({.number = 1, .mode = request.mode, .length = disc_.records[1].size});
  KO_TRY(status);
  return image_.Save();
}

DevStatus VirtDev::ChangeTrackParameters(const DevIncFormatRequest& request) {
  const DevIncParam& track = open_.param;
  // Every sector of a track has one size in the file.
  if (SectorModeSize(request.mode) != SectorModeSize(disc_.tracks[track.track].mode)) return DevStatus::BadParameter;

  pending_.track().mode = request.mode;
  const bool fixedPackets = disc_.records[track.track].HasFixedPackets();
  const bool inOpenSession = disc_.HasTrackInOpenSession();
  open_.appendOnly = inOpenSession && fixedPackets && request.packetSize == kVariablePackets;
  open_.packetsOfEccBlock = inOpenSession && request.packetSize == track.blockingFactor;

  const bool writeOnce = !IsErasable();
  if (HasDefectManagement() && (writeOnce || (IsMagnetoOptical(disc_.info.type) && open_.appendOnly))) {
    SetWriteCode(track.writeCode | WriteCode::DefectManagement);
  }
  return DevStatus::Ok;
}

}  // namespace ko
