#include "device/recorder/track_writer.h"

#include <algorithm>
#include <utility>

#include "device/session_layout.h"
#include "runtime/report.h"

namespace ko {
namespace {

// From this size on, a write of its own costs less than a copy into the buffer.
constexpr uint64_t kLargePiece = 64 * kKiB;

const uint8_t* Behind(const uint8_t* data, uint64_t count) { return data ? data + count : nullptr; }

}  // namespace

DevStatus TrackWriter::Begin(uint8_t track, uint32_t sector) {
  if (IsWriting() && track != track_) {
    ReportInternalError("Illegal track change in VirtDev::WrBegin()");
    return DevStatus::BadParameter;
  }
  const ImageTrackInfo& target = image_.medium().records[track];
  const bool allowed = target.HasFixedPackets() ? sector % target.packetSize == 0 : sector == target.recorded;
  if (sector >= target.size || !allowed) return DevStatus::AddressOutOfRange;

  if (Failed(failure_)) {
    Abandon();
  } else {
    KO_TRY(FlushTrack());
  }
  track_ = track;
  sectorSize_ = SectorModeSize(entry().mode);
  position_ = uint64_t{sector} * sectorSize_;
  buffer_.reserve(kImageTransferSize);
  return DevStatus::Ok;
}

DevStatus TrackWriter::Write(const uint8_t* data, uint64_t size) {
  if (!IsWriting()) return DevStatus::Busy;
  if (Failed(failure_)) return failure_;
  if (size == 0) return DevStatus::Ok;
  if (position_ + size > record().storedSectors() * sectorSize_) {
    ReportInternalError("Illegal parameters in VirtDev::WrFlushFileBuf()");
    return DevStatus::IllegalMode;
  }

  needsLink_ = true;
  while (size != 0) {
    uint64_t taken = 0;
    const DevStatus status = WritePiece(data, size, taken);
    data = Behind(data, taken);
    size -= taken;
    if (Failed(status)) {
      Notify(DevIncEvent::NotWritten, position_, data, size);
      return status;
    }
  }
  return DevStatus::Ok;
}

DevStatus TrackWriter::WritePiece(const uint8_t* data, uint64_t size, uint64_t& taken) {
  const bool watched = callback_ || readBack_;
  const bool large = size >= kLargePiece && !watched;
  if (large && position_ % sectorSize_ == 0) {
    KO_TRY(FlushBuffer());
    taken = RoundDown(size, sectorSize_);
    const uint64_t from = std::exchange(position_, position_ + taken);
    if (data) return WriteSectors(from, {data, static_cast<size_t>(taken)});
    failure_ = image_.file().WriteZeros(record().fileOffset + from, taken);
    if (!Failed(failure_)) NoteWritten(from, position_);
    return failure_;
  }

  const size_t capacity = RoundDown(kImageTransferSize, sectorSize_);
  taken = large ? sectorSize_ - position_ % sectorSize_ : std::min<uint64_t>(size, capacity - buffer_.size());
  if (data) {
    buffer_.insert(buffer_.end(), data, data + taken);
  } else {
    buffer_.resize(buffer_.size() + taken);
  }
  position_ += taken;
  if (buffer_.size() < capacity) return DevStatus::Ok;

  KO_TRY(FlushBuffer());
  if (callback_) callback_(DevIncEvent::BufferWasFull, kNoAddress, {});
  return DevStatus::Ok;
}

DevStatus TrackWriter::FlushBuffer() {
  if (Failed(failure_)) buffer_.clear();
  if (buffer_.empty()) return failure_;
  const DevStatus status = WriteSectors(position_ - buffer_.size(), buffer_);
  buffer_.clear();
  return status;
}

DevStatus TrackWriter::WriteSectors(uint64_t position, Bytes sectors) {
  const uint64_t offset = record().fileOffset + position;
  Notify(DevIncEvent::AboutToWrite, position, sectors.data(), sectors.size());
  DevStatus status = image_.file().Write(offset, sectors);
  if (!Failed(status) && readBack_) status = CompareWithFile(offset, sectors);
  Notify(Failed(status) ? DevIncEvent::WriteFailed : DevIncEvent::Written, position, sectors.data(), sectors.size());
  if (Failed(status)) {
    failure_ = status;
  } else {
    NoteWritten(position, position + sectors.size());
  }
  return status;
}

DevStatus TrackWriter::CompareWithFile(uint64_t offset, Bytes sectors) {
  ByteVector stored(sectors.size());
  KO_TRY(image_.file().Read(offset, stored));
  if (EqualBytes(stored, sectors)) return DevStatus::Ok;
  return CarryResult(ReportFailure("Comparison of source data and data in image file failed", ResultCode::ImageIo));
}

void TrackWriter::NoteWritten(uint64_t from, uint64_t to) {
  const auto first = static_cast<uint32_t>(from / sectorSize_);
  if (record().recorded == 0 || first < record().firstWritten) {
    record().firstWritten = first;
    image_.MarkChanged();
  }
  RaiseRecorded(to / sectorSize_);
}

void TrackWriter::RaiseRecorded(uint64_t sectors) {
  ImageTrackInfo& track = record();
  if (track.IsComplete() || sectors <= track.recorded) return;
  const bool full = track.packetSize == kVariablePackets && entry().state == TrackState::Open && sectors >= track.size;
  track.recorded = full ? ImageTrackInfo::kComplete : Saturate<uint32_t>(sectors);
  image_.MarkChanged();
}

uint32_t TrackWriter::PacketUnit() {
  if (record().HasFixedPackets()) return record().packetSize;
  return record().packetSize == kVariablePackets ? BlockingFactorOf(image_.medium().info) : 1;
}

DevStatus TrackWriter::FlushTrack() {
  if (!IsWriting()) return DevStatus::Ok;
  if (Failed(failure_)) return failure_;
  KO_TRY(Write(nullptr, RoundUp(position_, sectorSize_) - position_));
  KO_TRY(FlushBuffer());

  if (std::exchange(needsLink_, false)) {
    const uint64_t sectors =
        RoundUp(position_ / sectorSize_, PacketUnit()) + LinkSizesOf(image_.medium().info.type).link();
    position_ = sectors * sectorSize_;
    RaiseRecorded(sectors);
  }
  if (record().packetSize == ImageTrackInfo::kNoPackets && entry().state != TrackState::Closed) {
    record().recorded = ImageTrackInfo::kComplete;
    if (!entry().isIncremental()) entry().state = TrackState::Closed;
    image_.MarkChanged();
  }
  return DevStatus::Ok;
}

DevStatus TrackWriter::EndTrack() {
  if (!IsWriting()) return DevStatus::Ok;
  const DevStatus flushed = FlushTrack();
  Abandon();
  return FirstFailure(flushed, image_.Save());
}

void TrackWriter::Abandon() {
  track_ = 0;
  position_ = 0;
  needsLink_ = false;
  failure_ = DevStatus::Ok;
  buffer_.clear();
}

void TrackWriter::Notify(DevIncEvent event, uint64_t position, const uint8_t* data, uint64_t size) {
  if (!callback_) return;
  for (uint64_t done = 0; done + sectorSize_ <= size; done += sectorSize_) {
    const auto address = static_cast<uint32_t>(entry().start + (position + done) / sectorSize_);
    callback_(event, address, {Behind(data, done), data ? sectorSize_ : 0});
  }
}

}  // namespace ko
