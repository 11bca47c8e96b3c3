// A DVD-Video disc authored from MPEG files. Its navigation is fixed: each title set holds one title, which is one
// program chain; the video manager's menu leads to the titles, and a title set's menu to its chapters.
#pragma once

#include "formats/dvd/authored/video_dvd_plv_file.h"
#include "formats/dvd/authored/video_dvd_vmg.h"
#include "formats/dvd/authored/video_dvd_vts.h"
#include "formats/dvd/base_av_dvd_volume.h"

namespace ko {

class VideoDvdVolume final : public BaseAvDvdVolume {
 public:
  ResultCode Create(Window window, const koVolOptionsW& options) override;

  // These two hand out no handle.
  ResultCode TitleAddFile(Window window, uint32_t title, const koFile& file, KoFileHandle*& handle) override;
  ResultCode MenuAddFile(Window window, uint32_t title, const koFile& file, KoFileHandle*& handle) override;
  ResultCode TitleDefineEntries(Window window, uint32_t title, std::span<const uint32_t> entries) override;
  ResultCode SetAttribute(Window window, uint32_t title, const koAttribute& attribute) override;

  uint32_t GetNoOfTitleSets() const override { return static_cast<uint32_t>(titleSets_.size()); }
  // From 1.
  VideoDvdVts& titleSet(uint32_t number) const { return *titleSets_[number - 1]; }
  const VideoDvdVmg& manager() const { return manager_; }

 private:
  ResultCode Update(Window window, LayoutFor purpose, CloseMode closeMode, SpaceRecord* space) override;
  ResultCode SetPlayback(uint32_t title, const koAttribute& attribute);
  ResultCode SetContentText(uint32_t title, const char* text);
  ResultCode SetButtons(uint32_t title, uint32_t perPage);

  VideoDvdVmg manager_{*this};
  std::vector<std::unique_ptr<VideoDvdVts>> titleSets_;
  std::unique_ptr<VideoDvdPlvFile> contentFile_;
};

}  // namespace ko
