// A container is the contents of one file: an item of the data zone that streams a host file when it is written, or
// that stands for data already on the medium. The file's VolDirEntry owns it.
#pragma once

#include <kodeon/volume.h>

#include <cstdint>
#include <memory>

#include "engine/zone_data.h"
#include "volume/file_set_mask.h"
#include "volume/source_record.h"

namespace ko {

// What the layout can address.
inline constexpr uint64_t kMaxContainerSize = (uint64_t{1} << 40) - 1;

// BadParameter, with a message that names the source, when one of the file sets cannot describe a file of that size.
ResultCode CheckFileSize(uint64_t size, FileSetMask fileSets, const HostPath& source);

class DataContainer : public FsVolumeZoneData {
 public:
  explicit DataContainer(TempFile& records);
  ~DataContainer() override;

  // Once, before anything else: the source with its attributes, times and size. Recorded data have no path.
  ResultCode SetInfo(const HostPath& path, const koObjectInfo& info);
  // `path` may be null.
  ResultCode GetInfo(koObjectInfo& info, HostPath* path) const;

  virtual bool IsCompound() const { return false; }
  bool GetSourceFile(HostPath& path) const override;
  virtual ResultCode AppendFile(const HostPath& path, const koObjectInfo& info);

 protected:
  ResultCode Write(Window window) final;
  virtual ResultCode WriteFiles(Window window);

  static SourceErrors ErrorsOf(const koObjectInfo& source);
  const SourceRecord& source() const { return source_; }

 private:
  SourceRecord source_;
};

}  // namespace ko
