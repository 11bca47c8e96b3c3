// A data volume that continues a recorded session. It has file systems only between the import of that session and
// unmounting.
#pragma once

#include <optional>

#include "volume/data_volume.h"

namespace ko {

class DataSessionVolume final : public DataVolume {
 public:
  DataSessionVolume() { SetCloseMode(CloseMode::CloseSession); }

  ResultCode Create(Window window, const koVolOptionsW& options) override;
  ResultCode UnmountDev(Window window) override;
  // A failure leaves the volume without file systems.
  ResultCode AddSessionSub(Window window) override;
  // Name rules may come before the session: they are kept, and govern its import as well as what is added after it.
  ResultCode SetFileSetAttribute(const koAttribute& attribute) override;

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

  // A record shorter than its type is kept zeroed behind its own length.
  template <class Rules>
  ResultCode KeepRules(const koAttribute& attribute, std::optional<Rules>& kept);
  // To those of the session's file systems that are there.
  ResultCode ApplyKeptRules();

  koSessionOptions options_{};
  // The last of each kind that the host set.
  std::optional<koIso9660Rules> isoRules_;
  std::optional<koJolietRules> jolietRules_;
  std::optional<koUdfRules> udfRules_;
};

}  // namespace ko
