/*
 * Carries out the File operations and the path-based calls on top of Win32. OpenAs or CreateDraft
 * puts a system handle into handle_, and the other File methods work on it until Close; reads and
 * writes carry their own offset instead of relying on a current position. Failures become a
 * FileError through Check and LastError, which read the thread's last error code and so have to
 * run before another system call can replace it. A draft is made by CreateDraft, filled, and given
 * its lasting name by KeepDraft. Look-ups and listings by path build their entries with EntryOf,
 * so both treat links alike.
 */
#include "platform/file.h"

#include "base/numbers.h"
#include "base/scope_exit.h"
#include "platform/win32.h"
// After windows.h, which it needs.
#include <winioctl.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace ko {
namespace {

// ReadFile and WriteFile take a 32-bit length, so a larger size_t would be cut short: exactly 4
// GiB would become 0. With this limit, 150 MiB go as 64, 64 and 22 MiB if each transfer completes.
constexpr size_t kLargestTransfer = 64 * kMiB;

// Several codes share one answer: a missing folder, an unknown drive and a malformed name are all
// NotFound, and a sharing violation is AccessDenied. NoMoreFiles is how DosDirList recognizes the
// normal end of a search. ERROR_HANDLE_EOF has no case, so ReadAtLeast must deal with it before it
// calls this.
FileError LastError() {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return FileError::NotFound;
    case ERROR_DIRECTORY: return FileError::NotADirectory;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return FileError::AccessDenied;
    case ERROR_OPERATION_ABORTED: return FileError::Interrupted;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_IO_DEVICE:
    case ERROR_NOT_READY: return FileError::Io;
    case ERROR_INVALID_HANDLE: return FileError::BadHandle;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return FileError::NoMemory;
    case ERROR_NOACCESS: return FileError::BadAddress;
    case ERROR_BUSY: return FileError::Busy;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return FileError::Exists;
    case ERROR_INVALID_PARAMETER:
    case ERROR_NEGATIVE_SEEK: return FileError::BadArgument;
    case ERROR_TOO_MANY_OPEN_FILES: return FileError::TooManyOpenFiles;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE: return FileError::DiskFull;
    case ERROR_WRITE_PROTECT: return FileError::ReadOnly;
    case ERROR_NO_MORE_FILES: return FileError::NoMoreFiles;
    case ERROR_FILENAME_EXCED_RANGE: return FileError::NameTooLong;
    default: return FileError::Other;
  }
}

FileError Check(BOOL succeeded) { return succeeded ? FileError::Ok : LastError(); }

