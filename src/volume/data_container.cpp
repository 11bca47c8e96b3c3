/*
 * Keeps where the contents of one file come from and streams them when the volume is written.
 * SetInfo() must come first and stores the source and its size. Write() later turns away data that
 * are already recorded and leaves the rest to WriteFiles(), which loads the source again and sends
 * it, and which a compound container replaces.
 */
#include "volume/data_container.h"

#include "base/sector.h"
#include "engine/zone.h"
#include "filesys/udf/file_entry.h"
#include "filesys/udf/udf_file_set.h"
#include "filesys/udf/udf_volume.h"
#include "runtime/report.h"

namespace ko {

// Only ISO 9660 and Joliet set a limit here, just under 4 GiB; without them every size passes. The
// message names the source if there is one.
ResultCode CheckFileSize(uint64_t size, FileSetMask fileSets, const HostPath& source) {
  // The whole sectors that the 32-bit length of a directory record can count.
  constexpr uint64_t kMaxIsoFileSize = RoundDown<uint64_t>(UINT32_MAX, kDataSectorSize);
  if (size <= kMaxIsoFileSize || !Has(fileSets, FileSetMask::IsoSide)) return ResultCode::Ok;
  if (source.empty()) return ReportBadRequest("Source file is too big for ISO 9660 or Joliet volumes").result;
  ReportFileMessage(MsgId::TooBigForIso, source);
  return ResultCode::BadParameter;
}

DataContainer::DataContainer(TempFile& records) : source_(records) {
  // The size is the file's, also in a zone whose sectors hold more than user data.
  SetFlags(ZoneDataFlags::UserBytes);
}

DataContainer::~DataContainer() = default;

ResultCode DataContainer::SetInfo(const HostPath& path, const koObjectInfo& info) {
  // A second call would replace the source of a container that is already in use, so it is
  // refused.
  if (source_.IsStored()) {
    return ReportInternalError("Addressed container has already been initialised in DataContainer::SetInfo()");
  }
  if (info.Size > kMaxContainerSize) {
    ReportBadRequest("Source file is too big in DataContainer::SetInfo()");
    return ResultCode::BadParameter;
  }
  SetSize(info.Size);
  return source_.Store(path, info);
}

ResultCode DataContainer::GetInfo(koObjectInfo& info, HostPath* path) const {
  info = {};
  info.StructLength = sizeof(info);
  // The container's size, which in a compound file includes the appended parts.
  info.Size = size();
  return source_.Load(info, path);
}

// False for a compound file, which has no single source, and for recorded data, whose path is
// empty.
bool DataContainer::GetSourceFile(HostPath& path) const {
  koObjectInfo info{};
  return !IsCompound() && !Failed(source_.Load(info, &path)) && !path.empty();
}

ResultCode DataContainer::AppendFile(const HostPath& /*path*/, const koObjectInfo& /*info*/) {
  return ReportBadRequest("File is not a compound file in DataContainer::AppendFile()");
}

ResultCode DataContainer::Write(Window window) {
  // Recorded data have no host file to read from.
  if (Has(ZoneDataFlags::Recorded)) {
    return ReportInternalError("Writing requested for recorded object in DataContainer::Command()");
  }
  return WriteFiles(window);
}

ResultCode DataContainer::WriteFiles(Window window) {
  koObjectInfo info{};
  HostPath path;
  KO_TRY(source_.Load(info, &path));
  return SendRecDataFromFile(window, path, ErrorsOf(info));
}

// Decided by the offline mark of the given source alone, so the parts of a compound file may
// differ in this.
SourceErrors DataContainer::ErrorsOf(const koObjectInfo& source) {
  return (source.Attributes & KO_OBJECT_OFFLINE) != 0 ? SourceErrors::RecordZeros : SourceErrors::Fail;
}

}  // namespace ko
