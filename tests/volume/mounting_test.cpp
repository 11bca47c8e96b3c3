// Which discs and images a data volume takes, and what stays mounted afterwards.
#include <gtest/gtest.h>

#include "support/host.h"
#include "support/message_log.h"
#include "support/recorder.h"
#include "support/temp_dir.h"

namespace ko::test {
namespace {

using enum ResultCode;

class Mounting : public testing::Test {
 protected:
  // Makes a disc with one more recorded session, by a volume of its own that is gone on return.
  // The assertions end this helper, not the test that calls it.
  void Record(const Recorder& disc, koLiaLoaType closing, uint32_t dataMode = 0) const {
    koVolOptions options = DataOptions();
    options.For.Data.DataMode = dataMode;
    const Volume volume(options);
    ASSERT_OK(volume.AddFile(file_));
    ASSERT_OK(volume.Mount(disc));
    ASSERT_OK(volume.Write(closing));
  }

  // Asks for the used space just for its result code: anything other than NotMounted, another
  // error included, counts as mounted.
  static bool IsMounted(const Volume& volume) { return volume.Call(KoVolGetUsedSpace) != NotMounted; }

  TempDir temp_;
  // Written through temp_, which must be declared before it.
  const std::string file_ = temp_.Write("file", RandomBytes(5000));
  MessageLog log_;
};

TEST_F(Mounting, ARefusedDiscDoesNotStayMounted) {
  const Recorder dvd(KO_MEDIUM_DVD_PLUS_R);
  const Recorder blank;
  const Recorder closed;
  // This disc differs from the closed one in that its session was left unfinished, which is why
  // its refusal has a result and a message of its own.
  const Recorder leftOpen;
  const Recorder oneSession;
  Record(closed, KO_CLOSE_DISC);
  Record(leftOpen, KO_CLOSE_NOTHING);
  Record(oneSession, KO_CLOSE_SESSION);
  koVolOptions fourteenthSession = OptionsFor(KO_FORMAT_SESSION_CD);
  // The disc used with these options holds one session, so number 14 cannot be found.
  fourteenthSession.For.Session.ReferenceSession = 14;

  const struct {
    koVolOptions options;
    const Recorder& disc;
    ResultCode result;
    const char* message;
  } cases[] = {
      {DataOptions(KO_FS_UDF, KO_FORMAT_DATA_CD), dvd, WrongMedium, ""},
      {DataOptions(), closed, MediumState, ""},
      {DataOptions(), leftOpen, UnsupportedMedium, "has not been finalised"},
      {OptionsFor(KO_FORMAT_SESSION), blank, UnsupportedMedium, "no complete session"},
      {fourteenthSession, oneSession, BadRequest,
       "Bad request: Addressed session does not exist: session 14 is asked for "
       "(koSessionOptions::ReferenceSession), and the disc holds session 1 alone"},
  };
  for (const auto& refusal : cases) {
    const Volume volume(refusal.options);
    // The second attempt is the real check: had the refused disc stayed mounted, it would return
    // AlreadyMounted instead of the same refusal.
    for (int attempt = 0; attempt < 2; ++attempt) EXPECT_EQ(volume.Mount(refusal.disc), refusal.result);
    // An empty message means that just the result is checked.
    EXPECT_TRUE(log_.Contains(refusal.message) || *refusal.message == 0) << refusal.message;
  }
}

TEST_F(Mounting, ANewSessionLiesBehindTheRecordedOnesInTheirMode) {
  const Recorder disc;
  Record(disc, KO_CLOSE_SESSION, KO_TRACK_MODE_MODE2);
  // No mode is asked for this time. The second track must take over the XA mode of the first
  // session, and closing the disc leaves it no longer appendable.
  Record(disc, KO_CLOSE_DISC);
  const DevMedium& medium = disc.Medium();
  ASSERT_EQ(medium.info.lastTrack, 2);
  EXPECT_EQ(medium.tracks[2].session, 2);
  EXPECT_TRUE(IsXa(medium.tracks[2].mode));
  EXPECT_FALSE(medium.info.appendable);
}

TEST_F(Mounting, ARefusedImageOrLayoutLeavesTheDiscMounted) {
  const Recorder tiny(KO_MEDIUM_CD_R, 1000);
  const koImageOptions image = ImageOptions();
  const Volume volume(DataOptions());
  // 4 MiB are 2048 sectors of 2048 bytes, more than the 1000 of the disc. The used space checked
  // below exceeds 2048 because the file systems need room as well.
  ResizeFile(temp_ / "large", 4 << 20);
  ASSERT_OK(volume.AddFile(temp_ / "large"));
  ASSERT_OK(volume.Mount(tiny));
  EXPECT_EQ(volume.Mount(tiny), AlreadyMounted);
  EXPECT_EQ(volume.Call(KoVolGetUsedImageSpace, &image), AlreadyMounted);
  // A write that does not fit is refused with the disc still mounted. Deleting the file is
  // therefore enough for the next write to succeed without another Mount.
  EXPECT_EQ(volume.Write(), NoSpace);
  EXPECT_GT(volume.Get(KoVolGetUsedSpace), 2048U);
  ASSERT_OK(volume.Call(KoVolDeleteFile, "large"));
  ASSERT_OK(volume.Write(KO_CLOSE_NOTHING));

  const Recorder withSession;
  Record(withSession, KO_CLOSE_SESSION);
  const Volume session(OptionsFor(KO_FORMAT_SESSION));
  ASSERT_OK(session.Mount(withSession));
  EXPECT_EQ(session.Call(KoVolGetUsedImageSpace, &image), BadRequest);
  // AlreadyMounted proves that the refused image request has not taken the disc away.
  EXPECT_EQ(session.Mount(withSession), AlreadyMounted);
}

TEST_F(Mounting, AnImageNeedsAMediumOfTheFormatAndRoomOnIt) {
  const Volume volume(DataOptions(KO_FS_ISO9660, KO_FORMAT_DATA_CD));
  ASSERT_OK(volume.AddFile(file_));
  // Without a medium in the options the default is used, and that is not one a CD format accepts.
  EXPECT_EQ(volume.WriteImage(temp_ / "image"), WrongMedium);
  EXPECT_EQ(volume.WriteImage(temp_ / "image", ImageOptions(KO_MEDIUM_CD_R, 10)), NoSpace);
  // Neither refusal may leave the image mounted, or the good attempt that follows would be refused
  // as well.
  EXPECT_FALSE(IsMounted(volume));
  EXPECT_OK(volume.WriteImage(temp_ / "image", ImageOptions(KO_MEDIUM_CD_R)));
}

TEST_F(Mounting, AFormatThatMakesNoImagesSaysSoEvenWithNothingToWrite) {
  const koImageOptions image = ImageOptions(KO_MEDIUM_CD_R);
  for (const uint32_t format : {KO_FORMAT_VCD_20, KO_FORMAT_SVCD_RAW, KO_FORMAT_TRACKS_CD, KO_FORMAT_TRACKS}) {
    SCOPED_TRACE(format);
    const Volume volume(OptionsFor(format));
    EXPECT_EQ(volume.Call(KoVolGetUsedImageSpace, &image), BadRequest);
    EXPECT_EQ(volume.WriteImage(temp_ / "image", image), BadRequest);
    // The whole log is compared, so each of the two calls must give this one message and no
    // complaint about the empty volume.
    EXPECT_EQ(log_.text(),
              "Bad request: ISO images are not supported for this type of volume\n"
              "Bad request: ISO images are not supported for this type of volume\n");
    EXPECT_FALSE(FileExists(temp_ / "image"));
    // Cleared because the comparison is exact and the next format starts from an empty log.
    log_.Clear();
  }
}

TEST_F(Mounting, AFormatRefusesWhatItDoesNotOffer) {
  const Volume stub(OptionsFor(KO_FORMAT_STUB_DVD));
  EXPECT_EQ(stub.WriteImage(temp_ / "image"), BadRequest);
  EXPECT_TRUE(log_.Contains("Bad request: KoVolWriteToImage not allowed for this format"));
  // The stub takes no files either, so it refuses a source as well as an image.
  EXPECT_EQ(stub.AddFile(file_), BadRequest);

  const auto track = Sized<koTrackParam>();
  EXPECT_EQ(Volume(DataOptions()).Call(KoVolAddTrack, 1, Marked(file_).c_str(), &track), BadRequest);
  EXPECT_TRUE(log_.Contains("KoVolAddTrack not allowed"));
}

// Such a medium is written once at any address. A recording writes volumes in tracks or in place, and the image
// recorder does not record a BD-R in random recording mode at all.
TEST_F(Mounting, AMediumWrittenOnceAtAnyAddressIsRefusedByName) {
  const std::string dvdRam = "Recording a volume on write-once DVD-RAM is not supported";
  // BD-R appears with two results. For a data volume the refusal is that the recorder cannot
  // record on it, CannotRecord; for the raw video format the medium itself is wrong, WrongMedium.
  const struct {
    uint32_t medium;
    koVolOptions options;
    ResultCode result;
    std::string message;
  } cases[] = {
      {KO_MEDIUM_DVD_RAM_WRITE_ONCE, DataOptions(), WrongMedium, dvdRam},
      {KO_MEDIUM_DVD_RAM_WRITE_ONCE, OptionsFor(KO_FORMAT_TRACKS), WrongMedium, dvdRam},
      {KO_MEDIUM_DVD_RAM_WRITE_ONCE, OptionsFor(KO_FORMAT_DVD_VIDEO_RAW), WrongMedium, dvdRam},
      {KO_MEDIUM_DVD_RAM_WRITE_ONCE, OptionsFor(KO_FORMAT_SESSION), WrongMedium,
       "Multi-session recording not applicable for this type of media"},
      {KO_MEDIUM_BD_R_RANDOM, DataOptions(), CannotRecord,
       "The recorder cannot record on BD-R in random recording mode"},
      {KO_MEDIUM_BD_R_RANDOM, OptionsFor(KO_FORMAT_DVD_VIDEO_RAW), WrongMedium,
       "Recording a volume on BD-R in random recording mode is not supported"},
  };
  for (const auto& refusal : cases) {
    SCOPED_TRACE(refusal.message);
    const Recorder disc(refusal.medium);
    const Volume volume(refusal.options);
    // Emptied after the disc and the volume exist, so that the count below covers Mount alone: one
    // refusal, one message, with no follow-up errors.
    log_.Clear();
    EXPECT_EQ(volume.Mount(disc), refusal.result);
    EXPECT_TRUE(log_.Contains(refusal.message));
    EXPECT_EQ(log_.messages().size(), 1U) << log_.text();
  }
}

}  // namespace
}  // namespace ko::test
