#include "device/detect/volume_probe.h"

#include <kodeon/volume.h>

#include <array>
#include <span>
#include <string_view>

#include "base/sector.h"
#include "device/subheader.h"

namespace ko {
namespace {

using namespace std::string_view_literals;

constexpr uint32_t kSystemAreaSectors = 16;
constexpr uint32_t kSystemAreaSize = kSystemAreaSectors * kDataSectorSize;
constexpr size_t kSampleSize = size_t{31} * kDataSectorSize;
constexpr size_t kScanStep = 2;
constexpr uint32_t kSubheadedSectorSize = kSubheaderSize + kDataSectorSize;
constexpr uint32_t kMode2HeaderSize = kSyncAndHeaderSize + kSubheaderSize;

// Where the image may begin in the file.
struct Origin {
  uint32_t offset;
  bool rawOnly;
};
constexpr Origin kOrigins[] = {
    {0, false}, {kPreGapSectors * kRawSectorSize, true}, {kPreGapSectors * kDataSectorSize, false}};

// A place in a piece of the file. Whatever lies outside the piece matches nothing.
class Spot {
 public:
  Spot(Bytes sample, size_t position) : sample_(sample), position_(position) {}

  size_t position() const { return position_; }
  Spot operator+(size_t distance) const { return {sample_, position_ + distance}; }

  bool Holds(std::string_view text) const { return StartsWith(Slice(sample_, position_), text); }
  Bytes Before(size_t distance) const { return distance <= position_ ? Slice(sample_, position_ - distance) : Bytes(); }

  bool FollowsSync(size_t distance) const { return StartsWith(Before(distance), kSyncPattern); }
  bool FollowsDataSubheader() const {
    const auto pair = LoadAt<SubheaderPair>(Before(kSubheaderSize));
    return pair && pair->first == pair->copy && Has(pair->first.submode, Submode::Data);
  }

