// Files and directories of the host. Nothing here sends a message: callers report, and turn a FileError into a result
// code with MapFileError.
#pragma once

#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/file_time.h"
#include "base/flags.h"
#include "base/function_ref.h"
#include "base/numbers.h"
#include "base/result.h"
#include "platform/host_path.h"

namespace ko {

enum class [[nodiscard]] FileError : uint32_t{
    Ok = 0,
    NotPermitted = 1,
    NotFound = 2,
    Interrupted = 4,
    Io = 5,
    NoAddress = 6,
    BadHandle = 9,
    TryAgain = 11,
    NoMemory = 12,
    AccessDenied = 13,  // also: someone else holds the file for writing
    BadAddress = 14,
    Busy = 16,
    Exists = 17,
    NotAFile = 19,  // a directory, pipe, socket or device where a plain file is needed
    NotADirectory = 20,
    BadArgument = 22,
    TooManyOpenFiles = 24,
    DiskFull = 28,
    ReadOnly = 30,
    NoMoreFiles = 34,
    NameTooLong = 36,  // a path, or a name in it, that the system cannot take
    Other = 255,       // a loop of symbolic links, for one
};

// The Windows attribute bits, on both systems.
enum class FileAttributes : uint32_t {
  None = 0,
  ReadOnly = 0x01,
  Hidden = 0x02,
  System = 0x04,
  Directory = 0x10,
  Archive = 0x20,
  Normal = 0x80,
  Offline = 0x1000,
};
KO_FLAGS(FileAttributes);

struct FileInformation {
  FileAttributes attributes{};
  FileTime creationTime = 0;
  FileTime lastAccessTime = 0;
  FileTime lastWriteTime = 0;
  uint64_t size = 0;

  bool IsDirectory() const { return Has(attributes, FileAttributes::Directory); }
};

// One entry of a directory. The names are in the encoding of the path that was asked for (see HostPath::Decode).
struct HostFindData : FileInformation {
  std::string name;
  std::string shortName;  // the 8.3 name, where the file has one
  // Why a listed entry could not be examined: a dangling link, a link loop, a pipe, a name that the directory's
  // encoding cannot hold. Only the name is valid then.
  FileError error{};
  // A symbolic link, or a junction, whose facts above are those of what it leads to.
  bool isLink = false;
};

// Which file a path leads to: the same for every path of one file, links followed.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t file = 0;

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// What shows that the contents of a file have changed, as archivers compare it: its size, and the times of its last
// write and of its last change of contents or facts, which a program that puts back the time of the write leaves
// moved. The times are in the system's own units, for comparing only.
struct FileVersion {
  uint64_t size = 0;
  int64_t written = 0;
  int64_t changed = 0;

  friend bool operator==(const FileVersion&, const FileVersion&) = default;
};

enum class FileAccess {
  Read,
  ReadWrite,
  SoleWriter,  // reads and writes; a second sole writer gets AccessDenied, while readers stay welcome
};

// An open plain file. It is unbuffered, so read and write in large pieces; seeking costs nothing.
class File {
 public:
  File() = default;
  File(File&& other) noexcept { *this = std::move(other); }
  File& operator=(File&& other) noexcept;
  ~File() { Ignore(Close()); }

