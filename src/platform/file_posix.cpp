#include "platform/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "base/scope_exit.h"
#include "platform/sync.h"

namespace ko {
namespace {

FileError LastError() {
  switch (errno) {
    case EPERM: return FileError::NotPermitted;
    case ENOENT: return FileError::NotFound;
    case EINTR: return FileError::Interrupted;
    case EIO: return FileError::Io;
    case ENXIO: return FileError::NoAddress;
    case EBADF: return FileError::BadHandle;
    case EAGAIN: return FileError::TryAgain;
    case ENOMEM: return FileError::NoMemory;
    case EACCES: return FileError::AccessDenied;
    case EFAULT: return FileError::BadAddress;
    case EBUSY: return FileError::Busy;
    case EEXIST: return FileError::Exists;
    case ENODEV:
    case EISDIR: return FileError::NotAFile;
    case ENOTDIR: return FileError::NotADirectory;
    case EINVAL: return FileError::BadArgument;
    case EMFILE:
    case ENFILE: return FileError::TooManyOpenFiles;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return FileError::DiskFull;
    case EROFS: return FileError::ReadOnly;
    case ENAMETOOLONG: return FileError::NameTooLong;
    default: return FileError::Other;
  }
}

FileError Check(int answer) { return answer < 0 ? LastError() : FileError::Ok; }

template <class Call>
auto Uninterrupted(Call call) {
  for (;;) {
    if (const auto answer = call(); answer >= 0 || errno != EINTR) return answer;
  }
}

const char* NativePath(const HostPath& path) { return path.unmarked().data(); }

FileTime FromUnixTime(const statx_timestamp& time) {
  constexpr int64_t kSecondsBeforeEpoch = kUnixEpoch / kTicksPerSecond;
  constexpr int64_t kLastSecond = INT64_MAX / kTicksPerSecond - kSecondsBeforeEpoch - 1;
  const int64_t seconds = std::clamp<int64_t>(time.tv_sec, -kSecondsBeforeEpoch, kLastSecond);
  return (seconds + kSecondsBeforeEpoch) * kTicksPerSecond + time.tv_nsec / 100;
}

FileError Examine(int directory, const char* name, int flags, FileInformation& information) {
  struct statx status {};
  KO_TRY(Check(statx(directory, name, flags, STATX_BASIC_STATS | STATX_BTIME, &status)));
  const bool isDirectory = S_ISDIR(status.stx_mode);
  if (!isDirectory && !S_ISREG(status.stx_mode)) return FileError::NotAFile;

  information.attributes = isDirectory ? FileAttributes::Directory : FileAttributes::Archive;
  SetFlag(information.attributes, FileAttributes::ReadOnly, (status.stx_mode & S_IWUSR) == 0);
  information.creationTime = FromUnixTime((status.stx_mask & STATX_BTIME) != 0 ? status.stx_btime : status.stx_mtime);
  information.lastAccessTime = FromUnixTime(status.stx_atime);
  information.lastWriteTime = FromUnixTime(status.stx_mtime);
  information.size = isDirectory ? 0 : status.stx_size;
  return FileError::Ok;
}

FileError IdentityAt(int directory, const char* name, int flags, FileIdentity& identity) {
  struct statx status {};
  KO_TRY(Check(statx(directory, name, flags, STATX_INO, &status)));
  identity = {uint64_t{status.stx_dev_major} << 32 | status.stx_dev_minor, status.stx_ino};
  return FileError::Ok;
}

FileVersion VersionOf(const struct stat& status) {
  constexpr int64_t kNanosecondsPerSecond = 1'000'000'000;
  return {.size = static_cast<uint64_t>(status.st_size),
          .written = status.st_mtim.tv_sec * kNanosecondsPerSecond + status.st_mtim.tv_nsec,
          .changed = status.st_ctim.tv_sec * kNanosecondsPerSecond + status.st_ctim.tv_nsec};
}

FileError CheckOpened(int file, FileAccess access, bool isNew, FileVersion* version) {
  if (struct stat status{}; !isNew) {
    KO_TRY(Check(fstat(file, &status)));
    if (!S_ISREG(status.st_mode)) return FileError::NotAFile;
    if (version) *version = VersionOf(status);
  }
  // A file system without locks is no reason to refuse.
  const bool taken = access == FileAccess::SoleWriter && flock(file, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  return taken ? FileError::AccessDenied : FileError::Ok;
}

}  // namespace

FileError File::OpenAs(const HostPath& path, FileAccess access, Disposition disposition, FileVersion* version) {
  Ignore(Close());
  // O_NONBLOCK means nothing to a plain file, and keeps a pipe from blocking until it has been refused.
  int flags = (access == FileAccess::Read ? O_RDONLY : O_RDWR) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  if (disposition == Disposition::OpenOrCreate) flags |= O_CREAT;
  if (disposition == Disposition::New || disposition == Disposition::Temporary) flags |= O_CREAT | O_EXCL;
  const mode_t mode = disposition == Disposition::Temporary ? S_IRUSR | S_IWUSR : DEFFILEMODE;

  // A file without a name cannot be left behind. Not every file system has them.
  int file = -1;
  if (disposition == Disposition::Temporary) {
    const std::string directory(path.Directory().unmarked());
    file = Uninterrupted([&] {
      return open(directory.empty() ? "." : directory.c_str(), (flags & ~(O_CREAT | O_EXCL)) | O_TMPFILE, mode);
    });
  }
  if (file < 0) {
    file = Uninterrupted([&] { return open(NativePath(path), flags, mode); });
    KO_TRY(Check(file));
    if (disposition == Disposition::Temporary) unlink(NativePath(path));
  }
  if (const FileError error = CheckOpened(file, access, (flags & O_EXCL) != 0, version); Failed(error)) {
    close(file);
    return error;
  }
  handle_ = file;
  position_ = 0;
  return FileError::Ok;
}

FileError File::CreateDraft(const HostPath& path, bool& vanishes) {
  Ignore(Close());
  // Linked for good only once whole: without O_EXCL, which would forbid it.
  const std::string directory(path.Directory().unmarked());
  const int file = Uninterrupted([&] {
    return open(directory.empty() ? "." : directory.c_str(), O_RDWR | O_TMPFILE | O_NOCTTY | O_CLOEXEC, DEFFILEMODE);
  });
  vanishes = file >= 0;
  if (!vanishes) return OpenAs(path, FileAccess::ReadWrite, Disposition::New);
  handle_ = file;
  position_ = 0;
  return FileError::Ok;
}

FileError File::KeepDraft(const HostPath& path) {
  const int file = static_cast<int>(handle_);
  if (linkat(file, "", AT_FDCWD, NativePath(path), AT_EMPTY_PATH) == 0) return FileError::Ok;
  // Without the capability that the call above asks for on older kernels, the file's entry in /proc serves.
  if (errno != ENOENT && errno != EPERM) return LastError();
  const std::string self = "/proc/self/fd/" + std::to_string(file);
  return Check(linkat(AT_FDCWD, self.c_str(), AT_FDCWD, NativePath(path), AT_SYMLINK_FOLLOW));
}

FileError File::Close() {
  if (!IsOpen()) return FileError::Ok;
  return Check(close(static_cast<int>(std::exchange(handle_, kClosed))));
}

FileError File::ReadAtLeast(uint64_t offset, MutableBytes buffer, size_t enough, size_t& count) {
  for (count = 0; count < enough;) {
    const ssize_t done = Uninterrupted([&] {
      return pread(static_cast<int>(handle_), &buffer[count], buffer.size() - count,
                   static_cast<off_t>(offset + count));
    });
    if (done < 0) return LastError();
    if (done == 0) break;
    count += done;
  }
  return FileError::Ok;
}

FileError File::WriteAt(uint64_t offset, Bytes bytes) {
  while (!bytes.empty()) {
    const ssize_t done = Uninterrupted(
        [&] { return pwrite(static_cast<int>(handle_), bytes.data(), bytes.size(), static_cast<off_t>(offset)); });
    if (done <= 0) return done < 0 ? LastError() : FileError::DiskFull;
    bytes = bytes.subspan(done);
    offset += done;
  }
  return FileError::Ok;
}

FileError File::CopyFrom(const File& source, uint64_t sourceOffset, uint64_t offset, uint64_t count, uint64_t& copied) {
  for (copied = 0; copied < count;) {
    const ssize_t done = Uninterrupted([&] {
      auto from = static_cast<off_t>(sourceOffset + copied);
      auto to = static_cast<off_t>(offset + copied);
      return copy_file_range(static_cast<int>(source.handle_), &from, static_cast<int>(handle_), &to, count - copied,
                             0);
    });
    if (done < 0) return LastError();
    if (done == 0) break;
    copied += done;
  }
  return FileError::Ok;
}

bool File::CopiesItself() const {
  // Not in every system's headers yet.
  constexpr uint32_t kBcachefsMagic = 0xCA451A4E;
  constexpr uint32_t kZfsMagic = 0x2FC12FC1;
  constexpr uint32_t kCopyingFileSystems[] = {BTRFS_SUPER_MAGIC, XFS_SUPER_MAGIC,  OCFS2_SUPER_MAGIC,
                                              kBcachefsMagic,    kZfsMagic,        NFS_SUPER_MAGIC,
                                              CIFS_SUPER_MAGIC,  SMB2_SUPER_MAGIC, CEPH_SUPER_MAGIC};
  struct statfs system {};
  if (fstatfs(static_cast<int>(handle_), &system) != 0) return false;
  return std::ranges::find(kCopyingFileSystems, static_cast<uint32_t>(system.f_type)) != std::end(kCopyingFileSystems);
}

bool File::LiesInMemory() const {
  struct statfs system {};
  return fstatfs(static_cast<int>(handle_), &system) == 0 && static_cast<uint32_t>(system.f_type) == TMPFS_MAGIC;
}

FileError File::GetInformation(FileInformation& information) {
  return Examine(static_cast<int>(handle_), "", AT_EMPTY_PATH, information);
}

FileError File::GetVersion(FileVersion& version) const {
  struct stat status {};
  KO_TRY(Check(fstat(static_cast<int>(handle_), &status)));
  version = VersionOf(status);
  return FileError::Ok;
}

FileError File::GetIdentity(FileIdentity& identity) const {
  return IdentityAt(static_cast<int>(handle_), "", AT_EMPTY_PATH, identity);
}

FileError File::SetSize(uint64_t size) {
  return Check(Uninterrupted([&] { return ftruncate(static_cast<int>(handle_), static_cast<off_t>(size)); }));
}

FileError File::ZeroRange(uint64_t offset, uint64_t count) {
  const bool punched = fallocate(static_cast<int>(handle_), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE,
                                 static_cast<off_t>(offset), static_cast<off_t>(count)) == 0;
  return punched ? FileError::Ok : WriteZeros(offset, count);
}

FileError File::HoldRoom(uint64_t offset, uint64_t count) {
  if (count == 0) return FileError::Ok;
  const int held = Uninterrupted([&] {
    return fallocate(static_cast<int>(handle_), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
                     static_cast<off_t>(count));
  });
  // Not every file system can.
  if (held != 0 && (errno == EOPNOTSUPP || errno == ENOSYS)) return FileError::Ok;
  return Check(held);
}

// Every file is, where its file system allows.
void File::MakeSparse() {}

FileError File::Commit() {
  return Check(Uninterrupted([&] { return fdatasync(static_cast<int>(handle_)); }));
}

FilePageTaker::~FilePageTaker() { LetGo(); }

void FilePageTaker::LetGo() {
  if (view_) munmap(std::exchange(view_, nullptr), kViewSize);
}

bool FilePageTaker::Take(uint64_t offset, uint64_t count) {
  if (count == 0) return true;
  static const uint64_t kPage = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  const uint64_t begin = offset / kPage * kPage;
  const uint64_t end = offset + count;
  if (end - begin > kViewSize) return false;
  if (!view_ || begin < viewBegin_ || end > viewBegin_ + kViewSize) {
    LetGo();
    // A view may reach beyond the end of the file, as long as nothing beyond it is touched.
    void* const view = mmap(nullptr, kViewSize, PROT_READ | PROT_WRITE, MAP_SHARED,
                            static_cast<int>(file_.systemHandle()), static_cast<off_t>(begin));
    if (view == MAP_FAILED) return false;
    view_ = static_cast<uint8_t*>(view);
    viewBegin_ = begin;
  }
  uint8_t* const range = view_ + (begin - viewBegin_);
  const size_t length = static_cast<size_t>(end - begin);
  // Linux 5.14 on. Where the file system has no room, the answer is an error, not SIGBUS.
  const bool taken = madvise(range, length, MADV_POPULATE_WRITE) == 0;
  // The pages stay in the file.
  madvise(range, length, MADV_DONTNEED);
  return taken;
}

FileError DosDeleteFile(const HostPath& path) { return Check(unlink(NativePath(path))); }

FileError DosRenameFile(const HostPath& from, const HostPath& to) {
  return Check(rename(NativePath(from), NativePath(to)));
}

FileError DosCreateDirectory(const HostPath& path) {
  const FileError error = Check(mkdir(NativePath(path), ACCESSPERMS));
  return error == FileError::Exists ? FileError::Ok : error;
}

FileError DosDirGetFileInformation(const HostPath& path, HostFindData& entry) {
  entry = {};
  std::string_view trimmed = path.unmarked();
  while (trimmed.ends_with(kHostSeparator)) trimmed.remove_suffix(1);
  entry.name = HostPath(trimmed).FileName();
  return Examine(AT_FDCWD, NativePath(path), 0, entry);
}

FileError DosGetFileIdentity(const HostPath& path, FileIdentity& identity) {
  return IdentityAt(AT_FDCWD, NativePath(path), 0, identity);
}

namespace {

// The entries of a large directory are examined on several threads: each look-up waits on the kernel alone, and takes
// as long as reading a small file. The threads also sort the names, each a run of them that the caller's thread then
// merges, and put the entries in that order. The caller's thread takes part; it does it all when no thread can start.
class SortedListing {
 public:
  // `packed` holds the names of the entries, each ending in a zero, at `starts`.
  SortedListing(int directory, const std::string& packed, const std::vector<size_t>& starts,
                const std::vector<uint8_t>& types)
      : directory_(directory),
        packed_(packed),
        starts_(starts),
        types_(types),
        listed_(starts.size()),
        order_(starts.size()) {
    for (size_t i = 0; i < starts.size(); ++i) order_[i] = {packed.data() + starts[i], i};
  }

