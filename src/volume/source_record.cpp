#include "volume/source_record.h"

#include <string>

#include "base/bytes.h"
#include "base/file_time.h"
#include "runtime/report.h"

namespace ko {
namespace {

// The path follows it.
struct ContainerSourceRecord {
  uint32_t attributes;
  KoFileTime creationTime;
  KoFileTime lastAccessTime;
  KoFileTime lastWriteTime;
};

}  // namespace

koObjectInfo DescribeSource(const FileInformation& source) {
  using enum FileAttributes;
  koObjectInfo info{};
  info.StructLength = sizeof(info);
  info.Attributes = Raw(source.attributes & (ReadOnly | Hidden | System | Directory | Archive | Offline));
  info.CreationTime = ToKoFileTime(source.creationTime);
  info.LastAccessTime = ToKoFileTime(source.lastAccessTime);
  info.LastWriteTime = ToKoFileTime(source.lastWriteTime);
  info.Size = source.size;
  return info;
}

SourceRecord::~SourceRecord() {
  if (IsStored()) Ignore(records_.FreeVariableRecord(offset_, length_));
}

ResultCode SourceRecord::Store(const HostPath& path, const koObjectInfo& info) {
  const ContainerSourceRecord record{info.Attributes, info.CreationTime, info.LastAccessTime, info.LastWriteTime};
  const auto length = static_cast<uint32_t>(sizeof(record) + path.text().size());
  KO_TRY(records_.AllocVariableRecord(length, offset_));
  length_ = length;
  KO_TRY(records_.WriteVariableRecord(offset_, AsBytes(record)));
  if (path.text().empty()) return ResultCode::Ok;
  return records_.WriteVariableRecord(offset_ + sizeof(record), TextBytes(path.text()));
}

ResultCode SourceRecord::Load(koObjectInfo& info, HostPath* path) const {
  if (!IsStored())
    return ReportInternalError("Addressed container has not been initialised in DataContainer::GetInfo()");

  ContainerSourceRecord record{};
  KO_TRY(records_.ReadVariableRecord(offset_, AsMutableBytes(record)));
  info.Attributes = record.attributes;
  info.CreationTime = record.creationTime;
  info.LastAccessTime = record.lastAccessTime;
  info.LastWriteTime = record.lastWriteTime;
  if (!path) return ResultCode::Ok;

  ByteVector text(length_ - sizeof(record));
  if (!text.empty()) KO_TRY(records_.ReadVariableRecord(offset_ + sizeof(record), text));
  *path = HostPath(AsText(text));
  return ResultCode::Ok;
}

}  // namespace ko
