/*
 * Enumerates the children of a directory that fit a kind and a pattern, one record per call.
 * FindFirst enters the context in the directory's list of finds, through which the directory can
 * reach it when children change, and sets the position. FindNext then tests entries from there
 * until one matches. Without a FindFirst, or after Reset, there is no position and FindNext
 * answers ObjectNotFound.
 */
#include "filesys/find_context.h"

#include "base/numbers.h"
#include "filesys/directory.h"
#include "runtime/names.h"

namespace ko {
namespace {

bool Lists(DirDetail detail, const DirEntry& entry) {
  if (IsOneOf(detail, DirDetail::All, DirDetail::AllWithInfo)) return true;
  return entry.IsDirectory() ? IsOneOf(detail, DirDetail::Directories, DirDetail::DirectoriesWithInfo)
                             : IsOneOf(detail, DirDetail::Files, DirDetail::FilesWithInfo);
}

bool WantsInfo(DirDetail detail) {
  return IsOneOf(detail, DirDetail::AllWithInfo, DirDetail::FilesWithInfo, DirDetail::DirectoriesWithInfo);
}

void CopyInfo(const koObjectInfo& info, koFindDataW& record) {
  record.dwFileAttributes = info.Attributes;
  record.ftCreationTime = info.CreationTime;
  record.ftLastAccessTime = info.LastAccessTime;
  record.ftLastWriteTime = info.LastWriteTime;
  // A size of 5 GiB, 0x140000000, becomes 1 here and 0x40000000 in the low half.
  record.nFileSizeHigh = static_cast<uint32_t>(info.Size >> 32);
  record.nFileSizeLow = static_cast<uint32_t>(info.Size);
}

}  // namespace

void KoFindContext::FindFirst(Directory& directory, std::u16string_view pattern, DirDetail detail) {
  // Takes the context out of the list of an earlier directory before it is linked into the new
  // one.
  Reset();
  pattern_ = pattern;
  // Names are folded by the same setting in MatchFind, so both sides of the comparison have the
  // same form.
  directory.entry().fileSet().FoldCase(pattern_);
  detail_ = detail;
  directory.finds_.PushBack(*this);
  current_ = directory.children().First();
}

ResultCode KoFindContext::FindNext(HostPath* sourcePath) {
  record_ = {};
  if (sourcePath) *sourcePath = {};
  while (current_) {
    const ResultCode result = MatchFind(*current_, sourcePath);
    // Returns before the step, so that the next call tries the same entry again.
    if (Failed(result) && result != ResultCode::ObjectNotFound) return result;
    // Moves on before a match is reported, so the position no longer rests on an entry that the
    // caller may now delete or move.
    Step();
    if (!Failed(result)) return result;
  }
  return ResultCode::ObjectNotFound;
}

void KoFindContext::Reset() {
  Unlink();
  record_ = {};
  pattern_.clear();
  detail_ = DirDetail::All;
  current_ = nullptr;
}

// Touches the record only when the entry matches.
ResultCode KoFindContext::MatchFind(const DirEntry& entry, HostPath* sourcePath) {
  if (!Lists(detail_, entry)) return ResultCode::ObjectNotFound;
  EntryName name;
  KO_TRY(entry.GetName(name));
  if (!pattern_.empty()) {
    // Folds a copy, because the record gets the name as it is spelled.
    EntryName folded = name;
    entry.fileSet().FoldCase(folded);
    if (!MatchWildcardW(folded.view(), pattern_)) return ResultCode::ObjectNotFound;
  }

  if (sourcePath || WantsInfo(detail_)) {
    koObjectInfo info;
    KO_TRY(entry.GetObjectInfo(info, sourcePath));
    CopyInfo(info, record_);
  } else if (entry.IsDirectory()) {
    record_.dwFileAttributes = KO_OBJECT_DIRECTORY;
  }
  // Copies no terminator; the name ends at the zeros with which FindNext cleared the record.
  std::copy(name.begin(), name.end(), record_.cFileName);
  return ResultCode::Ok;
}

void KoFindContext::Step() { current_ = current_->parent()->children().Next(*current_); }

}  // namespace ko
