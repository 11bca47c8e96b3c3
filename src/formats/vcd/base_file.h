// A control file of a Video CD, authored or prepared. Its code fixes its name and its place in the data track.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "base/function_ref.h"
#include "formats/vcd/video_cd_file.h"

namespace ko {

// Search and Tracks exist on a Super Video CD only.
enum class VideoCdFileCode : uint8_t { Info, Entries, Lot, Psd, Search, Tracks, Plv };
inline constexpr size_t kVideoCdFileCodes = 7;

class VideoCdBaseFile : public VideoCdFile {
 public:
  // Enters the file into its directory and the data zone.
  ResultCode Create();

 protected:
  VideoCdBaseFile(VideoCdBaseVolume& volume, VideoCdFileCode code) : VideoCdFile(volume), code_(code) {}

  VideoCdFileCode code() const { return code_; }

  // Sets the size, and moves the file to the sector where players look for it: NoSpace when that is taken.
  ResultCode PlaceWithSize(uint64_t userBytes);

  // Fills the zeroed data of a sector, which begin at that offset in the file.
  using SectorSource = FunctionRef<ResultCode(uint64_t offset, MutableBytes data)>;
  ResultCode SendSectors(Window window, SectorSource source) const;

 private:
  VideoCdFileCode code_;
};

}  // namespace ko
