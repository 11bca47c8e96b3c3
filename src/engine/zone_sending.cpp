// The walk that has a zone's items write themselves, and the entry points through which they do.

#include <algorithm>
#include <vector>

#include "base/scope_exit.h"
#include "engine/read_ahead.h"
#include "engine/zone.h"
#include "engine/zone_writer.h"
#include "runtime/report.h"

namespace ko {

ResultCode FsVolumeZone::Write(Window window, ZoneWriter& writer) {
  if (IsMetaZone()) return ResultCode::Internal;
  ReadAhead readAhead;
  writer_ = &writer;
  readAhead_ = &readAhead;
  const ScopeExit done([this] {
    writer_ = nullptr;
    readAhead_ = nullptr;
  });

  const ByteRange whole{0, byteLength()};
  if (!writer.publishesLast()) {
    KO_TRY(WriteItems(window, whole, {}));
    return writer.Finish(window);
  }
  // A cut before the publishing pass leaves the earlier session the one that is seen.
  const std::vector<PublishingRange> publishing = FindPublishingRanges();
  KO_TRY(WriteItems(window, whole, publishing));
  KO_TRY(writer.BeginPublishing(window));
  for (const PublishingRange& range : publishing) KO_TRY(writer.HoldRoom(window, {range.begin, range.end}));
  for (const PublishingRange& range : publishing) {
    KO_TRY(writer.GoBackTo(window, range.begin));
    // The first pass has written the beginning of the packet.
    KO_TRY(writer.Skip(window, range.start - range.begin, 0));
    KO_TRY(WriteItems(window, {range.start, range.end}, {}));
  }
  return writer.Finish(window);
}

// The whole packets of the items that publish the session, together with the items that share them. In the first
// sectors of the medium, what lies between them goes with them: stale descriptors there give way at the same moment.
std::vector<FsVolumeZone::PublishingRange> FsVolumeZone::FindPublishingRanges() const {
  const uint64_t packet = uint64_t{sectorSize()} * GetBlockingFactor();
  const uint64_t head = kSectorsAlwaysWritten * sectorSize();
  std::vector<PublishingRange> ranges;
  uint64_t written = 0;  // by the first pass, behind its last item so far
  for (const FsVolumeZoneData& item : items_) {
    if (item.size() == 0 || item.Has(ZoneDataFlags::Recorded)) continue;
    const uint64_t begin = RoundDown(item.offset(), packet);
    const uint64_t end = std::min(RoundUp(item.GetEndOffset(), packet), byteLength());
    const bool shares = !ranges.empty() && item.offset() < ranges.back().end;
    if (!item.Has(ZoneDataFlags::Publishes) && !shares) {
      written = item.GetEndOffset();
    } else if (!ranges.empty() && (shares || begin <= head)) {
      ranges.back().end = std::max(ranges.back().end, end);
    } else {
      ranges.push_back({.begin = begin, .start = std::max(begin, written), .end = end});
    }
  }
  return ranges;
}

// Sends the items in the range, with what lies between them, up to its end. The ranges of the publishing pass are
// left for later.
ResultCode FsVolumeZone::WriteItems(Window window, ByteRange range, std::span<const PublishingRange> later) {
  FsVolumeZoneData* item = GetFirstData();
  // A recorded item may reach into the range; it is passed over from there.
  const auto skipTo = [&](uint64_t offset) {
    while (item && (item->Has(ZoneDataFlags::Recorded) ? item->GetEndOffset() : item->offset() + 1) <= offset) {
      item = GetNextData(*item);
    }
  };
  skipTo(range.begin);
  for (const PublishingRange& deferred : later) {
    KO_TRY(WriteItemsBefore(window, deferred.start, item));
    KO_TRY(SendRecGap(window, ByteRange{writer_->position(), deferred.start}.size()));
    KO_TRY(writer_->KeepRestOfPacket(window));
    KO_TRY(WriteFirstPassItemsIn(window, deferred, item));
    KO_TRY(writer_->DeferUpTo(window, deferred.end));
    skipTo(deferred.end);
  }
  KO_TRY(WriteItemsBefore(window, range.end, item));
  return SendRecGap(window, ByteRange{writer_->position(), range.end}.size());
}

// The items among those of a publishing range that the publishing items point at, and that have packets of their own:
// they must be on the medium before it. The publishing pass writes them once more.
ResultCode FsVolumeZone::WriteFirstPassItemsIn(Window window, const PublishingRange& range, FsVolumeZoneData* item) {
  const uint64_t packet = uint64_t{sectorSize()} * GetBlockingFactor();
  for (; item && item->offset() < range.end; item = GetNextData(*item)) {
    if (!item->Has(ZoneDataFlags::FirstPass) || item->Has(ZoneDataFlags::Recorded)) continue;
    KO_TRY(writer_->DeferUpTo(window, RoundDown(item->offset(), packet)));
    FsVolumeZoneData* one = item;
    KO_TRY(WriteItemsBefore(window, item->offset() + 1, one));
    KO_TRY(SendRecGap(window, RoundUp(writer_->position(), packet) - writer_->position()));
  }
  return ResultCode::Ok;
}

ResultCode FsVolumeZone::WriteItemsBefore(Window window, uint64_t stop, FsVolumeZoneData*& item) {
  while (item && item->offset() < stop) {
    const uint64_t position = writer_->position();
    const bool recorded = item->Has(ZoneDataFlags::Recorded);
    if (item->offset() < position && !recorded) return ReportInternalError("Illegal offset in FsVolumeZone::Write()");

    if (recorded) {
      const RecordedRun run = FindRecordedRun(*item, stop);
      if (run.end > run.nextOffset) return ReportInternalError("Illegal parameters in FsVolumeZone::Write()");
      KO_TRY(SendRecSkip(window, run.end - position, run.nextOffset - run.end));
      item = run.next;
      continue;
    }

    if (item->offset() > position) KO_TRY(SendRecGap(window, item->offset() - position));
    readAhead_->Before(*this, *item);
    KO_TRY(item->Command(window, ZoneCommand::Write));
    // An item that sent more or less than its size would shift everything behind it.
    if (writer_->position() != RoundUp(item->GetEndOffset(), unit())) {
      return ReportInternalError("Illegal transfer length in FsVolumeZone::Write()");
    }
    item = GetNextData(*item);
  }
  return ResultCode::Ok;
}

FsVolumeZone::RecordedRun FsVolumeZone::FindRecordedRun(const FsVolumeZoneData& first, uint64_t stop) const {
  uint64_t end = first.GetEndOffset();
  for (FsVolumeZoneData* item = GetNextData(first); item; item = GetNextData(*item)) {
    if (item->offset() >= stop) return {end, item, std::max(RoundUp(end, unit()), stop)};
    if (item->Has(ZoneDataFlags::Recorded)) {
      end = std::max(end, item->GetEndOffset());
    } else if (item->size() != 0) {
      return {end, item, item->offset()};
    }
  }
  return {end, nullptr, std::max(RoundUp(end, unit()), std::min(stop, byteLength()))};
}

ResultCode FsVolumeZone::CheckTransfer(uint64_t length, const char* complaint) const {
  if (length % unit() != 0) return ReportInternalError(complaint);
  return outlet().writer_ ? ResultCode::Ok : ResultCode::BadRequest;
}

ResultCode FsVolumeZone::SendRecData(Window window, Bytes data) { return Send(window, data.data(), data.size()); }

ResultCode FsVolumeZone::SendRecZeros(Window window, uint64_t length) { return Send(window, nullptr, length); }

ResultCode FsVolumeZone::Send(Window window, const uint8_t* data, uint64_t length) {
  KO_TRY(CheckTransfer(length, "Illegal transfer length in FsVolumeZone::SendRecData()"));
  return writer_->Send(window, data, length);
}

ResultCode FsVolumeZone::SendRecFileData(Window window, const File& source, uint64_t sourceOffset, size_t length,
                                         bool& sent) {
  sent = false;
  const bool plain = unit() == userBytes() && unit() == sectorSize();
  if (IsMetaZone() || !plain) return ResultCode::Ok;
  KO_TRY(CheckTransfer(length, "Illegal transfer length in FsVolumeZone::SendRecData()"));
  return writer_->SendFromFile(window, source, sourceOffset, length, sent);
}

ResultCode FsVolumeZone::SendRecGap(Window window, uint64_t length) {
  KO_TRY(CheckTransfer(length, "Illegal transfer length in FsVolumeZone::SendRecGap()"));
  return writer_->SendGap(window, length);
}

ResultCode FsVolumeZone::SendRecSkip(Window window, uint64_t skip, uint64_t gap) {
  static constexpr const char* kComplaint = "Illegal request in FsVolumeZone::SendRecSkip()";
  if (IsMetaZone()) return ResultCode::Internal;
  KO_TRY(CheckTransfer(skip + gap, kComplaint));
  if (!writer_->CanSkip(skip)) return ReportInternalError(kComplaint);
  return writer_->Skip(window, skip, gap);
}

ResultCode FsVolumeZone::CheckNothingSent() const {
  if (writer_ && writer_->position() == 0) return ResultCode::Ok;
  return ReportInternalError("Illegal request in FsVolumeZone::SendRecPreGap()");
}

ResultCode FsVolumeZone::BeginPreGap(Window window, uint32_t sectors) {
  KO_TRY(CheckNothingSent());
  return writer_->BeginPreGap(window, sectors);
}

ResultCode FsVolumeZone::SendRecPreGap(Window window, Bytes data) {
  KO_TRY(CheckNothingSent());
  return writer_->SendPreGap(window, data);
}

ResultCode FsVolumeZone::GetBuffer(MutableBytes (ZoneWriter::*which)() const, MutableBytes& buffer) const {
  if (!volume_) return ResultCode::Internal;
  const ZoneWriter* const writer = outlet().writer_;
  if (!writer) return ResultCode::NoMemory;
  buffer = (writer->*which)();
  return ResultCode::Ok;
}

ResultCode FsVolumeZone::GetRecBuffer(MutableBytes& buffer) const { return GetBuffer(&ZoneWriter::recBuffer, buffer); }

ResultCode FsVolumeZone::GetReadBuffer(MutableBytes& buffer) const {
  return GetBuffer(&ZoneWriter::readBuffer, buffer);
}

ResultCode FsVolumeZone::GetSendSpace(MutableBytes& space) const { return GetBuffer(&ZoneWriter::sendSpace, space); }

}  // namespace ko
