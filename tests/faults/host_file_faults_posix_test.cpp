// Fails each operation on a host file in turn. The linker sends the library's system calls through the wrappers here.
#include <gmock/gmock.h>
#include <signal.h>
#include <sys/stat.h>

#include "base/scope_exit.h"
#include "device/recorder/image_format.h"
#include "faults/system_faults.h"
#include "interop/disc_readers.h"
#include "support/host.h"
#include "support/message_log.h"
#include "support/recorder.h"
#include "support/recorder_file.h"
#include "support/sessions.h"

namespace ko::test {
namespace {

constexpr uint32_t kFileSystems = KO_FS_ISO9660 | KO_FS_JOLIET | KO_FS_UDF;

size_t OpenFileCount() {
  std::vector<HostFindData> descriptors;
  EXPECT_OK(DosDirList(HostPath("/proc/self/fd"), descriptors));
  return descriptors.size();
}

class HostFileFaults : public testing::Test {
 protected:
  HostFileFaults() {
    tree.AddFile("small", 100).AddFile("folder/large", 600'000).AddFile("folder/empty", 0).WriteTo(source.path());
    Volume(DataOptions()).Close();  // the first call of a process reads the settings
  }

  // Creates a volume, fills it, saves it as a project and hands it to `write`; then destroys it.
  ResultCode Attempt(const TempDir& output, FunctionRef<ResultCode(const Volume&)> write) {
    const koVolOptions options = DataOptions(kFileSystems);
    KoResult created = KO_OK;
    KoVolHandle* handle = KoVolCreateFromOptions(nullptr, &created, &options, scratch.path().c_str(), 1);
    KO_TRY(static_cast<ResultCode>(created));
    const Volume volume(handle);
    const ScopeExit stopFaults([] { FailAfter(-1); });
    KO_TRY(volume.AddContents(source.path()));
    KO_TRY(volume.Save(output / "project"));
    return write(volume);
  }

  // `round` arms the fault, makes an attempt and checks a success. Ends with the first round that no fault reaches.
  // `failed` gets the messages of each failure, behind the call that failed.
  void FailEachOperation(FunctionRef<ResultCode(int)> round, std::string* failed = nullptr) {
    const size_t openFiles = OpenFileCount();
    int failures = 0;
    for (int n = 0; n == 0 || FaultHappened(); ++n) {
      SCOPED_TRACE(n);
      const MessageLog messages;
      const ResultCode result = round(n);
      failures += Failed(result);
      if (failed && Failed(result)) *failed += std::string(FaultedCall()) + ": " + messages.text() + "\n";
      EXPECT_TRUE(!Failed(result) || (FaultHappened() && !messages.empty())) << Raw(result) << messages.text();
      EXPECT_THAT(scratch.List(), testing::IsEmpty());
      ASSERT_EQ(OpenFileCount(), openFiles);
    }
    EXPECT_GT(failures, 20);
  }

  void ExpectSound(const TempDir& output, const std::string& image) {
    EXPECT_TRUE(ImageHolds(image, kFileSystems, tree));
    EXPECT_EQ(Volume::Replay(output / "project").ListTree().size(), tree.entries.size());
  }

  SourceTree tree;
  const TempDir source;
  const TempDir scratch;
};

// A failed write leaves the image that was there, and an image is not done before it is on the disk.
TEST_F(HostFileFaults, NeverGiveSuccessWithAWrongImage) {
  std::string failed;
  FailEachOperation(
      [&](int n) {
        const TempDir output;
        const std::string earlier = output.Write("disc.iso", "an earlier image");
        FailAfter(n);
        const ResultCode result = Attempt(output, [&](const Volume& volume) { return volume.WriteImage(earlier); });
        FailAfter(-1);
        if (Failed(result)) {
          EXPECT_EQ(ReadFileText(earlier), "an earlier image");
        } else {
          ExpectSound(output, earlier);
        }
        EXPECT_THAT(output.List(), testing::IsSubsetOf({"disc.iso", "project"}));
        return result;
      },
      &failed);
  EXPECT_THAT(failed, testing::ContainsRegex("fdatasync: [^\n]*disc\\.iso"));
  EXPECT_THAT(failed, testing::ContainsRegex("rename: [^\n]*disc\\.iso"));
}

TEST_F(HostFileFaults, NeverGiveSuccessWithAWrongDiscInTheImageRecorder) {
  const InstantRetries instant;
  for (const uint32_t medium : {KO_MEDIUM_CD_R, KO_MEDIUM_DVD_PLUS_RW}) {
    FailEachOperation([&](int n) {
      const TempDir output;
      const Recorder recorder(medium,
                              medium == KO_MEDIUM_CD_R ? 8192 : 1024);  // 7-Zip seeks the last anchor only nearby
      const ResultCode result = Attempt(output, [&](const Volume& volume) {
        FailAfter(n);
        KO_TRY(volume.Mount(recorder));
        return volume.Write();
      });
      if (Failed(result)) return result;
      RecorderFile(recorder.path()).WriteFlatImage(output / "disc.iso");
      ExpectSound(output, output / "disc.iso");
      return result;
    });
  }
}

// The CD extension block has one copy, rewritten in place. A cut inside its write costs its CD-Text and index points,
// with a warning, and leaves the disc as its table of contents describes it.
TEST(CdExtension, ThatIsCutInsideItsWriteLeavesTheDiscReadable) {
  const InstantRetries instant;
  const TempDir temp;
  Recorder recorder(KO_MEDIUM_CD_R);
  const SourceTree first = SourceTree().AddFile("first.bin", 100'000);
  ASSERT_OK(RecordFirstSession(recorder, DataOptions(KO_FS_ISO9660 | KO_FS_JOLIET), first));
  const auto recordAndDie = [&] {
    const Volume volume(OptionsFor(KO_FORMAT_TRACKS_CD));
    auto param = Sized<koTrackParam>();
    param.TrackMode = KO_TRACK_MODE_AUDIO;
    param.TrackLength = param.Source.Audio.FrameCount = UINT32_MAX;
    param.Source.Audio.IndexCount = 1;
    param.Source.Audio.IndexTable[0] = 75;
    const std::string song = temp.Write("song.raw", RandomBytes(300 * kRawSectorSize));
    if (Failed(volume.Call(KoVolAddTrack, 0, song.c_str(), &param)) || Failed(volume.Mount(recorder))) return;
    CutWriteAt(static_cast<int64_t>(kCdExtOffset));
    Ignore(volume.Write(KO_CLOSE_SESSION));
  };
  ASSERT_EXIT(recordAndDie(), testing::KilledBySignal(SIGKILL), "");

  MessageLog log;
  ASSERT_EQ(recorder.Reopen(), KO_OK);
  EXPECT_TRUE(log.Contains("CD-Text and index points of the image are damaged"));

  // The next session writes the block whole again.
  const Volume volume = ContinueSession(recorder);
  ASSERT_OK(AddTree(volume, SourceTree().AddFile("second.bin", 3000), temp));
  ASSERT_OK(volume.Write(KO_CLOSE_SESSION));
  log.Clear();
  ASSERT_EQ(recorder.Reopen(), KO_OK);
  EXPECT_TRUE(log.empty()) << log.text();
  const RecorderFile file(recorder.path());
  EXPECT_EQ(file.tracks.size(), 2U);
  EXPECT_TRUE(file.cdText.empty());
  file.WriteFlatImage(temp / "disc.iso");
  EXPECT_TRUE(ImageHolds(temp / "disc.iso", KO_FS_ISO9660 | KO_FS_JOLIET, first));
}

}  // namespace
}  // namespace ko::test
