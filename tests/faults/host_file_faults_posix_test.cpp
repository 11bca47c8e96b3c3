// Fails each operation on a host file in turn. The linker sends the library's system calls through the wrappers here.
#include <dirent.h>
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <atomic>

#include "base/scope_exit.h"
#include "interop/disc_readers.h"
#include "support/host.h"
#include "support/message_log.h"
#include "support/recorder.h"
#include "support/recorder_file.h"

namespace {

// Images are written on a thread of their own.
std::atomic<int> callsUntilFault = -1;  // negative: none is due
std::atomic<bool> faultHappened = false;

bool FailsNow() {
  if (callsUntilFault < 0 || callsUntilFault.fetch_sub(1) > 0) return false;
  faultHappened = true;
  errno = EIO;
  return true;
}

}  // namespace

#define WRAP(Result, name, failure, parameters, arguments) \
  extern "C" Result __real_##name parameters;              \
  extern "C" Result __wrap_##name parameters { return FailsNow() ? failure : __real_##name arguments; }

WRAP(int, open, -1, (const char* path, int flags, mode_t mode), (path, flags, mode))
WRAP(ssize_t, pread, -1, (int file, void* data, size_t size, off_t offset), (file, data, size, offset))
WRAP(ssize_t, pwrite, -1, (int file, const void* data, size_t size, off_t offset), (file, data, size, offset))
WRAP(int, fstat, -1, (int file, struct stat* status), (file, status))
WRAP(int, statx, -1, (int at, const char* path, int flags, unsigned mask, struct statx* status),
     (at, path, flags, mask, status))
WRAP(int, ftruncate, -1, (int file, off_t size), (file, size))
WRAP(int, fallocate, -1, (int file, int mode, off_t offset, off_t size), (file, mode, offset, size))
WRAP(int, fdatasync, -1, (int file), (file))
WRAP(int, rename, -1, (const char* from, const char* to), (from, to))
WRAP(DIR*, opendir, nullptr, (const char* path), (path))
WRAP(dirent*, readdir, nullptr, (DIR * stream), (stream))

// The file is closed even when closing reports a failure.
extern "C" int __real_close(int file);
extern "C" int __wrap_close(int file) { return __real_close(file) != 0 || FailsNow() ? -1 : 0; }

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
    const ScopeExit stopFaults([] { callsUntilFault = -1; });
    KO_TRY(volume.AddContents(source.path()));
    KO_TRY(volume.Save(output / "project"));
    return write(volume);
  }

  // `round` arms the fault, makes an attempt and checks a success. Ends with the first round that no fault reaches.
  void FailEachOperation(FunctionRef<ResultCode(int)> round) {
    const size_t openFiles = OpenFileCount();
    int failures = 0;
    faultHappened = true;
    for (int n = 0; faultHappened.exchange(false); ++n) {
      SCOPED_TRACE(n);
      const MessageLog messages;
      const ResultCode result = round(n);
      failures += Failed(result);
      EXPECT_TRUE(!Failed(result) || (faultHappened && !messages.empty())) << Raw(result) << messages.text();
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

TEST_F(HostFileFaults, NeverGiveSuccessWithAWrongImage) {
  FailEachOperation([&](int n) {
    const TempDir output;
    callsUntilFault = n;
    const ResultCode result =
        Attempt(output, [&](const Volume& volume) { return volume.WriteImage(output / "disc.iso"); });
    callsUntilFault = -1;
    if (!Failed(result)) ExpectSound(output, output / "disc.iso");
    EXPECT_THAT(output.List(), testing::IsSubsetOf({"disc.iso", "project"}));
    return result;
  });
}

TEST_F(HostFileFaults, NeverGiveSuccessWithAWrongDiscInTheImageRecorder) {
  const InstantRetries instant;
  for (const uint32_t medium : {KO_MEDIUM_CD_R, KO_MEDIUM_DVD_PLUS_RW}) {
    FailEachOperation([&](int n) {
      const TempDir output;
      const Recorder recorder(medium,
                              medium == KO_MEDIUM_CD_R ? 8192 : 1024);  // 7-Zip seeks the last anchor only nearby
      const ResultCode result = Attempt(output, [&](const Volume& volume) {
        callsUntilFault = n;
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

}  // namespace
}  // namespace ko::test
