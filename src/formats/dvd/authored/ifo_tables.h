// Putting an IFO file together from its tables, each of which begins a sector.
#pragma once

#include <span>
#include <string>

#include "base/bytes.h"
#include "base/result.h"
#include "formats/dvd/ifo_structures.h"

namespace ko::dvd {

inline Be32 EndAddressOf(size_t size) { return static_cast<uint32_t>(size - 1); }

// A header, and what it counts.
ByteVector MakeTable(size_t count, Bytes contents);

// A header, a pointer for each member, and the members. `pointerTo(index, offset)` gives the pointers.
template <class MakePointer>
ByteVector MakeIndexedTable(std::span<const ByteVector> members, MakePointer pointerTo) {
  ByteVector contents;
  size_t offset = sizeof(TableHeader) + members.size() * sizeof(pointerTo(0, Be32{}));
  for (size_t index = 0; index < members.size(); offset += members[index++].size()) {
    Append(contents, pointerTo(index, Be32(static_cast<uint32_t>(offset))));
  }
  for (const ByteVector& member : members) AppendBytes(contents, member);
  return MakeTable(members.size(), contents);
}

// The same where a pointer is a bare offset.
inline ByteVector MakeIndexedTable(std::span<const ByteVector> members) {
  return MakeIndexedTable(members, [](size_t /*index*/, Be32 offset) { return offset; });
}

class IfoBuilder {
 public:
  // The first sector is kept for the management table.
  IfoBuilder();

  // Returns the table's sector. One that is too large is reported, as `what`, and makes Finish fail.
  uint32_t Add(Bytes table, const std::string& what = "table");
  uint32_t sectors() const;

  ResultCode Finish(Bytes managementTable, ByteVector& file);

 private:
  ByteVector file_;
  ResultCode result_ = ResultCode::Ok;
};

}  // namespace ko::dvd
