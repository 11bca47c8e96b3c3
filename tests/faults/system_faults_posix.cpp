/*
 * Stands in front of file system calls under the linker's __wrap_ and __real_ names and makes
 * chosen ones fail, come up short or kill the process. The functions in ko::test set the shared
 * state at the top; each wrapper consults it and otherwise hands on to the real call. One
 * countdown covers the wrapped calls alike. A finer set of faults applies to one watched file,
 * whose writes are numbered from 0 in the order they are made. Watch and WatchNextIn reset that
 * set, so its faults are chosen after them and before the code under test runs.
 */
#include "faults/system_faults.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace {

// Image files are written, and small sources read, on threads of their own.
std::atomic<int> callsUntilFault = -1;
std::atomic<bool> faultHappened = false;
std::atomic<const char*> faultedCall = "";
int writeError = 0;  // of every write, while it is not 0
std::atomic<bool> copyingFileSystem = false;
std::atomic<int> copiesMade = 0;
int copyError = 0;
int copyFaultAfter = -1;
bool cutting = false;  // the copy under way has been cut halfway
off_t cutWriteAt = -1;

// Counts the call and says whether it is the one to fail. After FailAfter(2) fetch_sub gives 2,
// then 1, and 0 at the third call, which fails with EIO. The counter is then -1, so later calls
// pass.
bool FailsNow(const char* call) {
  if (callsUntilFault < 0 || callsUntilFault.fetch_sub(1) > 0) return false;
  faultHappened = true;
  faultedCall = call;
  errno = EIO;
  return true;
}

// Faults and records of the one watched file. The write numbers in killBefore, tear, failWrite and
// fullFrom are compared with writeEnds.size(), the count of writes so far: 0 means the first
// write, and a negative number none.
struct Watched {
  dev_t device = 0;
  ino_t inode = 0;
  int64_t killBefore = -1;
  int64_t tear = -1;
  int64_t tornAfter = -1;  // bytes; negative: half of the write
  std::vector<uint64_t> writeStarts;
  std::vector<uint64_t> writeEnds;
  bool uncommitted = false;
  bool failNextCommit = false;
  bool killAtNextCommit = false;
  bool killAtRename = false;
  int64_t failWrite = -1;
  int failWriteError = 0;
  // A size in bytes, whereas fullFrom is a number of writes; either limit can be set without the
  // other.
  uint64_t fullAt = UINT64_MAX;
  int64_t fullFrom = -1;
  bool holdsRoom = true;                            // the file system gives room beforehand (fallocate)
  std::vector<std::pair<uint64_t, uint64_t>> held;  // ranges given room that are not written yet
  bool refusedRoom = false;
};
Watched watched;
bool watching = false;
std::string nextIn;  // the folder whose next new file is to be watched, as long as none has been made

}  // namespace

// Declared ahead of its wrapper because the bookkeeping below needs the real call: its own look at
// a file must neither use up the countdown nor fail.
extern "C" int __real_fstat(int file, struct stat* status);

