// The video or audio objects of a prepared file set: the host's source files as one continuous run of sectors, cut into
// the files that the disc format prescribes. The first source may be a section of the directly recorded file.
#pragma once

#include <kodeon/video.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "formats/dvd/file_names.h"
#include "formats/dvd/video_dvd_file.h"

namespace ko {

// For a prepared file whose size the disc's structures cannot express; BadRequest.
ResultCode ReportPreparedFileTooLarge();

class RawAvDvdObjSet {
 public:
  explicit RawAvDvdObjSet(BaseAvDvdVolume& volume);
  RawAvDvdObjSet(const RawAvDvdObjSet&) = delete;
  RawAvDvdObjSet& operator=(const RawAvDvdObjSet&) = delete;
  ~RawAvDvdObjSet();

  ResultCode CreateFiles(const VolDirEntry& directory, dvd::FileGroup files);
  // Gives every file its entries, empty ones too, for the host to see them.
  ResultCode MakeAllEntries();
  // A refusal leaves the set as it was.
  ResultCode AddFile(const koFile& file);
  ResultCode SetOrderKey(DataPriority orderKey);

  bool HasSources() const { return !sources_.empty(); }
  bool BeginsWithRecordedFile() const { return recorded_.section != 0; }
  uint64_t GetSectorCount() const { return sources_.empty() ? 0 : sources_.back().endSector(); }
  // In the last layout.
  uint32_t GetFirstSector() const;

 private:
  class RawAvDvdObj;

  // Sector numbers count from the start of the set.
  struct Source {
    HostPath path{};  // none for the recorded file
    uint64_t bytes = 0;
    uint64_t firstSector = 0;

    uint64_t endSector() const;
  };

  struct RecordedSection {
    uint32_t section = 0;
    uint32_t start = 0;  // on the medium
    uint32_t sectors = 0;
  };

  ResultCode AddHostFile(const HostPath& path);
  ResultCode AddRecordedFile(uint32_t section);
  ResultCode AddSource(const HostPath& path, uint64_t bytes);
  ResultCode ShareOut(std::vector<uint64_t>& shares) const;
  ResultCode UpdateObjs();
  ResultCode MakeEntries(size_t index);
  void ReserveUniqueIds() const;
  ResultCode PlaceLayerBreak(RawAvDvdObj& first) const;
  ResultCode WriteSectors(Window window, FsVolumeZone& zone, uint64_t first, uint64_t count) const;
  static ResultCode WriteSource(Window window, FsVolumeZone& zone, const Source& source, uint64_t from, uint64_t to);

  BaseAvDvdVolume& volume_;
  const VolDirEntry* directory_ = nullptr;
  std::vector<std::u16string> names_;
  DataPriority orderKey_ = 0;
  std::vector<std::unique_ptr<RawAvDvdObj>> files_;
  std::vector<Source> sources_;
  RecordedSection recorded_;
};

}  // namespace ko
