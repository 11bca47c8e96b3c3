// Makes the directory records of one file set (ECMA-119 9.1), with the version and the system use fields that its
// rules, its zone and its volume call for.
#pragma once

#include <cstdint>
#include <optional>

#include "base/bytes.h"
#include "filesys/dvd_cgms_info.h"
#include "filesys/iso/iso_directory.h"
#include "filesys/iso/structures.h"

namespace ko {

class DirectoryRecords {
 public:
  explicit DirectoryRecords(const IsoFileSet& fileSet);

  // Refuses a file that is too big for its record.
  static ResultCode CheckDataLength(const IsoDirEntry& entry);

  // Of "." and of "..".
  uint32_t dotSize() const { return sizeof(DotRecord) + SystemUseSize(); }
  // 0 for an entry that is left out.
  uint32_t SizeOf(const IsoDirEntry& entry) const;

  // Without system use fields, as a volume descriptor holds the root.
  DotRecord MakeDot(const IsoDirEntry& directory, DotId id) const;
  // Both write into zeroed bytes.
  void WriteDots(const IsoDirEntry& directory, MutableBytes sector) const;
  ResultCode Write(const IsoDirEntry& entry, MutableBytes record) const;

 private:
  Bytes VersionOf(const IsoDirEntry& entry) const;
  uint32_t SystemUseSize() const;
  DirectoryRecord MakeFixedPart(const IsoDirEntry& entry, size_t size, size_t idLength) const;
  void WriteSystemUse(const IsoDirEntry& entry, MutableBytes area) const;
  IsoShortTime RecordedAt(FileTime time) const;

  const IsoFileSet& fileSet_;
  Bytes version_;
  bool isXa_;
  std::optional<CgmsField> cgms_;
  IsoShortTime fileSetDate_;
  // The last time stored, to the second: the files of a folder were mostly written within a few seconds.
  mutable std::optional<FileTime> lastSecond_;
  mutable IsoShortTime lastRecorded_{};
};

}  // namespace ko
