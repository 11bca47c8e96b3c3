/*
 * Wraps a bare video stream in MPEG-2 packs, each of which can be built by itself from its number.
 * DescribeElementaryObject has to run first, because the times of the packets depend on the pack
 * count and the unit that it enters. StreamBytesBeforePack then tells which part of the stream a
 * pack takes, and BuildElementaryPack writes that part with its headers.
 */
#include "formats/dvd/authored/elementary_packs.h"

#include <numeric>

#include "formats/dvd/authored/nav_pack.h"
#include "formats/dvd/authored/video_dvd_vob.h"
#include "formats/mpeg/bits.h"
#include "formats/mpeg/pack_writer.h"

namespace ko::dvd {
namespace {

using mpeg::PackWriter;

// Every number from kSecondVideoPack on is a further video pack, which the default case of
// BuildElementaryPack relies on.
enum PackNumber : uint32_t { kNavPack, kFirstVideoPack, kSubPicturePack, kSecondVideoPack };

constexpr uint64_t kBitsPerSecond = 10'080'000;
// A pack header counts the rate in units of 50 bytes a second: 10,080,000 / 8 / 50 = 25,200.
constexpr uint32_t kMuxRate = kBitsPerSecond / 8 / 50;
constexpr uint64_t kSystemClockRate = uint64_t{mpeg::kTicksPerSecond} * mpeg::kSystemClockPerTick;

constexpr uint16_t kMpeg1VideoBufferKib = 46;
constexpr uint16_t kMpeg2VideoBufferKib = 232;
constexpr uint16_t kSubPictureBufferKib = 58;

// The commands that show a sub-picture.
struct DisplayControl {
  Be16 delay = 0;
  Be16 next;  // its own offset: there is no other
  uint8_t forcedStart = 0x00;
  uint8_t setColours = 0x03;
  Be16 colours = 0x3210;
  uint8_t setContrast = 0x04;
  Be16 contrast = 0;  // fully transparent
  uint8_t setArea = 0x05;
  Be24 columns = 719;  // first and last, in 12 bits each
  Be24 rows;
  uint8_t setPixelOffsets = 0x06;
  // Both fields start at byte 6, within the zeros after the four-byte header. They can share them
  // because all lines are alike.
  Be16 topField = 6;
  Be16 bottomField = 6;
  uint8_t end = 0xFF;
};
// The structure is appended to the picture as it lies in memory, so padding would shift the
// commands.
static_assert(sizeof(DisplayControl) == 24);

// The first video packet also carries the start of the stream, so its room is asked for
// separately.
size_t Capacity(uint32_t number) {
  return PackWriter::VideoCapacity(kPackSize, mpeg::Version::Mpeg2, number == kFirstVideoPack);
}

uint64_t SystemClockOfPack(uint32_t number) {
  // The factor is 360,000, which leaves 75 / 28. With packs of 2048 bytes, pack 1 starts at 16,384
  // * 75 / 28 = 43,885. Multiplying before dividing keeps rounding errors from adding up over the
  // packs.
  constexpr uint64_t kCommonFactor =
      std::gcd(kSystemClockRate, kBitsPerSecond);  // taken out, or the product might wrap
  return uint64_t{number} * kPackSize * 8 * (kSystemClockRate / kCommonFactor) / (kBitsPerSecond / kCommonFactor);
}

// The picture is decoded once all of it has arrived.
mpeg::Ticks DecodingTime(const VobAnalysis& analysis) {
  return static_cast<mpeg::Ticks>(SystemClockOfPack(analysis.packs) / mpeg::kSystemClockPerTick);
}

// Two zero bytes are the run-length code for a whole line in the background colour.
ByteVector MakeEmptySubPicture(const FrameClock& clock) {
  constexpr uint32_t kFirstRow = 2;
  const uint32_t rows = clock.Is525Lines() ? 480 : 575;
  // Two offsets, then two bytes a line: 4 + 2 * 480 = 964 for 525-line video, and 988 bytes for
  // the whole picture.
  const auto controlOffset = static_cast<uint16_t>(2 * sizeof(Be16) + 2 * rows);

  ByteVector picture;
  Append(picture, Be16(controlOffset + sizeof(DisplayControl)));
  Append(picture, Be16(controlOffset));
  picture.resize(controlOffset);
  // First and last row in 12 bits each: rows 2 to 479 give 0x21DF.
  Append(picture, DisplayControl{.next = controlOffset, .rows = kFirstRow << 12 | (rows - 1)});
  return picture;
}

// ISO/IEC 13818-1 table 2-17
void PutSubPicturePacket(PackWriter& writer, const VobAnalysis& analysis) {
  constexpr uint8_t kOriginalStream = 0x81;
  constexpr uint8_t kPtsAndExtension = 0x81;
  constexpr uint8_t kBufferSizeExtension = 0x1E;
  // The time stamp, one byte of extension flags and two bytes of buffer size. The sub-stream id is
  // payload, hence the separate 1 in the packet length.
  constexpr size_t kFieldsSize = mpeg::kTimeStampSize + 3;

  const ByteVector picture = MakeEmptySubPicture(analysis.clock());
  writer.PutPacketHeader(mpeg::kPrivateStream1, mpeg::kMpeg2PesHeaderSize + kFieldsSize + 1 + picture.size());
  writer.PutBits(8, kOriginalStream);
  writer.PutBits(8, kPtsAndExtension);
  writer.PutBits(8, kFieldsSize);
  writer.PutTimeStamp(mpeg::kPtsOnlyPrefix, analysis.units.front().start);
  writer.PutBits(8, kBufferSizeExtension);
  writer.PutBufferSize(0b01, kSubPictureBufferKib);
  writer.PutBits(8, kFirstSubPictureStream);
  writer.PutBytes(picture);
  // Has to come last, as it fills whatever room the sub-picture has left.
  writer.PutPaddingPacket(writer.room());
}

mpeg::StreamStart StartOfVideo(const VobAnalysis& analysis) {
  const bool mpeg2 = analysis.videoVersion == mpeg::Version::Mpeg2;
  return {analysis.units.front().start, DecodingTime(analysis), mpeg2 ? kMpeg2VideoBufferKib : kMpeg1VideoBufferKib};
}

}  // namespace

void DescribeElementaryObject(VobAnalysis& analysis) {
  // The minimum keeps the subtraction from wrapping. A stream that fits the first video pack
  // leaves 0, which makes three packs in all.
  const uint64_t rest = analysis.streamSize - std::min<uint64_t>(analysis.streamSize, Capacity(kFirstVideoPack));
  analysis.packs = Saturate<uint32_t>(kSecondVideoPack + DivideRoundingUp(rest, Capacity(kSecondVideoPack)));

  constexpr mpeg::Ticks kUnitTicks = mpeg::kTicksPerSecond / 2;
  // Reads analysis.packs, so the count above must already be set.
  const mpeg::Ticks decoded = DecodingTime(analysis);
  const mpeg::Ticks frame = analysis.clock().frameTicks();
  // The picture appears one frame after decoding and the sequence ends a frame later, while the
  // unit goes on to just under half a second. At 25 frames a second, 45,000 ticks round down to
  // 43,200, so the unit lasts 43,200 - 3,600 ticks, or 11 frames.
  analysis.units = {{.packs = analysis.packs,
                     .start = decoded + frame,
                     .end = decoded + RoundDown(kUnitTicks, frame),
                     .sequenceEnd = decoded + 2 * frame,
                     .referencePictureEnds = {analysis.packs - 1}}};
  analysis.cellStarts = {0};
}

uint64_t StreamBytesBeforePack(const VobAnalysis& analysis, uint32_t number) {
  if (number <= kFirstVideoPack) return 0;
  // Packs 2 and 3 both count no later packs and get the same result, which leaves the sub-picture
  // pack without video.
  const uint64_t laterPacks = std::max<uint32_t>(number, kSecondVideoPack) - kSecondVideoPack;
  return std::min(analysis.streamSize, Capacity(kFirstVideoPack) + laterPacks * Capacity(kSecondVideoPack));
}

void BuildElementaryPack(const VideoDvdVob& object, uint32_t number, Bytes video, MutableBytes pack) {
  if (number == kNavPack) {
    NavPack navigation = MakeNavPack(kMuxRate);
    FillNavPack(object, 0, navigation);
    // Stored before the pack header is written, since the structure covers the whole pack and its
    // own header bytes are still blank.
    StoreAt(pack, 0, navigation);
  }
  PackWriter writer(pack, mpeg::Version::Mpeg2);
  writer.PutPackHeader(SystemClockOfPack(number), kMuxRate);
  switch (number) {
    case kNavPack: break;
    case kFirstVideoPack: writer.PutVideoPacket(mpeg::kFirstVideoStream, StartOfVideo(object.analysis()), video); break;
    case kSubPicturePack: PutSubPicturePacket(writer, object.analysis()); break;
    default: writer.PutVideoPacket(mpeg::kFirstVideoStream, std::nullopt, video); break;
  }
}

}  // namespace ko::dvd