  void Run(std::vector<HostFindData>& entries) {
    entries.resize(listed_.size());
    entries_ = entries;
    const size_t wanted = kHelperThreads ? std::clamp<size_t>(listed_.size() / kEntriesPerThread, 1, kMostThreads) : 1;
    runs_ = wanted;
    std::barrier<> step(static_cast<ptrdiff_t>(wanted));
    step_ = &step;
    // Room for all helpers first: a thread still running when the vector is destroyed would end the process.
    std::vector<std::thread> helpers;
    helpers.reserve(wanted - 1);
    while (helpers.size() + 1 < wanted) {
      try {
        helpers.emplace_back([this] { Work(false); });
      } catch (const std::exception&) {
        break;
      }
    }
    for (size_t missing = wanted - 1 - helpers.size(); missing != 0; --missing) step.arrive_and_drop();
    Work(true);
    for (std::thread& helper : helpers) helper.join();
    if (outOfMemory_.load()) throw std::bad_alloc();
  }

 private:
  struct Named {
    std::string_view name;
    size_t index;
  };

  static constexpr size_t kEntriesPerThread = 1024;
  static constexpr size_t kMostThreads = 8;
  static constexpr size_t kBatch = 64;

  // Each thread examines, sorts and places what it takes next, waiting for the others between the steps; the caller's
  // thread merges the sorted runs in between.
  void Work(bool caller) {
    ForEachBatch(examined_, [this](size_t i) { ExamineEntry(i); });
    for (size_t run; (run = sortedRuns_.fetch_add(1, std::memory_order_relaxed)) < runs_;) {
      std::ranges::sort(RunOf(run), {}, &Named::name);
    }
    step_->arrive_and_wait();
    if (caller) Merge();
    step_->arrive_and_wait();
    try {
      ForEachBatch(placed_, [this](size_t i) { Place(i); });
    } catch (const std::bad_alloc&) {
      outOfMemory_.store(true);
    }
  }

