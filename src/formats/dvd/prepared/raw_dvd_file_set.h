// A manager or a title set made of prepared files: its information file with the backup, and the object sets that lie
// between the two. A derived class says which file goes where, and patches the addresses.
#pragma once

#include <span>
#include <string_view>

#include "formats/dvd/prepared/raw_av_dvd_obj_set.h"
#include "formats/dvd/prepared/raw_dvd_ifo_file.h"

namespace ko {

class RawDvdFileSet : public RawDvdIfoFile {
 public:
  // Once: names the files, which the directories list as soon as they have contents.
  ResultCode CreateFiles();
  // Those before a refused one stay.
  ResultCode AddFiles(std::span<const koFile> files);
  // Gives the empty object files their entries too.
  ResultCode MakeAllEntries();
  // Moves the files to the places of another set's.
  ResultCode SetOrderKeys(const dvd::FileSetFiles& other);

  const RawAvDvdObjSet& titles() const { return titles_; }

 protected:
  RawDvdFileSet(BaseAvDvdVolume& volume, std::u16string_view directory)
      : RawDvdIfoFile(volume), firstMenu_(volume), menus_(volume), titles_(volume), directory_(directory) {}

  virtual dvd::FileSetFiles GetFiles() const = 0;
  virtual ResultCode AddFile(const koFile& file) = 0;

  // As the management tables have it: 0 for a set without sources.
  uint32_t RelativeStartOf(const RawAvDvdObjSet& objects) const {
    return objects.HasSources() ? RelativeSector(objects.GetFirstSector()) : 0;
  }

  RawAvDvdObjSet firstMenu_;
  RawAvDvdObjSet menus_;
  RawAvDvdObjSet titles_;

 private:
  std::u16string_view directory_;
};

}  // namespace ko
