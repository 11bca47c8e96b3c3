// Bootable volumes that also carry UDF, whose anchor at sector 256 leaves little room for the boot image in front.
#include <gmock/gmock.h>

#include "base/sector.h"
#include "support/host.h"
#include "support/results.h"
#include "support/run_tool.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"

namespace ko::test {
namespace {

// The first two cases pin the limit. 184 sectors from sector 24 end at 207 and still fit; one
// sector more, and the image moves to 257, just behind the anchor. The floppy and hard disk images
// are longer than the whole space in front.
TEST(BootWithUdf, TheImageLiesInFrontOfTheAnchorWhileItFits) {
  const struct {
    uint8_t mediaType;
    const char* emulation;
    size_t sectors;
    uint32_t address;
  } cases[] = {
      {KO_BOOT_NO_EMULATION, "none", 184, 24},
      {KO_BOOT_NO_EMULATION, "none", 185, 257},
      {KO_BOOT_FLOPPY_1440, "fd1.4", 720, 257},
      {KO_BOOT_HARD_DISK, "hd", 1000, 257},
  };
  for (const auto& [mediaType, emulation, sectors, address] : cases) {
    const TempDir temp;
    const SourceTree tree = SourceTree().AddFile("file.bin", 70'000);
    tree.WriteTo(temp.MakeDirectory("source"));
    const ByteVector loader = RandomBytes(sectors * kDataSectorSize);
    const koBootImageParam param{
        .StructLength = sizeof(param), .Bootable = 1, .MediaType = mediaType, .SectorCount = 1};
    const std::string image = temp / "image.iso";

    const Volume volume(DataOptions());
    ASSERT_OK(volume.AddContents(temp / "source"));
    ASSERT_OK(volume.Call(KoVolAddBootDefaultImage, temp.Write("boot.img", loader).c_str(), &param));
    ASSERT_OK(volume.WriteImage(image));

    // The columns after the emulation are load segment, system type, number of sectors to load and
    // address; the 1 is the SectorCount given above.
    EXPECT_THAT(RunTool({"xorriso", "-indev", "stdio:" + image, "-report_el_torito", "plain"}).out,
                testing::ContainsRegex(Format("BIOS +y +%s +0x0000 +0x00 +1 +%u\n", emulation, address)));
    EXPECT_TRUE(ReadFileBytes(image, address * kDataSectorSize, loader.size()) == loader);
    // The type is forced, since the image also holds ISO 9660, which 7zz might otherwise choose.
    RunTool({"7zz", "x", "-tudf", "-o" + temp / "out", image});
    EXPECT_TRUE(tree.Matches(temp / "out"));
  }
}

}  // namespace
}  // namespace ko::test
