#include "device/recorder/medium_properties.h"

#include "device/session_layout.h"

namespace ko {
namespace {

using enum MediumType;

constexpr uint32_t kCd80Minutes = 359'999;
constexpr uint32_t kDvdMinusCapacity = 2'298'496;
constexpr uint32_t kDvdMinusDlCapacity = 4'171'712;
constexpr uint32_t kSmallDvdMinusCapacity = 716'800;  // 8 cm

struct BdSize {
  uint32_t whole;
  uint32_t withSpareAreas;
};

constexpr BdSize kBd25 = {12'219'392, 11'826'176};
constexpr BdSize kBdSizes[] = {{3'804'288, 3'673'216}, {7'608'576, 7'346'432}, kBd25, {24'438'784, 23'652'352}};

bool IsErasable(MediumType type) {
  return IsOneOf(type, CdRw, DvdRw, DvdPlusRw, DvdRwOverwrite, DvdRam, Mo2048, Mo512, Mo4096, Mo8192, BdRe);
}

bool IsDvdRam(MediumType type) { return IsOneOf(type, DvdRam, DvdRamWriteOnce); }
SectorModeMask MaskOf(std::initializer_list<SectorMode> modes) {
  SectorModeMask mask = 0;
  for (const SectorMode mode : modes) mask |= SectorModeCapability(mode);
  return mask;
}

SectorModeMask RecordableModes(MediumType type) {
  using Mode = SectorMode;
  if (IsRecordableCd(type)) {
    return MaskOf({Mode::Mode1, Mode::XaForm1, Mode::XaWithEcc, Mode::Mode2, Mode::Audio, Mode::AudioEmphasis,
                   Mode::QuadAudio, Mode::QuadAudioEmphasis});
  }
  if (IsOneOf(type, Worm2048, Mo2048)) {
    return MaskOf({Mode::Block512, Mode::Block1024, Mode::Block2048, Mode::Block4096, Mode::Block8192});
  }
  if (IsOneOf(type, Worm512, Mo512)) return MaskOf({Mode::Block512, Mode::Block2048});
  if (IsMagnetoOptical(type)) return MaskOf({Mode::Block8192});
  return DefaultCapacity(type) || type == DvdRwDl ? MaskOf({Mode::Block2048}) : 0;
}

RecorderFeatures FeaturesOf(const EmulatedMedium& medium) {
  using Features = RecorderFeatures;
  const MediumType type = medium.info.type;
  const bool sequential = IsSequential(type) || type == DvdRwDl;
  Features features = Features::Rewrites;
  if (sequential || IsWriteOnceByAddress(type)) features |= Features::Packets;
  if (IsErasable(type) || IsWriteOnceByAddress(type)) features |= Features::Overwrites;
  if (sequential && type != BdR) features |= Features::UnderrunFree;
  if (IsRecordableCd(type)) features |= Features::Audio | Features::Xa | Features::PreGapAtOnce;
  if (medium.HasCdExtension()) features |= Features::CdText;
  return features;
}

DriveFlags DriveFlagsOf(const EmulatedMedium& medium) {
  using Flags = DriveFlags;
  const MediumType type = medium.info.type;
  Flags flags = Flags::TrackAtOnce;
  if (IsOneOf(type, CdR, CdRw, DvdR, DvdRw, DvdRDl)) flags |= Flags::SessionAtOnce;
  if (IsRecordableCd(type)) {
    flags |= Flags::TrackAtOnceGaps | Flags::CatalogNumber | Flags::Isrc | Flags::CopyBit |
             Flags::SerialCopyManagement | Flags::MultiSessionAtOnce | Flags::MixedModes;
  }
  if (medium.HasCdExtension()) flags |= Flags::IndexPoints;
  return flags;
}

// In kilobytes per second: that of a fast drive, for the estimates of recording time.
uint32_t SpeedOf(MediumType type) {
  if (IsCd(type)) return 9172;
  if (type >= DvdRom && type <= DvdRwDl) return 21'600;
  if (IsDvdRam(type)) return 4050;
  if (IsOneOf(type, Worm512, Mo512)) return 4718;
  if (IsOneOf(type, Worm4096, Mo4096)) return 4183;
  if (IsOneOf(type, Worm8192, Mo8192)) return 6144;
  return IsBluRay(type) ? 8990 : 614;
}

uint32_t SectorsPerSecond(MediumType type) {
  const uint32_t bytes = SpeedOf(type) * 1000 + 999;
  return RoundUp(bytes / (IsCd(type) ? kRawSectorSize : kDataSectorSize), kFramesPerSecond);
}

}  // namespace

DevDesc ImageRecorderDesc() {
  constexpr uint8_t kNoBus = 255;
  constexpr uint8_t kImageDriver = 200;
  constexpr uint32_t kAllMedia = ~uint32_t{0x100};
  uint32_t unwritableMedia = 0;
  for (const MediumType type : {CdRom, DvdRom, BdRom, BdRRandom}) unwritableMedia |= MediumTypeToMask(type);
  return {.address = {kNoBus, kNoBus, kNoBus},
          .driver = kImageDriver,
          .vendor = "Orvel",
          .product = "Image Recorder",
          .revision = "2.00",
          .readableMedia = kAllMedia,
          .writableMedia = kAllMedia & ~unwritableMedia};
}

void SetMediumProperties(EmulatedMedium& medium) {
  constexpr uint32_t kOnlySpeedFactor = 16;
  DevMediumInfo& info = medium.info;
  info.features = FeaturesOf(medium);
  info.driveFlags = DriveFlagsOf(medium);
  info.trackAtOnceModes = RecordableModes(info.type);
  info.sessionAtOnceModes = Has(info.driveFlags, DriveFlags::SessionAtOnce) ? info.trackAtOnceModes : 0;
  if (IsErasable(info.type)) info.capabilities |= MediumCapabilities::Erasable;
  if (IsDvdRam(info.type) || IsMagnetoOptical(info.type) || info.type == BdRRandom) {
    info.capabilities |= MediumCapabilities::SpareAreas;
  }
  info.sectorsPerSecond = SectorsPerSecond(info.type);
  info.speedMask = 1U << (kOnlySpeedFactor - 1);
  medium.speeds = {.entries = {{.speed = SpeedOf(info.type)}}, .current = 0};
  medium.cache = {.transferSize = kImageTransferSize};
}

std::optional<uint32_t> DefaultCapacity(MediumType type) {
  switch (type) {
    case CdR:
    case CdRw: return kCd80Minutes;
    case DvdR:
    case DvdRw:
    case DvdRwOverwrite: return kDvdMinusCapacity;
    case DvdPlusRw:
    case DvdPlusR: return 2'295'104;
    case DvdPlusRDl: return 4'173'824;
    case DvdRDl: return kDvdMinusDlCapacity;
    case DvdRam:
    case DvdRamWriteOnce: return 2'236'704;
    case BdR: return kBd25.whole;
    case BdRRandom:
    case BdRe: return kBd25.withSpareAreas;
    default: return std::nullopt;
  }
}

uint32_t RecorderCapacityFor(MediumType type, uint32_t capacity) {
  if (IsCd(type)) return Remainder(capacity, kPreGapSectors);
  if (type == DvdRwOverwrite && !IsOneOf(capacity, kSmallDvdMinusCapacity, kDvdMinusCapacity, kDvdMinusDlCapacity)) {
    return SaturatingSum(capacity, kDvdRwOverwriteLoss);
  }
  return type == BdRRandom ? CapacityWithSpareAreas(capacity) : capacity;
}

uint32_t CapacityWithSpareAreas(uint32_t capacity) {
  for (const BdSize& size : kBdSizes) {
    if (size.whole == capacity) return size.withSpareAreas;
  }
  return capacity;
}

uint32_t CapacityWithoutSpareAreas(uint32_t capacity) {
  for (const BdSize& size : kBdSizes) {
    if (size.withSpareAreas == capacity) return size.whole;
  }
  return capacity;
}

bool LeavesRoomForSpareAreas(uint32_t capacity) {
  for (const BdSize& size : kBdSizes) {
    if (capacity <= size.whole) return capacity <= size.withSpareAreas;
  }
  return false;
}

bool IsWriteOnceByAddress(MediumType type) {
  return IsOneOf(type, DvdRamWriteOnce, Worm2048, Worm512, Worm4096, Worm8192, BdRRandom);
}

bool HasUserArea(MediumType type) { return type <= DvdRwDl || IsOneOf(type, BdRom, BdR); }

}  // namespace ko
