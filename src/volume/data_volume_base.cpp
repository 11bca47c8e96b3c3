#include "volume/data_volume_base.h"

#include "engine/medium.h"

namespace ko {

CloseMode DataVolumeBase::closeMode() const {
  // An image file is always complete, whatever the last disc was.
  return medium() && medium()->kind() == MediumKind::ImageFile ? CloseMode::CloseDisc : closeMode_;
}

ResultCode DataVolumeBase::GetSpaceAndTimeInfo(Window window, SpaceRecord& space) {
  KO_TRY(CheckReady());
  return Update(window, LayoutFor::Query, &space);
}

ResultCode DataVolumeBase::WriteToDisc(Window window, CloseMode closeMode) {
  KO_TRY(CheckReady());
  const bool singleSession = GetMediaType() == MediumType::DvdRDl;
  SetCloseMode(singleSession && closeMode == CloseMode::CloseSession ? CloseMode::CloseDisc : closeMode);
  KO_TRY(Update(window, LayoutFor::Writing, nullptr));
  return RunAndUnmount(window, [&] { return WriteMedium(window); });
}

// A volume of tracks has no zone before its first track; one that makes no image at all says so first.
ResultCode DataVolumeBase::CheckImageContents() const {
  KO_TRY(CheckWritesImages());
  return GetFirstZone() ? ResultCode::Ok : ResultCode::BadRequest;
}

// A refusal leaves a mounted disc as it is: unmounting it would drop a further session with all that the host added.
ResultCode DataVolumeBase::GetUsedImageSpace(Window window, const koImageOptions& options, SpaceRecord& space) {
  KO_TRY(CheckImageContents());
  KO_TRY(MountMedium(window, nullptr, options));
  return RunAndUnmount(window, [&] { return UpdateForImage(window, LayoutFor::Query, &space); });
}

ResultCode DataVolumeBase::WriteToImage(Window window, const HostPath& path, const koImageOptions& options) {
  KO_TRY(CheckImageContents());
  return RecordImageFile(window, path, options, [&] {
    KO_TRY(UpdateForImage(window, LayoutFor::Writing, nullptr));
    return WriteMedium(window);
  });
}

ResultCode DataVolumeBase::UpdateForImage(Window window, LayoutFor purpose, SpaceRecord* space) {
  // An image holds plain sectors, also after the volume has been on a Mode 2 disc.
  KO_TRY(GetDataZone()->AdoptZoneMode(ZoneMode::Mode1));
  return Update(window, purpose, space);
}

}  // namespace ko
