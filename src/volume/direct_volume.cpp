// The life cycle and the lock of a direct volume, and its direct access.
#include "volume/direct_volume.h"

#include "runtime/report.h"

namespace ko {

KoDirectVolume::KoDirectVolume() = default;

KoDirectVolume::~KoDirectVolume() {
  while (access_.active()) Ignore(access_.End(nullptr));
  for (Section& section : sections_) section.adopted = false;
  Ignore(VdrUnmount());
}

ResultCode KoDirectVolume::IsLocked() const {
  if (!access_.active()) return ResultCode::Ok;
  ReportBadRequest(recording_ ? "Volume is in direct recording mode" : "Volume is in direct access mode");
  return ResultCode::Busy;
}

ResultCode KoDirectVolume::CheckMediumIsReady(Window window) {
  KO_TRY(CheckReady());
  return RefreshMedium(window);
}

ResultCode KoDirectVolume::UnmountDev(Window window) {
  KO_TRY(IsLocked());
  KO_TRY(VdrUnmount());
  if (GetDataZone()) GetDataZone()->ClearFlags(ZoneFlags::LaidOut);
  return KoVolume::UnmountDev(window);
}

ResultCode KoDirectVolume::VdaBegin(Window window, koDirectAccessInfo& info) {
  if (recording_) return IsLocked();
  KO_TRY(access_.Begin(window));
  info = access_.info();
  return ResultCode::Ok;
}

ResultCode KoDirectVolume::VdaRead(Window window, uint32_t sector, MutableBytes sectors) {
  return recording_ ? ResultCode::BadRequest : access_.Read(window, sector, sectors);
}

ResultCode KoDirectVolume::VdaWrite(Window window, uint32_t sector, Bytes sectors) {
  return recording_ ? ResultCode::BadRequest : access_.Write(window, sector, sectors);
}

ResultCode KoDirectVolume::VdaFlush(Window window) {
  return recording_ ? ResultCode::BadRequest : access_.Flush(window);
}

ResultCode KoDirectVolume::VdaEnd(Window window) { return recording_ ? ResultCode::Ok : access_.End(window); }

}  // namespace ko
