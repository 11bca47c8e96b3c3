/*
 * Carries the engine's requests to a private copy of a device object and turns device statuses
 * into result codes. Mount makes the copy and calls Refresh, which reads the medium and records
 * its type; the facts and the writable capacity rest on that type. Refresh and Close drop both
 * together, so that a capacity is not kept for a medium that has gone. The writing and copying
 * calls pass straight through and, with few exceptions, answer with NoDevice when nothing is
 * mounted.
 */
#include "engine/device_medium.h"

#include <algorithm>

#include "base/lasting.h"
#include "runtime/report.h"

namespace ko {
namespace {

// What a quick format makes writable at the least, in sectors.
constexpr uint32_t kSmallestFormattedDvdRw = 65'264;
constexpr uint32_t kSmallestFormattedDvdPlusRw = 221'184;

ResultCode NoDevice() { return FsMapError(DevStatus::NoDevice); }

}  // namespace

// There is no window left to show anything in, and nobody to take a result, so both are done
// without.
FsVolumeDevice::~FsVolumeDevice() { Ignore(Close(nullptr)); }

ResultCode FsVolumeDevice::Mount(Window window, DevObject& device) {
  if (device_) {
    ReportBadRequest("Medium has already been mounted");
    return ResultCode::AlreadyMounted;
  }
  KO_TRY(FsMapError(device.MakeCopyOfObject(window, device_)));
  const ResultCode result = Refresh(window);
  // A medium that cannot be read leaves nothing mounted: the copy is given up, IsMounted is false
  // and Mount may be tried again. The result returned is that of Refresh, not of Close.
  if (Failed(result)) Ignore(Close(window));
  return result;
}

MediumKind FsVolumeDevice::kind() const {
  return device_ && device_->kind() == DevKind::ImageRecorder ? MediumKind::ImageRecorder : MediumKind::Drive;
}

ResultCode FsVolumeDevice::Refresh(Window window) {
  if (!device_) return ResultCode::NotMounted;
  // Comes before the query, so that a failed GetInfo leaves the type Unknown and not that of the
  // previous medium.
  ForgetFacts();
  KO_TRY(FsMapError(device_->GetInfo(window, false)));
  mediaType_ = device_->info().type;
  return ResultCode::Ok;
}

// Can be repeated, and succeeds without a device. A failure of the device to close is dropped,
// because the copy is destroyed either way.
ResultCode FsVolumeDevice::Close(Window window) {
  if (device_) Ignore(device_->Close(window));
  device_.reset();
  ForgetFacts();
  return ResultCode::Ok;
}

void FsVolumeDevice::ForgetFacts() {
  mediaType_ = MediumType::Unknown;
  writableCapacity_.reset();
}

const DevMedium& FsVolumeDevice::facts() const {
  static const Lasting<DevMedium> kUnknown;
  // The type is Unknown whenever no device is held, so this test also guards the pointer.
  return mediaType_ == MediumType::Unknown ? *kUnknown : device_->medium();
}

uint32_t FsVolumeDevice::GetCapacity(Window window) {
  return device_ ? device_->GetUsableCapacity(window) : kUnknownCapacity;
}

uint32_t FsVolumeDevice::GetWritableCapacity(Window window) {
  // An unknown capacity is remembered as well, which saves asking the drive again; the caller sees
  // it as 0.
  if (!writableCapacity_) writableCapacity_ = ComputeWritableCapacity(window);
  return *writableCapacity_ == kUnknownCapacity ? 0 : *writableCapacity_;
}

// Gives the sectors that can be written at any place, or 0 where the medium does not allow that.
// The helpers use device_ unchecked: they are reached for a known type, which Refresh sets with a
// device present.
uint32_t FsVolumeDevice::ComputeWritableCapacity(Window window) {
  switch (mediaType_) {
    case MediumType::DvdRw: return GetFormatDisc() ? kSmallestFormattedDvdRw : 0;
    case MediumType::DvdPlusRw: return WritableCapacityOfDvdPlusRw(window);
    case MediumType::DvdRwOverwrite: return WritableCapacityOfFormattedDvdRw(window);
    case MediumType::DvdRamWriteOnce: return GetCapacity(window);
    case MediumType::BdR: return wholeDiscTrack() ? GetCapacity(window) : 0;
    default: return IsOverwritable(mediaType_) ? GetCapacity(window) : 0;
  }
}

uint32_t FsVolumeDevice::WritableCapacityOfDvdPlusRw(Window window) {
  // The end of the last track is the first guess. Unless the disc is to be formatted, the
  // formatted length takes its place, limited to the usable capacity; if the outcome is 0, the
  // smallest format counts.
  uint32_t capacity = facts().lastTrack().end();
  if (!GetFormatDisc()) {
    if (const std::optional<uint32_t> formatted = device_->GetFormattedLength(window)) {
      capacity = std::min(*formatted, GetCapacity(window));
    }
  }
  return capacity != 0 ? capacity : kSmallestFormattedDvdPlusRw;
}

uint32_t FsVolumeDevice::WritableCapacityOfFormattedDvdRw(Window window) {
  std::optional<uint32_t> capacity;
  if (info().hasTracks()) capacity = facts().lastTrack().end();
  // The opened track must be closed again even if its parameters cannot be read; in that case the
  // end of the last track stands.
  if (!Failed(device_->IncOpenTrack(window, 1))) {
    DevIncParam track;
    if (!Failed(device_->IncGetParam(window, track)))
      capacity = track.start + std::min(track.writtenLength, track.length);
    Ignore(device_->IncCloseTrack(window));
  }
  return capacity ? std::max(*capacity, kSmallestFormattedDvdRw) : 0;
}

ResultCode FsVolumeDevice::GetLayers(Window window, DevLayerInfo& layers) {
  return device_ ? FsMapError(device_->GetDmdi(window, DiscItem::Layers, AsMutableBytes(layers), 0, 0)) : NoDevice();
}

ResultCode FsVolumeDevice::SetLayers(Window window, const DevLayerInfo& layers) {
  return device_ ? FsMapError(device_->SetDmdi(window, DiscItem::Layers, AsBytes(layers), 0, 0)) : NoDevice();
}

void FsVolumeDevice::SetFormatDisc(bool on) {
  if (device_) device_->SetFormatDisc(on);
}

ResultCode FsVolumeDevice::BeginWrite(Window window) {
  return device_ ? FsMapError(device_->BeginWriteMode(window)) : NoDevice();
}

ResultCode FsVolumeDevice::EndWrite(Window window) {
  return device_ ? FsMapError(device_->EndWriteMode(window)) : NoDevice();
}

ResultCode FsVolumeDevice::WrSetSession(Window window, DevSessionParam& session) {
  return device_ ? FsMapError(device_->WrSetSession(window, session)) : NoDevice();
}

ResultCode FsVolumeDevice::WrGetSession(Window window, DevSessionParam& session) {
  return device_ ? FsMapError(device_->WrGetSession(window, session)) : NoDevice();
}

ResultCode FsVolumeDevice::WrData(Window window, const uint8_t* data, uint32_t size) {
  if (!device_) return NoDevice();
  uint32_t written = 0;
  const DevStatus status = device_->Write(window, data, size, written);
  // The count goes along with the status, so that a write which reports success but falls short
  // can be told from a full one.
  return CheckWritten(status, written, size);
}

ResultCode FsVolumeDevice::CloseTrack(Window window) {
  return device_ ? FsMapError(device_->CloseTrack(window)) : NoDevice();
}

ResultCode FsVolumeDevice::AbortWrite(Window window) {
  return device_ ? FsMapError(device_->AbortWrite(window)) : NoDevice();
}

ResultCode FsVolumeDevice::CpyOpenDev(Window window) {
  // The copy calls of the device already answer with result codes, so nothing is mapped here.
  return device_ ? device_->CopyOpenDev(window, nullptr) : NoDevice();
}

ResultCode FsVolumeDevice::CpyVerifyTracks(Window window, const DevReadTracksParam& param,
                                           const DevReadCallback& callback) {
  return device_ ? device_->VerifyTracks(window, param, callback) : NoDevice();
}

ResultCode FsVolumeDevice::CpyCloseDev(Window window) {
  // Closing without a device is no failure, which lets cleanup run whatever happened before.
  return device_ ? device_->CopyCloseDev(window) : ResultCode::Ok;
}

}  // namespace ko