 private:
  Bytes sample_;
  size_t position_;
};

// The bytes of a stored sector in front of its user data.
uint32_t HeaderSize(uint32_t sectorSize, SectorKind kind) {
  if (sectorSize == kRawSectorSize) return kind == SectorKind::Mode2 ? kMode2HeaderSize : kSyncAndHeaderSize;
  return sectorSize != kDataSectorSize && kind == SectorKind::Mode2 ? kSubheaderSize : 0;
}

// The kind that the bytes in front of this sector's and the next one's user data tell; none when the sectors cannot be
// of that size. Sectors that do not show their mode are taken to be of the kind `usual`.
std::optional<SectorKind> KindByFraming(Spot data, uint32_t sectorSize, SectorKind usual) {
  if (sectorSize == kDataSectorSize) return usual;
  if (sectorSize == kRawSectorSize) {
    if (data.FollowsSync(kMode2HeaderSize)) return SectorKind::Mode2;
    if (data.FollowsSync(kSyncAndHeaderSize)) return SectorKind::Mode1;
    return std::nullopt;
  }
  if (data.position() < kSubheaderSize) return std::nullopt;
  return data.FollowsDataSubheader() && (data + sectorSize).FollowsDataSubheader() ? SectorKind::Mode2 : usual;
}

bool Satisfies(SectorKind found, RequestedKind requested) { return !requested || requested == found; }

// ---- File systems that begin with a sequence of descriptors at sector 16 ----

// Byte positions in a volume descriptor (ECMA-119 8.4; High Sierra puts its own address in front).
constexpr size_t kIdentifierAt = 1;
constexpr size_t kSystemIdAt = 8;
constexpr size_t kXaLabelAt = 1024;
constexpr size_t kHighSierraShift = 8;
constexpr auto kPrimaryType = "\x01"sv;
constexpr auto kIsoId = "CD001"sv;
constexpr auto kCdiId = "CD-I "sv;
constexpr auto kHighSierraId = "CDROM"sv;
constexpr auto kUdfBeginId = "BEA01"sv;

bool BeginsSequence(Spot first, Spot second, std::string_view identifier) {
  return first.Holds(kPrimaryType) && (first + kIdentifierAt).Holds(identifier) &&
         (second + kIdentifierAt).Holds(identifier);
}

bool IsIso9660(Spot first, Spot second) { return BeginsSequence(first, second, kIsoId); }
bool IsCdRomXa(Spot first, Spot second) { return IsIso9660(first, second) && (first + kXaLabelAt).Holds("CD-XA001"); }
bool IsCdI(Spot first, Spot second) { return BeginsSequence(first, second, kCdiId); }

bool IsCdBridge(Spot first, Spot second) {
  return IsCdRomXa(first, second) && (first + kSystemIdAt).Holds("CD-RTOS CD-BRIDGE");
}

bool IsHighSierra(Spot first, Spot second) {
  return BeginsSequence(first + kHighSierraShift, second + kHighSierraShift, kHighSierraId);
}

// ECMA-167 2/9.2, 3/9.1
bool IsUdf(Spot first, Spot second) {
  const Spot next = second + kIdentifierAt;
  return (first + kIdentifierAt).Holds(kUdfBeginId) &&
         (next.Holds(kUdfBeginId) || next.Holds("NSR02") || next.Holds("NSR03"));
}

struct Probe {
  bool (*matches)(Spot first, Spot second);
  // What every match holds in its first descriptor, and where.
  std::string_view identifier;
  size_t identifierAt;
  std::array<uint32_t, 4> sectorSizes;  // in the order of trial; 0 ends them
  SectorKind usualKind;
  uint32_t fileSystems;
  bool mayBridgeToUdf;
};

constexpr Probe kUdfProbe = {IsUdf,
                             kUdfBeginId,
                             kIdentifierAt,
                             {kDataSectorSize, kSubheadedSectorSize, kMode2SectorSize, kRawSectorSize},
                             SectorKind::Mode1,
                             KO_FS_UDF,
                             false};

// The more particular come first.
constexpr Probe kProbes[] = {
    {IsCdBridge,
     kIsoId,
     kIdentifierAt,
     {kMode2SectorSize, kSubheadedSectorSize, kRawSectorSize},
     SectorKind::Mode2,
     KO_FS_ISO9660,
     false},
    {IsCdRomXa,
     kIsoId,
     kIdentifierAt,
     {kMode2SectorSize, kSubheadedSectorSize, kDataSectorSize, kRawSectorSize},
     SectorKind::Mode2,
     KO_FS_ISO9660,
     true},
    {IsIso9660,
     kIsoId,
     kIdentifierAt,
     {kDataSectorSize, kMode2SectorSize, kRawSectorSize},
     SectorKind::Mode1,
     KO_FS_ISO9660,
     true},
    {IsHighSierra,
     kHighSierraId,
     kHighSierraShift + kIdentifierAt,
     {kDataSectorSize, kRawSectorSize},
     SectorKind::Mode1,
     0,
     false},
    {IsCdI,
     kCdiId,
     kIdentifierAt,
     {kMode2SectorSize, kSubheadedSectorSize, kRawSectorSize},
     SectorKind::Mode2,
     KO_FS_ISO9660,
     false},
    kUdfProbe,
};

// Where the user data of a sector were found in a sample.
struct Hit {
  size_t position;
  uint32_t sectorSize;
  SectorKind kind;
};

// A text search leads to the places where the identifier stands, which are few.
std::optional<Hit> SearchDescriptors(Bytes sample, const Probe& probe, uint32_t sectorSize) {
  const std::string_view text = AsText(sample);
  for (size_t found = text.find(probe.identifier, probe.identifierAt); found != std::string_view::npos;
       found = text.find(probe.identifier, found + 1)) {
    const size_t position = found - probe.identifierAt;
    if (position + size_t{2} * kDataSectorSize > sample.size()) break;
    if (position % kScanStep != 0) continue;
    const Spot spot(sample, position);
    if (!probe.matches(spot, spot + sectorSize)) continue;
    if (const auto kind = KindByFraming(spot, sectorSize, probe.usualKind)) return Hit{position, sectorSize, *kind};
  }
  return std::nullopt;
}

// The geometry of an image whose sector `sector` is the hit; none when it would begin before the file.
std::optional<ImageGeometry> GeometryOf(const Hit& hit, uint64_t sampleOffset, uint32_t sector) {
  const uint64_t distance = uint64_t{sector} * hit.sectorSize + HeaderSize(hit.sectorSize, hit.kind);
  if (sampleOffset + hit.position < distance) return std::nullopt;
  return ImageGeometry{sampleOffset + hit.position - distance, hit.sectorSize, hit.kind};
}

std::optional<ImageVolume> FindByDescriptors(Bytes sample, const Origin& origin, RequestedKind requested) {
  for (const Probe& probe : kProbes) {
    for (const uint32_t sectorSize : probe.sectorSizes) {
      if (sectorSize == 0 || (origin.rawOnly && sectorSize != kRawSectorSize)) continue;
      const auto hit = SearchDescriptors(sample, probe, sectorSize);
      if (!hit || !Satisfies(hit->kind, requested)) continue;
      const auto geometry = GeometryOf(*hit, origin.offset + kSystemAreaSize, kSystemAreaSectors);
      if (!geometry) continue;
      const bool bridged = probe.mayBridgeToUdf && SearchDescriptors(sample, kUdfProbe, sectorSize);
      return ImageVolume{*geometry, probe.fileSystems | (bridged ? KO_FS_UDF : 0)};
    }
  }
  return std::nullopt;
}

// ---- Apple HFS, known by the partition map in sector 0 ----

constexpr auto kDriverDescriptor = "ER\x02\x00"sv;  // with a block size of 512
constexpr size_t kAppleBlockSize = 512;
constexpr size_t kPartitionTypeAt = 48;

// With no second descriptor to measure the distance to, the headers of sectors 0 and 1 tell the size.
Hit MeasureSectors(Spot map) {
  struct Sign {
    size_t distance;
    std::string_view first;
    std::string_view second;
    SectorKind kind;
  };
  static constexpr auto kDataSubheaders = "\x00\x00\x08\x00\x00\x00\x08\x00"sv;
  static constexpr Sign kSigns[] = {
      {kSyncAndHeaderSize - kSyncSize, "\x00\x02\x00\x01"sv, "\x00\x02\x01\x01"sv, SectorKind::Mode1},
      {kMode2HeaderSize - kSyncSize, "\x00\x02\x00\x02"sv, "\x00\x02\x01\x02"sv, SectorKind::Mode2},
      {kSubheaderSize, kDataSubheaders, kDataSubheaders, SectorKind::Mode2},
  };
  for (const uint32_t size : {kRawSectorSize, kMode2SectorSize, kSubheadedSectorSize, kDataSectorSize}) {
    for (const Sign& sign : kSigns) {
      if (StartsWith(map.Before(sign.distance), sign.first) &&
          StartsWith((map + size).Before(sign.distance), sign.second)) {
        return {map.position(), size, sign.kind};
      }
    }
  }
  return {map.position(), kDataSectorSize, SectorKind::Mode1};
}

std::optional<Hit> SearchPartitionMap(Bytes sample, uint32_t assumedSize) {
  const std::string_view text = AsText(sample);
  for (size_t position = text.find(kDriverDescriptor); position != std::string_view::npos;
       position = text.find(kDriverDescriptor, position + 1)) {
    if (position + 2 * kAppleBlockSize > sample.size()) break;
    if (position % kScanStep != 0) continue;
    const Spot map(sample, position);
    const Spot entry = map + kAppleBlockSize;
    if (!(entry.Holds("PM") || entry.Holds("TS"))) continue;
    const auto kind = KindByFraming(map, assumedSize, SectorKind::Mode1);
    if (!kind) continue;
    if (!(entry + kPartitionTypeAt).Holds("Apple_")) return Hit{position, assumedSize, *kind};

    const Hit hit = MeasureSectors(map);
    if (KindByFraming(map, hit.sectorSize, hit.kind)) return hit;
  }
  return std::nullopt;
}

std::optional<ImageVolume> FindByPartitionMap(Bytes sample, const Origin& origin, RequestedKind requested) {
  if (requested == SectorKind::Mode2) return std::nullopt;
  const auto hit = SearchPartitionMap(sample, origin.rawOnly ? kRawSectorSize : kDataSectorSize);
  if (!hit || !Satisfies(hit->kind, requested)) return std::nullopt;
  const auto geometry = GeometryOf(*hit, origin.offset, 0);
  if (!geometry) return std::nullopt;
  return ImageVolume{*geometry};
}

}  // namespace

std::optional<ImageVolume> imgd_eval_volume(TrackFile& file, RequestedKind requested) {
  for (const Origin& origin : kOrigins) {
    const ByteVector descriptors = file.Read(origin.offset + kSystemAreaSize, kSampleSize);
    if (descriptors.size() < size_t{2} * kDataSectorSize) continue;
    if (const auto volume = FindByDescriptors(descriptors, origin, requested)) return volume;
    // HFS beside another file system changes neither the geometry nor the file systems reported.
    if (const auto volume = FindByPartitionMap(file.Read(origin.offset, kSampleSize), origin, requested)) return volume;
  }
  return std::nullopt;
}

}  // namespace ko
