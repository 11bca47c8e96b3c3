// Several threads of one host, on handles of their own and on shared ones.
#include <atomic>
#include <thread>

#include "support/host.h"
#include "support/message_log.h"
#include "support/recorder.h"
#include "support/source_tree.h"

namespace ko::test {
namespace {

// Runs the same work on four threads at once and checks the outcome after they have been joined.
// One test gives each thread a recorder and a volume of its own, the next lets them share both,
// and the last has a volume destroyed while the threads still call on it.
constexpr int kThreads = 4;

void InParallel(const std::function<void(int)>& work) {
  // A jthread joins when it is destroyed, so the vector holds InParallel back until the work is
  // done.
  std::vector<std::jthread> threads;
  for (int i = 0; i < kThreads; ++i) threads.emplace_back(work, i);
}

class HostThreads : public testing::Test {
 protected:
  HostThreads() { SourceTree().AddFile("a", 300'000).AddFile("sub/b", 5000).WriteTo(source.path()); }

  const MessageLog messages;
  const TempDir source;
};

TEST_F(HostThreads, RecordAndVerifyVolumesOfTheirOwn) {
  InParallel([&](int) {
    const Recorder recorder(KO_MEDIUM_DVD_PLUS_RW, 4096);
    const Volume volume(DataOptions(), Volume::kLogging);
    ASSERT_OK(volume.AddContents(source.path()));
    EXPECT_EQ(volume.AddFile(source / "missing"), ResultCode::FileNotFound);
    ASSERT_OK(volume.Mount(recorder));
    EXPECT_OK(volume.WriteAndVerify());
  });
  // Adding the missing file is the one step expected to fail, so four threads leave four messages.
  EXPECT_EQ(messages.messages().size(), size_t{kThreads});
}

TEST_F(HostThreads, ShareOneVolumeAndOneDevice) {
  constexpr int kRounds = 10;
  const TempDir output;
  const Recorder recorder(KO_MEDIUM_DVD_PLUS_RW, 4096);
  const Volume volume(DataOptions(), Volume::kLogging);
  InParallel([&](int thread) {
    for (int round = 0; round < kRounds; ++round) {
      EXPECT_OK(volume.AddFile(source / "sub/b", "", Format("file %d.%d", thread, round)));
      EXPECT_FALSE(volume.List().empty());
      auto disc = Sized<koDiscInfo>();
      EXPECT_OK(Call(KoDevGetDiscInfo, recorder.handle(), &disc));
    }
    EXPECT_OK(volume.WriteImage(output / Format("%d.iso", thread)));
  });
  // Thread and round make each name different, which gives 4 * 10 = 40 entries.
  EXPECT_EQ(volume.List().size(), size_t{kThreads * kRounds});
}

TEST_F(HostThreads, FindTheVolumeGoneWhenOneOfThemDestroysIt) {
  const koVolOptions options = DataOptions();
  KoVolHandle* volume = Get(KoVolCreate, &options);
  std::atomic<int> calls = 0;
  InParallel([&](int) {
    ResultCode result = ResultCode::Ok;
    // Just one thread sees the atomic count at 200 and destroys the volume; it then goes on like
    // the others until a call fails.
    while (!Failed(result))
      result = ++calls == 200 ? Call(KoVolDestroy, volume) : Call(KoVolDeleteFile, volume, "none");
    EXPECT_EQ(result, ResultCode::BadHandle);
  });
}

}  // namespace
}  // namespace ko::test
