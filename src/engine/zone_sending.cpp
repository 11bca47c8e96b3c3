// The walk that has a zone's items write themselves, and the entry points through which they do.

#include <algorithm>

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

  KO_TRY(WriteItems(window));
  KO_TRY(writer.SendGap(window, ByteRange{writer.position(), byteLength()}.size()));
  return writer.Finish(window);
}

ResultCode FsVolumeZone::WriteItems(Window window) {
  for (FsVolumeZoneData* item = GetFirstData(); item;) {
    const uint64_t position = writer_->position();
    if (item->offset() < position) return ReportInternalError("Illegal offset in FsVolumeZone::Write()");

    if (item->Has(ZoneDataFlags::Recorded)) {
      const RecordedRun run = FindRecordedRun(*item);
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

FsVolumeZone::RecordedRun FsVolumeZone::FindRecordedRun(const FsVolumeZoneData& first) const {
  uint64_t end = first.GetEndOffset();
  for (FsVolumeZoneData* item = GetNextData(first); item; item = GetNextData(*item)) {
    if (item->Has(ZoneDataFlags::Recorded)) {
      end = std::max(end, item->GetEndOffset());
    } else if (item->size() != 0) {
      return {end, item, item->offset()};
    }
  }
  return {end, nullptr, byteLength()};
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