  template <class Step>
  void ForEachBatch(std::atomic<size_t>& next, Step step) {
    for (size_t start; (start = next.fetch_add(kBatch, std::memory_order_relaxed)) < listed_.size();) {
      for (size_t i = start; i < std::min(start + kBatch, listed_.size()); ++i) step(i);
    }
  }

  // The directory and its parent are listed, as on every system, but nobody asks for their times. The names are taken
  // from where they were listed: the runs are sorted meanwhile.
  void ExamineEntry(size_t i) {
    const char* const name = packed_.data() + starts_[i];
    if (std::string_view(name) == "." || std::string_view(name) == "..") {
      listed_[i].attributes = FileAttributes::Directory;
    } else {
      listed_[i].error = Examine(directory_, name, 0, listed_[i]);
      listed_[i].isLink = IsLink(name, types_[i]);
    }
  }

  // Most file systems say so in the listing.
  bool IsLink(const char* name, uint8_t type) const {
    struct stat status {};
    if (type != DT_UNKNOWN) return type == DT_LNK;
    return fstatat(directory_, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode);
  }

  std::span<Named> RunOf(size_t run) {
    const size_t count = order_.size();
    return std::span(order_).subspan(count * run / runs_, count * (run + 1) / runs_ - count * run / runs_);
  }

