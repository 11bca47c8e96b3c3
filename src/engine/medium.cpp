/*
 * Answers questions about a medium from its cached type and from the options of its device, if it
 * has one. The type is the one last refreshed; GetMediaType adjusts it for a DVD-RW about to be
 * formatted, and the check against the recorder's writable media relies on that adjusted type.
 * Without a device, fixed answers take the place of the options.
 */
#include "engine/medium.h"

#include "device/session_layout.h"
#include "platform/text.h"
#include "runtime/report.h"

namespace ko {

bool IsRewritableInPlace(MediumType type) {
  using enum MediumType;
  return IsOverwritable(type) && !IsOneOf(type, Worm512, Worm2048, Worm4096, Worm8192);
}

bool HasMovableLayerBoundary(MediumType type) { return IsOneOf(type, MediumType::DvdPlusRDl, MediumType::DvdRDl); }

ResultCode CheckWritten(DevStatus status, uint32_t written, uint32_t size) {
  // A failed status that maps to Ok still ends as Write below, and so does a short write, such as
  // 30,720 bytes out of 32,768.
  KO_TRY(FsMapError(status));
  return !Failed(status) && written == size ? ResultCode::Ok : ResultCode::Write;
}

MediumType FsVolumeMedia::GetMediaType() const {
  return mediaType_ == MediumType::DvdRw && GetFormatDisc() ? MediumType::DvdRwOverwrite : mediaType_;
}

uint32_t FsVolumeMedia::blockingFactor() const {
  using enum MediumType;
  // DvdRwDl is left out here and matches nothing below, so it gets 1.
  if (IsDvd(mediaType_) && mediaType_ != DvdRwDl) return kDvdEccBlock;
  if (IsBluRay(mediaType_) || IsOneOf(mediaType_, Worm512, Mo512, HdDvdRom, HdDvdR, HdDvdRw)) return kBdEccBlock;
  return 1;
}

const RecordingOptions& FsVolumeMedia::options() const {
  static constexpr RecordingOptions kWithoutDevice{.sessionAtOnce = true};
  return GetDevice() ? GetDevice()->options() : kWithoutDevice;
}

bool FsVolumeMedia::GetFormatDisc() const { return GetDevice() && GetDevice()->formatDisc(); }

// Without a device this answers true, unlike the other options here, which answer false.
bool FsVolumeMedia::spareAreas() const { return !GetDevice() || GetDevice()->spareAreas(); }

bool FsVolumeMedia::wholeDiscTrack() const { return GetDevice() && GetDevice()->wholeDiscTrack(); }

void FsVolumeMedia::SetWholeDiscTrack(bool on) {
  if (DevObject* const device = GetDevice()) device->SetWholeDiscTrack(on);
}

bool FsVolumeMedia::CanPassOverGaps() const {
  // While formatting is requested, these two cannot leave gaps, although both can be overwritten.
  const bool formattedAsItIsWritten = IsOneOf(mediaType_, MediumType::DvdPlusRw, MediumType::DvdRwOverwrite);
  return GetDevice() && IsOverwritable(mediaType_) && !(formattedAsItIsWritten && GetFormatDisc());
}

bool FsVolumeMedia::IsIncremental() const { return GetDevice() && GetDevice()->incrementalLayout(); }

ResultCode FsVolumeMedia::CheckDeviceRecords() const {
  const MediumType type = GetMediaType();
  if (!GetDevice() || (GetDevice()->desc().writableMedia & MediumTypeToMask(type)) != 0) return ResultCode::Ok;
  return ReportFailure(Format("The recorder cannot record on %s", MediumTypeName(type)), ResultCode::CannotRecord);
}

bool FsVolumeMedia::TakesVolumes() const { return !IsRandomWriteOnce(mediaType_); }

ResultCode FsVolumeMedia::RefuseVolumes() const {
  return ReportFailure(Format("Recording a volume on %s is not supported", MediumTypeName(mediaType_)),
                       ResultCode::WrongMedium);
}

}  // namespace ko
