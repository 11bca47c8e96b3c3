// A directory that lasts as long as the test, and plain access to files. Paths are UTF-8 with "/" on both systems.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "platform/file.h"
#include "platform/host_path.h"

namespace ko::test {

class TempDir {
 public:
  TempDir() : TempDir(CsGetTempPath()) {}
  // In that directory, which ends with a separator.
  explicit TempDir(const HostPath& parent);
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }
  HostPath Host(std::string_view name = {}) const;

  // Both make the directories on the way and return the full path.
  std::string Write(std::string_view name, Bytes contents) const;
  std::string Write(std::string_view name, std::string_view contents) const { return Write(name, TextBytes(contents)); }
  std::string MakeDirectory(std::string_view name) const;

  // The names directly inside, sorted.
  std::vector<std::string> List() const;

 private:
  std::string path_;
};

HostPath ToHostPath(std::string_view utf8Path);

void MakeDirectories(const std::string& path);

// These throw, and so fail the test, when the file cannot be read or written.
ByteVector ReadFileBytes(const std::string& path, uint64_t offset = 0, uint64_t limit = UINT64_MAX);
std::string ReadFileText(const std::string& path);
void WriteFileBytes(const std::string& path, Bytes contents);
void PatchFile(const std::string& path, uint64_t offset, Bytes bytes);
// Growing leaves a hole. Creates the file when there is none.
void ResizeFile(const std::string& path, uint64_t size);
uint64_t FileSize(const std::string& path);
bool FileExists(const std::string& path);

// The same bytes for the same seed, with no pattern that a shifted copy could match.
ByteVector RandomBytes(size_t size, uint64_t seed = 1);

}  // namespace ko::test
