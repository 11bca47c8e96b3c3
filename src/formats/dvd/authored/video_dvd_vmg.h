// The video manager (VMG) of an authored DVD: what a player reads first, and perhaps a menu of the titles.
#pragma once

#include "formats/dvd/authored/video_dvd_ifo_file.h"

namespace ko {

class VideoDvdVmg final : public VideoDvdIfoFile {
 public:
  explicit VideoDvdVmg(VideoDvdVolume& volume) : VideoDvdIfoFile(volume, dvd::MenuKind::Title) {}

  ResultCode CreateFiles() { return VideoDvdIfoFile::CreateFiles(0, nullptr); }

  void SetButtons(uint32_t perPage) { buttonsPerPage_ = perPage; }
  // One for each title set as it is now, leading to its menu when it has one and else to its title.
  void DistributeButtons();

 private:
  ResultCode BuildIfo(ByteVector& file) const override;
  ByteVector BuildTitleSearchPointers() const;
  ByteVector BuildVtsAtrt() const;

  uint32_t buttonsPerPage_ = 0;
};

}  // namespace ko
