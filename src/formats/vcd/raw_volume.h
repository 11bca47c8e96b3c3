// A Video CD or Super Video CD from prepared files. No MPEG is analysed: the tracks are put where the prepared ENTRIES
// file says that they are, and the segment play items where INFO does.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "formats/vcd/base_volume.h"
#include "formats/vcd/raw_files.h"

namespace ko {

class VideoCdRawVolume final : public VideoCdBaseVolume {
 public:
  // Title 0 takes the control files and the segment play items. A file that is added again replaces the source.
  ResultCode TitleAddFileSet(Window window, uint32_t title, std::span<const koFile> files) override;

  // The sector of segment 1; 0 when no INFO file says it.
  uint32_t GetSegmentAreaStart() const;

 private:
  ResultCode AddRawDataFile(const koFile& file);
  ResultCode AddControlFile(VideoCdFileCode code, const HostPath& path);
  ResultCode AddSegmentItem(uint32_t item, const HostPath& path);
  ResultCode AddRawAvFile(uint32_t title, const koFile& file);

  ResultCode LayOut(Window window, LayoutFor purpose, SpaceRecord* space) override;
  ResultCode CheckSegmentsApart() const;
  void FitTracksToEntries(DevSessionParam& session);
  void AbsorbPostGaps(DevSessionParam& session);
  ResultCode CheckTrackStarts(const DevSessionParam& session) const;
  // The sector at which the track of a title begins; 0 when no ENTRIES file says it.
  uint32_t GetTitleStart(size_t title) const;

  template <class Record>
  std::optional<Record> LoadControlFile(VideoCdFileCode code) const;

  std::array<std::unique_ptr<VideoCdRawDataFile>, kVideoCdFileCodes> controlFiles_;
  std::map<uint32_t, std::unique_ptr<VideoCdRawSegmentFile>> segments_;  // by item number
  std::vector<std::unique_ptr<VideoCdRawAvFile>> titles_;
};

}  // namespace ko