  void Merge() {
    for (size_t width = 1; width < runs_; width *= 2) {
      for (size_t first = 0; first + width < runs_; first += 2 * width) {
        const auto begin = RunOf(first).begin();
        const auto middle = RunOf(first + width).begin();
        const auto end = RunOf(std::min(first + 2 * width, runs_) - 1).end();
        std::inplace_merge(begin, middle, end, [](const Named& a, const Named& b) { return a.name < b.name; });
      }
    }
  }

  void Place(size_t i) {
    HostFindData& entry = entries_[i];
    entry = std::move(listed_[order_[i].index]);
    entry.name = order_[i].name;
  }

  int directory_;
  const std::string& packed_;
  const std::vector<size_t>& starts_;
  const std::vector<uint8_t>& types_;  // as the listing gave them, DT_...
  std::vector<HostFindData> listed_;   // in the order of the listing
  std::vector<Named> order_;           // examined in the order of the listing, then sorted
  std::span<HostFindData> entries_;
  size_t runs_ = 1;
  std::barrier<>* step_ = nullptr;
  std::atomic<size_t> examined_{0};
  std::atomic<size_t> sortedRuns_{0};
  std::atomic<size_t> placed_{0};
  std::atomic<bool> outOfMemory_{false};
};

}  // namespace

FileError DosDirList(const HostPath& directory, std::vector<HostFindData>& entries) {
  entries.clear();
  DIR* stream = opendir(NativePath(directory));
  if (!stream) return LastError();
  const ScopeExit closeStream([&] { closedir(stream); });
  // The names lie one after the other, each ending in a zero, which keeps them close together for sorting.
  std::string packed;
  std::vector<size_t> starts;
  std::vector<uint8_t> types;
  for (;;) {
    errno = 0;
    const dirent* found = readdir(stream);
    if (!found) break;
    starts.push_back(packed.size());
    types.push_back(found->d_type);
    packed.append(found->d_name).push_back('\0');
  }
  if (errno != 0) return LastError();
  SortedListing(dirfd(stream), packed, starts, types).Run(entries);
  return FileError::Ok;
}

// ThreadSanitizer keeps one table of descriptors for the process: a number that two threads' own tables both give out
// would look to it like one file that both use without a lock.
#if defined(__SANITIZE_THREAD__)
constexpr bool kSanitizedThreads = true;
#else
constexpr bool kSanitizedThreads = false;
#endif

// Closing all above the standard streams as the table is unshared copies none of those descriptors, so that this thread
// keeps no file of the others open. An older kernel that cannot leaves the table shared.
void UseOwnFileTable() {
  if (kSanitizedThreads) return;
  constexpr unsigned kFirstAfterStandardStreams = STDERR_FILENO + 1;
  Ignore(Check(close_range(kFirstAfterStandardStreams, ~0U, CLOSE_RANGE_UNSHARE)));
}

bool IsFixedDisk512(const HostPath& /*path*/) { return true; }

HostPath CsGetTempPath() {
  const char* directory = secure_getenv("TMPDIR");
  return HostPath(directory && *directory ? directory : "/tmp").Join("");
}

}  // namespace ko
