/*
 * Turns the recorded structures of a UDF volume into checked descriptors, sector numbers and
 * object data. ReadPartitions comes first, for it fills the partition table and the extents of the
 * metadata file, on which address lookups rest. ReadIcb then takes one entry through the whole
 * path: its block is read and checked, its allocation descriptors are gathered across continuation
 * blocks, cut to the recorded length and tested against the session. A structure found to be bad
 * is reported through RefuseUdfVolume, while a block with an empty tag fails without a message.
 */
#include "filesys/udf/volume_reader.h"

#include <algorithm>
#include <set>

#include "base/byte_reader.h"
#include "base/crc16.h"
#include "base/numbers.h"
#include "runtime/report.h"

namespace ko {
namespace {

// Some writers leave the ICB tag out of the CRC and take as many bytes from behind it.
bool CrcMatchesBehindIcbTag(const UdfBlock& block) {
  using enum TagId;
  // With the 16-byte tag and the 20-byte ICB tag of ECMA-167 this is 36, so a crcLength of 160
  // covers bytes 36 to 195 instead of 16 to 175.
  constexpr size_t kStart = sizeof(TAG) + sizeof(ICBTAG);
  const TAG& tag = block.tag;
  // These descriptors have an ICB tag right behind the tag. Contains must come before the subspan,
  // because crcLength is read from the medium and may reach past the block.
  return IsOneOf(tag.id(), IndirectEntry, TerminalEntry, FileEntry, UnallocatedSpaceEntry, PartitionIntegrityEntry,
                 ExtendedFileEntry) &&
         Contains(block.bytes, kStart, tag.crcLength) &&
         Crc16Check(Bytes(block.bytes).subspan(kStart, tag.crcLength), tag.crc);
}

bool IsReadable(const ICBTAG& tag) {
  if (Has(tag.flags(), IcbFlags::TransformedAndAbove)) return false;
  // Directories are accepted before SortedDirectory is looked at, so that flag rules out files
  // alone.
  if (tag.fileType == IcbFileType::Directory) return true;
  return IsOneOf(tag.fileType, IcbFileType::File, IcbFileType::RealTimeFile) &&
         !Has(tag.flags(), IcbFlags::SortedDirectory);
}

uint32_t AttributesOf(const ICBTAG& tag) {
  uint32_t attributes = KO_OBJECT_RECORDED;
  if (tag.fileType == IcbFileType::Directory) attributes |= KO_OBJECT_DIRECTORY;
  if (Has(tag.flags(), IcbFlags::Archive)) attributes |= KO_OBJECT_ARCHIVE;
  if (Has(tag.flags(), IcbFlags::System)) attributes |= KO_OBJECT_SYSTEM;
  return attributes;
}

// A timestamp that fails its check does not refuse the volume. The current system time stands in
// for it, so such an entry can show another time at each import.
KoFileTime TimeOf(const TimestampField& field) {
  const TIMESTAMP stamp = TIMESTAMP::Read(field);
  return ToKoFileTime(stamp.Check() ? stamp.time() : CsGetSystemTimeAsFileTime());
}

}  // namespace

ResultCode RefuseUdfVolume(const char* reason) { return ReportFailure(reason, ResultCode::BadStructure); }

ResultCode UdfVolumeReader::ReadDescriptor(Window window, uint32_t sector, UdfBlock& block) const {
  // Cleared before the read, so that a block used again does not keep the tag of its former
  // contents when the read fails.
  block.tag = {};
  block.bytes.resize(blockSize());
  KO_TRY(source_.ReadSector(window, sector, block.bytes));
  block.tag = TAG::Read(block.bytes);
  if (block.tag.IsEmpty()) return ResultCode::BadStructure;
  if (!block.tag.CheckCrc(block.bytes) && !CrcMatchesBehindIcbTag(block)) {
    return RefuseUdfVolume("CRC failed for descriptor in UDF volume");
  }
  if (!block.tag.HasKnownVersion()) return RefuseUdfVolume("Illegal Descriptor Version in descriptor in UDF volume");
  return ResultCode::Ok;
}

ResultCode UdfVolumeReader::ReadPartitions(Window window, const UdfBlock& logicalVolume,
                                           std::span<const PartitionDescriptor> descriptors) {
  // Extents of an earlier volume must not answer lookups for this one. The partition table is
  // filled before ReadMetadataFile runs, which finds the metadata file's own entry through it.
  metadataFile_.clear();
  metadataOffsets_.clear();
  KO_TRY(ReadPartitionMaps(logicalVolume.bytes, descriptors, partitions_));
  for (size_t index = 0; index < partitions_.size(); ++index) {
    // The first metadata partition ends the search, since metadataFile_ has room for the extents
    // of one file.
    if (partitions_[index].metadata) return ReadMetadataFile(window, static_cast<uint16_t>(index));
  }
  return ResultCode::Ok;
}

bool UdfVolumeReader::HasMetadataMirror() const {
  return std::any_of(partitions_.begin(), partitions_.end(), [](const UdfPartition& partition) {
    return partition.metadata && partition.metadata->flags & MetadataPartitionMap::kDuplicateMetadata;
  });
}

ResultCode UdfVolumeReader::ReadMetadataFile(Window window, uint16_t metadataPartition) {
  UdfPartition& partition = partitions_[metadataPartition];
  // The metadata file is expected in the other of two partitions: a metadata partition at index 1
  // gives 0 here, one at index 0 gives 1. If that partition does not exist, FindSector finds no
  // sector and the volume is refused.
  const uint16_t physicalPartition = metadataPartition == 0 ? 1 : 0;
  Entry entry;
  KO_TRY(ReadFileEntry(
      window, {.block = partition.metadata->metadataFile, .length = blockSize(), .partition = physicalPartition},
      entry));
  if (entry.head.icbTag.fileType != IcbFileType::MetadataFile) {
    return RefuseUdfVolume("Unexpected file type specified in File Entry in UDF volume");
  }
  const uint64_t blocks = entry.head.informationLength / blockSize();
  // An extent that lay in the metadata partition itself would send FindSector and
  // FindInMetadataFile round in circles, each calling the other.
  const auto isElsewhere = [&](const LONG_AD& extent) { return extent.partition != physicalPartition; };
  if (blocks > UINT32_MAX || std::any_of(entry.extents.begin(), entry.extents.end(), isElsewhere)) {
    return RefuseUdfVolume("Bad Metadata Partition in UDF Logical Volume Descriptor");
  }
  // FindSector measures addresses in the metadata partition against this length, which is that of
  // the file: 1,048,576 bytes in blocks of 2,048 make 512 blocks.
  partition.length = static_cast<uint32_t>(blocks);
  metadataFile_ = std::move(entry.extents);
  metadataOffsets_.resize(metadataFile_.size());
  // Running sums in bytes, and therefore in ascending order, as the binary search needs. Extents
  // of 65,536, 0 and 32,768 bytes start at 0, 65,536 and 65,536.
  uint64_t offset = 0;
  for (size_t index = 0; index < metadataFile_.size(); ++index) {
    metadataOffsets_[index] = offset;
    offset += metadataFile_[index].length;
  }
  return ResultCode::Ok;
}

std::optional<uint32_t> UdfVolumeReader::FindSector(const LONG_AD& extent) const {
  if (extent.type == ExtentType::Unallocated || extent.partition >= partitions_.size() || extent.length == 0) {
    return std::nullopt;
  }
  const UdfPartition& partition = partitions_[extent.partition];
  // The end in blocks, in 64 bits so that a block number near the 32-bit limit cannot wrap. With
  // blocks of 2,048 bytes, 5,000 bytes from block 10 take three blocks and end at 13, which still
  // fits a partition of 13 blocks.
  const uint64_t behind = uint64_t{extent.block} + DivideRoundingUp(extent.length, blockSize());
  if (behind > partition.length) return std::nullopt;
  if (partition.metadata) return FindInMetadataFile(extent);
  // A partition may claim more than the session holds.
  if (partition.start + behind > source_.end()) return std::nullopt;
  return partition.start + extent.block;
}

// A volume may list its metadata file in any number of extents, so they are searched by their offsets.
std::optional<uint32_t> UdfVolumeReader::FindInMetadataFile(const LONG_AD& extent) const {
  const uint64_t start = uint64_t{extent.block} * blockSize();
  // The last extent that starts at or before the offset; empty ones before it hold nothing.
  const auto behind = std::upper_bound(metadataOffsets_.begin(), metadataOffsets_.end(), start);
  // The first offset is 0, so this happens only while no metadata file is loaded.
  if (behind == metadataOffsets_.begin()) return std::nullopt;
  // Where offsets repeat, the last one wins: for offsets 0, 65,536, 65,536 and a start of 65,536
  // this is 2, past the empty extent at 1.
  const size_t index = static_cast<size_t>(behind - metadataOffsets_.begin()) - 1;
  const LONG_AD& part = metadataFile_[index];
  // A multiple of the block size, since CutToInformationLength lets no extent but the last end
  // within a block. With blocks of 2,048 bytes, metadata block 40 starts at byte 81,920; in a part
  // that starts at 65,536 that is offset 16,384, eight blocks into it.
  const uint64_t offset = start - metadataOffsets_[index];
  const uint64_t block = part.block + offset / blockSize();
  // The caller gets a single start sector and takes the rest to follow it, so an extent that runs
  // on into the next part has no answer, even if both parts happen to touch.
  if (offset >= part.length || part.type != ExtentType::Recorded || offset + extent.length > part.length ||
      block > UINT32_MAX) {
    return std::nullopt;
  }
  // The second lookup checks the bounds of the physical partition and of the session. It goes no
  // deeper, because ReadMetadataFile admits no extent outside that partition.
  return FindSector({.block = static_cast<uint32_t>(block), .length = extent.length, .partition = part.partition});
}

ResultCode UdfVolumeReader::MapAddress(const LONG_AD& extent, uint32_t& sector) const {
  const std::optional<uint32_t> found = FindSector(extent);
  if (!found) return RefuseUdfVolume("Illegal address found in a descriptor in UDF volume");
  sector = *found;
  return ResultCode::Ok;
}

ResultCode UdfVolumeReader::ReadOneBlock(Window window, const LONG_AD& address, const char* badLength,
                                         UdfBlock& block) const {
  uint32_t sector = 0;
  KO_TRY(MapAddress(address, sector));
  // An empty address does not get this far, as MapAddress has already refused it; badLength is for
  // the other sizes that are not exactly one block.
  return address.length == blockSize() ? ReadDescriptor(window, sector, block) : RefuseUdfVolume(badLength);
}

ResultCode UdfVolumeReader::ReadFileEntry(Window window, const LONG_AD& icb, Entry& entry) const {
  UdfBlock block;
  KO_TRY(ReadOneBlock(window, icb, "Illegal or unexpected length specified for ICB in UDF volume", block));
  FileEntryTail tail;
  uint64_t fixedPart = 0;
  if (block.tag.id() == TagId::FileEntry) {
    const auto plain = block.As<FileEntry>();
    // A plain File Entry has no creation time, so the modification time fills that place too.
    entry = {plain.head, plain.modified, plain.accessed, plain.modified, {}};
    tail = plain.tail;
    fixedPart = sizeof(plain);
  } else if (block.tag.id() == TagId::ExtendedFileEntry) {
    const auto extended = block.As<ExtendedFileEntry>();
    entry = {extended.head, extended.created, extended.accessed, extended.modified, {}};
    tail = extended.tail;
    fixedPart = sizeof(extended);
  } else {
    return RefuseUdfVolume("Addressed ICB in UDF volume does not contain an File Entry");
  }
  if (entry.head.icbTag.strategyType != ICBTAG::kSingleEntryStrategy) {
    return RefuseUdfVolume("Illegal Strategy Type specified in File Entry in UDF volume");
  }
  // The allocation descriptors lie behind the extended attributes: a fixed part of 176 bytes and
  // 52 bytes of attributes put them at 228. The partition of the ICB is passed on because short
  // descriptors name none.
  KO_TRY(ReadADsFromFEICB(window, block, fixedPart + tail.extendedAttributesLength, tail.allocationDescriptorsLength,
                          icb.partition, entry));
  return CutToInformationLength(entry);
}

// Reads the descriptors at `offset` in `block` and follows their continuations, for which it uses `block` again.
ResultCode UdfVolumeReader::ReadADsFromFEICB(Window window, UdfBlock& block, uint64_t offset, uint64_t length,
                                             uint16_t partition, Entry& entry) const {
  std::set<std::pair<uint16_t, uint32_t>> continuations;
  for (;;) {
    // Must start empty in each round, since ReadDescriptorArea stops as soon as it holds a value.
    std::optional<LONG_AD> next;
    KO_TRY(ReadDescriptorArea(block.bytes, offset, length, partition, entry, next));
    if (!next) return ResultCode::Ok;
    // Each continuation block may be visited once. Without this, two blocks that name each other
    // would be followed forever while the list of extents grows.
    if (!continuations.emplace(next->partition, next->block).second) {
      return RefuseUdfVolume("Allocation Descriptors in UDF volume form a loop");
    }
    KO_TRY(ReadOneBlock(window, *next, "Illegal or unexpected length specified for AED in UDF volume", block));
    if (block.tag.id() != TagId::AllocationExtent) {
      return RefuseUdfVolume("Addressed block in UDF volume does not contain an AED");
    }
    offset = sizeof(AllocationExtentDescriptor);
    length = block.As<AllocationExtentDescriptor>().allocationDescriptorsLength;
  }
}

ResultCode UdfVolumeReader::ReadDescriptorArea(Bytes block, uint64_t offset, uint64_t length, uint16_t partition,
                                               Entry& entry, std::optional<LONG_AD>& continuation) {
  constexpr const char* kBadSize = "Size of Allocation Descriptors in UDF volume is illegal";
  if (!Contains(block, offset, length)) return RefuseUdfVolume(kBadSize);
  // The form comes from the File Entry and holds for its continuation blocks too. Any other form
  // is refused, including data embedded in the entry itself.
  const IcbFlags form = entry.head.icbTag.flags() & IcbFlags::DescriptorTypeMask;
  if (!IsOneOf(form, IcbFlags::ShortDescriptors, IcbFlags::LongDescriptors)) {
    return RefuseUdfVolume("Unsupported type of Allocation Descriptors found in UDF volume");
  }
  for (ByteReader area(block.subspan(offset, length)); !area.AtEnd() && !continuation;) {
    const LONG_AD extent = form == IcbFlags::LongDescriptors ? LONG_AD::ReadLong(area.Read<LongAdField>())
                                                             : LONG_AD::ReadShort(area.Read<ShortAdField>(), partition);
    // Tested after the read, so that an area whose length is no multiple of the descriptor size is
    // refused at its incomplete rest. Descriptors behind a continuation are not read.
    if (!area.ok()) return RefuseUdfVolume(kBadSize);
    if (extent.type == ExtentType::Continuation) {
      continuation = extent;
    } else {
      entry.extents.push_back(extent);
    }
  }
  return ResultCode::Ok;
}

// Only the last extent that is needed may end within a block.
ResultCode UdfVolumeReader::CutToInformationLength(Entry& entry) const {
  uint64_t left = entry.head.informationLength;
  size_t needed = 0;
  for (; left > 0 && needed < entry.extents.size(); ++needed) {
    LONG_AD& extent = entry.extents[needed];
    // Leaves `left` above zero, so the check behind the loop refuses the entry, just as it does
    // when the extents run out too early.
    if (extent.length < left && extent.length % blockSize() != 0) break;
    // With 5,000 bytes recorded and three extents of 4,096, the first stays whole and leaves 904,
    // the second is cut to 904 and the third is dropped.
    extent.length = static_cast<uint32_t>(std::min<uint64_t>(extent.length, left));
    left -= extent.length;
  }
  if (left > 0) return RefuseUdfVolume("Inconsistent information length recorded in File Entry of UDF volume");
  entry.extents.resize(needed);
  return ResultCode::Ok;
}

// So that what cannot be read is refused where it is named. A directory in the metadata partition is read block by
// block through the metadata file, whose extents need not follow the directory's.
ResultCode UdfVolumeReader::CheckInSession(const UdfAdList& extents) const {
  for (const LONG_AD& extent : extents) {
    // The partition number must be tested before it is used as an index.
    if (extent.type != ExtentType::Recorded || extent.length == 0 || extent.partition >= partitions_.size() ||
        partitions_[extent.partition].metadata) {
      continue;
    }
    uint32_t sector = 0;
    KO_TRY(MapAddress(extent, sector));
  }
  return ResultCode::Ok;
}

ResultCode UdfVolumeReader::CheckContiguous(const UdfAdList& extents) const {
  const LONG_AD* previous = nullptr;
  for (const LONG_AD& extent : extents) {
    if (extent.type != ExtentType::Recorded) {
      return RefuseUdfVolume("Unsupported type of Allocation Descriptor found in UDF volume");
    }
    // A file is described by one start sector and a size, so each extent must begin where the one
    // before it ends: after 6,144 bytes from block 100, in blocks of 2,048, comes block 103.
    if (previous && (extent.partition != previous->partition ||
                     extent.block != uint64_t{previous->block} + previous->length / blockSize())) {
      return RefuseUdfVolume("Allocated information space of file in UDF volume is not contiguous");
    }
    previous = &extent;
  }
  return ResultCode::Ok;
}

ResultCode UdfVolumeReader::ReadIcb(Window window, const LONG_AD& icb, koObjectInfo& info, UdfAdList& extents) const {
  Entry entry;
  KO_TRY(ReadFileEntry(window, icb, entry));
  const ICBTAG& tag = entry.head.icbTag;
  if (!IsReadable(tag)) return RefuseUdfVolume("Illegal type or flags specified in File Entry in UDF volume");
  const bool isFile = tag.fileType != IcbFileType::Directory;
  if (isFile) KO_TRY(CheckContiguous(entry.extents));
  KO_TRY(CheckInSession(entry.extents));
  // An object without extents gets 0. A directory with extents keeps KO_NO_SECTOR, as its pieces
  // may be scattered and are found through `extents`.
  uint32_t start = entry.extents.empty() ? 0 : KO_NO_SECTOR;
  if (isFile && !entry.extents.empty()) {
    KO_TRY(MapAddress(entry.extents.front(), start));
  }
  // The results are stored after the last check, so a refused entry leaves both `info` and
  // `extents` as they were.
  info = {.StructLength = sizeof(koObjectInfo),
          .Attributes = AttributesOf(tag),
          .CreationTime = TimeOf(entry.created),
          .LastAccessTime = TimeOf(entry.accessed),
          .LastWriteTime = TimeOf(entry.modified),
          .StartSector = start,
          .Reserved = 0,
          .Size = entry.head.informationLength};
  extents = std::move(entry.extents);
  return ResultCode::Ok;
}

}  // namespace ko
