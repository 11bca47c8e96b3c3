// Reads a recorded ISO 9660 or Joliet hierarchy back: its descriptor, then its directories record by record. It takes
// files of one extent, without interleaving or extended attributes. What it refuses is reported and answered with
// BadStructure.
#pragma once

#include <kodeon/volume.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "base/bytes.h"
#include "filesys/file_set.h"
#include "filesys/iso/structures.h"
#include "filesys/session_source.h"

namespace ko {

// Lists one directory.
class IsoDirImport {
 public:
  // `end` is the first block behind the volume.
  IsoDirImport(const SessionSource& source, FileSetType type, uint64_t end, const koObjectInfo& directory);

  // The identifier comes without its version. ObjectNotFound at the end, Medium when the directory could not be read
  // to its end.
  ResultCode ReadEntry(Window window, ObjectId& id, koObjectInfo& info);

 private:
  ResultCode TakeRecord(Window window, DirectoryRecord& record, Bytes& identifier);
  void Refill(Window window);
  Bytes unread() const { return Bytes(buffer_).subspan(position_); }

  SessionSource source_;
  FileSetType type_;
  uint64_t end_;
  uint32_t nextBlock_;
  uint64_t left_;          // bytes of the directory not yet in the buffer
  bool cutShort_ = false;  // a block could not be read
  ByteVector buffer_;
  size_t position_ = 0;
};

class IsoVolumeImport {
 public:
  explicit IsoVolumeImport(const SessionSource& source) : source_(source) {}

  // Finds and checks the descriptor of the primary or the Joliet hierarchy.
  ResultCode Create(Window window, FileSetType type);

  // Null when reading from a device.
  FsVolumeZone* GetZone() const { return source_.zone(); }
  // Null unless Create has succeeded.
  const IsoDescriptorRecord* descriptor() const { return descriptor_ ? &*descriptor_ : nullptr; }

  ResultCode GetRootInfo(koObjectInfo& info) const;
  // Each directory can be opened once: one that is listed twice would be imported without end.
  ResultCode OpenDirectory(const koObjectInfo& info, std::unique_ptr<IsoDirImport>& directory);

 private:
  ResultCode FindDescriptor(Window window, IsoDescriptorRecord& found) const;
  bool ClaimExtent(const koObjectInfo& directory);

  SessionSource source_;
  FileSetType type_ = FileSetType::Iso9660;
  uint64_t end_ = 0;  // the first block behind the session and its volume space
  std::optional<IsoDescriptorRecord> descriptor_;
  koObjectInfo rootInfo_{};
  std::map<uint64_t, uint64_t> openedExtents_;  // from the block behind each to its first
};

}  // namespace ko
