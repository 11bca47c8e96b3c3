// What a host is told when a call fails for a reason of its own making, or of the disc's.
#include <functional>

#include "base/endian.h"
#include "support/cd_audio_wave.h"
#include "support/cd_text_samples.h"
#include "support/host.h"
#include "support/join_bytes.h"
#include "support/message_log.h"
#include "support/recorder.h"
#include "support/recorder_file.h"
#include "support/temp_dir.h"

namespace ko::test {
namespace {

using enum ResultCode;

// Holds the source files that the tests share and the two steps they repeat: recording an audio
// disc and asking for the parameters of a track file.
class FailureMessages : public testing::Test {
 protected:
  // An audio CD on an image recorder, closed as asked.
  void RecordAudio(const Recorder& recorder, koLiaLoaType closing) const {
    const Volume volume(OptionsFor(KO_FORMAT_TRACKS_CD));
    // The ASSERT macros return from this void function alone, so a failure here marks the test as
    // failed but the caller goes on.
    ASSERT_OK(volume.AddTrack(wave_, KO_TRACK_MODE_AUDIO));
    ASSERT_OK(volume.Mount(recorder));
    ASSERT_OK(volume.Write(closing));
  }

  static ResultCode DetermineTrackParam(const std::string& path, uint32_t mode) {
    // The initializer leaves the fields it does not name at zero, so the call starts from nothing
    // but the structure's length and the mode.
    koTrackParam param{.StructLength = sizeof(param), .TrackMode = mode};
    return Call(KoVolDetermineTrackParam, Marked(path).c_str(), &param);
  }

