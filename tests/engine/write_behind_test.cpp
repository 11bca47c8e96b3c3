#include "engine/write_behind.h"

#include <gmock/gmock.h>

#include "support/results.h"
#include "support/temp_dir.h"

namespace ko::test {
namespace {

TEST(WriteBehindThread, LeavesEveryPieceInItsPlaceAndReportsAFailure) {
  const TempDir directory;
  File file;
  ASSERT_OK(file.Create(directory.Host("image")));
  const ByteVector bytes = RandomBytes(11 * kMiB);
  ByteVector expected(bytes.size() + kMiB);
  {
    WriteBehind writer(file);
    // Pieces of odd sizes, one after the other, then one apart from them and one in the hole between.
    size_t done = 0;
    for (size_t size = 1; done + size <= bytes.size() / 2; size = size * 3 + 1) {
      ASSERT_OK(writer.Write(done, Bytes(bytes).subspan(done, size)));
      done += size;
    }
    ASSERT_OK(writer.Write(done + kMiB, Bytes(bytes).subspan(done)));
    ASSERT_OK(writer.Write(done, Bytes(bytes).first(kMiB)));
    ASSERT_OK(writer.Drain());
    CopyBytes(expected, Bytes(bytes).first(done));
    CopyBytes(MutableBytes(expected).subspan(done), Bytes(bytes).first(kMiB));
    CopyBytes(MutableBytes(expected).subspan(done + kMiB), Bytes(bytes).subspan(done));
  }
  EXPECT_TRUE(ReadFileBytes(directory / "image") == expected);

  ASSERT_OK(file.Close());
  WriteBehind writer(file);
  EXPECT_OK(writer.Write(0, Bytes(bytes).first(100)));
  EXPECT_EQ(writer.Drain(), FileError::BadHandle);
  EXPECT_OK(writer.Drain());
}

}  // namespace
}  // namespace ko::test
