/*
 * Records UDF volumes into images, imports them again and compares the result with what went in. A
 * Specimen is recorded once by its constructor, which notes where its structures lie; a test then
 * changes bytes of the image and calls Import(). Changes made through Edit() and Put() get a
 * matching tag, so that they reach the check behind the CRC, while a bare XOR on a block leaves
 * the CRC wrong. The refused cases expect a message besides the result code, because many share
 * one code.
 */
#include <functional>

#include "base/sector.h"
#include "engine/device_medium.h"
#include "support/message_log.h"
#include "support/recorder.h"
#include "udf_test_volume.h"

namespace ko::test {
namespace {

using enum UdfRevision;

TEST(UdfImport, ReadsEveryRevisionBack) {
  const SourceTree tree = MakeVariedTree();
  MessageLog log;
  for (const UdfRevision revision : kRevisions) {
    UdfTestVolume volume(revision);
    volume.AddTree(tree);
    ASSERT_OK(volume.Record());
    // What the recording logged is dropped, so that the empty text below speaks for the import
    // alone.
    log.Clear();
    ASSERT_OK(volume.Import());
    EXPECT_TRUE(tree.Matches(volume.imported));
    EXPECT_EQ(log.text(), "");
  }
}

TEST(UdfImport, ReadsBackWhatOtherSectorSizesHold) {
  const SourceTree tree = MakeVariedTree();
  for (const ZoneMode mode : {ZoneMode::Xa, ZoneMode::Block512, ZoneMode::Block4096}) {
    UdfTestVolume volume(V250, UdfVolumeOptions::MetadataMirror, mode);
    volume.AddTree(tree);
    ASSERT_OK(volume.Record({KO_MEDIUM_CD_R}));
    ASSERT_OK(volume.Import());
    EXPECT_TRUE(tree.Matches(volume.imported));
  }
}

TEST(UdfImport, HandsOverTextsAndSettings) {
  UdfTestVolume first(V260, UdfVolumeOptions::MetadataMirror | UdfVolumeOptions::Overwritable);
  ASSERT_OK(first.fileSet().SetVolumeId(u"Архив"));
  ASSERT_OK(first.fileSet().SetVolumeSet(u"Set", 3, 2));
  ASSERT_OK(first.fileSet().SetOptions({sizeof(koUdfOptW), u"use", u"COPYING", u"README"}));
  ASSERT_OK(first.Record({KO_MEDIUM_BD_RE, 2048}));
  ASSERT_OK(first.Import());

  // The second volume is told nothing but what the importer of the first holds, so equal blocks
  // show that texts and settings went through AdoptDescriptor().
  UdfTestVolume second;
  ASSERT_OK(second.fileSet().AdoptDescriptor(*first.importer));
  ASSERT_OK(second.Record({KO_MEDIUM_BD_RE, 2048}));
  for (const TagId id : {TagId::PrimaryVolume, TagId::ImplementationUse, TagId::Partition, TagId::FileSet}) {
    EXPECT_TRUE(EqualBytes(first.Block(first.SectorsOf(id).at(0)), second.Block(second.SectorsOf(id).at(0))))
        << Raw(id);
  }
  // Laid over the first, the second keeps its integrity sequence clear of the first's; the rest is the same.
  const auto earlier = first.First<LogicalVolumeDescriptor>();
  EXPECT_NE(second.First<LogicalVolumeDescriptor>().integritySequence.location, earlier.integritySequence.location);
  const Bytes block = second.Block(second.SectorsOf(TagId::LogicalVolume).at(0));
  ByteVector later(block.begin(), block.end());
  // The tag holds a CRC over the field that differs, so tag and field are both taken from the
  // first volume. Whatever still differs then is a real loss.
  CopyBytes(MutableBytes(later), AsBytes(earlier.tag));
  CopyBytes(MutableBytes(later).subspan(offsetof(LogicalVolumeDescriptor, integritySequence)),
            AsBytes(earlier.integritySequence));
  EXPECT_TRUE(EqualBytes(first.Block(first.SectorsOf(TagId::LogicalVolume).at(0)), later));
  EXPECT_EQ(second.First<UdfFileSetDescriptor>().copyrightFileId.GetText(), u"COPYING");
}

// Records the volume as one session of an emulated disc. The layout is made against the mounted
// device, so a later session is placed behind the earlier ones, and closing just the session lets
// another follow on the same disc.
ResultCode RecordSession(UdfTestVolume& volume, const Recorder& disc) {
  FsVolumeDevice medium;
  KO_TRY(medium.Mount(nullptr, disc.device()));
  DevSessionParam session = SessionFor(volume);
  session.closeType = CloseType::Session;
  KO_TRY(volume.Update(nullptr, &medium, session, LayoutFor::Writing, nullptr));
  KO_TRY(static_cast<FsVolume&>(volume).Write(nullptr, &medium));
  return medium.EndWrite(nullptr);
}

// The second session lists a file whose contents exist in the first session alone. The new entry
// has to point back to the old sectors, also when the revision keeps its descriptors in a metadata
// partition (V250).
TEST(UdfImport, AFurtherSessionKeepsThePartitionOfTheOldFiles) {
  const ByteVector contents = RandomBytes(kDataSectorSize);
  for (const UdfRevision revision : {V102, V250}) {
    const Recorder disc(KO_MEDIUM_DVD_PLUS_R);
    UdfTestVolume first(revision, {}, ZoneMode::Block2048);
    TestFile& old = first.AddFile(first.root(), u"old", contents);
    ASSERT_OK(RecordSession(first, disc));
    disc.Medium();
    UdfVolumeImport firstSession(SessionSource(nullptr, disc.device(), 0));
    ASSERT_OK(firstSession.Create(nullptr));

    UdfTestVolume second(V102, {}, ZoneMode::Block2048);
    ASSERT_OK(second.fileSet().AdoptDescriptor(firstSession));
    // The new entry refers to the data item of the first volume, so `first` has to outlive the
    // recording of the second.
    UdfLinkedFEICB carriedOver(second.fileSet(), UdfObjectType::File, &old.data);
    second.AddName(second.root(), u"old", carriedOver);
    ASSERT_OK(RecordSession(second, disc));

    disc.Medium();
    UdfVolumeImport secondSession(SessionSource(nullptr, disc.device(), second.zone().start()));
    ASSERT_OK(secondSession.Create(nullptr));
    koObjectInfo info;
    UdfAdList extents;
    std::unique_ptr<UdfDirImport> root;
    ObjectId id;
    ASSERT_OK(secondSession.GetRootInfo(info, extents));
    ASSERT_OK(secondSession.OpenDirectory(info, extents, root));
    // Until here `info` and `extents` described the root; now they are overwritten with its first
    // entry, the old file.
    ASSERT_OK(root->ReadEntry(nullptr, id, info, extents));
    EXPECT_LT(info.StartSector, second.zone().start());
    EXPECT_EQ(disc.ReadSectors(info.StartSector), contents);
  }
}

// A recorded volume to tamper with: "dir/" of two blocks, and "file" of two.
class Specimen : public UdfTestVolume {
 public:
  // The 60 names make the directory longer than a block: 40 bytes for the parent, 10 times 40 for
  // one digit and 50 times 44 for two digits are 2,640. Addresses are known only after Record().
  // They count as sectors of the image in a revision without a metadata partition; the tests that
  // pass V250 look descriptors up by tag instead.
  explicit Specimen(UdfRevision revision = V102) : UdfTestVolume(revision) {
    Directory& directory = AddDirectory(root(), u"dir");
    const TestFile& file = AddFile(root(), u"file", RandomBytes(4000));
    for (int i = 0; i < 60; ++i) AddFile(directory, FormatW("%d", i));
    EXPECT_OK(Record());
    start = First<PartitionDescriptor>().start;
    fileEntry = file.GetSectorAddress();
    // Relative to the partition, as allocation descriptors count; the other addresses kept here
    // are sectors of the image.
    contents = file.data.GetSectorAddress() - start;
    directoryStream = directory.entry().dataItem()->GetSectorAddress();
    rootStream = root().entry().dataItem()->GetSectorAddress();
  }

