// A video object set (VOBS): the objects of a title or of a menu, end to end, and the VOB files that they are cut into.
#pragma once

#include <memory>
#include <vector>

#include "base/function_ref.h"
#include "formats/dvd/authored/video_dvd_vob.h"
#include "formats/dvd/file_names.h"
#include "formats/dvd/video_dvd_file.h"

namespace ko {

class VideoDvdVobs {
 public:
  VideoDvdVobs();
  ~VideoDvdVobs();

  // All files exist from the start; those that get no data are not recorded.
  ResultCode CreateFiles(BaseAvDvdVolume& volume, const VolDirEntry& directory, const dvd::FileGroup& files);

  // BadRequest, and nothing changed, when the files cannot hold it.
  ResultCode AddVob(std::unique_ptr<VideoDvdVob> object);
  const std::vector<std::unique_ptr<VideoDvdVob>>& objects() const { return objects_; }
  bool empty() const { return objects_.empty(); }

  // Each object is a page with up to `perPage` of the buttons 1 to `count`.
  void DistributeButtons(uint32_t perPage, uint32_t count, FunctionRef<dvd::VmCommand(uint8_t number)> commandOf);

  size_t CountUsedFiles() const { return DivideRoundingUp(sectors_, dvd::kMaxObjectFileSectors); }
  uint32_t GetFirstSector() const;

  // What an IFO file says about the set. The attributes are those of the first object.
  dvd::StreamAttributes GetAttributes() const;
  ByteVector BuildCellAdt() const;
  ByteVector BuildVobuAdmap() const;

 private:
  class VobFile;

  ResultCode WriteSectors(Window window, FsVolumeZone& zone, uint32_t first, uint32_t count) const;

  std::vector<std::unique_ptr<VideoDvdVob>> objects_;
  std::vector<std::unique_ptr<VobFile>> files_;
  uint32_t sectors_ = 0;
};

}  // namespace ko
