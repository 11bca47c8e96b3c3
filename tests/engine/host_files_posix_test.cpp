/*
 * Provokes host file errors through POSIX calls and checks how writing an image reports them, then
 * checks that audio files decode to the right samples. The error tests change the state of the
 * running process: a file size limit, a signal handler, a file descriptor. The audio test needs
 * ffmpeg to make its source files.
 */
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include "base/scope_exit.h"
#include "device/detect/track_param.h"
#include "engine/copied_track.h"
#include "engine/items.h"
#include "support/environment.h"
#include "support/message_log.h"
#include "support/run_tool.h"

namespace ko::test {
namespace {

TEST(ImageFile, AFullDiskIsNamedAsSuchAndNotAsAMediumWithoutRoom) {
  const TempDir directory;
  const MessageLog log;
  TestVolume volume;
  AddBytes(volume.zone(), 100 * kSector);

  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  // Writing past the limit raises SIGXFSZ, which would end the process by default. Ignored, it
  // leaves the write to fail with an error code.
  const auto handler = std::signal(SIGXFSZ, SIG_IGN);
  const ScopeExit restore([&] {
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, handler);
  });
  // One byte less than the image needs. The hard limit stays as it was, so that the soft one can
  // be raised again without privileges.
  const rlimit limit{100 * kSector - 1, before.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  EXPECT_EQ(WriteImage(volume, directory / "image.iso"), ResultCode::DiskFull);
  EXPECT_TRUE(log.Contains("Cannot write to the file \"" + directory / "image.iso" + "\": the disk is full."));
}

TEST(ImageFile, ThatCannotBeReadBackFailsTheVerification) {
  const TempDir directory;
  const std::string path = directory / "image.iso";
  MessageLog log;
  TestVolume volume;
  AddBytes(volume.zone(), 100 * kSector);

  for (const int32_t mode : {KO_VERIFY_READ, KO_VERIFY_COMPARE}) {
    Verify(volume, mode);
    // Reading this file at its start fails as a damaged disc does.
    const ProgressLog progress([&](const koStatInfo& status) {
      // The draft of the image is read back through the file that wrote it, which gives way to one that fails.
      if (status.Kind == KO_STAT_KIND_VERIFYING && status.State == KO_STAT_BEGIN) {
        const int failing = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
        // dup3 puts the failing file under the descriptor number the image writer already holds,
        // so its next read at offset 0 hits an unmapped address.
        EXPECT_GE(dup3(failing, static_cast<int>(DraftHandle(directory.path())), O_CLOEXEC), 0);
        close(failing);
      }
      return false;
    });
    log.Clear();
    EXPECT_EQ(WriteImage(volume, path), ResultCode::Verify);
    EXPECT_TRUE(log.Contains("sector 0 of track 1 cannot be read"));
    EXPECT_TRUE(directory.List().empty());
  }
}

TEST(AudioFile, WavAndAiffGiveTheSamplesTheyWereMadeFrom) {
  const TempDir directory;
  // Whole raw sectors, so no padding is added and the image must equal the samples exactly.
  const ByteVector samples = RandomBytes(size_t{128} * kRawSectorSize);
  const std::string raw = directory.Write("samples", samples);

  for (const char* const name : {"track.wav", "track.aiff"}) {
    RunTool({"ffmpeg", "-f", "s16le", "-ar", "44100", "-ac", "2", "-i", raw, directory / name});
    koTrackParam param{.StructLength = sizeof(koTrackParam), .TrackMode = KO_TRACK_MODE_AUDIO};
    ASSERT_OK(imgd_determine_track_param(directory.Host(name), param));

    TestVolume volume;
    FsVolumeZoneImage track;
    ASSERT_OK(track.SetTrackParameters(directory.Host(name), param));
    ASSERT_OK(track.GetCompatibleZoneMode(volume.zone()));
    ASSERT_OK(volume.zone().AddData(track));
    ASSERT_OK(WriteImage(volume, directory / "image"));
    EXPECT_TRUE(SameBytes(ReadFileBytes(directory / "image"), samples)) << name;
  }
}

}  // namespace
}  // namespace ko::test
