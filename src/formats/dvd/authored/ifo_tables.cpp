/*
 * Assembles an IFO file in memory from whole sectors. Tables are added first and Finish puts the
 * management table into the sector kept for it, so that table can hold the sectors that Add
 * returned.
 */
#include "formats/dvd/authored/ifo_tables.h"

#include "base/sector.h"
#include "runtime/report.h"

namespace ko::dvd {
namespace {

constexpr size_t kLargestTable = 256 * kKiB;

}  // namespace

ByteVector MakeTable(size_t count, Bytes contents) {
  ByteVector table;
  Append(table, TableHeader{.count = static_cast<uint16_t>(count),
                            .endAddress = EndAddressOf(sizeof(TableHeader) + contents.size())});
  AppendBytes(table, contents);
  return table;
}

IfoBuilder::IfoBuilder() : file_(kDataSectorSize) {}

uint32_t IfoBuilder::sectors() const { return static_cast<uint32_t>(file_.size() / kDataSectorSize); }

uint32_t IfoBuilder::Add(Bytes table, const std::string& what) {
  const uint32_t sector = sectors();
  if (table.size() > kLargestTable) {
    // The table is left out, but its sector is still returned. The error waits for Finish, so
    // callers need not check each Add.
    result_ = ReportInternalError("Size of " + what + " exceeds limits of this implementation");
  } else {
    AppendBytes(file_, table);
    file_.resize(RoundUp(file_.size(), kDataSectorSize));
  }
  return sector;
}

ResultCode IfoBuilder::Finish(Bytes managementTable, ByteVector& file) {
  CopyBytes(file_, managementTable);
  // The contents move out, so the builder is spent after this.
  file = std::move(file_);
  return result_;
}

}  // namespace ko::dvd
