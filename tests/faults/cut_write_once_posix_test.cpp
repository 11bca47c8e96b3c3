// Recordings on write-once discs that a killed process cut off: a direct recording while its first packets go to a
// blank disc, and a further session at any of its writes. Mounting tells the host what finalising would do, the way
// that it points out works, and the disc then takes a data volume that other people's readers find whole.
#include <gmock/gmock.h>
#include <signal.h>

#include <set>
#include <sstream>

#include "base/sector.h"
#include "device/session_layout.h"
#include "faults/system_faults.h"
#include "interop/disc_readers.h"
#include "support/message_log.h"
#include "support/recorder_file.h"
#include "support/run_tool.h"
#include "support/sessions.h"

namespace ko::test {
namespace {

constexpr std::string_view kLeftOut =
    "Last session of disc has not been finalised yet; it holds only a recording that was cut off before anything of it "
    "reached the disc, and KoDevFinalise with KO_CLOSE_SESSION leaves that out";
constexpr std::string_view kClosedWhole =
    "Last session of disc has not been finalised yet; KoDevFinalise with KO_CLOSE_SESSION closes it with all that was "
    "recorded in it";

struct Medium {
  const char* name;
  uint32_t type;
};

void PrintTo(const Medium& medium, std::ostream* out) { *out << medium.name; }

// isoinfo lists the Joliet tree as the tree holds it, with the files' version numbers.
void ExpectIsoinfoLists(const Recorder& disc, const SourceTree& tree) {
  const TempDir temp;
  const std::string image = WriteLastSession(disc, kAllFileSystems, temp);
  std::set<std::string> listed;
  std::istringstream lines(RunTool({"isoinfo", "-f", "-J", "-i", image}).out);
  for (std::string line; std::getline(lines, line);)
    listed.insert(line.ends_with(";1") ? line.erase(line.size() - 2) : line);
  std::set<std::string> expected;
  for (const auto& [path, contents] : tree.entries) {
    expected.insert("/" + (path.ends_with('/') ? path.substr(0, path.size() - 1) : path));
  }
  EXPECT_EQ(listed, expected);
}

// How a disc that a cut left was brought to take a data volume.
enum class Way { AsItWas, Finalised, Recovered };

class CutDirectRecording : public testing::TestWithParam<Medium> {
 protected:
  void SetUp() override { files_.WriteTo(sources_.path()); }

  // Begins a direct recording on the blank disc and writes the stream, with the process killed before the image
  // file's write number `kill` or, when it is not due, at the end.
  void RecordAndDie(const Recorder& disc, int64_t kill) const {
    const Volume volume(DataOptions(kAllFileSystems));
    if (Failed(volume.AddContents(sources_.path())) || Failed(volume.Mount(disc))) _exit(1);
    WriteWatch::Watch(disc.path(), kill);
    const koDirectRecParam param = DataFileParam();
    KoResult result = KO_OK;
    KoRecHandle* const recording = KoVolDirectRecBegin(nullptr, &result, volume.handle(), &param);
    if (!recording || Failed(WriteInPieces(recording, stream_, kPiece))) _exit(1);
    raise(SIGKILL);
  }

  // The writes to the image file from the beginning of the recording to the end of its stream.
  int64_t WritesOfRecording() const {
    const Recorder disc(GetParam().type);
    const Volume volume(DataOptions(kAllFileSystems));
    EXPECT_OK(volume.AddContents(sources_.path()));
    EXPECT_OK(volume.Mount(disc));
    WriteWatch::Watch(disc.path());
    const koDirectRecParam param = DataFileParam();
    EXPECT_OK(WriteInPieces(volume.Get(KoVolDirectRecBegin, &param), stream_, kPiece));
    WriteWatch::Forget();
    return WriteWatch::writes();
  }

