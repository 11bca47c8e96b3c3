// What we write, read by other people's programs, and the other way round.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>

#include "base/scope_exit.h"
#include "support/run_tool.h"
#include "test_volume.h"

namespace ko::test {
namespace {

using testing::ContainsRegex;

// The sizes lie around the 2048-byte sector: nothing, exactly one, and one byte more. The long
// name has 63 characters, close to Joliet's limit of 64. The names in "many" differ only at their
// end, which shortening has to preserve, and their sizes differ by 37 bytes so that swapped
// contents are noticed.
SourceTree VariedTree() {
  SourceTree tree;
  tree.AddFile("empty", 0).AddDirectory("vacant").AddFile(std::string(58, 'n') + ".text", 2049);
  tree.AddFile("Юникод/日本語 Į.txt", 100'000).AddFile("a/b/c/deep.tar.gz", 2048);
  for (int i = 0; i < 120; ++i) tree.AddFile(Format("many/colliding name %d.txt", i), i * 37);
  return tree;
}

void ExtractWithXorriso(const IsoTestVolume& volume, const std::string& directory) {
  RunTool(
      {"xorriso", "-osirrox", "on:auto_chmod_on", "-indev", "stdio:" + volume.imagePath(), "-extract", "/", directory});
  // Extracted files and directories can be read-only, and without write permission on a directory
  // its entries could not be removed again.
  RunTool({"chmod", "-R", "u+w", directory});
}

TEST(IsoReadByOthers, ATreeComesBackUnchanged) {
  const SourceTree tree = VariedTree();
  IsoTestVolume volume;
  volume.AddTree(tree);
  ASSERT_OK(volume.Record());

  RunTool({"7zz", "x", "-o" + volume.temp / "7zz", volume.imagePath()});
  EXPECT_TRUE(tree.Matches(volume.temp / "7zz"));
  ExtractWithXorriso(volume, volume.temp / "xorriso");
  EXPECT_TRUE(tree.Matches(volume.temp / "xorriso"));

  EXPECT_TRUE(RunTool({"isoinfo", "-f", "-J", "-i", volume.imagePath()}).Says("/many/colliding name 119.txt"));
  // Without -J isoinfo lists the primary tree, where names are cut to eight characters: "coll",
  // "~" and "119". It prints one line for each entry, so the line count shows that none was lost.
  const ToolRun primary = RunTool({"isoinfo", "-f", "-i", volume.imagePath()});
  EXPECT_TRUE(primary.Says("/many/coll~119.txt;1") && primary.Says("/empty.;1")) << primary.out;
  EXPECT_EQ(static_cast<size_t>(std::count(primary.out.begin(), primary.out.end(), '\n')), tree.entries.size());
}

TEST(IsoReadByOthers, PathTablesFollowAMovedDirectory) {
  IsoTestVolume volume;
  Directory& root = volume.primary().root();
  Directory& b = IsoTestVolume::AddDirectory(root, u"B");
  Directory& moved = IsoTestVolume::AddDirectory(root, u"M");
  Directory& a = IsoTestVolume::AddDirectory(root, u"A");
  Directory& inB = IsoTestVolume::AddDirectory(b, u"A");
  Directory& inMoved = IsoTestVolume::AddDirectory(moved, u"X");
  ASSERT_OK(volume.Record());
  ASSERT_OK(a.MoveEntry(moved.entry(), ObjectId(TextBytes("CC")), MoveMode::Move));
  // The second recording has to number the directories anew, by level, then parent, then
  // identifier: root 1, A 2, B 3, CC 4 (the moved M, now in A), the A in B 5 and X 6.
  ASSERT_OK(volume.Record());

  const std::string listing = RunTool({"isoinfo", "-p", "-i", volume.imagePath()}).out;
  const Bytes bigEndian = volume.Block(volume.Descriptor().bigEndianPathTable);
  uint32_t number = 0;
  for (const auto& [directory, parent] :
       {std::pair{&root, 1}, {&a, 1}, {&b, 1}, {&moved, 2}, {&inB, 3}, {&inMoved, 4}}) {
    const uint32_t extent = directory->entry().dataItem()->GetBlockAddress();
    // Each record here takes 10 bytes: 8 fixed ones and either a one-byte identifier with its
    // padding or the two bytes of "CC". The increment also turns the index into the number,
    // counted from 1, that the listing shows.
    const auto record = *LoadAt<PathTableRecord<std::endian::big>>(bigEndian, 10 * number++);
    EXPECT_EQ(record.extent, extent);
    EXPECT_EQ(record.parentNumber, parent);
    EXPECT_THAT(listing, ContainsRegex(Format("%u: +%d %x %s", number, parent, extent,
                                              ConvertUtf16ToUtf8(NameOf(directory->entry())).c_str())));
  }
}

TEST(IsoReadByOthers, BootImagesAreReported) {
  const struct {
    uint8_t mediaType;
    size_t size;
    const char* report;  // platform, bootable, emulation, segment, system type, sectors, address
  } cases[] = {
      {KO_BOOT_NO_EMULATION, 5000, "BIOS +y +none +0x07c0 +0x00 +4 +21"},
      {KO_BOOT_FLOPPY_1440, 1'474'560, "BIOS +y +fd1.4 +0x07c0 +0x00 +4 +21"},
      {KO_BOOT_HARD_DISK, 500'000, "BIOS +y +hd +0x07c0 +0x06 +4 +21"},
  };
  for (const auto& [mediaType, size, report] : cases) {
    ByteVector loader = RandomBytes(size);
    // Byte 450 is the type of the first partition in a master boot record. Only the hard disk case
    // reports it as system type; the others show 0x00.
    loader[450] = 0x06;
    StoreAt(loader, 510, Le16(0xAA55));
    IsoTestVolume volume;
    volume.AddTree(SourceTree().AddFile("file", 70'000));
    ASSERT_OK(volume.iso.AddBootImage(
        ToHostPath(volume.temp.Write("boot.img", loader)),
        {.Bootable = 1, .MediaType = mediaType, .LoadSegment = 0x7C0, .SectorCount = 4, .IdString = "Kodeon"}));
    ASSERT_OK(volume.Record());
    EXPECT_THAT(RunTool({"xorriso", "-indev", "stdio:" + volume.imagePath(), "-report_el_torito", "plain"}).out,
                ContainsRegex(report));
    // The report covers only the catalog, so the image itself is compared as well.
    EXPECT_EQ(ReadFileBytes(volume.imagePath(), 21 * kIsoSectorSize, size), loader);
  }
}

TEST(IsoReadByOthers, TimesAreTheSameInstantsInEveryZone) {
  const char* const outer = std::getenv("TZ");
  // The value is copied into a string because setenv() may invalidate the pointer that getenv()
  // returned. The guard also runs when an ASSERT leaves the test early.
  const ScopeExit restore([zone = outer ? std::optional<std::string>(outer) : std::nullopt] {
    zone ? setenv("TZ", zone->c_str(), 1) : unsetenv("TZ");
    tzset();
  });
  // UTC, Asia/Kolkata and Pacific/Kiritimati, spelled so that no zone database is needed.
  for (const auto& [zone, quarterHours] : {std::pair{"UTC0", 0}, {"IST-5:30", 22}, {"LINT-14", -40}}) {
    setenv("TZ", zone, 1);
    tzset();
    IsoTestVolume volume;
    volume.AddTree(SourceTree().AddFile("file", 70'000));
    ASSERT_OK(volume.Record());
    // POSIX zones count westwards, so "IST-5:30" is 330 minutes east, or 22 quarter hours. 14
    // hours east would be 56, more than the field may hold; 56 - 96 = -40 shows the same clock
    // time on the day before, and the instant stays the same.
    EXPECT_EQ(volume.Descriptor().creation.quarterHours, quarterHours);

    ExtractWithXorriso(volume, volume.temp / "out");
    struct stat status;
    ASSERT_EQ(stat((volume.temp / "out/file").c_str(), &status), 0);
    EXPECT_EQ(kUnixEpoch + status.st_mtime * kTicksPerSecond, kFileTime) << zone;
  }
}

TEST(IsoWrittenByOthers, IsImported) {
  const SourceTree tree = VariedTree();
  for (std::vector<std::string> command :
       {std::vector<std::string>{"genisoimage", "-input-charset", "utf-8"}, {"xorriso", "-as", "mkisofs"}}) {
    IsoTestVolume volume;
    tree.WriteTo(volume.temp.MakeDirectory("source"));
    command.insert(command.end(), {"-J", "-o", volume.imagePath(), volume.temp / "source"});
    RunTool(command);
    // Record() was not called here, so image and zone do not yet know what the other program
    // wrote.
    volume.LoadImage();

    SourceTree back;
    ASSERT_OK(volume.Import(FileSetType::Joliet, back));
    EXPECT_TRUE(tree.Matches(back)) << command[0];
    ASSERT_OK(volume.Import(FileSetType::Iso9660, back));
    // The other program chose its own shortened names for the primary tree, so only their number
    // can be compared.
    EXPECT_EQ(back.entries.size(), tree.entries.size());
  }
}

}  // namespace
}  // namespace ko::test
