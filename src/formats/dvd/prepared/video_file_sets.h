// The video managers and the title sets of DVD-Video and HD DVD-Video, made of prepared files.
#pragma once

#include <cstdint>

#include "formats/dvd/prepared/raw_dvd_file_set.h"

namespace ko {

class RawAvDvdVolume;

class RawVideoDvdMgr final : public RawDvdFileSet {
 public:
  explicit RawVideoDvdMgr(RawAvDvdVolume& volume);

 private:
  dvd::FileSetFiles GetFiles() const override { return dvd::VideoFiles(0); }
  ResultCode AddFile(const koFile& file) override;
  void UpdateIfo(MutableBytes piece) const override;

  const RawAvDvdVolume& owner_;
};

class RawHdDvdMgr final : public RawDvdFileSet {
 public:
  explicit RawHdDvdMgr(RawAvDvdVolume& volume);

 private:
  dvd::FileSetFiles GetFiles() const override { return dvd::HdVideoFiles(0); }
  ResultCode AddFile(const koFile& file) override;
  void UpdateIfo(MutableBytes piece) const override;

  const RawAvDvdVolume& owner_;
};

// Of the volume's format: the title sets of the two differ only in names and numbers.
class RawDvdTitleSet final : public RawDvdFileSet {
 public:
  RawDvdTitleSet(BaseAvDvdVolume& volume, uint32_t number);

 private:
  dvd::FileSetFiles GetFiles() const override;
  ResultCode AddFile(const koFile& file) override;
  ResultCode FindRecordedType(uint32_t section, uint32_t& type) const;
  void UpdateIfo(MutableBytes piece) const override;

  uint32_t number_;
};

}  // namespace ko