  // Mounts a data volume as the messages tell, takes what can be recovered of the stream, and records the files.
  Way RecordDataVolume(const Recorder& disc) const {
    Way way = Way::AsItWas;
    const MessageLog log;
    const Volume volume(DataOptions(kAllFileSystems));
    if (const ResultCode mounted = volume.Mount(disc); Failed(mounted)) {
      EXPECT_EQ(mounted, ResultCode::UnsupportedMedium);
      EXPECT_TRUE(log.Contains(kLeftOut)) << log.text();
      EXPECT_OK(Call(KoDevFinalise, disc.handle(), KO_CLOSE_SESSION));
      EXPECT_OK(volume.Mount(disc));
      way = Way::Finalised;
    }
    SourceTree expected = files_;
    auto found = Sized<koDirectRecInfo>();
    if (volume.Call(KoVolTitleDirectRecRetrieveFileSection, 1, &found) == ResultCode::Ok) {
      EXPECT_TRUE(found.Dirty);
      EXPECT_OK(volume.Call(KoVolDirectRecRecoverFile, kStreamSectors));
      const uint32_t recovered = RetrieveSection(volume).RecordedSectors;
      EXPECT_LE(recovered, kStreamSectors);
      EXPECT_OK(AddRecordedFile(volume, "stream.bin"));
      expected.AddFile("stream.bin", ByteVector(stream_.begin(), stream_.begin() + recovered * kDataSectorSize));
      way = Way::Recovered;
    }
    EXPECT_OK(volume.AddContents(sources_.path()));
    EXPECT_OK(volume.Write(KO_CLOSE_SESSION));
    EXPECT_TRUE(DiscHolds(disc, kAllFileSystems, expected));
    ExpectIsoinfoLists(disc, expected);
    return way;
  }

  static constexpr uint32_t kStreamSectors = 3 * kDvdEccBlock;
  static constexpr uint32_t kPiece = kDvdEccBlock;

  const TempDir sources_;
  const SourceTree files_ = SourceTree().AddFile("a.txt", 5000).AddFile("folder/b.bin", 70'000);
  const ByteVector stream_ = RandomBytes(size_t{kStreamSectors} * kDataSectorSize);
};

// Up to the opening block nothing is left that finalising could not leave out; from the opening block on, the
// recording is found and recovered.
TEST_P(CutDirectRecording, AtEachWriteOfItsFirstPacketsLeavesADiscThatTakesADataVolume) {
  const int64_t writes = WritesOfRecording();
  ASSERT_GT(writes, 0);
  std::set<Way> ways;
  for (int64_t kill = 0; kill <= writes; ++kill) {
    SCOPED_TRACE(testing::Message() << "killed before write " << kill << " of " << writes);
    Recorder disc(GetParam().type);
    ASSERT_EXIT(RecordAndDie(disc, kill), testing::KilledBySignal(SIGKILL), "");
    ASSERT_EQ(disc.Reopen(), KO_OK);
    ways.insert(RecordDataVolume(disc));
    if (HasFatalFailure() || HasNonfatalFailure()) break;
  }
  EXPECT_EQ(ways, (std::set<Way>{Way::AsItWas, Way::Finalised, Way::Recovered}));
}

// A track that finalising cannot close stays, and mounting does not send the host there. Here the recording's opening
// block is lost, so that it is not found.
TEST_P(CutDirectRecording, ThatCannotBeFoundIsNotSaidToBeClosedByFinalising) {
  Recorder disc(GetParam().type);
  ASSERT_EXIT(RecordAndDie(disc, -1), testing::KilledBySignal(SIGKILL), "");
  const RecorderFile file(disc.path());
  ASSERT_EQ(file.tracks.size(), 2U);
  PatchFile(disc.path(), file.tracks.back().fileOffset, ByteVector(file.tracks.back().sectorSize));
  ASSERT_EQ(disc.Reopen(), KO_OK);

  const MessageLog log;
  const Volume volume(DataOptions(kAllFileSystems));
  EXPECT_EQ(volume.Mount(disc), ResultCode::UnsupportedMedium);
  EXPECT_EQ(log.text(), "Last session of disc has not been finalised yet\n");
  EXPECT_EQ(Call(KoDevFinalise, disc.handle(), KO_CLOSE_SESSION), ResultCode::Write);
}

INSTANTIATE_TEST_SUITE_P(On, CutDirectRecording,
                         testing::Values(Medium{"CdR", KO_MEDIUM_CD_R}, Medium{"DvdR", KO_MEDIUM_DVD_R},
                                         Medium{"DvdPlusR", KO_MEDIUM_DVD_PLUS_R}, Medium{"BdR", KO_MEDIUM_BD_R}),
                         testing::PrintToStringParamName());

class CutFurtherSession : public testing::TestWithParam<Medium> {
 protected:
  void SetUp() override {
    for (const int session : {1, 2, 3}) sessions_[session - 1].WriteTo(sources_ / std::to_string(session));
  }

