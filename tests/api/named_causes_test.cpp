// A call that fails says why, and one that cannot do all that was asked says what it left out.
#include <functional>

#include "support/cd_audio_wave.h"
#include "support/cd_text_samples.h"
#include "support/host.h"
#include "support/message_log.h"
#include "support/recorder.h"
#include "support/recorder_file.h"
#include "support/temp_dir.h"

namespace ko::test {
namespace {

using enum ResultCode;

// Keeps one log for the whole test. Refused empties it after each check, so every check sees just
// the messages since the one before.
class NamedCauses : public testing::Test {
 protected:
  // The call failed with the result, and a message holds the text.
  testing::AssertionResult Refused(ResultCode actual, ResultCode expected, std::string_view message) {
    // The call has already run as the argument for actual, so its messages are in the log by now.
    // They are copied before clearing because the failure text below quotes them.
    const std::string text = log_.text();
    log_.Clear();
    if (actual == expected && text.find(message) != text.npos) return testing::AssertionSuccess();
    return testing::AssertionFailure() << testing::PrintToString(actual) << ", messages: " << text;
  }

  static koTrackParam Determined(const std::string& path, uint32_t mode) {
    koTrackParam param{.StructLength = sizeof(param), .TrackMode = mode};
    // EXPECT and not ASSERT, because the function returns a value and an ASSERT can only return
    // from a void function.
    EXPECT_OK(Call(KoVolDetermineTrackParam, Marked(path).c_str(), &param));
    return param;
  }

