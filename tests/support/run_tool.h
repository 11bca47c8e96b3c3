// Runs other people's programs. For tests in *_posix_test.cpp.
#pragma once

#include <string>
#include <vector>

namespace ko::test {

struct ToolRun {
  int exitCode = -1;  // 128 + the signal for one that was killed
  std::string out;
  std::string err;

  bool Says(std::string_view part) const { return out.find(part) != out.npos || err.find(part) != err.npos; }
};

// No shell is involved, and the locale is C.UTF-8. A program that cannot be started fails the test.
ToolRun TryTool(const std::vector<std::string>& command, const std::string& directory = {});
// The same, but any exit code other than 0 fails the test too.
ToolRun RunTool(const std::vector<std::string>& command, const std::string& directory = {});

}  // namespace ko::test
