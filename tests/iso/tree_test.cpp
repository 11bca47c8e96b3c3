/*
 * Builds small directory trees in a test volume and checks path lookup, the depth and path length
 * limits, moves, pattern searches and the lookup of recorded files by their place on the disc. The
 * fixture's helpers turn failures into plain values, a null entry or "(end)", so that a test can
 * compare them directly. Entries are removed by deleting them, and the tests then expect lookups
 * and open searches to pass over them.
 */
#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "support/message_log.h"
#include "test_volume.h"

namespace ko::test {
namespace {

class IsoTree : public testing::Test, protected IsoTestVolume {
 protected:
  // A name that the entry's own file set refuses returns its error here, before the tree is
  // touched, so a caller sees either that code or the one from MoveEntry.
  ResultCode Move(DirEntry& entry, Directory& to, std::u16string_view name, MoveMode mode = MoveMode::Move) {
    ObjectId id;
    KO_TRY(entry.fileSet().MakeObjectId(entry.kind(), name, Strictness::Strict, id));
    return to.MoveEntry(entry, id, mode);
  }

  DirEntry* Resolve(std::u16string_view path) {
    DirEntry* found = nullptr;
    Ignore(primary().ResolvePath(path, found));
    return found;
  }

  // Any failure reads as "(end)", not just running out of entries.
  static std::u16string Next(KoFindContext& find) {
    return Failed(find.FindNext(nullptr)) ? u"(end)" : find.record().cFileName;
  }

  DirEntry* AddRecorded(Directory& parent, uint64_t offset, size_t size) {
    MemoryFile* file = NewFile(ByteVector(size));
    // Flags and offset are set before the file joins the tree, so it is already a recorded one
    // when it is added.
    file->SetFlags(ZoneDataFlags::Fixed | ZoneDataFlags::Recorded);
    file->SetOffset(offset);
    return &AddFile(parent, u"file", file);
  }

  DirEntry* FindByPlace(Directory& start, uint64_t offset, uint64_t size, FileTime time = kFileTime) {
    DirEntry* found = nullptr;
    Ignore(start.FindEntryByOffset({.LastWriteTime = ToKoFileTime(time), .Size = size}, zone, offset, found));
    return found;
  }

