// A data volume that continues a recorded session. It has file systems only between the import of that session and
// unmounting.
#pragma once

#include "volume/data_volume.h"

namespace ko {

class DataSessionVolume final : public DataVolume {
 public:
  DataSessionVolume() { SetCloseMode(CloseMode::CloseSession); }

  ResultCode Create(Window window, const koVolOptionsW& options) override;
  ResultCode UnmountDev(Window window) override;
  // A failure leaves the volume without file systems.
  ResultCode AddSessionSub(Window window) override;

 private:
  ResultCode AdoptMedium(Window window) override;
  ResultCode Update(Window window, LayoutFor purpose, SpaceRecord* space) override;

  ResultCode LayOverOnlyTrack();
  ResultCode ImportReferenceSession(Window window);
  ResultCode ImportInPlace(Window window);
  // Null when the disc has no such session.
  const DevTrackEntry* FindReferenceTrack() const;
  // The sessions before an open one that the volume's own file records.
  uint32_t LastCompleteSession() const;
  // Names the session asked for and those that the disc holds.
  ResultCode ReportNoReferenceSession() const;

  koSessionOptions options_{};
};

}  // namespace ko
