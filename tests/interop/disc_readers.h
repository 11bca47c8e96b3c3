// What other people's programs find in an image of plain sectors.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/source_tree.h"

namespace ko::test {

// `fileSystem` is one KO_FS_...
SourceTree ExtractTree(const std::string& image, uint32_t fileSystem);

// Whether each of the file systems holds the tree: UDF and Joliet under its own names, ISO 9660 under any distinct
// ones.
testing::AssertionResult ImageHolds(const std::string& image, uint32_t fileSystems, const SourceTree& tree);

}  // namespace ko::test