  // Changes a descriptor and repairs its tag.
  template <class Descriptor>
  void Edit(uint32_t sector, const std::function<void(Descriptor&)>& change, size_t offset = 0) {
    auto descriptor = At<Descriptor>(sector, offset);
    change(descriptor);
    StoreAt(Block(sector), offset, descriptor);
    // The tag is read back after the change, so a change may touch the tag as well. Storing it
    // renews the CRC over the length it states. With an empty change this just repairs the tag of
    // bytes that were altered directly.
    TAG tag = At<TAG>(sector, offset);
    tag.Store(Block(sector).subspan(offset, sizeof(TAG) + tag.crcLength));
  }
  // To another name of three letters.
  void RenameDirectory(std::string_view name) {
    // The parent's entry fills the first 40 bytes of the stream and "dir" comes next: its fixed
    // part, one byte that tells the character width, then the letters. Another length would shift
    // the entry for "file" behind it.
    CopyBytes(Block(rootStream).subspan(40 + sizeof(FileIdentifierDescriptor) + 1), TextBytes(name));
    Edit<FileIdentifierDescriptor>(
        rootStream, [](auto&) {}, 40);
  }
  template <class Descriptor>
  void EditFirst(const std::function<void(Descriptor&)>& change) {
    // This is the copy in the main sequence for a volume descriptor; the one in the reserve
    // sequence stays as it was.
    Edit(SectorsOf(Descriptor::kTagId).at(0), change);
  }

