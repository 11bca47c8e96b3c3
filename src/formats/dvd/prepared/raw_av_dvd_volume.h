// A DVD-Video or HD DVD-Video volume made of the files that an authoring program has prepared. The title objects of a
// title set may also be recorded directly, before the rest of the disc.
#pragma once

#include <map>
#include <memory>
#include <optional>

#include "formats/dvd/base_av_dvd_volume.h"
#include "formats/dvd/prepared/raw_dvd_file_set.h"
#include "volume/direct_recording_volume.h"

namespace ko {

class RawAvDvdVolume : public WithDirectRecording<BaseAvDvdVolume> {
 public:
  RawAvDvdVolume();

  // Title sets that stand on the recorded file go with the medium.
  ResultCode UnmountDev(Window window) override;
  ResultCode SetAttribute(Window window, uint32_t title, const koAttribute& attribute) override;
  ResultCode TitleAddFileSet(Window window, uint32_t title, std::span<const koFile> files) override;
  ResultCode TitleDeleteFileSet(Window window, uint32_t title) override;
  ResultCode MakeDeferredEntries() override;

  uint32_t GetNoOfTitleSets() const override { return HighestNumberIn(videoSets_); }
  // Null when the host has not added it.
  const RawDvdFileSet* FindTitleSet(uint32_t number) const;
  // In the last layout.
  virtual std::optional<uint32_t> GetTitleSetIfoSector(uint32_t number) const;

 protected:
  using FileSets = std::map<uint32_t, std::unique_ptr<RawDvdFileSet>>;
  using FileSetMaker = FunctionRef<std::unique_ptr<RawDvdFileSet>()>;

  // Whether an overwritable disc is laid out with room for later changes, and whether the volume then ends with it.
  enum class DiscFormatting { None, EndBehindFiles, EndAtCapacity };

  static constexpr uint32_t kManager = 0;
  // What a title number of the host's is known by here.
  static uint32_t SetNumberOf(uint32_t title) { return title == KO_TITLE_VMG ? kManager : title; }
  static uint32_t HighestNumberIn(const FileSets& sets) { return sets.empty() ? 0 : sets.rbegin()->first; }
  static const RawDvdFileSet* FindIn(const FileSets& sets, uint32_t number);
  // The set is made on first use, and stays even when it refuses a file.
  static ResultCode AddToFileSet(FileSets& sets, uint32_t number, FileSetMaker make, std::span<const koFile> files);
  static ResultCode MakeAllEntries(const FileSets& sets);

  // Whether the host may change the volume now.
  virtual ResultCode CheckChangeable(Window window);
  enum class Existing { Allowed, Refused };
  virtual ResultCode CheckTitleSet(Window window, uint32_t number, Existing existing);

  ResultCode CheckMediumContents(Window window) override;
  ResultCode Update(Window window, LayoutFor purpose, CloseMode closeMode, SpaceRecord* space) override;
  ResultCode SetFormatDisc(Window window, bool on);

  FileSets videoSets_;  // the manager and the title sets
  DiscFormatting formatting_ = DiscFormatting::None;
  FsVolumeZoneSeparator startSeparator_;  // the files of the video begin behind it

 private:
  ResultCode VdrCheckVolume(Window window, uint32_t title, const koDirectRecParam& param, VdrInfo& info) override;
  std::unique_ptr<RawDvdFileSet> MakeVideoSet(uint32_t number);
  ResultCode KeepRecordedSectionsTogether();
  bool HasFilesToPackToEnd() const;
  ResultCode ArrangeSeparators(Window window);
  void RemoveSeparators();

  FsVolumeZoneSeparator endSeparator_;
  bool trialLayout_ = false;  // in search of the room for a direct recording
};

}  // namespace ko
