// The files of a DVD, an HD DVD and a DVD-Audio disc: their names, and the order keys that put their contents in the
// order that players expect. An order key is the contents' priority in the data zone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/zone_data.h"

namespace ko::dvd {

inline constexpr std::u16string_view kVideoDirectory = u"VIDEO_TS";
inline constexpr std::u16string_view kAudioDirectory = u"AUDIO_TS";
inline constexpr std::u16string_view kHdVideoDirectory = u"HVDVD_TS";
inline constexpr std::u16string_view kAdvancedDirectory = u"ADV_OBJ";

inline constexpr uint32_t kMaxTitleSets = 99;
inline constexpr uint32_t kMaxHdTitleSets = 511;
// The sectors of one object file: just under 1 GiB.
inline constexpr uint32_t kMaxObjectFileSectors = 0x7FFFF;

// Files that share an order key and lie on the disc in this order.
struct FileGroup {
  std::vector<std::u16string> names;
  DataPriority orderKey = 0;
};

// The files of a manager or a title set, in their order on the disc. A group that the set does not have is empty.
struct FileSetFiles {
  FileGroup ifo;
  FileGroup firstMenu;
  FileGroup menus;
  FileGroup titles;  // also the audio objects of an audio title set
  FileGroup backup;

  std::vector<const FileGroup*> groups() const { return {&ifo, &firstMenu, &menus, &titles, &backup}; }
};

// Title set 0 is the video manager.
FileSetFiles VideoFiles(uint32_t titleSet);
FileSetFiles HdVideoFiles(uint32_t titleSet);
// The title set of whose files this upper-case name could be one; nothing when it is of none.
std::optional<uint32_t> HdTitleSetOf(std::u16string_view name);

// Where an upper-case name stands among the files that VideoFiles or HdVideoFiles gives its title set, or among the
// files of the audio managers (set 0) and those that AudioTitleSetFiles gives its set: ranks grow along that order.
struct FilePlace {
  uint32_t titleSet = 0;
  uint32_t rank = 0;

  auto operator<=>(const FilePlace&) const = default;
};
// Nothing for a name that is none of them.
std::optional<FilePlace> VideoFilePlaceOf(std::u16string_view name);
std::optional<FilePlace> AudioFilePlaceOf(std::u16string_view name);
std::optional<FilePlace> HdFilePlaceOf(std::u16string_view name);

FileSetFiles SimpleAudioManagerFiles();
FileSetFiles AudioManagerFiles();
FileSetFiles AudioStillSetFiles();
FileSetFiles AudioTitleSetFiles(uint32_t titleSet);

// In front of every file above, and behind every file but in front of the structures that end a UDF volume.
inline constexpr DataPriority kStartSeparatorKey = 999;
inline constexpr DataPriority kEndSeparatorKey = PriorityFromEnd(6);

}  // namespace ko::dvd
