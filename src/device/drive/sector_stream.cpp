#include "device/drive/sector_stream.h"

#include "device/subheader.h"

namespace ko {

WireFormat WireFormat::Of(SectorMode mode, WriteType writeType) {
  const uint32_t size = SectorModeSize(mode);
  // The drive makes the error correction itself, whatever the caller has in its place.
  if (IsXa(mode)) {
    const uint32_t driveSize =
        writeType == WriteType::SessionAtOnce ? kMode2SectorSize : kSubheaderSize + kForm2DataSize;
    return {size, driveSize, mode == SectorMode::XaForm1};
  }
  return {size, mode == SectorMode::Mode1WithEcc ? kDataSectorSize : size};
}

SectorStream::SectorStream(Mmc mmc, WireFormat format, uint32_t address, size_t transferSize, DevIncCallback callback)
    : mmc_(mmc),
      format_(format),
      callback_(std::move(callback)),
      buffer_(RoundDown(transferSize, format.driveSize)),
      address_(address) {}

DevStatus SectorStream::Put(const uint8_t* data, uint64_t size) {
  KO_TRY(status_);
  while (size != 0) {
    const bool direct = data && size >= buffer_.size() && held_ == 0 && taken_ % format_.callerSize == 0 &&
                        format_.callerSize == format_.driveSize;
    const size_t count = direct ? buffer_.size() : Gather(data, size);
    if (direct) KO_TRY(Send({data, count}));
    taken_ += count;
    size -= count;
    if (data) data += count;
    if (held_ * format_.driveSize == buffer_.size()) KO_TRY(Drain());
  }
  return DevStatus::Ok;
}

// Takes bytes up to the end of the current sector.
size_t SectorStream::Gather(const uint8_t* data, uint64_t size) {
  MutableBytes sector = MutableBytes(buffer_).subspan(size_t{held_} * format_.driveSize, format_.driveSize);
  const size_t offset = taken_ % format_.callerSize;
  if (offset == 0) FillBytes(sector);
  if (format_.addsSubheader) sector = sector.subspan(CopyBytes(sector, DataSubheader()));

  const size_t count = std::min<uint64_t>(size, format_.callerSize - offset);
  if (data) CopyBytes(Slice(sector, offset), {data, count});
  if (offset + count == format_.callerSize) ++held_;
  return count;
}

DevStatus SectorStream::PadTo(uint32_t sectors) {
  return Put(nullptr, RoundUp(taken_, uint64_t{sectors} * format_.callerSize) - taken_);
}

DevStatus SectorStream::Drain() {
  KO_TRY(status_);
  const size_t size = size_t{std::exchange(held_, 0)} * format_.driveSize;
  return size == 0 ? DevStatus::Ok : Send(Bytes(buffer_).first(size));
}

DevStatus SectorStream::Send(Bytes sectors) {
  const auto count = static_cast<uint32_t>(sectors.size() / format_.driveSize);
  Notify(DevIncEvent::AboutToWrite, sectors);
  status_ = mmc_.Write(address_, count, sectors);
  Notify(Failed(status_) ? DevIncEvent::WriteFailed : DevIncEvent::Written, sectors);
  address_ += count;
  return status_;
}

void SectorStream::Notify(DevIncEvent event, Bytes sectors) const {
  if (!callback_) return;
  for (uint32_t address = address_; !sectors.empty(); sectors = sectors.subspan(format_.driveSize)) {
    callback_(event, address++, sectors.first(format_.driveSize));
  }
}

}  // namespace ko
