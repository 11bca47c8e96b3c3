// A DVD-Audio volume made of prepared files. The base's manager and title sets are its optional DVD-Video part, whose
// directory exists only while there is one of them.
#pragma once

#include "formats/dvd/prepared/audio_file_sets.h"
#include "formats/dvd/prepared/raw_av_dvd_volume.h"

namespace ko {

class RawAudioDvdVolume final : public RawAvDvdVolume {
 public:
  ResultCode TitleAddFileSet(Window window, uint32_t title, std::span<const koFile> files) override;
  ResultCode TitleDeleteFileSet(Window window, uint32_t title) override;
  ResultCode MakeDeferredEntries() override;

  uint32_t GetNoOfAudioTitleSets() const override { return HighestNumberIn(audioTitleSets_); }
  // These are null when the host has not added them.
  const RawAudioDvdMgr* audioManager() const { return manager_.get(); }
  const RawAudioDvdStillSet* stillSet() const { return stillSet_.get(); }
  const RawDvdFileSet* FindAudioTitleSet(uint32_t number) const { return FindIn(audioTitleSets_, number); }

 private:
  ResultCode Update(Window window, LayoutFor purpose, CloseMode closeMode, SpaceRecord* space) override;

  ResultCode AddToManagers(Window window, std::span<const koFile> files);
  template <class Set>
  ResultCode AddToSingleSet(std::unique_ptr<Set>& set, std::span<const koFile> files);
  ResultCode AddToVideoPart(Window window, uint32_t title, std::span<const koFile> files);
  void DropEmptyVideoDir();

  std::unique_ptr<RawAudioDvdSimpleMgr> simpleManager_;
  std::unique_ptr<RawAudioDvdMgr> manager_;
  std::unique_ptr<RawAudioDvdStillSet> stillSet_;
  FileSets audioTitleSets_;
};

}  // namespace ko
