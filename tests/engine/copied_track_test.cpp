/*
 * Copies tracks from a file or from a source drive onto a virtual CD-R and compares what arrives
 * there, byte by byte, with what the tests work out themselves. CopyFile and CopyAudioDisc set up
 * a track and pass it to Copy, which records it and leaves the sectors read back in recorded. The
 * source drive replays the reports that a test has queued, so these have to be in place before the
 * copy starts. If a step fails, its result is returned and recorded keeps its earlier contents.
 */
#include "engine/copied_track.h"

#include "device/recorder/virt_dev.h"
#include "engine/items.h"
#include "support/message_log.h"
#include "support/recorder.h"
#include "support/recorder_file.h"

namespace ko::test {
namespace {

// A little more than the 300 sectors, four seconds, that a CD track must have at least.
constexpr uint32_t kSectors = 310;

// Leaves the lengths to be taken from the file and fills just the part of Source that belongs to
// the mode. Audio keeps its channel order here, since without that flag left and right are
// exchanged.
koTrackParam WholeFile(uint32_t mode, uint32_t sectorSize) {
  koTrackParam param{.StructLength = sizeof(koTrackParam), .TrackMode = mode, .SectorSize = sectorSize};
  param.TrackLength = KO_LENGTH_FROM_FILE;
  if (mode == KO_TRACK_MODE_AUDIO) {
    param.Source.Audio.FrameCount = KO_LENGTH_FROM_FILE;
    param.Source.Audio.KeepChannelOrder = 1;
  } else {
    param.Source.Data.SectorCount = KO_LENGTH_FROM_FILE;
  }
  return param;
}

// A drive whose track 1 starts at sector 0, and which delivers the reports it has been given.
class SourceDrive final : public VirtDev {
 public:
  SourceDrive() : VirtDev(HostPath()) {}

  // The report refers to the data without copying it, so the buffer must outlive the copy. Sectors
  // of the pre-gap lie below 0 and wrap around: -147 is passed as 4294967149.
  void Deliver(uint32_t first, Bytes data) {
    reports.push_back(
        {.firstSector = first, .sectors = static_cast<uint32_t>(data.size() / kRawSectorSize), .data = data});
  }
  void Fail(uint32_t first) { reports.push_back({.firstSector = first, .status = DevStatus::IoError}); }

  // Not emptied by a copy, so a second copy in the same test gets the same reports again.
  std::vector<DevReadReport> reports;
  // Returned once every report has been accepted.
  ResultCode result = ResultCode::Ok;

 private:
  ResultCode CopyGetTrackInfo(Window, uint32_t, DevCopyTrackInfo&) override { return ResultCode::Ok; }
  ResultCode VerifyTracks(Window, const DevReadTracksParam&, const DevReadCallback& callback) override {
    for (const DevReadReport& report : reports) {
      // When the copy asks to stop, the drive still reports success, so the copy has to remember
      // by itself why it stopped.
      if (callback(report) != DevReadAnswer::Continue) return ResultCode::Ok;
    }
    return result;
  }
};

class CopiedTrack : public testing::Test {
 protected:
  ResultCode Copy(FsVolumeZoneCopy& track, bool withPreGap = false) {
    const Recorder recorder(KO_MEDIUM_CD_R);
    TestVolume volume;
    KO_TRY(track.GetCompatibleZoneMode(volume.zone()));
    KO_TRY(volume.zone().AddData(track));
    track.SetIncludePreGap(withPreGap);

    DevSessionParam session = SessionFor(volume);
    session.recordingMode = RecordingMode::SessionAtOnce;
    // If the track brings its own pre-gap, its length is used and the flag below says that its
    // contents are written. Otherwise the session has the usual 150 sectors.
    session.tracks[0].preGap = withPreGap ? track.trackParam().PreGapLength : kPreGapSectors;
    SetFlag(session.tracks[0].flags, SessionTrackFlags::PreGapWritten, withPreGap);
    KO_TRY(Record(volume, recorder.device(), session, &drive));

    const RecorderFile file(recorder.path());
    const uint32_t preGap = withPreGap ? kPreGapSectors : 0;
    // Widened to 64 bits before the sign changes, because negating the unsigned 150 would give
    // 4294967146. With the pre-gap, 150 + 310 = 460 sectors are read, whatever pre-gap length the
    // track itself asked for.
    recorded = file.Read(file.tracks[0], -int64_t{preGap}, preGap + track.trackParam().TrackLength);
    return ResultCode::Ok;
  }

  ResultCode CopyFile(Bytes contents, const koTrackParam& param, bool withPreGap = false) {
    directory.Write("source", contents);
    FsVolumeZoneImage track;
    KO_TRY(track.SetTrackParameters(directory.Host("source"), param));
    return Copy(track, withPreGap);
  }

