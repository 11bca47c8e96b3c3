// The files of a tree that lie at a fixed place, by that place. Session import asks it which entry of another file
// set describes the same data. It is built by the first search and costs nothing before.
#pragma once

#include <kodeon/volume.h>

#include <cstdint>
#include <memory>

#include "base/result.h"

namespace ko {

class DirEntry;
class Directory;
class FsVolumeZone;

class PlaceIndex {
 public:
  PlaceIndex();
  ~PlaceIndex();

  void NoteAdded(DirEntry& entry);
  // For every other change to the tree; the next search starts afresh.
  void Discard();

  // See Directory::FindEntryByOffset.
  ResultCode Find(Directory& start, const koObjectInfo& info, const FsVolumeZone& zone, uint64_t offset,
                  DirEntry*& found);

 private:
  struct Table;

  std::unique_ptr<Table> table_;
};

}  // namespace ko
