// The image recorder and the system beneath it: a killed process, a full disk, holes and a read-only file.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>

#include "base/scope_exit.h"
#include "support/host.h"
#include "support/message_log.h"
#include "support/recorder.h"
#include "support/recorder_file.h"
#include "support/recording.h"
#include "support/results.h"

namespace ko::test {
namespace {

const ByteVector kData = RandomBytes(300 * kDataSectorSize);

// Stops with write mode on and the track unfinished, leaving it to the caller to die, close or end
// the recording.
DevStatus BeginTrack(DevObject& device, Bytes bytes) {
  DevSessionParam session = SessionOf({TrackOf(SectorMode::Mode1, 1000)});
  KO_TRY(device.BeginWriteMode(nullptr));
  KO_TRY(device.WrSetSession(nullptr, session));
  return WriteInPieces(device, bytes);
}

TEST(RecorderDeathTest, AKilledRecordingLeavesEarlierSessionsAndNoTrace) {
  Recorder recorder;
  ASSERT_OK(RecordTrack(recorder.device(), SectorMode::Mode1, kData));
  const auto recordAndDie = [&] {
    // The statement runs in a child process. Should BeginTrack fail, the child is not killed and
    // the expectation fails.
    if (!Failed(BeginTrack(recorder.device(), kData))) raise(SIGKILL);
  };
  EXPECT_EXIT(recordAndDie(), testing::KilledBySignal(SIGKILL), "");

  ASSERT_EQ(recorder.Reopen(), KO_OK);
  EXPECT_EQ(recorder.Medium().info.lastTrack, 1);
  EXPECT_TRUE(recorder.ReadSectors(0, 300) == kData);

  // A track that is given up at once counts as complete, and must not show the lost recording.
  ASSERT_OK(BeginTrack(recorder.device(), Bytes(kData).first(1)));
  ASSERT_OK(recorder.device().EndWriteMode(nullptr));
  // The first sector holds the one byte just written. The other 999 were reserved with it, and the
  // killed process had put kData in the first of them, so they have to read as zero.
  EXPECT_TRUE(IsAllZero(recorder.ReadSectors(recorder.Medium().tracks[2].start + 1, 999)));
}

// The descriptors of this process that lead to the file.
int DescriptorsOf(const std::string& path) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    // An entry that vanishes meanwhile gives an empty path and counts as no match. absolute()
    // resolves no links, so the given path must not lead through one.
    count += std::filesystem::read_symlink(entry.path(), error) == std::filesystem::absolute(path);
  }
  return count;
}

TEST(Recorder, AClosingThatCannotHaveTheMachinesLockLeavesTheDeviceOpen) {
  // Static, because the message callback is a plain function pointer and can capture nothing.
  static KoDevHandle* device;
  static KoResult closed;
  const Recorder recorder;
  device = recorder.handle();
  auto info = Sized<koDevInfo>();
  ASSERT_OK(Call(KoDevGetDevInfo, device, &info));
  const int descriptors = DescriptorsOf(recorder.path());
  ASSERT_GT(descriptors, 0);

  // The message of a refused creation comes while that call holds "DLLKO.OPEN".
  ASSERT_OK(Call(KoRegisterMsgCbFunc, [](KoWindow, const koMsgInfo*) { return KoDevClose(nullptr, &closed, device); }));
  // Declared after the recorder, this runs before the recorder is destroyed, so the callback never
  // sees a dead handle.
  const ScopeExit unregister([] { Ignore(Call(KoRegisterMsgCbFunc, nullptr)); });
  // A length of 3 is refused, which sets off the message and with it the nested close.
  const koImageOptions spoilt{.StructLength = 3};
  EXPECT_EQ(Call(KoDevCreateImage, (recorder.path() + ".new").c_str(), &spoilt), ResultCode::BadParameter);
  EXPECT_EQ(closed, KO_ERR_BUSY);
  EXPECT_EQ(DescriptorsOf(recorder.path()), descriptors);
  EXPECT_OK(Call(KoDevGetDevInfo, device, &info));
}

TEST(Recorder, CloseTellsOfALastFlushThatFailed) {
  const MessageLog log;
  Recorder recorder;
  // 5,000 bytes are two sectors and 904 bytes over, and that rest waits for the flush at closing.
  ASSERT_OK(BeginTrack(recorder.device(), Bytes(kData).first(5000)));
  {
    rlimit former{};
    getrlimit(RLIMIT_FSIZE, &former);
    // Only the soft limit goes down to the present size, so it can be raised again afterwards.
    // SIGXFSZ is ignored before that, as otherwise a write beyond the limit would end the process
    // instead of failing.
    const rlimit limit = {FileSize(recorder.path()), former.rlim_max};
    const auto formerHandler = signal(SIGXFSZ, SIG_IGN);
    const ScopeExit restore([&] {
      setrlimit(RLIMIT_FSIZE, &former);
      signal(SIGXFSZ, formerHandler);
    });
    setrlimit(RLIMIT_FSIZE, &limit);
    EXPECT_NE(recorder.device().Close(nullptr), DevStatus::Ok);
  }
  EXPECT_TRUE(log.Contains("disc.img"));
  EXPECT_EQ(recorder.Medium().info.lastTrack, 0);
}

TEST(Recorder, UnwrittenAndErasedSpaceTakesNoDisk) {
  const auto allocated = [](const Recorder& recorder) {
    struct stat status {};
    stat(recorder.path().c_str(), &status);
    // st_blocks counts units of 512 bytes that are really allocated, which leaves holes out.
    return status.st_blocks * 512;
  };
  const Recorder rewritable(KO_MEDIUM_BD_RE);
  ASSERT_OK(rewritable.device().BeginWriteMode(nullptr));
  ASSERT_OK(rewritable.device().Erase(nullptr, EraseKind::Full, 0));
  EXPECT_GT(FileSize(rewritable.path()), 24'000'000'000U);
  EXPECT_LT(allocated(rewritable), kMiB);

  const Recorder writeOnce(KO_MEDIUM_DVD_R);
  // The track reserves 2.2 million sectors, some 4.5 GB, but receives 300.
  DevSessionParam session = SessionOf({TrackOf(SectorMode::Block2048, 2'200'000)});
  ASSERT_OK(RecordSession(writeOnce.device(), session, {kData}));
  EXPECT_LT(allocated(writeOnce), 2 * kMiB);
  EXPECT_TRUE(IsAllZero(writeOnce.ReadSectors(2'199'999)));
}

TEST(Recorder, AReadOnlyFileIsAWriteProtectedDisc) {
  const MessageLog log;
  Recorder recorder;
  // Permissions are checked when a file is opened, so the change shows only after Reopen.
  chmod(recorder.path().c_str(), S_IRUSR);
  ASSERT_EQ(recorder.Reopen(), KO_OK);
  EXPECT_TRUE(recorder.Medium().info.writeProtected);
  EXPECT_EQ(recorder.device().BeginWriteMode(nullptr), DevStatus::NotWritable);
}

}  // namespace
}  // namespace ko::test
