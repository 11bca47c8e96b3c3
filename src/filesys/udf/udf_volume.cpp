/*
 * Holds the settings of a UDF volume and turns them into structures in a zone. Create adds the
 * fixed structures and the file set; revision, kind and options are changed through
 * SetRevisionAndOptions, which normalises and stores them before ArrangeStructures adds or removes
 * the optional structures. The descriptor builders fetch addresses, identifiers and tags from
 * here, and the addresses mean something only once the zone is laid out. AdoptDescriptor continues
 * an imported volume: it takes over partition start and label, then ends in SetRevisionAndOptions
 * too.
 */
#include "filesys/udf/udf_volume.h"

#include "base/numbers.h"
#include "engine/fs_volume.h"
#include "engine/medium.h"
#include "filesys/udf/metadata_partition.h"
#include "filesys/udf/priorities.h"
#include "filesys/udf/udf_file_set.h"
#include "filesys/udf/udf_import.h"
#include "filesys/udf/volume_structures.h"
#include "runtime/report.h"

namespace ko {
namespace {

// GetAccessType falls back to ReadOnly for a type that is not accepted here, so a further
// write-once medium has to be entered in this list before its partition can be marked as such.
bool AllowsWriteOnceAccess(MediumType type) {
  using enum MediumType;
  return IsCd(type) || IsOneOf(type, DvdRom, DvdR, DvdRw, DvdPlusR, DvdPlusRDl, DvdRDl, DvdRwDl, DvdRamWriteOnce,
                               Worm512, Worm2048, Worm4096, Worm8192, BdRom, BdR, BdRRandom);
}

bool AllowsOverwritableAccess(MediumType type) {
  using enum MediumType;
  return IsOneOf(type, DvdPlusRw, DvdRwOverwrite, DvdRam, Mo512, Mo2048, Mo4096, Mo8192, BdRe);
}

// The access type travels as an option because AdoptDescriptor passes the kind ReadOnly, for which
// SetRevisionAndOptions leaves the Overwritable flag as it is given. One overwritable partition is
// enough to set it.
UdfVolumeOptions OptionsOf(const UdfVolumeImport& imported) {
  UdfVolumeOptions options = imported.HasMetadataMirror() ? UdfVolumeOptions::MetadataMirror : UdfVolumeOptions::None;
  for (const PartitionDescriptor& partition : imported.descriptors()->partitions) {
    if (partition.accessType == Raw(UdfAccessType::Overwritable)) options |= UdfVolumeOptions::Overwritable;
  }
  return options;
}

}  // namespace

UdfVolume::UdfVolume() = default;

UdfVolume::~UdfVolume() { Destroy(); }

ResultCode UdfVolume::Create(FsVolumeZone& zone, const HostPath& tempDirectory) {
  if (zone_) return ResultCode::Busy;
  // AddStructures works through this pointer, so it is set first. On failure Destroy clears it
  // again, and a second Create is not turned away as Busy.
  zone_ = &zone;
  const ResultCode result = AddStructures(tempDirectory);
  if (Failed(result)) Destroy();
  return result;
}

ResultCode UdfVolume::AddStructures(const HostPath& tempDirectory) {
  structures_ = std::make_unique<UdfVolumeStructures>(*this);
  UdfVolumeStructures& all = *structures_;
  FsVolumeZoneData* const always[] = {
      &all.beginning,       &all.nsr,       &all.terminating,    &all.firstAnchor, &all.mainSequence,
      &all.reserveSequence, &all.integrity, &all.partitionStart, &all.bitmap,      &all.partitionEnd,
      &all.lastAnchor};
  for (FsVolumeZoneData* structure : always) KO_TRY(zone_->AddData(*structure));
  fileSet_ = std::make_unique<UdfFileSet>(*this);
  KO_TRY(fileSet_->Create(tempDirectory));
  // Reset needs the file set and SetRevisionAndOptions the structures, so both come last. A
  // revision chosen before Create is kept, but kind and options start afresh here and have to be
  // set after Create.
  Reset();
  return SetRevisionAndOptions(revision(), UdfPartitionKind::Default, UdfVolumeOptions::None);
}

void UdfVolume::Destroy() {
  // The tree goes first, or the meta zone would hand all its items back one by one.
  fileSet_.reset();
  metadata_.reset();
  structures_.reset();
  zone_ = nullptr;
}

void UdfVolume::Reset() {
  if (!zone_) return;
  SetTimeStamps(nullptr);
  label_.logicalVolumeId.SetText(zone_->volume()->creationTimeText());
  label_.volumeSetId.SetText(zone_->volume()->uniqueText());
  label_.implementationUse = {};
  nextUniqueId_ = kFirstUniqueId;
  fileSet_->Reset();
}

// Default becomes ReadOnly. The other two kinds need a known revision above 1.02: with 1.02 or an
// unknown one, the volume becomes a read-only one of 1.02. An unknown revision is therefore
// refused with BadParameter only when the kind is Default, ReadOnly or some unlisted value.
ResultCode UdfVolume::SetRevisionAndOptions(UdfRevision revision, UdfPartitionKind kind, UdfVolumeOptions options) {
  if (!IsOneOf(kind, UdfPartitionKind::Overwritable, UdfPartitionKind::WriteOnce)) {
    kind = UdfPartitionKind::ReadOnly;
  } else if (revision == UdfRevision::V102 || !IsKnownRevision(revision)) {
    revision = UdfRevision::V102;
    kind = UdfPartitionKind::ReadOnly;
  }
  if (!IsKnownRevision(revision)) return ResultCode::BadParameter;

  SetFlag(options, UdfVolumeOptions::WriteOnce, kind == UdfPartitionKind::WriteOnce);
  // WriteOnce follows the kind in every case, but for ReadOnly the caller's Overwritable flag
  // survives. That is how a volume of 1.02 can still ask for overwritable access.
  if (kind != UdfPartitionKind::ReadOnly) {
    SetFlag(options, UdfVolumeOptions::Overwritable, kind == UdfPartitionKind::Overwritable);
  }
  // Stored before the structures are arranged, because ArrangeStructures reads the revision, kind
  // and options from the members.
  revisionInfo_.revision = revision;
  partitionKind_ = kind;
  options_ = options;
  return zone_ ? ArrangeStructures() : ResultCode::Ok;
}

ResultCode UdfVolume::ArrangeStructures() {
  UdfVolumeStructures& all = *structures_;
  // UDF 2.1.7: from 2.01 on a blank sector ends the recognition sequence.
  KO_TRY(Include(all.blank, revision() >= UdfRevision::V201));
  const bool atEnd = HasReserveSequenceAtEnd();
  all.reserveSequence.SetDataPriority(atEnd ? udf_priority::kReserveSequenceAtEnd : udf_priority::kReserveSequence);
  all.partitionStart.SetFlags(ZoneDataFlags::AlignToBlock, atEnd);
  KO_TRY(Include(all.lastButOneAnchor, Has(options_, UdfVolumeOptions::EndAnchors)));
  KO_TRY(Include(all.endPadding, Has(options_, UdfVolumeOptions::EndAnchors)));
  return ArrangeMetadataPartition();
}

// Removal also runs for a structure that was never added, such as the blank sector when a volume
// below 2.01 is first arranged.
ResultCode UdfVolume::Include(FsVolumeZoneData& structure, bool wanted) {
  if (wanted) return zone_->AddData(structure);
  structure.RemoveFromZone();
  return ResultCode::Ok;
}

// An existing metadata partition is kept and its Create runs again at each change of settings.
// After a failure the object is dropped, because the descriptor builders take its mere presence as
// the sign that there is a second partition.
ResultCode UdfVolume::ArrangeMetadataPartition() {
  if (revision() < UdfRevision::V250 || partitionKind_ == UdfPartitionKind::WriteOnce) {
    metadata_.reset();
    return ResultCode::Ok;
  }
  if (!metadata_) metadata_ = std::make_unique<UdfMetaDataPartition>(*this);
  const ResultCode result = metadata_->Create();
  if (Failed(result)) metadata_.reset();
  return result;
}

bool UdfVolume::HasReserveSequenceAtEnd() const {
  return revision() >= UdfRevision::V250 || Has(options_, UdfVolumeOptions::EndAnchors);
}

// A creation time of 0 counts as not given and falls back to the volume's time, which needs a
// zone. The time stamp for files follows along unless SetFileTimes has fixed one with GivenTime;
// passing null gives up that mode first.
void UdfVolume::SetTimeStamps(const koVolumeTimes* times) {
  const FileTime given = times ? ToFileTime(times->CreationTime) : 0;
  const FileTime time = given != 0 ? given : zone_->volume()->volumeTime();
  label_.recorded.SetTime(time);
  label_.closed = label_.recorded;
  if (!times) fileTimeMode_ = FileTimeMode::SourceWriteTime;
  if (fileTimeMode_ != FileTimeMode::GivenTime) fileTimeStamp_.SetTime(time);
}

void UdfVolume::SetFileTimes(const koFileTimes& times) {
  fileTimeMode_ = static_cast<FileTimeMode>(times.Mode);
  fileTimeStamp_.SetTime(fileTimeMode_ == FileTimeMode::GivenTime ? ToFileTime(times.Time) : label_.recorded.time());
}

// The present flag also reaches the descriptors: MakeEntityId passes the changed revision info on,
// and MakeTag writes the serial number 0 instead of 1.
void UdfVolume::SetCgmsInfo(const DvdCgmsInfo& info) {
  cgmsInfo_ = info;
  revisionInfo_.withOsClass = !info.present();
}

bool UdfVolume::IsDvdVideoOrAudio() const { return IsOneOf(cgmsInfo_.kind, CgmsKind::DvdVideo, CgmsKind::DvdAudio); }

// One sector holds the last anchor. With the reserve sequence at the end, both are rounded up to
// whole blocks: a sequence of 16 sectors and a blocking factor of 32 give 17, rounded up to 32.
uint32_t UdfVolume::GetEndSectors() const {
  if (Has(options_, UdfVolumeOptions::EndAnchors)) return kAnchorDistance + 1;
  if (!HasReserveSequenceAtEnd()) return 1;
  return RoundUp(UdfVolumeDescriptorSequence::kSectors + 1, zone_ ? zone_->GetBlockingFactor() : 1);
}

MediumType UdfVolume::GetMediaType() const {
  const FsVolumeMedia* medium = zone_->writeMedium();
  return medium ? medium->GetMediaType() : MediumType::Invalid;
}

// Option and medium must agree. Overwritable on a DvdR gives ReadOnly, not WriteOnce, because
// SetRevisionAndOptions never leaves both flags set.
UdfAccessType UdfVolume::GetAccessType() const {
  const MediumType type = GetMediaType();
  if (Has(options_, UdfVolumeOptions::Overwritable) && AllowsOverwritableAccess(type)) {
    return UdfAccessType::Overwritable;
  }
  if (Has(options_, UdfVolumeOptions::WriteOnce) && AllowsWriteOnceAccess(type)) return UdfAccessType::WriteOnce;
  return UdfAccessType::ReadOnly;
}

uint32_t UdfVolume::GetAvailableSectors(Window window) const {
  FsVolumeMedia* medium = zone_->writeMedium();
  const uint32_t capacity = medium ? medium->GetWritableCapacity(window) : 0;
  // A zone that starts behind the capacity gets 0 instead of a wrapped difference: capacity 1000
  // and start 1200 give 1000 - 1000.
  return capacity - std::min(capacity, zone_->start());
}

// When a session is appended, the start found on the medium overrides the laid out one, so that
// block addresses go on counting from the recorded partition.
uint32_t UdfVolume::GetPartitionStart() const {
  return fixedPartitionStart_ ? *fixedPartitionStart_ : structures_->partitionStart.GetSectorAddress();
}

uint32_t UdfVolume::GetPartitionLength() const {
  const uint32_t end = structures_->partitionEnd.GetSectorAddress();
  return end - std::min(end, GetPartitionStart());
}

// Items in the meta zone count from 0, all others from the partition start: with a start of 272,
// sector 300 becomes block 28. An item without a zone or in front of the partition is an internal
// error, and `address` stays unchanged.
ResultCode UdfVolume::MapLsn2Lba(const FsVolumeZoneData& item, LONG_AD& address) const {
  if (item.zone()) {
    const bool isMeta = item.zone()->IsMetaZone();
    const uint32_t start = isMeta ? 0 : GetPartitionStart();
    const uint32_t sector = item.GetSectorAddress();
    if (sector >= start) {
      address = {.block = sector - start, .partition = isMeta ? kMetadataPartition : kPhysicalPartition};
      return ResultCode::Ok;
    }
  }
  return ReportInternalError("Illegal LSN detected in UdfVolume::MapLsn2Lba()");
}

ResultCode UdfVolume::CheckFilesLieInPartition() const {
  return fileSet_->root().ForEachDescendant([this](const DirEntry& entry) {
    const FsVolumeZoneData* contents = entry.dataItem();
    const bool hasAddress = contents && contents->Has(ZoneDataFlags::Placed | ZoneDataFlags::Recorded);
    LONG_AD address;
    // Empty files and entries without an address have nothing to map and pass.
    return hasAddress && contents->size() != 0 ? MapLsn2Lba(*contents, address) : ResultCode::Ok;
  });
}

uint64_t UdfVolume::TakeUniqueId() {
  const uint64_t id = nextUniqueId_++;
  // Skips the reserved low values whenever the low 32 bits wrap: after 0xFFFFFFFF the next
  // identifier is 0x100000010.
  if (static_cast<uint32_t>(nextUniqueId_) == 0) nextUniqueId_ += kFirstUniqueId;
  return id;
}

void UdfVolume::MakeTag(MutableBytes descriptor, TagId id, uint32_t location) const {
  TAG tag{};
  tag.identifier = Raw(id);
  tag.descriptorVersion = revisionInfo_.nsrVersion();
  tag.serialNumber = cgmsInfo_.present() ? 0 : 1;
  tag.location = location;
  tag.Store(descriptor);
}

void UdfVolume::AppendTagged(ByteVector& blocks, TagId id, uint32_t location, Bytes head, Bytes tail) const {
  const size_t start = blocks.size();
  AppendBytes(blocks, head);
  AppendBytes(blocks, tail);
  // The tag is made over head and tail together, before the padding is added. Both must fit into
  // one block, since the resize below would cut off whatever exceeds it.
  MakeTag(MutableBytes(blocks).subspan(start), id, location);
  blocks.resize(start + zone_->userBytes());
}

ResultCode UdfVolume::AdoptDescriptor(const UdfVolumeImport& imported) {
  const UdfImportedDescriptors* found = imported.descriptors();
  if (!zone_ || !found) return ResultCode::BadRequest;
  if (const bool append = !imported.GetZone(); append) {
    if (found->partitions.size() > 1) {
      return ReportFailure("Unsupported number of partitions on UDF Volume", ResultCode::BadStructure);
    }
    fixedPartitionStart_ = found->partitions.front().start;
  } else if (!found->partitions.empty()) {
    // Rewritten in place, the partition starts no lower than before: until the new descriptors are written, the old
    // ones must find their file set where it was.
    const uint32_t start = Remainder(found->partitions.front().start, zone_->start());
    // The window is in bytes, so the product is formed in 64 bits: sector 0x200000 of 2048 bytes
    // already lies at 0x100000000.
    structures_->partitionStart.SetWindow(uint64_t{start} * zone_->sectorSize());
    // Only in a layout of our own is it known that nothing else of the earlier session lies where the new integrity
    // sequence goes.
    if (found->implementationUse.implementationId.IsOwnImplementation()) {
      const EXTENT& integrity = found->logicalVolume.integritySequence;
      // The extent's length is in bytes, and a partly used sector counts in full: 5000 bytes in
      // sectors of 2048 make 3.
      const uint64_t sectors = DivideRoundingUp(integrity.length.value(), zone_->userBytes());
      structures_->integrity.KeepClearOf(Remainder(integrity.location.value(), zone_->start()),
                                         Saturate<uint32_t>(sectors));
    }
  }
  AdoptLabel(*found);

  auto revision = static_cast<UdfRevision>(found->integrity.minimumWriteRevision.value());
  if (!IsKnownRevision(revision)) {
    ReportMessage("Bad or unsupported revision number found in UDF volume", MsgSeverity::Warning);
    revision = UdfRevision::V102;
  }
  // The other kinds stand for sparable and virtual partitions, which the importer refuses.
  return SetRevisionAndOptions(revision, UdfPartitionKind::ReadOnly, OptionsOf(imported));
}

void UdfVolume::AdoptLabel(const UdfImportedDescriptors& imported) {
  const UdfPrimaryVolumeDescriptor& primary = imported.primary;
  label_.volumeId = primary.volumeId;
  label_.volumeSetId = primary.volumeSetId;
  label_.logicalVolumeId = imported.logicalVolume.logicalVolumeId;
  // A time stamp that is not set leaves the present one in place, and so does a sequence number
  // outside its set, such as 3 of 2, with the numbers below.
  if (const TIMESTAMP recorded = TIMESTAMP::Read(primary.recorded); recorded.IsSet()) label_.recorded = recorded;
  if (primary.volumeSequenceNumber >= 1 && primary.volumeSequenceNumber <= primary.maximumVolumeSequenceNumber) {
    label_.setSize = primary.maximumVolumeSequenceNumber;
    label_.sequenceNumber = primary.volumeSequenceNumber;
  }
  if (imported.implementationUse.implementationId.IsOwnImplementation()) {
    label_.implementationUse = imported.implementationUse.implementationUse;
  }
}

}  // namespace ko
