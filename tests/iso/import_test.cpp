/*
 * Records a small volume, alters bytes of its image in memory and checks what the importer makes
 * of them. SetUp() records the volume and notes the root directory's block. The accessors then lay
 * structures over `image` itself, so a write through them damages the medium. ImportPrimary()
 * reads the result back into `tree` and `imported`, while `log` collects the messages that the
 * tests look for.
 */
#include <random>

#include "support/message_log.h"
#include "test_volume.h"

namespace ko::test {
namespace {

// The root holds ".", "..", the directory "DIR" and the file "FILE.TXT;1".
class IsoImport : public testing::Test, protected IsoTestVolume {
 protected:
  void SetUp() override {
    AddTree(SourceTree().AddFile("DIR/INNER.TXT", 10).AddFile("FILE.TXT", 3000));
    ASSERT_OK(Record());
    rootBlock = Descriptor().root.record.extent;
  }

  DirectoryRecord& RecordAt(size_t offset) { return reinterpret_cast<DirectoryRecord&>(Block(rootBlock)[offset]); }
  // "." and ".." take 34 bytes each, 33 fixed ones and one of identifier, so DIR starts at 68.
  // With its three-byte identifier it takes 36, which puts the file at 104.
  DirectoryRecord& directory() { return RecordAt(68); }
  DirectoryRecord& file() { return RecordAt(68 + 36); }
  IsoDescriptorRecord& descriptor() { return reinterpret_cast<IsoDescriptorRecord&>(Block(16)[0]); }

  void RenameFile(std::string_view identifier) {
    file().identifierLength = static_cast<uint8_t>(identifier.size());
    // A record has an even length: an identifier of nine characters gives (33 + 9 + 1) & ~1 = 42,
    // one of ten gives 44.
    file().length = static_cast<uint8_t>((sizeof(DirectoryRecord) + identifier.size() + 1) & ~1U);
    const MutableBytes rest = Block(rootBlock).subspan(68 + 36 + sizeof(DirectoryRecord));
    FillBytes(rest);
    CopyBytes(rest, TextBytes(identifier));
  }

  ResultCode ImportPrimary() { return Import(FileSetType::Iso9660, tree); }