namespace {

bool IsWatched(int file) {
  // Device and inode identify the file, so the watch holds through a rename and for every
  // descriptor of the file.
  struct stat status {};
  return watching && __real_fstat(file, &status) == 0 && status.st_ino == watched.inode &&
         status.st_dev == watched.device;
}

// Answers whether this write is the one to tear.
bool BeforeWrite(int file, uint64_t start, uint64_t end) {
  if (!IsWatched(file)) return false;
  // The kill comes before the write is recorded or made: with killBefore 2, exactly two writes
  // have gone through.
  if (std::cmp_equal(watched.writeEnds.size(), watched.killBefore)) raise(SIGKILL);
  const bool tear = std::cmp_equal(watched.writeEnds.size(), watched.tear);
  watched.writeStarts.push_back(start);
  watched.writeEnds.push_back(end);
  watched.uncommitted = true;
  return tear;
}

// Whether the write or change of size is the one that is to fail.
bool WatchedWriteIsDueToFail(int file) {
  if (!IsWatched(file) || !std::cmp_equal(watched.writeEnds.size(), watched.failWrite)) return false;
  // Used up by one failure. The failed write is not recorded, so the count stays where it is and a
  // retry would otherwise fail as well.
  watched.failWrite = -1;
  errno = watched.failWriteError;
  return true;
}

bool IsFull() { return watched.fullFrom >= 0 && std::cmp_greater_equal(watched.writeEnds.size(), watched.fullFrom); }

// How many of the bytes from the offset on the file has room for already: the file system knows which blocks it holds
// (beyond its end there are none), and the model which ranges were given room.
uint64_t RoomAt(int file, uint64_t offset, uint64_t size) {
  // For 12288 bytes from 0, with data up to 4096 and a held range from 4096 to 8192, the position
  // goes 0, 4096, 8192; there a hole that is not held ends the walk, and the answer is 8192.
  uint64_t at = offset;
  while (at < offset + size) {
    const off_t hole = lseek(file, static_cast<off_t>(at), SEEK_HOLE);
    if (hole < 0) return at - offset;
    at = std::max(at, static_cast<uint64_t>(hole));
    const auto held =
        std::ranges::find_if(watched.held, [&](const auto& range) { return range.first <= at && at < range.second; });
    if (held == watched.held.end()) return at - offset;
    at = held->second;
  }
  return size;
}

// Whether the write fails as the watched file's faults say; `size` becomes what may be made of it.
bool WatchedWriteFails(int file, size_t& size, uint64_t offset) {
  if (WatchedWriteIsDueToFail(file)) return true;
  if (!IsWatched(file)) return false;
  uint64_t room = UINT64_MAX;  // from the offset on
  // With fullAt 10000, a write of 4096 bytes at 8192 has room for 1808 and becomes a short write;
  // the next one, at 10000, has none and gets ENOSPC. The inner min keeps the subtraction from
  // wrapping when the offset lies past the limit.
  if (offset + size > watched.fullAt) room = watched.fullAt - std::min(offset, watched.fullAt);
  if (IsFull()) room = std::min(room, RoomAt(file, offset, size));
  if (room >= size) return false;
  if (room == 0) {
    watched.refusedRoom = true;
    errno = ENOSPC;
    return true;
  }
  size = static_cast<size_t>(room);
  return false;
}

// Whether the commit fails.
bool BeforeCommit(int file) {
  if (!IsWatched(file)) return false;
  if (watched.killAtNextCommit) raise(SIGKILL);
  // One commit uses the failure up, and uncommitted stays set, since that commit never reaches the
  // real call.
  if (std::exchange(watched.failNextCommit, false)) {
    errno = EIO;
    return true;
  }
  watched.uncommitted = false;
  return false;
}

// The empty name appended to each gives both a trailing slash, so "a/b" equals "a/b/". Only the
// text is compared: links are not followed, and a relative path does not match an absolute one.
bool SameFolder(const std::filesystem::path& one, const std::filesystem::path& other) {
  return (one / "").lexically_normal() == (other / "").lexically_normal();
}

}  // namespace

// Declares the real function and defines its wrapper for calls that need nothing but the
// countdown. The name is also turned into the text that FaultedCall reports.
#define WRAP(Result, name, failure, parameters, arguments) \
  extern "C" Result __real_##name parameters;              \
  extern "C" Result __wrap_##name parameters { return FailsNow(#name) ? failure : __real_##name arguments; }

extern "C" int __real_open(const char* path, int flags, mode_t mode);
extern "C" int __wrap_open(const char* path, int flags, mode_t mode) {
  if (FailsNow("open")) return -1;
  const int file = __real_open(path, flags, mode);
  // A file without a name is opened by its folder.
  const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
  const std::filesystem::path folder =
      unnamed ? std::filesystem::path(path) : std::filesystem::path(path).parent_path();
  // The first open that matches settles which file is watched; clearing nextIn keeps later files
  // in the folder from taking its place.
  if (file >= 0 && (unnamed || (flags & O_CREAT) != 0) && !nextIn.empty() && SameFolder(folder, nextIn)) {
    struct stat status {};
    watching = __real_fstat(file, &status) == 0;
    // Only the identity is filled in, so faults chosen since WatchNextIn remain in force.
    watched.device = status.st_dev;
    watched.inode = status.st_ino;
    nextIn.clear();
  }
  return file;
}

namespace {

// The file whose first read is split, and what runs in the middle.
std::mutex splitMutex;
dev_t splitDevice = 0;
ino_t splitInode = 0;
std::function<void()> splitBetween;
std::atomic<bool> splitArmed = false;  // so that reads look at nothing more while none is to be split

}  // namespace

extern "C" ssize_t __real_pread(int file, void* data, size_t size, off_t offset);
extern "C" ssize_t __wrap_pread(int file, void* data, size_t size, off_t offset) {
  if (FailsNow("pread")) return -1;
  std::function<void()> between;
  // A read of one byte is left whole, as half of it would be 0 bytes, which a reader takes for the
  // end of the file.
  if (struct stat status{}; splitArmed && size > 1 && __real_fstat(file, &status) == 0) {
    const std::lock_guard lock(splitMutex);
    if (splitBetween && status.st_ino == splitInode && status.st_dev == splitDevice) {
      // Taking the function out under the lock makes the split happen once. It runs after the lock
      // is released, so it may read files or arm another split itself.
      between.swap(splitBetween);
      splitArmed = false;
    }
  }
  if (!between) return __real_pread(file, data, size, offset);
  // Of 4096 bytes the caller gets at most 2048 and has to read on for the rest, which then shows
  // whatever the function changed.
  const ssize_t done = __real_pread(file, data, size / 2, offset);
  between();
  return done;
}
WRAP(int, statx, -1, (int at, const char* path, int flags, unsigned mask, struct statx* status),
     (at, path, flags, mask, status))

