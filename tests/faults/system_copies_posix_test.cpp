// Large sources go into an image file by the system's copy where the image's file system copies by itself. Whatever
// the copy does, the image must hold what reading the sources gives.
#include <gmock/gmock.h>

#include <cerrno>
#include <optional>

#include "engine/items.h"
#include "faults/system_faults.h"
#include "interop/disc_readers.h"
#include "support/host.h"
#include "support/message_log.h"

namespace ko::test {
namespace {

struct CopyFault {
  const char* what;
  bool copying;  // the image's file system copies by itself
  int error;
  int after;  // copies
};

constexpr CopyFault kCopyFaults[] = {
    {"a file system that does not copy", false, 0, -1},   {"copies that succeed", true, 0, -1},
    {"a source on another file system", true, EXDEV, 0},  {"a copy that fails on the way", true, EIO, 5},
    {"a copy that finds the disk full", true, ENOSPC, 3}, {"a copy that stops halfway", true, 0, 2},
};

// A source that has changed its size gives zeros from the piece in which it has changed, whether it was copied or read.
TEST(SystemCopies, ALargeSourceGivesTheBytesOfReadingItAlsoWhereItHasChanged) {
  const TempDir directory;
  const std::string path = directory / "image.iso";
  const uint64_t size = 9 * kMiB + 5000;
  const ByteVector contents = RandomBytes(size + 1);
  const uint64_t piece = kRecBufferSize;  // a source is read in pieces of this size
  const struct {
    uint64_t onDisk;
    uint64_t kept;  // of the contents; the rest of the file's sectors are zeros
  } cases[] = {
      {size, size},         {size - 1, RoundDown(size - 1, piece)}, {5 * kMiB + 100, 5 * kMiB},
      {5 * kMiB, 5 * kMiB}, {size + 1, RoundDown(size - 1, piece)},
  };

  TestVolume volume;
  auto& item = Add(volume.zone(), std::make_unique<CustomItem>(size, [&](CustomItem& self) {
                     return self.SendRecDataFromFile(nullptr, directory.Host("large"), SourceErrors::RecordZeros);
                   }));
  item.SetFlags(ZoneDataFlags::UserBytes);
  for (const auto& [onDisk, kept] : cases) {
    SCOPED_TRACE(onDisk);
    directory.Write("large", Bytes(contents).first(onDisk));
    ByteVector expected(RoundUp(size, kSector));
    CopyBytes(expected, Bytes(contents).first(kept));
    for (const CopyFault& fault : kCopyFaults) {
      SCOPED_TRACE(fault.what);
      const MessageLog log;
      std::optional<CopyingFileSystem> copying;
      if (fault.copying) copying.emplace(fault.error, fault.after);
      EXPECT_EQ(WriteImage(volume, path), onDisk == size ? ResultCode::Ok : ResultCode::FileRead);
      EXPECT_EQ(log.Contains("\"" + directory / "large" + "\" has changed its size since it was added"),
                onDisk != size);
      EXPECT_TRUE(SameBytes(ReadFileBytes(path), expected));
      if (fault.copying && fault.after != 0) {
        EXPECT_GT(CopyingFileSystem::copies(), 0);
      }
    }
  }
}

TEST(SystemCopies, ImagesOfLargeFilesExtractUnchangedAndAFullDiskIsNamedAsSuch) {
  constexpr uint32_t kFileSystems = KO_FS_ISO9660 | KO_FS_JOLIET | KO_FS_UDF;
  SourceTree tree;
  tree.AddFile("large", 9 * kMiB + 1234).AddFile("folder/also large", 8 * kMiB + 7).AddFile("small", 100);
  const TempDir source;
  tree.WriteTo(source.path());
  const TempDir output;

  const CopyingFileSystem copying;
  const Volume volume(DataOptions(kFileSystems));
  ASSERT_OK(volume.AddContents(source.path()));
  ASSERT_OK(volume.WriteImage(output / "disc.iso"));
  EXPECT_GT(CopyingFileSystem::copies(), 60);
  EXPECT_TRUE(ImageHolds(output / "disc.iso", kFileSystems, tree));

  const MessageLog log;
  const FailingWrites full(ENOSPC);
  EXPECT_EQ(volume.WriteImage(output / "full.iso"), ResultCode::DiskFull);
  EXPECT_TRUE(log.Contains("Cannot write to the file \"" + output / "full.iso" + "\": the disk is full."));
}

}  // namespace
}  // namespace ko::test