  template <class Descriptor>
  void Put(uint32_t sector, TagId id, const Descriptor& descriptor, Bytes tail = {}) {
    // The block is cleared first, so that nothing of a longer predecessor remains behind the tail.
    // The new tag covers the descriptor and its tail, not the rest of the block.
    FillBytes(Block(sector));
    StoreAt(Block(sector), 0, descriptor);
    CopyBytes(Block(sector).subspan(sizeof(descriptor)), tail);
    udf.MakeTag(Block(sector).first(sizeof(descriptor) + tail.size()), id, sector);
  }

  // Rewrites the file's entry with long descriptors and leaves its information length at 4,000.
  // The list goes right behind the fixed part, which holds only for an entry without extended
  // attributes.
  void ListExtents(const std::vector<LONG_AD>& extents) {
    ByteVector descriptors;
    for (const LONG_AD& extent : extents) Append(descriptors, extent.StoreLong());
    auto entry = At<FileEntry>(fileEntry);
    entry.head.icbTag.flagBits = Raw(IcbFlags::LongDescriptors);
    entry.tail.allocationDescriptorsLength = static_cast<uint32_t>(descriptors.size());
    Put(fileEntry, TagId::FileEntry, entry, descriptors);
  }

  // Has the file's entry continue in a spare block, which lists `extent` and claims `length` bytes of descriptors.
  void ContinueWith(const LONG_AD& extent, uint32_t length = sizeof(LongAdField)) {
    // The first extent covers 2,048 of the 4,000 bytes, so the reader has to follow the
    // continuation for the rest. `length` is merely claimed; one descriptor is stored whatever it
    // says.
    ListExtents({{contents, kDataSectorSize}, Continuation()});
    Put(start + Continuation().block, TagId::AllocationExtent,
        AllocationExtentDescriptor{.allocationDescriptorsLength = length}, AsBytes(extent.StoreLong()));
  }
  // The Terminating Descriptor of the file set is not missed.
  static LONG_AD Continuation() { return {1, kDataSectorSize, 0, ExtentType::Continuation}; }

