/*
 * Turns the bytes that a zone's items send into writes to the medium, or into comparisons with it
 * when there is a verifier. Small pieces collect in a queue, large ones go out directly, and both
 * end in Transmit, which moves queueOffset_, the place of the first queued byte, onwards. Gaps and
 * recorded stretches are passed over where the medium allows it: the queue is emptied, the offset
 * jumps, and the next write names its address. On media written in packets, data is held back or
 * read back so that packets go out whole.
 */
#include "engine/zone_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

#include "base/lasting.h"

#include "engine/medium.h"
#include "engine/recording_progress.h"
#include "engine/verifier.h"
#include "runtime/report.h"

namespace ko {
namespace {

// Wherever it starts, a gap of two packets contains at least one whole packet.
constexpr uint64_t kShortestPassInPackets = 2;

// From this length on, a transfer is not worth copying into the queue.
constexpr uint64_t kDirectTransfer = kRecBufferSize / 2;
constexpr uint64_t kLargestTransfer = kMiB;

uint64_t OffsetOfSkipLimit(const FsVolumeZone& zone, uint32_t skipLimit) {
  if (skipLimit == kNoSkipLimit) return UINT64_MAX;
  return ByteRange{zone.start(), skipLimit}.size() * zone.sectorSize();
}

// A null pointer stands for zeros and has to stay null, or the rest of a run of zeros would be
// read from memory.
const uint8_t* Advance(const uint8_t* data, uint64_t length) { return data ? data + length : nullptr; }

// The queue is flushed once it holds kRecBufferSize; the second half is room for the piece that
// takes it over that mark.
constexpr size_t kQueueSize = 2 * kRecBufferSize;

// The buffers of the last recording that ended, for the next one: a queue and the buffers for making and reading
// sectors. Recordings on several drives at once share them as far as they go.
class SpareBuffers {
 public:
  // Zero, as a new one is.
  DioBuffer Take(size_t size) {
    DioBuffer buffer = TakeSpare(size);
    if (buffer.empty()) return DioBuffer(size);
    // Done outside the lock: the buffer belongs to this caller alone by now.
    std::memset(buffer.data(), 0, buffer.size());
    return buffer;
  }

  void Give(DioBuffer& buffer) {
    if (buffer.empty()) return;
    const std::lock_guard lock(mutex_);
    const auto free = std::ranges::find_if(spares_, &DioBuffer::empty);
    // With no slot free, the buffer stays with the caller and goes when the caller's object does.
    if (free != spares_.end()) *free = std::move(buffer);
  }

 private:
  static constexpr size_t kSpares = 3;

  DioBuffer TakeSpare(size_t size) {
    const std::lock_guard lock(mutex_);
    const auto spare = std::ranges::find(spares_, size, &DioBuffer::size);
    return spare != spares_.end() ? std::move(*spare) : DioBuffer();
  }

