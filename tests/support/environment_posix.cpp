/*
 * Finds files this process holds open by walking /proc/self/fd, where each entry is a link to the
 * file behind a descriptor. This reaches files that have lost their name or never had one. The
 * functions that read, patch or resize a draft look up its descriptor anew on each call through
 * DraftHandle and use it without closing it, since it belongs to the code under test.
 */
#include "support/environment.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace ko::test {

void SetEnvironment(const std::string& name, const std::string& value) {
  value.empty() ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str(), 1);
}

// A file made without a name is listed under the folder with a mark of its own, such as "/tmp/#1234 (deleted)".
uint64_t OpenFileBytes(const std::string& folder) {
  uint64_t bytes = 0;
  // Joining an empty part adds a trailing slash, so /tmp/a does not match /tmp/ab. The comparison
  // is textual: folder must be absolute and free of symbolic links, as the link targets are.
  const std::string prefix = (std::filesystem::path(folder) / "").lexically_normal().string();
  for (const std::filesystem::directory_entry& link : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code failure;
    const std::string target = std::filesystem::read_symlink(link.path(), failure).string();
    if (failure || target.compare(0, prefix.size(), prefix) != 0) continue;
    // Asks through the descriptor's link and not the target's name, which may no longer lead to a
    // file.
    const uintmax_t size = std::filesystem::file_size(link.path(), failure);
    if (!failure) bytes += size;
  }
  return bytes;
}

intptr_t DraftHandle(const std::string& folder) {
  const std::string prefix = (std::filesystem::path(folder) / "").lexically_normal().string();
  for (const std::filesystem::directory_entry& link : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code failure;
    const std::string target = std::filesystem::read_symlink(link.path(), failure).string();
    if (failure || target.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string name = target.substr(prefix.size());
    // The first match wins, so the folder should hold one open draft at a time.
    if (name.starts_with("NEW") || name.ends_with(" (deleted)")) return std::stoi(link.path().filename().string());
  }
  throw std::runtime_error("no draft is being written in " + folder);
}

ByteVector ReadDraft(const std::string& folder, uint64_t offset, size_t count) {
  ByteVector bytes(count);
  // pread leaves the descriptor's file position alone, so the writer carries on where it was. Near
  // the end of the file it returns fewer bytes, and the result shrinks to match.
  const ssize_t done = pread(static_cast<int>(DraftHandle(folder)), bytes.data(), count, static_cast<off_t>(offset));
  if (done < 0) throw std::runtime_error("cannot read the draft in " + folder);
  bytes.resize(static_cast<size_t>(done));
  return bytes;
}

void PatchDraft(const std::string& folder, uint64_t offset, Bytes bytes) {
  const int file = static_cast<int>(DraftHandle(folder));
  // Like pread, this does not move the writer's position. A partial write counts as a failure.
  if (pwrite(file, bytes.data(), bytes.size(), static_cast<off_t>(offset)) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("cannot write the draft in " + folder);
  }
}

void ResizeDraft(const std::string& folder, uint64_t size) {
  if (ftruncate(static_cast<int>(DraftHandle(folder)), static_cast<off_t>(size)) != 0) {
    throw std::runtime_error("cannot resize the draft in " + folder);
  }
}

}  // namespace ko::test
