#include "support/environment.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace ko::test {

void SetEnvironment(const std::string& name, const std::string& value) {
  value.empty() ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str(), 1);
}

// A file made without a name is listed under the folder with a mark of its own, such as "/tmp/#1234 (deleted)".
uint64_t OpenFileBytes(const std::string& folder) {
  uint64_t bytes = 0;
  const std::string prefix = (std::filesystem::path(folder) / "").lexically_normal().string();
  for (const std::filesystem::directory_entry& link : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code failure;
    const std::string target = std::filesystem::read_symlink(link.path(), failure).string();
    if (failure || target.compare(0, prefix.size(), prefix) != 0) continue;
    const uintmax_t size = std::filesystem::file_size(link.path(), failure);
    if (!failure) bytes += size;
  }
  return bytes;
}

}  // namespace ko::test
