/*
 * Describes host files and parks the description in the volume's temporary record file.
 * DescribeSource() turns what the host reports into a koObjectInfo; Store() writes attributes,
 * times and path as one record, Load() reads them back, and the destructor returns the space. A
 * record is a fixed header with the bytes of the path directly behind it, so its full length is
 * known only once the header has been read.
 */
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
  uint32_t pathLength;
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
  // A file that goes with all its records need not be read for their lengths.
  if (!IsStored() || !records().IsOpen()) return;
  ContainerSourceRecord record{};
  if (Failed(records().ReadVariableRecord(offset_, AsMutableBytes(record)))) return;
  // Must be the length that Store() allocated, header plus path: a path of 20 bytes gives
  // sizeof(record) + 20.
  Ignore(records().FreeVariableRecord(offset_, static_cast<uint32_t>(sizeof(record) + record.pathLength)));
}

ResultCode SourceRecord::Store(const HostPath& path, const koObjectInfo& info) {
  // Keeps the sum of header and path within the 32 bits that AllocVariableRecord() is given.
  if (path.text().size() > UINT32_MAX - sizeof(ContainerSourceRecord)) return ResultCode::NameTooLong;
  const auto pathLength = static_cast<uint32_t>(path.text().size());
  const ContainerSourceRecord record{info.Attributes, pathLength, info.CreationTime, info.LastAccessTime,
                                     info.LastWriteTime};
  uint32_t offset = TempFile::kNoRecord;
  KO_TRY(records().AllocVariableRecord(static_cast<uint32_t>(sizeof(record) + pathLength), offset));
  // Kept before the writes, so that when writing the path fails the destructor still finds the
  // header and frees the space.
  offset_ = offset;
  KO_TRY(records().WriteVariableRecord(offset_, AsBytes(record)));
  if (pathLength == 0) return ResultCode::Ok;
  return records().WriteVariableRecord(offset_ + sizeof(record), TextBytes(path.text()));
}

ResultCode SourceRecord::Load(koObjectInfo& info, HostPath* path) const {
  if (!IsStored())
    return ReportInternalError("Addressed container has not been initialised in DataContainer::GetInfo()");

  ContainerSourceRecord record{};
  KO_TRY(records().ReadVariableRecord(offset_, AsMutableBytes(record)));
  // Size and StructLength stay as the caller left them, since the record holds neither.
  info.Attributes = record.attributes;
  info.CreationTime = record.creationTime;
  info.LastAccessTime = record.lastAccessTime;
  info.LastWriteTime = record.lastWriteTime;
  if (!path) return ResultCode::Ok;

  ByteVector text(record.pathLength);
  if (!text.empty()) KO_TRY(records().ReadVariableRecord(offset_ + sizeof(record), text));
  *path = HostPath(AsText(text));
  return ResultCode::Ok;
}

}  // namespace ko