  ResultCode RecordSession(const Recorder& disc, int session) const {
    const Volume volume(session == 1 ? DataOptions(kAllFileSystems) : OptionsFor(KO_FORMAT_SESSION));
    KO_TRY(volume.Mount(disc));
    if (session != 1) KO_TRY(volume.AddSession());
    KO_TRY(volume.AddContents(sources_ / std::to_string(session)));
    return volume.Write(KO_CLOSE_SESSION);
  }

  int64_t WritesOfSecondSession() const {
    const Recorder disc(GetParam().type);
    EXPECT_OK(RecordSession(disc, 1));
    WriteWatch::Watch(disc.path());
    EXPECT_OK(RecordSession(disc, 2));
    WriteWatch::Forget();
    return WriteWatch::writes();
  }

  SourceTree Sessions(int count) const {
    SourceTree tree;
    for (int n = 0; n < count; ++n) tree.entries.insert(sessions_[n].entries.begin(), sessions_[n].entries.end());
    return tree;
  }

  const TempDir sources_;
  const SourceTree sessions_[3] = {SourceTree().AddFile("one/a.txt", 3000),
                                   SourceTree().AddFile("two/b.bin", 400'000).AddFile("two/c.txt", 10),
                                   SourceTree().AddFile("three.txt", 20)};
};

// A kill once the new session's data are recorded leaves the session open: finalising closes it whole, as the message
// says, and the disc shows both sessions. Of a session of which nothing was recorded the message says that finalising
// leaves it out, and the disc shows the first session alone.
TEST_P(CutFurtherSession, IsClosedOrLeftOutByFinalisingAsMountingSays) {
  const int64_t writes = WritesOfSecondSession();
  ASSERT_GT(writes, 0);
  std::set<std::string_view> said;
  for (int64_t kill = 0; kill < writes; ++kill) {
    SCOPED_TRACE(testing::Message() << "killed before write " << kill << " of " << writes);
    Recorder disc(GetParam().type);
    ASSERT_OK(RecordSession(disc, 1));
    ASSERT_EXIT(
        {
          WriteWatch::Watch(disc.path(), kill);
          Ignore(RecordSession(disc, 2));
          _exit(0);
        },
        testing::KilledBySignal(SIGKILL), "");
    ASSERT_EQ(disc.Reopen(), KO_OK);

    int shown = 1;
    {
      const MessageLog log;
      const Volume volume(OptionsFor(KO_FORMAT_SESSION));
      if (Failed(volume.Mount(disc))) {
        const std::vector<MessageLog::Message> messages = log.messages();
        ASSERT_EQ(messages.size(), 1U) << log.text();
        const std::string& message = messages.front().text;
        ASSERT_THAT(message, testing::AnyOf(testing::Eq(kLeftOut), testing::Eq(kClosedWhole)));
        said.insert(message == kLeftOut ? kLeftOut : kClosedWhole);
        ASSERT_OK(Call(KoDevFinalise, disc.handle(), KO_CLOSE_SESSION));
        if (message == kClosedWhole) shown = 2;
      } else if (DiscHolds(disc, kAllFileSystems, Sessions(2))) {
        shown = 2;
      }
    }
    EXPECT_TRUE(DiscHolds(disc, kAllFileSystems, Sessions(shown)));
    ASSERT_OK(RecordSession(disc, 3));
    SourceTree all = Sessions(shown);
    all.entries.insert(sessions_[2].entries.begin(), sessions_[2].entries.end());
    EXPECT_TRUE(DiscHolds(disc, kAllFileSystems, all));
  }
  EXPECT_TRUE(said.contains(kClosedWhole));
}

INSTANTIATE_TEST_SUITE_P(On, CutFurtherSession,
                         testing::Values(Medium{"CdR", KO_MEDIUM_CD_R}, Medium{"DvdR", KO_MEDIUM_DVD_R},
                                         Medium{"DvdPlusR", KO_MEDIUM_DVD_PLUS_R}, Medium{"BdR", KO_MEDIUM_BD_R}),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace ko::test