  uint32_t TerminatorOfMainSequence() { return SectorsOf(TagId::Terminating).at(0); }

  uint32_t start;
  uint32_t fileEntry;
  uint32_t contents;  // a block of the partition
  uint32_t directoryStream;
  uint32_t rootStream;
};

using Tampering = std::function<void(Specimen&)>;

TEST(UdfImport, RefusesDamagedVolumes) {
  const std::pair<const char*, Tampering> cases[] = {
      {"Anchor Volume Descriptor not found", [](Specimen& s) { s.Block(256)[0] ^= 1; }},
      {"Primary Volume Descriptor not found", [](Specimen& s) { s.Block(32)[100] ^= 1; }},
      {"forms a loop",
       [](Specimen& s) {
         // The terminator gives way to a pointer to the very sector that holds it, so that
         // following the sequence would not end.
         const uint32_t sector = s.TerminatorOfMainSequence();
         s.Put(sector, TagId::VolumePointer, VolumeDescriptorPointer{.nextSequence = {kDataSectorSize, sector}});
       }},
      {"Illegal length of Partition Map",
       [](Specimen& s) { s.EditFirst<LogicalVolumeDescriptor>([](auto& volume) { volume.mapCount = 2; }); }},
      {"form a loop", [](Specimen& s) { s.ContinueWith(s.Continuation()); }},
      {"Size of Allocation Descriptors",
       [](Specimen& s) {
         // More descriptors are claimed than a block of 2,048 bytes can hold.
         s.ContinueWith({s.contents + 1, kDataSectorSize}, 4000);
       }},
      {"Size of Allocation Descriptors",
       [](Specimen& s) {
         // A long descriptor takes 16 bytes, so 20 is no whole number of them.
         s.ContinueWith({s.contents + 1, kDataSectorSize}, 20);
       }},
      {"Size of Allocation Descriptors",
       [](Specimen& s) {
         // The fixed part of a File Entry has 176 bytes. Added to this length it gives exactly
         // 2^32, which wraps to 0 in 32 bits and would slip past a plain comparison with the block
         // size.
         s.Edit<FileEntry>(s.fileEntry, [](auto& entry) { entry.tail.extendedAttributesLength = UINT32_MAX - 175; });
       }},
      {"Inconsistent information length",
       [](Specimen& s) {
         // One byte less than the information length of 4,000.
         s.ListExtents({{s.contents, 3999}});
       }},
      {"is not contiguous",
       [](Specimen& s) {
         // The second extent skips a block.
         s.ListExtents({{s.contents, 2048}, {s.contents + 2, 2048}});
       }},
      {"is not contiguous",
       [](Specimen& s) {
         // The block follows on, but the descriptor names partition 1 instead of 0.
         s.ListExtents({{s.contents, 2048}, {s.contents + 1, 2048, 1}});
       }},
      {"Illegal address found",
       [](Specimen& s) {
         // Adding the start of the partition overflows 32 bits: with a start of 257 the sum would
         // come out as sector 256.
         s.ListExtents({{UINT32_MAX, 4000}});
       }},
      {"CRC failure in File Identifier", [](Specimen& s) { s.Block(s.directoryStream)[80] ^= 1; }},
      {"CRC failure in File Identifier", [](Specimen& s) { s.Block(s.directoryStream)[118] ^= 1; }},
      {"CRC failure in File Identifier",
       [](Specimen& s) {
         // The claimed length leads far behind the root's stream, which has 40 + 44 + 44 = 128
         // bytes.
         s.Edit<FileIdentifierDescriptor>(s.rootStream, [](auto& entry) { entry.implementationUseLength = 60000; });
       }},
      {"Illegal identifier", [](Specimen& s) { s.RenameDirectory("../"); }},
      {"Illegal identifier", [](Specimen& s) { s.RenameDirectory("a\\b"); }},
      {"listed more than once",
       [](Specimen& s) {
         // In the root "dir" lies at 40 and takes 44 bytes, so "file" lies at 84. It is given the
         // address of the directory, which two names then share.
         const LongAdField directory = s.At<FileIdentifierDescriptor>(s.rootStream, 40).icb;
         s.Edit<FileIdentifierDescriptor>(
             s.rootStream, [&](auto& entry) { entry.icb = directory; }, 40 + 44);
       }},
  };
  for (const auto& [message, tamper] : cases) {
    // A fresh specimen for each case, since tampering leaves its image changed.
    Specimen specimen;
    tamper(specimen);
    MessageLog log;
    EXPECT_EQ(specimen.Import(), ResultCode::BadStructure) << message;
    EXPECT_TRUE(log.Contains(message));
  }
}

TEST(UdfImport, AcceptsWhatOtherWritersMayRecord) {
  const std::pair<const char*, Tampering> cases[] = {
      {"a stale descriptor behind the terminator",
       [](Specimen& s) { CopyBytes(s.Block(s.TerminatorOfMainSequence() + 1), s.Block(32)); }},
      {"a pointer to the rest of the sequence",
       [](Specimen& s) {
         // Sector 33 is the second of the main sequence. The pointer goes on at the second sector
         // of the reserve sequence, which starts at 48, and covers the 15 that are left of its 16.
         s.Put(33, TagId::VolumePointer, VolumeDescriptorPointer{.nextSequence = {15 * kDataSectorSize, 49}});
       }},
      {"a continuation",
       [](Specimen& s) {
         s.ContinueWith({s.contents + 1, kDataSectorSize});
       }},
      {"more extents than needed",
       [](Specimen& s) {
         // The first extent alone is longer than the 4,000 bytes of the file, so the second has
         // nothing to contribute.
         s.ListExtents({{s.contents, 8192}, {0, 2048}});
       }},
      {"a CRC from behind the ICB tag",
       [](Specimen& s) {
         const MutableBytes block = s.Block(s.fileEntry);
         TAG tag = s.At<TAG>(s.fileEntry);
         // Store() computes the CRC over what follows the tag. A copy that begins 20 bytes later,
         // the size of the ICB tag, makes it start at byte 36 of the entry. The tag with that CRC
         // is then put back in front of the unchanged entry.
         ByteVector shifted(block.begin() + sizeof(ICBTAG),
                            block.begin() + sizeof(ICBTAG) + sizeof(TAG) + tag.crcLength);
         tag.Store(shifted);
         StoreAt(block, 0, tag);
       }},
  };
  for (const auto& [oddity, tamper] : cases) {
    Specimen specimen;
    tamper(specimen);
    ASSERT_OK(specimen.Import()) << oddity;
    // RandomBytes() gives the same bytes for the same arguments, so the contents need not be kept.
    EXPECT_EQ(specimen.imported.entries.at("file"), RandomBytes(4000)) << oddity;
  }
}

TEST(UdfImport, TakesAnEmptyFileThatHasAnExtent) {
  Specimen specimen;
  // The extent stays listed. An empty file must still come back without a start sector.
  specimen.Edit<FileEntry>(specimen.fileEntry, [](auto& entry) { entry.head.informationLength = 0; });
  ASSERT_OK(specimen.Import());
  EXPECT_EQ(specimen.importedInfo.at("file").StartSector, 0u);
}

TEST(UdfImport, RefusesSparablePartitions) {
  MessageLog log;
  Specimen specimen(V250);
  const uint32_t sector = specimen.SectorsOf(TagId::LogicalVolume).at(0);
  auto volume = specimen.At<LogicalVolumeDescriptor>(sector);
  // The second map lies behind the physical one. Put() below moves it, renamed, into the first
  // place, and the count of one makes it the sole map.
  auto map = specimen.At<MetadataPartitionMap>(sector, sizeof(volume) + sizeof(PhysicalPartitionMap));
  volume.mapCount = 1;
  map.partitionType = specimen.udf.MakeEntityId(UdfEntityIdKind::SparablePartition);
  specimen.Put(sector, TagId::LogicalVolume, volume, AsBytes(map));
  EXPECT_EQ(specimen.Import(), ResultCode::UnsupportedMedium);
  EXPECT_TRUE(log.Contains("Unsupported Sparable Partition Map"));
}

TEST(UdfImport, SaysWhenADirectoryCannotBeReadToItsEnd) {
  UdfTestVolume volume;
  for (int i = 0; i < 60; ++i) volume.AddFile(volume.root(), FormatW("%d", i));
  FsVolumeZoneData& stream = *volume.root().entry().dataItem();
  stream.SetDataPriority(kDefaultPriority);
  ASSERT_OK(volume.Record());
  // The cut removes whatever lies behind the first block of the directory, so the stream has to
  // lie behind the descriptors that the import needs before it.
  volume.image.resize((stream.GetSectorAddress() + 1) * kDataSectorSize);

  EXPECT_EQ(volume.Import(), ResultCode::Medium);
  // The parent and names of one digit take 40 bytes, names of two digits 44. In name order 46
  // entries end at byte 2,040 and the next would end at 2,084; in order of creation they end at
  // 2,024 and 2,068.
  EXPECT_EQ(volume.importedInfo.size(), 46u) << "the entries that lie wholly in the first block";
}

// Inverts one byte at a time in the part of each descriptor that its CRC covers. Any result will
// do; what counts is that the import returns.
TEST(UdfImport, SurvivesAnyDamageToTheDescriptorsItReads) {
  MessageLog log;
  for (const UdfRevision revision : {V102, V250}) {
    Specimen specimen(revision);
    std::vector<uint32_t> sectors{specimen.SectorsOf(TagId::FileIdentifier).at(0)};
    for (const TagId id : {TagId::Anchor, TagId::Partition, TagId::LogicalVolume, TagId::Integrity, TagId::FileSet,
                           revision == V102 ? TagId::FileEntry : TagId::ExtendedFileEntry}) {
      sectors.push_back(specimen.SectorsOf(id).at(0));
    }
    for (const uint32_t sector : sectors) {
      const ByteVector sound(specimen.Block(sector).begin(), specimen.Block(sector).end());
      for (size_t offset = sizeof(TAG); offset < sizeof(TAG) + specimen.At<TAG>(sector).crcLength; ++offset) {
        // Runs of zeros are passed over to save time. A zero is still tested if the byte three
        // before it is set, as in the top byte of a 32-bit number: 0x20 then becomes 0xFF000020.
        if (sound[offset] == 0 && sound[offset - 3] == 0) continue;
        specimen.Block(sector)[offset] ^= 0xFF;
        // Without a renewed tag the CRC would catch the damage, and the code behind that check
        // would go untested.
        specimen.Edit<TAG>(sector, [](TAG&) {});
        Ignore(specimen.Import());
        // The whole block is put back, tag included, so the next import meets one damaged byte
        // again.
        CopyBytes(specimen.Block(sector), sound);
      }
    }
  }
}

TEST(UdfScale, ThousandsOfFilesInOneDirectoryComeBack) {
  constexpr size_t kFiles = 10'000;
  UdfTestVolume volume(V250);
  // The names add up to about 700 KB of directory, some 350 blocks.
  for (size_t i = 0; i < kFiles; ++i) volume.AddFile(volume.root(), FormatW("a rather similar name %zu.txt", i));
  ASSERT_OK(volume.fileSet().PlaceDirectories(0, true));
  ASSERT_OK(volume.Record());
  ASSERT_OK(volume.Import());
  EXPECT_EQ(volume.importedInfo.size(), kFiles);
}

}  // namespace
}  // namespace ko::test
