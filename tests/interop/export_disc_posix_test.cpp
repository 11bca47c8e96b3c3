// examples/export_disc.c takes the image recorder's discs out as .bin/.cue and .iso files, which other people's
// readers give back as they were made.
#include <gmock/gmock.h>

#include <regex>

#include "base/sector.h"
#include "interop/disc_readers.h"
#include "support/cd_text_samples.h"
#include "support/mpeg_streams.h"
#include "support/recorder_file.h"
#include "support/run_tool.h"
#include "support/sessions.h"
#include "vcd/video_cd.h"

#ifndef KO_EXPORT_DISC
// Lets the tests compile when the build gives no path to the example; the text then stands in the
// program's place in each command.
#define KO_EXPORT_DISC "export_disc (not built)"
#endif

namespace ko::test {
namespace {

using testing::ContainsRegex;
using testing::HasSubstr;

constexpr uint32_t kSongSectors = 300;

// Exports a disc with the example and describes the outcome with cd-info, beside a reference sheet
// that RecorderFile writes from the same disc. All files of a test lie under `temp`.
class ExportDisc : public testing::Test {
 protected:
  // Runs the example in a folder of its own; returns the base of the names that it writes.
  std::string Export(const Recorder& recorder) {
    // A folder for each run (out1, out2) keeps one export's files from answering for another's:
    // the test that loops over media expects no cue sheet from its second disc after the first has
    // left one.
    const std::string name = temp.MakeDirectory(Format("out%d", ++exports)) + "/disc";
    RunTool({KO_EXPORT_DISC, recorder.path(), name});
    return name;
  }

  // The reader of our own tests writes the same disc as a cue sheet to compare with.
  std::string ReferenceCue(const Recorder& recorder) {
    const RecorderFile file(recorder.path());
    const std::string cue = file.WriteBinCue(temp / "reference");
    if (!file.cdText.empty()) {
      // The packs are written first, as their path goes into the sheet. The old sheet is read as
      // an argument, before Write replaces it with the text that has CDTEXTFILE at its head.
      temp.Write("reference.cue",
                 "CDTEXTFILE \"" + temp.Write("reference.cdt", file.cdText) + "\"\n" + ReadFileText(cue));
    }
    return cue;
  }

  // cd-info's description, without the lines that name the files. It runs elsewhere, so that the cue sheet's names
  // must be found beside it.
  static std::string Describe(const std::string& cue) {
    const std::string info =
        RunTool({"cd-info", "--no-device-info", "--no-cddb", "--iso9660", "--cue-file", cue}, "/").out;
    // The pattern relies on the base names "disc" and "reference" given above. A dot does not
    // match a line break, so each match takes out one line.
    return std::regex_replace(info, std::regex(".*(disc|reference)\\.(cue|bin).*\n"), "");
  }

  // `start` counts sectors from the beginning of the disc. Reading through the sheet also shows
  // that its times fit the .bin file.
  ByteVector ReadSong(const std::string& cue, uint32_t start) {
    RunTool({"cd-read", "--no-header", "--no-hexdump", "--cue-file=" + cue, "--mode=audio",
             "--start=" + std::to_string(start), "--number=" + std::to_string(kSongSectors),
             "--output-file=" + temp / "song.raw"});
    return ReadFileBytes(temp / "song.raw");
  }

