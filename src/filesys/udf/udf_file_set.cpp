/*
 * Keeps the root of a UDF tree and its File Set Descriptor as data of the volume's zone, ranks
 * them for the layout and writes the descriptor. The constructor gives them their priorities, and
 * Create() adds them to the zone, which must exist by then. Before a layout, PlaceDirectories()
 * and PlaceDescriptorAmongFiles() queue them anew. Descriptor::Write() takes the root's address
 * and the volume's label as they stand when the zone is written.
 */
#include "filesys/udf/udf_file_set.h"

#include "engine/zone.h"
#include "filesys/udf/bd_rom_order.h"
#include "filesys/udf/metadata_partition.h"
#include "filesys/udf/priorities.h"
#include "filesys/udf/udf_import.h"
#include "filesys/udf/udf_volume.h"

namespace ko {
namespace {

// An identifier has at most 255 bytes, and the first of them is the compression id.
constexpr NameLengths kLongestNames{.name = 254, .extension = 253, .total = 254};
// An extension may have 253 characters because its dot takes one more of the 254 in total.
constexpr NameRules kDefaultRules{
    .flags = NameFlags::KeepCase, .file = kLongestNames, .directory = kLongestNames, .maxPathLength = 1023};

// ECMA-167 4/15.3: no restrictions.
constexpr uint16_t kInterchangeLevel = 3;
// Must match the number of blocks that Descriptor::Write() sends.
constexpr uint32_t kDescriptorSectors = 2;

}  // namespace

UdfFileSet::UdfFileSet(UdfVolume& volume)
    : FileSet(FileSetType::Udf, kDefaultRules), volume_(volume), descriptor_(*this), root_(*this) {
  root_.BecomeRoot();
  root_.ownIcb_.UseUniqueIdZero();
  // Nothing is in a zone yet, so the priority is simply set; later it changes through Requeue().
  root_.ownIcb_.SetDataPriority(udf_priority::kRoot);
  root_.stream_.SetDataPriority(udf_priority::kRoot);
}

UdfFileSet::~UdfFileSet() { DiscardNames(); }

ResultCode UdfFileSet::Create(const HostPath& tempDirectory) {
  KO_TRY(CreateNameStore(tempDirectory));
  FsVolumeZone& zone = *volume_.zone();
  KO_TRY(zone.AddData(descriptor_));
  KO_TRY(zone.AddData(root_.ownIcb_));
  return zone.AddData(root_.stream_);
}

// The root's own File Entry and directory stay in the zone, and the volume's label and the tree
// options keep their values.
void UdfFileSet::Reset() {
  root_.DeleteChildren();
  fileSetId_ = copyrightFileId_ = abstractFileId_ = {};
}

FileTimeMode UdfFileSet::fileTimeMode() const { return volume_.fileTimeMode(); }

FileTime UdfFileSet::fileTime() const { return volume_.fileTimeStamp().time(); }

ResultCode UdfFileSet::SetTreeOptions(UdfTreeOptions options) {
  // The options are stored only once this has succeeded, so a refusal leaves the old ones in
  // force.
  KO_TRY(SetCaseSensitive(Has(options, UdfTreeOptions::CaseSensitive)));
  treeOptions_ = options;
  return ResultCode::Ok;
}

ResultCode UdfFileSet::AdoptDescriptor(const UdfVolumeImport& imported) {
  const UdfImportedDescriptors* found = imported.descriptors();
  if (!found) return ResultCode::BadRequest;
  fileSetId_ = found->fileSet.fileSetId;
  copyrightFileId_ = found->fileSet.copyrightFileId;
  abstractFileId_ = found->fileSet.abstractFileId;
  return volume_.AdoptDescriptor(imported);
}

ResultCode UdfFileSet::PlaceDirectories(DataPriority priority, bool withFiles) {
  const auto orElse = [priority](DataPriority usual) { return priority != 0 ? priority : usual; };
  // Has to come before the moves below, which queue in the order of the tree.
  if (Has(treeOptions_, UdfTreeOptions::BdRomOrder | UdfTreeOptions::BdRomFixedStreams)) KO_TRY(OrderBdRomTree(root_));
  // SetTreePriority() covers only what lies below the root, so the root is moved by itself. With
  // `priority` 0 root, tree and metadata go to kRoot, kTree and kMetadata; another value puts all
  // three at that one.
  Requeue(root_.ownIcb_, orElse(udf_priority::kRoot));
  Requeue(root_.stream_, orElse(udf_priority::kRoot));
  root_.SetTreePriority(orElse(udf_priority::kTree));
  if (withFiles) root_.SetFilePriority(UdfDirectory::kKeepPriority);
  if (UdfMetaDataPartition* metadata = volume_.metadataPartition()) {
    metadata->SetSectionPriority(orElse(udf_priority::kMetadata));
  }
  return ResultCode::Ok;
}

void UdfFileSet::PlaceDescriptorAmongFiles(bool amongFiles) {
  // The descriptor lies in the metadata file, which moves with its entries.
  if (UdfMetaDataPartition* metadata = volume_.metadataPartition()) {
    metadata->PlaceEntriesAmongFiles(amongFiles);
    // The descriptor itself then keeps kFileSet and its Publishes flag.
    amongFiles = false;
  }
  Requeue(descriptor_, amongFiles ? kDefaultPriority : udf_priority::kFileSet);
  descriptor_.SetFlags(ZoneDataFlags::Publishes, !amongFiles);
}

UdfFileSet::Descriptor::Descriptor(UdfFileSet& fileSet) : fileSet_(fileSet) {
  SetFlags(ZoneDataFlags::Meta | ZoneDataFlags::Publishes);
  SetDataPriority(udf_priority::kFileSet);
}

ResultCode UdfFileSet::Descriptor::Prepare() {
  SetSectorCount(kDescriptorSectors);
  return BlockData::Prepare();
}

// Forgetting the last directory keeps bytes of an earlier pass from being taken for those of this
// one.
ResultCode UdfFileSet::Descriptor::Write(Window window) {
  // Every pass over the tree begins here.
  fileSet_.lastFidStream_.directory = nullptr;

  const UdfVolume& volume = fileSet_.volume_;
  LONG_AD address;
  LONG_AD root;
  KO_TRY(volume.MapLsn2Lba(*this, address));
  KO_TRY(fileSet_.root_.ownIcb_.GetAddress(root));

  UdfFileSetDescriptor descriptor{};
  descriptor.recorded = volume.label().recorded.Store();
  descriptor.interchangeLevel = descriptor.maximumInterchangeLevel = kInterchangeLevel;
  descriptor.characterSetList = descriptor.maximumCharacterSetList = kCs0Only;
  descriptor.logicalVolumeCharacterSet = descriptor.fileSetCharacterSet = kCs0CharSpec;
  descriptor.logicalVolumeId = volume.label().logicalVolumeId;
  descriptor.fileSetId = fileSet_.fileSetId_;
  descriptor.copyrightFileId = fileSet_.copyrightFileId_;
  descriptor.abstractFileId = fileSet_.abstractFileId_;
  descriptor.rootDirectory = root.StoreLong();
  descriptor.domainId = volume.MakeEntityId(UdfEntityIdKind::Domain);

  ByteVector blocks;
  // Each block is given its own logical block number, which a descriptor's tag records: with the
  // descriptor at block 32, the terminator gets 33.
  volume.AppendBlock(blocks, descriptor, address.block);
  volume.AppendBlock(blocks, TerminatingDescriptor{}, address.block + 1);
  return SendContents(window, blocks);
}

}  // namespace ko
