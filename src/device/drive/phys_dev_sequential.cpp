// Write mode on a drive, its sessions, and writing their tracks one after the other.
#include "device/drive/cue_sheet.h"
#include "device/drive/medium_reader.h"
#include "device/drive/phys_dev.h"
#include "device/session_layout.h"

namespace ko {

// ---- Write mode

DevStatus PhysDev::BeginWriteMode(Window window) {
  KO_TRY(Open(window));
  if (write_.mode) return DevStatus::Ok;
  if (!Has(info().driveFlags, DriveFlags::TrackAtOnce) || info().writeProtected) return DevStatus::NotWritable;
  KO_TRY(ReportDriveError(drive().ClaimForWriting()));
  write_.mode = true;

  DevStatus status = mmc_.LockTray(true);
  // Not every drive has a lock. The disc may have been changed just before the claim, and another user been told.
  if (IsIllegalRequest(status)) status = DevStatus::Ok;
  if (!Failed(status) && sighting_->mediumChanges != drive().mediumChanges()) status = kMediumChanged;
  status = Failed(status) ? AfterChange(status) : ApplyWriteSpeed(window);
  if (Failed(status)) Ignore(EndWriteMode(window));
  return status;
}

DevStatus PhysDev::EndWriteMode(Window window) {
  if (!write_.mode) return DevStatus::Ok;
  // A session that is still open here has failed, and its failure has been answered already.
  if (session_) Ignore(AbortWrite(window));
  const DevStatus status = IncCloseTrack(window);
  Ignore(mmc_.LockTray(drive().lockedByHost));
  drive().ReleaseFromWriting();
  write_.mode = write_.begun = false;
  return status;
}

DevStatus PhysDev::PrepareToRecord(Window window) {
  KO_TRY(Open(window));
  return write_.mode ? ApplyWriteSpeed(window) : DevStatus::NotWritable;
}

DevStatus PhysDev::AfterChange(DevStatus status) {
  stale_ = true;
  return ReportDriveError(status);
}

DevStatus PhysDev::Erase(Window window, EraseKind kind, uint32_t argument) {
  KO_TRY(PrepareToRecord(window));
  KO_TRY(MakeDiscWriter().RefuseIfSimulating());
  if (!Has(info().capabilities, MediumCapabilities::Erasable)) return DevStatus::NotWritable;
  if (IsWriting()) return DevStatus::Busy;
  ForgetLayout();
  if (!IsErasedByOverwriting(info().type)) return AfterChange(mmc_.Blank(window, kind, argument));
  const DevStatus status = EraseWithProgress(window, kind);
  stale_ = true;
  return status;
}

// ---- Sessions

void PhysDev::ForgetLayout() {
  layout_.reset();
  cdText_.clear();
}

DevStatus PhysDev::SetSession(Window window, const DevSessionParam& session) {
  KO_TRY(Open(window));
  if (IsWriting()) return DevStatus::Busy;
  layout_.reset();
  DevSessionParam layout = session;
  KO_TRY(CheckAndLayOutSession(medium_, layout));
  // A drive numbers the tracks by itself unless a cue sheet does, and takes none of them in packets meanwhile.
  const bool numbered = layout.firstTrack <= info().lastTrack + 1 || (layout.atOnce() && IsCd(info().type));
  const auto inPackets = [](const DevSessionTrack& track) {
    return Has(track.flags, SessionTrackFlags::OpenedByCaller);
  };
  if (!numbered || std::ranges::any_of(layout.tracks, inPackets)) return DevStatus::BadParameter;
  layout_ = std::move(layout);
  return DevStatus::Ok;
}

DevStatus PhysDev::GetSession(Window window, DevSessionParam& session) {
  KO_TRY(Open(window));
  if (!info().appendable) return DevStatus::NotWritable;
  session = layout_ ? *layout_ : DefaultSession(medium_);
  return DevStatus::Ok;
}

DevStatus PhysDev::WrSetSessionLiaRw(Window window, const DevCdTextRequest& text) {
  constexpr size_t kMostBytes = 64 * kKiB;
  KO_TRY(Open(window));
  if (!write_.mode) return DevStatus::NotWritable;
  if (IsWriting()) return DevStatus::Busy;
  if (!Has(info().features, RecorderFeatures::CdText) || !layout_ || !layout_->atOnce()) return DevStatus::BadParameter;
  if (text.packs.size() > kMostBytes) return DevStatus::NoSpace;
  // Players look for it in the first lead-in only.
  if (!info().hasTracks()) cdText_ = ToSubChannelSymbols(text);
  return DevStatus::Ok;
}

DevStatus PhysDev::FinaliseSession(Window window, SessionFormat format, CloseType closeType,
                                   std::string_view catalogNumber) {
  using enum MediumType;
  KO_TRY(PrepareToRecord(window));
  if (IsWriting()) return DevStatus::Busy;
  if (!IsKnown(format) || catalogNumber.size() > kCatalogNumberLength || !IsDigits(catalogNumber)) {
    return DevStatus::BadParameter;
  }
  if (closeType == CloseType::Session && !HasRoomForFurtherSession(info())) closeType = CloseType::Disc;
  closeType = EffectiveCloseType(closeType);

  // Closing a DVD+RW pauses its formatting and writes a lead-out. A DVD+R or BD-R can be closed behind its last
  // session.
  const bool hasWork = info().type == DvdPlusRw || (info().appendable && medium_.HasTrackInOpenSession()) ||
                       (info().appendable && ClosesDisc(closeType) && IsOneOf(info().type, DvdPlusR, DvdPlusRDl, BdR));
  if (!hasWork || !info().hasTracks()) return DevStatus::Ok;
  ForgetLayout();
  return AfterChange(MakeDiscWriter().CloseSession(format, closeType, catalogNumber));
}

// ---- Sequential writing

DevStatus PhysDev::BeginWrite(Window window) {
  if (write_.begun) return DevStatus::Ok;
  KO_TRY(Open(window));
  return write_.mode ? DevStatus::Ok : DevStatus::NotWritable;
}

DevStatus PhysDev::StartSession(Window window) {
  KO_TRY(PrepareToRecord(window));
  if (write_.incTrackOpen) return DevStatus::BadParameter;
  if (!layout_ || layout_->tracks.empty()) return DevStatus::NotWritable;
  const bool mayOverburn = options().overburn && layout_->atOnce() && IsCd(info().type);
  if (layout_->size > layout_->room && !mayOverburn) return DevStatus::NoSpace;
  session_.emplace(MakeDiscWriter(), *layout_, cdText_);
  return DevStatus::Ok;
}

DevStatus PhysDev::WriteSequentially(Window window, const uint8_t* data, uint64_t size, uint64_t& written) {
  written = 0;
  if (!session_) KO_TRY(StartSession(window));
  write_.begun = true;
  return ReportDriveError(session_->Write(data, size, written));
}

DevStatus PhysDev::Write(Window window, const uint8_t* data, uint32_t size, uint32_t& written) {
  uint64_t count = 0;
  const DevStatus status = WriteSequentially(window, data, size, count);
  written = static_cast<uint32_t>(count);
  return status;
}

DevStatus PhysDev::Seek(Window window, uint64_t position, uint64_t& reached) {
  reached = session_ ? session_->position() : 0;
  if (position < reached) return DevStatus::BadParameter;
  uint64_t passed = 0;
  KO_TRY(WriteSequentially(window, nullptr, position - reached, passed));
  reached += passed;
  return DevStatus::Ok;
}

DevStatus PhysDev::SeekEnd(Window window) {
  uint64_t reached = 0;
  return Seek(window, UINT64_MAX, reached);
}

DevStatus PhysDev::EndSequentialStep(DevStatus status) {
  if (!session_->finished()) return ReportDriveError(status);
  session_.reset();
  write_.begun = false;
  ForgetLayout();
  return AfterChange(status);
}

DevStatus PhysDev::CloseTrack(Window window) {
  KO_TRY(BeginWrite(window));
  if (write_.incTrackOpen) return DevStatus::BadParameter;
  return session_ ? EndSequentialStep(session_->CloseTrack()) : DevStatus::Ok;
}

DevStatus PhysDev::AbortWrite(Window /*window*/) {
  return session_ ? EndSequentialStep(session_->Abort()) : DevStatus::Ok;
}

DevStatus PhysDev::WriteTrack(Window window, uint32_t track, Bytes data) {
  KO_TRY(Open(window));
  if (IsWriting()) return DevStatus::Busy;
  if (!info().HasTrack(track) || medium_.tracks[track].state != TrackState::Reserved || data.empty()) {
    return DevStatus::BadParameter;
  }
  if (write_.mode) return FillReservedTrack(window, track, data);
  KO_TRY(BeginWriteMode(window));
  const DevStatus status = FillReservedTrack(window, track, data);
  return FirstFailure(status, EndWriteMode(window));
}

DevStatus PhysDev::FillReservedTrack(Window window, uint32_t track, Bytes data) {
  KO_TRY(PrepareToRecord(window));
  DevIncParam reserved;
  KO_TRY(IncGetParamOfTrack(window, track, reserved));
  if (data.size() > uint64_t{reserved.length} * SectorModeSize(reserved.mode)) return DevStatus::NoSpace;

  const TrackRequest request{reserved.track, reserved.mode, reserved.length, kPreGapSectors};
  SessionWriter writer(MakeDiscWriter(), SingleTrackSession(medium_, request), {});
  uint64_t written = 0;
  // The writer keeps a failure, and answers it when the track is closed.
  Ignore(writer.Write(data.data(), data.size(), written));
  Ignore(writer.Write(nullptr, UINT64_MAX, written));
  return AfterChange(writer.CloseTrack());
}

}  // namespace ko
