/*
 * Gives a test its own directory, removed with the object, and wraps file access in functions that
 * mostly turn an error into an exception. Paths travel as UTF-8 strings and are converted at the
 * last moment: by Native for std::filesystem, by ToHostPath for the platform's file layer. Writing
 * creates missing parent directories on demand.
 */
#include "support/temp_dir.h"

#include <filesystem>
#include <stdexcept>

#include "platform/file.h"

namespace ko::test {
namespace {

namespace fs = std::filesystem;

// Going through u8string makes the library read the bytes as UTF-8 and not in the system's code
// page.
fs::path Native(std::string_view utf8Path) { return std::u8string(utf8Path.begin(), utf8Path.end()); }

void Require(FileError error, const std::string& path) {
  if (Failed(error)) throw std::runtime_error(Format("file error %u on %s", Raw(error), path.c_str()));
}

}  // namespace

TempDir::TempDir(const HostPath& parent) {
  // The file reserves the name.
  File file;
  HostPath reserved;
  Require(file.CreateTemporary(parent, "kodeon", reserved), "the temporary directory");
  // The directory takes the reserved file's name without its extension, so the two can exist side
  // by side until the file is deleted.
  const std::u8string name = Native(reserved.unmarked()).replace_extension().generic_u8string();
  path_.assign(name.begin(), name.end());
  const bool created = fs::create_directory(Native(path_));
  Ignore(file.Close());
  Ignore(DosDeleteFile(reserved));
  // A directory of that name was there already. Another object finds a free name, and its path is
  // taken over; left empty, that path keeps its destructor from removing the directory.
  if (!created) {
    TempDir other(parent);
    path_ = std::exchange(other.path_, {});
  }
}

TempDir::~TempDir() {
  std::error_code ignored;
  // With an error code remove_all reports failure without throwing, which a destructor must not
  // do.
  if (!path_.empty()) fs::remove_all(Native(path_), ignored);
}

HostPath TempDir::Host(std::string_view name) const { return ToHostPath(name.empty() ? path_ : *this / name); }

std::string TempDir::Write(std::string_view name, Bytes contents) const {
  std::string path = *this / name;
  WriteFileBytes(path, contents);
  return path;
}

std::string TempDir::MakeDirectory(std::string_view name) const {
  std::string path = *this / name;
  MakeDirectories(path);
  return path;
}

std::vector<std::string> TempDir::List() const {
  std::vector<HostFindData> entries;
  Require(DosDirList(Host(), entries), path_);
  std::vector<std::string> names;
  for (const HostFindData& entry : entries) {
    if (entry.name != "." && entry.name != "..") names.push_back(entry.name);
  }
  return names;
}

HostPath ToHostPath(std::string_view utf8Path) { return HostPath(std::string(kUtf8Bom) + std::string(utf8Path)); }

void MakeDirectories(const std::string& path) { fs::create_directories(Native(path)); }

ByteVector ReadFileBytes(const std::string& path, uint64_t offset, uint64_t limit) {
  File file;
  uint64_t size = 0;
  Require(file.Open(ToHostPath(path)), path);
  Require(file.GetSize(size), path);
  // An offset beyond the end gives an empty result, not a wrapped size. Of 100 bytes, offset 80
  // with limit 50 leaves 20, and offset 120 leaves 100 - 100 = 0.
  ByteVector bytes(std::min(limit, size - std::min(size, offset)));
  size_t count = 0;
  Require(file.ReadAt(offset, bytes, count), path);
  // The read may deliver less than was asked for.
  bytes.resize(count);
  return bytes;
}

std::string ReadFileText(const std::string& path) { return std::string(AsText(ReadFileBytes(path))); }

void WriteFileBytes(const std::string& path, Bytes contents) {
  File file;
  FileError error = file.Create(ToHostPath(path));
  // The usual cause is a missing parent directory, so the file is tried once more after making it.
  // Any other error is thrown below.
  if (error == FileError::NotFound) {
    fs::create_directories(Native(path).parent_path());
    error = file.Create(ToHostPath(path));
  }
  Require(error, path);
  Require(file.Write(contents), path);
}

void PatchFile(const std::string& path, uint64_t offset, Bytes bytes) {
  File file;
  Require(file.Open(ToHostPath(path), FileAccess::ReadWrite), path);
  Require(file.WriteAt(offset, bytes), path);
}

void ResizeFile(const std::string& path, uint64_t size) {
  File file;
  Require(file.OpenOrCreate(ToHostPath(path)), path);
  file.MakeSparse();
  Require(file.SetSize(size), path);
}

uint64_t FileSize(const std::string& path) {
  HostFindData entry;
  Require(DosDirGetFileInformation(ToHostPath(path), entry), path);
  return entry.size;
}

bool FileExists(const std::string& path) {
  HostFindData entry;
  // An error other than NotFound counts as existing.
  return DosDirGetFileInformation(ToHostPath(path), entry) != FileError::NotFound;
}

ByteVector RandomBytes(size_t size, uint64_t seed) {
  // The spare 8 bytes let the loop store whole words past the end: for 13 bytes it writes 16, and
  // the resize below cuts them off.
  ByteVector bytes(size + sizeof seed);
  uint8_t* const data = bytes.data();
  // SplitMix64.
  for (size_t offset = 0; offset < size; offset += sizeof seed) {
    uint64_t word = seed += 0x9E3779B97F4A7C15;
    word = (word ^ word >> 30) * 0xBF58476D1CE4E5B9;
    word = (word ^ word >> 27) * 0x94D049BB133111EB;
    word ^= word >> 31;
    std::memcpy(data + offset, &word, sizeof word);
  }
  bytes.resize(size);
  return bytes;
}

}  // namespace ko::test
