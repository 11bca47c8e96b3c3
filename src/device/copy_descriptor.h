// What a disc copy needs to know about its source besides the sectors: tracks, sessions, catalogue number and CD-Text.
// The host keeps it in serialised form inside a koCopyDesc.
#pragma once

#include <kodeon/disc.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ko {

struct CopyDescriptorRecord {
  // The values of koTrackInfo.
  struct Track {
    uint32_t mode = KO_TRACK_MODE_UNKNOWN;
    uint32_t state = KO_TRACK_STATE_UNKNOWN;
    uint32_t session = 0;  // 0: the disc has no track of this number
    uint32_t number = 0;
    uint32_t start = 0;
    uint32_t blocks = 0;

    bool operator==(const Track&) const = default;
  };

  bool operator==(const CopyDescriptorRecord&) const = default;

  uint32_t mediaType = 0;  // KO_MEDIUM_...
  uint32_t mediumState = KO_DISC_FORMAT_PLAIN;
  uint32_t trackCount = 0;
  uint32_t sessionCount = 0;
  bool openSession = false;
  uint32_t capacity = 0;
  std::string catalog;                           // empty: none
  std::array<Track, KO_MAX_TRACK + 1> tracks{};  // by track number
  std::vector<uint8_t> cdTextPacks;              // whole 18-byte packs
};

// Serialises `record` into the whole of `buffer`. CD-Text and the catalogue number are left out where they do not fit.
// False, after a message, when not even the tracks do.
[[nodiscard]] bool ExportCopyDescriptor(const CopyDescriptorRecord& record, std::span<uint8_t> buffer);

// False, after a message, for a buffer that is too small or fails its check sum.
[[nodiscard]] bool ImportCopyDescriptor(std::span<const uint8_t> buffer, CopyDescriptorRecord& record);

}  // namespace ko
