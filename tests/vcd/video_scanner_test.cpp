/*
 * Feeds hand-made MPEG video to a scanner whose hooks append what they are told to one string, so
 * a whole scan can be compared as text. The same stream is cut into pieces of each size from one
 * byte up to its full length, and the transcript must not change. A second check hands over a unit
 * too large to be accepted.
 */
#include "formats/mpeg/video_scanner.h"

#include <gtest/gtest.h>

#include "support/message_log.h"
#include "support/results.h"
#include "vcd/made_streams.h"

namespace ko::test {
namespace {

// Writes down what it is told.
class Transcript final : public mpeg::VideoScanner {
 public:
  std::string text;

 private:
  ResultCode OnSequenceHeader(const mpeg::SequenceHeader& header) override {
    text += Format("%ux%u ", header.size.width, header.size.height);
    return ResultCode::Ok;
  }
  void OnFrame(const mpeg::Frame& frame) override {
    text += Format("frame%d%d ", Raw(frame.topField), Raw(frame.bottomField));
  }
  void OnUserData(Bytes data) override { text += std::string(AsText(data)) + " "; }
};

TEST(VideoScanner, FindsTheSameWhereverTheStreamIsCut) {
  const auto field = [](uint8_t type, uint8_t structure) {
    // The picture type sits in bits 3 to 5 of the second byte, hence the shift; the structure is 1
    // for a top field, 2 for a bottom field and 3 for a whole frame.
    return Join({Code(0x00, {0, static_cast<uint8_t>(type << 3), 0xFF, 0xF8}),
                 Code(0xB5, {0x8F, 0xFF, structure, 0x80}), Code(0xB5, {0x3F, 0xFF, 0xFF}),
                 Code(0x01, ByteVector(40, 1))});
  };
  // 0x1E, 0x02, 0x40 hold two 12-bit numbers, 0x1E0 = 480 and 0x240 = 576. The first two pictures
  // are fields that pair up as "frame12"; the third stands alone as "frame33".
  const ByteVector stream =
      Join({Code(0xB3, {0x1E, 0x02, 0x40, 0x23, 9, 9, 9, 9}), Code(0xB5, {0x14, 0x82}), ByteVector(3),
            Code(0xB2, {'h', 'i'}), field(1, 1), field(2, 2), field(3, 3), Code(0xB7)});
  for (size_t pieceSize = 1; pieceSize <= stream.size(); ++pieceSize) {
    Transcript transcript;
    for (size_t at = 0; at < stream.size(); at += pieceSize)
      ASSERT_OK(transcript.Scan(Slice(Bytes(stream), at, pieceSize)));
    ASSERT_EQ(transcript.text, "480x576 hi frame12 frame33 ") << "in pieces of " << pieceSize;
  }
}

TEST(VideoScanner, RefusesAUnitBeyondItsLimit) {
  const MessageLog messages;
  EXPECT_EQ(Transcript().Scan(Picture().Bytes(size_t{256} * 1024)), ResultCode::Internal);
}

}  // namespace
}  // namespace ko::test
