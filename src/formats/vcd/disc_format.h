// What sets the seven Video CD formats apart.
#pragma once

#include <kodeon/volume.h>

#include <cstdint>
#include <string_view>

#include "base/numbers.h"

namespace ko {

class VideoCdFormat {
 public:
  // KO_FORMAT_...
  explicit VideoCdFormat(uint32_t number) : number_(number) {}

  bool IsSuperVideoCd() const { return IsOneOf(number_, KO_FORMAT_SVCD, KO_FORMAT_SVCD_RELAXED, KO_FORMAT_SVCD_RAW); }
  bool IsVersion1() const { return number_ == KO_FORMAT_VCD_11; }
  // Whether streams must keep the rules of the disc standard.
  bool IsStrict() const { return IsOneOf(number_, KO_FORMAT_VCD_11, KO_FORMAT_VCD_20, KO_FORMAT_SVCD); }

  std::u16string_view controlDirectory() const { return IsSuperVideoCd() ? u"SVCD" : u"VCD"; }
  std::u16string_view trackDirectory() const { return IsSuperVideoCd() ? u"MPEG2" : u"MPEGAV"; }
  const char* streamExtension() const { return IsSuperVideoCd() ? "MPG" : "DAT"; }

  // The file number in the subheaders and the directory record of a title.
  uint8_t FileNumberOfTitle(uint32_t title) const { return IsSuperVideoCd() ? 1 : static_cast<uint8_t>(title); }

 private:
  int64_t number_;
};

// Title n is track n + 1.
inline constexpr uint32_t kMaxVideoCdTitles = 98;
inline constexpr uint32_t kMinTrackSectors = 300;

// Menus lie in the data track, as segment play items of whole segments.
inline constexpr uint32_t kSegmentSectors = 150;
inline constexpr uint8_t kSegmentFileNumber = 1;

}  // namespace ko
