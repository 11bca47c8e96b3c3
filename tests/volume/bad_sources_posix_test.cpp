// Sources that cannot be added or read: the host learns which, and the volume goes on.
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/report.h"
#include "support/host.h"
#include "support/message_log.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace ko::test {
namespace {

// The volume is shared by a whole test, so after its refusals TearDown can check that it still
// works. A test must therefore leave it writable: sources that cannot be read have to be restored
// or deleted from it.
class BadSources : public testing::Test {
 protected:
  void TearDown() override {
    EXPECT_OK(volume_.AddFile(temp_.Write("good", "good")));
    EXPECT_OK(volume_.WriteImage(image_));
    // The working folder is looked at after closing, when no temporary file may remain in it.
    volume_.Close();
    EXPECT_THAT(workDir_.List(), testing::IsEmpty());
  }

  // The refused operation runs while the arguments are evaluated, so its message is already in the
  // log here. Clearing the log afterwards keeps an old message from satisfying the next check.
  void ExpectRefusal(ResultCode result, ResultCode expected, const std::string& culprit) {
    EXPECT_EQ(result, expected) << culprit;
    EXPECT_TRUE(log_.Contains(culprit));
    log_.Clear();
  }

  // Permissions do not bind the superuser.
  template <class Work>
  ResultCode AsOrdinaryUser(Work work) {
    constexpr uid_t kNobody = 65534;
    if (geteuid() != 0) return work();
    // Ownership has to change before the user does, as an ordinary user may not give it away. Just
    // the folder itself is handed over, so that an image can be created in it; the files inside
    // keep their owner.
    EXPECT_EQ(chown(temp_.path().c_str(), kNobody, 0), 0);
    EXPECT_EQ(seteuid(kNobody), 0);
    const ResultCode result = work();
    // Changing the effective user leaves the real one at 0, which is what permits the way back.
    // Without it, later steps and the clean-up would run with too few rights.
    EXPECT_EQ(seteuid(0), 0);
    return result;
  }

