// The characters of ISO 9660 and Joliet: how texts and names are recorded, read back and ordered.
#pragma once

#include <memory>
#include <string_view>

#include "base/bytes.h"
#include "filesys/file_set.h"

namespace ko {

// ECMA-119 7.4.1. Relaxed rules widen each of them.
enum class IsoCharacters : uint8_t {
  A,
  D,
  FileIdentifier,  // d-characters, never with the ";" that introduces the version
};

NameRules DefaultIsoNameRules(FileSetType type);

// Fills `field` with `text` by the rules of the file set, and the rest of it with spaces. False when characters had to
// be dropped, replaced or cut.
bool IsoConvertChars(const FileSet& fileSet, std::u16string_view text, IsoCharacters characters, MutableBytes field);

// See FileSet::MakeIdFromObjectName.
ResultCode MakeIsoId(const FileSet& fileSet, EntryKind kind, std::u16string_view name, NameSuffix suffix, ObjectId& id,
                     bool& changed);

// See FileSet::PrepareNumbering.
std::unique_ptr<NumberedIds> PrepareIsoNumbering(const FileSet& fileSet, EntryKind kind, std::u16string_view name);

// The text of an identifier, and that of a descriptor's field without the spaces at its end.
EntryName IsoDecodeId(FileSetType type, Bytes id);
std::u16string IsoDecodeField(FileSetType type, Bytes field);

// An identifier split for the order of ECMA-119 9.3: by name part, then by extension, the shorter of each padded.
class IsoSortKey {
 public:
  // Refers to the bytes of `id`.
  IsoSortKey(FileSetType type, Bytes id);

  bool operator<(const IsoSortKey& other) const;

 private:
  Bytes name() const { return {id_, nameLength_}; }
  Bytes extension() const { return {id_ + extensionStart_, id_ + length_}; }

  const uint8_t* id_;
  uint8_t nameLength_;
  uint8_t extensionStart_;
  uint8_t length_;
  uint8_t padding_;
};

}  // namespace ko
