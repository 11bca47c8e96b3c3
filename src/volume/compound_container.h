// The contents of a compound file: several host files, one after the other without padding.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "volume/data_container.h"

namespace ko {

class DataCompContainer final : public DataContainer {
 public:
  explicit DataCompContainer(TempFile& records) : DataContainer(records), records_(records) {}

  bool IsCompound() const override { return true; }
  ResultCode AppendFile(const HostPath& path, const koObjectInfo& info) override;

 private:
  // A host file behind the first, which is the container's own source.
  struct DccFile {
    DccFile(TempFile& records, uint64_t partSize) : source(records), size(partSize) {}

    SourceRecord source;
    uint64_t size;
  };
  class Stream;

  ResultCode WriteFiles(Window window) override;

  TempFile& records_;
  std::vector<std::unique_ptr<DccFile>> parts_;
};

}  // namespace ko