  // Each of these first closes what was open.
  FileError Open(const HostPath& path, FileAccess access = FileAccess::Read);
  // For reading, with the file's version as it was opened: on Linux without a further call to the system.
  FileError Open(const HostPath& path, FileVersion& version);
  FileError OpenOrCreate(const HostPath& path, FileAccess access = FileAccess::ReadWrite);
  // An existing file is emptied.
  FileError Create(const HostPath& path, FileAccess access = FileAccess::ReadWrite);
  // Exists when there is a file of that name.
  FileError CreateNew(const HostPath& path, FileAccess access = FileAccess::ReadWrite);
  // A file for this user alone that goes when it is closed, or when the process ends however it ends: it has no name
  // in the directory where the system allows, and is deleted on closing where it does not. `path` is a new name that
  // begins with the prefix, for messages.
  FileError CreateTemporary(const HostPath& directory, std::string_view prefix, HostPath& path);
  // A new file that is to get the name `path` only once it is whole: where the system allows, it has no name in the
  // directory of `path` (Linux), or the system deletes it when the process ends however it ends (Windows), and
  // `vanishes` is set. Elsewhere the file is made at `path`, and stays when the process is killed.
  FileError CreateDraft(const HostPath& path, bool& vanishes);
  // Gives a draft that vanishes the name `path` for good, Exists when a file has it. On failure it still vanishes.
  FileError KeepDraft(const HostPath& path);
  // Can report a write that failed late. The file is closed in any case.
  FileError Close();

  bool IsOpen() const { return handle_ != kClosed; }

  // `count` is less than asked for only at the end of the file.
  FileError ReadAt(uint64_t offset, MutableBytes buffer, size_t& count) {
    return ReadAtLeast(offset, buffer, buffer.size(), count);
  }
  // Content with `enough` bytes, which saves the call that would only find the end of the file.
  FileError ReadAtLeast(uint64_t offset, MutableBytes buffer, size_t enough, size_t& count);
  // Everything or a failure: there is no short write.
  FileError WriteAt(uint64_t offset, Bytes bytes);
  // Has the system copy `count` bytes of `source` from `sourceOffset` to `offset` in this file, without passing them
  // through the process. `copied` is less than `count` at the end of the source, after a failure, and where the system
  // cannot copy between these two files: it has none on Windows.
  FileError CopyFrom(const File& source, uint64_t sourceOffset, uint64_t offset, uint64_t count, uint64_t& copied);
  // Whether the file system copies into this file by itself, sharing blocks or on its server. Elsewhere the system's
  // copy moves the bytes through memory as reads and writes would, and more slowly than reads and writes that overlap.
  bool CopiesItself() const;
  // Whether the file lies in memory, on a RAM disk, where the system takes a fresh page of memory for every page that
  // is written first: a write holds the file's lock while it takes them, so one thread that writes waits on them alone.
  bool LiesInMemory() const;

  // The same at the position, which they move.
  FileError Read(MutableBytes buffer, size_t& count);
  FileError Write(Bytes bytes);
  void Seek(uint64_t position) { position_ = position; }
  uint64_t position() const { return position_; }

  FileError GetInformation(FileInformation& information);
  FileError GetSize(uint64_t& size);
  // One call to the system, cheaper than GetInformation.
  FileError GetVersion(FileVersion& version) const;
  // As DosGetFileIdentity gives it for the file's path.
  FileError GetIdentity(FileIdentity& identity) const;
  // What is added reads as zeros.
  FileError SetSize(uint64_t size);
  // Makes a range inside the file read as zeros, giving its disk space back where the system can.
  FileError ZeroRange(uint64_t offset, uint64_t count);
  // Gives a range inside the file the disk space that writing it will need, so that rewriting it cannot fail for want
  // of room. Where the system cannot hold room beforehand, nothing is done and the answer is Ok.
  FileError HoldRoom(uint64_t offset, uint64_t count);
  // Asks that ranges never written take no disk space.
  void MakeSparse();
  // Returns when the data have reached the disk.
  FileError Commit();

  // The Windows handle, or the file descriptor.
  intptr_t systemHandle() const { return handle_; }

 private:
  enum class Disposition { Existing, OpenOrCreate, New, Temporary };
  static constexpr intptr_t kClosed = -1;

  FileError OpenAs(const HostPath& path, FileAccess access, Disposition disposition, FileVersion* version = nullptr);
  FileError WriteZeros(uint64_t offset, uint64_t count);

