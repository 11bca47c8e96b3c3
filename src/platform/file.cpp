#include "platform/file.h"

#include <atomic>
#include <cinttypes>
#include <cstring>
#include <string>
#include <vector>

#include "base/md5.h"
#include "base/numbers.h"
#include "base/scope_exit.h"
#include "platform/os.h"

namespace ko {
namespace {

// Hard to guess is enough: the file is created exclusively.
uint32_t NextTemporaryNumber() {
  constexpr uint64_t kScrambler = 0x9E3779B97F4A7C15;
  static std::atomic<uint64_t> counter;
  const uint64_t seed = CsGetSystemTimeAsFileTime() ^ uint64_t { CsGetCurrentThreadId() } << 32 ^ ++counter << 20;
  return static_cast<uint32_t>(seed * kScrambler >> 40);
}

constexpr std::string_view kDraftStem = "NEW";
constexpr std::string_view kDraftEnd = ".tmp";

// The name of a draft of `target` that has been given one for good: made of the target's name and the draft's identity,
// it is borne by no other file while that draft lives.
std::string KeptDraftName(const HostPath& target, const FileIdentity& identity) {
  // Read back on the same machine only, so the order of its bytes does not matter.
  std::string key(target.FileName());
  key.append(reinterpret_cast<const char*>(&identity), sizeof identity);
  const Md5Digest digest = Md5Buffer(TextBytes(key));
  uint64_t check = 0;
  std::memcpy(&check, digest.data(), sizeof check);
  return Format("%.*s%016" PRIX64 "%.*s", static_cast<int>(kDraftStem.size()), kDraftStem.data(), check,
                static_cast<int>(kDraftEnd.size()), kDraftEnd.data());
}

// Drafts of `target` that a kill left under their kept names. A file is taken for one only when its name is the one
// that its own identity gives.
void RemoveKilledDrafts(const HostPath& target) {
  const size_t nameLength = KeptDraftName(target, {}).size();
  const HostPath directory = target.Directory();
  std::vector<HostFindData> entries;
  if (Failed(DosDirList(directory.empty() ? HostPath(".") : directory, entries))) return;
  for (const HostFindData& entry : entries) {
    const std::string_view name = entry.name;
    if (name.size() != nameLength || !name.starts_with(kDraftStem) || !name.ends_with(kDraftEnd) || entry.isLink ||
        entry.IsDirectory() || Failed(entry.error)) {
      continue;
    }
    const HostPath found = directory.WithSuffix(name);
    FileIdentity identity;
    if (!Failed(DosGetFileIdentity(found, identity)) && KeptDraftName(target, identity) == name) {
      Ignore(DosDeleteFile(found));
    }
  }
}

}  // namespace

FileError CreateUnderNewName(const HostPath& stem, HostPath& path, FunctionRef<FileError()> create) {
  constexpr int kAttempts = 100;
  FileError error = FileError::Exists;
  for (int attempt = 0; attempt < kAttempts && error == FileError::Exists; ++attempt) {
    path = stem.WithSuffix(Format("%06" PRIX32 ".tmp", NextTemporaryNumber()));
    error = create();
  }
  if (Failed(error)) path = {};
  return error;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Ignore(Close());
    handle_ = std::exchange(other.handle_, kClosed);
    position_ = other.position_;
  }
  return *this;
}

FileError File::Open(const HostPath& path, FileAccess access) { return OpenAs(path, access, Disposition::Existing); }
FileError File::Open(const HostPath& path, FileVersion& version) {
  return OpenAs(path, FileAccess::Read, Disposition::Existing, &version);
}
FileError File::CreateNew(const HostPath& path, FileAccess access) { return OpenAs(path, access, Disposition::New); }

FileError File::OpenOrCreate(const HostPath& path, FileAccess access) {
  return OpenAs(path, access, Disposition::OpenOrCreate);
}

FileError File::Create(const HostPath& path, FileAccess access) {
  // Emptied only once it is ours, so that a refused writer destroys nothing.
  KO_TRY(OpenOrCreate(path, access));
  // Never without need: some file systems then write the whole file out when it is closed.
  uint64_t size = 0;
  FileError error = GetSize(size);
  if (!Failed(error) && size != 0) error = SetSize(0);
  if (Failed(error)) Ignore(Close());
  return error;
}

FileError File::CreateTemporary(const HostPath& directory, std::string_view prefix, HostPath& path) {
  return CreateUnderNewName(directory.Join(prefix), path,
                            [&] { return OpenAs(path, FileAccess::ReadWrite, Disposition::Temporary); });
}

FileError File::Read(MutableBytes buffer, size_t& count) {
  KO_TRY(ReadAt(position_, buffer, count));
  position_ += count;
  return FileError::Ok;
}

FileError File::Write(Bytes bytes) {
  KO_TRY(WriteAt(position_, bytes));
  position_ += bytes.size();
  return FileError::Ok;
}

FileError File::GetSize(uint64_t& size) {
  FileInformation information;
  KO_TRY(GetInformation(information));
  size = information.size;
  return FileError::Ok;
}

FileError File::WriteZeros(uint64_t offset, uint64_t count) {
  const ByteVector zeros(std::min<uint64_t>(count, 256 * kKiB));
  for (uint64_t done = 0; done < count; done += zeros.size()) {
    KO_TRY(WriteAt(offset + done, Slice(Bytes(zeros), 0, count - done)));
  }
  return FileError::Ok;
}

FileError Draft::Create(const HostPath& target) {
  Ignore(Discard());
  // Moving into place would succeed where writing is forbidden.
  if (const FileError error = file_.Open(target, FileAccess::ReadWrite); error != FileError::NotFound) KO_TRY(error);
  Ignore(file_.Close());
  target_ = target;
  return CreateUnderNewName(target.Directory().WithSuffix("NEW"), name_,
                            [&] { return file_.CreateDraft(name_, vanishes_); });
}

FileError Draft::Publish() {
  ScopeExit discard([&] { Ignore(Discard()); });
  KO_TRY(file_.Commit());
  if (vanishes_) {
    FileIdentity identity;
    KO_TRY(file_.GetIdentity(identity));
    const HostPath kept = target_.Directory().WithSuffix(KeptDraftName(target_, identity));
    KO_TRY(file_.KeepDraft(kept));
    name_ = kept;
    vanishes_ = false;
  }
  KO_TRY(file_.Close());
  KO_TRY(DosRenameFile(name_, target_));
  name_ = {};
  // Only now: a draft that a kill left may be the one whole copy of a newer file, until this one is in place.
  RemoveKilledDrafts(target_);
  return FileError::Ok;
}

FileError Draft::Discard() {
  Ignore(file_.Close());
  const FileError error = vanishes_ || name_.empty() ? FileError::Ok : DosDeleteFile(name_);
  name_ = {};
  vanishes_ = false;
  return error;
}

FileError WriteWholeFile(const HostPath& path, FunctionRef<FileError(File&)> write) {
  Draft draft;
  KO_TRY(draft.Create(path));
  KO_TRY(write(draft.file()));
  return draft.Publish();
}

}  // namespace ko
