// What a directory entry needs of the volume object that it names. The volume model implements it.
#pragma once

#include <kodeon/volume.h>

#include "base/result.h"
#include "platform/host_path.h"

namespace ko {

class DirEntry;
class FsVolumeZoneData;

// Where the times of a file come from.
enum class FileTimeMode : uint32_t {
  SourceWriteTime = KO_FILE_TIMES_SOURCE_WRITE,
  VolumeTime = KO_FILE_TIMES_VOLUME,
  SourceTimes = KO_FILE_TIMES_SOURCE_ALL,
  GivenTime = KO_FILE_TIMES_GIVEN,
};

class VolumeObject {
 public:
  // Adds to `info` the attributes of the object's source and those of its times that `mode` asks for, and stores its
  // path in `sourcePath` unless that is null. An object without a source changes nothing.
  virtual ResultCode CompleteObjectInfo(FileTimeMode mode, koObjectInfo& info, HostPath* sourcePath) const = 0;

  // What carries the contents of a file; null for a directory and for a file without contents.
  virtual FsVolumeZoneData* contents() const = 0;

  // `entry` is being destroyed: only its address and its file set are still good. The object may delete itself.
  virtual void Detach(DirEntry& entry) = 0;

 protected:
  ~VolumeObject() = default;
};

}  // namespace ko
