// Random changes to a volume, against a map of paths.
#include <algorithm>
#include <random>

#include "interop/disc_readers.h"
#include "support/host.h"
#include "support/temp_dir.h"

namespace ko::test {
namespace {

// Makes each call on the volume and on the model, and expects the same answer of both.
class Editor {
 public:
  Editor(uint32_t fileSystems, uint32_t seed) : volume(DataOptions(fileSystems)), random_(seed) {}

  // Of twenty draws, eight add a file, four create a directory, six rename and two delete. The
  // parent comes from the model, so it exists in both, and twelve names are few enough that edits
  // often meet a taken one.
  void Step() {
    const std::string parent = AnyDirectory();
    // All of these have the same 8.3 name.
    const std::string name = Format("a long name %u.txt", Below(12));
    const uint32_t choice = Below(20);
    if (choice < 8) return AddFile(parent, name, static_cast<int32_t>(Below(3)));
    if (choice < 12) return CreateDirectory(parent, name);
    if (choice < 18) return Rename(AnyObject(), parent + name);
    Delete(parent + name);
  }

  // Compares contents as well as names: each file is read from the source that the volume names
  // for it, and its listed size must be that of the bytes read.
  testing::AssertionResult ListsTheModel() const {
    SourceTree listed;
    for (const auto& [path, entry] : volume.ListTree()) {
      listed.entries[path] = entry.IsDirectory() ? ByteVector() : ReadFileBytes(entry.source);
      if (!entry.IsDirectory() && entry.size() != listed.entries[path].size())
        return testing::AssertionFailure() << path;
    }
    return model.Matches(listed);
  }

  Volume volume;
  SourceTree model;

 private:
  // Counted in slashes: "a/b/c/d/e/f/g/" has seven and is the deepest directory allowed. A file in
  // it has no more, so AddFile need not check.
  static constexpr ptrdiff_t kMaxLevel = 7;

  // "a/b/" becomes "a\b", and the root stays empty.
  static std::string Inside(std::string path) {
    if (path.ends_with('/')) path.pop_back();
    std::ranges::replace(path, '/', '\\');
    return path;
  }

  static bool IsTooDeep(const std::string& path) { return std::ranges::count(path, '/') > kMaxLevel; }

  uint32_t Below(size_t limit) { return static_cast<uint32_t>(random_() % limit); }
  bool IsFile(const std::string& path) const { return model.entries.contains(path); }
  bool IsDirectory(const std::string& path) const { return model.entries.contains(path + "/"); }

  std::string AnyObject() {
    return model.entries.empty() ? "" : std::next(model.entries.begin(), Below(model.entries.size()))->first;
  }

  std::string AnyDirectory() {
    const std::string path = Below(5) == 0 ? "" : AnyObject();
    // A directory yields itself, and "a/x" yields "a/". For a file in the root rfind finds
    // nothing, and npos + 1 wraps to 0, which leaves the empty path of the root.
    return path.substr(0, path.rfind('/') + 1);
  }

  // A file, or a directory with all below it.
  std::vector<std::string> Subtree(const std::string& root) const {
    std::vector<std::string> paths;
    for (const auto& [path, contents] : model.entries) {
      // The slash that ends a directory's path keeps "a/" from taking in "ab".
      if (path == root || (root.ends_with('/') && path.starts_with(root))) paths.push_back(path);
    }
    return paths;
  }

  void AddFile(const std::string& parent, const std::string& name, int32_t action) {
    const ByteVector contents = RandomBytes(Below(4) * Below(2000), random_());
    // A new number each time, since ListsTheModel reads these files later and a reused one would
    // change an earlier file's contents.
    const std::string source = sources_.Write(std::to_string(sourceCount_++), contents);
    // A directory blocks every action, a file all but replacement. KO_ACTION_KEEP still answers Ok
    // for a taken name, but the old entry stays.
    const bool taken = IsDirectory(parent + name) || (IsFile(parent + name) && action != KO_ACTION_REPLACE);
    EXPECT_EQ(volume.AddFile(source, Inside(parent), name, action),
              taken && action != KO_ACTION_KEEP ? ResultCode::ObjectExists : ResultCode::Ok);
    if (!taken) model.entries[parent + name] = contents;
  }

  void CreateDirectory(const std::string& parent, const std::string& name) {
    if (IsTooDeep(parent + name + "/")) return;
    EXPECT_EQ(volume.CreateDir(name, Inside(parent)),
              IsFile(parent + name) ? ResultCode::ObjectExists : ResultCode::Ok);
    // A directory that exists may be created again: operator[] then leaves its entry as it is.
    if (!IsFile(parent + name)) model.entries[parent + name + "/"];
  }

  void Delete(const std::string& path) {
    // Success is expected even where nothing has this name.
    EXPECT_OK(volume.Call(IsDirectory(path) ? KoVolDeleteDir : KoVolDeleteFile, Inside(path).c_str()));
    for (const std::string& gone : Subtree(IsDirectory(path) ? path + "/" : path)) model.entries.erase(gone);
  }

  void Rename(const std::string& from, const std::string& name) {
    const bool directory = from.ends_with('/');
    const std::string to = directory ? name + "/" : name;
    const std::vector<std::string> moved = Subtree(from);
    const auto moving = [&](const std::string& path) { return to + path.substr(from.size()); };
    // Skipped if any path of the subtree would end up too deep, judged by its new place.
    if (from.empty() || std::ranges::any_of(moved, IsTooDeep, moving)) return;

    ResultCode expected = ResultCode::Ok;
    // The later check wins: moving "a/" to "a/b" is BadRequest, but ObjectExists if "a/b" is there
    // already.
    if (directory && name.starts_with(from)) expected = ResultCode::BadRequest;
    if (to != from && (IsFile(name) || IsDirectory(name))) expected = ResultCode::ObjectExists;
    EXPECT_EQ(volume.Call(directory ? KoVolRenameDir : KoVolRenameFile, Inside(from).c_str(), Inside(to).c_str()),
              expected)
        << from << " to " << to;
    if (Failed(expected)) return;
    for (const std::string& path : moved) {
      auto node = model.entries.extract(path);
      node.key() = moving(path);
      model.entries.insert(std::move(node));
    }
  }

  std::mt19937 random_;
  TempDir sources_;
  uint32_t sourceCount_ = 0;
};

TEST(RandomEdits, AgreeWithAModelInEnumerationAndInTheImage) {
  for (const uint32_t fileSystems :
       {KO_FS_ISO9660 | KO_FS_JOLIET | KO_FS_UDF, KO_FS_ISO9660 | KO_FS_JOLIET, KO_FS_UDF}) {
    SCOPED_TRACE(fileSystems);
    const TempDir temp;
    Editor editor(fileSystems, fileSystems);
    // The rounds go on with the same volume, so the later ones edit it after an image was written.
    for (int round = 0; round < 3; ++round) {
      for (int step = 0; step < 400 && !HasFailure(); ++step) editor.Step();
      ASSERT_TRUE(editor.ListsTheModel());
      ASSERT_OK(editor.volume.WriteImage(temp / "image.iso"));
      ASSERT_TRUE(ImageHolds(temp / "image.iso", fileSystems, editor.model));
    }
  }
}

}  // namespace
}  // namespace ko::test
