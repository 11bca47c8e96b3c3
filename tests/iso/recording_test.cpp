/*
 * Builds volumes, records them and checks the result in two ways: by the bytes at known offsets of
 * the image, and by importing the trees again. Most tests fill a tree through the helpers of
 * IsoTestVolume, call Record() and then look into `image` with Block() and Descriptor(). Addresses
 * are settled by recording, so they are read only after it. Other tests expect a setter or the
 * recording itself to refuse values that the format cannot hold.
 */
#include "support/message_log.h"
#include "test_volume.h"

namespace ko::test {
namespace {

std::vector<ByteVector> RecordsIn(Bytes sector) {
  std::vector<ByteVector> records;
  // The first byte of a directory record is its length and leads to the next one; a zero marks the
  // unused rest of the sector. Each record is copied with its padding and any bytes behind the
  // identifier, which Tail() then picks out.
  for (; !sector.empty() && sector[0] != 0; sector = sector.subspan(sector[0])) {
    records.emplace_back(sector.begin(), sector.begin() + sector[0]);
  }
  return records;
}

ByteVector Tail(const ByteVector& bytes, size_t count) { return {bytes.end() - count, bytes.end()}; }

TEST(IsoRecording, EveryBlockSizeComesBack) {
  SourceTree tree;
  tree.AddFile("empty.bin", 0).AddFile("a/b/big.bin", 20'000).AddDirectory("vacant");
  // Primary records of these files take 44 or 46 bytes, about 11,500 together, so the directory
  // needs a second block even at 8192 bytes.
  for (int i = 0; i < 250; ++i) tree.AddFile(Format("many/file%d.txt", i), i);

  for (const ZoneMode mode : {ZoneMode::Mode1, ZoneMode::Xa, ZoneMode::Block512, ZoneMode::Block1024,
                              ZoneMode::Block4096, ZoneMode::Block8192}) {
    SCOPED_TRACE(int{Raw(mode)});
    IsoTestVolume volume(mode);
    volume.AddTree(tree);
    ASSERT_OK(volume.Record());
    for (const FileSetType type : {FileSetType::Iso9660, FileSetType::Joliet}) {
      SourceTree back;
      ASSERT_OK(volume.Import(type, back));
      EXPECT_TRUE(tree.Matches(back));
    }
  }
}

TEST(IsoRecording, XaSectorsCarrySubheadersAndAttributes) {
  IsoTestVolume volume(ZoneMode::Xa);
  Directory& root = volume.primary().root();
  IsoDirEntry& track = IsoTestVolume::AddFormatFile(root, u"A.DAT", nullptr, IsoFileType::Form2);
  track.SetFileNumber(7);
  // With 14 bytes of XA attributes a record takes about 60 bytes, so little more than thirty fit
  // in a sector and the root grows to three.
  for (int i = 0; i < 80; ++i) IsoTestVolume::AddFile(root, u"FILLER.DAT");
  ASSERT_OK(volume.Record());

  // A sector begins with the four subheader bytes, written twice; the submode is the third of the
  // second copy, at 4 + 2.
  const auto submode = [&](uint32_t sector) { return volume.image.at(sector * kMode2SectorSize + 6); };
  const IsoDescriptorRecord descriptor = volume.Descriptor();
  const uint32_t first = descriptor.root.record.extent;
  EXPECT_TRUE(StartsWith(volume.Block(16).subspan(1024), "CD-XA001"));
  EXPECT_EQ(descriptor.root.record.dataLength, 3 * kIsoSectorSize);
  // 0x08 marks data. The last sector of an extent adds 0x01 for the end of the record and 0x80 for
  // the end of the file, as the third sector of the root shows.
  EXPECT_EQ((ByteVector{submode(16), submode(descriptor.bigEndianPathTable), submode(first), submode(first + 1),
                        submode(first + 2)}),
            (ByteVector{0x89, 0x89, 0x08, 0x08, 0x89}));

  const auto records = RecordsIn(volume.Block(first));
  EXPECT_EQ(Tail(records[0], 14), (ByteVector{0, 0, 0, 0, 0x88, 0, 'X', 'A', 0, 0, 0, 0, 0, 0}));
  // Behind "." and ".." the first record is that of A.DAT. Its attributes say form 2, and the byte
  // after "XA" is the file number set above.
  EXPECT_EQ(Tail(records[2], 14), (ByteVector{0, 0, 0, 0, 0x10, 0, 'X', 'A', 7, 0, 0, 0, 0, 0}));
}

TEST(IsoRecording, DvdRecordsCarryCopyManagementAndOmitEmptyObjects) {
  // Learns its size only when it is placed, behind the directories.
  class LateFile final : public FsVolumeZoneData {
    ResultCode Place(Window) override {
      SetSize(kIsoSectorSize);
      return ResultCode::Ok;
    }
    ResultCode Write(Window window) override { return zone()->SendRecZeros(window, size()); }
  } late;
  IsoTestVolume volume;
  Directory& root = volume.primary().root();
  volume.iso.SetCgmsInfo({CgmsKind::DvdVideo, true, 7, {1, 2, 3, 4}});
  ASSERT_OK(volume.zone.AddData(late));
  IsoTestVolume::AddFormatFile(root, u"EMPTY.VOB", nullptr, IsoFileType::OptionalData);
  // The entries share one object whose size is unknown until the directories have their places, so
  // their records must take it from the later stage. EMPTY.VOB has no object at all and is left
  // out: 50 entries come back, not 51.
  for (int i = 0; i < 50; ++i) IsoTestVolume::AddFormatFile(root, u"LATE.VOB", &late, IsoFileType::OptionalData);
  ASSERT_OK(volume.Record());

  const auto records = RecordsIn(volume.Block(volume.Descriptor().root.record.extent));
  // 34 bytes for ".." and 6 of copy management, which stay zero for a directory.
  EXPECT_EQ(records[1].size(), 40U);
  EXPECT_EQ(Tail(records[1], 6), ByteVector(6));
  EXPECT_EQ(Tail(records[2], 6), (ByteVector{0xB0, 0, 1, 2, 3, 4}));
  SourceTree back;
  ASSERT_OK(volume.Import(FileSetType::Iso9660, back));
  EXPECT_EQ(back.entries.size(), 50U);
}

TEST(IsoRecording, DescriptorsHoldTextsAndDatesAndCanBeAdopted) {
  IsoTestVolume volume;
  const koVolumeTimes times{.CreationTime = ToKoFileTime(kFileTime)};
  volume.joliet().SetTimeStamps(&times);
  ASSERT_OK(volume.joliet().SetVolumeId(u"Longer than sixteen characters"));
  ASSERT_OK(volume.joliet().SetVolumeSet(u"set", 5, 2, UniquePrefix::Yes));
  // StructLength ends before DataPreparerId, so that text must be ignored and its field stay
  // blank, although it is set here.
  ASSERT_OK(volume.primary().SetOptions({.StructLength = KO_ISO9660_OPTW_SHORT_LENGTH,
                                         .PublisherId = u"A Publisher",
                                         .DataPreparerId = u"beyond the end"}));
  ASSERT_OK(volume.Record());

  const IsoDescriptorRecord primary = volume.Descriptor(16);
  const IsoDescriptorRecord joliet = volume.Descriptor(17);
  EXPECT_EQ(AsText(primary.publisherId), "A Publisher" + std::string(117, ' '));
  EXPECT_EQ(AsText(primary.dataPreparerId), std::string(128, ' '));
  EXPECT_EQ(primary.volumeSpaceSize * kIsoSectorSize, volume.image.size());
  // The field has 37 bytes: 18 big-endian UTF-16 spaces fill 36 and a zero byte is left over. From
  // offset 32 on that is two spaces and the zero.
  EXPECT_EQ(AsText(joliet.abstractFileId).substr(32), std::string_view("\0 \0 \0", 5));
  EXPECT_EQ(IsoTimeStamp::ParseLong(joliet.modification).time(), kFileTime);
  EXPECT_EQ(IsoTimeStamp::ParseShort(joliet.root.record.recorded).time(), kFileTime);
  EXPECT_EQ(AsText(AsBytes(joliet.expiration)), std::string(16, '0') + '\0');

  IsoTestVolume next;
  IsoVolumeImport importer{SessionSource(volume.zone)};
  ASSERT_OK(importer.Create(nullptr, FileSetType::Joliet));
  ASSERT_OK(next.joliet().AdoptDescriptor(importer));
  // The Joliet field has 32 bytes, which is 16 characters, so the adopted text is the one already
  // cut when it was recorded.
  EXPECT_EQ(next.joliet().GetVolumeId(), u"Longer than sixt");
  EXPECT_EQ(next.joliet().GetVolumeSetId(), volume.uniqueText() + u"set");
  EXPECT_EQ(next.joliet().volumeSequenceNumber(), 2);
}

TEST(IsoRecording, ARefusedTextChangesNothing) {
  const MessageLog log;
  IsoTestVolume volume;
  IsoFileSet& primary = volume.primary();
  primary.rules().mode = ReplacementMode::Refuse;
  ASSERT_OK(primary.SetSystemId(u"KEPT"));
  // The tab makes the second text illegal. The first is legal but must not be applied either, so
  // the recorded descriptor still says KEPT.
  EXPECT_EQ(primary.SetOptions({.SystemId = u"LOST", .AbstractFileId = u"\t"}), ResultCode::BadIdentifier);
  EXPECT_EQ(primary.SetVolumeId(std::u16string(33, u'A')), ResultCode::BadIdentifier);
  EXPECT_EQ(primary.SetVolumeSet(u"SET", 0, 2), ResultCode::BadParameter);
  ASSERT_OK(volume.Record());
  EXPECT_TRUE(StartsWith(volume.Descriptor().systemId, "KEPT "));
  EXPECT_EQ(primary.GetVolumeId() + primary.GetVolumeSetId(), u"");
}

TEST(IsoRecording, PlacingDirectoriesPutsFilesInTheOrderOfTheTree) {
  IsoTestVolume volume;
  Directory& root = volume.joliet().root();
  Directory& sub = IsoTestVolume::AddDirectory(root, u"sub");
  const IsoDirEntry& second = IsoTestVolume::AddFile(root, u"second", volume.NewFile(ByteVector(1)));
  const IsoDirEntry& first = IsoTestVolume::AddFile(sub, u"first", volume.NewFile(ByteVector(1)));
  ASSERT_OK(volume.joliet().PlaceDirectories(kDefaultPriority, true));
  ASSERT_OK(volume.Record());

  const uint32_t start = root.entry().dataItem()->GetBlockAddress();
  EXPECT_EQ(sub.entry().dataItem()->GetBlockAddress(), start + 1);
  // By name as well as by order of creation "second" would come first. The order of the tree puts
  // the files of a subdirectory before those of its parent.
  EXPECT_EQ(first.dataItem()->GetBlockAddress(), start + 2);
  EXPECT_EQ(second.dataItem()->GetBlockAddress(), start + 3);
}

TEST(IsoRecording, RefusesWhatItsFieldsCannotHold) {
  const MessageLog log;
  IsoTestVolume grown;
  // Only the size is claimed; no contents of that length exist in memory.
  IsoTestVolume::AddFile(grown.primary().root(), u"grown", grown.NewFile()).dataItem()->SetSize(kMaxIsoFileSize + 1);
  EXPECT_EQ(grown.Record(), ResultCode::BadParameter);
  EXPECT_TRUE(log.Contains("too big for ISO 9660"));

  IsoTestVolume wide;
  Directory* last = nullptr;
  // The root is number 1 of the path table, so these directories get 2 to 65,536, and five digits
  // keep them sorted that way. The last number does not fit into the 16-bit parent field, which
  // its child "orphan" would need.
  for (int number = 2; number <= 65'536; ++number)
    last = &IsoTestVolume::AddDirectory(wide.primary().root(), FormatW("%05d", number));
  IsoTestVolume::AddDirectory(*last, u"orphan");
  EXPECT_EQ(wide.Record(), ResultCode::TooManyFiles);

  EXPECT_EQ(wide.zone.AdoptZoneMode(ZoneMode::Audio), ResultCode::BadRequest);
}

TEST(IsoRecording, ThousandsOfSimilarNamesStayApart) {
  constexpr size_t kFiles = 3000;
  IsoTestVolume volume;
  for (size_t i = 0; i < kFiles; ++i)
    IsoTestVolume::AddFile(volume.primary().root(), FormatW("similar name %zu.jpg", i));
  ASSERT_OK(volume.Record());
  SourceTree back;
  ASSERT_OK(volume.Import(FileSetType::Iso9660, back));
  EXPECT_EQ(back.entries.size(), kFiles);
  // The suffix grows at the cost of the name, "sim" + "~2999" being eight characters again.
  EXPECT_TRUE(back.entries.contains("sim~2999.jpg"));
}

// The UDF structures around the boot image, by their priorities: three sequences and the anchor.
TEST(ElTorito, AnImageThatWouldDisplaceTheUdfAnchorGoesBehindIt) {
  // Behind the catalog in sector 20 the image starts at 21. 187 sectors end before 208, and three
  // sequences of 16 then reach exactly to the anchor at 256. One sector more would push them over
  // it, so that image goes to 257.
  for (const auto& [sectors, address] : {std::pair{187U, 21U}, {188U, 257U}}) {
    IsoTestVolume volume;
    FsVolumeZoneGap udf[4];
    for (const DataPriority priority : {40, 41, 42, 50}) {
      FsVolumeZoneGap& item = udf[std::min(priority - 40, 3U)];
      item.SetDataPriority(priority);
      item.SetSize((priority == 50 ? 1 : 16) * kIsoSectorSize);
      item.SetUnit(priority == 50 ? 0 : 16 * kIsoSectorSize);
      if (priority == 50) item.SetWindow(256 * kIsoSectorSize, 256 * kIsoSectorSize);
      ASSERT_OK(volume.zone.AddData(item));
    }
    const ByteVector loader = RandomBytes(sectors * kIsoSectorSize);
    ASSERT_OK(volume.iso.AddBootImage(ToHostPath(volume.temp.Write("boot.img", loader)), {}));
    ASSERT_OK(volume.Record());
    // The default entry starts at byte 32 of the catalog and holds the address of the image at its
    // offset 8.
    EXPECT_EQ(*LoadAt<Le32>(volume.Block(20), 40), address);
    EXPECT_TRUE(EqualBytes(Slice(Bytes(volume.image), address * kIsoSectorSize, loader.size()), loader));
  }
}

TEST(ElTorito, ALaterImageReplacesTheFirstUnlessItIsMissing) {
  const MessageLog log;
  IsoTestVolume volume;
  ASSERT_OK(volume.iso.AddBootImage(ToHostPath(volume.temp.Write("first", "first")), {}));
  ASSERT_OK(volume.iso.AddBootImage(ToHostPath(volume.temp.Write("second", "second")), {.Bootable = -1}));
  EXPECT_EQ(volume.iso.AddBootImage(volume.temp.Host("missing"), {}), ResultCode::FileNotFound);
  ASSERT_OK(volume.Record());

  EXPECT_TRUE(StartsWith(volume.Block(17).subspan(7), "EL TORITO SPECIFICATION"));
  const Bytes catalog = volume.Block(*LoadAt<Le32>(volume.Block(17), 71));
  // The first two bytes are the checksum, which makes the 16-bit words of the validation entry add
  // up to zero: 0x0001 + 0x55AA + 0xAA55 = 0x10000. The key 55 AA follows, then 0x88 opens the
  // next entry as bootable, so -1 counts as true.
  EXPECT_EQ(AsText(catalog.subspan(28, 5)), "\xAA\x55\x55\xAA\x88");
  EXPECT_TRUE(StartsWith(volume.Block(*LoadAt<Le32>(catalog, 40)), "second"));
}

}  // namespace
}  // namespace ko::test
