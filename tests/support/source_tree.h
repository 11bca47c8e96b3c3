// A tree of files as a value, to write out as a source and to compare with what a reader extracted.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "base/bytes.h"

namespace ko::test {

class SourceTree {
 public:
  // Everything below the directory.
  static SourceTree ReadFrom(const std::string& directory);

  // Paths are relative, in UTF-8 with "/". The directories on the way are added too.
  SourceTree& AddFile(const std::string& path, ByteVector contents);
  // With contents that depend on the path.
  SourceTree& AddFile(const std::string& path, size_t size);
  SourceTree& AddDirectory(const std::string& path);

  void WriteTo(const std::string& directory) const;
  // Names the first differences, if any.
  testing::AssertionResult Matches(const SourceTree& actual) const;
  testing::AssertionResult Matches(const std::string& directory) const { return Matches(ReadFrom(directory)); }

  // Directories end with "/" and have no contents.
  std::map<std::string, ByteVector> entries;
};

}  // namespace ko::test
