/*
 * Builds, writes, reads back and compares directory trees held in one sorted map from relative
 * path to contents. A key that ends with "/" stands for a directory, so empty directories take
 * part in the comparison as well. Reading and building both go through AddDirectory and AddFile or
 * fill the map directly, and Matches then needs nothing but the two maps.
 */
#include "support/source_tree.h"

#include <stdexcept>

#include "platform/file.h"
#include "support/temp_dir.h"

namespace ko::test {
namespace {

constexpr size_t kDifferencesShown = 10;

// The prefix is empty at the root and ends with "/" below it, so it can be joined to a name as it
// is.
void ReadInto(SourceTree& tree, const std::string& root, const std::string& prefix) {
  std::vector<HostFindData> entries;
  if (Failed(DosDirList(ToHostPath(root + "/" + prefix), entries)))
    throw std::runtime_error("cannot list " + root + "/" + prefix);
  for (const HostFindData& entry : entries) {
    // Following these two would make the recursion endless.
    if (entry.name == "." || entry.name == "..") continue;
    const std::string path = prefix + entry.name;
    if (entry.IsDirectory()) {
      tree.AddDirectory(path);
      ReadInto(tree, root, path + "/");
    } else {
      tree.entries[path] = ReadFileBytes(root + "/" + path);
    }
  }
}

}  // namespace

SourceTree SourceTree::ReadFrom(const std::string& directory) {
  SourceTree tree;
  ReadInto(tree, directory, "");
  return tree;
}

SourceTree& SourceTree::AddFile(const std::string& path, ByteVector contents) {
  for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    // The subscript alone creates the entry and leaves an existing one as it is: "a/b/c" adds "a/"
    // and "a/b/".
    entries[path.substr(0, slash + 1)];
  }
  entries[path] = std::move(contents);
  return *this;
}

SourceTree& SourceTree::AddFile(const std::string& path, size_t size) {
  // Seeding with the hash of the path gives files of equal size different contents, so a mix-up
  // shows in Matches.
  return AddFile(path, RandomBytes(size, std::hash<std::string>()(path)));
}

SourceTree& SourceTree::AddDirectory(const std::string& path) { return AddFile(path + "/", ByteVector()); }

void SourceTree::WriteTo(const std::string& directory) const {
  MakeDirectories(directory);
  // In map order "a/" precedes "a/b", so a directory exists before its contents are written.
  for (const auto& [path, contents] : entries) {
    path.ends_with('/') ? MakeDirectories(directory + "/" + path) : WriteFileBytes(directory + "/" + path, contents);
  }
}

testing::AssertionResult SourceTree::Matches(const SourceTree& actual) const {
  std::vector<std::string> differences;
  for (const auto& [path, contents] : entries) {
    const auto found = actual.entries.find(path);
    if (found == actual.entries.end()) {
      differences.push_back("missing: " + path);
    } else if (found->second != contents) {
      differences.push_back(
          Format("differs (%zu bytes for %zu): %s", found->second.size(), contents.size(), path.c_str()));
    }
  }
  // The first loop cannot see paths that exist only in the actual tree.
  for (const auto& [path, contents] : actual.entries) {
    if (!entries.contains(path)) differences.push_back("unexpected: " + path);
  }
  if (differences.empty()) return testing::AssertionSuccess();

  // The count covers all differences, though at most ten are listed.
  testing::AssertionResult failure = testing::AssertionFailure() << differences.size() << " differences";
  for (size_t i = 0; i < std::min(differences.size(), kDifferencesShown); ++i) failure << "\n  " << differences[i];
  return failure;
}

}  // namespace ko::test
