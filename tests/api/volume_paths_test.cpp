// What the volume functions make of a path inside a volume that is written with "/", as a host's own paths are.
#include <functional>
#include <set>

#include "platform/text.h"
#include "support/host.h"
#include "support/message_log.h"
#include "support/recorder.h"
#include "support/sessions.h"
#include "support/temp_dir.h"

namespace ko::test {
namespace {

using enum ResultCode;

// Calls the volume functions with "/" where a path inside a volume needs "\", and expects
// ObjectNotFound, a single error message and an unchanged tree. The table of calls is a template
// over the character type, and Exports supplies the functions of either width, so both widths go
// through the same cases on the same volume. A "/" in a name is another matter: the object is made
// without it and a warning is logged. The last test checks both rules for directly recorded files,
// which need a mounted recorder and a recorded section first.
constexpr std::string_view kSlashRefused = "the names in a path inside a volume are separated by \"\\\", not by \"/\".";

// The exported functions of one text width.
template <class Char>
struct Exports;

// CallsWithSlashes reaches the functions only through these member names, so both specializations
// have to offer the same set; a name absent from one stops that width from compiling.
template <>
struct Exports<char> {
  using AddObject = koAddObject;
  static constexpr auto AddFileSub = KoVolAddFileSub;
  static constexpr auto AddCompoundFile = KoVolAddCompoundFile;
  static constexpr auto AddDirSub = KoVolAddDirSub;
  static constexpr auto AddDirContentsSub = KoVolAddDirContentsSub;
  static constexpr auto CreateDirSub = KoVolCreateDirSub;
  static constexpr auto AddDirectRecFileSub = KoVolAddDirectRecFileSub;
  static constexpr auto AppendCompoundFile = KoVolAppendCompoundFile;
  static constexpr auto DeleteFile = KoVolDeleteFile;
  static constexpr auto DeleteDir = KoVolDeleteDir;
  static constexpr auto RenameFile = KoVolRenameFile;
  static constexpr auto RenameDir = KoVolRenameDir;
  static constexpr auto GetObjectInfo = KoVolGetObjectInfo;
  static constexpr auto FindFirst = KoVolFindFirst;
  using FindData = koFindData;
  static std::string Text(const std::string& utf8) { return utf8; }
  // Text is for names and paths inside the volume, HostPath for files of the host. They differ
  // only in this width, where a host path goes through Marked.
  static std::string HostPath(const std::string& utf8) { return Marked(utf8); }
};

template <>
struct Exports<KoChar16> {
  using AddObject = koAddObjectW;
  static constexpr auto AddFileSub = KoVolAddFileSubW;
  static constexpr auto AddCompoundFile = KoVolAddCompoundFileW;
  static constexpr auto AddDirSub = KoVolAddDirSubW;
  static constexpr auto AddDirContentsSub = KoVolAddDirContentsSubW;
  static constexpr auto CreateDirSub = KoVolCreateDirSubW;
  static constexpr auto AddDirectRecFileSub = KoVolAddDirectRecFileSubW;
  static constexpr auto AppendCompoundFile = KoVolAppendCompoundFileW;
  static constexpr auto DeleteFile = KoVolDeleteFileW;
  static constexpr auto DeleteDir = KoVolDeleteDirW;
  static constexpr auto RenameFile = KoVolRenameFileW;
  static constexpr auto RenameDir = KoVolRenameDirW;
  static constexpr auto GetObjectInfo = KoVolGetObjectInfoW;
  static constexpr auto FindFirst = KoVolFindFirstW;
  using FindData = koFindDataW;
  static std::u16string Text(const std::string& utf8) { return ConvertUtf8ToUtf16(utf8); }
  static std::u16string HostPath(const std::string& utf8) { return ConvertUtf8ToUtf16(utf8); }
};

// The words identify the case when an expectation fails. The call gets its volume as an argument
// and owns the texts that it passes.
struct Case {
  std::string what;
  std::function<ResultCode(const Volume&)> call;
};

class VolumePaths : public testing::Test {
 protected:
  // The folder d1 has to exist before anything can go into it. The deletions and renames get real
  // targets this way, so their refusal is due to the slash and not to an absent object.
  void SetUp() override {
    ASSERT_OK(volume_.CreateDir("d1"));
    ASSERT_OK(volume_.CreateDir("sub", "d1"));
    ASSERT_OK(volume_.AddFile(file_, "d1"));
  }

