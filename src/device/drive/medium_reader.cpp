#include "device/drive/medium_reader.h"

#include <algorithm>
#include <functional>

#include "device/session_layout.h"
#include "device/session_probe.h"

namespace ko {
namespace {

using enum MediumType;

constexpr uint32_t kBytesPerKilobyte = 1000;

uint32_t SingleSpeedOf(MediumType type) {
  constexpr uint32_t kCd = 176;
  constexpr uint32_t kDvd = 1385;
  return IsCd(type) ? kCd : IsBluRay(type) ? kBdSingleSpeed : kDvd;
}

// ---- How the drive records this medium

void DescribeCdRecording(const MmcFeatures& drive, DevMediumInfo& info) {
  using enum SectorMode;
  using Flags = DriveFlags;
  info.features |= RecorderFeatures::Audio | RecorderFeatures::Xa;
  SetFlag(info.features, RecorderFeatures::UnderrunFree, drive.Has(kCdUnderrunFree));
  SetFlag(info.features, RecorderFeatures::Packets, drive.Has(Feature::IncrementalWritable));
  info.driveFlags |= Flags::TrackAtOnceGaps | Flags::CatalogNumber | Flags::Isrc | Flags::CopyBit | Flags::MixedModes;
  SetFlag(info.driveFlags, Flags::Simulation, drive.Has(kCdTestWrite));
  info.trackAtOnceModes = 0;
  for (const SectorMode mode : {Mode1, Xa, Mode2, Audio, AudioEmphasis, QuadAudio, QuadAudioEmphasis}) {
    info.trackAtOnceModes |= SectorModeCapability(mode);
  }
  if (!drive.Has(kCdSessionAtOnce)) return;

  info.features |= RecorderFeatures::PreGapAtOnce;
  SetFlag(info.features, RecorderFeatures::CdText, drive.Has(kCdTextWrite));
  info.driveFlags |=
      Flags::SessionAtOnce | Flags::MultiSessionAtOnce | Flags::IndexPoints | Flags::SerialCopyManagement;
  info.sessionAtOnceModes = info.trackAtOnceModes;
}

void DescribeRecording(const MmcFeatures& drive, DevMediumInfo& info) {
  const std::vector<MediumType> writable = drive.WritableMedia();
  if (std::ranges::find(writable, info.type) == writable.end()) return;

  info.driveFlags = DriveFlags::TrackAtOnce | DriveFlags::SpeedSettable;
  info.trackAtOnceModes = SectorModeCapability(SectorMode::Block2048);
  if (IsOneOf(info.type, CdRw, DvdRw) || IsOverwritable(info.type)) {
    info.capabilities |= MediumCapabilities::Erasable;
    info.features |= RecorderFeatures::Rewrites | RecorderFeatures::Overwrites;
  }
  if (IsCd(info.type)) {
    DescribeCdRecording(drive, info);
  } else if (IsOneOf(info.type, DvdR, DvdRw, DvdRDl)) {
    info.features |= RecorderFeatures::Packets;
    SetFlag(info.features, RecorderFeatures::UnderrunFree, drive.Has(kDvdUnderrunFree));
    info.driveFlags |= DriveFlags::SessionAtOnce;
    SetFlag(info.driveFlags, DriveFlags::Simulation, drive.Has(kDvdTestWrite));
    info.sessionAtOnceModes = info.trackAtOnceModes;
  } else if (!IsOverwritable(info.type)) {
    info.features |= RecorderFeatures::Packets | RecorderFeatures::UnderrunFree;
  }
}

bool IsWriteProtected(Mmc& mmc, const MmcFeatures& features, MediumType type) {
  constexpr uint8_t kAnyProtection = 0x0F;
  uint8_t status[4];
  return features.IsCurrent(Feature::WriteProtect) &&
         !Failed(mmc.ReadDiscStructure(type, DiscStructure::WriteProtection, status)) && (status[0] & kAnyProtection);
}

// A drive that cannot list its speeds records at the one it chooses.
void ReadSpeeds(Mmc& mmc, DevMedium& medium) {
  if (!Has(medium.info.driveFlags, DriveFlags::SpeedSettable)) return;
  std::vector<WriteSpeedDescriptor> descriptors;
  Ignore(mmc.GetWriteSpeeds(descriptors));
  std::vector<DevSpeedEntry>& entries = medium.speeds.entries;
  for (const WriteSpeedDescriptor& speed : descriptors) {
    if (speed.writeSpeed == 0) continue;
    entries.push_back({speed.writeSpeed, speed.readSpeed, speed.endAddress, speed.rotationControl()});
    medium.info.speedMask |= 1U << (SpeedFactorOf(medium.info.type, speed.writeSpeed) - 1);
  }
  std::ranges::stable_sort(entries, std::greater(), &DevSpeedEntry::speed);
  if (entries.empty()) medium.info.speedMask = 1;

  CapabilitiesPage page;
  uint32_t unset = 0;
  if (!Failed(mmc.GetCapabilitiesPage(page))) {
    mmc.drive().writeSpeed.compare_exchange_strong(unset, page.currentWriteSpeed);
  }
}

// ---- Media that are written in place

DevStatus ReadSingleTrack(Mmc& mmc, const DiscInformation& disc, DevMedium& medium) {
  DevMediumInfo& info = medium.info;
  FormatCapacities capacities;
  KO_TRY(mmc.ReadFormatCapacities(capacities));
  info.capacity = capacities.current.blocks;
  info.sessions = 1;
  if (capacities.IsUnformatted() || disc.status() == DiscStatus::Empty) {
    info.freeSectors = info.capacity;
    info.nextWritable = 0;
    return DevStatus::Ok;
  }

  info.firstTrack = info.lastTrack = 1;
  info.nextWritable = info.capacity;
  medium.tracks[1] = {.session = 1,
                      .number = 1,
                      .control = TrackControl::Data | TrackControl::CopyPermitted | TrackControl::Incremental,
                      .state = TrackState::Open,
                      .mode = SectorMode::Block2048,
                      .length = info.capacity};
  // A DVD-RW may be formatted in part only.
  const CapacityDescriptor* const whole = capacities.Find(FormatType::RewritableFull);
  if (info.type == DvdRwOverwrite && whole) info.capacity = std::max<uint32_t>(info.capacity, whole->blocks);
  info.freeSectors = info.capacity - info.nextWritable;
  return DevStatus::Ok;
}

// ---- Media with tracks and sessions

// Not every drive looks up the mode of a track on a pressed disc; the header of its first sector tells.
bool IsMode2(Mmc& mmc, const TrackInformation& track) {
  if (IsOneOf(track.dataMode(), CdDataMode::Mode1, CdDataMode::Mode2)) return track.dataMode() == CdDataMode::Mode2;
  struct {
    uint8_t sync[kSyncSize];
    Msf time;
    CdDataMode mode;
    uint8_t rest[kMode2SectorSize];
  } sector;
  return !track.IsBlank() && !Failed(mmc.ReadCd(track.start, 1, CdFields::Raw, AsMutableBytes(sector))) &&
         sector.mode == CdDataMode::Mode2;
}

SectorMode CdModeOf(Mmc& mmc, const TrackInformation& track) {
  const auto control = static_cast<TrackControl>(track.control());
  if (Has(control, TrackControl::Data)) return IsMode2(mmc, track) ? SectorMode::Xa : SectorMode::Mode1;
  const bool emphasis = Has(control, TrackControl::Emphasis);
  if (Has(control, TrackControl::FourChannels)) return emphasis ? SectorMode::QuadAudioEmphasis : SectorMode::QuadAudio;
  return emphasis ? SectorMode::AudioEmphasis : SectorMode::Audio;
}

TrackState StateOf(MediumType type, const TrackInformation& track) {
  if (!track.IsWritable()) return TrackState::Closed;
  if (!track.IsReserved()) return TrackState::Invisible;
  // On a CD, a track that has been reserved for packets differs from one to be written at once.
  return IsCd(type) && !Has(track.flags, TrackFlags::Packets) ? TrackState::Reserved : TrackState::Open;
}

void AddTrack(Mmc& mmc, uint8_t number, const TrackInformation& track, DevMedium& medium) {
  DevMediumInfo& info = medium.info;
  const bool cd = IsCd(info.type);
  const auto control = static_cast<TrackControl>(track.control());
  medium.tracks[number] = {.session = track.session,
                           .number = number,
                           .control = cd ? control : control | TrackControl::Data,
                           .state = StateOf(info.type, track),
                           .mode = cd ? CdModeOf(mmc, track) : SectorMode::Block2048,
                           .start = track.start,
                           .length = track.size};
  if (DevTrackEntry& previous = medium.tracks[info.lastTrack]; info.hasTracks() && previous.session == track.session) {
    previous.length = Remainder(track.start, previous.start);
  }
  if (!info.hasTracks()) info.firstTrack = number;
  info.lastTrack = number;
}

void AddUnusedSpace(const TrackInformation& space, DevMediumInfo& info) {
  // A drive counts from where a track's data would begin, we from the start of its pre-gap. Set to record at once, some
  // drives do so too, on a blank disc.
  const uint32_t start = static_cast<int32_t>(space.start) < 0 ? 0 : space.start.value();
  const uint32_t preGap = IsCd(info.type) ? kPreGapSectors : 0;
  info.nextWritable = start - preGap;
  info.freeSectors = SaturatingSum(space.freeBlocks, start == 0 ? 0 : preGap);
  info.capacity = SaturatingSum(SaturatingSum(start, space.freeBlocks), preGap);
}

DevStatus ReadTracks(Mmc& mmc, const DiscInformation& disc, DevMedium& medium) {
  DevMediumInfo& info = medium.info;
  if (disc.lastTrack() >= medium.tracks.size() || disc.sessions() > UINT8_MAX) return kIncompatibleMedium;
  info.sessions = static_cast<uint8_t>(std::max(disc.sessions(), 1U));
  info.appendable = IsOneOf(disc.status(), DiscStatus::Empty, DiscStatus::Incomplete);

  for (uint32_t number = std::max<uint32_t>(disc.firstTrack, 1); number <= disc.lastTrack(); ++number) {
    TrackInformation track;
    KO_TRY(mmc.ReadTrackInformation(number, track));
    if (info.appendable && number == disc.lastTrack() && track.IsUnused()) {
      AddUnusedSpace(track, info);
      return DevStatus::Ok;
    }
    AddTrack(mmc, static_cast<uint8_t>(number), track, medium);
  }
  info.capacity = SaturatingSum(medium.lastTrack().end(), IsCd(info.type) ? kPreGapSectors : 0);
  if (info.appendable) info.nextWritable = medium.lastTrack().end();
  return DevStatus::Ok;
}

void DetectContents(Mmc& mmc, DevMedium& medium) {
  DevMediumInfo& info = medium.info;
  if (info.hasTracks()) info.state = info.sessions > 1 ? DiscState::MultiSession : DiscState::SingleSession;
  DetectSessionFormat(medium, info.lastTrack,
                      [&](uint32_t sector, MutableBytes block) { return mmc.Read(sector, 1, block); });
}

}  // namespace

bool IsWrittenInPlace(MediumType type) { return IsOverwritable(type) || type == BdRRandom; }

uint32_t SpeedFactorOf(MediumType type, uint32_t speed) {
  const uint64_t single = SingleSpeedOf(type);
  return static_cast<uint32_t>(std::clamp<uint64_t>((speed + single / 2) / single, 1, kHighestSpeedFactor));
}

size_t ChooseSpeed(const DevSpeedTable& table, uint32_t speed) {
  size_t index = 0;
  while (index + 1 < table.entries.size() && table.entries[index].speed > speed) ++index;
  return index;
}

DevStatus ReadMedium(Mmc& mmc, DevMedium& medium) {
  MmcFeatures features;
  KO_TRY(mmc.GetConfiguration(features));
  if (!features.HoldsMedium()) return kMediumNotPresent;
  DevMedium found;
  DevMediumInfo& info = found.info;
  info.type = features.currentMedium();
  if (info.type == Unknown) return kIncompatibleMedium;
  info.blockSize = kDataSectorSize;
  info.firstSession = 1;

  DiscInformation disc;
  KO_TRY(mmc.ReadDiscInformation(disc));
  KO_TRY(IsWrittenInPlace(info.type) ? ReadSingleTrack(mmc, disc, found) : ReadTracks(mmc, disc, found));
  DetectContents(mmc, found);
  DescribeRecording(features, info);
  SetFlag(info.capabilities, MediumCapabilities::SpareAreas, features.IsCurrent(Feature::DefectManagement));
  info.writeProtected = IsWriteProtected(mmc, features, info.type);
  ReadSpeeds(mmc, found);
  if (BufferCapacityData buffer; !Failed(mmc.ReadBufferCapacity(buffer))) found.cache.driveBufferSize = buffer.size;
  medium = std::move(found);
  return DevStatus::Ok;
}

void ApplyDriveSettings(const Drive& drive, DevMedium& medium) {
  DevMediumInfo& info = medium.info;
  DevSpeedTable& table = medium.speeds;
  uint32_t speed = SingleSpeedOf(info.type);
  table.current.reset();
  if (const uint32_t chosen = drive.writeSpeed; chosen != 0 && !table.entries.empty()) {
    table.current = ChooseSpeed(table, chosen);
    table.rotationControl = table.entries[*table.current].rotationControl;
    speed = table.entries[*table.current].speed;
  }
  // Drives round the speed down to whole kilobytes.
  const uint64_t bytesPerSecond = uint64_t{speed} * kBytesPerKilobyte;
  const uint64_t sectors = bytesPerSecond / (IsCd(info.type) ? kRawSectorSize : kDataSectorSize);
  info.sectorsPerSecond = Saturate<uint32_t>(RoundUp(std::max<uint64_t>(sectors, 1), kFramesPerSecond));
  info.simulating = drive.simulate;

  constexpr auto kLargest = static_cast<uint32_t>(ScsiDevice::kMaxTransfer);
  const uint32_t wanted = drive.cacheSize;
  const uint32_t smallest = std::max(BlockingFactorOf(info), kDvdEccBlock) * kDataSectorSize;
  medium.cache.transferSize = kLargest;
  medium.cache.cacheSize = wanted == 0 ? kLargest : RoundDown(std::clamp(wanted, smallest, kLargest), smallest);
}

DevStatus ReadFingerprint(Mmc& mmc, ByteVector& fingerprint) {
  DiscInformation disc;
  KO_TRY(mmc.ReadDiscInformation(disc));
  // An unformatted disc has no track to ask for.
  TrackInformation track;
  Ignore(mmc.ReadTrackInformation(disc.lastTrack(), track));
  fingerprint.clear();
  Append(fingerprint, disc);
  Append(fingerprint, track);
  return DevStatus::Ok;
}

}  // namespace ko
