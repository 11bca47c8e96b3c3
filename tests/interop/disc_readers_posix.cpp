#include "interop/disc_readers.h"

#include <kodeon/disc.h>

#include <algorithm>
#include <vector>

#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace ko::test {
namespace {

// The same for trees that differ only in their names.
std::string ShapeOf(const SourceTree& tree, const std::string& directory = {}) {
  std::vector<std::string> children;
  for (auto entry = tree.entries.upper_bound(directory);
       entry != tree.entries.end() && entry->first.starts_with(directory); ++entry) {
    const auto& [path, contents] = *entry;
    const size_t slash = path.find('/', directory.size());
    if (slash == std::string::npos) children.push_back(std::to_string(std::hash<std::string_view>()(AsText(contents))));
    if (slash == path.size() - 1) children.push_back("(" + ShapeOf(tree, path) + ")");
  }
  std::ranges::sort(children);
  std::string shape;
  for (const std::string& child : children) shape += child + " ";
  return shape;
}

}  // namespace

SourceTree ExtractTree(const std::string& image, uint32_t fileSystem) {
  const TempDir target;
  if (fileSystem == KO_FS_ISO9660) {
    RunTool({"xorriso", "-osirrox", "on:auto_chmod_on", "-read_fs", "ecma119", "-indev", image, "-extract", "/",
             target.path()});
    RunTool({"chmod", "-R", "u+rwX", target.path()});
  } else {
    RunTool({"7zz", "x", fileSystem == KO_FS_UDF ? "-tudf" : "-tiso", "-o" + target.path(), "-x![BOOT]", image});
  }
  return SourceTree::ReadFrom(target.path());
}

testing::AssertionResult ImageHolds(const std::string& image, uint32_t fileSystems, const SourceTree& tree) {
  for (const uint32_t fileSystem : {KO_FS_UDF, KO_FS_JOLIET}) {
    if ((fileSystems & fileSystem) == 0) continue;
    testing::AssertionResult result = tree.Matches(ExtractTree(image, fileSystem));
    if (!result) return result << " in " << (fileSystem == KO_FS_UDF ? "UDF" : "Joliet");
  }
  if ((fileSystems & KO_FS_ISO9660) != 0 && ShapeOf(ExtractTree(image, KO_FS_ISO9660)) != ShapeOf(tree)) {
    return testing::AssertionFailure() << "the ISO 9660 tree has another shape or other contents";
  }
  return testing::AssertionSuccess();
}

}  // namespace ko::test
