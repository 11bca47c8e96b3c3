// Other people's volumes go through the image recorder, and other people's readers find them again.
#include "support/recorder.h"

#include <gmock/gmock.h>

#include "support/recorder_file.h"
#include "support/recording.h"
#include "support/results.h"
#include "support/run_tool.h"
#include "support/source_tree.h"

namespace ko::test {
namespace {

using testing::ContainsRegex;

// Records one volume as Mode 1 and then as XA, each time with an audio track behind it, and checks
// two ways out: the flat image must unpack to the source tree, and the cue sheet must show both
// tracks.
TEST(RecorderInterop, AMixedModeCdComesOutAsAFlatImageAndAsBinCue) {
  const TempDir dir;
  SourceTree tree;
  tree.AddFile("notes/readme.txt", 70'000).WriteTo(dir / "source");
  RunTool({"genisoimage", "-quiet", "-J", "-udf", "-V", "MIXED", "-o", dir / "source.iso", dir / "source"});
  const ByteVector volume = ReadFileBytes(dir / "source.iso");
  const auto sectors = static_cast<uint32_t>(volume.size() / kDataSectorSize);

  for (const SectorMode mode : {SectorMode::Mode1, SectorMode::Xa}) {
    const bool xa = mode == SectorMode::Xa;
    const Recorder recorder;
    DevSessionParam session = SessionOf({TrackOf(mode, sectors), TrackOf(SectorMode::Audio, 300)});
    // genisoimage writes user data alone, so the XA track needs its subheaders added first.
    ASSERT_OK(RecordSession(recorder.device(), session, {xa ? WithSubheaders(volume) : volume, RandomBytes(5000)}));
    EXPECT_EQ(recorder.Medium().info.fileSystems,
              DiscFileSystems::Iso9660 | DiscFileSystems::Joliet | DiscFileSystems::Udf);

    const RecorderFile file(recorder.path());
    const std::string base = dir / (xa ? "xa" : "plain");
    file.WriteFlatImage(base + ".iso");
    RunTool({"7zz", "x", "-o" + base, base + ".iso"});
    EXPECT_TRUE(tree.Matches(base));

    const std::string report = RunTool({"cd-info", "--no-device-info", "--cue-file", file.WriteBinCue(base)}).out;
    // Sector 0 is at 00:02:00 because CD addresses count the 150 sectors before it, at 75 a
    // second.
    EXPECT_THAT(report, ContainsRegex(xa ? "1: 00:02:00 +000000 XA" : "1: 00:02:00 +000000 data"));
    // The audio is expected 152 sectors behind the end of the data: a volume of 500 sectors gives
    // +000652.
    EXPECT_THAT(report, ContainsRegex(Format("2: [0-9:]+ +%06u audio", sectors + 152)));
    EXPECT_THAT(report, ContainsRegex("MIXED"));
  }
}

}  // namespace
}  // namespace ko::test