  intptr_t handle_ = kClosed;
  uint64_t position_ = 0;
};

// Has the system take the pages of a file in memory (see File::LiesInMemory) ahead of the writes that fill them, on the
// calling thread and without changing what they hold, while another thread writes the file. It keeps a view of the
// file for many ranges, where a view made for each would take the lock of the process's memory map twice, and lets
// the pages go from the view at once, so that they do not count as the process's memory.
class FilePageTaker {
 public:
  explicit FilePageTaker(const File& file) : file_(file) {}
  FilePageTaker(const FilePageTaker&) = delete;
  FilePageTaker& operator=(const FilePageTaker&) = delete;
  ~FilePageTaker();

  // Only within the file's size. False where the system cannot: the write then takes the pages itself, and reports
  // whatever failure there is.
  bool Take(uint64_t offset, uint64_t count);
  // Gives up the view, which keeps the file, and its memory, for as long as it lasts.
  void LetGo();

 private:
  static constexpr uint64_t kViewSize = 256 * kMiB;

  const File& file_;
  uint8_t* view_ = nullptr;
  uint64_t viewBegin_ = 0;  // where the view lies in the file
};

FileError DosDeleteFile(const HostPath& path);
// Replaces a file at `to`.
FileError DosRenameFile(const HostPath& from, const HostPath& to);
// Succeeds when the directory exists already.
FileError DosCreateDirectory(const HostPath& path);

// Sets `path` to `stem` and a number, hard to guess, until `create` does not answer Exists; empty after a failure.
FileError CreateUnderNewName(const HostPath& stem, HostPath& path, FunctionRef<FileError()> create);

// What is to take the place of a file once it is whole and committed. Nothing of it stays after a failure, nor, where
// the system allows (see File::CreateDraft), after a kill: it gets a name beside the target only as it is published,
// and is then moved over the target. That name is made of the target's name and the draft's identity, which no other
// file shares, so that a draft that a kill left under it is known for ours: the next publishing of the same target
// removes it, and nothing else.
class Draft {
 public:
  Draft() = default;
  Draft(const Draft&) = delete;
  Draft& operator=(const Draft&) = delete;
  ~Draft() { Ignore(Discard()); }

  // A `target` that may not be written gives the error that writing it would.
  FileError Create(const HostPath& target);
  // Open from Create until Publish or Discard.
  File& file() { return file_; }
  const File& file() const { return file_; }
  bool IsOpen() const { return file_.IsOpen(); }
  // Commits the file, names it, closes it and moves it over the target. On failure the target is as it was, and the
  // draft is gone.
  FileError Publish();
  // Closes the file and removes it. Fails only where a draft with a name could not be deleted.
  FileError Discard();
  // Where a draft that does not vanish lies.
  const HostPath& name() const { return name_; }

 private:
  File file_;
  HostPath target_;
  HostPath name_;  // where it lies in the directory, unless it vanishes
  bool vanishes_ = false;
};

// Writes a file under another name and moves it into place, so that a failure leaves what was there and a reader never
// sees half of it.
FileError WriteWholeFile(const HostPath& path, FunctionRef<FileError(File&)> write);

// Follows symbolic links. NotAFile for anything but a plain file or a directory.
FileError DosDirGetFileInformation(const HostPath& path, HostFindData& entry);
FileError DosGetFileIdentity(const HostPath& path, FileIdentity& identity);
// Every entry, "." and ".." included, sorted by name so that images repeat.
FileError DosDirList(const HostPath& directory, std::vector<HostFindData>& entries);

// Gives the calling thread a table of open files of its own, so that the files it opens and closes take no lock that
// the process's other threads wait on. Of the process's files it holds only the standard streams: a file that another
// thread closes is closed. For a thread that uses no other file opened elsewhere; it keeps the table until it ends.
// Does nothing where the system has no such table, nor under ThreadSanitizer, which keeps one for the whole process.
void UseOwnFileTable();

// Whether the path lies on a fixed disk with 512-byte sectors. On Linux every path does.
bool IsFixedDisk512(const HostPath& path);

// The system's temporary directory, ending with a separator; empty when there is none.
HostPath CsGetTempPath();

}  // namespace ko
