// Changing the tables of an information file that comes from outside: whatever does not lie inside it is left alone.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/bytes.h"
#include "base/numbers.h"
#include "base/sector.h"

namespace ko::dvd {

// How a kind of information file is recognised.
struct IfoSignature {
  std::string_view identifier;
  size_t minimumSize = 1025;
};

// Has `patch` change the management table at the start of the file, if the file is of that kind.
template <Plain Table>
void PatchManagementTable(MutableBytes ifo, const IfoSignature& signature, auto patch) {
  std::optional<Table> table = LoadAt<Table>(ifo);
  if (!table || ifo.size() < signature.minimumSize || !StartsWith(ifo, signature.identifier)) return;
  patch(*table);
  StoreAt(ifo, 0, *table);
}

// The table at a sector that the management table names; sector 0 stands for none.
inline MutableBytes TableAt(MutableBytes ifo, uint32_t sector) {
  return sector == 0 ? MutableBytes() : Slice(ifo, uint64_t{sector} * kDataSectorSize);
}

// Hands `visit` each entry that the table's count, its end address and its bytes all admit, and stores it again.
template <Plain Header, Plain Entry>
void ForEachEntry(MutableBytes table, auto visit) {
  const std::optional<Header> header = LoadAt<Header>(table);
  if (!header) return;
  table = Slice(table, 0, uint64_t{header->endAddress} + 1);
  for (size_t index = 0; index < header->count; ++index) {
    const size_t offset = sizeof(Header) + index * sizeof(Entry);
    std::optional<Entry> entry = LoadAt<Entry>(table, offset);
    if (!entry) return;
    visit(*entry);
    StoreAt(table, offset, *entry);
  }
}

}  // namespace ko::dvd
