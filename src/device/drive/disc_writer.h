// The steps of recording in which the families of media differ: setting the drive up, reserving, closing, formatting.
// While the drive simulates, nothing goes out that it would carry out in earnest.
#pragma once

#include "device/dev_medium.h"
#include "device/dev_session.h"
#include "device/drive/sector_stream.h"

namespace ko {

class DiscWriter {
 public:
  // `medium` must outlive the writer, and is expected to follow the disc.
  DiscWriter(Mmc mmc, const DevMedium& medium, bool underrunProtection)
      : mmc_(mmc), medium_(&medium), underrunProtection_(underrunProtection) {}

  Mmc& mmc() { return mmc_; }
  const DevMedium& medium() const { return *medium_; }
  const DevMediumInfo& info() const { return medium_->info; }
  bool simulating() const { return mmc_.drive().simulate; }

  // Before the first write to a track, or to a session that is recorded at once.
  DevStatus SetUp(WriteType writeType, const DevSessionParam& session, const DevSessionTrack& track);
  SectorStream StreamAt(uint32_t address, WireFormat format, DevIncCallback callback = {}) const;

  DevStatus Reserve(WriteType writeType, SectorMode mode, uint32_t sectors);
  // Does nothing to a track that is complete, or has not been begun.
  DevStatus CloseTrack(uint32_t number);
  DevStatus CloseSession(SessionFormat format, CloseType closeType, std::string_view catalogNumber);
  DevStatus SetLayerBoundary(uint32_t layer0Sectors);
  // For the actions that concern the whole disc.
  DevStatus Format(Window window, FormatAction action, uint32_t sectors);
  // What a drive would carry out in earnest, such as erasing, is refused while it simulates.
  DevStatus RefuseIfSimulating() const { return simulating() ? DevStatus::NotWritable : DevStatus::Ok; }

 private:
  bool HasWriteParameters() const;
  DevStatus FormatAs(Window window, FormatType type, uint8_t subtype = 0, uint32_t sectors = kLargestSize);
  DevStatus StartBackgroundFormat(Window window, bool anew);
  DevStatus FormatInPlace(Window window, bool anew);

  Mmc mmc_;
  const DevMedium* medium_;
  bool underrunProtection_;
};

}  // namespace ko
