// The state of one enumeration of a directory. It survives changes to the tree: it steps over an entry that leaves
// the directory, and it ends when the directory itself is moved or deleted.
#pragma once

#include <kodeon/volume.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "base/list.h"
#include "base/result.h"
#include "platform/host_path.h"

namespace ko {

class DirEntry;
class Directory;

// Without "WithInfo" a record holds only the name and the directory attribute.
enum class DirDetail : uint32_t {
  All = KO_DIR_ALL_NAMES,
  AllWithInfo = KO_DIR_ALL_INFO,
  Files = KO_DIR_FILE_NAMES,
  FilesWithInfo = KO_DIR_FILE_INFO,
  Directories = KO_DIR_DIRECTORY_NAMES,
  DirectoriesWithInfo = KO_DIR_DIRECTORY_INFO,
};

class KoFindContext : public ListLink<> {
 public:
  // Stands before the first child of `directory`. An empty pattern matches every name.
  void FindFirst(Directory& directory, std::u16string_view pattern, DirDetail detail);
  // Fills the record with the next match; ObjectNotFound at the end. Asking for the source path implies full
  // information.
  ResultCode FindNext(HostPath* sourcePath);
  void Reset();

  const koFindDataW& record() const { return record_; }

 private:
  friend class Directory;

  ResultCode MatchFind(const DirEntry& entry, HostPath* sourcePath);
  void Step();

  koFindDataW record_{};
  std::u16string pattern_;
  DirDetail detail_ = DirDetail::All;
  DirEntry* current_ = nullptr;
};

}  // namespace ko
