// Puts the directory entries and the UDF File Entries of a disc's standard files in the standard order, in front of
// those of all other files. Every layout does this anew.
#pragma once

#include <cstdint>

#include "base/result.h"

namespace ko {

class VolDirEntry;

// The counts are the highest title-set numbers in use.
ResultCode OrderDvdFiles(const VolDirEntry& root, uint32_t titleSets, uint32_t audioTitleSets);

// Also gives the contents of the advanced content, which the host adds as ordinary files, their order keys.
ResultCode OrderHdDvdFiles(const VolDirEntry& root, uint32_t titleSets, bool alignToBlocks);

}  // namespace ko