  Directory& root = primary().root();
  MessageLog log;
};

TEST_F(IsoTree, ResolvesPathsWhateverTheirCase) {
  Directory& docs = AddDirectory(root, u"docs");
  DirEntry& file = AddFile(docs, u"café.txt");
  EXPECT_EQ(Resolve(u"DOCS\\CAFÉ.TXT"), &file);
  EXPECT_EQ(Resolve(u"..\\docs\\..\\docs\\"), &docs.entry());
  EXPECT_EQ(Resolve(u""), &root.entry());
  EXPECT_EQ(Resolve(u"docs\\café.txt\\"), nullptr);
  EXPECT_EQ(file.GetPathName(), u"\\docs\\café.txt");

  ASSERT_OK(Move(file, root, u"new.txt"));
  EXPECT_EQ(Resolve(u"docs\\café.txt"), nullptr);
  EXPECT_EQ(Resolve(u"new.txt"), &file);
}

TEST_F(IsoTree, DepthLimitsDirectoriesOnly) {
  Directory* deepest = &root;
  // Seven nested directories are the most that fit below the root; an eighth is refused, while a
  // file in the seventh is not.
  for (int level = 1; level <= 7; ++level) deepest = &AddDirectory(*deepest, u"d");
  EXPECT_EQ(TryAdd(*deepest, EntryKind::Directory, u"d"), ResultCode::TooDeep);
  EXPECT_OK(Move(AddFile(*deepest, u"old"), *deepest, u"new"));
  // Below "e" the moved "d" would be at level 2, and the last of the seven directories in its
  // chain at level 8.
  EXPECT_EQ(Move(*Resolve(u"d"), AddDirectory(root, u"e"), u"d"), ResultCode::TooDeep);
}

TEST_F(IsoTree, AMoveIsCheckedForTheWholeSubtree) {
  primary().rules().maxPathLength = 10;
  Directory& a = AddDirectory(root, u"a");
  Directory& b = AddDirectory(a, u"b");
  // With its leading backslash, \a\b\123.5 has exactly the 10 characters allowed, and 1234.6 would
  // make 11. Renaming "a" to "aa" also makes 11, which shows only in the file two levels further
  // down.
  AddFile(b, u"123.5");
  EXPECT_EQ(TryAdd(b, EntryKind::File, u"1234.6"), ResultCode::PathTooLong);
  EXPECT_EQ(Move(a.entry(), root, u"aa"), ResultCode::PathTooLong);
  // A directory can go neither into itself nor into its own descendant, and a mere check must say
  // so too.
  for (const MoveMode mode : {MoveMode::CheckOnly, MoveMode::Move}) {
    EXPECT_EQ(Move(a.entry(), a, u"x", mode), ResultCode::BadRequest);
    EXPECT_EQ(Move(a.entry(), b, u"x", mode), ResultCode::BadRequest);
  }
  // The check succeeds but moves nothing, so the old path still resolves.
  EXPECT_OK(Move(b.entry(), root, u"x", MoveMode::CheckOnly));
  EXPECT_NE(Resolve(u"a\\b\\123.5"), nullptr);
}

TEST_F(IsoTree, AFindFiltersAndSurvivesChanges) {
  Directory& docs = AddDirectory(root, u"docs");
  for (const auto* name : {u"a.txt", u"b.txt", u"c.txt", u"d.bin"}) AddFile(docs, name);
  AddDirectory(docs, u"e.txt");
  AddFile(docs, u"f.TXT", NewFile(ByteVector(5)));

  KoFindContext find;
  find.FindFirst(docs, u"*.txt", DirDetail::FilesWithInfo);
  EXPECT_EQ(Next(find), u"a.txt");
  // The search stands at a.txt when b.txt vanishes and c.txt stops matching. It must also pass
  // d.bin and the directory e.txt, which leaves f.TXT, matched despite its case.
  delete Resolve(u"docs\\b.txt");
  ASSERT_OK(Move(*Resolve(u"docs\\c.txt"), docs, u"c.bin"));
  EXPECT_EQ(Next(find), u"f.TXT");
  EXPECT_EQ(find.record().nFileSizeLow, 5U);
  EXPECT_EQ(ToFileTime(find.record().ftLastWriteTime), kFileTime);
  EXPECT_EQ(Next(find), u"(end)");

  find.FindFirst(docs, u"", DirDetail::All);
  // The directory goes while a search in it is open; the search must end instead of following a
  // deleted entry.
  delete &docs.entry();
  EXPECT_EQ(Next(find), u"(end)");
}

TEST_F(IsoTree, FindsRecordedFilesByPlaceNearestFirst) {
  const auto add = [&](Directory& parent, uint64_t offset, size_t size) { return AddRecorded(parent, offset, size); };
  // The default time is one tick off the recorded one and must still match, whereas a full second
  // off must not.
  const auto find = [&](Directory& start, uint64_t offset, uint64_t size, FileTime time = kFileTime + 1) {
    return FindByPlace(start, offset, size, time);
  };
  Directory& a = AddDirectory(root, u"a");
  DirEntry* full = add(a, 4096, 10);
  // An empty file can share its offset with others, so offset and size together leave two
  // candidates in "a"; the one added first wins.
  DirEntry* emptyInA = add(a, 4096, 0);
  add(a, 4096, 0);
  Directory& b = AddDirectory(root, u"b");
  // The search begins in "b" but reaches its sibling "a".
  EXPECT_EQ(find(b, 4096, 10), full);
  EXPECT_EQ(find(b, 4096, 11), nullptr);
  EXPECT_EQ(find(b, 4096, 10, kFileTime + kTicksPerSecond), nullptr);
  EXPECT_EQ(find(b, 4096, 0), emptyInA);

  // From "b", the parent's own file is nearer than the one in the sibling "a", so the answer
  // changes; from "a" it stays.
  DirEntry* emptyInRoot = add(root, 4096, 0);
  EXPECT_EQ(find(b, 4096, 0), emptyInRoot);
  EXPECT_EQ(find(a, 4096, 0), emptyInA);
  // A deleted file must leave the index as well, or the lookup would return a dangling pointer.
  delete full;
  EXPECT_EQ(find(a, 4096, 10), nullptr);
}

// As an import does: each file is looked for before it is added, and the files of the next tree come in their order,
// in another one or in none.
TEST_F(IsoTree, FindsEachOfManyRecordedFilesInAnyOrder) {
  constexpr size_t kFiles = 300;  // the index grows several times
  constexpr uint64_t kSpacing = 2048;
  const auto offsetOf = [](size_t i) { return (i + 1) * kSpacing; };
  const auto sizeOf = [](size_t i) { return 1 + i % 7; };
  Directory* const folders[] = {&AddDirectory(root, u"a"), &AddDirectory(root, u"b")};
  std::vector<DirEntry*> files;
  for (size_t i = 0; i < kFiles; ++i) {
    Directory& folder = *folders[i % std::size(folders)];
    // Looking up before each addition mixes misses with a growing index.
    ASSERT_EQ(FindByPlace(folder, offsetOf(i), sizeOf(i)), nullptr);
    files.push_back(AddRecorded(folder, offsetOf(i), sizeOf(i)));
  }

  std::vector<size_t> forwards(kFiles);
  std::iota(forwards.begin(), forwards.end(), 0);
  std::vector<size_t> backwards(forwards.rbegin(), forwards.rend());
  std::vector<size_t> shuffled = forwards;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(1));
  // The last forward pass follows the shuffled one, so a lookup that remembers its last position
  // has to recover from a random one.
  for (const auto* order : {&forwards, &backwards, &shuffled, &forwards}) {
    for (const size_t i : *order) EXPECT_EQ(FindByPlace(root, offsetOf(i), sizeOf(i)), files[i]) << i;
  }
  // One spacing past the last file; the next two lines miss by size and by time alone.
  EXPECT_EQ(FindByPlace(root, offsetOf(kFiles), 1), nullptr);
  EXPECT_EQ(FindByPlace(root, offsetOf(0), sizeOf(0) + 1), nullptr);
  EXPECT_EQ(FindByPlace(root, offsetOf(0), sizeOf(0), kFileTime + kTicksPerSecond), nullptr);
}

}  // namespace
}  // namespace ko::test
