// The library's system calls, as the tests in this folder see them: the linker sends them through the wrappers in
// system_faults_posix.cpp, which fail one of them or every write, or end the process at a write.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ko::test {

// The operation after `calls` more fails with EIO. Negative: none is due.
void FailAfter(int calls);
// Whether the failure last armed has happened, and the name of the call that it failed.
bool FaultHappened();
std::string_view FaultedCall();

// A write that begins at this offset of any file stops halfway, and the process dies. Negative: none.
void CutWriteAt(int64_t offset);

// While it lives, every write to a host file fails with this error number, as on a full disk (ENOSPC).
class FailingWrites {
 public:
  explicit FailingWrites(int error);
  FailingWrites(const FailingWrites&) = delete;
  FailingWrites& operator=(const FailingWrites&) = delete;
  ~FailingWrites();
};

// While it lives, every host file lies on a file system that copies by itself, as far as the library can tell, and
// the system's copies between files from the `after`th on (counting from 0, negative: none) fail with `error`, or with
// 0 stop halfway, as at the end of a source.
class CopyingFileSystem {
 public:
  explicit CopyingFileSystem(int error = 0, int after = -1);
  CopyingFileSystem(const CopyingFileSystem&) = delete;
  CopyingFileSystem& operator=(const CopyingFileSystem&) = delete;
  ~CopyingFileSystem();

  // The calls that copied bytes, since it began.
  static int copies();
};

// Counts the writes to one file (given by name, and followed across renames) until Forget.
class WriteWatch {
 public:
  // With `killBefore` ≥ 0 the process ends by SIGKILL instead of making that write (counting from 0).
  static void Watch(const std::string& path, int64_t killBefore = -1);
  // The same for the next file that is made in `folder` (with O_CREAT or O_TMPFILE), whose name is not known before.
  static void WatchNextIn(const std::string& folder, int64_t killBefore = -1);
  // Its write number `write` (counting from 0) stops after `after` bytes, by default halfway, and the process dies.
  static void TearWrite(int64_t write, int64_t after = -1);
  static void Forget();
  // Its next commit fails with EIO.
  static void FailNextCommit();
  // The process ends by SIGKILL instead of making its next commit.
  static void KillAtNextCommit();
  // The process ends by SIGKILL instead of moving it by its name (rename), as it is moved into place.
  static void KillAtRename();
  // Its write or change of size number `write` (counting from 0, as writeEnds does) fails with `error`; the later ones
  // succeed.
  static void FailWrite(int64_t write, int error);
  // From now on, as on a disk that is full once the file holds `size` bytes, a write that reaches beyond them makes
  // what lies below and then fails with ENOSPC. Writes that stay below succeed.
  static void FillAt(uint64_t size);
  // From its write or change of size number `write` on (counting from 0), the disk has no room left, as a small disk
  // that the recording fills: a write goes as far as the blocks that the file holds already, and fails with ENOSPC
  // where it needs more. Room that the library asks for beforehand (fallocate) is given while there is some, or with
  // `holdsRoom` false never, as on file systems that cannot.
  static void FillFrom(int64_t write, bool holdsRoom = true);
  // Whether a write was refused for want of room since the watch began.
  static bool refusedRoom();

  static int64_t writes() { return static_cast<int64_t>(writeEnds().size()); }
  // The first byte of each write, and one past its last, in order; both 0 for a change of size.
  static const std::vector<uint64_t>& writeStarts();
  static const std::vector<uint64_t>& writeEnds();
  // Whether a write came after the last commit (fdatasync) of the file.
  static bool uncommitted();
};

// The first read of the file at `path`, on any thread, gives only half of what it asks for, then runs `between` on that
// thread before the caller reads on: what a writer does there lands in the middle of the read.
void SplitFirstRead(const std::string& path, std::function<void()> between);

}  // namespace ko::test
