// The separate trees of an imported session become one.
#include <gtest/gtest.h>

#include "filesys/directory.h"
#include "support/results.h"
#include "volume/ko_volume.h"

namespace ko::test {
namespace {

using enum FileSetMask;

// Deriving from the volume lets the tests call its file-system functions directly and build
// states, such as a directory known to one tree, that an import would leave behind.
class Joining : public testing::Test, public KoVolume {
 protected:
  void SetUp() override {
    ASSERT_OK(SetTmpPath({}));
    ASSERT_OK(CreateDataZone(ZoneMode::Mode1));
    ASSERT_OK(CreateFileSystems(All));
  }

  VolDirEntry* Find(std::u16string_view path) const {
    VolDirEntry* object = nullptr;
    EXPECT_OK(VolFsFindObject(path, object));
    return object;
  }

  // As an importer would: in one tree only.
  static VolDirEntry* Make(const VolDirEntry& parent, FileSetMask tree, std::u16string_view text,
                           EntryKind kind = EntryKind::Directory) {
    VolFsName name;
    auto* object = new VolDirEntry;
    EXPECT_OK(name.SetName(text));
    EXPECT_OK(name.MakeIds(parent, tree, kind));
    // The identifiers must have been made for this parent and tree first, as the entry is created
    // from them.
    EXPECT_OK(VolFsCreateEntries(name, parent, tree, kind, *object));
    return object;
  }
};

TEST_F(Joining, DirectoriesOfOneNameJoinButNeitherFilesNorThoseWithAPartner) {
  VolDirEntry& root = *Find(u"");
  // Three separate chains of outer and inner, one for each tree. Joining has to descend, since
  // "inner" is checked as well.
  for (const FileSetMask tree : {Udf, Joliet, Iso9660}) Make(*Make(root, tree, u"outer"), tree, u"inner");
  Make(root, Udf, u"mixed");
  Make(root, Joliet, u"mixed", EntryKind::File);
  Make(root, Udf, u"taken");
  VolDirEntry* partnered = Make(root, Udf, u"taken by another");
  // The ISO 9660 "taken" already belongs to an object of another name. It is thus no longer free
  // for the UDF "taken", which must stay alone below.
  ASSERT_OK(VolFsJoinObjects(partnered, *Make(root, Iso9660, u"taken")));

  ASSERT_OK(VolFsJoinByName(root, FileSetType::Udf));
  EXPECT_EQ(Find(u"outer\\inner")->fileSets(), All);
  EXPECT_EQ(Find(u"mixed")->fileSets(), Udf);
  EXPECT_EQ(Find(u"taken")->fileSets(), Udf);
  EXPECT_EQ(Find(u"taken by another")->fileSets(), Udf | Iso9660);
}

TEST_F(Joining, TwoRecordsJoinWithTheirAncestorsUnlessTheyCannotBeOneObject) {
  VolDirEntry& root = *Find(u"");
  VolDirEntry* inner = Make(*Make(root, Udf, u"a long name"), Udf, u"inner");
  VolDirEntry& shortened = *Make(root, Iso9660, u"ALONGNAM");
  // Three refusals: a file cannot join a directory, two records of the same tree cannot be one
  // object, and "higher up" lies directly in the root while "inner" lies one level below it.
  EXPECT_EQ(VolFsJoinObjects(inner, *Make(shortened, Iso9660, u"FILE", EntryKind::File)), ResultCode::BadRequest);
  EXPECT_EQ(VolFsJoinObjects(inner, *Make(root, Udf, u"same tree")), ResultCode::BadRequest);
  EXPECT_EQ(VolFsJoinObjects(inner, *Make(root, Joliet, u"higher up")), ResultCode::BadRequest);
  // The parents differ in name, "a long name" and "ALONGNAM", yet must become one object too, or
  // the joined entry would have two parents.
  ASSERT_OK(VolFsJoinObjects(inner, *Make(shortened, Iso9660, u"INNER")));
  EXPECT_EQ(Find(u"a long name")->fileSets(), Udf | Iso9660);
  // The object passed as the first argument is the one that survives, so pointers to it stay
  // valid.
  EXPECT_EQ(Find(u"a long name\\inner"), inner);
}

TEST_F(Joining, AContinuedSessionCompletesADirectoryThatOnlySomeTreesKnow) {
  VolDirEntry& root = *Find(u"");
  Make(root, Udf, u"a long name");
  Make(root, Iso9660, u"ALONGNAM");
  // UDF knows the parent under this name but Joliet does not, so a new directory could not be
  // entered in all trees.
  EXPECT_EQ(CreateDirSub(u"new", u"a long name", AddAction::Fail), ResultCode::BadRequest);

  SetFormat(KO_FORMAT_SESSION);
  Make(root, Joliet, u"a long name");
  // In a session, creating a directory that exists is no clash, even with AddAction::Fail, as long
  // as there are trees to join. The ISO 9660 record is found through the short name: "a long name"
  // without spaces is ALONGNAME, cut to eight characters ALONGNAM.
  ASSERT_OK(CreateDirSub(u"a long name", u"", AddAction::Fail));
  EXPECT_EQ(Find(u"ALONGNAM"), Find(u"a long name"));
  EXPECT_OK(CreateDirSub(u"new", u"a long name", AddAction::Fail));
}

}  // namespace
}  // namespace ko::test
