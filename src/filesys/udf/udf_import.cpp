/*
 * Reads a recorded UDF volume, from its anchor through the Volume Descriptor Sequence, the
 * integrity descriptor and the File Set Descriptor to the root, and then the entries of its
 * directories. UdfVolumeImport::Create() has to succeed before GetRootInfo() and OpenDirectory()
 * answer. OpenDirectory() makes a UdfDirImport, whose ReadEntry() gives one entry per call until
 * it returns ObjectNotFound; the information and extents of an entry that is a directory can go
 * back into OpenDirectory(). Each UdfDirImport keeps its own buffer and reading position, while
 * the reader is shared.
 */
#include "filesys/udf/udf_import.h"

#include <algorithm>
#include <utility>

#include "base/numbers.h"
#include "runtime/report.h"

namespace ko {
namespace {

// What the main Volume Descriptor Sequence holds.
struct VolumeSequence {
  std::optional<UdfPrimaryVolumeDescriptor> primary;
  // The first one with the contents id for logical volume information; others are passed over.
  std::optional<ImplementationUseDescriptor> implementationUse;
  std::vector<PartitionDescriptor> partitions;
  // Kept as a whole block, because ReadPartitions() is given the block and not just the fixed part
  // of the descriptor.
  std::optional<UdfBlock> logicalVolume;
};

// Reads one block of a descriptor sequence. A damaged descriptor is reported as `damaged` and gives no `id`. A block
// without descriptor ends the sequence, and so counts as a Terminating Descriptor.
ResultCode ReadInSequence(Window window, const UdfVolumeReader& reader, uint32_t sector, const char* damaged,
                          UdfBlock& block, std::optional<TagId>& id) {
  const ResultCode result = reader.ReadDescriptor(window, sector, block);
  id = block.tag.IsEmpty() ? TagId::Terminating : block.tag.id();
  // Only bad structure is forgiven, so that the caller can go on with the next block; a failure to
  // read ends the import.
  if (result != ResultCode::BadStructure) return result;
  if (!block.tag.IsEmpty()) {
    ReportMessage(damaged);
    id.reset();
  }
  return ResultCode::Ok;
}

ResultCode ReadAnchor(Window window, const UdfVolumeReader& reader, EXTENT& mainSequence) {
  UdfBlock block;
  // Anchors are looked for relative to the start of the source, which need not be sector 0.
  const uint32_t start = reader.source().start();
  ResultCode result = reader.ReadDescriptor(window, start + kAnchorDistance, block);
  // UDF 2.2.3: an unclosed volume may have its only anchor at 512.
  if (result == ResultCode::Blank) result = reader.ReadDescriptor(window, start + 2 * kAnchorDistance, block);
  // These three results tell what the sector holds, and without an anchor they lead to the same
  // refusal. Others, such as a read error, are passed on as they are.
  if (!IsOneOf(result, ResultCode::Ok, ResultCode::Blank, ResultCode::BadStructure)) return result;
  if (Failed(result) || block.tag.id() != TagId::Anchor) {
    return RefuseUdfVolume("Anchor Volume Descriptor not found in UDF volume");
  }
  mainSequence = block.As<AnchorDescriptor>().mainSequence;
  return ResultCode::Ok;
}

ResultCode Keep(const UdfBlock& block, VolumeSequence& sequence) {
  switch (block.tag.id()) {
    case TagId::PrimaryVolume:
      if (sequence.primary) return RefuseUdfVolume("Too many Primary Volume Descriptors found in UDF volume");
      sequence.primary = block.As<UdfPrimaryVolumeDescriptor>();
      break;
    case TagId::ImplementationUse:
      // Implementations may record descriptors of their own under this tag, so the contents id
      // decides, and a second match is ignored rather than refused.
      if (const auto descriptor = block.As<ImplementationUseDescriptor>();
          !sequence.implementationUse && descriptor.contentsId.Is(UdfEntityIdKind::LogicalVolumeInfo)) {
        sequence.implementationUse = descriptor;
      }
      break;
    case TagId::Partition:
      if (sequence.partitions.size() == kMaxUdfPartitions) {
        return RefuseUdfVolume("Too many Partition Descriptors found in UDF volume");
      }
      sequence.partitions.push_back(block.As<PartitionDescriptor>());
      break;
    case TagId::LogicalVolume:
      if (sequence.logicalVolume) return RefuseUdfVolume("Too many Logical Volume Descriptors found in UDF volume");
      sequence.logicalVolume = block;
      break;
    // Descriptors that the import has no use for, such as an Unallocated Space Descriptor, are
    // skipped.
    default: break;
  }
  return ResultCode::Ok;
}

ResultCode ReadVolumeSequence(Window window, const UdfVolumeReader& reader, const EXTENT& first,
                              VolumeSequence& sequence) {
  constexpr const char* kDamaged = "Bad descriptor found in Volume Descriptor Sequence in UDF volume";
  uint32_t sector = 0;
  uint32_t end = 0;
  // An extent that fails its check counts as empty and ends the loop. One of 32768 bytes at sector
  // 100 gives, with blocks of 2048 bytes, the sectors 100 to 115.
  const auto continueIn = [&](const EXTENT& extent) {
    sector = extent.location;
    end = sector + (extent.Check() ? extent.length / reader.blockSize() : 0);
  };
  // Volume Descriptor Pointers may lead back to an extent already read. As no sector is read
  // twice, the loop comes to an end.
  std::set<uint32_t> visited;
  UdfBlock block;
  for (continueIn(first); sector < end;) {
    if (!visited.insert(sector).second) return RefuseUdfVolume("Volume Descriptor Sequence in UDF volume forms a loop");
    std::optional<TagId> id;
    KO_TRY(ReadInSequence(window, reader, sector++, kDamaged, block, id));
    if (id == TagId::Terminating) break;
    // The pointer replaces both `sector` and `end`, so what is left of the present extent is not
    // read. A damaged descriptor has no id and matches neither branch.
    if (id == TagId::VolumePointer) {
      continueIn(block.As<VolumeDescriptorPointer>().nextSequence);
    } else if (id) {
      KO_TRY(Keep(block, sequence));
    }
  }
  return ResultCode::Ok;
}

// May fail with `found` partly filled; Create() passes a local one and drops it then.
ResultCode TakeVolumeSequence(const VolumeSequence& sequence, uint32_t blockSize, UdfImportedDescriptors& found) {
  if (!sequence.primary) return RefuseUdfVolume("Primary Volume Descriptor not found in UDF volume");
  if (!sequence.implementationUse)
    return RefuseUdfVolume("Implementation Use Volume Descriptor not found in UDF volume");
  if (!sequence.logicalVolume) return RefuseUdfVolume("Logical Volume Descriptor not found in UDF volume");
  found.primary = *sequence.primary;
  found.implementationUse = *sequence.implementationUse;
  found.partitions = sequence.partitions;
  found.logicalVolume = sequence.logicalVolume->As<LogicalVolumeDescriptor>();
  if (!found.logicalVolume.domainId.Is(UdfEntityIdKind::Domain)) {
    return RefuseUdfVolume("Illegal domain identifier in UDF Logical Volume Descriptor");
  }
  // Lengths of extents are turned into numbers of blocks with the reader's block size, so the
  // volume has to use the same.
  if (found.logicalVolume.blockSize != blockSize) {
    return RefuseUdfVolume("Illegal logical block size in UDF Logical Volume Descriptor");
  }
  return ResultCode::Ok;
}

}  // namespace

ResultCode UdfVolumeImport::Create(Window window) {
  // Cleared first, so that after a failed import the object does not answer with the volume read
  // before.
  descriptors_.reset();
  openedDirectories_.clear();
  if (reader_.blockSize() < UdfBlock::kMinimumSize) return ResultCode::Internal;

  EXTENT mainSequence{};
  KO_TRY(ReadAnchor(window, reader_, mainSequence));
  VolumeSequence sequence;
  KO_TRY(ReadVolumeSequence(window, reader_, mainSequence, sequence));
  UdfImportedDescriptors found{};
  KO_TRY(TakeVolumeSequence(sequence, reader_.blockSize(), found));
  // Has to precede ReadFileSet() and ReadIcb(), whose addresses are relative to a partition. The
  // integrity sequence is addressed by sector and does not depend on it.
  KO_TRY(reader_.ReadPartitions(window, *sequence.logicalVolume, found.partitions));
  KO_TRY(ReadIntegrity(window, found));
  KO_TRY(ReadFileSet(window, found));
  KO_TRY(reader_.ReadIcb(window, LONG_AD::ReadLong(found.fileSet.rootDirectory), rootInfo_, rootExtents_));
  if (rootExtents_.size() != 1) return RefuseUdfVolume("Unsupported Allocation Descriptor used for root in UDF volume");
  // Set last: GetRootInfo() and OpenDirectory() take its presence as the sign that all the steps
  // succeeded.
  descriptors_ = std::move(found);
  return ResultCode::Ok;
}

ResultCode UdfVolumeImport::ReadIntegrity(Window window, UdfImportedDescriptors& found) const {
  constexpr const char* kDamaged = "Bad descriptor found in Logical Volume Integrity Sequence in UDF volume";
  const EXTENT& extent = found.logicalVolume.integritySequence;
  UdfBlock block;
  std::optional<TagId> id;
  // Only the first block of the sequence is looked at. An extent shorter than a block leaves `id`
  // empty, which is refused like a missing descriptor.
  if (extent.length >= reader_.blockSize())
    KO_TRY(ReadInSequence(window, reader_, extent.location, kDamaged, block, id));
  if (id != TagId::Integrity) return RefuseUdfVolume("Logical Volume Integrity Descriptor not found in UDF volume");

  const auto descriptor = block.As<IntegrityDescriptor>();
  if (descriptor.partitionCount != found.logicalVolume.mapCount) {
    return RefuseUdfVolume("Bad number of partitions in UDF Logical Volume Integrity Descriptor");
  }
  if (descriptor.implementationUseLength < sizeof(IntegrityImplementationUse)) {
    return RefuseUdfVolume("Bad impl. use length in UDF Logical Volume Integrity Descriptor");
  }
  // Two tables with one 32-bit number per partition, free space and size, lie between the fixed
  // part and the implementation use. With 2 partitions each has 8 bytes, so the implementation use
  // starts 16 bytes behind the fixed part.
  const size_t tableLength = descriptor.partitionCount * sizeof(Le32);
  found.integrity = block.As<IntegrityImplementationUse>(sizeof(descriptor) + 2 * tableLength);
  return ResultCode::Ok;
}

ResultCode UdfVolumeImport::ReadFileSet(Window window, UdfImportedDescriptors& found) const {
  constexpr const char* kDamaged = "Bad descriptor found in File Set Descriptor Sequence in UDF volume";
  const LONG_AD extent = LONG_AD::ReadLong(found.logicalVolume.fileSet);
  uint32_t sector = 0;
  KO_TRY(reader_.MapAddress(extent, sector));
  UdfBlock block;
  std::optional<TagId> id;
  // Steps over damaged blocks up to the first that gives an id, which must be the File Set
  // Descriptor; a terminator before it is refused too. An extent of 6144 bytes allows three tries
  // with blocks of 2048.
  for (uint32_t i = 0; !id && i < extent.length / reader_.blockSize(); ++i) {
    KO_TRY(ReadInSequence(window, reader_, sector + i, kDamaged, block, id));
  }
  if (id != TagId::FileSet) return RefuseUdfVolume("File Set Descriptor not found in UDF volume");
  found.fileSet = block.As<UdfFileSetDescriptor>();
  return ResultCode::Ok;
}

ResultCode UdfVolumeImport::GetRootInfo(koObjectInfo& info, UdfAdList& extents) const {
  if (!descriptors_) return ResultCode::UnsupportedMedium;
  info = rootInfo_;
  // Handed out as a copy, since reading a directory uses up its list of extents.
  extents = rootExtents_;
  return ResultCode::Ok;
}

ResultCode UdfVolumeImport::OpenDirectory(const koObjectInfo& info, UdfAdList extents,
                                          std::unique_ptr<UdfDirImport>& directory, std::u16string path) {
  if (!descriptors_) return ResultCode::UnsupportedMedium;
  if (!(info.Attributes & KO_OBJECT_DIRECTORY)) {
    ReportInternalError("Bad information structure given in UdfDirImport::Create()");
    return ResultCode::BadStructure;
  }
  // Without the empty extents, front() is the one that holds the directory's first byte.
  std::erase_if(extents, [](const LONG_AD& extent) { return extent.length == 0; });
  if (!extents.empty()) {
    // The sector of its first byte identifies a directory. If an entry leads back to the root's
    // contents, that sector was noted when the root was opened, and the entry is refused; so a
    // walk down the tree cannot go round in circles. A directory without a sector is not compared.
    LONG_AD firstByte = extents.front();
    firstByte.length = 1;
    const std::optional<uint32_t> sector = reader_.FindSector(firstByte);
    if (sector && !openedDirectories_.insert(*sector).second) {
      return RefuseUdfVolume("Directory is listed more than once in UDF volume");
    }
  }
  directory = std::make_unique<UdfDirImport>(reader_, std::move(extents), std::move(path));
  return ResultCode::Ok;
}

ResultCode UdfDirImport::ReadEntry(Window window, ObjectId& id, koObjectInfo& info, UdfAdList& extents) {
  FileIdentifierDescriptor descriptor{};
  do {
    // ObjectNotFound leaves the loop here as well, and tells the caller that the directory has no
    // more entries.
    KO_TRY(TakeDescriptor(window, descriptor, id));
  } while (Has(descriptor.characteristics, FileCharacteristics::Deleted | FileCharacteristics::Parent));

  // An identifier that cannot be decoded is tested as an empty name.
  if (!IsSafeName(GetDChars(id).value_or(EntryName()).view())) {
    return RefuseUdfVolume("Illegal identifier found in File Identifier Descriptor in UDF volume");
  }
  KO_TRY(reader_.ReadIcb(window, LONG_AD::ReadLong(descriptor.icb), info, extents));
  // Added after ReadIcb(), which fills `info`. OpenDirectory() insists on the directory attribute.
  if (Has(descriptor.characteristics, FileCharacteristics::Directory)) info.Attributes |= KO_OBJECT_DIRECTORY;
  if (Has(descriptor.characteristics, FileCharacteristics::Hidden)) info.Attributes |= KO_OBJECT_HIDDEN;
  return ResultCode::Ok;
}

ResultCode UdfDirImport::TakeDescriptor(Window window, FileIdentifierDescriptor& descriptor, ObjectId& id) {
  constexpr const char* kDamaged = "CRC failure in File Identifier Descriptor";
  Refill(window);
  // Taken after Refill(), which erases from the buffer and appends to it and so would invalidate
  // an earlier view.
  const Bytes unread = Bytes(buffer_).subspan(position_);
  if (unread.size() < sizeof(TAG) || IsAllZero(unread.first(sizeof(TAG)))) return TakeEnd(window);
  const TAG tag = TAG::Read(unread);
  // The bytes are not all zero here, so an empty tag means damage and not the end of the
  // directory.
  if (tag.IsEmpty()) return RefuseUdfVolume(kDamaged);
  if (tag.id() != TagId::FileIdentifier) {
    return RefuseUdfVolume("Unexpected descriptor found in UDF volume, expected File Identifier Descriptor");
  }
  if (!tag.HasKnownVersion()) {
    return RefuseUdfVolume("Wrong Descriptor Version in File Identifier Descriptor in UDF volume");
  }

  descriptor = LoadAt<FileIdentifierDescriptor>(unread).value_or(FileIdentifierDescriptor{});
  const size_t length = descriptor.LengthWith(descriptor.implementationUseLength + descriptor.identifierLength);
  // Comes before the checksum and the identifier, which both rely on `length` bytes being there.
  // When a failed read cut the buffer short, the missing rest is a fault of the medium and not of
  // the descriptor.
  if (length > unread.size()) return cutShort_ ? ResultCode::Medium : RefuseUdfVolume(kDamaged);
  if (!tag.CheckCrc(unread.first(length))) return RefuseUdfVolume(kDamaged);
  id = ObjectId(unread.subspan(sizeof(descriptor) + descriptor.implementationUseLength, descriptor.identifierLength));
  // Moves on only past a descriptor that passed the checks.
  position_ += length;
  return ResultCode::Ok;
}

// Zeros may fill a directory behind its last descriptor, but where a descriptor follows them, one is missing. Extents
// that are not recorded read as zeros.
ResultCode UdfDirImport::TakeEnd(Window window) {
  for (;;) {
    if (!IsAllZero(Bytes(buffer_).subspan(position_))) {
      MsgPrint(MsgSeverity::Error, MsgId::Plain,
               {u"File Identifier Descriptor missing in directory \"" + path_ + u"\" of UDF volume"});
      return ResultCode::BadStructure;
    }
    // Marks the zeros as consumed, so that Refill() drops them and reads on.
    position_ = buffer_.size();
    // After a failed read the rest is unknown, so the directory must not pass for complete.
    if (cutShort_) return ResultCode::Medium;
    while (extent_ < extents_.size() && extents_[extent_].type != ExtentType::Recorded) ++extent_;
    if (extent_ == extents_.size()) return ResultCode::ObjectNotFound;
    Refill(window);
  }
}

// A descriptor is no longer than a block, but may lie in two.
void UdfDirImport::Refill(Window window) {
  // Goes on until more than a block is unread or nothing more can be read. With blocks of 2048
  // bytes, 100 unread bytes need one more block; an empty buffer takes two, as 2048 is not yet
  // more than a block.
  while (buffer_.size() - position_ <= reader_.blockSize() && extent_ < extents_.size() && !cutShort_) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<ptrdiff_t>(std::exchange(position_, 0)));
    // The failure is only noted, so that descriptors already in the buffer are still delivered.
    // TakeDescriptor() and TakeEnd() return it as Medium once they need the missing bytes.
    cutShort_ = Failed(ReadNextBlock(window));
  }
}

ResultCode UdfDirImport::ReadNextBlock(Window window) {
  // The extent itself serves as the reading position: its block and length are changed to describe
  // what is left.
  LONG_AD& rest = extents_[extent_];
  if (rest.type != ExtentType::Recorded) return RefuseUdfVolume("Illegal address found for directory of UDF volume");
  // The last block of an extent may count only in part: 5000 bytes are taken as 2048, 2048 and
  // 904. The sector is read whole, but just `length` bytes enter the buffer, so that the next
  // extent joins without a gap.
  const uint32_t length = std::min(rest.length, reader_.blockSize());
  uint32_t sector = 0;
  KO_TRY(reader_.MapAddress({.block = rest.block, .length = length, .partition = rest.partition}, sector));
  ByteVector block(reader_.blockSize());
  KO_TRY(reader_.source().ReadSector(window, sector, block));
  AppendBytes(buffer_, Bytes(block).first(length));
  // Reached only after a successful read, so a failed one leaves the position where it was.
  ++rest.block;
  rest.length -= length;
  if (rest.length == 0) ++extent_;
  return ResultCode::Ok;
}

}  // namespace ko