  TempDir temp_;
  TempDir workDir_;
  const std::string image_ = temp_ / "image.iso";
  MessageLog log_;
  // Declared last because it takes the path of workDir_; it is also destroyed first, while both
  // folders still exist.
  Volume volume_{DataOptions(), Volume::kLogging, workDir_.path()};
};

TEST_F(BadSources, AMissingSourceOrOneOfTheWrongKindIsNotFound) {
  const std::string folder = temp_.MakeDirectory("folder");
  ExpectRefusal(volume_.AddFile(temp_ / "missing"), ResultCode::FileNotFound, temp_ / "missing");
  ExpectRefusal(volume_.AddFile(folder), ResultCode::FileNotFound, folder);
  ExpectRefusal(volume_.AddDir(temp_.Write("file", "")), ResultCode::FileNotFound, temp_ / "file");
  // The folder itself is fine here, but a link inside it leads nowhere. The message must name that
  // link and not the folder that was asked for.
  ASSERT_EQ(symlink("nowhere", (folder + "/dangling").c_str()), 0);
  ExpectRefusal(volume_.AddDir(folder), ResultCode::FileNotFound, folder + "/dangling");
}

TEST_F(BadSources, ALinkBackIntoAFolderThatHoldsItIsNamedAndRefusedInEveryFileSystem) {
  temp_.Write("top/a/file", "a");
  temp_.Write("top/b/file", "b");
  temp_.Write("elsewhere/file", "e");
  struct Link {
    std::string path;
    std::string target;
  };
  // Targets are relative to the folder that holds the link. In the pair, x in top/a leads to
  // top/b, where y leads back to top/a, so the culprit is the path walked, top/a/x/y. Adding top/a
  // with a link to ".." is refused as well, although top lies above the folder being added.
  const struct {
    std::vector<Link> links;
    std::string added;
    std::string culprit;  // empty where the links lead out of the tree
  } cases[] = {
      {{{"top/a/up", ".."}}, "top", "top/a/up"},       {{{"top/a/up", ".."}}, "top/a", "top/a/up"},
      {{{"top/a/self", "."}}, "top", "top/a/self"},    {{{"top/a/x", "../b"}, {"top/b/y", "../a"}}, "top", "top/a/x/y"},
      {{{"top/a/out", "../../elsewhere"}}, "top", ""},
  };
  for (const uint32_t fileSystem : {KO_FS_UDF, KO_FS_JOLIET, KO_FS_ISO9660}) {
    for (const auto& [links, added, culprit] : cases) {
      SCOPED_TRACE(testing::Message() << fileSystem << " " << added << " " << links.front().path);
      for (const Link& link : links) ASSERT_EQ(symlink(link.target.c_str(), (temp_ / link.path).c_str()), 0);
      const Volume volume(DataOptions(fileSystem));
      const ResultCode result = volume.AddContents(temp_ / added);
      if (culprit.empty()) {
        EXPECT_OK(result);
        // The contents of "top" go straight into the root, so the path starts at "a". The one
        // entry is the file from "elsewhere", reached through the link.
        EXPECT_EQ(volume.List("a\\out").size(), 1);
      } else {
        ExpectRefusal(result, ResultCode::FileNotFound,
                      "The symbolic link \"" + temp_ / culprit + "\" leads back into a folder that holds it.");
      }
      // The links are removed so that the next case and the next file system start from the plain
      // tree.
      for (const Link& link : links) ASSERT_EQ(unlink((temp_ / link.path).c_str()), 0);
    }
  }
}

TEST_F(BadSources, NamesThatDifferOnlyInCaseClash) {
  // The first round has two files, the second a file NAME beside a folder name. Upper case sorts
  // first in byte order, so "name" is the latecomer that gets refused in both.
  for (const std::string second : {"files/name", "mixed/name/file"}) {
    const std::string folder = second.substr(0, second.find('/'));
    temp_.Write(folder + "/NAME", "");
    temp_.Write(second, "");
    ExpectRefusal(volume_.AddDir(temp_ / folder), ResultCode::ObjectExists, temp_ / folder + "/name");
  }
}

TEST_F(BadSources, NamesInAnotherEncodingAreReadAsLatin1AndStayDistinct) {
  const std::string folder = temp_.MakeDirectory("latin");
  // A lone 0xE9 or 0xE8 at the end of a name is not valid UTF-8. Read as Latin-1 they are U+00E9
  // and U+00E8, which the volume reports in UTF-8 as C3 A9 and C3 A8.
  temp_.Write("latin/caf\xE9", "e acute");
  temp_.Write("latin/caf\xE8", "e grave");
  ASSERT_OK(volume_.AddDir(folder));
  EXPECT_THAT(volume_.List("latin"), testing::ElementsAre(testing::Key("caf\xC3\xA8"), testing::Key("caf\xC3\xA9")));

  ASSERT_OK(volume_.WriteImage(image_));
  const ToolRun listing = RunTool({"7zz", "l", "-tudf", image_});
  EXPECT_TRUE(listing.Says("latin/caf\xC3\xA8") && listing.Says("latin/caf\xC3\xA9")) << listing.out;
  // Extracting shows that each name still leads to its own contents, which a listing alone would
  // not.
  RunTool({"7zz", "x", "-tudf", "-bso0", "-o" + temp_ / "out", image_});
  EXPECT_EQ(ReadFileText(temp_ / "out/latin/caf\xC3\xA9"), "e acute");
}

TEST_F(BadSources, APipeIsRefusedWithoutWaitingAndWhatCameBeforeStays) {
  temp_.Write("folder/before", "");
  const std::string pipe = temp_ / "folder/pipe";
  // Opening a pipe for reading normally blocks until someone writes to it. Nobody does here, so an
  // implementation that simply opened it would hang the test.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const ResultCode refused = MapFileError(FileError::NotAFile);
  ExpectRefusal(volume_.AddFile(pipe), refused, pipe);
  ExpectRefusal(volume_.AddContents(temp_ / "folder"), refused, pipe);
  // "before" sorts ahead of "pipe" and was added by the second call before the fault; the first
  // call left nothing behind.
  EXPECT_THAT(volume_.List(), testing::ElementsAre(testing::Key("before")));
}

TEST_F(BadSources, ALoopOfLinksEnds) {
  const std::string folder = temp_.MakeDirectory("folder");
  // Two links to their own folder would double the number of paths at each level if they were
  // followed without a check. "again" sorts first and is therefore the one named.
  for (const char* name : {"/again", "/twice"}) ASSERT_EQ(symlink(".", (folder + name).c_str()), 0);
  const std::string leadsBack = "The symbolic link \"" + folder + "/again\" leads back into a folder that holds it.";
  ExpectRefusal(volume_.AddDir(folder), ResultCode::FileNotFound, leadsBack);
  ExpectRefusal(Volume(DataOptions(KO_FS_UDF)).AddDir(folder), ResultCode::FileNotFound, leadsBack);
  const ResultCode loop = MapFileError(FileError::Other);
  // This link never reaches a folder: the system gives up resolving it, so the error comes from
  // file access and not from the check for folders that hold themselves.
  ASSERT_EQ(symlink("itself", (temp_ / "itself").c_str()), 0);
  ExpectRefusal(volume_.AddFile(temp_ / "itself"), loop, temp_ / "itself");
}

// The folders of a tree are listed ahead of the adding, on other threads. A fault far inside still stops the adding
// where it lies: what comes before it is added, and nothing after it.
TEST_F(BadSources, AFaultDeepInATreeStopsTheAddingWhereItLies) {
  constexpr int kFolders = 40;
  constexpr int kFiles = 20;
  constexpr int kCulprit = 25;
  // Adding 10 keeps the numbers at two digits, so order by name equals order by number: folder10
  // to folder49, file10 to file29.
  const auto numbered = [](const char* stem, int number) { return stem + std::to_string(10 + number); };
  const std::string tree = temp_ / "tree";
  for (int i = 0; i < kFolders; ++i) {
    for (int j = 0; j < kFiles; ++j) temp_.Write("tree/" + numbered("folder", i) + "/" + numbered("file", j), "");
  }
  const std::string culprit = tree + "/" + numbered("folder", kCulprit);
  // The link is file20x in folder35, which sorts between file20 and file21. Ahead of it lie file10
  // to file20, 11 files, and the root then holds folder10 to folder35, 26 folders.
  const std::string link = culprit + "/" + numbered("file", kFiles / 2) + "x";
  ASSERT_EQ(symlink("nowhere", link.c_str()), 0);
  {
    const Volume volume(DataOptions());
    ExpectRefusal(volume.AddContents(tree), ResultCode::FileNotFound, link);
    EXPECT_EQ(volume.List().size(), kCulprit + 1U);
    EXPECT_EQ(volume.List(numbered("folder", kCulprit)).size(), kFiles / 2 + 1U);
  }
  // The link has to go first, so that the locked folder is the one fault left in the tree.
  ASSERT_EQ(unlink(link.c_str()), 0);
  ASSERT_EQ(chmod(culprit.c_str(), 0), 0);
  {
    const Volume volume(DataOptions());
    ExpectRefusal(AsOrdinaryUser([&] { return volume.AddContents(tree); }), ResultCode::AccessDenied, culprit);
    EXPECT_EQ(volume.List().size(), kCulprit + 1U);
    // The folder is entered in the volume before its contents are asked for, so it is counted
    // above but stays empty.
    EXPECT_THAT(volume.List(numbered("folder", kCulprit)), testing::IsEmpty());
  }
  // Without its permissions the folder could not be emptied when the temporary tree is removed.
  ASSERT_EQ(chmod(culprit.c_str(), 0700), 0);
}

TEST_F(BadSources, WhatMayNotBeReadIsDenied) {
  const std::string folder = temp_.MakeDirectory("folder");
  const std::string file = temp_.Write("secret", "secret");
  for (const std::string& path : {folder, file}) ASSERT_EQ(chmod(path.c_str(), 0), 0);
  ExpectRefusal(AsOrdinaryUser([&] { return volume_.AddDir(folder); }), ResultCode::AccessDenied, folder);
  ASSERT_EQ(chmod(folder.c_str(), 0700), 0);

  // Adding succeeds even though the contents cannot be read; the denial comes when the image is
  // written.
  ASSERT_OK(volume_.AddFile(file));
  ExpectRefusal(AsOrdinaryUser([&] { return volume_.WriteImage(image_); }), ResultCode::AccessDenied, file);
  // TearDown writes an image too, and would fail on the unreadable file if it stayed in the
  // volume.
  ASSERT_OK(volume_.Call(KoVolDeleteFile, "secret"));
}

TEST_F(BadSources, ASourceThatChangedSinceItWasAddedFailsTheWrite) {
  const std::string first = temp_.Write("first", RandomBytes(3000));
  const std::string part = temp_.Write("part", RandomBytes(3000));
  // "whole" is made of two sources. The appended one is tampered with below, so the message must
  // name the part and not the compound file or its first source.
  const koAddObject compound{.StructLength = sizeof(compound), .pSource = first.c_str(), .pName = "whole"};
  ASSERT_OK(volume_.Call(KoVolAddCompoundFile, &compound));
  ASSERT_OK(volume_.Call(KoVolAppendCompoundFile, "whole", part.c_str()));
  const std::string plain = temp_.Write("plain", RandomBytes(3000));
  ASSERT_OK(volume_.AddFile(plain));

  for (const std::string& source : {part, plain}) {
    // One byte less and one byte more than the 3000 seen when the file was added.
    for (const uint64_t size : {2999, 3001}) {
      ResizeFile(source, size);
      ExpectRefusal(volume_.WriteImage(image_), ResultCode::FileRead, source);
    }
    ASSERT_EQ(unlink(source.c_str()), 0);
    ExpectRefusal(volume_.WriteImage(image_), ResultCode::FileNotFound, source);
    // This brings the file back at its old size but not with its old contents. That is enough for
    // the next round and for TearDown, whose write must succeed.
    ResizeFile(source, 3000);
  }
}

}  // namespace
}  // namespace ko::test