HANDLE Native(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Paths beyond MAX_PATH need the extended form, which must be absolute.
std::u16string NativePath(const HostPath& path) {
  // Example: `\\server\share\x` loses its first backslash and becomes `\\?\UNC\server\share\x`,
  // while `C:\x` becomes `\\?\C:\x`.
  constexpr std::u16string_view kExtended = u"\\\\?\\";
  std::u16string text = path.ToUtf16();
  // MAX_PATH is 260, so paths of up to 247 characters pass unchanged. The margin of 12 matters for
  // folders, which CreateDirectoryW limits to 248 characters in the plain form.
  if (text.size() < MAX_PATH - 12 || text.starts_with(kExtended)) return text;

  wchar_t full[4 * kHostPathSize];
  const DWORD length = GetFullPathNameW(Wide(text), std::size(full), full, nullptr);
  // A result of at least the buffer's size is the size needed, not a length written. The text is
  // then passed on as it was, and the system call that uses it decides.
  if (length == 0 || length >= std::size(full)) return text;
  const std::u16string absolute(FromWide(full));
  return std::u16string(kExtended) + (absolute.starts_with(u"\\\\") ? u"UNC" + absolute.substr(1) : absolute);
}

// Splits the offset into two 32-bit halves: 0x100000010 gives Offset 0x10 and OffsetHigh 1. The
// handles here are opened without FILE_FLAG_OVERLAPPED, so a call given this record still waits
// until it is done and merely takes its position from it.
OVERLAPPED At(uint64_t offset) {
  OVERLAPPED place{};
  place.Offset = static_cast<DWORD>(offset);
  place.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return place;
}

FileTime FromNative(const FILETIME& time) { return ToFileTime({time.dwLowDateTime, time.dwHighDateTime}); }

// Three records of the system have these fields under the same names.
template <class Record>
FileInformation InformationOf(const Record& record) {
  // The high half is widened before the shift; shifting a 32-bit DWORD by 32 would be undefined.
  return {static_cast<FileAttributes>(record.dwFileAttributes), FromNative(record.ftCreationTime),
          FromNative(record.ftLastAccessTime), FromNative(record.ftLastWriteTime),
          uint64_t{record.nFileSizeHigh} << 32 | record.nFileSizeLow};
}

// What the system knows of the file or folder that `path` leads to, links followed.
FileError ExamineTarget(const HostPath& path, BY_HANDLE_FILE_INFORMATION& record) {
  // Asking for attributes alone and sharing everything lets this succeed while others have the
  // file open. FILE_FLAG_BACKUP_SEMANTICS is what allows a folder to be opened, and leaving out
  // FILE_FLAG_OPEN_REPARSE_POINT is what makes the system follow links.
  HANDLE target =
      CreateFileW(Wide(NativePath(path)), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (target == INVALID_HANDLE_VALUE) return LastError();
  const ScopeExit closeTarget([&] { CloseHandle(target); });
  // The result, error code included, is worked out before closeTarget runs, so CloseHandle cannot
  // disturb it.
  return Check(GetFileInformationByHandle(target, &record));
}

// A link's directory entry describes the link; its size and times must be those of what it leads to.
FileError FollowLink(const HostPath& path, FileInformation& information) {
  BY_HANDLE_FILE_INFORMATION record;
  // On failure `information` stays untouched, so the entry of a link that leads nowhere keeps the
  // link's own data beside the error that EntryOf stores.
  KO_TRY(ExamineTarget(path, record));
  information = InformationOf(record);
  return FileError::Ok;
}

HostFindData EntryOf(const WIN32_FIND_DATAW& found, const HostPath& directory) {
  const auto encode = [&](const wchar_t* name) {
    // Names take the encoding of the directory's path, so that joining the two yields one
    // consistent path.
    return directory.IsUtf8() ? ConvertUtf16ToUtf8(FromWide(name)) : ko_wctmb(FromWide(name));
  };
  HostFindData entry{InformationOf(found), encode(found.cFileName), encode(found.cAlternateFileName)};
  const bool reparsed = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  // dwReserved0 holds the reparse tag just when the reparse attribute is set, hence the test of
  // `reparsed` first. Symbolic links are followed; a mount point counts as a link below but keeps
  // the times of its own entry.
  if (reparsed && found.dwReserved0 == IO_REPARSE_TAG_SYMLINK) {
    entry.error = FollowLink(directory.Join(entry.name), entry);
  }
  entry.isLink =
      reparsed && (found.dwReserved0 == IO_REPARSE_TAG_SYMLINK || found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
  return entry;
}

// Closes a handle that the system opened on something other than a file on a disk: a device, a pipe, a console.
FileError KeepIfOnDisk(HANDLE file) {
  // CreateFileW also succeeds on names such as NUL or CON. Since the handle is closed on refusal,
  // callers can return the error without closing it themselves.
  if (GetFileType(file) == FILE_TYPE_DISK) return FileError::Ok;
  CloseHandle(file);
  return FileError::NotAFile;
}

// A file marked for deletion is deleted when its last handle closes, also when the process is killed.
FileError MarkForDeletion(HANDLE file, bool deleted) {
  // The handle needs the DELETE right. The mark can be taken back, unlike
  // FILE_FLAG_DELETE_ON_CLOSE, which is why drafts use it and temporary files use the flag.
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = deleted ? TRUE : FALSE;
  return Check(SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition));
}

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& record) {
  // Hard links to one file give equal identities, as the index belongs to the file and not to its
  // name.
  return {record.dwVolumeSerialNumber, uint64_t{record.nFileIndexHigh} << 32 | record.nFileIndexLow};
}

// Moves an open file to `path`, which must not exist; the handle needs the right to delete.
FileError RenameOpenFile(HANDLE file, const HostPath& path) {
  wchar_t full[4 * kHostPathSize];
  const DWORD length = GetFullPathNameW(Wide(path.ToUtf16()), std::size(full), full, nullptr);
  if (length == 0 || length >= std::size(full)) return FileError::NameTooLong;
  // The name follows the fixed part of the record directly, so the buffer is sized for both, with
  // one more character for the closing zero. FileNameLength below counts bytes and leaves that
  // zero out: 10 characters give 20.
  std::vector<uint8_t> record(offsetof(FILE_RENAME_INFO, FileName) + (length + 1) * sizeof(wchar_t));
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(record.data());
  rename->ReplaceIfExists = FALSE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = length * sizeof(wchar_t);
  std::copy_n(full, length + 1, rename->FileName);
  return Check(SetFileInformationByHandle(file, FileRenameInfo, rename, static_cast<DWORD>(record.size())));
}

}  // namespace

