/*
 * Wraps a single picture in packs of one sector each. CountStillPacks fixes the number of packs
 * from the file size beforehand, and WriteStill relies on it for the clock, the time stamps and
 * the choice of the last pack. The packs share one buffer, so each is handed to the writer before
 * the next is started.
 */
#include "formats/vcd/still_packetiser.h"

#include <array>

#include "base/sector.h"
#include "formats/mpeg/pack_writer.h"
#include "formats/vcd/stream_subheader.h"

namespace ko {
namespace {

using namespace mpeg;

// A Video CD plays at single speed, a Super Video CD at double speed.
struct Timing {
  Ticks ticksPerSector;
  uint32_t muxRate;
  uint16_t bufferKib;
};
// MPEG counts the rate in units of 50 bytes a second: 3,528 makes 176,400 bytes, or 75 sectors of
// 2,352.
constexpr Timing kMpeg1Timing = {kTicksPerSector, 3528, 46};
constexpr Timing kMpeg2Timing = {kTicksPerSector / 2, 6972, 230};

// No audio; locked to the system clock; one video stream.
constexpr uint8_t kStillSystemFlags[] = {0x00, 0xE1, 0x7F};

size_t Capacity(Version version, bool atStreamStart) {
  return PackWriter::VideoCapacity(kForm2DataSize, version, atStreamStart);
}

class StillPacketiser {
 public:
  StillPacketiser(const StreamInfo& info, uint8_t fileNumber, SectorWriter& writer)
      : info_(info),
        timing_(info.version == Version::Mpeg1 ? kMpeg1Timing : kMpeg2Timing),
        subheader_(PackSubheader::OfStill(info.version, fileNumber)),
        writer_(writer) {}

  // Pack 0 holds the system header and packs 1 to info_.packs - 1 the picture. With 4 packs that
  // is one header, three picture packs and the end sector as number 4.
  ResultCode Run(StreamReader& stream) {
    KO_TRY(WriteSystemHeader());
    for (uint32_t number = 1; number < info_.packs; ++number) KO_TRY(WritePicture(number, stream));
    return WriteEnd();
  }

 private:
  PackWriter StartPack(uint32_t number) {
    PackWriter pack(pack_, info_.version);
    pack.PutPackHeader(uint64_t{number} * timing_.ticksPerSector * kSystemClockPerTick, timing_.muxRate);
    return pack;
  }

  ResultCode WriteSystemHeader() {
    PackWriter pack = StartPack(0);
    pack.PutPacketHeader(kSystemHeaderCode, kPacketHeaderSize + kSystemHeaderFieldsSize + kStreamBoundSize);
    pack.PutRate(timing_.muxRate);
    pack.PutBytes(kStillSystemFlags);
    pack.PutBits(8, kStillStream);
    pack.PutBufferSize(0b11, timing_.bufferKib);
    pack.PutPaddingPacket(pack.room());
    return writer_.Put(subheader_.With(), pack_);
  }

  ResultCode WritePicture(uint32_t number, StreamReader& stream) {
    const bool first = number == 1;
    const bool last = number + 1 == info_.packs;
    Bytes data;
    // The first picture pack holds less, because the time stamps and buffer size take up room.
    KO_TRY(stream.Peek(Capacity(info_.version, first), data));
    stream.Skip(data.size());
    // The pack count came from the file size, so the last pack must end exactly at the end of the
    // file; otherwise the picture would be cut.
    if (last && stream.position() != info_.fileSize) return ReportUnreadableSource(info_.path);

    StartPack(number).PutVideoPacket(kStillStream, first ? std::optional(Start()) : std::nullopt, data);
    return writer_.Put(subheader_.With(last ? Submode::EndOfRecord : Submode{}), pack_);
  }

  // The picture is decoded once all of it has arrived.
  StreamStart Start() const {
    const Ticks arrival = info_.packs * timing_.ticksPerSector;
    // In MPEG-2 the picture is shown one duration after it is decoded; in MPEG-1 both times are
    // the same.
    const Ticks delay = info_.version == Version::Mpeg1 ? 0 : static_cast<Ticks>(info_.duration);
    return {.pts = arrival + delay, .dts = arrival, .bufferKib = timing_.bufferKib};
  }

  ResultCode WriteEnd() {
    PackWriter pack = StartPack(info_.packs);
    // The padding stops short by one start code, so that the end code fills the last bytes of the
    // sector.
    pack.PutPaddingPacket(pack.room() - kStartCodeSize);
    pack.PutStartCode(kProgramEndCode);
    return writer_.Put(subheader_.With(Submode::EndOfFile), pack_);
  }

  const StreamInfo& info_;
  const Timing& timing_;
  PackSubheader subheader_;
  SectorWriter& writer_;
  std::array<uint8_t, kForm2DataSize> pack_{};
};

}  // namespace

uint32_t CountStillPacks(uint64_t streamSize, Version version) {
  const uint64_t beyondFirst = Remainder(streamSize, Capacity(version, true));
  // The 2 stands for the system header and the first picture pack. If that pack held 2,200 bytes
  // and later ones 2,300, a picture of 5,000 bytes would leave 2,800, hence two more packs and 4
  // in all.
  return Saturate<uint32_t>(2 + DivideRoundingUp(beyondFirst, Capacity(version, false)));
}

ResultCode WriteStill(StreamReader& stream, const StreamInfo& info, uint8_t fileNumber, SectorWriter& writer) {
  if (stream.fileSize() != info.fileSize) return ReportUnreadableSource(info.path);
  return StillPacketiser(info, fileNumber, writer).Run(stream);
}

}  // namespace ko
