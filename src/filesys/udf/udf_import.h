// Reads a recorded UDF volume back: its descriptors, then its directories entry by entry. It takes volumes with
// physical partitions and at most one metadata partition whose files each lie in one piece. What it refuses is reported
// and answered with BadStructure, or with UnsupportedMedium for a kind of partition.
#pragma once

#include <kodeon/volume.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "filesys/object_id.h"
#include "filesys/session_source.h"
#include "filesys/udf/descriptors.h"
#include "filesys/udf/volume_reader.h"

namespace ko {

// Lists one directory. It must not outlive its importer.
class UdfDirImport {
 public:
  // `path` names the directory in messages.
  UdfDirImport(const UdfVolumeReader& reader, UdfAdList extents, std::u16string path)
      : reader_(reader), extents_(std::move(extents)), path_(std::move(path)) {}

  // ObjectNotFound at the end, Medium when the directory could not be read to its end, BadStructure where the entries
  // are damaged or one is missing. `extents` is what UdfVolumeImport::OpenDirectory needs. An empty file starts at
  // sector 0.
  ResultCode ReadEntry(Window window, ObjectId& id, koObjectInfo& info, UdfAdList& extents);

 private:
  ResultCode TakeDescriptor(Window window, FileIdentifierDescriptor& descriptor, ObjectId& id);
  ResultCode TakeEnd(Window window);
  void Refill(Window window);
  ResultCode ReadNextBlock(Window window);

  const UdfVolumeReader& reader_;
  UdfAdList extents_;  // they shrink as they are read
  std::u16string path_;
  size_t extent_ = 0;      // the first that is not used up
  bool cutShort_ = false;  // a block could not be read
  ByteVector buffer_;
  size_t position_ = 0;
};

// The descriptors that a volume must have.
struct UdfImportedDescriptors {
  UdfPrimaryVolumeDescriptor primary;
  ImplementationUseDescriptor implementationUse;
  std::vector<PartitionDescriptor> partitions;  // one or two
  LogicalVolumeDescriptor logicalVolume;
  IntegrityImplementationUse integrity;
  UdfFileSetDescriptor fileSet;
};

class UdfVolumeImport {
 public:
  explicit UdfVolumeImport(const SessionSource& source) : reader_(source) {}

  // Reads the volume's descriptors and the File Entry of its root.
  ResultCode Create(Window window);

  // Null when reading from a device.
  FsVolumeZone* GetZone() const { return reader_.source().zone(); }
  // Null unless Create has succeeded.
  const UdfImportedDescriptors* descriptors() const { return descriptors_ ? &*descriptors_ : nullptr; }
  bool HasMetadataMirror() const { return reader_.HasMetadataMirror(); }

  ResultCode GetRootInfo(koObjectInfo& info, UdfAdList& extents) const;
  // Each directory can be opened once: one that is listed twice would be imported without end. `path` names it in
  // messages.
  ResultCode OpenDirectory(const koObjectInfo& info, UdfAdList extents, std::unique_ptr<UdfDirImport>& directory,
                           std::u16string path = u"\\");

 private:
  ResultCode ReadIntegrity(Window window, UdfImportedDescriptors& found) const;
  ResultCode ReadFileSet(Window window, UdfImportedDescriptors& found) const;

  UdfVolumeReader reader_;
  std::optional<UdfImportedDescriptors> descriptors_;
  koObjectInfo rootInfo_{};
  UdfAdList rootExtents_;
  std::set<uint32_t> openedDirectories_;  // by first sector
};

}  // namespace ko
