// The play pointers of DVD-Audio's simple manager address the tracks from the start of the disc, for players that read
// no file system. Each is traced through the audio manager to its track in a title set, which tells how far that set's
// objects have moved.
#pragma once

#include <span>

#include "formats/dvd/prepared/audio_structures.h"

namespace ko {

class RawAudioDvdVolume;

// For a volume that is laid out, and whose audio manager has loaded its tables. A pointer that cannot be traced, and
// does not lie among the objects of one that can, keeps its addresses.
void RelocatePlayPointers(const RawAudioDvdVolume& volume, std::span<dvd::PlayPointer> pointers);

}  // namespace ko
