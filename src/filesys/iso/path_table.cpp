#include "filesys/iso/path_table.h"

#include <vector>

#include "base/numbers.h"
#include "filesys/iso/iso_directory.h"
#include "filesys/iso/structures.h"
#include "runtime/report.h"

namespace ko {
namespace {

template <std::endian kOrder>
ResultCode AppendRecord(const IsoDirectory& directory, uint16_t parentNumber, ByteVector& table) {
  ObjectId id;
  KO_TRY(directory.GetObjectId(id));
  Append(table, PathTableRecord<kOrder>{.identifierLength = static_cast<uint8_t>(id.size()),
                                        .extent = directory.dataItem()->GetBlockAddress(),
                                        .parentNumber = parentNumber});
  AppendBytes(table, id);
  table.resize(RoundUp(table.size(), 2));
  return ResultCode::Ok;
}

}  // namespace

IsoPathTable::IsoPathTable(IsoDirectory& root, std::endian byteOrder, DataPriority priority)
    : root_(root), byteOrder_(byteOrder) {
  SetDataPriority(priority);
  // It lies among the volume descriptors, where the earlier session has its own.
  SetFlags(ZoneDataFlags::Publishes);
}

// The directories have no addresses yet, but the length does not depend on them.
ResultCode IsoPathTable::Place(Window) {
  ByteVector table;
  KO_TRY(Build(table));
  length_ = static_cast<uint32_t>(table.size());
  SetSectorCount(DivideRoundingUp(length_, blockSize()));
  return ResultCode::Ok;
}

ResultCode IsoPathTable::Write(Window window) {
  ByteVector table;
  KO_TRY(Build(table));
  if (table.size() != length_) return ReportInternalError("Inconsistencies detected in IsoPathTable::Command(WRITE)");
  return SendContents(window, table, kSubmodeEndOfFile);
}

// Breadth first over sorted directories is the very order of the table; a directory's number is its place in the queue.
ResultCode IsoPathTable::Build(ByteVector& table) const {
  const auto append =
      byteOrder_ == std::endian::little ? AppendRecord<std::endian::little> : AppendRecord<std::endian::big>;
  std::vector<IsoDirectory*> queue{&root_};
  KO_TRY(append(root_, 1, table));
  for (size_t number = 1; number <= queue.size(); ++number) {
    IsoDirectory& parent = *queue[number - 1];
    if (parent.subdirectoryCount() == 0) continue;
    if (number > UINT16_MAX) {
      return ReportFailure("Too many directories for an ISO 9660 or Joliet path table", ResultCode::TooManyFiles);
    }
    KO_TRY(parent.SortEntries());
    for (DirEntry& child : parent.children()) {
      if (!child.IsDirectory()) continue;
      queue.push_back(&IsoDirectory::From(*child.AsDirectory()));
      KO_TRY(append(*queue.back(), static_cast<uint16_t>(number), table));
    }
  }
  return ResultCode::Ok;
}

}  // namespace ko
