// The least volume that can record and import UDF: one zone, files whose contents are in memory, an image file.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "filesys/udf/udf_file_set.h"
#include "filesys/udf/udf_import.h"
#include "filesys/udf/udf_volume.h"
#include "support/results.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"
#include "support/test_volume.h"

namespace ko::test {

inline constexpr UdfRevision kRevisions[] = {UdfRevision::V102, UdfRevision::V150, UdfRevision::V200,
                                             UdfRevision::V201, UdfRevision::V250, UdfRevision::V260};

// Zeros, but for some pieces that start on a block.
class SparseData final : public BlockData {
 public:
  explicit SparseData(uint64_t size) { SetDataSize(size); }

  std::map<uint64_t, ByteVector> pieces;

 private:
  ResultCode Write(Window window) override;
};

class TestFile final : public UdfLinkedFEICB {
 public:
  TestFile(UdfFileSet& fileSet, uint64_t size) : UdfLinkedFEICB(fileSet, UdfObjectType::File, &data), data(size) {}

  SparseData data;
  std::optional<koObjectInfo> info;

 private:
  ResultCode Write(Window window) override { return WriteFileEntry(window, info ? &*info : nullptr); }
};

struct TestMedium {
  uint32_t type = KO_MEDIUM_DVD_R;
  // Makes it a formatted disc of that many sectors.
  uint32_t writableCapacity = 0;
};

class UdfTestVolume : public TestVolume {
 public:
  explicit UdfTestVolume(UdfRevision revision = UdfRevision::V102, UdfVolumeOptions options = UdfVolumeOptions::None,
                         ZoneMode mode = ZoneMode::Mode1);

  UdfFileSet& fileSet() const { return *udf.fileSet(); }
  Directory& root() const { return fileSet().root(); }

  Directory& AddDirectory(Directory& parent, std::u16string_view name);
  TestFile& AddSparseFile(Directory& parent, std::u16string_view name, uint64_t size);
  TestFile& AddFile(Directory& parent, std::u16string_view name, const ByteVector& contents = {});
  void AddName(Directory& parent, std::u16string_view name, UdfLinkedFEICB& file);
  void AddTree(const SourceTree& tree);

  // Lays the volume out and writes it to imagePath().
  ResultCode WriteImage(const TestMedium& medium = {});
  // The same, and loads `image`.
  ResultCode Record(const TestMedium& medium = {});
  std::string imagePath() const { return temp / "image.udf"; }
  // Takes into `image` what another program wrote to imagePath(), with the zone laid over all of it.
  void LoadImage();

  // The user data of a sector of `image`.
  MutableBytes Block(uint32_t sector);
  template <class Descriptor>
  Descriptor At(uint32_t sector, size_t offset = 0) {
    return LoadAt<Descriptor>(Block(sector), offset).value();
  }
  // The sectors of `image` that start with a descriptor of that kind.
  std::vector<uint32_t> SectorsOf(TagId id);
  template <class Descriptor>
  Descriptor First() {
    return At<Descriptor>(SectorsOf(Descriptor::kTagId).at(0));
  }

  // Reads `image` back into `imported` and `importedInfo`.
  ResultCode Import();

  TempDir temp;
  UdfVolume udf;
  std::vector<std::unique_ptr<TestFile>> files;
  ByteVector image;
  std::unique_ptr<UdfVolumeImport> importer;
  SourceTree imported;
  std::map<std::string, koObjectInfo> importedInfo;

 private:
  ResultCode ReadSectors(Window window, const SectorReadRequest& request, uint32_t* sectorsRead) override;
  ResultCode ImportDirectory(const koObjectInfo& directory, UdfAdList extents, const std::string& path);
};

// An empty file, nesting, names outside Latin-1, the longest names, and a directory of several blocks.
SourceTree MakeVariedTree();

std::vector<std::u16string> NamesIn(const Directory& directory);

}  // namespace ko::test
