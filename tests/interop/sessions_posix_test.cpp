// Discs that are continued, by further sessions and by direct recording, as other people's programs read them.
#include <signal.h>

#include "base/sector.h"
#include "interop/disc_readers.h"
#include "support/recorder_file.h"
#include "support/run_tool.h"
#include "support/sessions.h"

namespace ko::test {
namespace {

constexpr uint32_t kIsoSide = KO_FS_ISO9660 | KO_FS_JOLIET;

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
  const Recorder recorder(GetParam().medium, ReadableCapacity(GetParam().medium));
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

TEST(ForeignSession, IsContinued) {
  const TempDir temp;
  FilesOfSession(1).WriteTo(temp / "tree");
  RunTool({"genisoimage", "-quiet", "-J", "-udf", "-o", temp / "first.iso", temp / "tree"});
  for (const uint32_t medium : {KO_MEDIUM_DVD_PLUS_R, KO_MEDIUM_DVD_PLUS_RW}) {
    const Recorder recorder(medium, ReadableCapacity(medium));
    const Volume tracks(OptionsFor(KO_FORMAT_TRACKS));
    ASSERT_OK(tracks.AddTrack(temp / "first.iso", KO_TRACK_MODE_BLOCK_2048));
    ASSERT_OK(tracks.Mount(recorder));
    ASSERT_OK(tracks.Write(KO_CLOSE_SESSION));

    SourceTree expected = FilesOfSession(1);
    ASSERT_NO_FATAL_FAILURE(AppendSession(recorder, kAllFileSystems, 2, expected));
    EXPECT_TRUE(DiscHolds(recorder, kAllFileSystems, expected)) << medium;
  }
}

class DirectRecording : public testing::TestWithParam<Disc> {
 protected:
  Recorder recorder_{GetParam().medium, ReadableCapacity(GetParam().medium)};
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

TEST_P(DirectRecording, ThatIsKilledLeavesTheDiscIntactAndIsRecovered) {
  ASSERT_OK(RecordFirstSession(recorder_, GetParam().options(), expected_));
  const auto recordAndDie = [&] {
    const Volume volume = ContinueSession(recorder_);
    const koDirectRecParam param = DataFileParam();
    if (!Failed(WriteInPieces(volume.Get(KoVolDirectRecBegin, &param), stream_))) raise(SIGKILL);
  };
  ASSERT_EXIT(recordAndDie(), testing::KilledBySignal(SIGKILL), "");

  // What was still in a buffer is lost.
  constexpr uint32_t kSafeSectors = 800;
  ASSERT_EQ(recorder_.Reopen(), KO_OK);
  const Volume volume = ContinueSession(recorder_);
  AskForEndAnchor(volume, GetParam().fileSystems);
  EXPECT_TRUE(RetrieveSection(volume).Dirty);
  EXPECT_EQ(AddRecordedFile(volume, "stream.bin"), ResultCode::BadRequest);
  ASSERT_OK(volume.Call(KoVolDirectRecRecoverFile, kSafeSectors));
  ASSERT_OK(AddRecordedFile(volume, "stream.bin"));
  ASSERT_OK(RecordSection(volume, RandomBytes(3 * kDataSectorSize)));
  ASSERT_OK(volume.Write(KO_CLOSE_SESSION));
  expected_.AddFile("stream.bin", ByteVector(stream_.data(), stream_.data() + kSafeSectors * kDataSectorSize));
  EXPECT_TRUE(DiscHolds(recorder_, GetParam().fileSystems, expected_));
  EXPECT_EQ(ContinueSession(recorder_).Info("stream.bin").Size, kSafeSectors * kDataSectorSize);
}

INSTANTIATE_TEST_SUITE_P(On, DirectRecording,
                         testing::Values(Disc{"CdR", KO_MEDIUM_CD_R, kAllFileSystems},
                                         Disc{"CdRMode2WithoutUdf", KO_MEDIUM_CD_R, kIsoSide, KO_TRACK_MODE_MODE2},
                                         Disc{"DvdR", KO_MEDIUM_DVD_R, kAllFileSystems},
                                         Disc{"DvdPlusR", KO_MEDIUM_DVD_PLUS_R, kAllFileSystems},
                                         Disc{"DvdPlusRWithoutUdf", KO_MEDIUM_DVD_PLUS_R, kIsoSide},
                                         Disc{"DvdPlusRw", KO_MEDIUM_DVD_PLUS_RW, kAllFileSystems},
                                         Disc{"DvdPlusRwWithoutUdf", KO_MEDIUM_DVD_PLUS_RW, kIsoSide},
                                         Disc{"BdRe", KO_MEDIUM_BD_RE, kAllFileSystems}),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace ko::test