extern "C" int __real_fallocate(int file, int mode, off_t offset, off_t size);
extern "C" int __wrap_fallocate(int file, int mode, off_t offset, off_t size) {
  if (FailsNow("fallocate")) return -1;
  const bool holding = IsWatched(file) && (mode & FALLOC_FL_PUNCH_HOLE) == 0 && watched.fullFrom >= 0;
  if (holding && !watched.holdsRoom) {
    errno = EOPNOTSUPP;
    return -1;
  }
  const auto start = static_cast<uint64_t>(offset);
  // On a full file system a request still succeeds when data or earlier held ranges cover all of
  // it.
  if (holding && IsFull() && RoomAt(file, start, static_cast<uint64_t>(size)) < static_cast<uint64_t>(size)) {
    watched.refusedRoom = true;
    errno = ENOSPC;
    return -1;
  }
  const int done = __real_fallocate(file, mode, offset, size);
  if (done == 0 && holding) watched.held.emplace_back(start, start + static_cast<uint64_t>(size));
  return done;
}
extern "C" int __real_rename(const char* from, const char* to);
extern "C" int __wrap_rename(const char* from, const char* to) {
  struct stat status {};
  // The kill comes before the real rename, so both names are left as they were.
  if (watching && watched.killAtRename && stat(from, &status) == 0 && status.st_ino == watched.inode &&
      status.st_dev == watched.device) {
    raise(SIGKILL);
  }
  return FailsNow("rename") ? -1 : __real_rename(from, to);
}
WRAP(DIR*, opendir, nullptr, (const char* path), (path))
WRAP(dirent*, readdir, nullptr, (DIR * stream), (stream))

extern "C" int __wrap_fstat(int file, struct stat* status) {
  return FailsNow("fstat") ? -1 : __real_fstat(file, status);
}

extern "C" ssize_t __real_pwrite(int file, const void* data, size_t size, off_t offset);
extern "C" ssize_t __wrap_pwrite(int file, const void* data, size_t size, off_t offset) {
  // Tested before the countdown, so these failures do not use it up.
  if (writeError != 0) {
    errno = writeError;
    return -1;
  }
  if (FailsNow("pwrite") || WatchedWriteFails(file, size, static_cast<uint64_t>(offset))) return -1;
  // Has to follow WatchedWriteFails, which may have lowered size; the recorded end is then that of
  // the shortened write.
  const bool tear = BeforeWrite(file, static_cast<uint64_t>(offset), static_cast<uint64_t>(offset) + size);
  if (offset == cutWriteAt || tear) {
    // A torn write of 4096 bytes with tornAfter 100 leaves 100 bytes in the file; with a negative
    // tornAfter, or at cutWriteAt, it leaves 2048.
    const bool given = tear && watched.tornAfter >= 0;
    (void)__real_pwrite(file, data, given ? std::min(size, static_cast<size_t>(watched.tornAfter)) : size / 2, offset);
    raise(SIGKILL);
  }
  return __real_pwrite(file, data, size, offset);
}

extern "C" int __real_ftruncate(int file, off_t size);
extern "C" int __wrap_ftruncate(int file, off_t size) {
  if (FailsNow("ftruncate") || WatchedWriteIsDueToFail(file)) return -1;
  // A change of size takes a number among the writes, with an empty range, so killBefore can
  // strike here too. It cannot be torn, and the answer is dropped.
  BeforeWrite(file, 0, 0);
  return __real_ftruncate(file, size);
}

extern "C" int __real_fdatasync(int file);
extern "C" int __wrap_fdatasync(int file) {
  if (FailsNow("fdatasync") || BeforeCommit(file)) return -1;
  return __real_fdatasync(file);
}

extern "C" int __real_fstatfs(int file, struct statfs* status);
extern "C" int __wrap_fstatfs(int file, struct statfs* status) {
  if (FailsNow("fstatfs") || __real_fstatfs(file, status) != 0) return -1;
  if (copyingFileSystem) status->f_type = XFS_SUPER_MAGIC;
  return 0;
}

extern "C" ssize_t __real_copy_file_range(int in, off_t* inOffset, int out, off_t* outOffset, size_t size,
                                          unsigned flags);
