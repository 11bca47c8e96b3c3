// An image written onto a RAM disk, where more threads may take the memory of the image's pages beside the one that
// writes them: the same files and holes as on a disk, and a full RAM disk named as a full disk.
#include <gmock/gmock.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "interop/disc_readers.h"
#include "support/host.h"
#include "support/message_log.h"
#include "support/temp_dir.h"

namespace ko::test {
namespace {

constexpr uint32_t kAllFileSystems = KO_FS_ISO9660 | KO_FS_JOLIET | KO_FS_UDF;
const HostPath kRamDisk("/dev/shm/");

// Large files, one of them mostly zeros, and small ones.
SourceTree FilesOfImage() {
  ByteVector sparse = RandomBytes(kMiB);
  sparse.resize(41 * kMiB + 5);
  AppendBytes(sparse, RandomBytes(kMiB, 2));
  SourceTree tree;
  tree.AddFile("sparse", std::move(sparse)).AddFile("large", RandomBytes(24 * kMiB + 77, 3));
  for (int n = 0; n < 50; ++n) tree.AddFile(Format("small/%d.bin", n), size_t{1} + n * 7919 % 20'000);
  return tree;
}

bool LiesInMemory(const std::string& directory) {
  File file;
  return !Failed(file.Create(ToHostPath(directory + "/probe"))) && file.LiesInMemory() &&
         !Failed(DosDeleteFile(ToHostPath(directory + "/probe")));
}

TEST(ImageInMemory, HoldsItsFilesAndHoles) {
  const SourceTree tree = FilesOfImage();
  const TempDir source;
  tree.WriteTo(source.path());
  const TempDir output(kRamDisk);
  ASSERT_TRUE(LiesInMemory(output.path()));
  const std::string image = output / "disc.iso";

  const Volume volume(DataOptions());
  ASSERT_OK(volume.AddContents(source.path()));
  ASSERT_OK(volume.WriteImage(image));

  EXPECT_TRUE(ImageHolds(image, kAllFileSystems, tree));
  EXPECT_GT(FileSize(image), 67 * kMiB);
  EXPECT_LT(AllocatedBytes(image), 32 * kMiB);
}

// The child's own RAM disk, of this size, lies over the folder in a mount namespace of its own.
constexpr const char* kSmallRamDisk = "size=16m";

enum Outcome : int {
  kFullDisk = 0,
  kOtherResult = 1,
  kNotNamed = 2,
  kLeftBehind = 3,
  kNoRamDisk = 4,
  kNoNamespace = 5,
};

std::string SystemError(const std::string& call) { return call + ": " + std::strerror(errno); }

// A mount made in a new mount namespace shows in the old one too where the mount beneath it shares its mounts, as "/"
// does under systemd. The nearest mount point above the folder stops that; in a chroot, "/" may be none.
std::string MakePrivateAbove(std::string path) {
  for (;;) {
    path.erase(path.find_last_of('/'));
    if (path.empty()) path = "/";
    if (mount(nullptr, path.c_str(), nullptr, MS_REC | MS_PRIVATE, nullptr) == 0) return {};
    const bool noMountPoint = errno == EINVAL;
    if (noMountPoint && path != "/") continue;
    std::string why = SystemError("mount(" + path + ", MS_REC | MS_PRIVATE)");
    if (noMountPoint)
      why += " (no mount point above the folder, as in a chroot whose root is none: a RAM disk could show outside)";
    return why;
  }
}

// Root needs only a mount namespace. Anyone else is root in a user namespace of their own, which the kernel refuses
// in a chroot (user_namespaces(7)) and where the system allows none. Empty when the child is in one, else why not.
std::string EnterMountNamespace(const std::string& folder) {
  if (unshare(CLONE_NEWNS) == 0) return MakePrivateAbove(folder);
  const std::string alone = SystemError("unshare(CLONE_NEWNS)");
  const uid_t user = getuid();
  const gid_t group = getgid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
    return alone + "; " + SystemError("unshare(CLONE_NEWUSER | CLONE_NEWNS)") +
           " (a chroot refuses user namespaces, and so may the system's settings)";
  }
  std::ofstream("/proc/self/setgroups") << "deny";
  std::ofstream("/proc/self/uid_map") << "0 " << user << " 1";
  std::ofstream("/proc/self/gid_map") << "0 " << group << " 1";
  return {};
}

Outcome WriteOntoSmallRamDisk(const std::string& source, const std::string& folder, std::string& why) {
  why = EnterMountNamespace(folder);
  if (!why.empty()) return kNoNamespace;
  if (mount("kodeon", folder.c_str(), "tmpfs", 0, kSmallRamDisk) != 0) {
    why = SystemError("mount(tmpfs)");
    return kNoRamDisk;
  }
  if (!LiesInMemory(folder)) {
    why = "the tmpfs mounted over " + folder + " does not hold its files in memory";
    return kNoRamDisk;
  }

  const MessageLog log;
  const Volume volume(DataOptions());
  if (Failed(volume.AddContents(source))) return kOtherResult;
  const std::string image = folder + "/disc.iso";
  if (volume.WriteImage(image) != ResultCode::DiskFull) return kOtherResult;
  if (!log.Contains("Cannot write to the file \"" + image + "\": the disk is full.")) return kNotNamed;
  std::vector<HostFindData> entries;
  return !Failed(DosDirList(ToHostPath(folder), entries)) && entries.size() == 2 ? kFullDisk : kLeftBehind;
}

// The child tells the parent why it could not go on through a pipe.
TEST(ImageInMemory, ThatFillsItsRamDiskFailsAsAFullDiskAndLeavesNothing) {
  const TempDir source;
  FilesOfImage().WriteTo(source.path());
  const TempDir folder;
  int channel[2];
  ASSERT_EQ(pipe(channel), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    std::string why;
    const Outcome outcome = WriteOntoSmallRamDisk(source.path(), folder.path(), why);
    if (write(channel[1], why.data(), why.size()) < 0) _exit(kOtherResult);
    _exit(outcome);
  }
  close(channel[1]);
  std::string why;
  char piece[256];
  for (ssize_t got; (got = read(channel[0], piece, sizeof piece)) > 0;) why.append(piece, static_cast<size_t>(got));
  close(channel[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
  if (WEXITSTATUS(status) == kNoNamespace) GTEST_SKIP() << "No mount namespace of its own for a RAM disk: " << why;
  EXPECT_EQ(WEXITSTATUS(status), kFullDisk) << why;
}

}  // namespace
}  // namespace ko::test