  ResultCode CopyAudioDisc(bool withPreGap, bool ignoreReadErrors = false) {
    koTrackParam param = WholeFile(KO_TRACK_MODE_AUDIO, 0);
    param.PreGapLength = kPreGapSectors;
    // An audio frame is two samples of two bytes, so a sector of 2352 bytes has 588 of them and
    // the track 182,280.
    param.Source.Audio.FrameCount = kSectors * kRawSectorSize / 4;
    FsVolumeZoneDisc track;
    KO_TRY(
        track.SetTrackParameters(param, {.selection = TrackSelection::Only(1), .ignoreReadErrors = ignoreReadErrors}));
    return Copy(track, withPreGap);
  }

  TempDir directory;
  MessageLog log;
  SourceDrive drive;
  ByteVector recorded;
};

TEST_F(CopiedTrack, DataSectorsOfEverySizeKeepTheirUserBytes) {
  // From and count say which bytes of a source sector must survive. A raw sector of 2352 bytes,
  // for instance, has 16 bytes of sync and header in front of them.
  const struct {
    uint32_t mode, size, from, count;
  } cases[] = {
      {KO_TRACK_MODE_MODE1, 2048, 0, 2048},  {KO_TRACK_MODE_MODE1, 2336, 0, 2048},
      {KO_TRACK_MODE_MODE1, 2352, 16, 2048}, {KO_TRACK_MODE_MODE2, 2048, 0, 2048},
      {KO_TRACK_MODE_MODE2, 2056, 0, 2056},  {KO_TRACK_MODE_MODE2, 2332, 0, 2332},
      {KO_TRACK_MODE_MODE2, 2336, 0, 2336},  {KO_TRACK_MODE_MODE2, 2352, 16, 2336},
  };
  for (const auto& [mode, size, from, count] : cases) {
    // 77 bytes and two sectors come before the part that is copied, and both have to be skipped.
    // With raw sectors the first byte expected is at 77 + 2 * 2352 + 16 = 4797.
    const ByteVector source = RandomBytes(77 + (2 + kSectors) * size);
    koTrackParam param = WholeFile(mode, size);
    param.DataOffset = 77;
    param.Source.Data.StartSector = 2;
    param.Source.Data.MissingSectors = 3;

    const size_t sectorSize = mode == KO_TRACK_MODE_MODE1 ? 2048 : 2336;
    ByteVector expected;
    for (uint32_t sector = 0; sector < kSectors; ++sector) {
      // Mode 2 sectors without a subheader get one, written twice as the format wants it, which
      // marks them as data of form 1.
      if (mode == KO_TRACK_MODE_MODE2 && size == 2048) AppendBytes(expected, ByteVector{0, 0, 8, 0, 0, 0, 8, 0});
      AppendBytes(expected, Bytes(source).subspan(77 + (2 + sector) * size + from, count));
      // Fills the sector up with zeros: one with 2056 bytes of contents gets 280 more to reach
      // 2336.
      expected.resize((sector + 1) * sectorSize);
    }
    // The three missing sectors count towards the track and come out as zeros.
    expected.resize((kSectors + 3) * sectorSize);
    ASSERT_OK(CopyFile(source, param)) << log.text();
    EXPECT_TRUE(SameBytes(recorded, expected)) << mode << " " << size;
  }
}

TEST_F(CopiedTrack, AudioComesOutLittleEndianLeftFirstWithItsPreGap) {
  const struct {
    uint32_t bigEndian, keepOrder;
    int order[4];
  } cases[] = {{0, 1, {0, 1, 2, 3}}, {1, 1, {1, 0, 3, 2}}, {0, 0, {2, 3, 0, 1}}, {1, 0, {3, 2, 1, 0}}};
  // The file ends 400 bytes, or 100 frames, before its last sector does, and the rest of that
  // sector must become silence.
  const ByteVector source = RandomBytes(44 + (kPreGapSectors + kSectors) * kRawSectorSize - 400);
  for (const auto& [bigEndian, keepOrder, order] : cases) {
    koTrackParam param = WholeFile(KO_TRACK_MODE_AUDIO, 0);
    param.DataOffset = 44;
    param.PreGapLength = kPreGapSectors;
    param.PreGapInFile = 1;
    param.Source.Audio.BigEndianSamples = bigEndian;
    param.Source.Audio.KeepChannelOrder = keepOrder;

    ByteVector expected((kPreGapSectors + kSectors) * kRawSectorSize);
    // Order names the source byte for each place in a frame of four. With 1, 0, 3, 2, output byte
    // 5 is the second of its frame and comes from 44 + 4 + 0 = 48.
    for (size_t i = 0; i < source.size() - 44; ++i) expected[i] = source[44 + i - i % 4 + order[i % 4]];
    ASSERT_OK(CopyFile(source, param, true)) << log.text();
    EXPECT_TRUE(SameBytes(recorded, expected));
    ASSERT_OK(CopyFile(source, param, false)) << log.text();
    // A pre-gap that is in the file but not wanted must be skipped and not become the start of the
    // track.
    EXPECT_TRUE(SameBytes(recorded, Bytes(expected).last(kSectors * kRawSectorSize)));
  }
}

TEST_F(CopiedTrack, StaysInItsPlaceWhenTheMediumChoosesAnotherPreGap) {
  const struct {
    uint32_t mode, sectorSize, preGap;
  } cases[] = {{KO_TRACK_MODE_AUDIO, 2352, 32}, {KO_TRACK_MODE_MODE1, 2048, 32}, {KO_TRACK_MODE_MODE1, 2048, 300}};
  for (const auto& [mode, sectorSize, preGap] : cases) {
    const ByteVector source = RandomBytes((preGap + kSectors) * sectorSize);
    koTrackParam param = WholeFile(mode, sectorSize);
    param.PreGapLength = preGap;
    param.PreGapInFile = 1;

    // The track must start at the same place although the medium has 150 sectors of pre-gap. A
    // pre-gap of 32 gets 118 silent sectors in front, and one of 300 loses its first 150; both
    // give 460 sectors in all.
    ByteVector expected(Remainder(kPreGapSectors, preGap) * sectorSize);
    AppendBytes(expected, Bytes(source).subspan(Remainder(preGap, kPreGapSectors) * sectorSize));
    ASSERT_OK(CopyFile(source, param, true)) << log.text();
    EXPECT_TRUE(SameBytes(recorded, expected)) << mode << " " << preGap;
  }
}

TEST_F(CopiedTrack, RefusesParametersThatTheFileCannotMeet) {
  // Each case spoils one thing about a file of ten sectors. Some aim at 32-bit overflow: 1 << 21
  // sectors of 2048 bytes are exactly 4 GiB, which would wrap to offset 0, and ten sectors plus
  // UINT32_MAX - 5 missing ones would wrap to a length of 4.
  const struct {
    const char* complaint;
    void (*spoil)(koTrackParam&);
  } cases[] = {
      {"data mode", [](koTrackParam& p) { p.TrackMode = 9; }},
      {"data mode",
       [](koTrackParam& p) { (p = WholeFile(KO_TRACK_MODE_AUDIO, 0)).Source.Audio.SourceFormat = KO_SOURCE_MP3; }},
      {"sector size", [](koTrackParam& p) { p.SectorSize = 2056; }},
      {"transfer offset", [](koTrackParam& p) { p.Source.Data.StartSector = 1U << 21; }},
      {"transfer length", [](koTrackParam& p) { p.Source.Data.SectorCount = 11; }},
      {"track length", [](koTrackParam& p) { p.TrackLength = 9; }},
      {"track length", [](koTrackParam& p) { p.Source.Data.MissingSectors = UINT32_MAX - 5; }},
  };
  for (const auto& [complaint, spoil] : cases) {
    koTrackParam param = WholeFile(KO_TRACK_MODE_MODE1, 0);
    spoil(param);
    // Several cases share a complaint, so one left over from the case before must not count.
    log.Clear();
    EXPECT_EQ(CopyFile(ByteVector(10 * kSector), param), ResultCode::BadParameter);
    EXPECT_TRUE(log.Contains(complaint));
  }
}

TEST_F(CopiedTrack, WhatASourceDriveLeavesOutBecomesSilenceInItsPlace) {
  const ByteVector disc = RandomBytes((kPreGapSectors + kSectors) * kRawSectorSize);
  ByteVector expected(disc.size());
  const auto deliver = [&](int32_t first, size_t count) {
    // Sector -150 is at the start of the buffer, so -147 begins at 3 * 2352 = 7056.
    const size_t offset = (first + kPreGapSectors) * kRawSectorSize;
    drive.Deliver(first, Bytes(disc).subspan(offset, count * kRawSectorSize));
    CopyBytes(MutableBytes(expected).subspan(offset), drive.reports.back().data);
  };
  // The reports leave out sectors -150 to -148, 53 to 59 and 300 to 309. These stay zero in what
  // is expected, and everything behind a gap must keep its own position.
  deliver(-147, 200);
  drive.Fail(53);
  deliver(60, 240);
  drive.Deliver(300, {});

  ASSERT_OK(CopyAudioDisc(true, true)) << log.text();
  EXPECT_TRUE(SameBytes(recorded, expected));
  // The same reports without leave to ignore read errors: the failed sector now ends the copy.
  EXPECT_EQ(CopyAudioDisc(true, false), ResultCode::FileRead);
}

TEST_F(CopiedTrack, ASourceDriveThatFailsIsNeverASuccess) {
  const ByteVector data = RandomBytes(100 * kRawSectorSize);
  // The only report starts at sector 50, so it does not continue from where the track begins.
  drive.Deliver(50, data);
  EXPECT_EQ(CopyAudioDisc(true), ResultCode::Internal);
  EXPECT_TRUE(log.Contains("Inconsistent address"));

  // The drive gives this result only after the copy has accepted the report, so the error has to
  // be passed on even though data did arrive.
  drive.result = ResultCode::Hardware;
  EXPECT_EQ(CopyAudioDisc(false), ResultCode::Hardware);

  drive.result = ResultCode::Ok;
  // The report now claims 99 sectors but carries the data of 100, and this contradiction must be
  // noticed although the drive reports success.
  drive.reports[0].sectors = 99;
  EXPECT_EQ(CopyAudioDisc(false), ResultCode::Internal);
}

}  // namespace
}  // namespace ko::test