  // The names come as ListTree writes them, with "/" between the parts and after a folder, such as
  // "d1/sub/". That is the notation of the test support, not of a path given to the volume.
  std::set<std::string> Tree() const {
    std::set<std::string> names;
    for (const auto& entry : volume_.ListTree()) names.insert(entry.first);
    return names;
  }

  // Each call that takes a path inside the volume, given one with "/" where "\" belongs.
  template <class Char>
  std::vector<Case> CallsWithSlashes() const {
    using E = Exports<Char>;
    const auto text = [](const char* utf8) { return E::Text(utf8); };
    // The paths are given first and the function afterwards, so one pair of paths can serve
    // several functions. The innermost lambda holds copies of both strings, because the structure
    // only points to them and the case runs after this method has returned.
    const auto object = [this, text](const std::string& hostPath, const char* target) {
      return [source = E::HostPath(hostPath), directory = text(target)](auto add) {
        return [source, directory, add](const Volume& volume) {
          auto given = Sized<typename E::AddObject>();
          given.pSource = source.c_str();
          given.pTargetDir = directory.c_str();
          return volume.Call(add, &given);
        };
      };
    };
    // The converted text is captured as a string for the same reason: c_str() has to stay valid
    // until the case is called.
    const auto onPath = [text](auto function, const char* path) {
      return [path = text(path), function](const Volume& volume) { return volume.Call(function, path.c_str()); };
    };
    const auto rename = [text](auto function, const char* from, const char* to) {
      return [from = text(from), to = text(to), function](const Volume& volume) {
        return volume.Call(function, from.c_str(), to.c_str());
      };
    };
    const auto intoFolder = object(file_, "d1/sub");
    const auto folderIntoFolder = object(folder_, "d1/sub");
    const auto append = [path = text("d1/small.txt"), source = E::HostPath(file_)](const Volume& volume) {
      return volume.Call(E::AppendCompoundFile, path.c_str(), source.c_str());
    };
    // The source here is the name of the folder to make and not a path of the host, so it is
    // converted by Text, and the object helper above does not fit.
    const auto newFolder = [name = text("new"), directory = text("d1/sub")](const Volume& volume) {
      auto given = Sized<typename E::AddObject>();
      given.pSource = name.c_str();
      given.pTargetDir = directory.c_str();
      return volume.Call(E::CreateDirSub, &given);
    };
    const auto info = [path = text("d1/small.txt")](const Volume& volume) {
      auto answer = Sized<koObjectInfo>();
      return volume.Call(E::GetObjectInfo, path.c_str(), &answer);
    };
    const auto find = [pattern = text("d1/*")](const Volume& volume) {
      KoResult result = KO_OK;
      typename E::FindData data;
      // FindFirst returns a handle and delivers its result through a pointer, so it is called
      // directly and the result is turned into a ResultCode at the end.
      KoFindHandle* found =
          E::FindFirst(nullptr, &result, volume.handle(), pattern.c_str(), KO_DIR_ALL_NAMES, &data, nullptr);
      // No find should be opened here. If one is, closing it keeps the faulty case from leaving a
      // handle behind.
      if (found != nullptr) {
        EXPECT_OK(Call(KoVolFindClose, found));
      }
      return static_cast<ResultCode>(result);
    };
    // In each rename the slash stands in just one of the two paths, so the old and the new path
    // are shown to be checked separately. "d1\\sub/other.txt" has it after a correct separator, so
    // a good beginning does not excuse the rest.
    return {
        {"a file added into \"d1/sub\"", intoFolder(E::AddFileSub)},
        {"a compound file added into \"d1/sub\"", intoFolder(E::AddCompoundFile)},
        {"a folder added into \"d1/sub\"", folderIntoFolder(E::AddDirSub)},
        {"a folder's contents added into \"d1/sub\"", folderIntoFolder(E::AddDirContentsSub)},
        {"a new folder in \"d1/sub\"", newFolder},
        {"appending to \"d1/small.txt\"", append},
        {"deleting the file \"d1/small.txt\"", onPath(E::DeleteFile, "d1/small.txt")},
        {"deleting the folder \"d1/sub\"", onPath(E::DeleteDir, "d1/sub")},
        {"renaming the file \"d1/small.txt\"", rename(E::RenameFile, "d1/small.txt", "d1\\other.txt")},
        {"renaming a file to \"d1/other.txt\"", rename(E::RenameFile, "d1\\small.txt", "d1/other.txt")},
        {"renaming a file to \"d1\\sub/other.txt\"", rename(E::RenameFile, "d1\\small.txt", "d1\\sub/other.txt")},
        {"renaming the folder \"d1/sub\"", rename(E::RenameDir, "d1/sub", "d1\\other")},
        {"renaming a folder to \"d1/other\"", rename(E::RenameDir, "d1\\sub", "d1/other")},
        {"the information of \"d1/small.txt\"", info},
        {"listing \"d1/*\"", find},
    };
  }