  TempDir temp;
  int exports = 0;
};

TEST_F(ExportDisc, GivesAnAudioCdWithItsCodesIndexesAndTextsAsCdInfoReadsTheRecording) {
  koVolOptions options = OptionsFor(KO_FORMAT_TRACKS_CD);
  CopyText(options.For.Tracks.CatalogueNo, "4006381333931");
  const Volume volume(options);
  ByteVector songs[4];
  for (uint32_t track = 1; track <= 3; ++track) {
    // The track number is the seed, so the songs differ and a swapped track would be noticed.
    songs[track] = RandomBytes(kSongSectors * kRawSectorSize, track);
    const std::string path = temp.Write(Format("song%u.raw", track), songs[track]);
    // This only wraps the samples as WAV: 44100 x 2 channels x 2 bytes are 176400 bytes a second,
    // or 75 sectors of 2352, so that 300 sectors last 4 seconds.
    RunTool({"ffmpeg", "-v", "error", "-f", "s16le", "-ar", "44100", "-ac", "2", "-i", path, path + ".wav"});
    koTrackParam param{.StructLength = sizeof(koTrackParam), .TrackMode = KO_TRACK_MODE_AUDIO};
    ASSERT_OK(Call(KoVolDetermineTrackParam, (path + ".wav").c_str(), &param));
    // Set after KoVolDetermineTrackParam, which is given the whole structure to fill in.
    CopyText(param.Isrc, Format("DEORV240000%u", track));
    param.Source.Audio.IndexCount = 1;
    param.Source.Audio.IndexTable[0] = 75 + track;
    ASSERT_OK(volume.Call(KoVolAddTrack, track, (path + ".wav").c_str(), &param));
  }
  const Recorder disc;
  // CD-Text lies in the lead-in, which is written along with the session in this mode.
  ASSERT_OK(RecordSessionAtOnce(disc.handle()));
  ASSERT_OK(volume.Mount(disc));
  ASSERT_OK(volume.AddCdText(*TwoLanguageAlbum()));
  ASSERT_OK(volume.Write());

  const std::string cue = Export(disc) + ".cue";
  const std::string sheet = ReadFileText(cue);
  EXPECT_THAT(sheet, HasSubstr("CATALOG 4006381333931\n"));
  EXPECT_THAT(sheet, HasSubstr("CDTEXTFILE \"disc.cdt\"\n"));
  const RecorderFile file(disc.path());
  for (const RecorderFile::Track& track : file.tracks) {
    EXPECT_THAT(sheet, HasSubstr(Format("TRACK %02u AUDIO\n    FLAGS DCP\n    ISRC DEORV240000%u\n", track.number,
                                        track.number)));
    // The second index lies 75 sectors plus the track number into the track. Track 3 starts at
    // 900, so 978 gives 13 seconds and 3 frames: 00:13:03.
    EXPECT_THAT(sheet, HasSubstr(Format("INDEX 02 00:%02u:%02u", (track.start + 75 + track.number) / 75 % 60,
                                        (track.start + 75 + track.number) % 75)));
    // Compared inside EXPECT_TRUE, so that a failure prints the track number and not 705600 bytes.
    EXPECT_TRUE(ReadSong(cue, track.start) == songs[track.number]) << track.number;
  }
  // cd-info's times include the 150 sectors before sector 0. Track 3 at sector 900 is thus 1050 /
  // 75 = 14 seconds in, the 00:14:00 expected below.
  const std::string info = Describe(cue);
  EXPECT_THAT(info, HasSubstr("TITLE: Songs from the northern sea coast, volume two"));
  EXPECT_THAT(info, HasSubstr("TITLE: Lieder von der Küste"));
  // The reference gives no control flags; the tracks permit copies.
  EXPECT_THAT(info, ContainsRegex("3: 00:14:00  000900 audio  false  yes "));
  EXPECT_EQ(std::regex_replace(info, std::regex("false  yes "), "false  no  "), Describe(ReferenceCue(disc)));

  // A torn block of CD-Text costs the texts and index points, and nothing else.
  PatchFile(disc.path(), 0x20000 + 600, ByteVector{0xA5});
  const std::string torn = temp.MakeDirectory("torn") + "/disc";
  EXPECT_THAT(RunTool({KO_EXPORT_DISC, disc.path(), torn}).err, HasSubstr("CD-Text and index points are lost"));
  EXPECT_THAT(ReadFileText(torn + ".cue"), testing::Not(testing::AnyOf(HasSubstr("CDTEXT"), HasSubstr("INDEX 02"))));
  // Dropping the four characters of ".cue" gives the base name of the export made before the
  // damage.
  EXPECT_TRUE(ReadFileBytes(torn + ".bin") == ReadFileBytes(cue.substr(0, cue.size() - 4) + ".bin"));
}

TEST_F(ExportDisc, LeavesTheUnwrittenPartOfAnOverwritableDiscAsHoles) {
  const SourceTree tree = SourceTree().AddFile("only.txt", 100'000);
  const Recorder disc(KO_MEDIUM_DVD_PLUS_RW, 65536);
  const Volume volume(DataOptions(kAllFileSystems));
  AskForEndAnchor(volume, kAllFileSystems);
  const TempDir sources;
  ASSERT_OK(AddTree(volume, tree, sources));
  ASSERT_OK(volume.Mount(disc));
  ASSERT_OK(volume.Write());

  const std::string image = Export(disc) + "-1.iso";
  // The size must be the whole track's, about 128 MiB for 65536 sectors of 2048 bytes, while the
  // space taken stays under 16 MiB.
  EXPECT_EQ(FileSize(image), uint64_t{RecorderFile(disc.path()).tracks.at(0).size} * kDataSectorSize);
  EXPECT_LT(AllocatedBytes(image), 16U << 20);
  EXPECT_TRUE(ImageHolds(image, kAllFileSystems, tree));
}

TEST_F(ExportDisc, RefusesAFileThatIsNoRecordersAndSaysWhy) {
  const std::string image = temp.Write("image", RandomBytes(0x40000));
  // TryTool hands back the exit code and the error text, as this run is meant to fail.
  const ToolRun run = TryTool({KO_EXPORT_DISC, image, temp / "disc"});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_THAT(run.err, HasSubstr(image + " is no image recorder's file that can be read"));
  EXPECT_FALSE(FileExists(temp / "disc.cue"));
}

TEST_F(ExportDisc, GivesAVideoCdWhoseTitlesVcdxripTakesOut) {
  const std::string films[] = {
      EncodeTestPattern(temp / "1.mpg", 50, {"-target", "pal-vcd", "-ac", "2"}),
      EncodeTestPattern(temp / "2.mpg", 75, {"-target", "pal-vcd", "-ac", "2"}),
  };
  const Volume volume(VideoCdOptions(KO_FORMAT_VCD_20));
  ASSERT_OK(volume.AddTitle(1, films[0]));
  ASSERT_OK(volume.AddTitle(2, films[1]));
  const Recorder disc;
  ASSERT_OK(volume.Mount(disc));
  ASSERT_OK(volume.Write());

  const std::string name = Export(disc);
  EXPECT_THAT(RunTool({"vcd-info", "--cue-file=" + name + ".cue"}).out, HasSubstr("VCD 2.0 detected"));
  EXPECT_EQ(Describe(name + ".cue"), Describe(ReferenceCue(disc)));
  // vcdxrip puts its files in the working directory, so it runs in a folder of its own.
  const std::string rip = temp.MakeDirectory("rip");
  EXPECT_THAT(RunTool({"vcdxrip", "--cue-file=" + name + ".cue"}, rip).err, testing::Not(HasSubstr("ERROR")));
  for (const int title : {1, 2}) {
    // Titles count from 1 and the array from 0. The streams must come back byte for byte.
    EXPECT_TRUE(ReadFileBytes(rip + Format("/avseq%02d.mpg", title)) == ReadFileBytes(films[title - 1])) << title;
  }
  // Its first track is ISO 9660 with Joliet.
  EXPECT_THAT(RunTool({"7zz", "l", "-tiso", name + "-1.iso"}).out, HasSubstr("AVSEQ01.DAT"));
}

// Each session is an image of the disc up to its end, which 7-Zip and xorriso read as the session's own volume.
TEST_F(ExportDisc, GivesEachSessionOfDataAsAnImageOfItsOwnTree) {
  // The sizes cover a file that fills one 2048-byte sector exactly and others that end inside one:
  // 70001 is 34 sectors and 369 bytes.
  const SourceTree first = SourceTree().AddFile("from the first.txt", 70'001).AddFile("kept/a", 2048);
  const SourceTree added = SourceTree().AddFile("from the second.txt", 5000).AddFile("kept/b", 1);
  SourceTree both = first;
  // insert passes over a key that is already there, so entries common to both trees stay single.
  both.entries.insert(added.entries.begin(), added.entries.end());
  for (const uint32_t medium : {KO_MEDIUM_CD_R, KO_MEDIUM_DVD_PLUS_R}) {
    SCOPED_TRACE(medium);
    const Recorder disc(medium);
    ASSERT_OK(RecordFirstSession(disc, DataOptions(kAllFileSystems), first));
    {
      // The inner scope ends the volume and its source files before the export reads the disc.
      const TempDir sources;
      const Volume volume = ContinueSession(disc);
      AskForEndAnchor(volume, kAllFileSystems);
      ASSERT_OK(AddTree(volume, added, sources));
      ASSERT_OK(volume.Write(KO_CLOSE_SESSION));
    }

    const std::string name = Export(disc);
    EXPECT_TRUE(ImageHolds(name + "-1.iso", kAllFileSystems, first));
    // The second session's volume must still reach the first session's files, so its image has to
    // hold both trees, while the first image knows nothing of the added one.
    EXPECT_TRUE(ImageHolds(name + "-2.iso", kAllFileSystems, both));
    if (medium == KO_MEDIUM_CD_R) {
      EXPECT_THAT(Describe(name + ".cue"), ContainsRegex("2: [0-9:]+  [0-9]+ data"));
    } else {
      EXPECT_FALSE(FileExists(name + ".cue"));
    }
  }
}

}  // namespace
}  // namespace ko::test
