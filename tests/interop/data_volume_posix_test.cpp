// Folders become images and discs that other people's programs read back.
#include <gmock/gmock.h>
#include <utime.h>

#include "interop/disc_readers.h"
#include "support/host.h"
#include "support/message_log.h"
#include "support/recorder.h"
#include "support/recorder_file.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace ko::test {
namespace {

using testing::ContainsRegex;
using testing::HasSubstr;

constexpr uint32_t kAllFileSystems = KO_FS_ISO9660 | KO_FS_JOLIET | KO_FS_UDF;

// A tree of what tends to go wrong: sizes around a sector boundary, names outside ASCII, an empty
// folder, deep nesting, several dots, and many long names that shorten to the same one.
SourceTree AwkwardTree(uint32_t fileSystems = kAllFileSystems) {
  SourceTree tree;
  // A sector holds 2048 bytes: 2047 leaves one free, 2048 fills it and 2049 needs a second. The
  // empty file needs none.
  for (const size_t size : {0, 1, 2047, 2048, 2049, 4096, 262'144, 600'001})
    tree.AddFile(Format("sizes/%zu.bin", size), size);
  tree.AddFile("Grüße/naïve café.txt", 10).AddFile("Grüße/文書.txt", 3000).AddDirectory("empty");
  tree.AddFile("1/2/3/4/5/6/7/deepest", 5).AddFile("no extension", 7).AddFile("two.dots.tar.gz", 9);
  // On their own, equal 8.3 names are one name.
  for (int i = 0; i < (fileSystems == KO_FS_ISO9660 ? 1 : 60); ++i) {
    // Each file has its own length, 100 to 159 bytes, so that contents exchanged between names
    // that look alike when shortened are noticed.
    tree.AddFile(Format("same/a rather long name %d.text", i), 100 + i);
    tree.AddFile(Format("same/a rather long folder %d/inside", i), 1);
  }
  return tree;
}

// Keeps the source folder and the image side by side in one temporary folder. A test that writes
// several images writes them to the same path, so each has to be checked before the next one
// replaces it.
class DataVolume : public testing::Test {
 protected:
  std::string WriteSource(const SourceTree& tree) const {
    tree.WriteTo(temp_.MakeDirectory("source"));
    return temp_ / "source";
  }

