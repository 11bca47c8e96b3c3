// A Video CD or Super Video CD authored from MPEG streams. Titles and menus can be added, and never removed.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "formats/vcd/base_volume.h"
#include "formats/vcd/control_files.h"
#include "formats/vcd/title_file.h"

namespace ko {

class VideoCdVolume final : public VideoCdBaseVolume {
 public:
  ResultCode Create(Window window, const koVolOptionsW& options) override;
  ResultCode SetAttribute(Window window, uint32_t title, const koAttribute& attribute) override;
  ResultCode TitleAddFile(Window window, uint32_t title, const koFile& file, KoFileHandle*& handle) override;
  ResultCode TitleDefineEntries(Window window, uint32_t title, std::span<const uint32_t> entries) override;
  ResultCode MenuAddFile(Window window, uint32_t title, const koFile& file, KoFileHandle*& handle) override;
  ResultCode MenuCreatePlayList(Window window, uint32_t number, const koPlayList& list, KoListHandle*& handle) override;
  ResultCode MenuCreateNavigationObject(Window window, uint32_t number, const koNavObject& object,
                                        KoNavHandle*& handle) override;

  // What the control files describe.
  const std::vector<std::unique_ptr<VideoCdVideoFile>>& titles() const { return titles_; }
  const std::vector<std::unique_ptr<VideoCdMenuFile>>& menus() const { return menus_; }
  // As of the last layout; empty without menus.
  const PlaySequence& playSequence() const { return playSequence_; }
  // For CONTENT.PLV. Title 0 is the disc.
  const std::string& description(uint32_t title) const { return descriptions_[title]; }
  bool startsWithList2() const { return startsWithList2_; }
  bool startsWithTrack3() const { return startsWithTrack3_; }

 private:
  ResultCode LayOut(Window window, LayoutFor purpose, SpaceRecord* space) override;
  ResultCode UpdatePsd();
  uint32_t CountEntries() const;
  // Unless the volume has it already.
  ResultCode AddControlFile(VideoCdFileCode code);
  ResultCode SetTitleAttribute(uint32_t title, const koAttribute& attribute);

  std::vector<std::unique_ptr<VideoCdVideoFile>> titles_;
  std::vector<std::unique_ptr<VideoCdMenuFile>> menus_;
  uint32_t segmentsUsed_ = 0;
  PlaySequence playSequence_;
  std::array<std::string, kMaxVideoCdTitles + 1> descriptions_;
  std::array<std::unique_ptr<VideoCdControlFile>, kVideoCdFileCodes> controlFiles_;
  bool startsWithList2_ = false;
  bool startsWithTrack3_ = false;
};

}  // namespace ko
