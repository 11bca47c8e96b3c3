// The runs on this side of the guest: before it boots, the discs of QEMU's read-only drives; after it has stopped,
// what tgt's writers recorded, as 7zz reads it from their backing files.
#include "kernel/guest.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace ko::test {
namespace {

TEST(BeforeBoot, MakesThePressedDiscs) {
  const TempDir temp;
  PressedFiles().WriteTo(temp / "pressed");
  RunTool({"genisoimage", "-quiet", "-J", "-V", "PRESSED", "-o", GuestData("genisoimage.iso"), temp / "pressed"});
  const Volume volume(DataOptions());
  ASSERT_OK(volume.AddContents(temp / "pressed"));
  ASSERT_OK(volume.WriteImage(GuestData("library.iso")));
}

testing::AssertionResult SevenZipFinds(const SourceTree& files, GuestDrive drive, const std::string& type) {
  const TempDir temp;
  RunTool({"7zz", "x", "-t" + type, "-o" + temp / "out", RecordedDisc(drive)});
  return files.Matches(temp / "out");
}

TEST(AfterBoot, SevenZipReadsTheRecordedDiscs) {
  for (const std::string type : {"udf", "iso"}) {
    SCOPED_TRACE(type);
    EXPECT_TRUE(SevenZipFinds(FirstSessionFiles(), GuestDrive::Writer, type));
    EXPECT_TRUE(SevenZipFinds(FirstSessionFiles(), GuestDrive::TracksTarget, type));
    EXPECT_TRUE(SevenZipFinds(PressedFiles(), GuestDrive::CopyTarget, type));
  }
}

}  // namespace
}  // namespace ko::test