  TempDir temp_;
  const std::string image_ = temp_ / "image.iso";
};

TEST_F(DataVolume, EveryChoiceOfFileSystemsExtractsUnchangedThroughBothWidths) {
  for (const uint32_t fileSystems :
       {KO_FS_ISO9660, KO_FS_JOLIET, KO_FS_ISO9660 | KO_FS_JOLIET, KO_FS_UDF, kAllFileSystems}) {
    SCOPED_TRACE(fileSystems);
    const SourceTree tree = AwkwardTree(fileSystems);
    // A folder for each round, because the tree for ISO 9660 alone has fewer files, and those of
    // another round would be added along with it.
    const TempDir source;
    tree.WriteTo(source.path());
    const koImageOptions imageOptions = ImageOptions();

    const koVolOptions options = DataOptions(fileSystems);
    // Created through the narrow functions, while the second half of the loop does the same work
    // through the wide ones and must arrive at the same contents.
    const Volume narrow(Get(KoVolCreate, &options));
    const koAddObject folder{.StructLength = sizeof(folder), .pSource = source.path().c_str()};
    ASSERT_OK(narrow.Call(KoVolAddDirContentsSub, &folder));
    ASSERT_OK(narrow.Call(KoVolWriteToImage, image_.c_str(), &imageOptions));
    EXPECT_TRUE(ImageHolds(image_, fileSystems, tree));
    // The space is given in sectors; the 64-bit factor keeps the product from overflowing for
    // images of 4 GiB and more.
    EXPECT_EQ(FileSize(image_), narrow.Get(KoVolGetUsedImageSpace, &imageOptions) * uint64_t{2048});

    auto wideOptions = Sized<koVolOptionsW>();
    wideOptions.Format = KO_FORMAT_DATA;
    wideOptions.For.Data.FileSystems = fileSystems;
    const Volume wide(Get(KoVolCreateW, &wideOptions));
    ASSERT_OK(wide.AddContents(source.path()));
    ASSERT_OK(wide.Call(KoVolWriteToImageW, ConvertUtf8ToUtf16(image_).c_str(), &imageOptions));
    EXPECT_TRUE(ImageHolds(image_, fileSystems, tree));
  }
}

TEST_F(DataVolume, ALargeRealFolderExtractsUnchanged) {
  // The headers of the installed C++ library, so the test needs them on the machine. What they
  // hold does not matter, as the expected tree is read from the same folder.
  const std::string folder = "/usr/include/c++";
  const Volume volume(DataOptions());
  ASSERT_OK(volume.AddContents(folder));
  ASSERT_OK(volume.WriteImage(image_));
  EXPECT_TRUE(ImageHolds(image_, kAllFileSystems, SourceTree::ReadFrom(folder)));
}

TEST_F(DataVolume, ARecordedDiscTakesTheSpaceThatWasAnnounced) {
  const SourceTree tree = AwkwardTree();
  const std::string source = WriteSource(tree);
  const struct {
    uint32_t medium;
    // Zero leaves the choice of mode to the library, and the check below then expects a track that
    // is not mode 2.
    uint32_t dataMode;
  } cases[] = {{KO_MEDIUM_CD_R, 0},
               {KO_MEDIUM_CD_R, KO_TRACK_MODE_MODE2},
               {KO_MEDIUM_DVD_R, 0},
               {KO_MEDIUM_DVD_PLUS_R, 0},
               {KO_MEDIUM_BD_R, 0}};
  for (const auto [medium, dataMode] : cases) {
    SCOPED_TRACE(testing::Message() << "medium " << medium << ", mode " << dataMode);
    Recorder recorder(medium);
    koVolOptions options = DataOptions();
    options.For.Data.DataMode = dataMode;
    const Volume volume(options);
    ASSERT_OK(volume.AddContents(source));
    ASSERT_OK(volume.Mount(recorder));
    auto space = Sized<koSpaceAndTimeInfo>();
    ASSERT_OK(volume.Call(KoVolGetSpaceAndTimeInfo, &space));
    // Two functions report the same figure and have to agree, before the recorded track is
    // measured against it.
    EXPECT_EQ(volume.Get(KoVolGetUsedSpace), space.UsedSectors);
    ASSERT_OK(volume.Write());
    // Writing ends the mount, which is why the space is asked for beforehand.
    EXPECT_EQ(volume.Call(KoVolGetUsedSpace), ResultCode::NotMounted);
    // Closed before the file behind it is opened for reading.
    recorder.Close();

    const RecorderFile disc(recorder.path());
    ASSERT_EQ(disc.tracks.size(), 1U);
    EXPECT_EQ(disc.tracks[0].IsMode2(), dataMode != 0);
    EXPECT_EQ(disc.tracks[0].size, space.UsedSectors);
    EXPECT_EQ(space.RecordSectors, space.UsedSectors);
    // The gaps of a CD count as neither; what fills the last block of other media counts as both.
    EXPECT_NEAR(space.UsedSectors + space.FreeSectors, space.Capacity, medium == KO_MEDIUM_CD_R ? 302 : 32);
    // The readers expect plain sectors of 2048 bytes one after the other, so the recording is
    // turned into such an image first.
    disc.WriteFlatImage(image_);
    EXPECT_TRUE(ImageHolds(image_, kAllFileSystems, tree));
  }
}

TEST_F(DataVolume, AnOverwritableDiscIsVerifiedAndItsPartitionTakesAllOfIt) {
  const SourceTree tree = AwkwardTree();
  const std::string source = WriteSource(tree);
  for (const uint32_t medium : {KO_MEDIUM_DVD_PLUS_RW, KO_MEDIUM_BD_RE}) {
    SCOPED_TRACE(medium);
    Recorder recorder(medium, 8192);
    const Volume volume(DataOptions());
    const koUdfRules anchors{
        .StructLength = sizeof(anchors), .Flags = KO_RULE_REPLACE, .OptionFlags = KO_UDF_OPTION_END_ANCHORS};
    ASSERT_OK(volume.SetAttribute(KO_ATTR_UDF_RULES, &anchors));
    ASSERT_OK(volume.AddContents(source));
    ASSERT_OK(volume.Mount(recorder));
    // Asked for before the writing, since the test above shows that a volume is no longer mounted
    // after Write.
    const uint32_t used = volume.Get(KoVolGetUsedSpace);
    ASSERT_OK(volume.WriteAndVerify());
    recorder.Close();

    RecorderFile(recorder.path()).WriteFlatImage(image_);
    // The anchors at the end must be part of the announced space: the image is neither longer nor
    // shorter than that.
    EXPECT_EQ(FileSize(image_), used * uint64_t{2048});
    EXPECT_TRUE(ImageHolds(image_, kAllFileSystems, tree));
  }
}

TEST_F(DataVolume, ARunOfZerosInASourceStaysAHoleInTheImage) {
  ByteVector sparse = RandomBytes(kMiB);
  // Between two random pieces of 1 MiB lies a run of 40 MiB and 5 bytes. The odd 5 makes the
  // second piece start away from a sector boundary.
  sparse.resize(41 * kMiB + 5);
  AppendBytes(sparse, RandomBytes(kMiB, 2));
  SourceTree tree;
  tree.AddFile("sparse", std::move(sparse)).AddFile("small", 3000);
  const Volume volume(DataOptions());
  ASSERT_OK(volume.AddContents(WriteSource(tree)));
  ASSERT_OK(volume.WriteImage(image_));
  EXPECT_GT(FileSize(image_), 42 * kMiB);
  // Only about 2 MiB of the 42 are real data, so an image with the zeros written out would be far
  // above this limit.
  EXPECT_LT(AllocatedBytes(image_), 8 * kMiB);
  EXPECT_TRUE(ImageHolds(image_, kAllFileSystems, tree));
}

// An image appears whole or not at all: a write that fails or is cancelled leaves the file that was there.
TEST_F(DataVolume, AnImageThatFailsOrIsCancelledLeavesTheFileThatWasThere) {
  SourceTree tree = AwkwardTree();
  const std::string source = WriteSource(tree);
  // Builds a new volume for each attempt, so that none inherits anything from one that failed. It
  // uses EXPECT_OK because the ASSERT macros cannot leave a function that returns a value.
  const auto writeImage = [&](const std::string& target, const ProgressLog::Listener& listener = {}) {
    const Volume volume(DataOptions());
    EXPECT_OK(volume.AddContents(source));
    const ProgressLog progress(listener);
    return volume.WriteImage(target);
  };
  ASSERT_OK(writeImage(image_));
  const ByteVector before = ReadFileBytes(image_);

  const auto expectUntouched = [&] {
    EXPECT_TRUE(ReadFileBytes(image_) == before);
    // The listing also shows that no half-written file stays behind next to the image.
    EXPECT_THAT(temp_.List(), testing::UnorderedElementsAre("image.iso", "source"));
  };
  // A listener that returns true cancels: this one at the first report, the next one only when
  // part of the image has been passed.
  EXPECT_EQ(writeImage(image_, [](const koStatInfo&) { return true; }), ResultCode::Cancelled);
  expectUntouched();
  EXPECT_EQ(writeImage(image_, [](const koStatInfo& status) { return status.Position > 0; }), ResultCode::Cancelled);
  expectUntouched();
  {
    // Small files may be read ahead as soon as the write begins, so this one changes after it was added and before.
    const Volume volume(DataOptions());
    EXPECT_OK(volume.AddContents(source));
    // One byte shorter than when it was added, so the size already planned for it can no longer be
    // read.
    ResizeFile(source + "/sizes/600001.bin", 600'000);
    EXPECT_EQ(volume.WriteImage(image_), ResultCode::FileRead);
  }
  expectUntouched();
  ResizeFile(source + "/sizes/600001.bin", 600'001);
  // Resizing brought back the length but not the byte that was cut off, so the original contents
  // are written over it.
  PatchFile(source + "/sizes/600001.bin", 0, tree.entries["sizes/600001.bin"]);

  // Written again into the folder that it holds, the image holds the one before it.
  const std::string inside = source + "/image.iso";
  // The first image does not hold itself, as the folder is read before the file exists. The second
  // takes the first one in as a source while replacing it, so the old file has to stay readable
  // until the new one is complete.
  ASSERT_OK(writeImage(inside));
  const ByteVector first = ReadFileBytes(inside);
  ASSERT_OK(writeImage(inside));
  tree.AddFile("image.iso", first);
  EXPECT_TRUE(ImageHolds(inside, kAllFileSystems, tree));
}

// The parts come to 304,100 bytes, and most of them end inside a sector. Padding between them
// would lengthen the file or shift what follows.
TEST_F(DataVolume, ACompoundFileIsItsPartsWithoutPaddingAlsoInMode2AndInALaterImage) {
  koVolOptions options = DataOptions(kAllFileSystems, KO_FORMAT_DATA_CD);
  options.For.Data.DataMode = KO_TRACK_MODE_MODE2;
  const Volume volume(options);
  ByteVector whole;
  for (const size_t size : {1000, 3000, 0, 300'000, 100}) {
    // The size is also the seed, which lets the file "behind" be made again further down with
    // RandomBytes(100, 100).
    const ByteVector contents = RandomBytes(size, size);
    const std::string part = temp_.Write(std::to_string(size), contents);
    const koAddObject first{.StructLength = sizeof(first), .pSource = part.c_str(), .pName = "whole"};
    // The first part creates the file and the others are appended. The empty part comes third,
    // when whole already has contents, so it is appended too.
    ASSERT_OK(whole.empty() ? volume.Call(KoVolAddCompoundFile, &first)
                            : volume.Call(KoVolAppendCompoundFile, "whole", part.c_str()));
    AppendBytes(whole, contents);
  }
  // A file after the compound one, to show that the place of the next file is worked out from the
  // full length.
  ASSERT_OK(volume.AddFile(temp_ / "100", "", "behind"));
  SourceTree tree;
  tree.AddFile("whole", whole).AddFile("behind", RandomBytes(100, 100));

  Recorder recorder;
  ASSERT_OK(volume.Mount(recorder));
  ASSERT_OK(volume.Write(KO_CLOSE_SESSION));
  RecorderFile(recorder.path()).WriteFlatImage(image_);
  EXPECT_TRUE(ImageHolds(image_, kAllFileSystems, tree));

  // The volume that has just been recorded is written once more, as an image this time, and must
  // still find its parts.
  ASSERT_OK(volume.WriteImage(image_, ImageOptions(KO_MEDIUM_CD_R)));
  EXPECT_TRUE(ImageHolds(image_, kAllFileSystems, tree));
}

TEST_F(DataVolume, IdentifiersRulesAndTheBootImageReachTheImage) {
  const Volume volume(DataOptions());
  const koVolumeAttr id{sizeof(id), "HOLIDAY"};
  const koVolumeSetAttr set{sizeof(set), 3, 2, "ARCHIVE"};
  const koIso9660Opt texts{sizeof(texts), "SYSTEM", "PUBLISHER", "APPLICATION", "PREPARER"};
  const koIso9660Rules isoRules{
      .StructLength = sizeof(isoRules), .Level = KO_ISO_LEVEL_2, .Flags = KO_RULE_REPLACE | KO_RULE_NO_VERSION};
  const koJolietRules jolietRules{.StructLength = sizeof(jolietRules), .Flags = KO_RULE_REPLACE | KO_RULE_UPPER_CASE};
  const koUdfRules udfRules{.StructLength = sizeof(udfRules), .Flags = KO_RULE_CASE_SENSITIVE, .Revision = KO_UDF_2_01};
  ASSERT_OK(volume.SetAttribute(KO_ATTR_VOLUME_ID, &id));
  ASSERT_OK(volume.SetAttribute(KO_ATTR_VOLUME_SET, &set));
  ASSERT_OK(volume.SetAttribute(KO_ATTR_ISO9660_OPT, &texts));
  ASSERT_OK(volume.SetAttribute(KO_ATTR_ISO9660_RULES, &isoRules));
  ASSERT_OK(volume.SetAttribute(KO_ATTR_JOLIET_RULES, &jolietRules));
  ASSERT_OK(volume.SetAttribute(KO_ATTR_UDF_RULES, &udfRules));
  SourceTree tree;
  // The two names differ only in case. UDF is told to be case-sensitive and keeps both, while ISO
  // 9660 and Joliet have to tell them apart by a number.
  ASSERT_OK(volume.AddContents(WriteSource(tree.AddFile("A longer name.text", 1).AddFile("a longer name.text", 2))));

  const ByteVector loader = RandomBytes(4096);
  // El Torito counts sectors of 512 bytes here, so 8 of them are the 4096 bytes of the loader.
  const koBootImageParam boot{.StructLength = sizeof(boot), .Bootable = 1, .SectorCount = 8};
  ASSERT_OK(volume.Call(KoVolAddBootDefaultImage, temp_.Write("loader", loader).c_str(), &boot));
  ASSERT_OK(volume.WriteImage(image_));

  const std::string descriptor = RunTool({"isoinfo", "-d", "-i", image_}).out;
  for (const char* line :
       {"Volume id: HOLIDAY", "Volume set id: ARCHIVE", "Volume set size is: 3", "sequence number is: 2",
        "System id: SYSTEM", "Publisher id: PUBLISHER", "Data preparer id: PREPARER", "Bootid 88"}) {
    EXPECT_THAT(descriptor, HasSubstr(line));
  }
  // Skips the eight characters of the label. isoinfo gives the sector in hexadecimal, and stoul
  // stops at the blank behind it.
  const size_t bootSector = std::stoul(descriptor.substr(descriptor.find("Bootoff ") + 8), nullptr, 16);
  EXPECT_EQ(ReadFileBytes(image_, bootSector * 2048, loader.size()), loader);

  // No ";1" at the end, because the rules set KO_RULE_NO_VERSION; the blanks are left out and the
  // second name gets "_1".
  EXPECT_EQ(RunTool({"isoinfo", "-f", "-i", image_}).out, "/ALONGERNAME.TEXT\n/ALONGERNAME_1.TEXT\n");
  EXPECT_THAT(RunTool({"isoinfo", "-f", "-J", "-i", image_}).out, HasSubstr("/A LONGER NAME~1.TEXT"));
  EXPECT_TRUE(ImageHolds(image_, KO_FS_UDF, tree));
  // UDF puts 16 characters that make the set unique in front of its name, and the pattern passes
  // over them.
  EXPECT_THAT(RunTool({"udfinfo", image_}).out, testing::AllOf(HasSubstr("lvid=HOLIDAY"), HasSubstr("udfwriterev=2.01"),
                                                               ContainsRegex("fullvsid=.{16}ARCHIVE")));
}

// Each file system keeps what its rules allow of the identifier, and the volume reports what UDF, the leading one,
// recorded.
TEST_F(DataVolume, AVolumeIdentifierIsReportedAsRecorded) {
  koVolOptions options = DataOptions();
  // Contains a blank, a slash and a question mark. ISO 9660 loses all three, Joliet only the last
  // two.
  CopyText(options.For.Data.VolumeId, "my photos/2026?");
  const Volume volume(options);
  ASSERT_OK(volume.AddFile(temp_.Write("a.txt", "a")));
  auto info = Sized<koVolumeInfo>();
  // Asked before the image is written, and compared at the end with what udfinfo reads from it.
  ASSERT_OK(volume.Call(KoVolGetVolumeInfo, &info));
  ASSERT_OK(volume.WriteImage(image_));

  EXPECT_THAT(RunTool({"isoinfo", "-d", "-i", image_}).out, HasSubstr("Volume id: myphotos2026\n"));
  // isoinfo shows only the primary descriptor. ECMA-119 8.5: the supplementary one follows it, with the identifier in
  // UCS-2 big-endian at byte 40.
  const ByteVector joliet = ReadFileBytes(image_, 17 * 2048, 72);
  // Descriptors start at sector 16, so sector 17 holds the second one; type 2 marks it as
  // supplementary.
  ASSERT_EQ(joliet[0], 2);
  ASSERT_EQ(AsText(Slice(Bytes(joliet), 1, 5)), "CD001");
  std::string identifier;
  // Takes the low byte of each big-endian pair, which is enough for ASCII. Bytes 40 to 71 give 16
  // characters, and the blanks that fill them up are cut off below.
  for (size_t at = 40; at < joliet.size(); at += 2) identifier += static_cast<char>(joliet[at + 1]);
  EXPECT_EQ(identifier.substr(0, identifier.find_last_not_of(' ') + 1), "my photos2026");
  EXPECT_THAT(RunTool({"udfinfo", image_}).out, HasSubstr("lvid=" + std::string(info.VolumeId) + "\n"));
}

TEST_F(DataVolume, AJolietSuffixShortensTheNameAndKeepsTheExtension) {
  // With the digit and ".txt" each name has 71 characters, and the digit that tells them apart
  // lies behind the cut.
  const std::string longest(66, 'x');
  const Volume volume(DataOptions());
  const koJolietRules rules{.StructLength = sizeof(rules), .Flags = KO_RULE_REPLACE};
  ASSERT_OK(volume.SetAttribute(KO_ATTR_JOLIET_RULES, &rules));
  SourceTree tree;
  ASSERT_OK(volume.AddContents(WriteSource(tree.AddFile(longest + "1.txt", 1).AddFile(longest + "2.txt", 2))));
  ASSERT_OK(volume.WriteImage(image_));

  // Joliet holds 64 characters: both names lose their tails, and the second then gives room to its number.
  EXPECT_EQ(RunTool({"isoinfo", "-f", "-J", "-i", image_}).out,
            "/" + std::string(60, 'x') + ".txt;1\n/" + std::string(58, 'x') + "~1.txt;1\n");
}

// ECMA-119 7.5 ends a file identifier with ";" and its version, and Joliet allows no ";": both leave it out of a name
// whatever their rules keep, and UDF keeps it.
TEST_F(DataVolume, ASemicolonStaysOnlyInUdfNames) {
  const Volume volume(DataOptions());
  SourceTree tree;
  ASSERT_OK(volume.AddContents(WriteSource(tree.AddFile("a;b.txt", 1).AddFile("c;", 2))));
  ASSERT_OK(volume.WriteImage(image_));
  // Without the semicolon "c;" has no extension, and ISO 9660 then still writes the dot, as "c.",
  // where Joliet writes only "c".
  EXPECT_EQ(RunTool({"isoinfo", "-f", "-i", image_}).out, "/ab.txt;1\n/c.;1\n");
  EXPECT_EQ(RunTool({"isoinfo", "-f", "-J", "-i", image_}).out, "/ab.txt;1\n/c;1\n");
  EXPECT_TRUE(ImageHolds(image_, KO_FS_UDF, tree));

  // Without UDF, Joliet is the leading file system, and its record of rules has no
  // KO_RULE_REPLACE. So the name is refused instead of changed.
  const Volume strict(DataOptions(KO_FS_ISO9660 | KO_FS_JOLIET));
  const koJolietRules refuse{.StructLength = sizeof(refuse)};
  ASSERT_OK(strict.SetAttribute(KO_ATTR_JOLIET_RULES, &refuse));
  EXPECT_EQ(strict.AddFile(temp_ / "source/a;b.txt"), ResultCode::BadIdentifier);
}

// Without records of rules: ISO 9660 keeps the case of a name, leaves out its blanks, turns a further "." into "_" and
// cuts it to 8.3; Joliet keeps it whole.
TEST_F(DataVolume, TheDefaultRulesKeepCaseAndCutIso9660NamesToEightThree) {
  const Volume volume(DataOptions(KO_FS_ISO9660 | KO_FS_JOLIET));
  ASSERT_OK(volume.AddContents(WriteSource(SourceTree().AddFile("v1.2 Mixed.text", 1))));
  ASSERT_OK(volume.WriteImage(image_));
  // "v1.2 Mixed" loses its blank and its first dot becomes "_", which gives "v1_2Mixed"; eight
  // characters of that and three of "text" remain.
  EXPECT_EQ(RunTool({"isoinfo", "-f", "-i", image_}).out, "/v1_2Mixe.tex;1\n");
  EXPECT_EQ(RunTool({"isoinfo", "-f", "-J", "-i", image_}).out, "/v1.2 Mixed.text;1\n");
}

// Without KO_RULE_REPLACE, only the file system whose names the volume goes by refuses a name that it would have to
// change: UDF where there is one, else Joliet, else ISO 9660. The others change it all the same.
TEST_F(DataVolume, WithoutReplacingANameIsRefusedOnlyByTheLeadingFileSystem) {
  const std::string name = "a long name with blanks, which ISO 9660 cannot hold, sixty.txt";
  const std::string source = WriteSource(SourceTree().AddFile(name, 1)) + "/" + name;
  // The flags are not named and so are zero, here and in the two records below: none of them
  // allows a replacement.
  const koIso9660Rules iso{.StructLength = sizeof(iso), .Level = KO_ISO_LEVEL_1};
  const koJolietRules joliet{.StructLength = sizeof(joliet)};
  const koUdfRules udf{.StructLength = sizeof(udf)};
  const struct {
    uint32_t fileSystems;
    ResultCode result;
  } cases[] = {
      {kAllFileSystems, ResultCode::Ok},
      {KO_FS_ISO9660 | KO_FS_JOLIET, ResultCode::Ok},
      {KO_FS_ISO9660, ResultCode::BadIdentifier},
  };
  for (const auto& [fileSystems, result] : cases) {
    SCOPED_TRACE(fileSystems);
    const Volume volume(DataOptions(fileSystems));
    // Rules are set only for the file systems that the volume has.
    if ((fileSystems & KO_FS_UDF) != 0) {
      ASSERT_OK(volume.SetAttribute(KO_ATTR_UDF_RULES, &udf));
    }
    if ((fileSystems & KO_FS_JOLIET) != 0) {
      ASSERT_OK(volume.SetAttribute(KO_ATTR_JOLIET_RULES, &joliet));
    }
    ASSERT_OK(volume.SetAttribute(KO_ATTR_ISO9660_RULES, &iso));
    const MessageLog log;
    EXPECT_EQ(volume.AddFile(source), result);
    if (result == ResultCode::Ok) {
      ASSERT_OK(volume.WriteImage(image_));
      // ISO 9660 does not lead in these cases, so its name is changed although its own rules do
      // not allow it: blanks out, capitals, and a cut to 8.3.
      EXPECT_EQ(RunTool({"isoinfo", "-f", "-i", image_}).out, "/ALONGNAM.TXT;1\n");
    } else {
      // The refusal has to tell the user which file it was about.
      EXPECT_TRUE(log.Contains(name)) << log.text();
    }
  }
}

TEST_F(DataVolume, FileTimesFollowTheirMode) {
  const std::string file = temp_.Write("dated", "x");
  // 1,000,000,000 seconds after the start of 1970 is 2001-09-09 01:46:40 in UTC, the first time
  // expected below.
  const utimbuf written{1'000'000'000, 1'000'000'000};
  ASSERT_EQ(utime(file.c_str(), &written), 0);
  const Volume volume(DataOptions());
  ASSERT_OK(volume.AddFile(file));
  // Writes the same volume again after each change of its attributes, so times set after the file
  // was added must still take effect.
  const auto expectTime = [&](const char* time) {
    ASSERT_OK(volume.WriteImage(image_));
    for (const char* type : {"-tudf", "-tiso"}) {
      // 7zz shows local time, so the zone is fixed to keep the result the same on every machine.
      EXPECT_THAT(RunTool({"env", "TZ=UTC", "7zz", "l", type, image_}).out,
                  ContainsRegex(time + std::string(" [^\n]*dated")))
          << type;
    }
  };
  expectTime("2001-09-09 01:46:40");

  // One time for all files in place of their own: 1,500,000,000 seconds is 2017-07-14 02:40:00.
  const koFileTimes given{sizeof(given), KO_FILE_TIMES_GIVEN,
                          ToKoFileTime(kUnixEpoch + 1'500'000'000 * kTicksPerSecond)};
  ASSERT_OK(volume.SetAttribute(KO_ATTR_FILE_TIMES, &given));
  expectTime("2017-07-14 02:40:00");

  const koVolumeTimes created{sizeof(created), ToKoFileTime(kUnixEpoch + 1'200'000'000 * kTicksPerSecond)};
  // Carries no time itself. The files take that of the volume, 1,200,000,000 seconds, which is
  // 2008-01-10 21:20:00.
  const koFileTimes ofVolume{sizeof(ofVolume), KO_FILE_TIMES_VOLUME};
  ASSERT_OK(volume.SetAttribute(KO_ATTR_VOLUME_TIMES, &created));
  ASSERT_OK(volume.SetAttribute(KO_ATTR_FILE_TIMES, &ofVolume));
  expectTime("2008-01-10 21:20:00");
}

}  // namespace
}  // namespace ko::test
