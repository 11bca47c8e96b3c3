// Discs that are continued, by further sessions and by direct recording, as other people's programs read them.
#include <gmock/gmock.h>
#include <signal.h>
#include <udfread/udfread.h>

#include <memory>
#include <string>
#include <vector>

#include "base/numbers.h"
#include "base/sector.h"
#include "device/session_layout.h"
#include "interop/disc_readers.h"
#include "support/message_log.h"
#include "support/recorder_file.h"
#include "support/run_tool.h"
#include "support/sessions.h"

namespace ko::test {
namespace {

constexpr uint32_t kIsoSide = KO_FS_ISO9660 | KO_FS_JOLIET;

bool IsWrittenInPlace(uint32_t medium) {
  return IsOneOf(medium, KO_MEDIUM_DVD_PLUS_RW, KO_MEDIUM_BD_RE, KO_MEDIUM_DVD_RAM);
}

// The flat image of an overwritable disc is as large as the disc.
uint32_t CapacityOf(uint32_t medium) { return IsWrittenInPlace(medium) ? 8192 : KO_IMAGE_DEFAULT; }

struct Disc {
  const char* name;
  uint32_t medium;
  uint32_t fileSystems;
  uint32_t dataMode = 0;

  koVolOptions options() const {
    koVolOptions options = DataOptions(fileSystems);
    options.For.Data.DataMode = dataMode;
    return options;
  }
};

void PrintTo(const Disc& disc, std::ostream* out) { *out << disc.name; }

SourceTree FilesOfSession(int session) {
  const std::string number = std::to_string(session);
  return SourceTree()
      .AddFile("a long name from session " + number + ".bin", 70'001)
      .AddFile("shared directory/file" + number, 2048)
      .AddFile("shared directory/an empty file " + number, 0)
      .AddFile("only empty files " + number + "/nothing", 0)
      .AddFile("own" + number + "/deep/er/tiny", 1);
}

// Of the files that have contents.
std::map<std::string, uint32_t> PlacesOf(const Volume& volume) {
  std::map<std::string, uint32_t> places;
  for (auto [path, entry] : volume.ListTree()) {
    std::string inVolume = path;
    std::ranges::replace(inVolume, '/', '\\');
    if (!entry.IsDirectory() && entry.size() != 0) places[path] = volume.Info(inVolume).StartSector;
  }
  return places;
}

// Whether libudfread reads every file of the tree from the image's UDF, byte for byte.
testing::AssertionResult UdfReadHolds(const std::string& image, const SourceTree& tree) {
  const std::unique_ptr<udfread, decltype(&udfread_close)> reader(udfread_init(), udfread_close);
  if (udfread_open(reader.get(), image.c_str()) < 0) return testing::AssertionFailure() << "libudfread refuses it";
  for (const auto& [path, contents] : tree.entries) {
    if (path.ends_with('/')) continue;
    const std::unique_ptr<UDFFILE, decltype(&udfread_file_close)> file(
        udfread_file_open(reader.get(), ("/" + path).c_str()), udfread_file_close);
    ByteVector read(contents.size() + 1);
    if (!file || udfread_file_read(file.get(), read.data(), read.size()) != std::ssize(contents) ||
        !std::equal(contents.begin(), contents.end(), read.begin())) {
      return testing::AssertionFailure() << "libudfread reads " << path << " otherwise";
    }
  }
  return testing::AssertionSuccess();
}

// Adds a session's files and deletes an empty one of the first, which must leave every tree.
void AppendSession(const Recorder& recorder, uint32_t fileSystems, int session, SourceTree& expected) {
  const TempDir sources;
  const SourceTree added = FilesOfSession(session);
  const Volume volume = ContinueSession(recorder);
  AskForEndAnchor(volume, fileSystems);
  const auto before = PlacesOf(volume);
  ASSERT_OK(AddTree(volume, added, sources));
  expected.entries.insert(added.entries.begin(), added.entries.end());
  if (session == 2) {
    ASSERT_OK(volume.Call(KoVolDeleteFile, "only empty files 1\\nothing"));
    expected.entries.erase("only empty files 1/nothing");
  }
  ASSERT_OK(volume.Write(KO_CLOSE_SESSION));

  auto after = PlacesOf(ContinueSession(recorder));
  for (const auto& [path, sector] : before) EXPECT_EQ(after[path], sector) << path;
}

class Sessions : public testing::TestWithParam<Disc> {};

TEST_P(Sessions, KeepTheOldFilesInPlaceBesideTheNew) {
  const Recorder recorder(GetParam().medium, CapacityOf(GetParam().medium));
  SourceTree expected = FilesOfSession(1);
  ASSERT_OK(RecordFirstSession(recorder, GetParam().options(), expected));
  for (const int session : {2, 3}) {
    ASSERT_NO_FATAL_FAILURE(AppendSession(recorder, GetParam().fileSystems, session, expected));
    ASSERT_TRUE(DiscHolds(recorder, GetParam().fileSystems, expected)) << "session " << session;
  }
}

INSTANTIATE_TEST_SUITE_P(On, Sessions,
                         testing::Values(Disc{"CdR", KO_MEDIUM_CD_R, kAllFileSystems},
                                         Disc{"CdRMode2", KO_MEDIUM_CD_R, kAllFileSystems, KO_TRACK_MODE_MODE2},
                                         Disc{"CdRJolietOnly", KO_MEDIUM_CD_R, KO_FS_JOLIET},
                                         Disc{"DvdPlusR", KO_MEDIUM_DVD_PLUS_R, kAllFileSystems},
                                         Disc{"DvdPlusRw", KO_MEDIUM_DVD_PLUS_RW, kAllFileSystems},
                                         Disc{"DvdPlusRwWithoutUdf", KO_MEDIUM_DVD_PLUS_RW, kIsoSide},
                                         Disc{"BdRe", KO_MEDIUM_BD_RE, kAllFileSystems}),
                         testing::PrintToStringParamName());

// The rules of the README's example, with which folders as people have them are written whole. 7zz wants UDF's
// closing anchor on a rewritable disc, which it need not otherwise have.
void SetReadmeRules(const Volume& volume, uint32_t medium) {
  const koUdfRules udf{.StructLength = sizeof(udf),
                       .Flags = KO_RULE_REPLACE | KO_RULE_HASH_SUFFIX | KO_RULE_CASE_SENSITIVE,
                       .OptionFlags = IsWrittenInPlace(medium) ? KO_UDF_OPTION_END_ANCHORS : 0};
  const koIso9660Rules iso{
      .StructLength = sizeof(iso), .Level = KO_ISO_LEVEL_2, .MaxDepth = 32, .Flags = KO_RULE_REPLACE};
  EXPECT_OK(volume.SetAttribute(KO_ATTR_UDF_RULES, &udf));
  EXPECT_OK(volume.SetAttribute(KO_ATTR_ISO9660_RULES, &iso));
}

// Twelve levels of folders below the root, with a file on the way and at the bottom, and names that UDF keeps apart
// only by their case.
SourceTree DeepFilesOfSession(int session, const std::string& below = {}) {
  const std::string number = std::to_string(session);
  std::string path = below;
  SourceTree tree;
  for (int level = 0; level < 12; ++level) {
    path += "level " + std::to_string(level) + "/";
    if (level % 4 == 3) tree.AddFile(path + "on the way " + number + ".txt", 700 + level);
  }
  return tree.AddFile(path + "at the bottom " + number + ".bin", 70'001)
      .AddFile("case " + number + "/Notes.txt", 11)
      .AddFile("case " + number + "/notes.txt", 12);
}

class ReadmeRules : public testing::TestWithParam<Disc> {};

TEST_P(ReadmeRules, ContinueADiscTwelveLevelsDeepThatWasWrittenWithThem) {
  const uint32_t medium = GetParam().medium;
  const Recorder recorder(medium, CapacityOf(medium));
  SourceTree expected = DeepFilesOfSession(1);
  {
    const TempDir sources;
    const Volume volume(DataOptions());
    SetReadmeRules(volume, medium);
    ASSERT_OK(AddTree(volume, expected, sources));
    ASSERT_OK(volume.Mount(recorder));
    ASSERT_OK(volume.Write(KO_CLOSE_SESSION));
  }
  const MessageLog log;
  {
    const TempDir sources;
    const Volume volume(OptionsFor(KO_FORMAT_SESSION));
    SetReadmeRules(volume, medium);
    ASSERT_OK(volume.Mount(recorder));
    ASSERT_OK(volume.AddSession()) << log.text();
    // The session takes over the disc's own UDF revision and options, which lack the closing anchor.
    if (IsWrittenInPlace(medium)) SetReadmeRules(volume, medium);
    // Into the deepest folder of the first session, and a new branch as deep below one of its folders.
    SourceTree added = DeepFilesOfSession(2);
    added.entries.merge(DeepFilesOfSession(3, "level 0/level 1/").entries);
    added.AddFile(
        "level 0/level 1/level 2/level 3/level 4/level 5/level 6/level 7/level 8/level 9/level 10/level 11/new.txt",
        3000);
    ASSERT_OK(AddTree(volume, added, sources));
    expected.entries.insert(added.entries.begin(), added.entries.end());
    ASSERT_OK(volume.Write(KO_CLOSE_SESSION));
  }
  EXPECT_TRUE(log.empty()) << log.text();

  const TempDir temp;
  const std::string image = WriteLastSession(recorder, kAllFileSystems, temp);
  EXPECT_TRUE(ImageHolds(image, KO_FS_UDF | KO_FS_ISO9660, expected));
  EXPECT_TRUE(UdfReadHolds(image, expected));
  // Joliet, blind to case, numbers the second of two names that differ only in it.
  SourceTree joliet = ExtractTree(image, KO_FS_JOLIET);
  SourceTree others = expected;
  for (const std::string session : {"1", "2", "3"}) {
    const std::string folder = "case " + session + "/";
    const auto inFolder = [&](const auto& entry) { return entry.first.starts_with(folder) && entry.first != folder; };
    EXPECT_EQ(std::erase_if(joliet.entries, inFolder), 2u) << folder;
    std::erase_if(others.entries, inFolder);
  }
  EXPECT_TRUE(others.Matches(joliet));
}

INSTANTIATE_TEST_SUITE_P(On, ReadmeRules,
                         testing::Values(Disc{"DvdPlusR", KO_MEDIUM_DVD_PLUS_R, kAllFileSystems},
                                         Disc{"BdRe", KO_MEDIUM_BD_RE, kAllFileSystems}),
                         testing::PrintToStringParamName());

TEST(ForeignSession, IsContinued) {
  const TempDir temp;
  FilesOfSession(1).WriteTo(temp / "tree");
  // The fourth level adds an Enhanced Volume Descriptor behind the primary one.
  for (const std::string level : {"1", "2", "4"}) {
    RunTool({"genisoimage", "-quiet", "-J", "-udf", "-iso-level", level, "-o", temp / "first.iso", temp / "tree"});
    for (const uint32_t medium : {KO_MEDIUM_DVD_PLUS_R, KO_MEDIUM_DVD_PLUS_RW}) {
      const Recorder recorder(medium, CapacityOf(medium));
      ASSERT_NO_FATAL_FAILURE(RecordImage(recorder, temp / "first.iso"));

      SourceTree expected = FilesOfSession(1);
      ASSERT_NO_FATAL_FAILURE(AppendSession(recorder, kAllFileSystems, 2, expected));
      EXPECT_TRUE(DiscHolds(recorder, kAllFileSystems, expected)) << medium << " at level " << level;
    }
  }
}

// The image as the first session of a DVD+R, whose continuation is refused with the one message.
void ExpectRefusedToContinue(const std::string& image, ResultCode result, const std::string& message) {
  const Recorder recorder(KO_MEDIUM_DVD_PLUS_R);
  ASSERT_NO_FATAL_FAILURE(RecordImage(recorder, image));
  ExpectSessionRefused(recorder, result, message);
}

// Sound discs that one tree of objects cannot hold: this library says so, rather than that they are damaged, and
// names what it refused.
TEST(ForeignSession, WithHardLinksOrRelocatedDirectoriesIsRefusedForWhatItIs) {
  const TempDir temp;
  SourceTree deep;
  deep.AddFile("a/b/c/d/e/f/g/h/i/deep.txt", 100);
  deep.WriteTo(temp / "deep");
  FilesOfSession(1).WriteTo(temp / "linked");
  RunTool({"ln", temp / "linked/shared directory/file1", temp / "linked/own1/file1"});
  const std::string longName(80, 'n');
  SourceTree().AddFile(longName + ".txt", 10).WriteTo(temp / "long");
  const struct {
    const char* tree;
    std::vector<std::string> options;
    ResultCode result;
    std::string message;
  } cases[] = {
      {"linked", {"-R"}, ResultCode::ObjectExists, "(a hard link) cannot be continued"},
      {"deep", {"-R"}, ResultCode::ObjectExists, "(as RR_MOVED does) cannot be continued"},
      // Without relocation the eighth level of folders stays where it is, deeper than ISO 9660 allows.
      {"deep", {"-D"}, ResultCode::TooDeep, "\"\\A\\B\\C\\D\\E\\F\\G\\H\" would be nested more deeply"},
      {"long",
       {"-joliet-long"},
       ResultCode::BadStructure,
       "Illegal identifier found in Directory Record in ISO volume: \"" + longName + ".txt\""},
  };
  for (const auto& [tree, options, result, message] : cases) {
    std::vector<std::string> command = {"genisoimage", "-quiet", "-J", "-o", temp / "first.iso"};
    command.insert(command.end(), options.begin(), options.end());
    command.push_back(temp / tree);
    RunTool(command);
    SCOPED_TRACE(tree);
    ExpectRefusedToContinue(temp / "first.iso", result, message);
  }
}

// mkudffs lays out a CD-RW for packet writing, on a sparable partition whose access type is rewritable.
TEST(ForeignSession, OnASparablePartitionIsRefusedForWhatItIs) {
  const TempDir temp;
  for (const std::string revision : {"1.50", "2.01"}) {
    SCOPED_TRACE(revision);
    ResizeFile(temp / "cdrw.udf", 0);
    ResizeFile(temp / "cdrw.udf", 4096 * kDataSectorSize);
    RunTool({"mkudffs", "--media-type=cdrw", "--udfrev=" + revision, "--label=Theirs", temp / "cdrw.udf"});
    ExpectRefusedToContinue(temp / "cdrw.udf", ResultCode::UnsupportedMedium,
                            "Unsupported Sparable Partition Map in UDF Logical Volume Descriptor");
  }
}

// Names that differ only in case, which a case-blind file system would take for one: each is addressed by its own, and
// the others stay.
TEST(ForeignSession, WithNamesThatDifferOnlyInCaseChangesTheOneNamed) {
  const TempDir temp;
  const auto text = [](std::string_view contents) { return ByteVector(contents.begin(), contents.end()); };
  const SourceTree foreign = SourceTree()
                                 .AddFile("case/README.txt", text("upper"))
                                 .AddFile("case/Readme.TXT", text("mixed"))
                                 .AddFile("case/readme.txt", text("lower"))
                                 .AddFile("other.txt", text("other"));
  foreign.WriteTo(temp / "tree");
  const std::string replacement = temp.Write("replacement", "replaced");

  enum class Change { kDelete, kReplace };
  for (const bool rockRidge : {true, false}) {
    std::vector<std::string> make = {"genisoimage", "-quiet", "-J", "-o", temp / "first.iso", temp / "tree"};
    if (rockRidge) make.insert(make.begin() + 2, "-R");
    RunTool(make);
    for (const Change change : {Change::kDelete, Change::kReplace}) {
      SCOPED_TRACE(testing::Message() << "Rock Ridge " << rockRidge << ", change " << static_cast<int>(change));
      const Recorder recorder(KO_MEDIUM_DVD_PLUS_RW, CapacityOf(KO_MEDIUM_DVD_PLUS_RW));
      ASSERT_NO_FATAL_FAILURE(RecordImage(recorder, temp / "first.iso"));

      SourceTree expected = foreign;
      {
        const Volume volume = ContinueSession(recorder);
        if (change == Change::kDelete) {
          ASSERT_OK(volume.Call(KoVolDeleteFile, "case\\README.txt"));
          expected.entries.erase("case/README.txt");
        } else {
          ASSERT_OK(volume.AddFile(replacement, "case", "README.txt", KO_ACTION_REPLACE));
          expected.entries["case/README.txt"] = text("replaced");
        }
        ASSERT_OK(volume.Write(KO_CLOSE_SESSION));
      }
      EXPECT_TRUE(DiscHolds(recorder, KO_FS_JOLIET | KO_FS_ISO9660, expected));
    }
  }
}

class DirectRecording : public testing::TestWithParam<Disc> {
 protected:
  Recorder recorder_{GetParam().medium, CapacityOf(GetParam().medium)};
  SourceTree expected_ = FilesOfSession(1);
  const ByteVector stream_ = RandomBytes(1001 * kDataSectorSize);
};

TEST_P(DirectRecording, OfTwoSectionsBecomesAFileOfTheVolume) {
  const TempDir sources;
  const ByteVector second = RandomBytes(37 * kDataSectorSize, 2);
  const Volume volume(GetParam().options());
  AskForEndAnchor(volume, GetParam().fileSystems);
  ASSERT_OK(AddTree(volume, expected_, sources));
  ASSERT_OK(volume.Mount(recorder_));
  ASSERT_OK(RecordSection(volume, stream_));
  ASSERT_OK(RecordSection(volume, second));
  ASSERT_OK(volume.Call(KoVolUnmountDev));

  ASSERT_OK(volume.Mount(recorder_));
  const koDirectRecInfo info = RetrieveSection(volume, 2);
  EXPECT_EQ(info.SectionCount, 2U);
  EXPECT_FALSE(info.Dirty);
  EXPECT_TRUE(recorder_.ReadSectors(info.FileStart, info.RecordedSectors) == second);

  const size_t size = stream_.size() - 5;
  ASSERT_OK(AddRecordedFile(volume, "stream.bin", size));
  ASSERT_OK(volume.Write());
  expected_.AddFile("stream.bin", ByteVector(stream_.data(), stream_.data() + size));
  EXPECT_TRUE(DiscHolds(recorder_, GetParam().fileSystems, expected_));
}

// A sector for which KoVolDirectRecWrite has answered is on the medium, even where it does not fill a packet. On a
// write-once medium a packet can only be written once it is full: what waited for that is lost with the host, and
// recovery takes only what the medium holds.
TEST_P(DirectRecording, ThatIsKilledLeavesTheDiscIntactAndIsRecoveredWithWhatWasWritten) {
  ASSERT_OK(RecordFirstSession(recorder_, GetParam().options(), expected_));
  constexpr uint32_t kPiece = 7;
  const auto recordAndDie = [&] {
    const Volume volume = ContinueSession(recorder_);
    const koDirectRecParam param = DataFileParam();
    if (!Failed(WriteInPieces(volume.Get(KoVolDirectRecBegin, &param), stream_, kPiece))) raise(SIGKILL);
  };
  ASSERT_EXIT(recordAndDie(), testing::KilledBySignal(SIGKILL), "");

  const auto written = static_cast<uint32_t>(stream_.size() / kDataSectorSize);
  ASSERT_EQ(recorder_.Reopen(), KO_OK);
  const Volume volume = ContinueSession(recorder_);
  AskForEndAnchor(volume, GetParam().fileSystems);
  EXPECT_TRUE(RetrieveSection(volume).Dirty);
  EXPECT_EQ(AddRecordedFile(volume, "stream.bin"), ResultCode::BadRequest);
  ASSERT_OK(volume.Call(KoVolDirectRecRecoverFile, written));
  const uint32_t recovered = RetrieveSection(volume).RecordedSectors;
  if (IsWrittenInPlace(GetParam().medium)) {
    EXPECT_EQ(recovered, written);
  } else {
    // Lost are the packet that was not full and, where the medium cannot tell whether one follows, a link's worth.
    EXPECT_LE(recovered, written);
    EXPECT_GT(recovered + 2 * kDvdEccBlock, written);
  }
  ASSERT_OK(AddRecordedFile(volume, "stream.bin"));
  ASSERT_OK(RecordSection(volume, RandomBytes(3 * kDataSectorSize)));
  ASSERT_OK(volume.Write(KO_CLOSE_SESSION));
  expected_.AddFile("stream.bin", ByteVector(stream_.data(), stream_.data() + size_t{recovered} * kDataSectorSize));
  EXPECT_TRUE(DiscHolds(recorder_, GetParam().fileSystems, expected_));
  EXPECT_EQ(ContinueSession(recorder_).Info("stream.bin").Size, uint64_t{recovered} * kDataSectorSize);
}

// The sections that were ended stay as they were; the one that was cut off is recovered as a first one is.
TEST_P(DirectRecording, ThatIsKilledInALaterSectionKeepsTheEndedOnes) {
  ASSERT_OK(RecordFirstSession(recorder_, GetParam().options(), expected_));
  const ByteVector first = RandomBytes(300 * kDataSectorSize, 3);
  const ByteVector second = RandomBytes(400 * kDataSectorSize, 4);
  ASSERT_OK(RecordSection(ContinueSession(recorder_), first));
  const auto recordAndDie = [&] {
    const Volume volume = ContinueSession(recorder_);
    const koDirectRecParam param = DataFileParam();
    if (!Failed(WriteInPieces(volume.Get(KoVolDirectRecBegin, &param), second))) raise(SIGKILL);
  };
  ASSERT_EXIT(recordAndDie(), testing::KilledBySignal(SIGKILL), "");

  ASSERT_EQ(recorder_.Reopen(), KO_OK);
  const Volume volume = ContinueSession(recorder_);
  AskForEndAnchor(volume, GetParam().fileSystems);
  const koDirectRecInfo ended = RetrieveSection(volume, 1);
  EXPECT_EQ(ended.SectionCount, 2U);
  EXPECT_TRUE(ended.Dirty);
  EXPECT_EQ(ended.RecordedSectors, 300U);
  // The count is the cut section's; on a write-once disc the medium bounds it.
  ASSERT_OK(volume.Call(KoVolDirectRecRecoverFile, IsWrittenInPlace(GetParam().medium) ? 400 : 700));
  const koDirectRecInfo cut = RetrieveSection(volume, 2);
  EXPECT_FALSE(cut.Dirty);
  ASSERT_LE(cut.RecordedSectors, 400U);
  EXPECT_GT(cut.RecordedSectors + 2 * kDvdEccBlock, 400U);
  EXPECT_TRUE(recorder_.ReadSectors(ended.FileStart, 300) == first);
  EXPECT_TRUE(recorder_.ReadSectors(cut.FileStart, cut.RecordedSectors) ==
              ByteVector(second.begin(), second.begin() + size_t{cut.RecordedSectors} * kDataSectorSize));

  ASSERT_OK(AddRecordedFile(volume, "stream.bin"));
  ASSERT_OK(RecordSection(volume, RandomBytes(3 * kDataSectorSize)));
  ASSERT_OK(volume.Write(KO_CLOSE_SESSION));
  expected_.AddFile("stream.bin", first);
  EXPECT_TRUE(DiscHolds(recorder_, GetParam().fileSystems, expected_));
}

INSTANTIATE_TEST_SUITE_P(On, DirectRecording,
                         testing::Values(Disc{"CdR", KO_MEDIUM_CD_R, kAllFileSystems},
                                         Disc{"CdRMode2WithoutUdf", KO_MEDIUM_CD_R, kIsoSide, KO_TRACK_MODE_MODE2},
                                         Disc{"DvdR", KO_MEDIUM_DVD_R, kAllFileSystems},
                                         Disc{"DvdPlusR", KO_MEDIUM_DVD_PLUS_R, kAllFileSystems},
                                         Disc{"DvdPlusRWithoutUdf", KO_MEDIUM_DVD_PLUS_R, kIsoSide},
                                         Disc{"DvdPlusRw", KO_MEDIUM_DVD_PLUS_RW, kAllFileSystems},
                                         Disc{"DvdPlusRwWithoutUdf", KO_MEDIUM_DVD_PLUS_RW, kIsoSide},
                                         Disc{"BdRe", KO_MEDIUM_BD_RE, kAllFileSystems},
                                         Disc{"DvdRam", KO_MEDIUM_DVD_RAM, kAllFileSystems}),
                         testing::PrintToStringParamName());

// From UDF 2.50 the directories lie in a metadata file, with a mirror.
void AskForUdf250(const Volume& volume) {
  const koUdfRules rules{.StructLength = sizeof(rules),
                         .Flags = KO_RULE_REPLACE,
                         .Revision = KO_UDF_2_50,
                         .OptionFlags = KO_UDF_OPTION_METADATA_MIRROR | KO_UDF_OPTION_END_ANCHORS};
  EXPECT_OK(volume.SetAttribute(KO_ATTR_UDF_RULES, &rules));
}

// Other readers expect the metadata file in one extent.
class MetadataFile : public testing::TestWithParam<Disc> {
 protected:
  // libudfread, beside 7zz.
  testing::AssertionResult DiscHoldsForEveryReader() const {
    const TempDir temp;
    const std::string image = WriteLastSession(recorder_, KO_FS_UDF, temp);
    if (auto result = ImageHolds(image, KO_FS_UDF, expected_); !result) return result;
    return UdfReadHolds(image, expected_);
  }

  static SourceTree ManyFiles(int session) {
    SourceTree tree;
    for (int i = 0; i < 300; ++i) tree.AddFile(Format("session %d/directory %d/file %d", session, i % 17, i), i * 7);
    return tree;
  }

  // Mounted, with the files of the first session.
  Volume MountFirstVolume(const TempDir& sources) const {
    Volume volume(DataOptions(KO_FS_UDF));
    AskForUdf250(volume);
    EXPECT_OK(AddTree(volume, expected_, sources));
    EXPECT_OK(volume.Mount(recorder_));
    return volume;
  }

  // The files of a later session, which the disc is then expected to hold.
  ResultCode AddFiles(const Volume& volume, int session, const TempDir& sources) {
    const SourceTree added = ManyFiles(session);
    expected_.entries.insert(added.entries.begin(), added.entries.end());
    return AddTree(volume, added, sources);
  }

  Recorder recorder_{GetParam().medium, CapacityOf(GetParam().medium)};
  SourceTree expected_ = ManyFiles(1);
};

TEST_P(MetadataFile, OfAContinuedSessionIsReadByOthers) {
  {
    const TempDir sources;
    ASSERT_OK(MountFirstVolume(sources).Write(KO_CLOSE_SESSION));
  }
  EXPECT_TRUE(DiscHoldsForEveryReader()) << "session 1";
  for (const int session : {2, 3}) {
    const TempDir sources;
    const Volume volume = ContinueSession(recorder_);
    AskForUdf250(volume);
    ASSERT_OK(AddFiles(volume, session, sources));
    ASSERT_OK(volume.Write(KO_CLOSE_SESSION));
    EXPECT_TRUE(DiscHoldsForEveryReader()) << "session " << session;
  }
}

// The files added after the recording need more metadata than there is room for in front of it.
TEST_P(MetadataFile, OfADirectRecordingIsReadByOthers) {
  const TempDir sources;
  const TempDir moreSources;
  const Volume volume = MountFirstVolume(sources);
  const ByteVector stream = RandomBytes(301 * kDataSectorSize);
  ASSERT_OK(RecordSection(volume, stream));
  ASSERT_OK(AddFiles(volume, 2, moreSources));
  ASSERT_OK(AddRecordedFile(volume, "stream.bin"));
  ASSERT_OK(volume.Write());
  expected_.AddFile("stream.bin", stream);
  EXPECT_TRUE(DiscHoldsForEveryReader());
}

INSTANTIATE_TEST_SUITE_P(On, MetadataFile,
                         testing::Values(Disc{"DvdPlusR", KO_MEDIUM_DVD_PLUS_R, KO_FS_UDF},
                                         Disc{"DvdPlusRw", KO_MEDIUM_DVD_PLUS_RW, KO_FS_UDF},
                                         Disc{"BdRe", KO_MEDIUM_BD_RE, KO_FS_UDF}),
                         testing::PrintToStringParamName());

// What this library finds when it imports the disc: every file in its place, and whole.
testing::AssertionResult ImportedHolds(const Recorder& recorder, const SourceTree& tree) {
  const Volume volume = ContinueSession(recorder);
  const auto listed = volume.ListTree();
  for (const auto& [path, contents] : tree.entries) {
    if (!listed.contains(path)) return testing::AssertionFailure() << path << " is missing";
    if (path.ends_with('/')) continue;
    std::string inVolume = path;
    std::ranges::replace(inVolume, '/', '\\');
    const koObjectInfo info = volume.Info(inVolume);
    const auto sectors = static_cast<uint32_t>(DivideRoundingUp(contents.size(), kDataSectorSize));
    ByteVector read = sectors != 0 ? recorder.ReadSectors(info.StartSector, sectors) : ByteVector();
    read.resize(contents.size());
    if (info.Size != contents.size() || read != contents) return testing::AssertionFailure() << path << " differs";
  }
  if (listed.size() != tree.entries.size()) return testing::AssertionFailure() << listed.size() << " entries listed";
  return testing::AssertionSuccess();
}

// Where no hole that the files of earlier sessions leave, nor the rest of the disc, holds the whole metadata file, it
// is split among the holes, as UDF allows, rather than refused. Not every reader takes that.
TEST(MetadataFileOfANearlyFullDisc, IsSplitAmongTheHoles) {
  for (const uint32_t medium : {KO_MEDIUM_DVD_PLUS_RW, KO_MEDIUM_BD_RE}) {
    const Recorder recorder(medium, CapacityOf(medium));
    SourceTree expected;
    for (int i = 0; i < 20; ++i) {
      expected.AddFile(Format("f%02d deleted", i), size_t{64} * kDataSectorSize);
      expected.AddFile(Format("f%02d kept", i), size_t{300} * kDataSectorSize);
    }
    {
      const TempDir sources;
      const Volume volume(DataOptions(KO_FS_UDF));
      AskForUdf250(volume);
      ASSERT_OK(AddTree(volume, expected, sources));
      ASSERT_OK(volume.Mount(recorder));
      ASSERT_OK(volume.Write(KO_CLOSE_SESSION));
    }

    const MessageLog log;
    const TempDir sources;
    const Volume volume = ContinueSession(recorder);
    AskForUdf250(volume);
    for (int i = 0; i < 20; ++i) {
      const std::string name = Format("f%02d deleted", i);
      ASSERT_OK(volume.Call(KoVolDeleteFile, name.c_str()));
      expected.entries.erase(name);
    }
    SourceTree added;
    for (int i = 0; i < 300; ++i) added.AddFile(Format("added/file %d", i), 0);
    ASSERT_OK(AddTree(volume, added, sources));
    expected.entries.insert(added.entries.begin(), added.entries.end());
    // The query says what the recording will do.
    auto space = Sized<koSpaceAndTimeInfo>();
    ASSERT_OK(volume.Call(KoVolGetSpaceAndTimeInfo, &space));
    EXPECT_LE(space.UsedSectors, space.Capacity) << medium;
    ASSERT_OK(volume.Write(KO_CLOSE_SESSION)) << medium;
    EXPECT_TRUE(log.messages().empty()) << log.text();

    EXPECT_TRUE(ImportedHolds(recorder, expected)) << medium;
    const TempDir temp;
    EXPECT_THAT(RunTool({"udfinfo", WriteLastSession(recorder, KO_FS_UDF, temp)}).out,
                testing::AllOf(testing::HasSubstr("udfrev=2.50"), testing::HasSubstr("numfiles=320")));
  }
}

}  // namespace
}  // namespace ko::test
