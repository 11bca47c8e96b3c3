/*
 * Checks what the platform layer promises on a POSIX system, using real pipes, links, processes
 * and the kernel's own accounts in /proc. Where two parties take part, a pipe or a promise fixes
 * the order of their steps, so that the state under test is reached before it is examined.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <future>
#include <thread>

#include "platform/file.h"
#include "platform/sync.h"
#include "runtime/library.h"
#include "support/environment.h"
#include "support/message_log.h"
#include "support/results.h"
#include "support/temp_dir.h"

namespace ko::test {
namespace {

// Opening a pipe for reading normally waits for a writer, and /dev/zero has no end, so both must
// be turned away by their kind. The link named loop points at itself and cannot be resolved, which
// is a different error.
TEST(File, PipesDevicesAndLinkLoopsAreRefusedWithoutBlocking) {
  const TempDir dir;
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  ASSERT_EQ(symlink("loop", (dir / "loop").c_str()), 0);
  ASSERT_EQ(symlink("/dev/zero", (dir / "zero").c_str()), 0);

  std::vector<HostFindData> entries;
  ASSERT_OK(DosDirList(dir.Host(), entries));
  ASSERT_EQ(entries.size(), 5U);
  // Skips "." and "..", which come first. The error in the listing and that of opening the entry
  // have to be the same.
  for (const HostFindData& entry : std::span(entries).subspan(2)) {
    const FileError expected = entry.name == "loop" ? FileError::Other : FileError::NotAFile;
    EXPECT_EQ(entry.error, expected);
    EXPECT_EQ(File().Open(dir.Host(entry.name)), expected);
  }
}

// Enough entries for the listing to examine them on several threads.
TEST(Directory, ALargeOneHasEveryEntryExaminedInOrder) {
  constexpr int kFiles = 5000;
  // Pads to five digits, 7 becoming 00007, so that the order of the names is that of the numbers.
  const auto nameOf = [](int number) {
    std::string name = std::to_string(number);
    return std::string(5 - name.size(), '0') + name;
  };
  const TempDir dir;
  // Created from the last name to the first, so the order has to come from the listing. The sizes
  // tie each result to its entry: 00000 is written last, with i = 4999, and gets 4999 % 7 = 1
  // byte.
  for (int i = 0; i < kFiles; ++i) dir.Write(nameOf(kFiles - 1 - i), std::string(i % 7, 'x'));
  dir.MakeDirectory("folder");
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);

  std::vector<HostFindData> entries;
  ASSERT_OK(DosDirList(dir.Host(), entries));
  ASSERT_EQ(entries.size(), kFiles + 4U);
  EXPECT_EQ(entries[0].name, ".");
  EXPECT_EQ(entries[1].name, "..");
  for (int i = 0; i < kFiles; ++i) {
    const HostFindData& entry = entries[2 + i];
    ASSERT_EQ(entry.name, nameOf(i));
    EXPECT_OK(entry.error);
    EXPECT_EQ(entry.size, static_cast<uint64_t>((kFiles - 1 - i) % 7)) << entry.name;
    EXPECT_FALSE(entry.IsDirectory());
  }
  EXPECT_TRUE(entries[kFiles + 2].IsDirectory());
  EXPECT_EQ(entries[kFiles + 3].error, FileError::NotAFile);
}

// Were the thread's table a copy of the process's, the pipe would stay open until the thread ends.
TEST(File, AThreadWithItsOwnFileTableKeepsNoFileOfTheOthersOpen) {
  int ends[2];
  // Without O_NONBLOCK the read below would hang if the write end were still open somewhere. With
  // it, that case returns -1, and 0 means that the last write end is closed.
  ASSERT_EQ(pipe2(ends, O_NONBLOCK | O_CLOEXEC), 0);
  const TempDir dir;
  dir.Write("file", "contents");
  std::promise<void> taken;
  std::promise<void> closed;
  std::string read;
  std::thread thread([&] {
    UseOwnFileTable();
    taken.set_value();
    // Keeps the thread alive until the pipe has been read, as its end would close its files
    // anyway.
    closed.get_future().wait();
    File file;
    uint8_t buffer[16];
    size_t count = 0;
    if (!Failed(file.Open(dir.Host("file"))) && !Failed(file.ReadAt(0, buffer, count))) {
      read.assign(AsText(Bytes(buffer).first(count)));
    }
  });
  taken.get_future().wait();
  close(ends[1]);
  char byte = 0;
  EXPECT_EQ(::read(ends[0], &byte, 1), 0);
  closed.set_value();
  thread.join();
  close(ends[0]);
  EXPECT_EQ(read, "contents");
}

TEST(File, ATemporaryOneIsForThisUserAloneAndHasNoNameToLeaveBehind) {
  const TempDir dir;
  HostPath path;
  File file;
  ASSERT_OK(file.CreateTemporary(dir.Host(), "ABC", path));
  struct stat status {};
  // By handle, because the folder has no name for the file. The path that was returned still
  // carries the prefix.
  ASSERT_EQ(fstat(static_cast<int>(file.systemHandle()), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600U);
  EXPECT_TRUE(dir.List().empty());
  EXPECT_TRUE(path.FileName().starts_with("ABC"));
}

TEST(OpenMutex, ExcludesAnotherProcessUntilItIsKilled) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    // Tells the parent only once the mutex is held, then sleeps with it until killed.
    if (!Failed(OpenMutex().Wait(nullptr)) && write(ready[1], "!", 1) == 1) pause();
    _exit(1);
  }
  // Leaves the child with the only write end: if it fails and exits, the read below returns 0
  // instead of waiting for ever.
  close(ready[1]);
  char signal = 0;
  ASSERT_EQ(read(ready[0], &signal, 1), 1);

  auto taken = std::async(std::launch::async, [] {
    const CsResult result = OpenMutex().Wait(nullptr);
    OpenMutex().Release();
    return result;
  });
  // Still waiting after 200 ms, so the other process does exclude this one. Its death alone must
  // then let the wait succeed.
  EXPECT_EQ(taken.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  EXPECT_OK(taken.get());
}

TEST(OpenMutex, FollowsNoLinkThatWasPlantedInItsPlace) {
  const TempDir dir;
  const MessageLog messages;
  // The link's target does not exist. Opening through the link could create it, so its absence at
  // the end shows that the link was not followed.
  ASSERT_EQ(symlink("victim", (dir / "DLLKO.OPEN").c_str()), 0);
  const ScopedEnvironment lockDirectory("KODEON_LOCK_DIR", dir.path());
  EXPECT_EQ(OpenMutex().Wait(nullptr), CsResult::WaitFailed);
  EXPECT_FALSE(FileExists(dir / "victim"));
}

// The memory of files in memory that the process has in view, from /proc/self/status.
uint64_t SharedMemoryInView() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // The kernel gives the figure in kB, so "RssShmem: 128 kB" becomes 131072 bytes.
    if (line.starts_with("RssShmem:")) return std::stoull(line.substr(line.find_first_of("0123456789"))) * kKiB;
  }
  return UINT64_MAX;
}

// Whether the process has a view of a file in the folder.
bool HasViewIn(const TempDir& folder) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    // The slash keeps a folder whose name merely begins with this one from matching.
    if (line.find(folder.path() + "/") != std::string::npos) return true;
  }
  return false;
}

TEST(FilePageTaker, TakesThePagesOfARangeAsTheyAreAndKeepsNoneOfThemInView) {
  constexpr uint64_t kBlockUnit = 512;  // of st_blocks
  const TempDir directory(HostPath("/dev/shm/"));
  const std::string path = directory / "image";
  File file;
  ASSERT_OK(file.Create(ToHostPath(path)));
  ASSERT_TRUE(file.LiesInMemory());
  const ByteVector bytes = RandomBytes(kMiB);
  ASSERT_OK(file.WriteAt(0, bytes));
  // Grows the file from 1 MiB to 9 without writing, which leaves a hole of 8 MiB that has no pages
  // yet.
  ASSERT_OK(file.SetSize(9 * kMiB));
  const uint64_t before = SharedMemoryInView();

  FilePageTaker taker(file);
  // Over bytes already there, and in the hole behind them, at offsets that are no page's.
  EXPECT_TRUE(taker.Take(100, 1000));
  // Ends at 7 MiB + 5. With pages of 4 KiB it touches 1025 of them, as both ends lie inside a
  // page.
  EXPECT_TRUE(taker.Take(3 * kMiB + 5, 4 * kMiB));
  // Over 4 MiB were taken, so a growth below 64 KiB means that the pages did not stay mapped in.
  EXPECT_LT(SharedMemoryInView(), before + 64 * kKiB);
  // Beyond the end of the file there is nothing to take, and no signal either.
  EXPECT_FALSE(taker.Take(9 * kMiB, kMiB));
  EXPECT_TRUE(HasViewIn(directory));
  taker.LetGo();
  EXPECT_FALSE(HasViewIn(directory));

  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  // The 1 MiB written and the 4 MiB taken from the hole, plus the page that the odd offset adds.
  // The upper bound shows that the rest of the hole was left alone.
  EXPECT_GE(status.st_blocks * kBlockUnit, 5 * kMiB);
  EXPECT_LE(status.st_blocks * kBlockUnit, 5 * kMiB + 8 * kKiB);
  ByteVector expected = bytes;
  // The added bytes are zeros, as a hole reads: taking pages changed none of the contents.
  expected.resize(9 * kMiB);
  EXPECT_TRUE(ReadFileBytes(path) == expected);
}

}  // namespace
}  // namespace ko::test
