// Image files whose writing is killed: the image that was there stays as it was, and nothing of the new one stays
// beside it, then or after the next write.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "faults/system_faults.h"
#include "interop/disc_readers.h"
#include "support/message_log.h"
#include "support/temp_dir.h"

namespace ko::test {
namespace {

constexpr int kKills = 6;

// How `work` ended in a child: its exit status, or 128 + the signal.
template <class Work>
int InChild(Work work) {
  const pid_t child = fork();
  if (child == 0) _exit(static_cast<int>(work()));
  int status = 0;
  waitpid(child, &status, 0);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

class KilledImageWrite : public testing::Test {
 protected:
  void SetUp() override {
    before_.WriteTo(sources_ / "before");
    after_.WriteTo(sources_ / "after");
    ASSERT_OK(WriteImage("before", image_));
    earlier_ = ReadFileBytes(image_);
  }

  ResultCode WriteImage(const std::string& tree, const std::string& path, int32_t verify = KO_VERIFY_NONE) const {
    const Volume volume(DataOptions(), Volume::kNoLogging, work_.path());
    const koRecOptions options{.StructLength = sizeof(options), .VerifyMode = verify};
    KO_TRY(volume.Call(KoVolSetRecOptions, &options));
    KO_TRY(volume.AddContents(sources_ / tree));
    return volume.WriteImage(path);
  }

  // The writes that the new image takes, counted on one made elsewhere.
  int64_t WritesOfNewImage() const {
    const TempDir elsewhere;
    WriteWatch::WatchNextIn(elsewhere.path());
    EXPECT_OK(WriteImage("after", elsewhere / "image.iso"));
    WriteWatch::Forget();
    return WriteWatch::writes();
  }

  void ExpectEarlierImageAlone() const {
    EXPECT_THAT(images_.List(), testing::ElementsAre("image.iso"));
    EXPECT_EQ(ReadFileBytes(image_), earlier_);
  }

  const TempDir sources_;
  const TempDir work_;
  const TempDir images_;
  const std::string image_ = images_ / "image.iso";
  // Large enough for the thread that writes an image beyond its first 4 MiB.
  const SourceTree before_ = SourceTree().AddFile("old.txt", 3000).AddFile("folder/old.bin", 200'000);
  const SourceTree after_ =
      SourceTree().AddFile("new.txt", 5000).AddFile("folder/new.bin", 9'000'000).AddFile("folder/small", 7);
  ByteVector earlier_;
};

TEST_F(KilledImageWrite, AtAnyPointLeavesTheEarlierImageAndNothingBesideIt) {
  const int64_t writes = WritesOfNewImage();
  ASSERT_GT(writes, kKills);
  for (int kill = 0; kill <= kKills; ++kill) {
    SCOPED_TRACE(kill);
    const int64_t before = (writes - 1) * kill / kKills;
    EXPECT_EQ(InChild([&] {
                WriteWatch::WatchNextIn(images_.path(), before);
                return WriteImage("after", image_);
              }),
              128 + SIGKILL);
    ExpectEarlierImageAlone();
  }

  // Once every byte has been written: as it is committed, and while it is read back.
  EXPECT_EQ(InChild([&] {
              WriteWatch::WatchNextIn(images_.path());
              WriteWatch::KillAtNextCommit();
              return WriteImage("after", image_);
            }),
            128 + SIGKILL);
  ExpectEarlierImageAlone();
  EXPECT_EQ(InChild([&] {
              const ProgressLog progress([](const koStatInfo& status) {
                if (status.Kind == KO_STAT_KIND_VERIFYING) raise(SIGKILL);
                return false;
              });
              return WriteImage("after", image_, KO_VERIFY_COMPARE);
            }),
            128 + SIGKILL);
  ExpectEarlierImageAlone();

  ASSERT_OK(WriteImage("after", image_, KO_VERIFY_COMPARE));
  EXPECT_THAT(images_.List(), testing::ElementsAre("image.iso"));
  EXPECT_TRUE(ImageHolds(image_, KO_FS_UDF | KO_FS_JOLIET | KO_FS_ISO9660, after_));
}

// Between the draft's naming and its move over the image, a kill leaves the new image whole beside the earlier one.
TEST_F(KilledImageWrite, BeforeTheMoveIntoPlaceLeavesADraftThatTheNextWriteRemovesAlone) {
  // The host's files, whatever their names.
  const std::vector<std::string> hosts{"NEW0123456789ABCDEF.tmp", "NEW1A2B3C.tmp", "image.iso.tmp"};
  for (const std::string& name : hosts) images_.Write(name, "the host's");

  EXPECT_EQ(InChild([&] {
              WriteWatch::WatchNextIn(images_.path());
              WriteWatch::KillAtRename();
              return WriteImage("after", image_);
            }),
            128 + SIGKILL);
  EXPECT_EQ(ReadFileBytes(image_), earlier_);
  std::vector<std::string> drafts;
  for (const std::string& name : images_.List()) {
    if (name != "image.iso" && std::ranges::find(hosts, name) == hosts.end()) drafts.push_back(name);
  }
  ASSERT_EQ(drafts.size(), 1U);
  EXPECT_TRUE(ImageHolds(images_ / drafts.front(), KO_FS_UDF | KO_FS_JOLIET | KO_FS_ISO9660, after_));
  // A copy of it is the host's too, even under a name of the same form.
  std::string copy = drafts.front();
  std::swap(copy[3], copy[4]);
  if (copy == drafts.front()) copy[3] = copy[3] == '0' ? '1' : '0';
  WriteFileBytes(images_ / copy, ReadFileBytes(images_ / drafts.front()));

  ASSERT_OK(WriteImage("after", image_));
  std::vector<std::string> expected = hosts;
  expected.insert(expected.end(), {"image.iso", copy});
  EXPECT_THAT(images_.List(), testing::UnorderedElementsAreArray(expected));
  EXPECT_TRUE(ImageHolds(image_, KO_FS_UDF | KO_FS_JOLIET | KO_FS_ISO9660, after_));
}

}  // namespace
}  // namespace ko::test
