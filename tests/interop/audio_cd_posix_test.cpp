// Audio and mixed-mode CDs, made through the exported functions and read by libcdio's tools.
#include <gmock/gmock.h>

#include "base/sector.h"
#include "support/cd_text_samples.h"
#include "support/host.h"
#include "support/message_log.h"
#include "support/recorder.h"
#include "support/recorder_file.h"
#include "support/run_tool.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"

namespace ko::test {
namespace {

using testing::ContainsRegex;
using testing::HasSubstr;

// At 75 sectors to the second, 4 seconds and 20 frames.
constexpr uint32_t kSongSectors = 320;

// Samples go from Song through Encode into a file, from there through a volume onto the disc, and
// come back through ReadSong for comparison. Export has to run after the writing and before
// Describe or ReadSong, since both read the cue sheet whose path it stores.
class AudioCd : public testing::Test {
 protected:
  // The same seed gives the same samples, so a test can make a song again to compare with instead
  // of keeping it.
  static ByteVector Song(uint64_t seed) { return RandomBytes(kSongSectors * kRawSectorSize, seed); }

  // The extension chooses the kind of file, the options how ffmpeg codes the samples in it.
  std::string Encode(const std::string& name, Bytes samples, const std::vector<std::string>& options = {}) {
    // Raw samples have no header, so their format, rate and channels are spelled out in front of
    // the input. The options added behind it apply to the output file.
    std::vector<std::string> command = {
        "ffmpeg", "-v", "error", "-f", "s16le", "-ar", "44100", "-ac", "2", "-i", temp.Write("samples", samples)};
    command.insert(command.end(), options.begin(), options.end());
    command.push_back(temp / name);
    RunTool(command);
    return temp / name;
  }

  // A cue sheet of the recorded disc, with its CD-Text.
  void Export() {
    const RecorderFile file(disc.path());
    cue = file.WriteBinCue(temp / "disc");
    // Without CD-Text the sheet stays as WriteBinCue left it.
    if (file.cdText.empty()) return;
    // The sheet is read as part of the argument, before the write begins, so the CDTEXTFILE line
    // can be put in front of its text.
    temp.Write("disc.cue", "CDTEXTFILE \"" + temp.Write("disc.cdt", file.cdText) + "\"\n" + ReadFileText(cue));
  }

  std::string Describe() {
    return RunTool({"cd-info", "--no-device-info", "--no-cddb", "--iso9660", "--cue-file", cue}).out;
  }

  ByteVector ReadSong(uint32_t start) {
    // The start is a sector address as RecorderFile reports it, and the length is fixed, so this
    // suits only tracks made from Song.
    RunTool({"cd-read", "--no-header", "--no-hexdump", "--cue-file=" + cue, "--mode=audio",
             "--start=" + std::to_string(start), "--number=" + std::to_string(kSongSectors),
             "--output-file=" + temp / "song.raw"});
    return ReadFileBytes(temp / "song.raw");
  }

