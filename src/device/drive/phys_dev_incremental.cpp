// Writing into an open track of a drive's disc by address, and reserving, closing and formatting through it.
#include "device/drive/medium_reader.h"
#include "device/drive/phys_dev.h"

namespace ko {

DevStatus PhysDev::IncGetParamOfTrack(Window window, uint32_t track, DevIncParam& param) {
  KO_TRY(Open(window));
  if (!info().HasTrack(track)) return DevStatus::BadParameter;
  return ReportDriveError(ReadIncParam(mmc_, medium_, track, param));
}

DevStatus PhysDev::ChooseTrack(uint32_t& track) const {
  if (!info().CanWriteIncrementally()) return DevStatus::BadParameter;
  if (IsWrittenInPlace(info().type)) return track <= 1 ? DevStatus::Ok : DevStatus::BadParameter;
  if (track != kNextTrack) {
    return info().HasTrack(track) && medium_.tracks[track].isIncremental() ? DevStatus::Ok : DevStatus::BadParameter;
  }
  track = info().lastTrack;
  if (medium_.HasInvisibleTrack()) return DevStatus::Ok;
  if (!info().appendable) return DevStatus::NotWritable;
  return ++track <= kMaxTracks && info().freeSectors != 0 ? DevStatus::Ok : DevStatus::NoSpace;
}

DevStatus PhysDev::IncOpenTrack(Window window, uint32_t track) {
  KO_TRY(Open(window));
  if (write_.incTrackOpen) return DevStatus::BadParameter;
  if (session_) return DevStatus::Busy;
  KO_TRY(ChooseTrack(track));
  DevIncParam param;
  KO_TRY(ReportDriveError(ReadIncParam(mmc_, medium_, track, param)));
  track_.emplace(MakeDiscWriter(), param);
  write_.incTrackOpen = true;
  return DevStatus::Ok;
}

DevStatus PhysDev::IncGetParam(Window /*window*/, DevIncParam& param) {
  if (!track_) return DevStatus::BadParameter;
  param = track_->param();
  return DevStatus::Ok;
}

DevStatus PhysDev::IncSetCbParam(Window /*window*/, DevIncCallback callback) {
  if (!track_) return DevStatus::BadParameter;
  if (write_.incUnderWay) return DevStatus::Busy;
  track_->SetCallback(std::move(callback));
  return DevStatus::Ok;
}

DevStatus PhysDev::IncFormat(Window window, const DevIncFormatRequest& request) {
  if (!track_) return DevStatus::BadParameter;
  if (write_.incUnderWay) return DevStatus::Busy;
  if (request.action != FormatAction::ChangeOpenTrack) KO_TRY(PrepareToRecord(window));
  KO_TRY(track_->Change(request.mode, request.writeCode));
  // The drive has its open-ended track ready at all times.
  if (IsOneOf(request.action, FormatAction::ChangeOpenTrack, FormatAction::OpenInvisibleTrack)) return DevStatus::Ok;

  KO_TRY(AfterChange(CarryOutFormat(window, request)));
  KO_TRY(Open(window));
  return ReportDriveError(track_->Reload());
}

DevStatus PhysDev::CarryOutFormat(Window window, const DevIncFormatRequest& request) {
  DiscWriter& disc = track_->disc();
  const DevIncParam& track = track_->param();
  switch (request.action) {
    case FormatAction::ReserveTrack:
    case FormatAction::ReservePacketTrack: {
      if (IsWrittenInPlace(info().type) || info().HasTrack(track.track)) return DevStatus::BadParameter;
      const uint32_t size = request.size == kLargestSize ? track.freeSectors : request.size;
      if (size > track.freeSectors) return DevStatus::NoSpace;
      const bool inPackets = request.action == FormatAction::ReservePacketTrack;
      return disc.Reserve(inPackets ? WriteType::Packets : WriteType::TrackAtOnce, track.mode, size);
    }
    case FormatAction::CloseTrack:
      return IsWrittenInPlace(info().type) ? DevStatus::BadParameter : disc.CloseTrack(track.track);
    default: return disc.Format(window, request.action, request.size);
  }
}

DevStatus PhysDev::IncBegin(Window window) {
  if (write_.incUnderWay) return DevStatus::Ok;
  KO_TRY(PrepareToRecord(window));
  return track_ ? DevStatus::Ok : DevStatus::BadParameter;
}

DevStatus PhysDev::IncWrite(Window window, uint32_t& address, const uint8_t* data, uint32_t size, uint32_t& written) {
  written = 0;
  KO_TRY(IncBegin(window));
  KO_TRY(ReportDriveError(track_->MoveTo(address)));
  write_.incUnderWay = true;
  uint64_t count = 0;
  KO_TRY(ReportDriveError(track_->Write(data, size, count)));
  written = static_cast<uint32_t>(count);
  return DevStatus::Ok;
}

// `offset` counts from the start of the track.
DevStatus PhysDev::IncSeekTo(Window window, uint32_t& address, uint64_t offset) {
  KO_TRY(IncBegin(window));
  KO_TRY(ReportDriveError(track_->MoveTo(address)));
  if (offset < track_->position()) return DevStatus::BadParameter;
  write_.incUnderWay = true;
  uint64_t passed = 0;
  return ReportDriveError(track_->Write(nullptr, offset - track_->position(), passed));
}

DevStatus PhysDev::IncSeek(Window window, uint32_t& address, uint64_t position, uint64_t& reached) {
  reached = 0;
  KO_TRY(IncBegin(window));
  const uint64_t start = uint64_t{track_->param().start} * track_->param().sectorSize;
  if (position < start) return DevStatus::BadParameter;
  KO_TRY(IncSeekTo(window, address, position - start));
  reached = start + track_->position();
  return DevStatus::Ok;
}

DevStatus PhysDev::IncSeekEnd(Window window, uint32_t& address) { return IncSeekTo(window, address, UINT64_MAX); }

DevStatus PhysDev::IncFlush(Window /*window*/, FlushKind kind) {
  if (!track_ || kind > FlushKind::Synchronise) return DevStatus::BadParameter;
  const DevStatus status = track_->Flush(kind);
  if (!Failed(status) && kind != FlushKind::Synchronise) return DevStatus::Ok;
  write_.incUnderWay = false;
  return ReportDriveError(status);
}

// This ends our use of the track. On the disc it stays open until IncFormat closes it.
DevStatus PhysDev::IncCloseTrack(Window window) {
  if (!track_) return DevStatus::Ok;
  const DevStatus status = IncFlush(window, FlushKind::Synchronise);
  track_.reset();
  write_.incTrackOpen = false;
  stale_ = true;
  return status;
}

}  // namespace ko
