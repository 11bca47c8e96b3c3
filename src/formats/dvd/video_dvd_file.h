// A file that a DVD volume makes itself: its contents in the data zone, its UDF File Entry, and its entry in each tree,
// all in one object that takes them along when it goes. A derived class supplies Place and Write.
#pragma once

#include <memory>
#include <string_view>

#include "engine/zone_data.h"
#include "volume/file_set_mask.h"

namespace ko {

class BaseAvDvdVolume;
class DirEntry;
class UdfLinkedFEICB;
class VolDirEntry;

// Whether the directories list a file that has no contents.
enum class WhenEmpty { Listed, LeftOut };

class VideoDvdFile : public FsVolumeZoneData {
 public:
  explicit VideoDvdFile(BaseAvDvdVolume& volume);
  ~VideoDvdFile() override;

  // Once: names the file in every tree of the volume, and puts its contents into the data zone.
  ResultCode AddEntry(const VolDirEntry& directory, std::u16string_view name, DataPriority orderKey,
                      WhenEmpty whenEmpty);
  // For a file that gets its entries after other files of its group: as AddEntry, and in every tree the entries then
  // stand right behind those of `previous`, as if they had been made right after them.
  ResultCode AddEntryAfter(const VideoDvdFile& previous, const VolDirEntry& directory, std::u16string_view name,
                           DataPriority orderKey, WhenEmpty whenEmpty);
  // ObjectExists where a file in some tree of the directory has the name already.
  ResultCode CheckNameIsFree(const VolDirEntry& directory, std::u16string_view name) const;
  // Moves the contents behind the others of that key.
  ResultCode SetOrderKey(DataPriority orderKey);

  bool HasEntries() const { return icb_ != nullptr; }
  UdfLinkedFEICB* icb() const { return icb_.get(); }

  BaseAvDvdVolume& volume() const { return volume_; }
  uint32_t GetSectorCount() const;

 protected:
  // Refuses a zone of anything but plain 2,048-byte sectors.
  ResultCode Prepare() override;
  // For Place: up to the next ECC block of the medium.
  void MoveToBlockBoundary();

 private:
  ResultCode MakeEntry(FileSetType type, WhenEmpty whenEmpty);

  BaseAvDvdVolume& volume_;
  std::unique_ptr<UdfLinkedFEICB> icb_;
  PerFileSet<std::unique_ptr<DirEntry>> entries_;
};

}  // namespace ko
