/*
 * Checks how object names become ISO 9660 and Joliet identifiers, how clashes are numbered or
 * hashed, and how the results sort. Simple conversions go through IdOf, which turns a refusal into
 * text so that it can stand beside identifiers in the expectations. The tests about clashes add
 * entries to a directory and read back the names it gave them, so there the order of the additions
 * decides the result. Each test builds its own volume, since several change the rules of a file
 * set in place.
 */
#include "base/crc16.h"
#include "test_volume.h"

namespace ko::test {
namespace {

using Names = std::vector<std::u16string>;

// The identifier as text, or the result.
std::u16string IdOf(const FileSet& fileSet, std::u16string_view name, Strictness strictness = Strictness::Strict,
                    EntryKind kind = EntryKind::File) {
  ObjectId id;
  const ResultCode result = fileSet.MakeObjectId(kind, name, strictness, id);
  return Failed(result) ? FormatW("%u", Raw(result)) : std::u16string(fileSet.GetStringFromId(id).view());
}

// Each row switches off the flags in `without`. The expectations show spaces dropped, the last dot
// alone separating, and parts cut to eight and three: "my file.text" gives "myfile.tex", and
// "a.b.c" gives "a_b.c".
TEST(IsoIdentifiers, PrimaryRulesFilterSplitAndCut) {
  const struct {
    NameFlags without;
    std::u16string_view name;
    std::u16string_view id;
  } cases[] = {
      {NameFlags::None, u"readme", u"readme."},
      {NameFlags::None, u"my file.text", u"myfile.tex"},
      {NameFlags::None, u"a.b.c", u"a_b.c"},
      {NameFlags::None, u".profile", u".pro"},
      {NameFlags::None, u"a;1.b;2", u"a1.b2"},
      {NameFlags::None, u"caféЮ", u"café_."},
      {NameFlags::None, u" ? ", u"505"},
      {NameFlags::None, u".", u"505"},
      {NameFlags::KeepCase, u"my file.text", u"MYFILE.TEX"},
      {NameFlags::KeepCase | NameFlags::Relaxed, u"naïve-name", u"NAVENAME."},
      {NameFlags::AlwaysSeparator, u"long name without", u"longname"},
  };
  IsoTestVolume volume;
  const NameFlags defaults = volume.primary().rules().flags;
  for (const auto& [without, name, id] : cases) {
    // Starts from the saved defaults each time, so that a flag removed for one row is back for the
    // next.
    volume.primary().rules().flags = defaults & ~without;
    EXPECT_EQ(IdOf(volume.primary(), name), id);
  }
  // A directory has eight characters in all, dot included: four, the dot and three. The flags are
  // still those of the last row, without AlwaysSeparator.
  EXPECT_EQ(IdOf(volume.primary(), u"archive.2024", Strictness::Strict, EntryKind::Directory), u"arch.202");
}

TEST(IsoIdentifiers, JolietKeepsTheExtensionAndWholeCharacters) {
  const IsoTestVolume volume;
  const std::u16string sixty(60, u'x');
  EXPECT_EQ(IdOf(volume.joliet(), u"Long name with spaces.v1.txt"), u"Long name with spaces.v1.txt");
  EXPECT_EQ(IdOf(volume.joliet(), u"no extension"), u"no extension");
  // The limit is 64 units: of 70, the six digits go and the extension stays.
  EXPECT_EQ(IdOf(volume.joliet(), sixty + u"123456.txt"), sixty + u".txt");
  // With 59 letters, the emoji's two units and ".txt" make 65. Cutting one unit would split the
  // surrogate pair, so both go and 63 remain.
  EXPECT_EQ(IdOf(volume.joliet(), sixty.substr(1) + u"\U0001F600.txt"), sixty.substr(1) + u".txt");
  EXPECT_EQ(IdOf(volume.joliet(), u"*..", Strictness::Strict, EntryKind::Directory), u"505");
}

TEST(IsoIdentifiers, RefusingRulesRefuseOnlyStrictNames) {
  IsoTestVolume volume;
  volume.primary().rules().mode = ReplacementMode::Refuse;
  EXPECT_EQ(IdOf(volume.primary(), u"my file.txt"), u"505");
  EXPECT_EQ(IdOf(volume.primary(), u"my file.txt", Strictness::Lenient), u"myfile.txt");
  // The added dot does not count as a change worth refusing.
  EXPECT_EQ(IdOf(volume.primary(), u"readme"), u"readme.");
}

TEST(IsoIdentifiers, AHashedEntryIsFoundByItsOriginalName) {
  IsoTestVolume volume;
  volume.primary().rules().mode = ReplacementMode::ReplaceWithHash;
  DirEntry& file = IsoTestVolume::AddFile(volume.primary().root(), u"a b.txt");
  // The hash covers the original name in upper case, space included, as 16-bit little-endian
  // units: seven characters, 14 bytes. The identifier itself has lost the space.
  EXPECT_EQ(NameOf(file), FormatW("ab~%04X.txt", Crc16(TextBytes({"A\0 \0B\0.\0T\0X\0T\0", 14}))));

  DirEntry* found = nullptr;
  EXPECT_OK(volume.primary().ResolvePath(u"A B.TXT", found));
  EXPECT_EQ(found, &file);
  // The same name in a third case counts as the same object, even though its identifier carries a
  // hash.
  EXPECT_EQ(IsoTestVolume::TryAdd(volume.primary().root(), EntryKind::File, u"A b.txt"), ResultCode::ObjectExists);
}

TEST(IsoIdentifiers, TakenIdentifiersAreNumbered) {
  IsoTestVolume volume;
  Directory& root = volume.primary().root();
  // Names differing only in case clash, yet each keeps its own case. The eleventh needs two
  // digits, so the base shrinks from "readme" to "readm" to stay within eight characters.
  for (int i = 0; i < 11; ++i) IsoTestVolume::AddFile(root, i % 2 ? u"README.TXT" : u"readme.txt");
  const Names names = NamesIn(root);
  EXPECT_EQ((Names{names[0], names[1], names[2], names[10]}),
            (Names{u"readme.txt", u"README~1.TXT", u"readme~2.txt", u"readm~10.txt"}));

  ObjectId id;
  // Asked for strictly, a taken name is refused and not numbered.
  EXPECT_EQ(root.MakeUniqueObjectId(EntryKind::File, u"ReadMe.txt", Strictness::Strict, id), ResultCode::ObjectExists);
  // Names of which the rules leave nothing.
  EXPECT_EQ(NameOf(IsoTestVolume::AddFile(root, u"??")), u"~1.");
  EXPECT_EQ(NameOf(IsoTestVolume::AddFile(root, u"**")), u"~2.");
}

// The name converted once, then given one suffix after the other, makes the identifiers and the refusals that
// converting it anew for each would make.
TEST(IsoIdentifiers, PreparedNumberingMakesWhatEachConversionMakes) {
  IsoTestVolume volume;
  const std::u16string sixty(60, u'x');
  // Covers names that fit, are too long, have an empty base or no extension, lose everything
  // before the extension, or hold a surrogate pair near the cut.
  const std::u16string names[] = {u"readme.txt",
                                  u"holiday photograph 000042.jpeg",
                                  u"a",
                                  u".profile",
                                  u"no extension",
                                  sixty + u"123456.txt",
                                  u"??.txt",
                                  sixty + u"y\U0001F600z.md",
                                  u"x.verylongextension"};
  // Runs from no suffix to eight digits, which with the tilde are nine characters, more than a
  // primary name part holds.
  const NameSuffix suffixes[] = {{},
                                 {.value = 7, .digits = 1},
                                 {.value = 12345, .digits = 5},
                                 {.value = 0xBEEF, .digits = 4},
                                 {.value = 99999999, .digits = 8}};
  for (FileSet* fileSet : {static_cast<FileSet*>(&volume.primary()), static_cast<FileSet*>(&volume.joliet())}) {
    for (const ReplacementMode mode :
         {ReplacementMode::Replace, ReplacementMode::ReplaceWithHash, ReplacementMode::Refuse}) {
      fileSet->rules().mode = mode;
      for (const EntryKind kind : {EntryKind::File, EntryKind::Directory}) {
        for (const std::u16string& name : names) {
          // Prepared after the mode is set, as the conversion depends on the rules, and reused for
          // all suffixes, so that anything one call left behind would show in the next.
          const std::unique_ptr<NumberedIds> numbered = fileSet->PrepareNumbering(kind, name);
          for (const NameSuffix suffix : suffixes) {
            ObjectId expected;
            ObjectId made;
            bool expectedChanged = false;
            bool madeChanged = false;
            const ResultCode expectedResult =
                fileSet->MakeIdFromObjectName(kind, name, suffix, expected, expectedChanged);
            EXPECT_EQ(numbered->Make(suffix, made, madeChanged), expectedResult);
            // Compared after refusals as well, so both ways have to leave the same identifier
            // behind.
            EXPECT_EQ(std::u16string(fileSet->GetStringFromId(made).view()),
                      std::u16string(fileSet->GetStringFromId(expected).view()));
            EXPECT_EQ(madeChanged, expectedChanged);
          }
          for (const Strictness strictness : {Strictness::Strict, Strictness::Lenient}) {
            ObjectId expected;
            ObjectId made;
            EXPECT_EQ(fileSet->MakeObjectId(kind, name, strictness, made, *numbered),
                      fileSet->MakeObjectId(kind, name, strictness, expected));
            EXPECT_TRUE(std::ranges::equal(made, expected));
          }
        }
      }
    }
  }
}

// A run of numbers goes on only while the number before it stays taken and the highest of its length free, however
// those came to change.
TEST(IsoIdentifiers, ARunOfNumbersHeedsWhatOthersTake) {
  IsoTestVolume volume;
  Directory& root = volume.primary().root();
  const auto addReadme = [&] { return NameOf(IsoTestVolume::AddFile(root, u"readme.txt")); };
  // Takes the plain name and the numbers 1 to 10.
  for (int i = 0; i <= 10; ++i) addReadme();
  // Named so by the host, not numbered: the highest number of two digits is taken.
  IsoTestVolume::AddFile(root, u"READM~99.TXT");
  // Number 11 is free, but with 99 taken the run moves on to three digits, and the base shrinks to
  // four letters.
  EXPECT_EQ(addReadme(), u"read~100.txt");
  EXPECT_EQ(addReadme(), u"read~101.txt");

  // A name that leaves frees its number, and the next one takes it.
  DirEntry* gone = nullptr;
  ASSERT_OK(root.FindEntryByName(u"read~101.txt", gone));
  delete gone;
  EXPECT_EQ(addReadme(), u"read~101.txt");
  // The number before the next one is taken under another case.
  ASSERT_OK(root.FindEntryByName(u"read~101.txt", gone));
  // Only the case changes, so number 101 still counts as taken and the next is 102.
  ASSERT_OK(gone->SetObjectName(u"READ~101.TXT"));
  EXPECT_EQ(addReadme(), u"read~102.txt");
  EXPECT_EQ(addReadme(), u"read~103.txt");
}

TEST(IsoIdentifiers, SortByNamePartThenExtension) {
  IsoTestVolume volume;
  for (const auto* name : {u"B.TXT", u"A!", u"A.B", u"A"}) IsoTestVolume::AddFile(volume.primary().root(), name);
  IsoTestVolume::AddDirectory(volume.primary().root(), u"AB");
  ASSERT_OK(volume.primary().root().SortEntries());
  // Comparing whole strings would put "A!." before "A.", as an exclamation mark sorts below a dot.
  // Comparing name parts first puts the shorter "A" ahead, and the extension then decides between
  // "A." and "A.B".
  EXPECT_EQ(NamesIn(volume.primary().root()), (Names{u"A.", u"A.B", u"A!.", u"AB", u"B.TXT"}));

  // U+042E holds the byte of a dot.
  for (const auto* name : {u"Юa", u"Ю.b", u"Б", u"a b", u"a.z"}) IsoTestVolume::AddFile(volume.joliet().root(), name);
  ASSERT_OK(volume.joliet().root().SortEntries());
  // The dot has to be sought by whole characters: taking the low byte 0x2E of U+042E for a
  // separator would split "Юa" in the wrong place.
  EXPECT_EQ(NamesIn(volume.joliet().root()), (Names{u"a.z", u"a b", u"Б", u"Ю.b", u"Юa"}));
}

}  // namespace
}  // namespace ko::test
