#include "filesys/iso/path_table.h"

#include <vector>

#include "base/numbers.h"
#include "filesys/iso/iso_directory.h"
#include "filesys/iso/structures.h"
#include "runtime/report.h"

namespace ko {
namespace {

// A record with an identifier of odd length ends in a padding byte (ECMA-119 9.4.6).
constexpr size_t kRecordAlignment = 2;

template <std::endian kOrder>
ResultCode AppendRecord(const IsoDirectory& directory, uint16_t parentNumber, ByteVector& table) {
  ObjectId id;
  KO_TRY(directory.GetObjectId(id));
  Append(table, PathTableRecord<kOrder>{.identifierLength = static_cast<uint8_t>(id.size()),
                                        .extent = directory.dataItem()->GetBlockAddress(),
                                        .parentNumber = parentNumber});
  AppendBytes(table, id);
  table.resize(RoundUp(table.size(), kRecordAlignment));
  return ResultCode::Ok;
}

// Breadth first over sorted directories is the very order of the table; a directory's number is its place in the queue.
// `visit` takes each directory with the number of its parent.
template <class Visit>
ResultCode ForEachRecord(IsoDirectory& root, Visit visit) {
  std::vector<IsoDirectory*> queue{&root};
  KO_TRY(visit(root, uint16_t{1}));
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
      KO_TRY(visit(*queue.back(), static_cast<uint16_t>(number)));
    }
  }
  return ResultCode::Ok;
}

}  // namespace

IsoPathTable::IsoPathTable(IsoDirectory& root, std::endian byteOrder, DataPriority priority)
    : root_(root), byteOrder_(byteOrder) {
  SetDataPriority(priority);
  // It lies among the volume descriptors, where the earlier session has its own.
  SetFlags(ZoneDataFlags::Publishes);
}

// The directories have no addresses yet, but the length does not depend on them, nor on their identifiers but for
// their lengths: those of a large tree need not be read from the records of names.
ResultCode IsoPathTable::Place(Window) {
  uint64_t length = 0;
  KO_TRY(ForEachRecord(root_, [&](const IsoDirectory& directory, uint16_t) {
    length += RoundUp(sizeof(PathTableRecord<std::endian::little>) + directory.idLength(), kRecordAlignment);
    return ResultCode::Ok;
  }));
  length_ = static_cast<uint32_t>(length);
  SetSectorCount(DivideRoundingUp(length_, blockSize()));
  return ResultCode::Ok;
}

ResultCode IsoPathTable::Write(Window window) {
  ByteVector table;
  KO_TRY(Build(table));
  if (table.size() != length_) return ReportInternalError("Inconsistencies detected in IsoPathTable::Command(WRITE)");
  return SendContents(window, table, kSubmodeEndOfFile);
}

ResultCode IsoPathTable::Build(ByteVector& table) const {
  const auto append =
      byteOrder_ == std::endian::little ? AppendRecord<std::endian::little> : AppendRecord<std::endian::big>;
  return ForEachRecord(root_, [&](const IsoDirectory& directory, uint16_t parentNumber) {
    return append(directory, parentNumber, table);
  });
}

}  // namespace ko