FileError File::OpenAs(const HostPath& path, FileAccess access, Disposition disposition, FileVersion* version) {
  Ignore(Close());
  const DWORD rights = access == FileAccess::Read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  // Without FILE_SHARE_WRITE, a sole writer is refused while another handle can write, and later
  // writers are refused while it is open; both see AccessDenied. No mode shares deletion, so
  // others cannot delete or rename the file meanwhile.
  const DWORD sharing = access == FileAccess::SoleWriter ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE;
  const DWORD creation = disposition == Disposition::Existing       ? OPEN_EXISTING
                         : disposition == Disposition::OpenOrCreate ? OPEN_ALWAYS
                                                                    : CREATE_NEW;
  // The system deletes a temporary file when its last handle closes, also when the process is killed.
  const DWORD attributes = disposition == Disposition::Temporary ? FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE
                                                                 : FILE_ATTRIBUTE_NORMAL;

  HANDLE file = CreateFileW(Wide(NativePath(path)), rights, sharing, nullptr, creation, attributes, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  KO_TRY(KeepIfOnDisk(file));
  handle_ = reinterpret_cast<intptr_t>(file);
  position_ = 0;
  // GetVersion reads handle_, so the handle must be stored first. If it fails, Close leaves the
  // object closed again.
  if (const FileError error = version ? GetVersion(*version) : FileError::Ok; Failed(error)) {
    Ignore(Close());
    return error;
  }
  return FileError::Ok;
}

// The draft is marked for deletion at once, which takes the right to delete it: the system deletes it when its handle
// closes, also when the process is killed.
FileError File::CreateDraft(const HostPath& path, bool& vanishes) {
  Ignore(Close());
  vanishes = false;
  HANDLE file = CreateFileW(Wide(NativePath(path)), GENERIC_READ | GENERIC_WRITE | DELETE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  KO_TRY(KeepIfOnDisk(file));
  handle_ = reinterpret_cast<intptr_t>(file);
  position_ = 0;
  // A failed mark is not an error: the draft is usable, but `vanishes` stays false to tell the
  // caller that closing will not remove it.
  vanishes = !Failed(MarkForDeletion(file, true));
  return FileError::Ok;
}

// Renamed while it is still marked where the system allows, so that no moment leaves it under the name that it was
// made with, which proves nothing.
FileError File::KeepDraft(const HostPath& path) {
  HANDLE file = Native(handle_);
  // If the name is taken, both attempts fail, as RenameOpenFile does not replace, and the draft is
  // marked again below. The handle stays open whatever the outcome.
  if (!Failed(RenameOpenFile(file, path))) return MarkForDeletion(file, false);
  KO_TRY(MarkForDeletion(file, false));
  const FileError error = RenameOpenFile(file, path);
  if (Failed(error)) Ignore(MarkForDeletion(file, true));
  return error;
}

FileError File::Close() {
  // handle_ is reset before CloseHandle is called, so even a failed close is not tried twice on a
  // number that the system may have given out again.
  return IsOpen() ? Check(CloseHandle(Native(std::exchange(handle_, kClosed)))) : FileError::Ok;
}

// Asks for as much as the buffer holds but stops once `enough` bytes are there, so `count` may
// exceed `enough`. The end of the file is not an error: with `enough` 100 and 50 bytes left, the
// answer is Ok and `count` is 50, which callers must check.
FileError File::ReadAtLeast(uint64_t offset, MutableBytes buffer, size_t enough, size_t& count) {
  for (count = 0; count < enough;) {
    const MutableBytes piece = Slice(buffer, count, kLargestTransfer);
    OVERLAPPED place = At(offset + count);
    DWORD done = 0;
    // With an explicit offset, reading at the end of the file fails with ERROR_HANDLE_EOF instead
    // of succeeding with nothing. `done` is then 0 and the loop ends below.
    if (!ReadFile(Native(handle_), piece.data(), piece.size(), &done, &place) && GetLastError() != ERROR_HANDLE_EOF) {
      return LastError();
    }
    if (done == 0) break;
    count += done;
  }
  return FileError::Ok;
}

FileError File::WriteAt(uint64_t offset, Bytes bytes) {
  while (!bytes.empty()) {
    OVERLAPPED place = At(offset);
    DWORD done = 0;
    KO_TRY(Check(WriteFile(Native(handle_), bytes.data(), std::min(bytes.size(), kLargestTransfer), &done, &place)));
    // A write that succeeds without progress would otherwise repeat forever. After any failure,
    // earlier pieces remain written.
    if (done == 0) return FileError::DiskFull;
    bytes = bytes.subspan(done);
    offset += done;
  }
  return FileError::Ok;
}

// Windows copies files by name; between open ones the caller reads and writes.
FileError File::CopyFrom(const File&, uint64_t, uint64_t, uint64_t, uint64_t& copied) {
  copied = 0;
  return FileError::NotPermitted;
}

bool File::CopiesItself() const { return false; }

bool File::LiesInMemory() const { return false; }

FilePageTaker::~FilePageTaker() = default;

// No view is mapped here, so the destructor and LetGo have nothing to release.
bool FilePageTaker::Take(uint64_t, uint64_t) { return false; }

void FilePageTaker::LetGo() {}

FileError File::GetInformation(FileInformation& information) {
  BY_HANDLE_FILE_INFORMATION record;
  KO_TRY(Check(GetFileInformationByHandle(Native(handle_), &record)));
  information = InformationOf(record);
  return FileError::Ok;
}

FileError File::GetVersion(FileVersion& version) const {
  FILE_BASIC_INFO times{};
  LARGE_INTEGER size{};
  // FILE_BASIC_INFO is used because it has ChangeTime, which moves with changes of metadata too
  // and which BY_HANDLE_FILE_INFORMATION lacks. Both queries come before the first assignment, so
  // a failure leaves `version` as it was.
  KO_TRY(Check(GetFileInformationByHandleEx(Native(handle_), FileBasicInfo, &times, sizeof times)));
  KO_TRY(Check(GetFileSizeEx(Native(handle_), &size)));
  version.size = static_cast<uint64_t>(size.QuadPart);
  version.written = times.LastWriteTime.QuadPart;
  version.changed = times.ChangeTime.QuadPart;
  return FileError::Ok;
}

FileError File::GetIdentity(FileIdentity& identity) const {
  BY_HANDLE_FILE_INFORMATION record;
  KO_TRY(Check(GetFileInformationByHandle(Native(handle_), &record)));
  identity = IdentityOf(record);
  return FileError::Ok;
}

FileError File::SetSize(uint64_t size) {
  // Sets the end directly, without moving the file pointer there first as SetEndOfFile would
  // require.
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  return Check(SetFileInformationByHandle(Native(handle_), FileEndOfFileInfo, &end, sizeof end));
}

FileError File::ZeroRange(uint64_t offset, uint64_t count) {
  FILE_ZERO_DATA_INFORMATION range{};
  range.FileOffset.QuadPart = static_cast<LONGLONG>(offset);
  // The end is exclusive: offset 4096 and count 8192 give 12288. In a sparse file the system can
  // free the range instead of writing it.
  range.BeyondFinalZero.QuadPart = static_cast<LONGLONG>(offset + count);
  DWORD returned = 0;
  const bool done =
      DeviceIoControl(Native(handle_), FSCTL_SET_ZERO_DATA, &range, sizeof range, nullptr, 0, &returned, nullptr);
  return done ? FileError::Ok : WriteZeros(offset, count);
}

// A sparse file's ranges get their room only as they are written.
FileError File::HoldRoom(uint64_t /*offset*/, uint64_t /*count*/) { return FileError::Ok; }

void File::MakeSparse() {
  // DeviceIoControl requires this variable when no OVERLAPPED is given. Its result is dropped
  // because a file that cannot be sparse still works, just with more room taken.
  DWORD returned = 0;
  DeviceIoControl(Native(handle_), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
}

// FlushFileBuffers needs a handle with write access, so a file opened with FileAccess::Read gets
// an error here.
FileError File::Commit() { return Check(FlushFileBuffers(Native(handle_))); }

FileError DosDeleteFile(const HostPath& path) { return Check(DeleteFileW(Wide(NativePath(path)))); }

FileError DosRenameFile(const HostPath& from, const HostPath& to) {
  // Without MOVEFILE_COPY_ALLOWED, a move to another volume fails rather than turning into a copy.
  return Check(MoveFileExW(Wide(NativePath(from)), Wide(NativePath(to)), MOVEFILE_REPLACE_EXISTING));
}

FileError DosCreateDirectory(const HostPath& path) {
  const FileError error = Check(CreateDirectoryW(Wide(NativePath(path)), nullptr));
  return error == FileError::Exists ? FileError::Ok : error;
}

FileError DosDirGetFileInformation(const HostPath& path, HostFindData& entry) {
  // Unlike a search, this takes a root, a share and a trailing separator, and no wildcards.
  std::u16string native = NativePath(path);
  WIN32_FILE_ATTRIBUTE_DATA record;
  KO_TRY(Check(GetFileAttributesExW(Wide(native), GetFileExInfoStandard, &record)));
  entry = {InformationOf(record)};

  // Only a search gives the names.
  while (!native.empty() && IsHostSeparator(native.back())) native.pop_back();
  // `C:\` has been cut to `C:`, which a search would take as the current folder of that drive. A
  // root has no entry of its own, so the name stays empty.
  if (native.ends_with(u':')) return FileError::Ok;
  WIN32_FIND_DATAW found;
  // If the search fails, as for the root of a share, the attributes found above still stand,
  // without a name.
  if (HANDLE search = FindFirstFileW(Wide(native), &found); search != INVALID_HANDLE_VALUE) {
    FindClose(search);
    entry = EntryOf(found, path.Directory());
  }
  return entry.error;
}

FileError DosGetFileIdentity(const HostPath& path, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION record;
  KO_TRY(ExamineTarget(path, record));
  identity = IdentityOf(record);
  return FileError::Ok;
}

FileError DosDirList(const HostPath& directory, std::vector<HostFindData>& entries) {
  entries.clear();
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(Wide(NativePath(directory.Join("*"))), &found);
  // An empty root has not even ".".
  if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND ? FileError::Ok : LastError();
  const ScopeExit closeSearch([&] { FindClose(search); });
  do {
    HostFindData& entry = entries.emplace_back(EntryOf(found, directory));
    // What stands in for a character that the code page lacks may be "a" or even a backslash, and name another file.
    if (directory.Decode(entry.name) != FromWide(found.cFileName)) entry.error = FileError::NotFound;
  } while (FindNextFileW(search, &found));
  // The loop ends when FindNextFileW fails, and nothing runs between that and this check, so the
  // code is still its own.
  if (const FileError error = LastError(); error != FileError::NoMoreFiles) return error;
  std::ranges::sort(entries, {}, &HostFindData::name);
  return FileError::Ok;
}

// Handles belong to the whole process on Windows; there is no table for a single thread to split
// off.
void UseOwnFileTable() {}

bool IsFixedDisk512(const HostPath& path) {
  constexpr DWORD kSectorSize = 512;
  wchar_t root[kHostPathSize];
  // Gives the root with its trailing backslash, the form that the two queries below expect. A
  // failure in any of these calls answers false.
  if (!GetVolumePathNameW(Wide(NativePath(path)), root, kHostPathSize)) return false;
  DWORD sectorsPerCluster = 0, sectorSize = 0, freeClusters = 0, clusters = 0;
  return GetDriveTypeW(root) == DRIVE_FIXED &&
         GetDiskFreeSpaceW(root, &sectorsPerCluster, &sectorSize, &freeClusters, &clusters) &&
         sectorSize == kSectorSize;
}

HostPath CsGetTempPath() {
  wchar_t path[kMaxPath];
  const DWORD length = GetTempPathW(kMaxPath, path);
  // Zero means failure, and a value of kMaxPath or more means that the buffer was too small; both
  // give an empty path.
  return length > 0 && length < kMaxPath ? HostPath(FromWide(path)) : HostPath();
}

}  // namespace ko
