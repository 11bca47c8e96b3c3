// What a host is told of the room that a recording takes.
#include "support/host.h"
#include "support/recorder.h"
#include "support/temp_dir.h"

namespace ko::test {
namespace {

constexpr uint32_t kCapacity = 200'000;
constexpr uint32_t kFileBytes = 3'000'000;
constexpr uint32_t kSectorBytes = 2048;
// What a medium's blocks may add at the end of a recording: a BD cluster and a little more.
constexpr uint32_t kBlockSlack = 64;

koSpaceAndTimeInfo Measure(uint32_t medium, uint32_t fileSystems, const std::string& file) {
  Recorder recorder(medium, kCapacity);
  const Volume volume(DataOptions(fileSystems));
  EXPECT_OK(volume.AddFile(file));
  EXPECT_OK(volume.Mount(recorder));
  auto space = Sized<koSpaceAndTimeInfo>();
  EXPECT_OK(volume.Call(KoVolGetSpaceAndTimeInfo, &space));
  return space;
}

// UDF on a disc that is rewritten in place has its partition take the whole medium and closes it with an anchor in its
// last sector, so the volume ends where the medium does. The recording writes only the sectors that hold something.
TEST(SpaceAndTime, OnARewritableDiscTheVolumeEndsWithTheMediumButOnlyItsDataAreRecorded) {
  const TempDir temp;
  const std::string file = temp.Write("a.bin", RandomBytes(kFileBytes));
  const uint32_t fileSectors = kFileBytes / kSectorBytes;
  const koSpaceAndTimeInfo writeOnce = Measure(KO_MEDIUM_DVD_PLUS_R, KO_FS_ISO9660 | KO_FS_JOLIET | KO_FS_UDF, file);
  EXPECT_EQ(writeOnce.RecordSectors, writeOnce.UsedSectors);

  for (const uint32_t medium : {KO_MEDIUM_DVD_PLUS_RW, KO_MEDIUM_BD_RE, KO_MEDIUM_DVD_RAM}) {
    SCOPED_TRACE(medium);
    const koSpaceAndTimeInfo withUdf = Measure(medium, KO_FS_ISO9660 | KO_FS_JOLIET | KO_FS_UDF, file);
    EXPECT_EQ(withUdf.UsedSectors, kCapacity);
    EXPECT_GT(withUdf.RecordSectors, fileSectors);
    EXPECT_LE(withUdf.RecordSectors, writeOnce.UsedSectors + kBlockSlack);
    EXPECT_GT(withUdf.FreeSectors, kCapacity - withUdf.RecordSectors - kBlockSlack);

    const koSpaceAndTimeInfo isoOnly = Measure(medium, KO_FS_ISO9660, file);
    EXPECT_LT(isoOnly.UsedSectors, writeOnce.UsedSectors);
    EXPECT_EQ(isoOnly.RecordSectors, isoOnly.UsedSectors);
  }
}

}  // namespace
}  // namespace ko::test