extern "C" ssize_t __wrap_copy_file_range(int in, off_t* inOffset, int out, off_t* outOffset, size_t size,
                                          unsigned flags) {
  if (writeError != 0) {
    errno = writeError;
    return -1;
  }
  if (FailsNow("copy_file_range")) return -1;
  // The call after a halved copy reports 0, as at the end of the source, so the copy seems to have
  // ended early.
  if (std::exchange(cutting, false)) return 0;
  // With copyFaultAfter 1 the first copy is whole; the second fails with copyError or, if that is
  // 0, copies half.
  const bool due = copyFaultAfter >= 0 && copiesMade >= copyFaultAfter;
  if (due && copyError != 0) {
    errno = copyError;
    return -1;
  }
  cutting = due;
  if (due) size /= 2;
  // The offset is noted first because the real call moves it on. The caller must therefore pass
  // outOffset and not null.
  BeforeWrite(out, static_cast<uint64_t>(*outOffset), static_cast<uint64_t>(*outOffset) + size);
  const ssize_t done = __real_copy_file_range(in, inOffset, out, outOffset, size, flags);
  if (done > 0) ++copiesMade;
  return done;
}

// The file is closed even when closing reports a failure.
extern "C" int __real_close(int file);
extern "C" int __wrap_close(int file) { return __real_close(file) != 0 || FailsNow("close") ? -1 : 0; }

namespace ko::test {

// A negative number disarms the countdown but keeps what FaultHappened answers, so a test can
// disarm first and ask afterwards.
void FailAfter(int calls) {
  callsUntilFault = calls;
  if (calls >= 0) faultHappened = false;
}

bool FaultHappened() { return faultHappened; }

std::string_view FaultedCall() { return faultedCall.load(); }

// Applies to a pwrite at this offset in whatever file; a negative offset turns it off.
void CutWriteAt(int64_t offset) { cutWriteAt = static_cast<off_t>(offset); }

CopyingFileSystem::CopyingFileSystem(int error, int after) {
  copyingFileSystem = true;
  copiesMade = 0;
  copyError = error;
  copyFaultAfter = after;
  // A cut left over from before would make the first copy report 0.
  cutting = false;
}

CopyingFileSystem::~CopyingFileSystem() {
  copyingFileSystem = false;
  copyFaultAfter = -1;
}

int CopyingFileSystem::copies() { return copiesMade; }

FailingWrites::FailingWrites(int error) { writeError = error; }
FailingWrites::~FailingWrites() { writeError = 0; }

// The file must exist already. Assigning a whole new Watched drops earlier faults and records, so
// TearWrite, FailWrite and the like come after this call.
void WriteWatch::Watch(const std::string& path, int64_t killBefore) {
  struct stat status {};
  watching = stat(path.c_str(), &status) == 0;
  watched = {.device = status.st_dev, .inode = status.st_ino, .killBefore = killBefore};
}

void WriteWatch::WatchNextIn(const std::string& folder, int64_t killBefore) {
  watching = false;
  watched = {.killBefore = killBefore};
  nextIn = folder;
}

void WriteWatch::TearWrite(int64_t write, int64_t after) {
  watched.tear = write;
  watched.tornAfter = after;
}

// The records stay readable until the next Watch or WatchNextIn.
void WriteWatch::Forget() {
  watching = false;
  nextIn.clear();
}

void WriteWatch::FailNextCommit() { watched.failNextCommit = true; }

void WriteWatch::KillAtNextCommit() { watched.killAtNextCommit = true; }

void WriteWatch::KillAtRename() { watched.killAtRename = true; }

void WriteWatch::FailWrite(int64_t write, int error) {
  watched.failWrite = write;
  watched.failWriteError = error;
}

void WriteWatch::FillAt(uint64_t size) { watched.fullAt = size; }

// Without holdsRoom, fallocate on the watched file answers EOPNOTSUPP from the start, not only
// once the file system is full.
void WriteWatch::FillFrom(int64_t write, bool holdsRoom) {
  watched.fullFrom = write;
  watched.holdsRoom = holdsRoom;
}

bool WriteWatch::refusedRoom() { return watched.refusedRoom; }

const std::vector<uint64_t>& WriteWatch::writeStarts() { return watched.writeStarts; }
const std::vector<uint64_t>& WriteWatch::writeEnds() { return watched.writeEnds; }
bool WriteWatch::uncommitted() { return watched.uncommitted; }

void SplitFirstRead(const std::string& path, std::function<void()> between) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return;
  const std::lock_guard lock(splitMutex);
  splitDevice = status.st_dev;
  splitInode = status.st_ino;
  splitBetween = std::move(between);
  // Set last, when the file and the function are in place. An empty function disarms the split.
  splitArmed = static_cast<bool>(splitBetween);
}

}  // namespace ko::test
