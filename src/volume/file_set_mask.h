// Sets of the three file systems, and the order in which the volume model goes through them.
#pragma once

#include <kodeon/disc.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/flags.h"
#include "filesys/file_set.h"

namespace ko {

enum class FileSetMask : uint32_t {
  None = 0,
  Iso9660 = KO_FS_ISO9660,
  Joliet = KO_FS_JOLIET,
  Udf = KO_FS_UDF,
  IsoSide = Iso9660 | Joliet,
  All = IsoSide | Udf,
};
KO_FLAGS(FileSetMask);

constexpr FileSetMask MaskOf(FileSetType type) {
  return static_cast<FileSetMask>(Raw(FileSetMask::Iso9660) << Raw(type));
}
static_assert(MaskOf(FileSetType::Joliet) == FileSetMask::Joliet && MaskOf(FileSetType::Udf) == FileSetMask::Udf);

// The file sets of a mask, the one with the most faithful names first: UDF, Joliet, ISO 9660. The first is the
// leading one, whose names the host sees.
class TypesIn {
 public:
  constexpr explicit TypesIn(FileSetMask mask) {
    for (const FileSetType type : {FileSetType::Udf, FileSetType::Joliet, FileSetType::Iso9660}) {
      if (Has(mask, MaskOf(type))) types_[count_++] = type;
    }
  }

  constexpr const FileSetType* begin() const { return types_.data(); }
  constexpr const FileSetType* end() const { return types_.data() + count_; }

 private:
  std::array<FileSetType, 3> types_{};
  uint8_t count_ = 0;
};

// `mask` must not be empty.
constexpr FileSetType LeadingFileSet(FileSetMask mask) { return *TypesIn(mask).begin(); }

template <class T>
class PerFileSet {
 public:
  T& operator[](FileSetType type) { return values_[Raw(type)]; }
  const T& operator[](FileSetType type) const { return values_[Raw(type)]; }

  // For pointers: those that are set.
  FileSetMask present() const {
    FileSetMask mask = FileSetMask::None;
    for (const FileSetType type : TypesIn(FileSetMask::All)) SetFlag(mask, MaskOf(type), (*this)[type] != nullptr);
    return mask;
  }

 private:
  std::array<T, 3> values_{};
};

}  // namespace ko