  template <class Char>
  void ExpectRefused() const {
    // Taken once before the first case and compared after each, so a call that changed something
    // is noticed at the case that did it.
    const std::set<std::string> before = Tree();
    for (const auto& [what, call] : CallsWithSlashes<Char>()) {
      // A log for each case counts the messages of that call alone.
      const MessageLog log;
      EXPECT_EQ(call(volume_), ObjectNotFound) << what;
      // Has to be an ASSERT: the next line reads the first message, which an empty log does not
      // have.
      ASSERT_EQ(log.messages().size(), 1U) << what << ": " << log.text();
      EXPECT_EQ(log.messages()[0].severity, KO_MSG_ERROR) << what;
      EXPECT_TRUE(log.Contains(kSlashRefused)) << what;
      EXPECT_EQ(Tree(), before) << what;
    }
  }

  TempDir temp_;
  const std::string file_ = temp_.Write("small.txt", "small");
  // The comma expression writes the inner file, which brings the folder into being, and then
  // yields the path of the folder. Like file_, it needs temp_ to be declared first.
  const std::string folder_ = (temp_.Write("folder/inner.txt", "inner"), temp_ / "folder");
  const Volume volume_{DataOptions()};
};

TEST_F(VolumePaths, WrittenWithSlashesAreRefusedByEveryCallThatTakesOne) {
  // The order of the widths does not matter, because a refused call leaves the tree as it was. The
  // second round and the rename below rely on d1\small.txt still being there.
  ExpectRefused<char>();
  ExpectRefused<KoChar16>();

  // The same paths written with "\" are what the host meant.
  EXPECT_OK(volume_.Call(KoVolRenameFile, "d1\\small.txt", "d1\\sub\\other.txt"));
  EXPECT_OK(volume_.Call(KoVolDeleteFile, "d1\\sub\\other.txt"));
  EXPECT_EQ(Tree(), (std::set<std::string>{"d1/", "d1/sub/"}));
  // Deleting what is not there, written as a path should be, stays no failure and says nothing.
  const MessageLog log;
  EXPECT_OK(volume_.Call(KoVolDeleteFile, "d1\\small.txt"));
  EXPECT_TRUE(log.empty()) << log.text();
}

// A name is one name: its "/" separates nothing and goes by the name rules, as any character that a file system does
// not take. The call says so, as a warning.
TEST_F(VolumePaths, ANameWithASlashFollowsTheNameRulesAndIsWarnedOf) {
  const struct {
    const char* what;
    std::function<ResultCode()> call;
    const char* name;
    const char* made;
  } cases[] = {
      {"a file named \"a/b.txt\"", [&] { return volume_.AddFile(file_, "", "a/b.txt"); }, "a/b.txt", "ab.txt"},
      {"a folder named \"c/d\"",
       [&] {
         // Held in a variable because pSource only points to the text, which has to last until the
         // call returns.
         const std::string source = Marked(folder_);
         koAddObject given = Sized<koAddObject>();
         given.pSource = source.c_str();
         given.pName = "c/d";
         return volume_.Call(KoVolAddDirSub, &given);
       },
       "c/d", "cd/"},
      {"a new folder \"x/y\"", [&] { return volume_.CreateDir("x/y"); }, "x/y", "xy/"},
  };
  for (const auto& [what, call, name, made] : cases) {
    const MessageLog log;
    ASSERT_OK(call()) << what;
    // The slash is dropped and the parts are joined: "a/b.txt" becomes "ab.txt". The "/" at the
    // end of "cd/" is only the mark of a folder in the tree.
    EXPECT_TRUE(Tree().contains(made)) << what;
    ASSERT_EQ(log.messages().size(), 1U) << what << ": " << log.text();
    EXPECT_EQ(log.messages()[0].severity, KO_MSG_WARNING) << what;
    EXPECT_TRUE(
        log.Contains("The name \"" + std::string(name) + "\" is one name, so its \"/\" follows the name rules: "))
        << what;
    EXPECT_TRUE(log.Contains(kSlashRefused)) << what;
  }
}

TEST(DirectlyRecordedFileName, WithASlashIsWarnedOfAndItsFolderWithOneIsRefused) {
  Recorder recorder(KO_MEDIUM_DVD_PLUS_RW, 20000);
  const Volume volume(DataOptions());
  ASSERT_OK(volume.CreateDir("d1"));
  ASSERT_OK(volume.CreateDir("sub", "d1"));
  ASSERT_OK(volume.Mount(recorder));
  // The section has to be recorded before a file can be made of it. Its 4 * 2048 = 8192 bytes are
  // the size expected at the end.
  ASSERT_OK(RecordSection(volume, RandomBytes(4 * 2048)));

  // Created after the preparations, so the count below covers only the two refused calls, one
  // message for each width.
  MessageLog log;
  auto narrow = Sized<koAddObject>();
  narrow.pName = "capture.dat";
  narrow.pTargetDir = "d1/sub";
  EXPECT_EQ(volume.Call(KoVolAddDirectRecFileSub, &narrow, nullptr), ObjectNotFound);
  const std::u16string name = u"capture.dat";
  const std::u16string directory = u"d1/sub";
  auto wide = Sized<koAddObjectW>();
  wide.pName = name.c_str();
  wide.pTargetDir = directory.c_str();
  EXPECT_EQ(volume.Call(KoVolAddDirectRecFileSubW, &wide, nullptr), ObjectNotFound);
  ASSERT_EQ(log.messages().size(), 2U) << log.text();
  EXPECT_TRUE(log.Contains("The volume has nothing at \"d1/sub\": " + std::string(kSlashRefused)));

  log.Clear();
  // The same structure is used again, now with a correct folder and the slash moved into the name.
  narrow.pName = "r/f.dat";
  narrow.pTargetDir = "d1\\sub";
  ASSERT_OK(volume.Call(KoVolAddDirectRecFileSub, &narrow, nullptr));
  EXPECT_TRUE(log.Contains("The name \"r/f.dat\" is one name")) << log.text();
  // The file has the whole section, so the two refused calls before did not use it up.
  EXPECT_EQ(volume.Info("d1\\sub\\rf.dat").Size, 4U * 2048);
}

}  // namespace
}  // namespace ko::test