  TempDir temp_;
  // Both paths come from writing into temp_, so temp_ has to be declared before them: members are
  // initialised in the order of their declaration.
  const std::string file_ = temp_.Write("a.txt", "alpha");
  // 300 sectors of CD audio, at 75 to the second, make four seconds.
  const std::string wave_ = temp_.Write("track.wav", CdAudioWave(300));
};

TEST_F(FailureMessages, NameTheirCause) {
  Recorder closedAudio;
  RecordAudio(closedAudio, KO_CLOSE_DISC);
  Recorder openAudio;
  // Closing only the session gives a second disc beside the fully closed one. The closed disc
  // serves the case of a further session, this one the cue sheet and the copy.
  RecordAudio(openAudio, KO_CLOSE_SESSION);
  // The recorder lets go of its image before RecorderFile reads it from disk. It is opened again
  // below because the copy case needs a live handle.
  openAudio.Close();
  // The cases below use both results of this step: the returned path of the cue sheet, and the
  // sectors in audio.bin beside it.
  const std::string cueSheet = RecorderFile(openAudio.path()).WriteBinCue(temp_ / "audio");
  ASSERT_EQ(openAudio.Reopen(), KO_OK);

  const Volume tree(DataOptions());
  // The folder docs\sub really exists, so the paths written as "docs/sub" fail for their separator
  // and not for a missing folder.
  ASSERT_OK(tree.CreateDir("docs"));
  ASSERT_OK(tree.CreateDir("sub", "docs"));
  // 2,000,000 bytes fill 977 sectors of 2048 bytes, well over the 300 that the small medium is
  // given.
  const std::string big = temp_.Write("big", RandomBytes(2'000'000));

  const struct {
    const char* what;
    // The calls are stored and not run while the table is built, so that each runs under a log of
    // its own. They capture by reference, so the recorders, the volume and the paths must outlive
    // the loop.
    std::function<ResultCode()> call;
    ResultCode result;
    // A part of the expected text is enough, which leaves out what varies from run to run, such as
    // the temporary folder.
    const char* message;
  } cases[] = {
      {"a file into a folder that is not there", [&] { return tree.AddFile(file_, "nothere"); }, ObjectNotFound,
       "The volume has no folder \"nothere\"."},
      {"a path written with \"/\"", [&] { return tree.AddFile(file_, "docs/sub"); }, ObjectNotFound,
       "The volume has nothing at \"docs/sub\": the names in a path inside a volume are separated by \"\\\", not by "
       "\"/\"."},
      {"a new folder there", [&] { return tree.CreateDir("new", "docs/sub"); }, ObjectNotFound,
       "are separated by \"\\\""},
      {"the information of an object there",
       [&] {
         auto info = Sized<koObjectInfo>();
         return tree.Call(KoVolGetObjectInfo, "docs/sub", &info);
       },
       ObjectNotFound, "nothing at \"docs/sub\""},
      {"an image larger than its medium",
       [&] {
         const Volume volume(DataOptions());
         // KO_TRY hands a failure of the preparation back as the result of the case, where it
         // shows up as a wrong result code.
         KO_TRY(volume.AddFile(big));
         return volume.WriteImage(temp_ / "small.iso", ImageOptions(KO_MEDIUM_DVD_PLUS_R, 300));
       },
       NoSpace, "sectors, but the medium has room for only 300"},
      {"verification of a medium that cannot be read back",
       [&] {
         const Recorder recorder;
         const Volume volume(DataOptions());
         KO_TRY(volume.AddFile(file_));
         KO_TRY(volume.Mount(recorder));
         // The result is a failure although the recording itself went through, and the message has
         // to tell the host both.
         return volume.WriteAndVerify();
       },
       BadRequest, "The recording is complete, but it was not verified: track 1 cannot be read back from this medium"},
      {"a further session on a closed disc",
       [&] { return Volume(OptionsFor(KO_FORMAT_SESSION_CD)).Mount(closedAudio); }, MediumState,
       "The disc is closed, so nothing more can be recorded on it"},
      {"a session taken over without a disc", [&] { return Volume(OptionsFor(KO_FORMAT_SESSION_CD)).AddSession(); },
       NotMounted, "No disc is mounted on the volume, so there is no session to take over"},
      {"a cue sheet as a data track", [&] { return DetermineTrackParam(cueSheet, KO_TRACK_MODE_UNKNOWN); }, BadFile,
       "audio.cue\" is not recognised as the image of one data track (any mode)"},
      {"an audio CD's sectors as a data track", [&] { return DetermineTrackParam(temp_ / "audio.bin", 0); }, BadFile,
       "audio.bin\" is not recognised as the image of one data track"},
      {"a data image as Mode 2",
       [&] { return DetermineTrackParam(temp_.Write("zeros.iso", ByteVector(100 * 2048)), KO_TRACK_MODE_MODE2); },
       BadFile, "(Mode 2): it holds no known file system or track container"},
      {"an audio CD's sectors as audio", [&] { return DetermineTrackParam(temp_ / "audio.bin", KO_TRACK_MODE_AUDIO); },
       BadFile, "audio.bin\" is neither a WAVE nor an AIFF file"},
      {"a copy from an image recorder",
       [&] {
         const Recorder target;
         const Volume volume(OptionsFor(KO_FORMAT_TRACKS_CD));
         KO_TRY(volume.Mount(target));
         const auto param = Sized<koCopyParam>();
         return volume.Call(KoVolWriteDiscToDisc, openAudio.handle(), &param);
       },
       BadRequest, "Track 1 of the source disc cannot be copied: its device does not read tracks for a copy"},
  };
  for (const auto& [what, call, result, message] : cases) {
    // A new log for each case, in place before the call, keeps the messages of one case out of the
    // next.
    const MessageLog log;
    EXPECT_EQ(call(), result) << what;
    EXPECT_TRUE(log.Contains(message)) << what;
    // Exactly one message: the preparing steps inside a case must be silent too, and a failure
    // must not be reported a second time on its way up.
    EXPECT_EQ(log.messages().size(), 1U) << what << ": " << log.text();
  }

  // Deleting what is not there is no failure, and says nothing.
  const MessageLog log;
  EXPECT_OK(tree.Call(KoVolDeleteFile, "nothere"));
  EXPECT_TRUE(log.empty()) << log.text();
}

TEST_F(FailureMessages, AreThoseThatTheHeadersDescribe) {
  MessageLog log;
  const Volume data(DataOptions());
  ASSERT_OK(data.AddFile(file_));
  // The missing part is the folder, not the image, and the result is still FileNotFound.
  EXPECT_EQ(data.WriteImage(temp_ / "no such folder/disc.iso"), FileNotFound);
  EXPECT_TRUE(log.Contains("Cannot create the file")) << log.text();

  // Neither form of the track parameters takes an MP3 file.
  const std::string mp3 = temp_.Write(
      "song.mp3", Join({TextBytes("ID3\x04"), ByteVector(6), TextBytes("\xFF\xFB\x90\x64"), ByteVector(4000)}));
  koTrackParam present{.StructLength = sizeof(present), .TrackMode = KO_TRACK_MODE_AUDIO};
  EXPECT_EQ(Call(KoVolDetermineTrackParam, Marked(mp3).c_str(), &present), BadFile);
  // The older structure goes through the same parameter by a cast, with its own size in
  // StructLength. Both forms have to give the same result.
  koTrackParamV1 older{.StructLength = sizeof(older), .TrackMode = KO_TRACK_MODE_AUDIO};
  EXPECT_EQ(Call(KoVolDetermineTrackParam, Marked(mp3).c_str(), reinterpret_cast<koTrackParam*>(&older)), BadFile);
  EXPECT_TRUE(log.Contains("song.mp3\" is neither a WAVE nor an AIFF file"));

  // An image recorder keeps the CD-Text that it records, but gives none of it as an item of the disc.
  Recorder recorder;
  const Volume album(OptionsFor(KO_FORMAT_TRACKS_CD));
  for (int track = 0; track < 5; ++track) ASSERT_OK(album.AddTrack(wave_, KO_TRACK_MODE_AUDIO));
  // This has to come before Mount, which takes a copy of the recorder's switches. Set later, it
  // would leave the session track at once and without CD-Text.
  ASSERT_OK(RecordSessionAtOnce(recorder.handle()));
  ASSERT_OK(album.Mount(recorder));
  ASSERT_OK(album.AddCdText(*TwoLanguageAlbum()));
  ASSERT_OK(album.Write());
  recorder.Close();
  // Shows that the text did reach the image, so the refusal below concerns the request and not an
  // empty disc.
  EXPECT_FALSE(RecorderFile(recorder.path()).cdText.empty());
  ASSERT_EQ(recorder.Reopen(), KO_OK);

  const auto cdText = NewStruct<koCdTextPacks>();
  koSpecialInfo special{sizeof(special), KO_INFO_CD_TEXT, 0, 0, cdText.get()};
  EXPECT_EQ(Call(KoDevGetSpecialInfo, recorder.handle(), &special), BadRequest);
  auto catalog = Sized<koCodeInfo>();
  // Assigning the whole structure resets every field, so nothing of the request before is carried
  // into this one.
  special = {sizeof(special), KO_INFO_CATALOG, 0, 0, &catalog};
  EXPECT_OK(Call(KoDevGetSpecialInfo, recorder.handle(), &special));
  auto atip = Sized<koAtipInfo>();
  special = {sizeof(special), KO_INFO_ATIP, 0, 0, &atip};
  EXPECT_EQ(Call(KoDevGetSpecialInfo, recorder.handle(), &special), BadRequest);

  // The answers that the guide names as coming without a message.
  log.Clear();
  auto volumeInfo = Sized<koVolumeInfo>();
  EXPECT_EQ(Call(KoDevGetVolumeInfo, recorder.handle(), &volumeInfo), UnsupportedMedium);
  koImageOptions options = ImageOptions();
  // Only the block size is spoiled. The other options stay as ImageOptions gives them, so the
  // refusal can be put down to the zero.
  options.BlockSize = 0;
  EXPECT_EQ(data.WriteImage(temp_ / "disc.iso", options), BadParameter);
  EXPECT_TRUE(log.empty()) << log.text();
}

}  // namespace
}  // namespace ko::test
