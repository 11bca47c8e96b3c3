// The length fields of the structures that the readers take apart, and the fields that select an entry of a table,
// found in a piece by their shapes, so that a mutation can set them near and beyond the bytes that they may claim or
// the entries there are: where a reader that trusts a length runs past its record, packet or descriptor, or one that
// trusts an index takes the entry behind its table.
#pragma once

#include <optional>
#include <vector>

#include "base/bytes.h"

namespace ko::test {

enum class FieldWidth : uint8_t { U8, Le16, Be16, Le32, Be32, Both16 };

// A field that must agree with the one planted, such as the end address of a table, which follows its count: it is set
// to headerSize + value * entrySize - 1, and then to as many as `slack` more.
struct TableEnd {
  size_t offset = 0;
  FieldWidth width = FieldWidth::U8;
  uint32_t headerSize = 0;
  uint32_t entrySize = 0;
  uint32_t slack = 0;
  bool countsRest = false;  // as LengthField::countsRest
  bool padsRest = false;    // as LengthField::padsRest
};

struct LengthField {
  size_t offset = 0;  // in the piece
  FieldWidth width = FieldWidth::U8;
  // The length that claims every byte there is room for, or the least that the structure's own fields take.
  uint32_t bound = 0;
  uint32_t mask = UINT32_MAX;  // the bits of the field that hold the length
  // The length counts the rest of the piece, so that a shorter one cuts the piece too and what follows stays in step.
  bool countsRest = false;
  // What a shorter length no longer counts may also become a padding packet that fills it (ISO/IEC 13818-1 2.5.3.4), as
  // a multiplexer pads a pack, so that the pack around keeps its size.
  bool padsRest = false;
  std::optional<TableEnd> end;  // planted to agree with the count
  uint8_t shift = 0;            // of the bits that `mask` selects
  // The field selects one of `bound` entries of a table, from 0 or 1, and is planted at 0, at the largest value and
  // next to the bound.
  bool selects = false;
  // The bound is the number that stood there: the table is not in the piece, and its ends are near that entry.
  bool ownBound = false;
  // The field is the piece's key, which selects what the piece is: a file's type, a command's repeat.
  bool inKey = false;
  // Fields of one form that belong to structures read apart, such as the lengths of the packets of each kind of
  // stream, differ in this.
  uint8_t structure = 0;
};

// Adds those of the piece, of both kinds. `key` is its offset in a sparse file, which tells where its sectors begin,
// or what the piece is.
void FindLengthFields(uint32_t key, Bytes piece, std::vector<LengthField>& fields);
// Adds only the fields that select entries.
void FindIndexFields(uint32_t key, Bytes piece, std::vector<LengthField>& fields);
// Of these, those of a drive's reply.
void FindReplyIndexes(Bytes piece, std::vector<LengthField>& fields);

size_t WidthOf(const LengthField& field);
uint32_t LoadField(Bytes piece, const LengthField& field);
// The most that the field holds.
uint32_t LargestOf(const LengthField& field);
void StoreField(MutableBytes piece, const LengthField& field, uint32_t value);
// Makes the bytes a padding packet, where they have room for its header. Returns whether they had.
bool FillWithPadding(MutableBytes bytes);

}  // namespace ko::test
