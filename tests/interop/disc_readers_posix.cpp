/*
 * Flattens a recorder's disc into one file of plain sectors, lets xorriso and 7zz unpack it and
 * compares the result with the expected tree. DiscHolds runs the whole path: WriteLastSession
 * writes the file and moves a later session's descriptors to where the tools look, then ImageHolds
 * extracts and compares each wanted file system. AskForEndAnchor acts on the volume beforehand, so
 * it comes before the write.
 */
#include "interop/disc_readers.h"

#include <kodeon/disc.h>
#include <sys/stat.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "base/sector.h"
#include "support/recorder_file.h"

#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace ko::test {
namespace {

// The same for trees that differ only in their names.
std::string ShapeOf(const SourceTree& tree, const std::string& directory = {}) {
  // A key ending in a slash is a directory and becomes its children's shape in brackets; deeper
  // paths are left to the recursion. From the root, "d/" recurses, while "d/b" has its slash at 1,
  // not at its end, and is skipped. Sorting takes out the order that the names gave.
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

// The readers look only at the first session, so the descriptors of the last are copied over its own.
void PointAtSession(const std::string& image, uint32_t start, uint32_t fileSystems) {
  const auto read = [&](uint32_t sector) {
    return ReadFileBytes(image, uint64_t{start + sector} * kDataSectorSize, kDataSectorSize);
  };
  // The copies go in unchanged, up to the first sector without one of these identifiers.
  for (uint32_t sector = 16; IsOneOf(AsText(read(sector)).substr(1, 3), "CD0", "BEA", "NSR", "TEA"); ++sector) {
    PatchFile(image, sector * kDataSectorSize, read(sector));
  }
  if ((fileSystems & KO_FS_UDF) == 0) return;
  // ECMA-167 3/7.2: the tag gets its new location and checksum.
  ByteVector anchor = read(256);
  StoreAt(anchor, 12, uint32_t{256});
  // The checksum is the sum of the tag's 16 bytes without byte 4, modulo 256, so starting from
  // -anchor[4] cancels that byte. The new location has to be stored first, as it is part of the
  // sum.
  anchor[4] = static_cast<uint8_t>(std::accumulate(anchor.begin(), anchor.begin() + 16, -anchor[4]));
  PatchFile(image, 256 * kDataSectorSize, anchor);
}

}  // namespace

SourceTree ExtractTree(const std::string& image, uint32_t fileSystem) {
  const TempDir target;
  if (fileSystem == KO_FS_ISO9660) {
    // xorriso takes a file under /dev, on a RAM disk for one, only by this prefix.
    RunTool({"xorriso", "-osirrox", "on:auto_chmod_on", "-read_fs", "ecma119", "-indev", "stdio:" + image, "-extract",
             "/", target.path()});
    // Directories can come out read-only, which would get in the way of removing the extracted
    // files.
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

uint64_t AllocatedBytes(const std::string& path) {
  constexpr uint64_t kBlockUnit = 512;  // of st_blocks
  struct stat status {};
  // If stat fails, the zeroed status makes the result 0 and the test goes on, marked as failed.
  EXPECT_EQ(stat(path.c_str(), &status), 0);
  return static_cast<uint64_t>(status.st_blocks) * kBlockUnit;
}

uint32_t ReadableCapacity(uint32_t medium) {
  return IsOneOf(medium, KO_MEDIUM_DVD_PLUS_RW, KO_MEDIUM_BD_RE, KO_MEDIUM_DVD_RAM) ? 8192 : KO_IMAGE_DEFAULT;
}

void AskForEndAnchor(const Volume& volume, uint32_t fileSystems, uint32_t udfRevision, uint32_t udfOptions) {
  const koUdfRules rules{.StructLength = sizeof(rules),
                         .Flags = KO_RULE_REPLACE,
                         .Revision = udfRevision,
                         .OptionFlags = KO_UDF_OPTION_END_ANCHORS | udfOptions};
  if ((fileSystems & KO_FS_UDF) == 0) return;
  EXPECT_OK(volume.SetAttribute(KO_ATTR_UDF_RULES, &rules));
}

std::unique_ptr<Recorder> CopyOf(const Recorder& original) {
  auto copy = std::make_unique<Recorder>();
  // Closed first, so that cp does not write over a file that the copy still has open.
  copy->Close();
  RunTool({"cp", "--sparse=always", original.path(), copy->path()});
  return copy;
}

std::string WriteLastSession(const Recorder& recorder, uint32_t fileSystems, const TempDir& temp) {
  const std::string image = temp / "flat.iso";
  const RecorderFile file(recorder.path());
  file.WriteFlatImage(image);
  const auto lastComplete =
      std::ranges::find_if(file.tracks.rbegin(), file.tracks.rend(), &RecorderFile::Track::complete);
  if (lastComplete == file.tracks.rend()) return image;
  // The last complete track need not be the first of its session, so a second search from the
  // front finds where the session starts. With three complete tracks in sessions 1, 2 and 2, the
  // third is found above and the start of the second is taken here.
  const uint32_t start = std::ranges::find(file.tracks, lastComplete->session, &RecorderFile::Track::session)->start;
  if (start != 0) PointAtSession(image, start, fileSystems);
  return image;
}

testing::AssertionResult DiscHolds(const Recorder& recorder, uint32_t fileSystems, const SourceTree& tree) {
  const TempDir temp;
  return ImageHolds(WriteLastSession(recorder, fileSystems, temp), fileSystems, tree);
}

}  // namespace ko::test
