/*
 * Checks that a reader which loads a file ahead in pieces behaves like a plain view of that file.
 * The tests alternate Peek, which lends bytes at the current position, with Skip, which moves on,
 * and compare the result with the contents they wrote. The start codes that the reader reports are
 * held against mpeg::FindStartCode, which the last test in turn holds against a byte-by-byte
 * search. The random contents come from fixed seeds, so a failure can be repeated.
 */
#include "formats/mpeg/stream_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "formats/mpeg/start_code.h"
#include "support/message_log.h"
#include "support/results.h"
#include "support/temp_dir.h"

namespace ko::test {
namespace {

using mpeg::StreamReadAhead;

// Few values make patterns frequent: with 3, the bytes are 0, 1 and 2, and start code prefixes
// turn up all the time.
ByteVector RandomBytes(size_t size, uint32_t seed, uint32_t values = 256) {
  std::mt19937 random(seed);
  ByteVector bytes(size);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random() % values);
  return bytes;
}

TEST(StreamReader, LendsEveryByteInOrderAcrossThePiecesThatItReadsAhead) {
  // Sizes around the limit kMaxKept mixed with tiny and odd ones, so that requests meet the seams
  // of the pieces at many different distances.
  static constexpr size_t kSteps[] = {1, 2048, StreamReadAhead::kMaxKept, 3001, StreamReadAhead::kMaxKept - 1, 5};
  const TempDir dir;
  const ByteVector contents = RandomBytes(3 * StreamReadAhead::kPieceSize + 12345, 7);
  const std::string path = dir.Write("stream", contents);
  for (const size_t offset : {size_t{0}, size_t{777}, StreamReadAhead::kPieceSize}) {
    const Bytes expected = Bytes(contents).subspan(offset);
    mpeg::StreamReader reader(nullptr);
    ASSERT_OK(reader.Open(ToHostPath(path), offset));
    ByteVector read;
    for (size_t step = 0;; ++step) {
      ASSERT_EQ(reader.position(), offset + read.size());
      const size_t asked = kSteps[step % std::size(kSteps)];
      Bytes bytes;
      ASSERT_OK(reader.Peek(asked, bytes));
      ASSERT_EQ(bytes.size(), std::min(asked, expected.size() - read.size())) << "fewer only at the end";
      if (bytes.empty()) break;
      // Every third time only part is taken, and the rest must be lent again. Of 3001 bytes 1501
      // are taken, of 1 byte 1, so the loop always moves forward.
      const Bytes taken = bytes.first(step % 3 == 0 ? bytes.size() / 2 + 1 : bytes.size());
      AppendBytes(read, taken);
      reader.Skip(taken.size());
    }
    EXPECT_TRUE(std::ranges::equal(read, expected)) << offset;
  }
}

TEST(StreamReader, AFileThatShrinksWhileItIsReadEndsEarly) {
  const TempDir dir;
  const std::string path = dir.Write("stream", RandomBytes(4 * StreamReadAhead::kPieceSize, 3));
  mpeg::StreamReader reader(nullptr);
  ASSERT_OK(reader.Open(ToHostPath(path)));
  Bytes bytes;
  // Gives the reader its first data while the file still has its full length.
  ASSERT_OK(reader.Peek(StreamReadAhead::kMaxKept, bytes));
  ResizeFile(path, StreamReadAhead::kPieceSize + 100);
  // Nothing has been skipped yet, so the first Peek in the loop starts at 0 again.
  for (;; reader.Skip(bytes.size())) {
    ASSERT_OK(reader.Peek(StreamReadAhead::kMaxKept, bytes));
    if (bytes.empty()) break;
  }
  // What was read ahead before the cut may still be lent out, but never more than the file held.
  EXPECT_GE(reader.position(), StreamReadAhead::kPieceSize + 100);
  EXPECT_LE(reader.position(), 4 * StreamReadAhead::kPieceSize);
}

TEST(StreamReader, FindsTheStartCodesInWhatItLendsAsASearchWould) {
  const TempDir dir;
  ByteVector contents = RandomBytes(3 * StreamReadAhead::kPieceSize + 5000, 5, 3);
  // Prefixes that end at the seam of two pieces, and that cross it.
  for (const size_t before : {3, 2, 1}) {
    // The prefix starts 3, 2 and 1 bytes before the first, second and third seam. The 9s around it
    // rule out any other prefix there. With 3 the prefix ends exactly at the seam, and its code
    // byte is the first of the next piece.
    const size_t seam = (4 - before) * StreamReadAhead::kPieceSize;
    for (size_t at = seam - 5; at < seam + 5; ++at) contents[at] = 9;
    contents[seam - before] = contents[seam - before + 1] = 0;
    contents[seam - before + 2] = 1;
  }
  mpeg::StreamReader reader(nullptr);
  ASSERT_OK(reader.Open(ToHostPath(dir.Write("stream", contents))));
  reader.FindStartCodesAhead();
  for (size_t step = 0;; ++step) {
    Bytes bytes;
    ASSERT_OK(reader.Peek(step % 2 == 0 ? StreamReadAhead::kMaxKept : 4000 + step % 13, bytes));
    if (bytes.empty()) break;
    // Spans of the packets in a pack, asked in order, and once again from the start.
    for (size_t begin = 0; begin < bytes.size(); begin += 37 + step % 11) {
      const Bytes span = bytes.subspan(begin, std::min<size_t>(bytes.size() - begin, 37 + step % 11 + 3));
      for (size_t from = 0; from <= span.size(); from += 1 + from % 3) {
        uint8_t code = 0xFF;
        const size_t at = mpeg::FindStartCode(span, from);
        ASSERT_EQ(reader.FindStartCode(span, from, code), at) << reader.position() + begin;
        if (at < span.size()) {
          ASSERT_EQ(code, span[at + mpeg::kPrefixSize]);
        }
      }
    }
    uint8_t code = 0;
    // Goes back to the beginning after the later spans have been asked for.
    EXPECT_EQ(reader.FindStartCode(bytes, 0, code), mpeg::FindStartCode(bytes, 0));
    reader.Skip(bytes.size() - step % 5);
  }
}

TEST(FindStartCode, FindsEachWholeStartCodeFromAnyPlace) {
  // Bytes of 0, 1 and 2 alone make prefixes, pairs of zeros and near misses everywhere.
  for (const size_t size : {size_t{0}, size_t{3}, size_t{4}, size_t{17}, size_t{66}, size_t{67}, size_t{1000}}) {
    const ByteVector bytes = RandomBytes(size, static_cast<uint32_t>(size), 3);
    // Starting at the very end is allowed and finds nothing, which is reported as the size.
    for (size_t from = 0; from <= size; ++from) {
      size_t expected = from;
      // Adding to expected, not subtracting from size, keeps this right for sizes below that of a
      // start code.
      while (expected + mpeg::kStartCodeSize <= size && !mpeg::BeginsWithStartCode(Bytes(bytes).subspan(expected)))
        ++expected;
      if (expected + mpeg::kStartCodeSize > size) expected = size;
      ASSERT_EQ(mpeg::FindStartCode(bytes, from), expected) << size << " from " << from;
    }
  }
}

}  // namespace
}  // namespace ko::test