  std::mutex mutex_;
  std::array<DioBuffer, kSpares> spares_;
};

Lasting<SpareBuffers> spareBuffers;

}  // namespace

SendBuffers::SendBuffers() : queue(spareBuffers->Take(kQueueSize)) {}

SendBuffers::~SendBuffers() {
  for (DioBuffer* buffer : {&queue, &record_, &read_}) spareBuffers->Give(*buffer);
}

// The queue is needed from the start, but these buffers are taken on first use. Those never asked
// for stay empty, and Give passes over them.
MutableBytes SendBuffers::Made(DioBuffer& buffer) {
  if (buffer.empty()) buffer = spareBuffers->Take(kRecBufferSize);
  return buffer.bytes();
}

ByteRange PassablePart(const FsVolumeZone& zone, ByteRange gap) {
  const uint64_t packet = uint64_t{zone.sectorSize()} * zone.GetBlockingFactor();
  gap.begin = std::max(gap.begin, kSectorsAlwaysWritten * zone.sectorSize());
  if (gap.size() < kShortestPassInPackets * packet) return {};
  return {RoundUp(gap.begin, packet), RoundDown(gap.end, packet)};
}

// A packetSize_ of 1 means that no packets have to be kept whole: rounding to it changes nothing,
// so the same code serves both cases.
ZoneWriter::ZoneWriter(const FsVolumeZone& zone, FsVolumeMedia& medium, SendBuffers& buffers,
                       RecordingProgress& progress, uint32_t skipLimit, FsVolumeVerify* verifier)
    : zone_(zone),
      medium_(medium),
      buffers_(buffers),
      progress_(progress),
      verifier_(verifier),
      inPlace_(medium.IsIncremental() && IsOverwritable(medium.mediaType())),
      skipLimit_(OffsetOfSkipLimit(zone, skipLimit)),
      keptLength_(zone.keptLength()),
      packetSize_(medium.IsIncremental() && medium.blockingFactor() > 1 ? zone.sectorSize() * medium.blockingFactor()
                                                                        : 1) {}

ResultCode ZoneWriter::Send(Window window, const uint8_t* data, uint64_t length) {
  // Data made in the queue's own free space must not go out directly: it is in place already, and
  // a flush would move the queue underneath it.
  if (length < kDirectTransfer || data == sendSpace().data()) return Enqueue(window, data, length);

  // The head completes the packet begun in the queue, the body is whole packets, and the tail
  // waits. With packets of 32768 and 22768 bytes still to fill, 100000 bytes split into 22768,
  // 65536 and 11696.
  const uint64_t head = std::min(RestOfPacket(), length);
  const uint64_t body = RoundDown(length - head, packetSize_);
  KO_TRY(Enqueue(window, data, head));
  KO_TRY(SendDirectly(window, Advance(data, head), body));
  return Enqueue(window, Advance(data, head + body), length - head - body);
}

// With Ok and sent still false, none of the file's bytes have gone out and the caller has to send
// them itself. The queue is flushed first because its bytes belong in front of the file's.
ResultCode ZoneWriter::SendFromFile(Window window, const File& source, uint64_t sourceOffset, size_t length,
                                    bool& sent) {
  sent = false;
  if (verifier_ || !medium_.CopiesFiles() || medium_.IsIncremental() || length == 0 || length > UINT32_MAX) {
    return ResultCode::Ok;
  }
  KO_TRY(Flush(window, queued_));
  KO_TRY(medium_.WrFileData(window, source, sourceOffset, static_cast<uint32_t>(length), sent));
  if (!sent) return ResultCode::Ok;
  queueOffset_ += length;
  moved_ = false;
  return progress_.Step(window, length);
}

ResultCode ZoneWriter::Enqueue(Window window, const uint8_t* data, size_t length) {
  const MutableBytes space = sendSpace().first(length);
  if (!data) {
    FillBytes(space);
  } else if (data != space.data()) {
    CopyBytes(space, {data, length});
  }
  queued_ += length;
  return queued_ < kRecBufferSize ? ResultCode::Ok : FlushWholePackets(window);
}

ResultCode ZoneWriter::SendDirectly(Window window, const uint8_t* data, uint64_t length) {
  if (length == 0) return ResultCode::Ok;
  KO_TRY(Flush(window, queued_));
  const uint64_t largest = RoundDown(kLargestTransfer, packetSize_);
  for (uint64_t done = 0; done < length; done += largest) {
    KO_TRY(Transmit(window, Advance(data, done), static_cast<uint32_t>(std::min(length - done, largest))));
  }
  return ResultCode::Ok;
}

// A packet that went out in part would be padded by the next flush of the device, over whatever
// is recorded in the rest of it.
ResultCode ZoneWriter::FlushWholePackets(Window window) {
  return Flush(window, verifier_ ? queued_ : RoundDown(queued_, packetSize_));
}

ResultCode ZoneWriter::Flush(Window window, size_t length) {
  if (length == 0) return ResultCode::Ok;
  const MutableBytes queue = buffers_.queue.bytes().first(queued_);
  const ResultCode result = Transmit(window, queue.data(), static_cast<uint32_t>(length));
  // What was not sent moves to the front, where the next piece is added behind it.
  queued_ = CopyBytes(queue, queue.subspan(length));
  return result;
}

// Sends the bytes that belong at the queue's offset.
ResultCode ZoneWriter::Transmit(Window window, const uint8_t* data, uint32_t length) {
  if (verifier_) {
    KO_TRY(verifier_->VerifyData(window, queueOffset_, data, length));
  } else if (medium_.IsIncremental()) {
    KO_TRY(WriteByAddress(window, data, length));
    // The first write of the publishing pass makes the session current for every file system.
    if (publishing_) progress_.MadeSessionCurrent();
  } else {
    KO_TRY(medium_.WrData(window, data, length));
  }
  queueOffset_ += length;
  moved_ = false;
  return progress_.Step(window, length);
}

ResultCode ZoneWriter::WriteByAddress(Window window, const uint8_t* data, uint32_t length) {
  DevObject& device = *medium_.GetDevice();
  uint32_t address = kNoAddress;
  // An address is named only after a jump or for the first write; otherwise the device carries on
  // where it stopped. With the zone at sector 1000 and sectors of 2048, offset 65536 becomes
  // sector 1032.
  if (moved_ || !device.incWriteUnderWay()) {
    if (queueOffset_ % zone_.sectorSize() != 0) {
      return ReportInternalError("Illegal alignement in FsVolume::SendRecData()");
    }
    address = zone_.start() + static_cast<uint32_t>(queueOffset_ / zone_.sectorSize());
  }
  uint32_t written = 0;
  const DevStatus status = device.IncWrite(window, address, data, length, written);
  return CheckWritten(status, written, length);
}

ResultCode ZoneWriter::BeginPreGap(Window window, uint32_t sectors) {
  preGapSurplus_ = uint64_t{Remainder(sectors, zone_.writtenPreGap())} * zone_.sectorSize();
  // Sectors the caller will not supply are made up with zeros in front: for a written pre-gap of
  // 150 and 148 announced, two.
  for (; sectors < zone_.writtenPreGap(); ++sectors) KO_TRY(TransmitPreGap(window, nullptr, zone_.sectorSize()));
  return ResultCode::Ok;
}

ResultCode ZoneWriter::SendPreGap(Window window, Bytes data) {
  const Bytes kept = Slice(data, preGapSurplus_);
  // The surplus may be longer than one piece, so what is left of it carries over to the next call.
  preGapSurplus_ -= data.size() - kept.size();
  return TransmitPreGap(window, kept.data(), kept.size());
}

// The pre-gap is neither part of the zone nor of the progress bar's range, and it is not compared.
ResultCode ZoneWriter::TransmitPreGap(Window window, const uint8_t* data, uint64_t length) {
  if (!verifier_ && length != 0) KO_TRY(medium_.WrData(window, data, static_cast<uint32_t>(length)));
  return progress_.Step(window, 0);
}

ResultCode ZoneWriter::SendGap(Window window, uint64_t length) {
  // The earlier session is still the one that is seen.
  if (const uint64_t kept = std::min(length, KeptBytesAhead()); kept != 0) return Skip(window, kept, length - kept);
  // Taken before anything is sent, since position() moves. With packets of 32768, a passable gap
  // from 40000 to 200000 becomes 25536 zeros, a jump over 131072 bytes and 3392 zeros.
  const uint64_t end = position() + length;
  if (inPlace_) {
    if (const ByteRange passed = PassablePart(zone_, {position(), std::min(end, skipLimit_)}); passed.size() != 0) {
      KO_TRY(Send(window, nullptr, passed.begin - position()));
      KO_TRY(MoveOn(window, passed.size()));
    }
  }
  return Send(window, nullptr, end - position());
}

bool ZoneWriter::CanSkip(uint64_t recorded) const {
  return position() % zone_.sectorSize() == 0 && position() + recorded <= skipLimit_;
}

ResultCode ZoneWriter::Skip(Window window, uint64_t recorded, uint64_t gap) {
  // What is kept of the earlier session counts as recorded even where the caller calls it gap:
  // 4096 recorded, 8192 of gap and 6144 kept ahead become 6144 and 6144.
  const uint64_t kept = std::min(recorded + gap, std::max(recorded, KeptBytesAhead()));
  gap -= kept - recorded;
  recorded = kept;
  const uint64_t recordedEnd = position() + recorded;
  const uint64_t end = recordedEnd + gap;
  if (packetSize_ == 1) {
    KO_TRY(PassOver(window, std::min(RoundUp(recorded, zone_.sectorSize()), recorded + gap)));
    return SendGap(window, end - position());
  }

  // The packets at both ends are shared with new data, and so are written whole.
  const auto rewriteUpTo = [&](uint64_t offset) {
    KO_TRY(ReadBack(window, ByteRange{position(), std::min(recordedEnd, offset)}.size()));
    return Send(window, nullptr, offset - position());
  };
  // With packets of 32768, a position of 8192, recorded data up to 102400 and an end at 106496,
  // the bytes up to 32768 are read back, two packets are passed over up to 98304, then 4096 bytes
  // are read back and 4096 zeros follow.
  KO_TRY(rewriteUpTo(std::min(end, position() + RestOfPacket())));
  KO_TRY(PassOver(window, RoundDown(end - position(), packetSize_)));
  return rewriteUpTo(end);
}

// Takes recorded bytes, less than a packet, from the medium into the queue.
ResultCode ZoneWriter::ReadBack(Window window, size_t length) {
  if (length == 0) return ResultCode::Ok;
  if (!inPlace_) return ResultCode::Internal;
  // Comparing the medium with itself would tell nothing, and the reader thread has the device.
  if (verifier_) return MoveOn(window, length);

  // The device must have written out what it holds before it is asked to read. Less than a packet
  // may stay in the queue, and the sectors are read in right behind it, so that Enqueue finds them
  // in place. For 5000 bytes, three sectors of 2048 are read, and only the 5000 are queued.
  KO_TRY(FlushWholePackets(window));
  KO_TRY(FsMapError(medium_.GetDevice()->IncFlush(window, FlushKind::Synchronise)));

  const uint32_t sectorSize = zone_.sectorSize();
  const auto sectors = static_cast<uint32_t>(DivideRoundingUp(length, sectorSize));
  const SectorReadRequest request{zone_.start() + static_cast<uint32_t>(position() / sectorSize), sectors,
                                  sendSpace().first(size_t{sectors} * sectorSize), SectorReadMode::AsRecorded};
  uint32_t sectorsRead = 0;
  KO_TRY(FsMapError(medium_.GetDevice()->ReadWithMessage(window, request, Quiet::Yes, sectorsRead)));
  if (sectorsRead != sectors) return ResultCode::Medium;
  return Enqueue(window, request.buffer.data(), length);
}

ResultCode ZoneWriter::PassOver(Window window, uint64_t length) {
  if (length == 0) return ResultCode::Ok;
  if (inPlace_) {
    // Beyond the skip limit nothing may be left out, so the remainder is sent as zeros.
    const uint64_t passed = std::min(length, ByteRange{position(), skipLimit_}.size());
    KO_TRY(MoveOn(window, passed));
    return Send(window, nullptr, length - passed);
  }

  // A sequential track can only be taken up behind what it holds.
  const bool atItsStart =
      medium_.IsIncremental() && queued_ == 0 && (verifier_ || !medium_.GetDevice()->incWriteUnderWay());
  if (!atItsStart || (position() + length) % zone_.sectorSize() != 0) {
    return ReportInternalError("Illegal request in FsVolume::SendRecSkip()");
  }
  return MoveOn(window, length);
}

// The device learns of the move with the next write: there may be none, and a track's very end is
// not an address to go to.
ResultCode ZoneWriter::MoveOn(Window window, uint64_t length) {
  if (length == 0) return ResultCode::Ok;
  KO_TRY(JumpTo(window, position() + length));
  PumpWindowMessages(window);
  return progress_.Step(window, length);
}

ResultCode ZoneWriter::JumpTo(Window window, uint64_t offset) {
  // The queued bytes belong at the old offset, so they go out before it changes. moved_ then makes
  // the next write name its address.
  KO_TRY(Flush(window, queued_));
  if (inPlace_ && !verifier_) KO_TRY(FsMapError(medium_.GetDevice()->IncFlush(window, FlushKind::Packet)));
  queueOffset_ = offset;
  moved_ = true;
  return ResultCode::Ok;
}

ResultCode ZoneWriter::HoldRoom(Window window, ByteRange range) {
  const uint32_t sectorSize = zone_.sectorSize();
  const uint32_t first = zone_.start() + static_cast<uint32_t>(range.begin / sectorSize);
  const auto sectors = static_cast<uint32_t>(DivideRoundingUp(range.size(), sectorSize));
  return FsMapError(medium_.GetDevice()->IncHoldRoom(window, first, sectors));
}

ResultCode ZoneWriter::BeginPublishing(Window window) {
  // The tail of the first pass has to be on the medium before publishing_ is set, or writing it
  // would already report the session as current.
  KO_TRY(Finish(window));
  KO_TRY(FsMapError(medium_.GetDevice()->IncFlush(window, FlushKind::Synchronise)));
  publishing_ = true;
  return ResultCode::Ok;
}

}  // namespace ko