  MessageLog log_;
  TempDir temp_;
  // Seven seconds.
  const std::string wave_ = temp_.Write("song.wav", CdAudioWave(525));
};

TEST_F(NamedCauses, HostFilesThatCannotBeMadeOrOpenedTellTheSystemsReason) {
  const Volume data(DataOptions());
  ASSERT_OK(data.AddFile(wave_));
  const std::string missingFolder = temp_ / "no such folder";
  // One structure serves both track cases. Each of those calls must fail on opening its file, so
  // nothing it could fill in matters.
  koTrackParam param{.StructLength = sizeof(param), .TrackMode = KO_TRACK_MODE_AUDIO};

  const struct {
    std::function<ResultCode()> call;
    ResultCode result;
    std::string message;
  } cases[] = {
      {[&] { return data.WriteImage(missingFolder + "/disc.iso"); }, FileNotFound,
       "Cannot create the file \"" + missingFolder + "/disc.iso\": its folder \"" + missingFolder +
           "/\" does not exist."},
      {[&] { return data.WriteImage(wave_ + "/disc.iso"); }, FileNotFound,
       "Cannot create the file \"" + wave_ + "/disc.iso\": a name on its path is a file, not a folder."},
      {[&] { return Call(KoVolDetermineTrackParam, Marked(temp_ / "gone.wav").c_str(), &param); }, FileNotFound,
       "Cannot open the file \"" + temp_ / "gone.wav" + "\": it does not exist."},
      {[&] { return Call(KoVolDetermineTrackParam, Marked(missingFolder + "/gone.wav").c_str(), &param); },
       FileNotFound,
       "Cannot open the file \"" + missingFolder + "/gone.wav\": its folder \"" + missingFolder +
           "/\" does not exist."},
  };
  for (const auto& [call, result, message] : cases) EXPECT_TRUE(Refused(call(), result, message)) << message;
}

TEST_F(NamedCauses, ATakenNameNamesItsHolder) {
  // Three host folders, one for each kind of clash: a file meets a file, a folder meets a file,
  // and a file meets a folder.
  temp_.Write("files/docs/readme.txt", "read me");
  temp_.Write("file/notes", "a file");
  temp_.MakeDirectory("folder/notes");
  const Volume volume(DataOptions());
  ASSERT_OK(volume.AddFile(wave_, "", "notes"));
  ASSERT_OK(volume.CreateDir("docs"));
  // The folder docs is in the volume as well as in the source, but the message expected below
  // names readme.txt: equal folders are merged, and the clash is found at the file inside.
  ASSERT_OK(volume.AddFile(wave_, "docs", "readme.txt"));
  const Volume folders(DataOptions());
  ASSERT_OK(folders.CreateDir("notes"));

  // The host's separator joins the source's path.
  EXPECT_TRUE(Refused(volume.AddContents(temp_ / "files"), ObjectExists,
                      "readme.txt\" is already taken in the volume by the file \"\\docs\\readme.txt\"."));
  // The source is a folder here, and the message still has to describe the holder of the name,
  // which is a file.
  EXPECT_TRUE(Refused(volume.AddContents(temp_ / "folder"), ObjectExists,
                      "notes\" is already taken in the volume by the file \"\\notes\"."));
  EXPECT_TRUE(Refused(folders.AddContents(temp_ / "file"), ObjectExists,
                      "notes\" is already taken in the volume by the folder \"\\notes\"."));
}

TEST_F(NamedCauses, ARefusedNameNamesItselfAndTheFileSystemWhoseRulesRefuseIt) {
  const Volume volume(DataOptions(KO_FS_ISO9660));
  const auto refuse = Sized<koIso9660Rules>();
  // The rules have to be set before the names are added, since the refusals are expected from
  // AddFile and CreateDir themselves.
  ASSERT_OK(volume.SetAttribute(KO_ATTR_ISO9660_RULES, &refuse));
  const std::string file = temp_.Write("my song.wav", "x");
  // The space breaks the rules. A file added from the host is named together with its source path,
  // while the new folder below has no source and is named alone.
  EXPECT_TRUE(Refused(volume.AddFile(file), BadIdentifier,
                      "The name \"my song.wav\" of \"" + file +
                          "\" breaks the ISO 9660 name rules of the volume, which refuse such a name where "
                          "KO_RULE_REPLACE would change it."));
  EXPECT_TRUE(
      Refused(volume.CreateDir("new folder"), BadIdentifier, "The name \"new folder\" breaks the ISO 9660 name rules"));
}

TEST_F(NamedCauses, AWaveFileGivenAsAVideoTitleIsNamed) {
  const Volume dvd(OptionsFor(KO_FORMAT_DVD_VIDEO));
  EXPECT_TRUE(
      Refused(dvd.AddTitle(1, wave_), BadFile, "File does not contain a supported MPEG stream: \"" + wave_ + "\"."));
}

TEST_F(NamedCauses, AnAudioTrackTakesTheWholeFileOrIsRefused) {
  const Volume album(OptionsFor(KO_FORMAT_TRACKS_CD));
  // Only the length and the mode are set. The zeros in the other fields select no part of the
  // file, and the call refuses that where it could have added an empty track.
  const koTrackParam unfilled{.StructLength = sizeof(unfilled), .TrackMode = KO_TRACK_MODE_AUDIO};
  EXPECT_TRUE(Refused(album.Call(KoVolAddTrack, 0, Marked(wave_).c_str(), &unfilled), BadParameter,
                      "The track parameters take nothing from \"" + wave_ + "\""));

  // The same call with the parameters that the library worked out from the file is accepted.
  const koTrackParam determined = Determined(wave_, KO_TRACK_MODE_AUDIO);
  ASSERT_OK(album.Call(KoVolAddTrack, 0, Marked(wave_).c_str(), &determined));
  Recorder recorder;
  ASSERT_OK(album.Mount(recorder));
  ASSERT_OK(album.Write());
  recorder.Close();
  const RecorderFile disc(recorder.path());
  ASSERT_EQ(disc.tracks.size(), 1U);
  // The recorded track has all 525 sectors of the source, so nothing was cut off at either end.
  EXPECT_EQ(disc.tracks[0].size, 525U);
}

TEST_F(NamedCauses, CdTextThatARecordingCannotCarryIsWarnedOf) {
  // Runs the same recording twice, differing only in whether the switch is set before or after the
  // volume is mounted.
  for (const bool atOnceBeforeMounting : {false, true}) {
    SCOPED_TRACE(atOnceBeforeMounting);
    Recorder recorder;
    const Volume album(OptionsFor(KO_FORMAT_TRACKS_CD));
    ASSERT_OK(album.AddTrack(wave_, KO_TRACK_MODE_AUDIO));
    // A lambda returning nothing, as ASSERT_OK requires. A failure inside it ends the lambda, not
    // the test.
    const auto setAtOnce = [&] { ASSERT_OK(RecordSessionAtOnce(recorder.handle())); };
    if (atOnceBeforeMounting) setAtOnce();
    ASSERT_OK(album.Mount(recorder));
    // Too late: the volume has taken its copy of the switches.
    if (!atOnceBeforeMounting) setAtOnce();
    ASSERT_OK(album.AddCdText(*TwoLanguageAlbum()));
    // Drops what the steps so far have logged, so that the warning must come from Write.
    log_.Clear();
    // Write succeeds in both orders: losing the CD-Text is a warning and not an error.
    ASSERT_OK(album.Write());
    recorder.Close();
    // The text is on the disc exactly when the switch came first, and the warning below appears
    // exactly when it did not.
    EXPECT_EQ(RecorderFile(recorder.path()).cdText.empty(), !atOnceBeforeMounting);
    EXPECT_EQ(log_.Contains("The CD-Text is not recorded: the session is recorded track at once, and only a session "
                            "recorded at once carries CD-Text: set WriteOption1 with KoDevSetSpeedAndMode before "
                            "KoVolMountDev"),
              !atOnceBeforeMounting)
        << log_.text();
  }
}

TEST_F(NamedCauses, CdTextGoesToTrackVolumesWithoutDataTracks) {
  const auto packs = NewStruct<koCdTextPacks>();
  ASSERT_OK(Call(KoCdTextGetFromGroup, TwoLanguageAlbum().get(), packs.get()));
  const Volume image(DataOptions(KO_FS_ISO9660));
  ASSERT_OK(image.AddFile(wave_));
  // The image serves as the data track for both orders tried below.
  ASSERT_OK(image.WriteImage(temp_ / "data.iso"));

  const Volume empty(OptionsFor(KO_FORMAT_TRACKS_CD));
  ASSERT_OK(empty.Call(KoVolAddCdTextFromPacks, packs.get()));
  // With the text in place first, it is the data track that is refused. The audio track after it
  // is still taken, so the refusal does not spoil the volume.
  EXPECT_EQ(empty.AddTrack(temp_ / "data.iso", KO_TRACK_MODE_MODE1), BadParameter);
  EXPECT_OK(empty.AddTrack(wave_, KO_TRACK_MODE_AUDIO));

  const Volume mixed(OptionsFor(KO_FORMAT_TRACKS_CD));
  // The other order: the data track is in the volume first, so now the text is refused, with a
  // result code of its own.
  ASSERT_OK(mixed.AddTrack(temp_ / "data.iso", KO_TRACK_MODE_MODE1));
  EXPECT_EQ(mixed.Call(KoVolAddCdTextFromPacks, packs.get()), UnsupportedMedium);
  // The two volumes here are refused for their format, before any track has been added.
  EXPECT_EQ(Volume(OptionsFor(KO_FORMAT_TRACKS)).Call(KoVolAddCdTextFromPacks, packs.get()), BadRequest);
  EXPECT_EQ(Volume(DataOptions()).Call(KoVolAddCdTextFromPacks, packs.get()), BadRequest);
}

TEST_F(NamedCauses, AVolumeIdentifierThatAFileSystemCutsIsWarnedOfAndReportedAsRecorded) {
  // The identifier goes into the options, so it is there from the volume's creation and needs no
  // later SetAttribute.
  koVolOptions options = DataOptions(KO_FS_ISO9660 | KO_FS_JOLIET);
  CopyText(options.For.Data.VolumeId, "my photos/2026?");
  const Volume volume(options);
  auto info = Sized<koVolumeInfo>();
  ASSERT_OK(volume.Call(KoVolGetVolumeInfo, &info));
  // Compares the whole log, which also fixes the order, Joliet before ISO 9660, and shows that
  // creating and querying the volume warn once for each file system. Joliet drops the slash and
  // the question mark, ISO 9660 the space as well.
  EXPECT_EQ(
      log_.text(),
      "Joliet records the volume identifier \"my photos/2026?\" as \"my photos2026\", which is as much of it as "
      "its rules allow.\nISO 9660 records the volume identifier \"my photos/2026?\" as \"myphotos2026\", which is "
      "as much of it as its rules allow.\n");
  EXPECT_STREQ(info.VolumeId, "my photos2026");

  log_.Clear();
  // Without Joliet the reported identifier is the ISO 9660 form. It is set as an attribute this
  // time, so that way has to warn too.
  const Volume isoOnly(DataOptions(KO_FS_ISO9660));
  auto id = Sized<koVolumeAttr>();
  CopyText(id.VolumeId, "my photos/2026?");
  ASSERT_OK(isoOnly.SetAttribute(KO_ATTR_VOLUME_ID, &id));
  ASSERT_OK(isoOnly.Call(KoVolGetVolumeInfo, &info));
  EXPECT_TRUE(log_.Contains("ISO 9660 records the volume identifier \"my photos/2026?\" as \"myphotos2026\""));
  EXPECT_STREQ(info.VolumeId, "myphotos2026");

  log_.Clear();
  // This one fits the rules as it stands, so the log has to stay empty.
  CopyText(id.VolumeId, "PHOTOS_2026");
  ASSERT_OK(isoOnly.SetAttribute(KO_ATTR_VOLUME_ID, &id));
  EXPECT_TRUE(log_.empty()) << log_.text();
}

}  // namespace
}  // namespace ko::test