  TempDir temp;
  Recorder disc;
  std::string cue;
};

TEST_F(AudioCd, CarriesItsSamplesCodesIndexesAndTexts) {
  koVolOptions options = OptionsFor(KO_FORMAT_TRACKS_CD);
  CopyText(options.For.Tracks.CatalogueNo, "4006381333931");
  const Volume volume(options);

  for (uint32_t track = 1; track <= 5; ++track) {
    // Odd tracks come from WAVE files and even ones from AIFF files, so both kinds meet on one
    // disc.
    const std::string path = Encode(std::to_string(track) + (track % 2 != 0 ? ".wav" : ".aiff"), Song(track));
    const auto add = [&](auto param) {
      // The lambda serves both versions of the record. The library is handed the same pointer type
      // for either, and StructLength tells them apart.
      auto* asPassed = reinterpret_cast<koTrackParam*>(&param);
      ASSERT_OK(Call(KoVolDetermineTrackParam, path.c_str(), asPassed));
      ASSERT_EQ(param.TrackLength, kSongSectors);
      // Twelve characters, as an ISRC has: track 3 gets DEORV2400003.
      CopyText(param.Isrc, Format("DEORV240000%u", track));
      param.Source.Audio.IndexCount = 1;
      // A different place on every track, 76 for the first and 80 for the fifth, so that indexes
      // exchanged between tracks would show.
      param.Source.Audio.IndexTable[0] = 75 + track;
      ASSERT_OK(volume.Call(KoVolAddTrack, track, path.c_str(), asPassed));
    };
    // Tracks 1 to 3 go in with the current record, 4 and 5 with the older one.
    track <= 3 ? add(koTrackParam{.StructLength = sizeof(koTrackParam), .TrackMode = KO_TRACK_MODE_AUDIO})
               : add(koTrackParamV1{.StructLength = sizeof(koTrackParamV1), .TrackMode = KO_TRACK_MODE_AUDIO});
  }
  ASSERT_OK(RecordSessionAtOnce(disc.handle()));
  ASSERT_OK(volume.Mount(disc));

  ASSERT_OK(volume.AddCdText(*TwoLanguageAlbum()));
  koCdTextToc1 toc{};
  // Asked for while the disc is mounted and not yet written; the times announced here are compared
  // below with what cd-info finds on the recorded disc.
  ASSERT_OK(volume.Call(KoVolGetCdTextToc1, &toc));
  ASSERT_OK(volume.Write());

  Export();
  const std::string info = Describe();
  EXPECT_THAT(info, HasSubstr("4006381333931"));
  EXPECT_THAT(info, HasSubstr("TITLE: Songs from the northern sea coast, volume two"));
  EXPECT_THAT(info, HasSubstr("TITLE: Zwölf"));
  const auto shown = [](koCdTextTime time) { return Format("%02u:%02u:%02u", time.Minute, time.Second, time.Frame); };
  // 170, hexadecimal AA, is the track number under which a CD's table of contents lists the
  // lead-out.
  EXPECT_THAT(info, ContainsRegex("170: " + shown(toc.Toc.LeadOut) + " .* leadout"));

  const RecorderFile file(disc.path());
  ASSERT_EQ(file.tracks.size(), 5U);
  for (const RecorderFile::Track& track : file.tracks) {
    EXPECT_THAT(info, ContainsRegex(Format("%u: %s  %06u audio", track.number,
                                           shown(toc.TrackTimes[track.number]).c_str(), track.start)));
    EXPECT_EQ(track.isrc, Format("DEORV240000%u", track.number));
    EXPECT_THAT(track.indexPoints, testing::ElementsAre(75 + track.number));
    // Compared inside EXPECT_TRUE, so that a mismatch names the track instead of printing both
    // songs byte by byte.
    EXPECT_TRUE(ReadSong(track.start) == Song(track.number)) << track.number;
  }
}

TEST_F(AudioCd, FollowsADataTrackOnAMixedModeDisc) {
  SourceTree().AddFile("readme.txt", 700'000).WriteTo(temp.MakeDirectory("data"));
  RunTool({"genisoimage", "-quiet", "-o", temp / "data.iso", temp / "data"});
  const Volume volume(OptionsFor(KO_FORMAT_TRACKS_CD));
  // The mode is left to the library to find out; cd-info has to list the track as data further
  // down.
  ASSERT_OK(volume.AddTrack(temp / "data.iso", KO_TRACK_MODE_UNKNOWN));
  ASSERT_OK(volume.AddTrack(Encode("song.wav", Song(1)), KO_TRACK_MODE_AUDIO));
  ASSERT_OK(volume.Mount(disc));
  // A disc that starts with a data track has no such table to give, and this is the answer even
  // though the pointer is null.
  EXPECT_EQ(volume.Call(KoVolGetCdTextToc1, nullptr), ResultCode::UnsupportedMedium);
  ASSERT_OK(volume.Write());

  Export();
  const std::string info = Describe();
  // Sector 0 lies at two seconds, because disc time also counts the 150 sectors in front of it.
  EXPECT_THAT(info, ContainsRegex("1: 00:02:00  000000 data"));
  EXPECT_THAT(info, ContainsRegex("2: .* audio"));
  EXPECT_THAT(info, HasSubstr("readme.txt"));
  // The tracks are held from index 0, so at(1) is the second one, the song.
  EXPECT_TRUE(ReadSong(RecorderFile(disc.path()).tracks.at(1).start) == Song(1));
}

// ffmpeg writes WAVE_FORMAT_EXTENSIBLE for a pair of channels that is not plain stereo, and AIFF-C for any coding
// but big-endian samples. It writes no AIFF-C of the coding "NONE": that one is its "twos" file relabelled.
const std::vector<std::string> kExtensibleWave = {"-af", "pan=DL+DR|c0=c0|c1=c1", "-c:a", "pcm_s16le"};
const std::vector<std::string> kBigEndianAiffC = {"-c:a", "pcm_s16be", "-tag:a", "twos"};
const std::vector<std::string> kLittleEndianAiffC = {"-c:a", "pcm_s16le"};

// Changes the first match only. The two labels have to be equally long, as "twos" and "NONE" are,
// or the sizes recorded in the file would no longer fit.
void Relabel(const std::string& path, std::string_view from, std::string_view to) {
  const size_t place = ReadFileText(path).find(from);
  ASSERT_NE(place, std::string::npos);
  PatchFile(path, place, TextBytes(to));
}

TEST_F(AudioCd, TakesTheSamplesOfExtensibleWaveAndAiffCFilesInTheirByteOrder) {
  const struct {
    const char* name;
    std::vector<std::string> options;
    bool bigEndian;
  } files[] = {{"extensible.wav", kExtensibleWave, false},
               {"twos.aiff", kBigEndianAiffC, true},
               {"none.aiff", kBigEndianAiffC, true},
               {"sowt.aiff", kLittleEndianAiffC, false}};
  const Volume volume(OptionsFor(KO_FORMAT_TRACKS_CD));
  uint32_t number = 0;
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    const std::string path = Encode(file.name, Song(++number), file.options);
    if (std::string_view(file.name) == "none.aiff") Relabel(path, "twos", "NONE");
    // Makes sure that ffmpeg wrote the intended kind of file. Both kinds have a four-letter tag, a
    // four-byte size and then their form: "WAVE" for the first file, "AIFC" for the others, where
    // a plain AIFF file would say "AIFF".
    ASSERT_THAT(ReadFileText(path).substr(0, 12), testing::EndsWith(number == 1 ? "WAVE" : "AIFC"));
    koTrackParam param{.StructLength = sizeof(koTrackParam), .TrackMode = KO_TRACK_MODE_AUDIO};
    ASSERT_OK(Call(KoVolDetermineTrackParam, path.c_str(), &param));
    EXPECT_EQ(param.TrackLength, kSongSectors);
    // Has to reach KoVolAddTrack with the record, as it tells which samples need their bytes
    // swapped for the disc.
    EXPECT_EQ(param.Source.Audio.BigEndianSamples, file.bigEndian);
    ASSERT_OK(volume.Call(KoVolAddTrack, number, path.c_str(), &param));
  }
  ASSERT_OK(volume.Mount(disc));
  ASSERT_OK(volume.Write());

  Export();
  const RecorderFile recorded(disc.path());
  ASSERT_EQ(recorded.tracks.size(), std::size(files));
  for (const RecorderFile::Track& track : recorded.tracks) {
    // Song is little-endian, and so is what cd-read delivers: the comparison holds for the
    // big-endian files only if their samples were swapped. Track numbers start at 1, hence the
    // subtraction.
    EXPECT_TRUE(ReadSong(track.start) == Song(track.number)) << files[track.number - 1].name;
  }
}

// A WAVE file in floating point, and an AIFF-C file in mu-law.
TEST_F(AudioCd, RefusesCodedSamplesSayingWhatIsNotSupported) {
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::string message;
  } files[] = {
      {"float.wav",
       {"-af", "pan=DL+DR|c0=c0|c1=c1", "-c:a", "pcm_f32le"},
       "float.wav\" is not CD audio, which is PCM with 2 channels of 16 bits at 44,100 Hz."},
      {"ulaw.aiff",
       {"-c:a", "pcm_mulaw"},
       "ulaw.aiff\" holds samples coded as \"ulaw\", which is not supported: CD audio is taken only from "
       "uncompressed samples."},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    const std::string path = Encode(file.name, Song(1), file.options);
    // Made before the call, so that it is there to catch the message.
    const MessageLog log;
    koTrackParam param{.StructLength = sizeof(koTrackParam), .TrackMode = KO_TRACK_MODE_AUDIO};
    EXPECT_EQ(Call(KoVolDetermineTrackParam, path.c_str(), &param), ResultCode::AccessDenied);
    EXPECT_TRUE(log.Contains(file.message)) << log.text();
    // A refused file must not leave the record looking as if its contents had been recognised.
    EXPECT_EQ(param.Recognised, 0U);
  }
}

}  // namespace
}  // namespace ko::test
