// The length fields of the structures that the readers take apart, found in a piece by their shapes, so that a
// mutation can set them near and beyond the bytes that they may claim: where a reader that trusts a length runs past
// its record, packet or descriptor.
#pragma once

#include <optional>
#include <vector>

#include "base/bytes.h"

namespace ko::test {

enum class FieldWidth : uint8_t { U8, Le16, Be16, Le32, Be32 };

// The end address of a table, which follows its count.
struct TableEnd {
  size_t offset = 0;
  FieldWidth width = FieldWidth::U8;
  uint32_t headerSize = 0;
  uint32_t entrySize = 0;
};

struct LengthField {
  size_t offset = 0;  // in the piece
  FieldWidth width = FieldWidth::U8;
  // The length that claims every byte there is room for, or the least that the structure's own fields take.
  uint32_t bound = 0;
  uint32_t mask = UINT32_MAX;  // the bits of the field that hold the length
  // The length counts the rest of the piece, so that a shorter one cuts the piece too and what follows stays in step.
  bool countsRest = false;
  std::optional<TableEnd> end;  // planted to agree with the count
};

// Adds those of the piece. `key` is its offset in a sparse file, which tells where its sectors begin.
void FindLengthFields(uint32_t key, Bytes piece, std::vector<LengthField>& fields);

size_t WidthOf(const LengthField& field);
uint32_t LoadField(Bytes piece, const LengthField& field);
void StoreField(MutableBytes piece, const LengthField& field, uint32_t value);

}  // namespace ko::test
