// What other people's programs find in an image of plain sectors.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "support/host.h"
#include "support/recorder.h"
#include "support/source_tree.h"

namespace ko::test {

// `fileSystem` is one KO_FS_...
SourceTree ExtractTree(const std::string& image, uint32_t fileSystem);

// Whether each of the file systems holds the tree: UDF and Joliet under its own names, ISO 9660 under any distinct
// ones.
testing::AssertionResult ImageHolds(const std::string& image, uint32_t fileSystems, const SourceTree& tree);

// The bytes that a file takes on its disk, which holes do not.
uint64_t AllocatedBytes(const std::string& path);

// The flat image of an overwritable disc is as large as the disc, so these are made small.
uint32_t ReadableCapacity(uint32_t medium);
// 7zz wants one behind a partition that fills an overwritable disc. A revision of 0 is the library's default; the
// options (KO_UDF_OPTION_...) come beside the anchor.
void AskForEndAnchor(const Volume& volume, uint32_t fileSystems, uint32_t udfRevision = 0, uint32_t udfOptions = 0);

// A closed recorder with the same disc, holes and all.
std::unique_ptr<Recorder> CopyOf(const Recorder& original);

// The image recorder's disc as plain sectors in a file in `temp`, whose first session is the last one with a complete
// track, as a reader that mounts the last session sees it. Returns the file's path.
std::string WriteLastSession(const Recorder& recorder, uint32_t fileSystems, const TempDir& temp);
// Whether that session holds the tree.
testing::AssertionResult DiscHolds(const Recorder& recorder, uint32_t fileSystems, const SourceTree& tree);

}  // namespace ko::test
