#include "support/environment.h"

#include <cstdlib>
#include <filesystem>

namespace ko::test {

void SetEnvironment(const std::string& name, const std::string& value) { _putenv_s(name.c_str(), value.c_str()); }

// The system removes a temporary file when it is closed, so an open one still has its name.
uint64_t OpenFileBytes(const std::string& folder) {
  uint64_t bytes = 0;
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file()) bytes += entry.file_size();
  }
  return bytes;
}

}  // namespace ko::test
