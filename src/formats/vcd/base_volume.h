// What authored and prepared Video CD volumes share: a blank CD, recorded once and closed; a data track in CD-ROM XA
// form with the fixed directories; and behind it one track for each title.
#pragma once

#include <string_view>

#include "device/dev_session.h"
#include "formats/vcd/disc_format.h"
#include "volume/ko_volume.h"

namespace ko {

class VideoCdBaseVolume : public KoVolume {
 public:
  ResultCode Create(Window window, const koVolOptionsW& options) override;
  ResultCode MountDev(Window window, DevObject& device) final;
  ResultCode GetSpaceAndTimeInfo(Window window, SpaceRecord& space) final;
  ResultCode WriteToDisc(Window window, CloseMode closeMode) final;
  // A Video CD goes onto a CD only: both are refused as an image mount is.
  ResultCode GetUsedImageSpace(Window window, const koImageOptions& options, SpaceRecord& space) final;
  ResultCode WriteToImage(Window window, const HostPath& path, const koImageOptions& options) final;
  ResultCode AddCdiApplication(Window window, const HostPath& first, const HostPath& second) final;

  VideoCdFormat videoCdFormat() const { return VideoCdFormat(format()); }

  // A directory in the root for the format's own files, which the host can then neither delete nor rename.
  ResultCode FindOrCreateDirectory(std::u16string_view name, VolDirEntry*& directory);

 protected:
  // The format's layout, which ends in KoVolume::Update. `space` may be null.
  virtual ResultCode LayOut(Window window, LayoutFor purpose, SpaceRecord* space) = 0;

  // With a track of the least length for each zone.
  DevSessionParam MakeSession() const;

 private:
  ResultCode CreateDirectories();
  ResultCode MarkAsCdBridge();
  ResultCode CheckMedium(Window window);
};

}  // namespace ko
