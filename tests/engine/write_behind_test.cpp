#include "engine/write_behind.h"

#include <gmock/gmock.h>

#include "support/results.h"
#include "support/temp_dir.h"

namespace ko::test {
namespace {

// A file on a disk, and where the system has one, a file in memory, whose pages more threads take.
struct Place {
  const char* name;
  const char* directory;  // the temporary directory when empty
};

void PrintTo(const Place& place, std::ostream* out) { *out << place.name; }

class WriteBehindThread : public testing::TestWithParam<Place> {
 protected:
  void Create(File& file) const {
    ASSERT_OK(file.Create(directory.Host("image")));
    if (*GetParam().directory) {
      ASSERT_TRUE(file.LiesInMemory());
    }
  }

  const TempDir directory{*GetParam().directory ? HostPath(GetParam().directory) : CsGetTempPath()};
};

TEST_P(WriteBehindThread, LeavesEveryPieceInItsPlaceAndReportsAFailure) {
  File file;
  ASSERT_NO_FATAL_FAILURE(Create(file));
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

  // The first few MiB are written at once, and a failure among them is answered at once; one of the thread's comes
  // back from a later call.
  constexpr size_t kWrittenAtOnce = 4 * kMiB;
  {
    WriteBehind writer(file);
    ASSERT_OK(writer.Write(0, Bytes(bytes).first(kWrittenAtOnce)));
    ASSERT_OK(file.Close());
    EXPECT_OK(writer.Write(kWrittenAtOnce, Bytes(bytes).subspan(kWrittenAtOnce, 100)));
    EXPECT_EQ(writer.Drain(), FileError::BadHandle);
    EXPECT_OK(writer.Drain());
  }
  WriteBehind writer(file);
  EXPECT_EQ(writer.Write(0, Bytes(bytes).first(100)), FileError::BadHandle);
  EXPECT_OK(writer.Drain());
}

// Zeros that land where the file holds nothing may stay holes; over earlier bytes they are written.
TEST_P(WriteBehindThread, GivesBackZerosWhereverZerosWereHandedOver) {
  File file;
  ASSERT_NO_FATAL_FAILURE(Create(file));
  const ByteVector bytes = RandomBytes(9 * kMiB);
  const ByteVector zeros(6 * kMiB);
  ByteVector expected = bytes;
  {
    WriteBehind writer(file);
    ASSERT_OK(writer.Write(0, Bytes(bytes).first(kMiB + 5)));
    ASSERT_OK(writer.Write(kMiB + 5, Bytes(zeros).first(5 * kMiB)));
    ASSERT_OK(writer.Write(6 * kMiB + 5, Bytes(bytes).subspan(6 * kMiB + 5)));
    ASSERT_OK(writer.Drain());
    CopyBytes(MutableBytes(expected).subspan(kMiB + 5), Bytes(zeros).first(5 * kMiB));
    EXPECT_TRUE(ReadFileBytes(directory / "image") == expected);

    // Over what is there, and beyond the end, where the file must grow to hold them.
    ASSERT_OK(writer.Write(100, Bytes(zeros).first(3 * kMiB)));
    ASSERT_OK(writer.Write(expected.size(), zeros));
    ASSERT_OK(writer.Drain());
    CopyBytes(MutableBytes(expected).subspan(100), Bytes(zeros).first(3 * kMiB));
    AppendBytes(expected, zeros);
  }
  EXPECT_TRUE(ReadFileBytes(directory / "image") == expected);
}

TEST_P(WriteBehindThread, CopiesFromAnotherFileBehindWhatWasHandedOverBefore) {
  const ByteVector source = RandomBytes(3 * kMiB);
  File from;
  directory.Write("source", source);
  ASSERT_OK(from.Open(directory.Host("source")));
  File file;
  ASSERT_NO_FATAL_FAILURE(Create(file));
  const ByteVector before = RandomBytes(5 * kMiB, 1);

  WriteBehind writer(file);
  ASSERT_OK(writer.Write(0, before));
  uint64_t copied = 0;
  ASSERT_OK(writer.Copy(from, kMiB, before.size() - kMiB, 2 * kMiB, copied));
  // The system may not copy at all: then the caller writes what is left.
  EXPECT_TRUE(copied == 0 || copied == 2 * kMiB) << copied;
  ASSERT_OK(writer.Write(before.size() - kMiB + copied, Bytes(source).subspan(kMiB + copied)));
  ASSERT_OK(writer.Drain());
  ByteVector expected = before;
  expected.resize(before.size() - kMiB);
  AppendBytes(expected, Bytes(source).subspan(kMiB));
  EXPECT_TRUE(ReadFileBytes(directory / "image") == expected);

  // Beyond the end of the source the copy stops short.
  ASSERT_OK(writer.Copy(from, 2 * kMiB, 0, 2 * kMiB, copied));
  EXPECT_LE(copied, kMiB);
}

INSTANTIATE_TEST_SUITE_P(In, WriteBehindThread,
                         testing::Values(Place{"ATemporaryFolder", ""}
#ifdef __linux__
                                         ,
                                         Place{"Memory", "/dev/shm/"}
#endif
                                         ),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace ko::test
