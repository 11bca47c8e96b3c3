// Adding, renaming and deleting objects, as far as a host can see it without writing the volume.
#include <gmock/gmock.h>

#include "base/numbers.h"
#include "support/environment.h"
#include "support/host.h"
#include "support/message_log.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"

namespace ko::test {
namespace {

using testing::ElementsAre;
using testing::Key;

// Members are built in the order they stand here and destroyed in reverse: the source files need
// the folder, and the volume goes before the log, the files and the folder.
class Tree : public testing::Test {
 protected:
  TempDir temp_;
  // One byte here and five in the next, so the size of an object tells which source it came from,
  // even after a replace.
  const std::string small_ = temp_.Write("small", "1");
  const std::string large_ = temp_.Write("large", "12345");
  MessageLog log_;
  Volume volume_{DataOptions()};
};

// The names clash across kinds: docs/b is a folder in the source and a file in the volume.
TEST_F(Tree, AFolderMergesWithWhatIsThereAsTheActionSays) {
  SourceTree().AddFile("docs/a", 7).AddFile("docs/b/inside", 7).WriteTo(temp_.MakeDirectory("source"));
  ASSERT_OK(volume_.CreateDir("docs"));
  ASSERT_OK(volume_.AddFile(small_, "docs", "b"));
  const std::string source = Marked(temp_ / "source");
  // The struct holds a bare pointer into source, so source has to outlive the calls.
  const auto add = [&](int32_t action) {
    const koAddObject object{.StructLength = sizeof(object), .pSource = source.c_str(), .Action = action};
    return volume_.Call(KoVolAddDirContentsSub, &object);
  };

  EXPECT_EQ(add(KO_ACTION_FAIL), ResultCode::ObjectExists);
  // Keeping the file b also leaves out b/inside, as there is no folder to put it in. The replace
  // below swaps the file for the folder and its contents.
  EXPECT_OK(add(KO_ACTION_KEEP));
  EXPECT_THAT(volume_.ListTree(), ElementsAre(Key("docs/"), Key("docs/a"), Key("docs/b")));
  EXPECT_OK(add(KO_ACTION_REPLACE));
  EXPECT_THAT(volume_.ListTree(), ElementsAre(Key("docs/"), Key("docs/a"), Key("docs/b/"), Key("docs/b/inside")));
}

// Both names have nine characters before the dot, and cut to eight they give longname.txt.
TEST_F(Tree, OnIso9660AloneEqualShortNamesAreOneObject) {
  const Volume volume(DataOptions(KO_FS_ISO9660));
  ASSERT_OK(volume.AddFile(small_, "", "longname1.txt"));
  EXPECT_EQ(volume.AddFile(large_, "", "longname2.txt"), ResultCode::ObjectExists);
  // Size 5 under the short name below shows that the second file took the place of the first.
  EXPECT_OK(volume.AddFile(large_, "", "longname2.txt", KO_ACTION_REPLACE));
  EXPECT_THAT(volume.List(), ElementsAre(Key("longname.txt")));
  EXPECT_EQ(volume.Info("longname.txt").Size, 5U);
}

TEST_F(Tree, ARenameKeepsShortNamesApart) {
  ASSERT_OK(volume_.AddFile(small_, "", "longname1.txt"));
  ASSERT_OK(volume_.Call(KoVolRenameFile, "longname1.txt", "longname2.txt"));
  ASSERT_OK(volume_.AddFile(large_, "", "longname3.txt"));
  // A change of case alone must not be refused because the file finds its own name taken.
  ASSERT_OK(volume_.Call(KoVolRenameFile, "longname3.txt", "LONGNAME3.TXT"));

  // A path that no better tree knows is looked up among the short names.
  EXPECT_EQ(volume_.Info("longname.txt").Size, 1U);
  ASSERT_OK(volume_.Call(KoVolDeleteFile, "longname2.txt"));
  // The file that is left was given another short name, and it does not move up to the one set
  // free.
  EXPECT_EQ(volume_.Call(KoVolGetObjectInfo, "longname.txt", nullptr), ResultCode::ObjectNotFound);
}

TEST_F(Tree, InALargeFolderEveryNameIsFoundUntilItIsDeleted) {
  constexpr int kFiles = 3000;
  // The names share far more than their first eight characters, so the short names have to be told
  // apart by number.
  const auto nameOf = [](int number) { return "scanned page " + std::to_string(number) + ".tiff"; };
  for (int i = 0; i < kFiles; ++i) ASSERT_OK(volume_.AddFile(small_, "", nameOf(i)));
  for (int i = 0; i < kFiles; i += 2) ASSERT_OK(volume_.Call(KoVolDeleteFile, nameOf(i).c_str()));
  for (int i = 0; i < kFiles; ++i) {
    koObjectInfo info{.StructLength = sizeof(info)};
    const ResultCode expected = i % 2 == 0 ? ResultCode::ObjectNotFound : ResultCode::Ok;
    ASSERT_EQ(volume_.Call(KoVolGetObjectInfo, nameOf(i).c_str(), &info), expected) << nameOf(i);
  }
  // The short names that the deleted files gave back are taken again.
  for (int i = 0; i < kFiles; i += 2) ASSERT_OK(volume_.AddFile(large_, "", nameOf(i)));
  ASSERT_EQ(volume_.ListTree().size(), static_cast<size_t>(kFiles));
  // Even numbers were added again from the five-byte file, while odd ones still have their first
  // single byte.
  for (int i = 0; i < kFiles; ++i) EXPECT_EQ(volume_.Info(nameOf(i)).Size, i % 2 == 0 ? 5U : 1U) << nameOf(i);
}

// A large folder has its names made ahead while its entries are added. Its tree is the one that adding them one by one
// gives, down to the numbered ISO 9660 names in the image; a refusal on the way ends the adding cleanly.
TEST_F(Tree, ALargeFolderGivesTheTreeOfItsEntriesAddedOneByOne) {
  // With the dot entries and the two folders, one entry more than a multiple of the 64 made ahead at once.
  constexpr int kFiles = 2621;
  // 2621 files, two folders and two dot entries make 2625, which is 41 * 64 + 1, so the last batch
  // holds a single entry.
  SourceTree source;
  // Sizes run from 1 to 7 in turn, so contents given to a neighbouring name show up as a wrong
  // size.
  for (int i = 0; i < kFiles; ++i) source.AddFile("scanned page " + std::to_string(i) + ".tiff", i % 7 + 1);
  source.AddFile("inner/file", 3).AddDirectory("empty");
  const std::string folder = temp_.MakeDirectory("folder");
  source.WriteTo(folder);

  const auto sizes = [](const Volume& volume) {
    std::map<std::string, uint64_t> sizes;
    for (const auto& [path, entry] : volume.ListTree()) sizes[path] = entry.size();
    return sizes;
  };
  // The times are fixed because the two images are compared byte by byte and must not differ by
  // the moment they were made.
  const auto image = [&](const Volume& volume, const std::string& name) {
    const KoFileTime fixed{.Low = 1, .High = 1};
    const koVolumeTimes times{
        .StructLength = sizeof(times), .CreationTime = fixed, .ModificationTime = fixed, .EffectiveTime = fixed};
    EXPECT_OK(volume.SetAttribute(KO_ATTR_VOLUME_TIMES, &times));
    EXPECT_OK(volume.WriteImage(temp_ / name));
    return ReadFileBytes(temp_ / name);
  };
  for (const uint32_t fileSystems :
       {uint32_t{KO_FS_ISO9660 | KO_FS_JOLIET}, uint32_t{KO_FS_ISO9660 | KO_FS_JOLIET | KO_FS_UDF}}) {
    const Volume whole(DataOptions(fileSystems));
    ASSERT_OK(whole.AddContents(folder));
    const Volume oneByOne(DataOptions(fileSystems));
    ASSERT_OK(oneByOne.CreateDir("empty"));
    ASSERT_OK(oneByOne.AddDir(folder + "/inner"));
    // The entries of inner and empty are passed over here, as the two calls above have added them.
    for (const auto& [path, contents] : source.entries) {
      if (path.starts_with("scanned page ")) {
        ASSERT_OK(oneByOne.AddFile(folder + "/" + path));
      }
    }
    const std::map<std::string, uint64_t> tree = sizes(whole);
    // The three beyond the files are empty, inner and inner/file.
    EXPECT_EQ(tree.size(), kFiles + 3U);
    EXPECT_EQ(tree, sizes(oneByOne));
    // Adding the same folder again meets names that exist, and the refusal must leave the tree as
    // it was.
    EXPECT_EQ(whole.AddContents(folder), ResultCode::ObjectExists);
    EXPECT_EQ(sizes(whole), tree);
    // A name added later is numbered on from those that the folder gave.
    for (const Volume* volume : {&whole, &oneByOne}) ASSERT_OK(volume->AddFile(small_, "", "scanned page later.tiff"));
    // UDF tells two volumes apart by a unique text.
    if ((fileSystems & KO_FS_UDF) == 0) {
      EXPECT_EQ(image(whole, "whole.iso"), image(oneByOne, "one by one.iso"));
    }
  }
}

TEST(TreeRecords, RenamesAndDeletesTakeNoNewRoomForNames) {
  const TempDir temp;
  const TempDir records;
  const std::string source = temp.Write("source", "1");
  const Volume volume(DataOptions(KO_FS_UDF), Volume::kNoLogging, records.path());
  const std::string names[] = {std::string(250, 'a'), std::string(250, 'b')};
  ASSERT_OK(volume.AddFile(source, {}, names[0]));
  // Without taking back the names, the renames would take 10 MB, more than the cache of records holds.
  for (int i = 1; i <= 40'000; ++i) {
    // Odd rounds rename the first name to the second and even rounds rename it back. Round 40,000
    // is even, so the first name is the one left at the end.
    ASSERT_OK(volume.Call(KoVolRenameFile, names[(i + 1) % 2].c_str(), names[i % 2].c_str()));
    if (i % 1000 == 0) {
      // Every thousandth round also gives a name back by deleting, so that both ways of freeing
      // one are covered.
      ASSERT_OK(volume.Call(KoVolDeleteFile, names[i % 2].c_str()));
      ASSERT_OK(volume.AddFile(source, {}, names[i % 2]));
    }
  }
  const uint64_t bytes = OpenFileBytes(records.path());
  EXPECT_LT(bytes, 64 * kKiB);
  EXPECT_THAT(volume.ListTree(), ElementsAre(Key(names[0])));
}

TEST_F(Tree, ARefusedEditChangesNothing) {
  std::string deepest;
  for (const char* name : {"1", "2", "3", "4", "5", "6", "7"}) {
    ASSERT_OK(volume_.CreateDir(name, deepest));
    // After the loop this is \1\2\3\4\5\6\7, and one more level is refused.
    deepest += std::string("\\") + name;
  }
  ASSERT_OK(volume_.CreateDir("dir"));
  ASSERT_OK(volume_.AddFile(small_, "", "file"));
  const size_t objects = volume_.ListTree().size();

  using enum ResultCode;
  EXPECT_EQ(volume_.CreateDir("eighth", deepest), TooDeep);
  EXPECT_TRUE(log_.Contains("eighth"));
  EXPECT_EQ(volume_.CreateDir(std::string(256, 'n')), NameTooLong);
  EXPECT_EQ(volume_.AddFile(small_, "missing"), ObjectNotFound);
  EXPECT_EQ(volume_.AddFile(small_, "file"), NotADirectory);
  // Replacing does not let a file take the place of a folder.
  EXPECT_EQ(volume_.AddFile(small_, "", "dir", KO_ACTION_REPLACE), ObjectExists);
  EXPECT_EQ(volume_.Call(KoVolAppendCompoundFile, "file", Marked(small_).c_str()), BadRequest);
  // Folder 1 is seven levels high, so below dir its deepest folder would be on the eighth.
  EXPECT_EQ(volume_.Call(KoVolRenameDir, "1", "dir\\1"), TooDeep);
  // A folder moved into its own subtree would be cut off from the root.
  EXPECT_EQ(volume_.Call(KoVolRenameDir, "1", "1\\2\\1"), BadRequest);
  EXPECT_EQ(volume_.Call(KoVolRenameDir, "\\", "root"), BadRequest);
  EXPECT_EQ(volume_.Call(KoVolRenameDir, "file", "other"), NotADirectory);
  EXPECT_EQ(volume_.Call(KoVolRenameFile, "file", "dir\\"), ObjectNotFound);
  EXPECT_EQ(volume_.Call(KoVolRenameFile, "file", "dir"), ObjectExists);
  EXPECT_EQ(volume_.Call(KoVolDeleteDir, "dir\\.."), BadRequest);
  EXPECT_EQ(volume_.Call(KoVolDeleteFile, "dir"), NotADirectory);
  // Deleting below a folder that does not exist counts as done, unlike adding to one.
  EXPECT_EQ(volume_.Call(KoVolDeleteFile, "missing\\file"), Ok);

  EXPECT_EQ(volume_.ListTree().size(), objects);
  EXPECT_THAT(volume_.List(), ElementsAre(Key("1"), Key("dir"), Key("file")));
}

TEST_F(Tree, AFindStepsOverWhatIsDeletedUnderIt) {
  for (const char* name : {"a", "b", "c"}) ASSERT_OK(volume_.CreateDir(name));
  koFindData data;
  // The handle is closed at the end of the test body, while the volume of the fixture still
  // exists.
  const HostHandle<KoFindHandle, KoVolFindClose> find(
      volume_.Get(KoVolFindFirst, "\\*", KO_DIR_ALL_NAMES, &data, nullptr));
  ASSERT_OK(volume_.Call(KoVolDeleteDir, "b"));
  // The find was opened before b went, so the next step has to pass from a to c.
  ASSERT_OK(find.Call(KoVolFindNext, &data, nullptr));
  EXPECT_STREQ(data.cFileName, "c");
  EXPECT_EQ(find.Call(KoVolFindNext, &data, nullptr), ResultCode::ObjectNotFound);
}

TEST_F(Tree, AFileTooLargeForIso9660NeedsAVolumeOfUdfAlone) {
  // This is 2^32 - 2048, the largest multiple of the 2048-byte sector that a 32-bit length can
  // hold.
  constexpr uint64_t kLargestIsoFile = 0xFFFFF800;
  const std::string huge = temp_ / "huge";
  const std::string markedHuge = Marked(huge);
  const koAddObject compound{.StructLength = sizeof(compound), .pSource = markedHuge.c_str()};
  ResizeFile(huge, kLargestIsoFile);
  ASSERT_OK(volume_.Call(KoVolAddCompoundFile, &compound));
  // The file is at the limit already, so a single byte more is refused and the size stays.
  EXPECT_EQ(volume_.Call(KoVolAppendCompoundFile, "huge", Marked(small_).c_str()), ResultCode::BadParameter);
  EXPECT_EQ(volume_.Info("huge").Size, kLargestIsoFile);

  ResizeFile(huge, kLargestIsoFile + 1);
  // Without this, a message left by the refused append could satisfy the check below.
  log_.Clear();
  EXPECT_EQ(volume_.AddFile(huge, "", "larger"), ResultCode::BadParameter);
  EXPECT_TRUE(log_.Contains("too big for ISO 9660"));

  const Volume udf(DataOptions(KO_FS_UDF));
  ASSERT_OK(udf.AddFile(huge));
  const koImageOptions image = ImageOptions();
  // The limit fills 2,097,151 sectors and the extra byte needs one more, so the used space has to
  // be greater than the quotient.
  EXPECT_GT(udf.Get(KoVolGetUsedImageSpace, &image), kLargestIsoFile / 2048);
}

TEST_F(Tree, AnIdentifierThatOneFileSetRefusesChangesNone) {
  const koJolietRules strict{.StructLength = sizeof(strict)};
  ASSERT_OK(volume_.SetAttribute(KO_ATTR_JOLIET_RULES, &strict));
  auto id = Sized<koVolumeAttrW>();
  // These 19 characters fit the 32 of the ISO 9660 field but not the 16 of the Joliet one.
  CopyText(id.VolumeId, "TOO_LONG_FOR_JOLIET");
  const koAttribute attribute{sizeof(attribute), KO_ATTR_VOLUME_ID, &id};
  EXPECT_EQ(volume_.Call(KoVolSetVolAttributeW, &attribute), ResultCode::BadIdentifier);

  ASSERT_OK(volume_.WriteImage(temp_ / "image"));
  // The primary volume descriptor is in sector 16, with its volume identifier at byte 40.
  constexpr uint64_t kPrimaryVolumeId = 16 * 2048 + 40;
  // The fifth byte is the padding after TEST. Had the ISO 9660 side taken the refused text, TOO_L
  // would be here.
  EXPECT_EQ(AsText(ReadFileBytes(temp_ / "image", kPrimaryVolumeId, 5)), "TEST ");
}

}  // namespace
}  // namespace ko::test