  uint32_t rootBlock = 0;
  SourceTree tree;
  MessageLog log;
};

TEST_F(IsoImport, RefusesDamagedStructures) {
  // FILE.TXT has 3000 bytes in two blocks, so with its extent at UINT32_MAX - 1 it ends at 2^32,
  // which is 0 in 32 bits. A length of 32 is below the 33 fixed bytes of a record. The last two
  // cases lead DIR back into the root, once by its first block and once by its second.
  const std::pair<std::function<void()>, std::string_view> cases[] = {
      {[&] { descriptor().header.version = 2; }, "Bad descriptor"},
      {[&] { descriptor().header.type = IsoDescriptorType::Terminator; }, "Primary Volume Descriptor not found"},
      {[&] { descriptor().fileStructureVersion = 2; }, "Illegal file structure version"},
      {[&] { descriptor().logicalBlockSize = 512; }, "Illegal logical block size"},
      {[&] { descriptor().root.record.length = 36; }, "Illegal directory record"},
      {[&] { file().length = 32; }, "Illegal directory record"},
      {[&] { file().length = 45; }, "Illegal directory record"},
      {[&] { file().identifierLength = 200; }, "Illegal length"},
      {[&] { file().interleaveGap = 1; }, "Illegal attributes"},
      {[&] { file().extent = UINT32_MAX - 1; }, "Illegal address"},
      // Behind the volume space, though the medium goes on.
      {[&] { file().extent = descriptor().volumeSpaceSize; }, "Illegal address"},
      {[&] { descriptor().volumeSpaceSize = descriptor().root.record.extent; }, "Illegal address"},
      {[&] { file().flags = IsoFileFlags::MultiExtent; }, "file of several extents cannot be continued"},
      {[&] { file().flags = IsoFileFlags::Associated; }, "Unsupported file flags"},
      {[&] { directory().extent = rootBlock; }, "Illegal address"},
      {[&] { directory().extent = rootBlock - 1, directory().dataLength = 4096; }, "Illegal address"},
  };
  const ByteVector sound = image;
  for (const auto& [damage, message] : cases) {
    // Damage would add up, and a message of an earlier case would satisfy Contains(), so image and
    // log start afresh each time.
    image = sound;
    log.Clear();
    damage();
    EXPECT_EQ(ImportPrimary(), ResultCode::BadStructure) << message;
    EXPECT_TRUE(log.Contains(message));
  }
}

TEST_F(IsoImport, CutsTheVersionAndRefusesDangerousIdentifiers) {
  for (const auto& [identifier, name] :
       {std::pair{"A.B;32767", "A.B"}, {"12345", "12345"}, {"A;B", "A;B"}, {"A;", "A"}}) {
    RenameFile(identifier);
    ASSERT_OK(ImportPrimary());
    EXPECT_TRUE(tree.entries.contains(name)) << identifier;
  }
  // What counts is the name left without its version: ";1" leaves nothing and ".;1" a single dot.
  // The explicit length 3 keeps the zero byte, at which the literal would otherwise end.
  for (const std::string& identifier : std::vector<std::string>{"", ";1", ".;1", "..", "../X;1", "A\\B",
                                                                std::string("A\0B", 3), std::string(129, 'A')}) {
    RenameFile(identifier);
    log.Clear();
    EXPECT_EQ(ImportPrimary(), ResultCode::BadStructure) << identifier;
    EXPECT_TRUE(log.Contains("Illegal identifier"));
  }
}

TEST_F(IsoImport, AnUnreadableDirectoryEndsAfterWhatCouldBeRead) {
  // The root claims two blocks, but the image ends after the first. DIR is made empty because its
  // own block is cut off too, and descending into it would fail before FILE.TXT is reached.
  descriptor().root.record.dataLength = 2 * kIsoSectorSize;
  directory().dataLength = 0;
  image.resize((rootBlock + 1) * kIsoSectorSize);
  EXPECT_EQ(ImportPrimary(), ResultCode::Medium);
  EXPECT_EQ(imported.size(), 2U);
}

TEST_F(IsoImport, DatesAndFlagsBecomeObjectInformation) {
  file().flags = IsoFileFlags::Hidden;
  file().recorded = {};
  // 127 quarter hours are 31 h 45 min. That is reported without failing the import, whereas the
  // zeroed date above is simply no date, hence the single message.
  directory().recorded.quarterHours = INT8_MAX;
  ASSERT_OK(ImportPrimary());
  EXPECT_EQ(imported["FILE.TXT"].Attributes, KO_OBJECT_RECORDED | KO_OBJECT_HIDDEN);
  EXPECT_EQ(ToFileTime(imported["FILE.TXT"].LastWriteTime), kNoFileTime);
  EXPECT_EQ(ToFileTime(imported["DIR/INNER.TXT"].CreationTime), kFileTime);
  EXPECT_GE(ToFileTime(imported["DIR"].LastWriteTime), volumeTime());
  ASSERT_EQ(log.messages().size(), 1U);
  EXPECT_TRUE(log.Contains("Illegal time zone offset"));
}

TEST_F(IsoImport, RandomDamageEndsInAResult) {
  const ByteVector sound = image;
  const uint32_t blocks[] = {16, 17, rootBlock, rootBlock + 1, Descriptor(17).root.record.extent};
  // The default seed gives the same damage in every run, so a failing round can be repeated.
  std::minstd_rand random;
  for (int round = 0; round < 1000; ++round) {
    image = sound;
    for (int i = 0; i < 3; ++i)
      Block(blocks[random() % std::size(blocks)])[random() % 190] = static_cast<uint8_t>(random());
    const ResultCode result = Import(round % 2 ? FileSetType::Joliet : FileSetType::Iso9660, tree);
    ASSERT_TRUE(!Failed(result) || result == ResultCode::BadStructure || result == ResultCode::Medium) << Raw(result);
  }
}

}  // namespace
}  // namespace ko::test
