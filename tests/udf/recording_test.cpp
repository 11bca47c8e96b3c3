/*
 * Records volumes and reads the bytes of the image, where the import tests ask what comes back.
 * Record() lays the volume out and fills the image; SectorsOf(), First() and At() then find
 * descriptors in it by tag or by sector. Expected positions are written out as numbers, so they
 * depend on the revision, the options and the medium that a test chooses. A few tests stop
 * earlier, at Update() or at a call that must be refused.
 */
#include <gmock/gmock.h>

#include <deque>
#include <numeric>

#include "base/sector.h"
#include "filesys/udf/volume_structures.h"
#include "support/message_log.h"
#include "udf_test_volume.h"

namespace ko::test {
namespace {

using testing::ElementsAre;
using enum UdfRevision;

constexpr uint64_t kGiB = uint64_t{1} << 30;

TEST(UdfLayout, PlacesTheVolumeStructuresByRevisionOptionsAndMedium) {
  struct Case {
    UdfRevision revision;
    UdfVolumeOptions options;
    TestMedium medium;
    // The Primary Volume Descriptor starts both the main and the reserve sequence, so its sectors
    // give the place of each.
    std::vector<uint32_t> sequences;
    uint32_t integrity;
    uint32_t partitionStart;
    // In ascending order; the last one is also the last sector of the image.
    std::vector<uint32_t> anchors;
  };
  constexpr auto kNone = UdfVolumeOptions::None;
  constexpr auto kEndAnchors = UdfVolumeOptions::EndAnchors;
  // The volume ends with a whole block of the medium: 272 is 17 times 16 sectors on a DVD, 288 is
  // 9 times 32 on a Blu-ray disc. With EndAnchors the last two anchors lie 256 sectors apart, such
  // as 261 and 517.
  const Case cases[] = {
      {V102, kNone, {KO_MEDIUM_CD_R}, {32, 48}, 64, 257, {256, 299}},
      {V102, kEndAnchors, {KO_MEDIUM_CD_R}, {32, 262}, 48, 257, {256, 261, 517}},
      {V201, kNone, {KO_MEDIUM_DVD_R}, {32, 48}, 64, 257, {256, 271}},
      {V201, kNone, {KO_MEDIUM_BD_R}, {32, 64}, 96, 257, {256, 287}},
      {V201, kEndAnchors, {KO_MEDIUM_DVD_R}, {32, 288}, 48, 272, {256, 287, 543}},
      {V250, kNone, {KO_MEDIUM_BD_R}, {32, 384}, 64, 288, {256, 415}},
      {V201, kNone, {KO_MEDIUM_DVD_RAM, 2000}, {32, 48}, 64, 257, {256, 1999}},
      {V250, kNone, {KO_MEDIUM_DVD_RAM, 2000}, {32, 1968}, 48, 272, {256, 1999}},
      {V250, kEndAnchors, {KO_MEDIUM_DVD_RAM, 2000}, {32, 1744}, 48, 272, {256, 1743, 1999}},
  };
  for (const Case& expected : cases) {
    // The place in the table names the case that failed.
    SCOPED_TRACE(&expected - cases);
    UdfTestVolume volume(expected.revision, expected.options);
    ASSERT_OK(volume.Record(expected.medium));
    EXPECT_EQ(volume.SectorsOf(TagId::PrimaryVolume), expected.sequences);
    EXPECT_THAT(volume.SectorsOf(TagId::Integrity), ElementsAre(expected.integrity));
    EXPECT_EQ(volume.First<PartitionDescriptor>().start, expected.partitionStart);
    EXPECT_EQ(volume.SectorsOf(TagId::Anchor), expected.anchors);
    EXPECT_EQ(volume.image.size(), (expected.anchors.back() + 1) * kDataSectorSize);
  }
}

TEST(UdfLayout, StartsTheRecognitionSequenceAt32KiBWhateverTheSectorSize) {
  MessageLog log;
  UdfTestVolume volume;
  const std::pair<ZoneMode, uint64_t> cases[] = {
      {ZoneMode::Block512, 32768}, {ZoneMode::Block8192, 32768}, {ZoneMode::Xa, 16 * kMode2SectorSize}};
  for (const auto& [mode, offset] : cases) {
    ASSERT_OK(volume.zone().AdoptZoneMode(mode));
    ASSERT_OK(volume.zone().Update(nullptr, 0));
    EXPECT_EQ(volume.udf.structures().beginning.offset(), offset);
    // Each descriptor of the sequence begins a sector, but takes at least 2,048 bytes: with
    // sectors of 512 bytes the next one lies 2,048 further, with 8,192 it lies 8,192 further.
    EXPECT_EQ(volume.udf.structures().nsr.offset(), offset + std::max(volume.zone().sectorSize(), kDataSectorSize));
  }
  EXPECT_EQ(volume.zone().AdoptZoneMode(ZoneMode::Audio), ResultCode::BadRequest);
  EXPECT_TRUE(log.Contains("Illegal block/sector size for a UDF volume"));
}

TEST(UdfVolume, RecordsRevisionsAndAccessTypeByPartitionKind) {
  using enum UdfPartitionKind;
  struct Case {
    UdfRevision asked;
    UdfPartitionKind kind;
    uint32_t medium;
    // The lowest revision a reader must know. It can lie below the one asked for, as what is
    // recorded depends on the kind of partition.
    UdfRevision read;
    // What the partition says of itself, which need not be the kind asked for: an overwritable one
    // on a DVD-R is recorded as read-only.
    UdfAccessType access;
  };
  const Case cases[] = {
      {V102, Overwritable, KO_MEDIUM_DVD_RAM, V102, UdfAccessType::ReadOnly},
      {V150, ReadOnly, KO_MEDIUM_DVD_R, V102, UdfAccessType::ReadOnly},
      {V150, Overwritable, KO_MEDIUM_DVD_R, V150, UdfAccessType::ReadOnly},
      {V201, Overwritable, KO_MEDIUM_DVD_RAM, V200, UdfAccessType::Overwritable},
      {V260, ReadOnly, KO_MEDIUM_BD_R, V250, UdfAccessType::ReadOnly},
      {V260, WriteOnce, KO_MEDIUM_BD_R, V200, UdfAccessType::WriteOnce},
  };
  UdfTestVolume volume;
  for (const Case& expected : cases) {
    SCOPED_TRACE(&expected - cases);
    ASSERT_OK(volume.udf.SetRevisionAndOptions(expected.asked, expected.kind, UdfVolumeOptions::None));
    // A refused revision must leave the settings of the line above in force, which the checks
    // below would show.
    EXPECT_EQ(volume.udf.SetRevisionAndOptions(UdfRevision{0x0100}, ReadOnly, {}), ResultCode::BadParameter);
    ASSERT_OK(volume.Record({expected.medium}));
    ASSERT_OK(volume.Import());
    const UdfImportedDescriptors& found = *volume.importer->descriptors();
    EXPECT_EQ(found.integrity.minimumReadRevision, Raw(expected.read));
    EXPECT_EQ(found.integrity.minimumWriteRevision, Raw(expected.asked));
    // The first two bytes of the domain's suffix hold the revision asked for, not the lower one
    // for reading.
    EXPECT_EQ(LoadAt<Le16>(found.logicalVolume.domainId.suffix).value(), Raw(expected.asked));
    EXPECT_EQ(found.partitions.at(0).accessType, Raw(expected.access));
  }
}

TEST(UdfFileEntries, CountLinksAndKeepTheirUniqueIds) {
  UdfTestVolume volume(V201);
  Directory& directory = volume.AddDirectory(volume.root(), u"dir");
  TestFile& file = volume.AddFile(volume.root(), u"first", {1});
  volume.AddName(directory, u"second", file);
  // The file is empty and so gets neither an entry nor a name in the directory.
  volume.AddFile(volume.root(), u"unused").SetObjectType(UdfObjectType::FileIfNotEmpty);
  ASSERT_OK(volume.Record());
  // The second recording must not count the links again or hand out new IDs.
  ASSERT_OK(volume.Record());

  std::vector<std::pair<uint64_t, int>> idsAndLinks;
  for (const uint32_t sector : volume.SectorsOf(TagId::ExtendedFileEntry)) {
    const auto entry = volume.At<ExtendedFileEntry>(sector);
    idsAndLinks.emplace_back(entry.tail.uniqueId, entry.head.linkCount);
  }
  // The root has ID 0 and two links, from its own parent entry and from that of "dir". Other
  // objects count from 16: "dir" has one name, the file with ID 17 has two.
  EXPECT_EQ(idsAndLinks, (decltype(idsAndLinks){{0, 2}, {16, 1}, {17, 2}}));
  ASSERT_OK(volume.Import());
  EXPECT_EQ(volume.importedInfo.size(), 3u);
  // Two names of one file count as two files.
  EXPECT_EQ(volume.importer->descriptors()->integrity.fileCount, 2u);
}

TEST(UdfFileEntries, TakeAtMost65535Links) {
  MessageLog log;
  UdfTestVolume volume;
  TestFile file(volume.fileSet(), 0);
  // A deque leaves its elements in place as it grows, so entries that are linked to the file are
  // not moved. They are also destroyed before the file, which is declared first.
  std::deque<UdfLinkedEntry> entries;
  while (!Failed(entries.emplace_back(volume.fileSet()).SetIcb(file))) continue;
  // The refused entry is in the list as well, hence one more than the 65,535 links that a count of
  // 16 bits can hold.
  EXPECT_EQ(entries.size(), 65536u);
  EXPECT_TRUE(log.Contains("Too many links for this object"));
}

TEST(UdfFileEntries, TakeTheirTimesAsTheModeSays) {
  // The times are 10 units of 100 ns apart, one microsecond, which is the finest step a recorded
  // timestamp keeps.
  constexpr FileTime kVolume = kUnixEpoch, kGiven = kVolume + 10, kMade = kVolume + 20, kWritten = kVolume + 30;
  // The index is the mode, the order within a row is creation, access, writing. Mode 2 takes the
  // times of the file and falls back on that of the volume for the one that is missing.
  const std::array<FileTime, 3> expected[] = {{kVolume, kVolume, kWritten},
                                              {kVolume, kVolume, kVolume},
                                              {kMade, kVolume, kWritten},  // the time of access is unknown
                                              {kGiven, kGiven, kGiven}};
  UdfTestVolume volume(V200);
  volume.AddFile(volume.root(), u"file").info = {.Attributes = KO_OBJECT_ARCHIVE | KO_OBJECT_SYSTEM,
                                                 .CreationTime = ToKoFileTime(kMade),
                                                 .LastAccessTime = ToKoFileTime(kNoFileTime),
                                                 .LastWriteTime = ToKoFileTime(kWritten)};
  // The hidden attribute is set on the name in the directory, the others on the file. The import
  // must join both.
  volume.root().children().First()->SetAttributes(EntryAttributes::Hidden);
  const koVolumeTimes times{.CreationTime = ToKoFileTime(kVolume)};
  for (uint32_t mode = 0; mode < std::size(expected); ++mode) {
    volume.udf.SetFileTimes({.Mode = mode, .Time = ToKoFileTime(kGiven)});
    volume.udf.SetTimeStamps(&times);
    ASSERT_OK(volume.Record());
    ASSERT_OK(volume.Import());
    const koObjectInfo& info = volume.importedInfo.at("file");
    EXPECT_EQ(
        (std::array{ToFileTime(info.CreationTime), ToFileTime(info.LastAccessTime), ToFileTime(info.LastWriteTime)}),
        expected[mode]);
    EXPECT_EQ(info.Attributes, KO_OBJECT_RECORDED | KO_OBJECT_ARCHIVE | KO_OBJECT_SYSTEM | KO_OBJECT_HIDDEN);
  }
}

TEST(UdfFileEntries, CarryCopyManagementOnADvd) {
  UdfTestVolume volume;
  volume.udf.SetCgmsInfo({CgmsKind::DvdVideo, true, 3, {1, 2, 3, 4}});
  ASSERT_OK(volume.Record());

  const uint32_t sector = volume.SectorsOf(TagId::FileEntry).at(0);
  const auto entry = volume.At<FileEntry>(sector);
  EXPECT_EQ(entry.head.tag.serialNumber, 0);
  EXPECT_EQ(entry.head.icbTag.flagBits, 0x210);
  EXPECT_EQ(entry.head.permissions, 0x14A5u);
  EXPECT_EQ(entry.tail.implementationId.suffix[0], 0);
  ASSERT_EQ(entry.tail.extendedAttributesLength, 132u);
  // The 56 bytes behind the first 76 complete the 132 of the extended attributes.
  const Bytes cgms = volume.Block(sector).subspan(sizeof(entry) + 76, 56);
  EXPECT_TRUE(StartsWith(cgms.subspan(17), "*UDF DVD CGMS Info"));
  // The checksum is the plain sum of the 48 bytes before it.
  EXPECT_EQ(LoadAt<Le16>(cgms, 48).value(), std::accumulate(cgms.begin(), cgms.begin() + 48, 0));
  EXPECT_THAT(cgms.last(6), ElementsAre(0xB0, 0, 1, 2, 3, 4));
  EXPECT_EQ(volume.First<PartitionDescriptor>().contents.flags, 2);
  EXPECT_OK(volume.Import());
}

TEST(UdfFileEntries, RefuseAFileWhoseExtentsTheyCannotList) {
  MessageLog log;
  UdfTestVolume volume(V250);
  // An Extended File Entry takes 216 of 2,048 bytes. The other 1,832 hold 114 long descriptors of
  // 16 bytes, each for at most 1 GiB less a sector. One more byte would need a 115th.
  TestFile& file = volume.AddSparseFile(volume.root(), u"huge", 114 * (kGiB - kDataSectorSize));
  // The layout is enough to find the limit, so no image of this size is written.
  EXPECT_OK(volume.zone().Update(nullptr, 0));
  file.data.SetSize(file.data.size() + 1);
  EXPECT_EQ(volume.zone().Update(nullptr, 0), ResultCode::NoSpace);
}

TEST(UdfFileEntries, FailTheRecordingRatherThanPointBeforeThePartition) {
  MessageLog log;
  UdfTestVolume volume;
  // The priority moves the contents in front of the partition, where no block number could reach
  // them.
  volume.AddFile(volume.root(), u"early", {1}).data.SetDataPriority(100);
  EXPECT_EQ(volume.Record(), ResultCode::Internal);
  EXPECT_TRUE(log.Contains("Illegal LSN detected in UdfVolume::MapLsn2Lba()"));
  // A failed recording leaves no file behind.
  EXPECT_FALSE(FileExists(volume.imagePath()));
}

TEST(UdfDirectories, TagEachDescriptorWithTheBlockInWhichItStarts) {
  UdfTestVolume volume;
  for (int i = 0; i < 100; ++i) volume.AddFile(volume.root(), FormatW("nineteen chars %04d", i));
  ASSERT_OK(volume.Record());

  const uint32_t sector = volume.SectorsOf(TagId::FileIdentifier).at(0);
  const uint32_t block = sector - volume.First<PartitionDescriptor>().start;
  // 38 bytes, one for the width and 19 letters are 58, rounded up to 60 as descriptors are
  // multiples of four. The parent takes 40.
  EXPECT_EQ(volume.First<FileEntry>().head.informationLength, 40u + 100 * 60);
  for (size_t offset = 40; offset < 40 + 100 * 60; offset += 60) {
    const Bytes descriptor = Bytes(volume.image).subspan(sector * kDataSectorSize + offset);
    // A descriptor may cross into the next block: number 33, counted from zero, begins at 2,020
    // and ends at 2,080. Its tag names the block of its first byte, the next one names the
    // following block.
    EXPECT_EQ(TAG::Read(descriptor).location, block + offset / kDataSectorSize);
  }
}

TEST(UdfDirectories, CannotMoveIntoThemselves) {
  MessageLog log;
  UdfTestVolume volume;
  Directory& outer = volume.AddDirectory(volume.root(), u"outer");
  Directory& inner = volume.AddDirectory(outer, u"inner");
  ObjectId id;
  ASSERT_OK(outer.entry().GetObjectId(id));
  // The check alone must find the same fault as the move itself.
  for (const MoveMode mode : {MoveMode::CheckOnly, MoveMode::Move}) {
    EXPECT_EQ(inner.MoveEntry(outer.entry(), id, mode), ResultCode::BadRequest);
  }
  EXPECT_EQ(outer.entry().parent(), &volume.root());
}

// The blocks that the bitmap at `sector` calls free, none of which may hold anything.
uint32_t CountFreeBlocks(UdfTestVolume& volume, uint32_t sector, uint32_t origin) {
  // Taken from the whole image and not from one block, since a bitmap may be longer than that.
  const Bytes bitmap = Bytes(volume.image).subspan(sector * kDataSectorSize + sizeof(SpaceBitmapDescriptor));
  uint32_t count = 0;
  for (uint32_t block = 0; block < volume.At<SpaceBitmapDescriptor>(sector).bitCount; ++block) {
    // A set bit means free, and the lowest bit of a byte comes first: block 10 is bit 2 of byte 1.
    if (!(bitmap[block / 8] >> block % 8 & 1)) continue;
    // `origin` is the sector of the partition's block 0. A block that is called free but holds
    // data would be overwritten by the next writer.
    EXPECT_TRUE(IsAllZero(volume.Block(origin + block))) << "block " << block;
    ++count;
  }
  return count;
}

TEST(UdfSpaceBitmap, FreesExactlyTheBlocksThatNothingTakes) {
  UdfTestVolume volume(V201, UdfVolumeOptions::Overwritable);
  volume.AddFile(volume.root(), u"three blocks", RandomBytes(4097));
  // The alignment leaves unused blocks between the two files, which the bitmap has to give as
  // free.
  volume.AddFile(volume.root(), u"behind a gap", RandomBytes(1)).data.SetFlags(ZoneDataFlags::AlignToBlock);
  ASSERT_OK(volume.Record({KO_MEDIUM_DVD_RAM, 2000}));

  const auto partition = volume.First<PartitionDescriptor>();
  EXPECT_EQ(partition.start + partition.length, 1984u);
  // The file set, the root, two File Entries, the bitmap and the contents.
  const uint32_t free = partition.length - (2 + 2 + 2 + 1 + 4);
  EXPECT_EQ(CountFreeBlocks(volume, partition.start + partition.unallocatedSpaceBitmap.block, partition.start), free);
  // The table of free space follows the fixed part of the Integrity Descriptor, with the first
  // partition in front.
  EXPECT_EQ(volume.At<Le32>(volume.SectorsOf(TagId::Integrity).at(0), sizeof(IntegrityDescriptor)), free);
}

TEST(UdfSpaceBitmap, CoversTheMetadataPartitionToo) {
  UdfTestVolume volume(V250, UdfVolumeOptions::Overwritable | UdfVolumeOptions::MetadataMirror);
  volume.AddFile(volume.root(), u"file", RandomBytes(5000));
  ASSERT_OK(volume.Record({KO_MEDIUM_BD_RE, 2048}));

  const std::vector<uint32_t> bitmaps = volume.SectorsOf(TagId::SpaceBitmap);
  ASSERT_EQ(bitmaps.size(), 2u);
  // The File Set Descriptor lies in block 0 of the metadata partition, so its sector is the origin
  // for this bitmap.
  EXPECT_EQ(CountFreeBlocks(volume, bitmaps[0], volume.SectorsOf(TagId::FileSet).at(0)), 32u - 5);
  const auto partition = volume.First<PartitionDescriptor>();
  // Two copies with their File Entries, the bitmap file, the bitmap and the contents.
  EXPECT_EQ(CountFreeBlocks(volume, bitmaps[1], partition.start), partition.length - (2 * 64 + 2 + 1 + 3));
}

TEST(UdfMetadata, MirrorIsAnEqualCopyBehindTheFiles) {
  UdfTestVolume volume(V250, UdfVolumeOptions::MetadataMirror);
  volume.AddTree(MakeVariedTree());
  ASSERT_OK(volume.Record());

  const uint32_t start = volume.First<PartitionDescriptor>().start;
  // The map for the metadata partition comes behind the 440 bytes of the descriptor and the 6 of
  // the physical map.
  const auto map = volume.At<MetadataPartitionMap>(volume.SectorsOf(TagId::LogicalVolume).at(0), 446);
  EXPECT_EQ(map.flags, 1);
  EXPECT_EQ(map.bitmapFile, MetadataPartitionMap::kNoFile);
  // Follows the block number of a File Entry to what its first extent covers. The type sits in the
  // two top bits and is 0 for a recorded extent, so the field can be used as a length.
  const auto contentsOf = [&](uint32_t block) {
    EXPECT_EQ(volume.At<ExtendedFileEntry>(start + block).tail.uniqueId, 0u);
    const auto extent = volume.At<ShortAdField>(start + block, sizeof(ExtendedFileEntry));
    EXPECT_EQ(extent.typeAndLength % (32 * kDataSectorSize), 0u);
    return Bytes(volume.image).subspan((start + extent.block) * kDataSectorSize, extent.typeAndLength);
  };
  // The two copies are compared as contents only; their File Entries differ in the extent they
  // list.
  EXPECT_TRUE(EqualBytes(contentsOf(map.metadataFile), contentsOf(map.mirrorFile)));
  EXPECT_GT(start + map.mirrorFile, volume.files.back()->data.GetSectorAddress());
}

// Files that cannot move, as on a disc that is being extended, leave holes for one section each.
// Other readers take the metadata file for one extent, so the holes between fixed files do not take a part of it.
TEST(UdfMetadata, LiesInOneExtentBesideScatteredFixedFiles) {
  constexpr int kHoles = 240;
  UdfTestVolume volume(V250);
  SourceTree tree;
  // The leading zeros make the order of the names the same as that of the numbers.
  for (int i = 0; i < kHoles; ++i) tree.AddFile(Format("fixed/%03d", i), 1);
  // Each empty file needs a block for its entry. These 7,680 blocks are as many as the 240 holes
  // of 32 have together, which tempts a layout to split the metadata among them.
  for (int i = 0; i < kHoles * 32; ++i) tree.AddFile(Format("more/%d", i), 0);
  volume.AddTree(tree);
  for (int i = 0; i < kHoles; ++i) {
    volume.files[i]->data.SetFlags(ZoneDataFlags::Fixed);
    // The files lie 33 sectors apart and take one each, so 32 stay free between neighbours.
    volume.files[i]->data.SetOffset((320 + i * 33) * kDataSectorSize);
  }
  ASSERT_OK(volume.fileSet().PlaceDirectories(kDefaultPriority, true));
  ASSERT_OK(volume.Record({KO_MEDIUM_CD_R}));

  // No further block of descriptors was needed for any file.
  EXPECT_EQ(volume.SectorsOf(TagId::AllocationExtent).size(), 0u);
  ASSERT_OK(volume.Import());
  EXPECT_TRUE(tree.Matches(volume.imported));
}

TEST(UdfBdRom, OrdersTheTreeAndAlignsTheStreams) {
  MessageLog log;
  UdfTestVolume volume(V250);
  Directory& certificate = volume.AddDirectory(volume.root(), u"CERTIFICATE");
  for (const auto* name : {u"BACKUP", u"FIRST", u"SECOND"}) volume.AddDirectory(certificate, name);
  volume.AddDirectory(volume.root(), u"EXTRA");
  ASSERT_OK(volume.fileSet().SetTreeOptions(UdfTreeOptions::BdRomFixedStreams));
  ASSERT_OK(volume.fileSet().PlaceDirectories(0, true));
  // The order for a BD-ROM depends on the BDMV directory, so "CERTIFICATE" is still sorted by
  // name.
  EXPECT_EQ(NamesIn(certificate).front(), u"BACKUP") << "there is no BDMV yet";

  Directory& bdmv = volume.AddDirectory(volume.root(), u"BDMV");
  volume.AddDirectory(bdmv, u"BACKUP");
  Directory& streams = volume.AddDirectory(bdmv, u"STREAM");
  for (const auto* name : {u"00000.m2ts", u"00001.m2ts"}) volume.AddFile(streams, name, RandomBytes(6144));
  volume.AddDirectory(streams, u"SSIF");
  volume.AddDirectory(bdmv, u"PLAYLIST");
  for (const auto* name : {u"JAR", u"MovieObject.bdmv", u"index.bdmv"}) volume.AddFile(bdmv, name, {1});
  // The order is set anew now that the tree is complete; the call above came before BDMV was
  // there.
  ASSERT_OK(volume.fileSet().PlaceDirectories(0, true));
  ASSERT_OK(volume.Record({KO_MEDIUM_BD_R}));

  EXPECT_THAT(NamesIn(volume.root()), ElementsAre(u"BDMV", u"CERTIFICATE", u"EXTRA"));
  // The known names come in their fixed order, with BACKUP behind them. "JAR" was added as a file
  // and goes last.
  EXPECT_THAT(NamesIn(bdmv),
              ElementsAre(u"index.bdmv", u"MovieObject.bdmv", u"PLAYLIST", u"STREAM", u"BACKUP", u"JAR"));
  EXPECT_THAT(NamesIn(certificate), ElementsAre(u"FIRST", u"SECOND", u"BACKUP"));
  EXPECT_TRUE(log.Contains("Bad object type in UdfDirEntry::ChangeObjectType()"));
  ASSERT_OK(volume.Import());
  const auto startOf = [&](const std::string& path) { return volume.importedInfo.at("BDMV/" + path).StartSector; };
  // The first stream begins with a new block of 32 sectors, and the small files of BDMV share the
  // one before it.
  EXPECT_EQ(startOf("STREAM/00000.m2ts"), startOf("index.bdmv") + 32);
  EXPECT_EQ(startOf("STREAM/00001.m2ts") % 32, 0u);
  // With a metadata partition the address of a File Entry counts from that partition's first
  // sector, where the file set lies.
  const uint32_t metadata = volume.SectorsOf(TagId::FileSet).at(0);
  const ICBTAG stream = volume.At<FileEntryHead>(metadata + volume.files[0]->GetSectorAddress()).icbTag;
  EXPECT_EQ(stream.fileType, IcbFileType::RealTimeFile);
  EXPECT_EQ(stream.flags(), IcbFlags::LongDescriptors | IcbFlags::NonRelocatable);
}

}  // namespace
}  // namespace ko::test
