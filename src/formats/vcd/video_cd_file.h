// The base of the files that a Video CD volume makes itself: an item of a Mode 2 zone with its entries in the ISO 9660
// tree and, where the volume has one, in the Joliet tree. The entries go with the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/zone.h"
#include "filesys/iso/iso_directory.h"
#include "formats/vcd/disc_format.h"

namespace ko {

class VideoCdBaseVolume;
class VolDirEntry;

class VideoCdFile : public FsVolumeZoneData {
 public:
  // Without version.
  std::u16string GetName() const;

 protected:
  explicit VideoCdFile(VideoCdBaseVolume& volume) : volume_(volume) {}

  VideoCdBaseVolume& volume() const { return volume_; }
  VideoCdFormat format() const;

  // A file that is in no zone yet enters the data zone. ObjectExists when the host has used the name.
  ResultCode AddEntry(const VolDirEntry& directory, std::u16string_view name, IsoFileType type, uint8_t fileNumber);
  // As the file of the next title, in a track of its own.
  ResultCode AddAsTrack(uint32_t title);
  ResultCode AddAsSegmentItem(uint32_t firstSegment);

  void SetSectorCount(uint64_t sectors);

  ResultCode Prepare() override;

 private:
  VideoCdBaseVolume& volume_;
  std::unique_ptr<FsVolumeZone> track_;                // a title's
  std::vector<std::unique_ptr<IsoDirEntry>> entries_;  // the ISO 9660 one last
};

}  // namespace ko
