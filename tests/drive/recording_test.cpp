// Recording in a drive through the exported functions, with the image recorder as the measure.
#include "support/recording.h"
#include "drive/drive_fixture.h"

namespace ko::test {
namespace {

// Gives a simulated drive and an image recorder the same work and compares the results, or
// inspects the simulated disc directly. The tests share the fixture's `drive` and `log`: a disc is
// inserted, a handle opened, a session recorded through the support helpers, and then `drive.disc`
// shows what really arrived. Later tests arm failed commands, swap discs or switch on simulation
// before recording, and check both the result code and that the disc was left as it should be.
// Handle settings such as simulation or formatting stay in force until they are set again, so the
// order of calls within a test matters.
constexpr uint32_t kAllFileSystems = KO_FS_ISO9660 | KO_FS_JOLIET | KO_FS_UDF;

// Adds the comparison of a drive's disc with a recorder's image to the drive fixture. It reads the
// simulated disc through `drive.disc`, so the handle passed in must belong to the disc that is
// inserted at that moment.
class Recording : public DriveTest {
 protected:
  // Of a disc that is written in place, the first `inPlace` sectors count.
  void ExpectSameDisc(const OpenDrive& device, const Recorder& recorder, uint32_t inPlace = 1000) {
    // The description is taken through the same exported calls on both sides, while the sectors
    // further down are read from the simulated disc and the image file, past the code under test.
    const koDiscInfo ours = DiscInfo(device.handle());
    const koDiscInfo theirs = DiscInfo(recorder.handle());
    const auto summary = [](const koDiscInfo& disc) {
      return std::tuple(disc.MediaType, disc.SessionKind, disc.FirstTrack, disc.LastTrack, disc.Sessions,
                        disc.OpenSession, disc.FileSystems, disc.MediumState);
    };
    // A fatal assertion in a helper leaves only the helper. The calling test goes on, but the
    // track comparison, which would add nothing but follow-up failures, is skipped.
    ASSERT_EQ(summary(ours), summary(theirs));

    const RecorderFile file(recorder.path());
    for (const RecorderFile::Track& track : file.tracks) {
      SCOPED_TRACE(track.number);
      // Control and block count are compared on CDs only. For other discs both sides put 0 in
      // their place, so the tuples keep one shape and these fields cannot differ.
      const auto place = [&](KoDevHandle* handle) {
        const koTrackInfo info = TrackInfo(handle, track.number);
        return std::tuple(info.TrackMode, info.SessionNo, info.StartBlock, drive.disc->IsCd() ? info.Control : 0,
                          drive.disc->IsCd() ? info.Blocks : 0);
      };
      EXPECT_EQ(place(device.handle()), place(recorder.handle()));
      // A disc written in place is compared over a fixed number of sectors, 1000 unless the caller
      // says otherwise, instead of the track size that the image reports.
      const uint32_t count = drive.disc->IsInPlace() ? inPlace : track.size;
      EXPECT_TRUE(drive.disc->Read(track.start, count) == file.Read(track, 0, count));
    }
  }
};

// One row of the medium table. `kind` picks the simulated disc and `mediaType` the recorder's
// medium, so the two must name the same sort of disc or the comparison fails at the media type.
struct MediumCase {
  const char* name;
  DiscKind kind;
  uint32_t mediaType;
};

class EveryMedium : public Recording, public testing::WithParamInterface<MediumCase> {
 protected:
  // The disc goes in before the test body runs, so the handle that each test opens first already
  // finds the medium of its parameter.
  EveryMedium() { drive.Insert(SimulatedDisc(GetParam().kind)); }
};

TEST_P(EveryMedium, TakesTwoSessionsAsTheImageRecorderDoes) {
  const OpenDrive device;
  const Recorder recorder(GetParam().mediaType, 200'000);
  ASSERT_OK(RecordFirstSession(device.handle())) << log.text();
  // The recorder's calls pass false for verification. The image is the reference here, and reading
  // back is exercised on the drive's side.
  ASSERT_OK(RecordFirstSession(recorder.handle(), KO_CLOSE_SESSION, false));
  // Comparing after each session, not just at the end, also covers the state in between, in which
  // the disc must still be open for another session.
  ExpectSameDisc(device, recorder);

  ASSERT_OK(RecordSecondSession(device.handle())) << log.text();
  ASSERT_OK(RecordSecondSession(recorder.handle(), KO_CLOSE_DISC, false));
  ExpectSameDisc(device, recorder);
  EXPECT_FALSE(drive.trayLocked);
  // Success alone is not enough: a warning logged during either session fails the test too, and
  // its text is printed.
  for (const MessageLog::Message& message : log.messages()) EXPECT_EQ(message.severity, KO_MSG_INFO) << message.text;
}

TEST_P(EveryMedium, TakesUdfAndGivesItBack) {
  const OpenDrive device;
  ASSERT_OK(RecordFirstSession(device.handle(), KO_CLOSE_SESSION, true, kAllFileSystems)) << log.text();
  ASSERT_OK(RecordSecondSession(device.handle())) << log.text();
  auto volume = Sized<koVolumeInfo>();
  ASSERT_OK(device.Call(KoDevGetVolumeInfo, &volume));
  // Asked after the second session, so a file system that was recorded first but not carried on by
  // the second would be missing here.
  EXPECT_EQ(volume.FileSystems, kAllFileSystems);
  EXPECT_STREQ(volume.VolumeId, "TEST");
}

// The empty prefix keeps the test names short, and the lambda appends the row's name, as in
// TakesUdfAndGivesItBack/CdR. GoogleTest therefore needs names that are unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(, EveryMedium,
                         testing::Values(MediumCase{"CdR", DiscKind::CdR, KO_MEDIUM_CD_R},
                                         MediumCase{"CdRw", DiscKind::CdRw, KO_MEDIUM_CD_RW},
                                         MediumCase{"DvdR", DiscKind::DvdR, KO_MEDIUM_DVD_R},
                                         MediumCase{"DvdPlusR", DiscKind::DvdPlusR, KO_MEDIUM_DVD_PLUS_R},
                                         MediumCase{"DvdPlusRDl", DiscKind::DvdPlusRDl, KO_MEDIUM_DVD_PLUS_R_DL},
                                         MediumCase{"DvdPlusRw", DiscKind::DvdPlusRw, KO_MEDIUM_DVD_PLUS_RW},
                                         MediumCase{"DvdRam", DiscKind::DvdRam, KO_MEDIUM_DVD_RAM},
                                         MediumCase{"BdR", DiscKind::BdR, KO_MEDIUM_BD_R},
                                         MediumCase{"BdRe", DiscKind::BdRe, KO_MEDIUM_BD_RE}),
                         [](const auto& info) { return info.param.name; });

TEST_F(Recording, WholeDiscsAndSessionsGoAtOnce) {
  for (const auto& [kind, mediaType] : {std::pair{DiscKind::CdR, KO_MEDIUM_CD_R}, {DiscKind::DvdR, KO_MEDIUM_DVD_R}}) {
    drive.Insert(SimulatedDisc(kind));
    const OpenDrive device;
    const Recorder recorder(mediaType, 200'000);
    // Both targets run through the same steps, and only the drive verifies. The DVD-R is closed as
    // a disc with its first session, while the CD-R stays open for a second one and is closed by
    // that.
    for (KoDevHandle* handle : {device.handle(), recorder.handle()}) {
      const bool verify = handle == device.handle();
      ASSERT_OK(RecordSessionAtOnce(handle));
      ASSERT_OK(RecordFirstSession(handle, kind == DiscKind::CdR ? KO_CLOSE_SESSION : KO_CLOSE_DISC, verify))
          << log.text();
      if (kind == DiscKind::CdR) {
        ASSERT_OK(RecordSecondSession(handle, KO_CLOSE_DISC, verify)) << log.text();
      }
    }
    ExpectSameDisc(device, recorder);
    // ExpectSameDisc does not look at the way a track was written, so a recording that fell back
    // to packets would pass it. This check would notice.
    EXPECT_FALSE(drive.disc->tracks.back().packets);
  }
}

// Runs the album in both ways of recording, since they differ in what reaches the disc: texts and
// the extra index point are expected only from the recording at once.
TEST_F(Recording, AnAudioCdKeepsItsCodesGapsAndTexts) {
  for (const bool atOnce : {true, false}) {
    drive.Insert(SimulatedDisc(DiscKind::CdR));
    const OpenDrive device;
    const Recorder recorder;
    ASSERT_OK(RecordAlbum(device.handle(), atOnce)) << log.text();
    ASSERT_OK(RecordAlbum(recorder.handle(), atOnce));
    ExpectSameDisc(device, recorder);

    const RecorderFile file(recorder.path());
    EXPECT_EQ(drive.disc->catalogNumber, kCatalog);
    EXPECT_EQ(drive.disc->cdText, file.cdText);
    // The texts are empty exactly when the album was not recorded at once. The comparison with the
    // file above would also hold if both were empty by mistake.
    EXPECT_EQ(drive.disc->cdText.empty(), !atOnce);
    EXPECT_EQ(drive.disc->tracks[3].isrc, "DEORV2400004");
    // The bool serves as a count: one index point when recorded at once, none otherwise. The
    // vector counts from zero, so tracks[3] is the fourth track.
    EXPECT_EQ(drive.disc->tracks[3].indexPoints.size(), atOnce);
  }
}

TEST_F(Recording, AVideoCdIsTheImageRecordersToo) {
  for (const bool atOnce : {false, true}) {
    drive.Insert(SimulatedDisc(DiscKind::CdR));
    const OpenDrive device;
    const Recorder recorder;
    ASSERT_OK(RecordVideoCd(device.handle(), atOnce, true)) << log.text();
    ASSERT_OK(RecordVideoCd(recorder.handle(), atOnce, false));
    ExpectSameDisc(device, recorder);
    EXPECT_EQ(drive.disc->tracks.size(), 3U);
  }
}

TEST_F(Recording, MixedModesFollowOneAnotherInEitherWayOfRecording) {
  using enum SectorMode;
  ByteVector xa = RandomBytes(300 * kMode2SectorSize);
  // The last four bytes of a sector are the drive's to make.
  for (size_t end = kMode2SectorSize; end <= xa.size(); end += kMode2SectorSize) std::fill_n(&xa[end - 4], 4, 0);
  for (const RecordingMode mode : {RecordingMode::TrackAtOnce, RecordingMode::SessionAtOnce}) {
    drive.Insert(SimulatedDisc(DiscKind::CdR));
    const OpenDrive device;
    const Recorder recorder;
    // Works on the device objects beneath the handles, because the session is put together here
    // track by track instead of coming from a volume.
    for (DevObject* target : {&DeviceOf(device.handle()), &recorder.device()}) {
      // Built anew for each target, so nothing that one recording leaves in the session can reach
      // the other. The last track asks for 320 sectors though its data holds 300, and both targets
      // must deal with the difference alike.
      auto session =
          SessionOf({TrackOf(Xa, 300), TrackOf(Audio, kSongSectors), TrackOf(Xa, 320)}, CloseType::Disc, mode);
      ASSERT_OK(RecordSession(*target, session, {xa, Song(1), xa})) << log.text();
    }
    ExpectSameDisc(device, recorder);
    // The session format is not part of ExpectSameDisc and has to be checked on the simulated disc
    // itself.
    EXPECT_EQ(drive.disc->sessionFormat, 0x20);
  }
}

TEST_F(Recording, DiscsAreFormattedOnRequest) {
  // Each row gives the disc, the value for WriteOption7, the kind it must have after formatting
  // and whether spare areas are expected. BD-RE appears twice: with 0 it gets spare areas, with 1
  // it does not.
  for (const auto& [kind, withoutSpares, becomes, hasSpares] :
       {std::tuple{DiscKind::DvdRw, 0U, DiscKind::DvdRwOverwrite, false},
        {DiscKind::BdR, 0U, DiscKind::BdR, true},
        {DiscKind::BdRe, 0U, DiscKind::BdRe, true},
        {DiscKind::BdRe, 1U, DiscKind::BdRe, false}}) {
    SCOPED_TRACE(Raw(kind));
    drive.Insert(SimulatedDisc(kind));
    const OpenDrive device;
    ASSERT_OK(SetMode(device.handle(), {.FormatDisc = 1, .WriteOption7 = withoutSpares}));
    ASSERT_OK(RecordFirstSession(device.handle())) << log.text();
    EXPECT_EQ(drive.disc->kind, becomes);
    EXPECT_EQ(drive.disc->spareAreas, hasSpares);
    // Default settings take back the format request, so the second session is an ordinary one and
    // shows that the formatted disc can be continued.
    ASSERT_OK(SetMode(device.handle(), {}));
    EXPECT_OK(RecordSecondSession(device.handle())) << log.text();
  }
}

TEST_F(Recording, AUsedDvdRwIsFormattedForANewVolumeButNotUnderASessionThatGoesOn) {
  drive.Insert(SimulatedDisc(DiscKind::DvdRw));
  const OpenDrive device;
  ASSERT_OK(RecordFirstSession(device.handle()));
  // A copy of the whole disc, not a reference. It is the measure for the sectors below and is
  // later inserted again as a used disc that has not yet seen the second session.
  const SimulatedDisc used = *drive.disc;
  ASSERT_OK(SetMode(device.handle(), {.FormatDisc = 1}));

  // The format request is still set, but this session continues the volume on the disc. Formatting
  // now would destroy the first session, so the kind and the first track must stay as they were.
  ASSERT_OK(RecordSecondSession(device.handle(), KO_CLOSE_DISC, /*verify=*/false)) << log.text();
  EXPECT_EQ(drive.disc->kind, DiscKind::DvdRw);
  EXPECT_TRUE(drive.disc->Read(0, used.tracks[0].size) == used.Read(0, used.tracks[0].size));

  drive.Insert(used);
  // A first session starts a new volume, so now the request takes effect. The sectors match the
  // earlier copy because the same session is recorded again from sector 0.
  ASSERT_OK(RecordFirstSession(device.handle(), KO_CLOSE_DISC, /*verify=*/false)) << log.text();
  EXPECT_EQ(drive.disc->kind, DiscKind::DvdRwOverwrite);
  EXPECT_TRUE(drive.disc->Read(0, used.tracks[0].size) == used.Read(0, used.tracks[0].size));
}

TEST_F(Recording, AFileIsRecordedDirectlyBehindAReservedTrack) {
  const ByteVector contents = RandomBytes(352 * kDataSectorSize);
  for (const DiscKind kind : {DiscKind::CdR, DiscKind::DvdR, DiscKind::DvdPlusR, DiscKind::BdR, DiscKind::DvdPlusRw}) {
    SCOPED_TRACE(Raw(kind));
    drive.Insert(SimulatedDisc(kind));
    const OpenDrive device;
    const Volume volume = FirstSession(kAllFileSystems);
    ASSERT_OK(volume.Mount(device));
    const koDirectRecParam param{sizeof(param), KO_FILE_DATA, kMiB, 0};
    // Ties the handle to KoVolDirectRecEnd, so the direct recording is ended even if an assertion
    // leaves the test early.
    HostHandle<KoRecHandle, KoVolDirectRecEnd> file(volume.Get(KoVolDirectRecBegin, &param));
    ASSERT_OK(file.Call(KoVolDirectRecWrite, contents.data(), 352)) << log.text();
    // The start of the file must be fetched while the handle is open. It is needed at the end, to
    // find the contents on the disc without going through a file system.
    auto info = Sized<koDirectRecInfo>();
    ASSERT_OK(file.Call(KoVolDirectRecInfo, &info));
    file.Close();

    const koAddObject name{.StructLength = sizeof(name), .pName = "film.bin"};
    // The data is on the disc before the file has a name. This call enters it into the volume, and
    // the write that follows records the file systems that refer to it.
    ASSERT_OK(volume.Call(KoVolAddDirectRecFileSub, &name, nullptr)) << log.text();
    ASSERT_OK(volume.Write()) << log.text();
    EXPECT_TRUE(drive.disc->Read(info.FileStart, 352) == contents);
    EXPECT_EQ(DiscInfo(device.handle()).FileSystems, kAllFileSystems);
    // Finalised is expected of the discs that are written in tracks, and not of the one written in
    // place.
    EXPECT_EQ(drive.disc->finalised, !drive.disc->IsInPlace());
  }
}

TEST_F(Recording, AReservedTrackIsFilledAtOnce) {
  const OpenDrive handle;
  DevObject& device = DeviceOf(handle.handle());
  ASSERT_OK(device.BeginWriteMode(nullptr));
  ASSERT_OK(device.IncOpenTrack(nullptr, kNextTrack));
  // Reserves 400 sectors without writing data. The track has to be opened first, and write mode
  // ended afterwards, before its state is asked for and the later calls are made.
  ASSERT_OK(device.IncFormat(nullptr, {FormatAction::ReserveTrack, SectorMode::Mode1, 400}));
  ASSERT_OK(device.EndWriteMode(nullptr));
  EXPECT_EQ(TrackInfo(handle.handle(), 1).TrackState, uint32_t{KO_TRACK_STATE_RESERVED});
  // The session cannot be closed around a reserved track that is still empty, so finalising must
  // fail and leave the track usable for the writes below.
  EXPECT_EQ(handle.Call(KoDevFinalise, KO_CLOSE_DISC), ResultCode::Write);

  const ByteVector data = RandomBytes(100 * kDataSectorSize);
  // 401 sectors are one more than the 400 reserved. The refusal must come before anything is
  // written, since the next call still expects to find the reservation. 100 sectors fit, and after
  // them the track takes no second filling.
  EXPECT_EQ(device.WriteTrack(nullptr, 1, ByteVector(401 * kDataSectorSize)), DevStatus::NoSpace);
  ASSERT_OK(device.WriteTrack(nullptr, 1, data));
  EXPECT_TRUE(drive.disc->Read(0, 100) == data);
  EXPECT_EQ(device.WriteTrack(nullptr, 1, data), DevStatus::BadParameter);
}

TEST_F(Recording, FinalisingClosesTheSessionOrTheDisc) {
  for (const DiscKind kind : {DiscKind::CdR, DiscKind::DvdR, DiscKind::DvdPlusR, DiscKind::BdR}) {
    for (const koLiaLoaType type : {KO_CLOSE_SESSION, KO_CLOSE_DISC}) {
      drive.Insert(SimulatedDisc(kind));
      const OpenDrive device;
      ASSERT_OK(RecordFirstSession(device.handle(), KO_CLOSE_NOTHING, false));
      // Closing nothing is a valid request that succeeds and leaves the session open, so the next
      // call still has something to close.
      ASSERT_OK(device.Call(KoDevFinalise, KO_CLOSE_NOTHING));
      EXPECT_TRUE(drive.disc->HasOpenSession());
      ASSERT_OK(device.Call(KoDevFinalise, type));
      EXPECT_FALSE(drive.disc->HasOpenSession());
      EXPECT_EQ(drive.disc->finalised, type == KO_CLOSE_DISC);
      // Finalising once more succeeds although no session is open, even when the disc itself has
      // been finalised.
      EXPECT_OK(device.Call(KoDevFinalise, KO_CLOSE_SESSION));
    }
  }
}

TEST_F(Recording, RewritableDiscsAreErasedAndTakeANewVolume) {
  for (const DiscKind kind : {DiscKind::CdRw, DiscKind::DvdRw, DiscKind::DvdPlusRw, DiscKind::BdRe}) {
    SCOPED_TRACE(Raw(kind));
    drive.Insert(SimulatedDisc(kind, kind == DiscKind::DvdPlusRw ? 2048 : 80'000));
    const OpenDrive device;
    const koEraseMode mode = kind == DiscKind::BdRe ? KO_ERASE_QUICK : KO_ERASE_FULL;
    ASSERT_OK(RecordFirstSession(device.handle(), KO_CLOSE_DISC, false));
    EXPECT_EQ(device.Call(KoDevErase, 5), ResultCode::BadParameter);
    // A simulation, which these discs have, erases nothing.
    if (IsOneOf(kind, DiscKind::CdRw, DiscKind::DvdRw)) {
      ASSERT_OK(SetMode(device.handle(), {.Simulate = 1}));
      // The refusal has to leave the disc alone: its file systems are still reported afterwards.
      // Simulation is then switched off, or the real erase below would be refused as well.
      EXPECT_EQ(device.Call(KoDevErase, mode), ResultCode::MediumState);
      EXPECT_NE(DiscInfo(device.handle()).FileSystems, 0U);
      ASSERT_OK(SetMode(device.handle(), {}));
    }
    ASSERT_OK(device.Call(KoDevErase, mode)) << log.text();
    EXPECT_EQ(DiscInfo(device.handle()).FileSystems, 0U);
    // Sectors may either be gone from the map or remain in it filled with zeros, so an empty map
    // passes too.
    for (const auto& [address, sector] : drive.disc->sectors) ASSERT_TRUE(IsAllZero(sector)) << address;
    EXPECT_OK(RecordFirstSession(device.handle()));
  }
  drive.Insert(SimulatedDisc(DiscKind::CdR));
  // The same invalid mode 5 gave BadParameter on rewritable discs. On a CD-R the answer is
  // MediumState, so the medium is judged before the mode.
  EXPECT_EQ(OpenDrive().Call(KoDevErase, 5), ResultCode::MediumState);
}

TEST_F(Recording, TheCompatibilityTestRecordsEmptyTracks) {
  const OpenDrive device;
  const koCheckData mixed{sizeof(mixed), KO_CHECK_MIXED};
  ASSERT_OK(device.Call(KoDevCheckCompatibility, &mixed)) << log.text();
  EXPECT_EQ(drive.disc->tracks.size(), 4U);
  // The first run left four tracks, so the disc is no longer blank and a second run must be
  // refused.
  EXPECT_EQ(device.Call(KoDevCheckCompatibility, &mixed), ResultCode::UnsupportedMedium);
}

// ---- Simulation and faults

TEST_F(Recording, ASimulationNeverWrites) {
  for (const DiscKind kind : {DiscKind::CdR, DiscKind::DvdR}) {
    for (const koLiaLoaType closing : {KO_CLOSE_SESSION, KO_CLOSE_DISC}) {
      drive.Insert(SimulatedDisc(kind));
      const OpenDrive device;
      ASSERT_OK(SetMode(device.handle(), {.Simulate = 1, .WriteOption1 = closing == KO_CLOSE_DISC}));
      // Verification is on by default, yet this must succeed: nothing was recorded, so there is
      // nothing that could be read back.
      EXPECT_OK(RecordFirstSession(device.handle(), closing)) << log.text();
      EXPECT_TRUE(drive.disc->sectors.empty() && drive.disc->tracks.empty());
    }
  }

  // Nor when the speed must be set again, because another handle has changed it.
  drive.Insert(SimulatedDisc(DiscKind::CdR));
  const OpenDrive device;
  const koSpeedAndModeV1 slow{sizeof(slow), 8, 1};
  const koSpeedAndModeV1 fast{sizeof(fast), 0, 1};
  // The older structure is passed through a cast, and its length field tells the callee which
  // layout it has.
  ASSERT_OK(device.Call(KoDevSetSpeedAndMode, reinterpret_cast<const koSpeedAndMode*>(&slow)));
  ASSERT_OK(OpenDrive().Call(KoDevSetSpeedAndMode, reinterpret_cast<const koSpeedAndMode*>(&fast)));
  const koCheckData check{sizeof(check), KO_CHECK_MIXED};
  EXPECT_OK(device.Call(KoDevCheckCompatibility, &check)) << log.text();
  // The other handle had set the speed to 0. Eight times the CD rate of 176.4 kB/s is 1411, so the
  // drive is back at this handle's speed, and the sectors show that simulation survived the
  // change.
  EXPECT_EQ(drive.writeSpeed, 1411U);
  EXPECT_TRUE(drive.disc->sectors.empty());

  // Nor in a drive that drops the bit, nor on a disc that has no test mode.
  drive.ignoresTestWrite = true;
  EXPECT_EQ(RecordFirstSession(device.handle()), ResultCode::BadRequest);
  EXPECT_TRUE(drive.disc->sectors.empty());
  for (const DiscKind kind : {DiscKind::DvdPlusR, DiscKind::DvdPlusRw}) {
    drive.Insert(SimulatedDisc(kind));
    // The handle keeps its simulation setting across discs. The refusal must come before
    // formatting as well, hence the check of `formatted`.
    EXPECT_EQ(RecordFirstSession(device.handle()), ResultCode::MediumState);
    EXPECT_TRUE(drive.disc->sectors.empty() && drive.disc->formatted == 0);
  }
}

TEST_F(Recording, AFaultIsNeverASuccessAndNeverClosesTheDisc) {
  // Each row makes the nth command with that opcode fail with the given sense and names the result
  // the caller must see. The row whose sense is all zeros covers a command that fails without
  // giving a reason, which must still not count as success.
  const struct {
    uint8_t opcode;
    unsigned nth;
    ScsiSense sense;
    ResultCode expected;
  } kFaults[] = {
      {kScsiWrite, 3, sense::kWriteError, ResultCode::Write},
      {kScsiWrite, 3, sense::kNotReady, ResultCode::NotReady},
      {kScsiWrite, 3, {4, 0x44, 0}, ResultCode::Hardware},
      {kScsiWrite, 3, {0, 0, 0}, ResultCode::Device},
      {kScsiSynchronizeCache, 1, sense::kWriteError, ResultCode::Write},
      {kScsiClose, 1, {3, 0x72, 0}, ResultCode::Write},
      {kScsiClose, 1, {5, 0x72, 3}, ResultCode::Write},
  };
  for (const DiscKind kind : {DiscKind::CdR, DiscKind::DvdPlusR, DiscKind::DvdPlusRw}) {
    for (const auto& fault : kFaults) {
      SCOPED_TRACE(Format("disc %X, command %X, key %u", Raw(kind), fault.opcode, fault.sense.key));
      drive.Insert(SimulatedDisc(kind));
      drive.FailCommand(fault.opcode, fault.nth, fault.sense);
      EXPECT_EQ(RecordFirstSession(OpenDrive().handle(), KO_CLOSE_DISC), fault.expected);
      // After a failure the disc must not be finalised, and the tray must be free again so that
      // the disc can be taken out.
      EXPECT_FALSE(drive.disc->finalised || drive.trayLocked);
    }
  }
  // The log gathers messages over all rounds. The second text comes from the last row, whose sense
  // 5, 0x72, 3 is printed as 5/72/03.
  EXPECT_TRUE(log.Contains("A sector could not be written"));
  EXPECT_TRUE(log.Contains("The session cannot be closed while a track in it is not complete (sense 5/72/03)"));
}

TEST_F(Recording, TheLastFlushOfAnOpenTrackIsAnswered) {
  drive.Insert(SimulatedDisc(DiscKind::DvdPlusR));
  const OpenDrive handle;
  DevObject& device = DeviceOf(handle.handle());
  ASSERT_OK(device.BeginWriteMode(nullptr));
  ASSERT_OK(device.IncOpenTrack(nullptr, kNextTrack));
  uint32_t address = 16;
  uint32_t written = 0;
  // The open track on this blank disc begins at 0, so a write at 16 is refused. The next call
  // passes the same variable, reset to 0 within the argument.
  EXPECT_EQ(device.IncWrite(nullptr, address, nullptr, 100, written), DevStatus::BadParameter);
  ASSERT_OK(device.IncWrite(nullptr, address = 0, nullptr, 100, written));
  // Armed after IncWrite has returned, so the failing write is one that EndWriteMode sends for
  // sectors still held back. If its result were dropped, the loss would go unnoticed.
  drive.FailCommand(kScsiWrite, 1, sense::kWriteError);
  EXPECT_EQ(FsMapError(device.EndWriteMode(nullptr)), ResultCode::Write);
  // Write mode must be left even though the flush failed.
  EXPECT_FALSE(device.inWriteMode());
}

TEST_F(Recording, VerificationFindsAnUnreadableOrAlteredSector) {
  for (const DiscKind kind : {DiscKind::CdR, DiscKind::BdRe}) {
    for (const bool altered : {false, true}) {
      drive.Insert(SimulatedDisc(kind));
      // Sector 200 either fails 1000 reads, to outlast retries, or reads normally with altered
      // contents.
      drive.failedReads = {{200, altered ? 0 : 1000}};
      // Runs at the first cache flush, when the sector is on the disc but not yet verified. XOR
      // with true flips the lowest bit of byte 5, and with false changes nothing.
      drive.OnCommand(kScsiSynchronizeCache, 1, [&] { drive.disc->sectors.at(200)[5] ^= altered; });
      EXPECT_EQ(RecordFirstSession(OpenDrive().handle()), ResultCode::Verify);
    }
  }
}

TEST_F(Recording, ASwappedDiscIsLeftAlone) {
  const OpenDrive device;
  {
    // Between mounting and recording.
    const Volume volume = FirstSession();
    ASSERT_OK(volume.Mount(device));
    drive.Insert(SimulatedDisc(DiscKind::CdR));
    EXPECT_EQ(volume.Write(), ResultCode::Device);
    EXPECT_TRUE(drive.disc->sectors.empty());
  }
  // The disc is swapped while the recording is under way, at the fourth write. No sector may end
  // up on the new disc.
  drive.OnCommand(kScsiWrite, 4, [&] { drive.Insert(SimulatedDisc(DiscKind::CdR)); });
  EXPECT_EQ(RecordFirstSession(device.handle()), ResultCode::Device);
  EXPECT_TRUE(drive.disc->sectors.empty());

  // The drive tells of the change only once, and here it tells somebody else.
  SimulatedDisc formatted(DiscKind::DvdRam);
  formatted.formatted = formatted.capacity;
  drive.Insert(formatted);
  // Right as the recording begins, an equal disc is inserted and another caller uses up the
  // drive's notice of the change. The recording must therefore detect the swap by other means than
  // that notice.
  const ProgressLog progress([&](const koStatInfo& status) {
    if (status.State != KO_STAT_BEGIN) return false;
    drive.Insert(formatted);
    EXPECT_OK(Call(KoDevControl, 0, KO_CONTROL_TEST_READY, nullptr));
    return false;
  });
  EXPECT_EQ(RecordFirstSession(device.handle()), ResultCode::Device);
  EXPECT_TRUE(drive.disc->sectors.empty());
}

TEST_F(Recording, ATrackIsNotBegunAtAnotherAddressThanItsVolumeWasBuiltFor) {
  const OpenDrive device;
  ASSERT_OK(RecordFirstSession(device.handle()));
  const size_t recorded = drive.disc->sectors.size();
  // Moves the next writable address by two sectors once the volume has been built. Its addresses
  // would no longer fit the track, so the recording must stop before the first sector, which the
  // unchanged sector count shows.
  drive.OnCommand(0x55, 1, [&] { drive.disc->nextStart += 2; });
  EXPECT_EQ(RecordSecondSession(device.handle()), ResultCode::Write);
  EXPECT_EQ(drive.disc->sectors.size(), recorded);
}

// A BD-R in random recording mode is written by direct access; a recording writes volumes only in tracks or in place.
TEST_F(Recording, AVolumeIsNotRecordedOnABdRInRandomRecordingMode) {
  drive.Insert(SimulatedDisc(DiscKind::BdRRandom));
  const OpenDrive device;
  const Volume volume = FirstSession();
  ASSERT_OK(volume.Call(KoVolMountDev, device.handle())) << log.text();
  // Mounting may log messages of its own. After clearing, the text found below can only come from
  // the write.
  log.Clear();
  EXPECT_EQ(volume.Write(), ResultCode::WrongMedium);
  EXPECT_TRUE(log.Contains("Recording a volume on BD-R in random recording mode is not supported")) << log.text();
  EXPECT_TRUE(drive.disc->sectors.empty());
}

TEST_F(Recording, ADriveThatOnlyReadsOrADiscThatIsTooSmallRefuses) {
  drive.Insert(SimulatedDisc(DiscKind::CdR, 400));
  EXPECT_EQ(RecordFirstSession(OpenDrive().handle()), ResultCode::NoSpace);
  drive.records = false;
  drive.Insert(SimulatedDisc(DiscKind::CdR));
  // Any failure will do here, as the test does not fix which code a drive without recording gives.
  EXPECT_TRUE(Failed(RecordFirstSession(OpenDrive().handle())));
}

}  // namespace
}  // namespace ko::test
