/*
 * Places and writes what surrounds the partition of a UDF volume, and sets the partition's bounds.
 * Prepare gives an item its size, Place starts from the offset the item already has and moves its
 * sectors upwards if need be, and Write builds the contents from the final addresses. An anchor
 * quotes the extents of both descriptor sequences, so these must have their places before it is
 * written. Priorities do double duty: they are set for the zone, and Place reads them to tell
 * items of one class apart.
 */
#include "filesys/udf/volume_structures.h"

#include <algorithm>
#include <bit>

#include "base/numbers.h"
#include "base/sector.h"
#include "engine/medium.h"
#include "engine/zone.h"
#include "filesys/udf/priorities.h"
#include "filesys/udf/udf_volume.h"
#include "filesys/udf/volume_descriptors.h"
#include "runtime/report.h"

namespace ko {
namespace {

constexpr uint32_t kSmallestBlock = 512;

// The recognition sequence starts at byte 32,768 of the volume and gives each descriptor at least 2,048 bytes.
constexpr uint32_t kSystemAreaSectors = 16;

constexpr uint32_t kSequenceAlignment = 16;
// A volume that can be overwritten has room for the integrity descriptors of later changes.
constexpr uint32_t kIntegritySectors = 2;
constexpr uint32_t kOverwritableIntegritySectors = 16;

uint32_t SectorInZone(const FsVolumeZoneData& item) {
  return static_cast<uint32_t>(item.offset() / item.zone()->sectorSize());
}

}  // namespace

UdfVolumeStructure::UdfVolumeStructure(const UdfVolume& volume, DataPriority priority, uint32_t sectors)
    : volume_(volume), sectors_(sectors) {
  SetDataPriority(priority);
  SetFlags(ZoneDataFlags::Publishes);
}

// The length is in bytes, the location in sectors. Both hold only once the item has been placed.
EXTENT UdfVolumeStructure::GetExtent() const {
  return {.length = GetSectorCount() * blockSize(), .location = GetSectorAddress()};
}

ResultCode UdfVolumeStructure::Prepare() {
  // Goes back to the constructor's count, which UdfIntegrity::Place may have changed.
  SetSectorCount(sectors_);
  return BlockData::Prepare();
}

void UdfVolumeStructure::AlignSequence() {
  // With a blocking factor of 32 and sectors of 2,048 bytes the step is 65,536 bytes, so offset
  // 70,000 becomes 131,072. A factor below 16 still gives steps of 16 sectors.
  const uint64_t sectors = std::max(zone()->GetBlockingFactor(), kSequenceAlignment);
  SetOffset(RoundUp(offset(), sectors * zone()->sectorSize()));
}

UdfVrsDescriptor::UdfVrsDescriptor(const UdfVolume& volume, Kind kind) : volume_(volume), kind_(kind) {
  // The value of the kind is added to the priority, so the order of the enumerators matters here.
  SetDataPriority(udf_priority::kRecognition + Raw(kind));
  SetFlags(ZoneDataFlags::Publishes);
}

ResultCode UdfVrsDescriptor::Prepare() {
  const uint32_t zoneUnit = zone()->unit();
  // A zone unit that is no power of two still passes if the block size is one.
  if (zoneUnit < kSmallestBlock || !(std::has_single_bit(zoneUnit) || std::has_single_bit(blockSize()))) {
    return ReportFailure("Illegal block/sector size for a UDF volume", ResultCode::BadRequest);
  }
  // Sectors of 512 bytes still give each descriptor 2,048 bytes, while sectors of 4,096 bytes give
  // it a whole sector.
  SetUnit(std::max(zone()->sectorSize(), kDataSectorSize));
  SetSize(unit());
  return ResultCode::Ok;
}

ResultCode UdfVrsDescriptor::Place(Window) {
  // Larger data sectors do not move the start: with 4,096 bytes it stays at 32,768. Mode 2 sectors
  // count with their own size, so that 16 of them are skipped.
  const uint32_t sectorSize = unit() == kMode2SectorSize ? kMode2SectorSize : kDataSectorSize;
  // Moves the first descriptor up to the start; those already behind it stay where they are.
  SetOffset(std::max<uint64_t>(offset(), kSystemAreaSectors * sectorSize));
  return ResultCode::Ok;
}

ResultCode UdfVrsDescriptor::Write(Window window) { return SendContents(window, AsBytes(Fill())); }

VolumeStructureDescriptor UdfVrsDescriptor::Fill() const {
  VolumeStructureDescriptor descriptor{};
  if (kind_ == Kind::Blank) return descriptor;
  std::string_view identifier = kind_ == Kind::Beginning ? "BEA01" : "TEA01";
  if (kind_ == Kind::Nsr) identifier = volume_.revisionInfo().GetNsrIdentifier();
  CopyBytes(AsMutableBytes(descriptor.standardIdentifier), TextBytes(identifier));
  descriptor.structureVersion = 1;
  return descriptor;
}

ResultCode UdfAnchor::Place(Window window) {
  const uint32_t proposed = SectorInZone(*this);
  uint32_t sector = kAnchorDistance;
  if (priority() != udf_priority::kFirstAnchor) {
    // The last anchor wants the end itself, the last but one a place kAnchorDistance sectors
    // before it.
    sector = ChooseEndSector(window, proposed, priority() == udf_priority::kLastAnchor ? 0 : kAnchorDistance);
  }
  // An anchor cannot move back over what has already been placed, so a target below the proposed
  // sector means that there is no room.
  if (sector < proposed) return ReportFailure("Unable to move object to desired location", ResultCode::NoSpace);
  SetOffset(uint64_t{sector} * zone()->sectorSize());
  return ResultCode::Ok;
}

// Readers look for these anchors from the last sector of the track, of the medium, or of the last block written.
uint32_t UdfAnchor::ChooseEndSector(Window window, uint32_t proposed, uint32_t sectorsBehind) const {
  if (IsCd(volume_.GetMediaType())) return std::max(proposed, kCdMinTrackLength - 1 - sectorsBehind);
  const uint32_t available = volume_.GetAvailableSectors(window);
  // With 1,000 sectors available, 500 proposed and 256 behind, the anchor goes to 743. The
  // comparison also keeps the subtraction from wrapping and the result from falling below
  // `proposed`.
  if (uint64_t{proposed} + sectorsBehind < available) return available - 1 - sectorsBehind;
  // The last sector of the block that holds `proposed`: with a factor of 16, 100 gives 111 and 111
  // stays. Adding one first makes 112 give 127 and not 111, which would lie below it.
  return RoundUp(proposed + 1, zone()->GetBlockingFactor()) - 1;
}

ResultCode UdfAnchor::Write(Window window) {
  AnchorDescriptor anchor{};
  anchor.mainSequence = volume_.structures().mainSequence.GetExtent();
  anchor.reserveSequence = volume_.structures().reserveSequence.GetExtent();
  // Made last, because a descriptor tag carries a CRC of the bytes behind it.
  volume_.MakeTag(AsMutableBytes(anchor), anchor.kTagId, GetSectorAddress());
  return SendContents(window, AsBytes(anchor));
}

ResultCode UdfVolumeDescriptorSequence::Place(Window) {
  // At the end of the volume the sequence lies between two anchors whose distance is fixed; a gap
  // from alignment would push the last one away.
  if (priority() != udf_priority::kReserveSequenceAtEnd) AlignSequence();
  return ResultCode::Ok;
}

ResultCode UdfVolumeDescriptorSequence::Write(Window window) {
  ByteVector blocks;
  KO_TRY(BuildVolumeDescriptorSequence(volume_, GetSectorAddress(), blocks));
  return SendContents(window, blocks);
}

UdfIntegrity::UdfIntegrity(const UdfVolume& volume)
    : UdfVolumeStructure(volume, udf_priority::kIntegrity, kIntegritySectors) {}

ResultCode UdfIntegrity::Place(Window) {
  AlignSequence();
  const bool overwritable = volume_.GetAccessType() == UdfAccessType::Overwritable;
  // Must precede the overlap test, which uses the new count.
  SetSectorCount(overwritable ? kOverwritableIntegritySectors : kIntegritySectors);
  if (!earlier_) return ResultCode::Ok;
  const uint64_t first = SectorInZone(*this);
  // Behind the earlier sequence, in blocks of the medium that it shares with nothing else.
  const uint64_t behind =
      RoundUp(uint64_t{earlier_->second}, std::max(zone()->GetBlockingFactor(), kSequenceAlignment));
  // Both ranges exclude their end. An earlier sequence in sectors 64 to 79 and a new one of 16
  // sectors at 64 overlap, and the new one moves to 80.
  const bool overlaps = first < earlier_->second && earlier_->first < first + GetSectorCount();
  // Where there is no room for both below the first anchor, the sequence is published with the descriptors.
  if (overlaps && behind + GetSectorCount() > kAnchorDistance) return ResultCode::Ok;
  if (overlaps) SetOffset(behind * zone()->sectorSize());
  // Reached only when the new sequence is clear of the earlier one, whether or not it had to move.
  SetFlags(ZoneDataFlags::FirstPass);
  return ResultCode::Ok;
}

ResultCode UdfIntegrity::Write(Window window) {
  return SendContents(window, BuildIntegritySequence(volume_, GetSectorAddress()));
}

// Together with the reserve sequence this leaves kAnchorDistance - 1 sectors between the anchors,
// so their addresses differ by exactly kAnchorDistance.
UdfEndPadding::UdfEndPadding(const UdfVolume& volume)
    : UdfVolumeStructure(volume, udf_priority::kEndPadding,
                         kAnchorDistance - 1 - UdfVolumeDescriptorSequence::kSectors) {}

UdfPartitionSeparator::UdfPartitionSeparator(const UdfVolume& volume, DataPriority priority) : volume_(volume) {
  SetDataPriority(priority);
}

ResultCode UdfPartitionSeparator::Prepare() {
  SetUnit(zone()->sectorSize());
  return ResultCode::Ok;
}

// On an overwritable medium the partition takes all that the structures at the end leave.
ResultCode UdfPartitionSeparator::Place(Window window) {
  if (priority() == udf_priority::kPartitionEnd) {
    // Otherwise only the File Entry would notice, when the disc has been started.
    const FsVolumeMedia* medium = zone()->writeMedium();
    if (medium && medium->IsWriting()) KO_TRY(volume_.CheckFilesLieInPartition());

    const uint32_t available = volume_.GetAvailableSectors(window);
    // The minimum keeps the subtraction from wrapping when the end structures need more than there
    // is; the room is then 0.
    const uint32_t room = available - std::min(available, volume_.GetEndSectors());
    // Rounded down to whole blocks of the medium: a room of 9,727 sectors with a factor of 32
    // becomes 9,696.
    SetWindow(uint64_t{RoundDown(room, zone()->GetBlockingFactor())} * zone()->sectorSize());
  }
  return FsVolumeZoneSeparator::Place(window);
}

// The anchors differ only in the priority given here, and so do the two partition marks. Changing
// one therefore also changes which rule its Place follows.
UdfVolumeStructures::UdfVolumeStructures(const UdfVolume& volume)
    : beginning(volume, UdfVrsDescriptor::Kind::Beginning),
      nsr(volume, UdfVrsDescriptor::Kind::Nsr),
      terminating(volume, UdfVrsDescriptor::Kind::Terminating),
      blank(volume, UdfVrsDescriptor::Kind::Blank),
      mainSequence(volume, udf_priority::kMainSequence),
      reserveSequence(volume, udf_priority::kReserveSequence),
      integrity(volume),
      firstAnchor(volume, udf_priority::kFirstAnchor),
      partitionStart(volume, udf_priority::kPartitionStart),
      bitmap(volume),
      partitionEnd(volume, udf_priority::kPartitionEnd),
      lastButOneAnchor(volume, udf_priority::kLastButOneAnchor),
      endPadding(volume),
      lastAnchor(volume, udf_priority::kLastAnchor) {}

}  // namespace ko
