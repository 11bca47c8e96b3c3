// A prepared information file and its backup. Both are recorded from the same host file, whose addresses are those of
// the disc it was prepared for: on their way to the medium they are patched to this volume's layout.
#pragma once

#include <kodeon/video.h>

#include <cstdint>

#include "base/bytes.h"
#include "formats/dvd/video_dvd_file.h"

namespace ko {

class RawDvdIfoFile : public VideoDvdFile {
 public:
  explicit RawDvdIfoFile(BaseAvDvdVolume& volume) : VideoDvdFile(volume), backup_(*this) {}

  // From the host file as it is; what lies beyond its end, or everything while there is none, reads as zeros.
  ResultCode ReadSource(uint64_t offset, MutableBytes buffer) const;

 protected:
  // In the place of the file given before, which a failure keeps.
  ResultCode AssignFile(const koFile& file);
  // Some files have a prescribed size on the disc, and may refuse a host file for its own.
  virtual ResultCode AdjustSize(uint64_t& /*size*/) const { return ResultCode::Ok; }

  // Patches the start of the file, where its management table lies. It comes from outside and may be anything.
  virtual void UpdateIfo(MutableBytes piece) const = 0;

  VideoDvdFile& backup() { return backup_; }
  // Counted from this file's first sector.
  uint32_t RelativeSector(uint32_t sector) const { return sector - GetSectorAddress(); }
  uint32_t GetLastSectorOfSet() const { return RelativeSector(LastSectorOf(backup_)); }

 private:
  class Backup final : public VideoDvdFile {
   public:
    explicit Backup(const RawDvdIfoFile& ifo) : VideoDvdFile(ifo.volume()), ifo_(ifo) {}

   private:
    ResultCode Place(Window window) override;
    ResultCode Write(Window window) override { return ifo_.WriteFromSource(window, *zone()); }

    const RawDvdIfoFile& ifo_;
  };

  // The first, for a file without contents.
  static uint32_t LastSectorOf(const VideoDvdFile& file);

  ResultCode Place(Window window) final;
  ResultCode Write(Window window) final { return WriteFromSource(window, *zone()); }
  ResultCode WriteFromSource(Window window, FsVolumeZone& zone) const;

  HostPath path_;
  uint64_t sourceSize_ = 0;
  Backup backup_;
};

}  // namespace ko
