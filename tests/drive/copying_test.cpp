// Reading a disc in a drive: into files, onto another disc, into a host's buffers, and to judge it.
#include "base/crc16.h"
#include "base/endian.h"
#include "device/copy_descriptor.h"
#include "device/detect/image_file.h"
#include "device/drive/phys_dev.h"
#include "drive/drive_fixture.h"

namespace ko::test {
namespace {

using testing::ElementsAre;
using Range = std::tuple<uint32_t, uint32_t, uint32_t>;  // a kind, its first block, and the block behind its last

// Hands a report to the function behind its UserData.
template <class Report>
using Listener = std::function<bool(const Report&)>;

// A C callback can't carry captures, so the report's UserData holds the address of a
// std::function. The listener's bool goes back as the callback's int32_t: false lets the operation
// go on, true cancels it, as ErrorRatesNeedADriveThatMeasures shows.
template <class Report>
int32_t Dispatch(const Report* report) {
  return (*reinterpret_cast<const Listener<Report>*>(report->UserData))(*report);
}

// Stores the listener's address and no copy, so the listener must outlive the call that gets the
// param. Report is deduced from the std::function type. A bare lambda would not deduce, so callers
// name a Listener first.
template <class Param, class Report>
Param ParamFor(const Listener<Report>& listener) {
  auto param = Sized<Param>();
  param.UserData = reinterpret_cast<uintptr_t>(&listener);
  return param;
}

// Adds to the two drives a handle on the first one, the copy source, a folder for track files and
// a selection of tracks. The handle is a member of the derived class, so it opens after the base
// has set up the bus and closes before the drives are destroyed.
class Copying : public DriveTest {
 protected:
  // Runs a whole read session. The session is ended even when reading fails, which keeps calls of
  // begin and end balanced, and the result of the read is put ahead of that of the end. The
  // extension in the path gives way to the track's number and type: track.bin becomes track01.IMG
  // or track04.WAV.
  ResultCode ReadTracks(koCopyDesc* description = nullptr) {
    KO_TRY(source.Call(KoDevBeginReadTracks, nullptr));
    const ResultCode result = source.Call(KoDevReadTracks, (files / "track.bin").c_str(), 0, &param, description);
    return FirstFailure(result, source.Call(KoDevEndReadTracks));
  }

  // Onto a blank disc in the other drive.
  Volume MountTarget(DiscKind kind, bool atOnce = false) {
    // A new disc goes in on each call, so a second copy in the same test does not append to the
    // first. The local handle is gone when the volume is returned, which therefore has to stay
    // mounted without it.
    other.Insert(SimulatedDisc(kind));
    const OpenDrive target(1);
    Volume volume(OptionsFor(other.disc->IsCd() ? KO_FORMAT_TRACKS_CD : KO_FORMAT_TRACKS));
    EXPECT_OK(SetMode(target.handle(), {.WriteOption1 = atOnce}));
    EXPECT_OK(volume.Mount(target));
    return volume;
  }

  // Compares the simulated discs directly, past the library and its drive commands. Track layout
  // comes first and with ASSERT, because comparing contents makes no sense once starts or sizes
  // differ.
  void ExpectFaithfulCopy() {
    const auto tracksOf = [](const SimulatedDisc& disc) {
      std::vector<std::tuple<unsigned, uint32_t, uint32_t, int, std::string>> tracks;
      for (const auto& track : disc.tracks) {
        // In a session before the last one, run-out blocks count as part of the track, so a copy
        // may hold them either as data or as run-out if the sum agrees. In the last session they
        // are left out. Control bits are compared on CDs and taken as 0 elsewhere.
        tracks.emplace_back(track.session, track.start, track.size + (track.session < disc.sessions ? track.runOut : 0),
                            disc.IsCd() ? track.control : 0, track.isrc);
        EXPECT_TRUE(track.closed);
      }
      return tracks;
    };
    ASSERT_EQ(tracksOf(*other.disc), tracksOf(*drive.disc));
    for (const auto& track : drive.disc->tracks) {
      // EXPECT_TRUE around the comparison keeps a failure from printing whole tracks of bytes.
      EXPECT_TRUE(other.disc->Read(track.start, track.size) == drive.disc->Read(track.start, track.size));
    }
    EXPECT_EQ(other.disc->finalised, drive.disc->finalised);
    EXPECT_EQ(other.disc->catalogNumber, drive.disc->catalogNumber);
    EXPECT_EQ(other.disc->cdText, drive.disc->cdText);
  }

  // Takes both routes to a copy: by track files and the descriptor that names them, then straight
  // from the source handle. The read session is over before the first write, so that route has to
  // manage with the files and the descriptor.
  void CopyBothWays(bool atOnce) {
    const auto description = NewStruct<koCopyDesc>();
    ASSERT_OK(ReadTracks(description.get())) << log.text();
    ASSERT_OK(MountTarget(drive.disc->kind, atOnce).Call(KoVolWriteTracksToDisc, description.get())) << log.text();
    ExpectFaithfulCopy();
    ASSERT_OK(MountTarget(drive.disc->kind, atOnce).Call(KoVolWriteDiscToDisc, source.handle(), &param)) << log.text();
    ExpectFaithfulCopy();
  }

  // Folds the reports into ranges, joining neighbours of one kind. Reports of good blocks 0 to 31
  // and 32 to 39 would become the single range (KO_QUALITY_GOOD, 0, 40).
  std::vector<Range> CheckQuality() {
    std::vector<Range> ranges;
    const Listener<koQualityReport> listener = [&](const koQualityReport& report) {
      // The first report must begin at block 0 and later ones where the last range ended, so a gap
      // or an overlap fails here.
      EXPECT_EQ(report.FirstBlock, ranges.empty() ? 0 : std::get<2>(ranges.back()));
      // A new range starts with end 0; the assignment below sets the true end for new and
      // continued ranges alike.
      if (ranges.empty() || std::get<0>(ranges.back()) != report.Kind)
        ranges.emplace_back(report.Kind, report.FirstBlock, 0);
      std::get<2>(ranges.back()) = report.FirstBlock + report.Blocks;
      return false;
    };
    const auto request = ParamFor<koQualityParam>(listener);
    EXPECT_OK(source.Call(KoDevBeginReadTracks, nullptr));
    EXPECT_OK(source.Call(KoDevReadCheckQuality, Dispatch, &request));
    return ranges;
  }

  TempDir files;
  OpenDrive source;
  // Slot 0 of Tracks selects the whole disc. With it clear, slot n selects track n, which
  // NeedsASessionADiscAndAName relies on.
  koCopyParam param{sizeof(param), {1}};
};

TEST_F(Copying, ADataDiscKeepsItsSessions) {
  for (const DiscKind kind : {DiscKind::CdR, DiscKind::DvdR, DiscKind::DvdPlusR, DiscKind::BdR}) {
    SCOPED_TRACE(Raw(kind));
    drive.Insert(SimulatedDisc(kind));
    ASSERT_OK(RecordFirstSession(source.handle()));
    // The DVD-R ends with a closed session and the others with a closed disc. The copy must match
    // in that too, since ExpectFaithfulCopy compares the finalised state.
    ASSERT_OK(RecordSecondSession(source.handle(), kind == DiscKind::DvdR ? KO_CLOSE_SESSION : KO_CLOSE_DISC));
    CopyBothWays(false);
  }
  // One track per session, and the same two names for all four kinds of disc: later rounds replace
  // the files of earlier ones.
  EXPECT_THAT(files.List(), ElementsAre("track01.IMG", "track02.IMG"));
}

// Such as QEMU's drive, which knows neither READ TRACK INFORMATION nor READ CD. The track table comes from the table
// of contents, and the sectors by the plain READ.
TEST_F(Copying, ADriveThatOnlyReadsNeedsOnlyWhatMmcAsksOfIt) {
  for (const DiscKind kind : {DiscKind::CdR, DiscKind::DvdPlusR}) {
    SCOPED_TRACE(Raw(kind));
    drive.Insert(SimulatedDisc(kind));
    ASSERT_OK(RecordFirstSession(source.handle(), KO_CLOSE_DISC));
    // The limits are set once the disc has been recorded, as recording needs what they take away.
    drive.records = false;
    drive.unknownCommands = {0x23, 0x42, 0x52, 0x5C, 0xAC, 0xAD, 0xBE};
    log.Clear();
    // A reference into the inserted disc, so it must not be used after the next Insert on this
    // drive.
    const SimulatedDisc::Track& recorded = drive.disc->tracks[0];
    const koDiscInfo disc = DiscInfo(source.handle());
    EXPECT_EQ(std::tuple(disc.SessionKind, disc.FirstTrack, disc.LastTrack, disc.OpenSession),
              std::tuple(KO_DISC_SINGLE_SESSION, 1U, 1U, 0U));
    const koTrackInfo track = TrackInfo(source.handle(), 1);
    // The length from a table of contents reaches up to where the next area begins, so it includes
    // the run-out blocks. The track file below must leave them out again: its bytes behind the
    // header equal the recorded size alone.
    EXPECT_EQ(std::tuple(track.TrackMode, track.TrackState, track.SessionNo, track.StartBlock, track.Blocks),
              std::tuple(drive.disc->IsCd() ? KO_TRACK_MODE_MODE1 : KO_TRACK_MODE_BLOCK_2048, KO_TRACK_STATE_CLOSED, 1U,
                         recorded.start, recorded.size + recorded.runOut));
    ASSERT_OK(ReadTracks()) << log.text();
    EXPECT_TRUE(ReadFileBytes(files / "track01.IMG", sizeof(ImageContainerHeader)) ==
                drive.disc->Read(recorded.start, recorded.size));
    // What the drive does not know is no failure to tell of.
    EXPECT_TRUE(log.empty()) << log.text();
    ASSERT_OK(MountTarget(kind).Call(KoVolWriteDiscToDisc, source.handle(), &param)) << log.text();
    ExpectFaithfulCopy();
    // Lifted again so that the next round can record its disc.
    drive.unknownCommands.clear();
    drive.records = true;
  }
}

TEST_F(Copying, ALaterSessionIsNotMoved) {
  ASSERT_OK(RecordFirstSession(source.handle()));
  // Puts the second session 10 blocks further out than the blank target would. The addresses in a
  // session's file system count from the start of the disc, so at another place they would point
  // to the wrong blocks, and the copy is refused.
  drive.disc->nextStart += 10;
  ASSERT_OK(RecordSecondSession(source.handle()));
  EXPECT_EQ(MountTarget(DiscKind::CdR).Call(KoVolWriteDiscToDisc, source.handle(), &param),
            ResultCode::RecordingRefused);
}

TEST_F(Copying, AnAudioCdKeepsItsGapsCodesAndTexts) {
  drive.omitsCdTextCrc = true;
  for (const bool atOnce : {true, false}) {
    drive.Insert(SimulatedDisc(DiscKind::CdR));
    // Recording at once leaves that mode set on the drive, and the open source handle keeps the
    // setting alive. Without the reset the second round would not record track by track.
    ASSERT_OK(SetMode(source.handle(), {}));
    ASSERT_OK(RecordAlbum(source.handle(), atOnce));
    CopyBothWays(atOnce);
  }
}

TEST_F(Copying, AVideoCdKeepsItsTracksThatHaveNoFileSystem) {
  ASSERT_OK(RecordVideoCd(source.handle(), false, false));
  CopyBothWays(false);
}

TEST_F(Copying, SoundInAPreGapIsKept) {
  ASSERT_OK(RecordAlbum(source.handle(), true));
  // Track 3, whose pre-gap is 41 sectors when the album is recorded at once. The sector changed
  // below lies 3 before its start and so within the gap.
  const uint32_t start = drive.disc->tracks[2].start;
  drive.disc->sectors[start - 3] = RandomBytes(kRawSectorSize);
  const auto description = NewStruct<koCopyDescW>();
  ASSERT_OK(source.Call(KoDevBeginReadTracks, nullptr));
  ASSERT_OK(source.Call(KoDevReadTracksW, ToUtf16(files / "side.a.wave").c_str(), 0, &param, description.get()));
  EXPECT_EQ(TextOf(description->Directory), ToUtf16(files.path()));
  // The dots belong to the name: neither ".a" nor ".wave" is cut off in the descriptor.
  EXPECT_EQ(TextOf(description->BaseName), u"side.a.wave");
  EXPECT_EQ(std::pair(description->MediaType, description->Tracks), std::pair(uint32_t{KO_MEDIUM_CD_R}, 5U));

  ASSERT_OK(MountTarget(DiscKind::CdR, true).Call(KoVolWriteTracksToDiscW, description.get())) << log.text();
  // ExpectFaithfulCopy reads from the start of each track and would miss the gap, so the 41
  // sectors before the song are compared here along with it.
  EXPECT_TRUE(other.disc->Read(start - 41, 41 + kSongSectors) == drive.disc->Read(start - 41, 41 + kSongSectors));
  ExpectFaithfulCopy();
  ASSERT_OK(MountTarget(DiscKind::CdR, true).Call(KoVolWriteDiscToDisc, source.handle(), &param)) << log.text();
  ExpectFaithfulCopy();
  EXPECT_EQ(other.disc->Read(start - 3), drive.disc->Read(start - 3));
}

TEST_F(Copying, NeedsASessionADiscAndAName) {
  const auto description = NewStruct<koCopyDesc>();
  const auto read = [&](const std::string& path) {
    return source.Call(KoDevReadTracks, path.c_str(), 0, &param, description.get());
  };
  EXPECT_EQ(read(files / "a"), ResultCode::BadRequest);
  ASSERT_OK(source.Call(KoDevBeginReadTracks, nullptr));
  // Sessions nest: after two begins and one end, one is still open. The next read therefore gets
  // as far as the disc and finds it blank, where the first one was refused as a bad request.
  ASSERT_OK(source.Call(KoDevBeginReadTracks, nullptr));
  ASSERT_OK(source.Call(KoDevEndReadTracks));
  EXPECT_EQ(read(files / "a"), ResultCode::Blank);
  ASSERT_OK(RecordAlbum(source.handle(), false));
  EXPECT_EQ(read(files / ""), ResultCode::NameTooLong);
  EXPECT_EQ(read(files / std::string(250, 'n')), ResultCode::NameTooLong);
  EXPECT_EQ(read(files / "missing/a"), ResultCode::FileNotFound);

  // With no slot set, reading succeeds and writes nothing. The list of files is checked after both
  // reads, so it proves that the first one left none.
  param = {sizeof(param)};
  ASSERT_OK(ReadTracks());
  param.Tracks[4] = 1;
  ASSERT_OK(ReadTracks());
  EXPECT_THAT(files.List(), ElementsAre("track04.WAV"));

  ASSERT_OK(read(files / "a"));
  // One flipped bit is enough for the check sum to refuse the descriptor.
  description->Descriptor[30'000] ^= 1;
  EXPECT_EQ(MountTarget(DiscKind::CdR).Call(KoVolWriteTracksToDisc, description.get()), ResultCode::Internal);
  EXPECT_TRUE(log.Contains("check sum in copy descriptor is wrong"));
  // Zeros pass the check sum.
  const auto unfilled = NewStruct<koCopyDesc>();
  EXPECT_EQ(MountTarget(DiscKind::CdR).Call(KoVolWriteTracksToDisc, unfilled.get()), ResultCode::Internal);
  EXPECT_TRUE(log.Contains("copy descriptor describes no track, so KoDevReadTracks has not filled it"));

  // A CD has at most 99 tracks, so 100 are refused before they could overrun a table.
  drive.disc->tracks.resize(100, drive.disc->tracks.back());
  EXPECT_EQ(read(files / "a"), ResultCode::UnsupportedMedium);
}

TEST_F(Copying, AnUnreadableSectorFailsTheCopyUnlessTheHostAcceptsZeros) {
  ASSERT_OK(RecordFirstSession(source.handle(), KO_CLOSE_DISC));
  // The pairs hold a sector and how often reading it fails. Sector 100 recovers on a further try
  // and must not disturb the copy, while 200 outlasts the tries.
  drive.failedReads = {{100, 2}, {200, 1000}};
  EXPECT_EQ(ReadTracks(), ResultCode::Medium);
  EXPECT_TRUE(log.Contains("Reading sector 200 of track 1"));
  // A failed read leaves no partial track file behind.
  EXPECT_THAT(files.List(), testing::IsEmpty());
  EXPECT_EQ(MountTarget(DiscKind::CdR).Call(KoVolWriteDiscToDisc, source.handle(), &param), ResultCode::FileRead);
  EXPECT_FALSE(other.disc->finalised);

  // Now zeros stand in for the unreadable sector. The next line zeroes it on the simulated source
  // as well, because ExpectFaithfulCopy reads that disc directly and would otherwise find a
  // difference.
  param.CopyFlags = 1;
  FillBytes(drive.disc->sectors[200]);
  CopyBothWays(false);

  // That goes for a sector, not for a disc that is gone.
  drive.OnCommand(0xBE, 8, [&] { drive.Insert(*drive.disc); });
  // The disc that went in during the read has the same contents, yet the copy ends. CopyFlags is
  // still 1 here, so accepting zeros does not cover a change of disc.
  EXPECT_EQ(ReadTracks(), ResultCode::Device);
  const ProgressLog cancel([](const koStatInfo& status) { return status.Position > 0; });
  EXPECT_EQ(ReadTracks(), ResultCode::Cancelled);
}

TEST_F(Copying, PlayingDeliversTheSelectionAndFollowsTheHost) {
  ASSERT_OK(RecordAlbum(source.handle(), true));
  const uint32_t start = drive.disc->tracks[2].start;
  drive.c2Errors[start + 5] = 9;
  // The listener must convert to a plain function pointer and so cannot capture. It reaches its
  // state through a static, which is filled anew below so that a repeated run starts without old
  // samples.
  static struct {
    uint32_t start;
    koTrackInfo track;
    ByteVector samples;
    std::map<uint32_t, uint32_t> errors;
    bool ended;
  } heard;
  heard = {start, TrackInfo(source.handle(), 3)};
  const auto listen = [](const koPlayBuffer* buffer, uint32_t* next, uint32_t blocks) -> int32_t {
    EXPECT_EQ(std::tuple(buffer->TrackNo, buffer->BlockKind, buffer->UserValue),
              std::tuple(3, KO_TRACK_MODE_AUDIO, 77));
    // Index 0 is the pre-gap, 41 sectors ahead of the song. Setting *next makes playing jump to
    // the start of the track, and as this buffer is not stored, the samples can equal the song
    // exactly.
    if (buffer->IndexNo == 0) {
      EXPECT_EQ(buffer->Block, heard.start - 41);
      *next = heard.start;
      return 0;
    }
    // The time of the table of contents.
    if (buffer->Block == heard.start) {
      EXPECT_EQ(std::tuple(buffer->Minute, buffer->Second, buffer->Frame),
                std::tuple(heard.track.Minute, heard.track.Second, heard.track.Frame));
    }
    AppendBytes(heard.samples, {static_cast<const uint8_t*>(buffer->pData), size_t{blocks} * buffer->BlockSize});
    for (uint32_t i = 0; i < blocks; ++i) {
      // In the mode with errors pSubChannel has one number for each block, so entry i belongs to
      // Block + i.
      if (buffer->pSubChannel[i] != 0) heard.errors[buffer->Block + i] = buffer->pSubChannel[i];
    }
    // Overwritten with each buffer, so what remains is the flag of the last one delivered.
    heard.ended = buffer->LastBuffer;
    return 0;
  };
  koPlayParam play{.StructLength = sizeof(play), .UserValue = 77, .Mode = KO_PLAY_WITH_ERRORS, .Tracks = {0, 0, 0, 1}};
  ASSERT_OK(source.Call(KoDevBeginReadTracks, nullptr));
  ASSERT_OK(source.Call(KoDevReadPlayTracks, listen, &play));
  EXPECT_TRUE(heard.samples == Song(3) && heard.ended);
  EXPECT_THAT(heard.errors, ElementsAre(std::pair(start + 5, 9)));

  auto codes = Sized<koCatalogIsrcInfo>();
  ASSERT_OK(source.Call(KoDevReadCatalogIsrcInfo, 5, &codes));
  EXPECT_EQ(std::string(codes.Catalog) + " " + codes.Isrc, "4006381333931 DEORV2400005");
  EXPECT_EQ(source.Call(KoDevReadCatalogIsrcInfo, 6, &codes), ResultCode::BadParameter);

  play.Mode = 5;
  EXPECT_EQ(source.Call(KoDevReadPlayTracks, listen, &play), ResultCode::BadParameter);
  drive.Insert(SimulatedDisc(DiscKind::DvdPlusR));
  ASSERT_OK(RecordFirstSession(source.handle()));
  // Mode is still the invalid 5, so this also shows that the medium is judged before the mode.
  EXPECT_EQ(source.Call(KoDevReadPlayTracks, listen, &play), ResultCode::UnsupportedMedium);
}

TEST_F(Copying, TheQualityCheckAccountsForEveryBlock) {
  ASSERT_OK(RecordFirstSession(source.handle()));
  const uint32_t end = drive.disc->tracks[0].size;
  drive.c2Errors[40] = 1;
  drive.failedReads = {{100, 2}, {200, 1000}, {201, 1000}};
  const koDiscInfo disc = DiscInfo(source.handle());
  const uint32_t used = disc.Capacity - disc.FreeBlocks;
  // The ranges cover the disc from 0 to its capacity without a gap. Block 40 is weak for its C2
  // error and block 100 for needing further tries; 200 and 201 join into one unreadable range.
  // From the end of the track to the first free block there is nothing to read, so that part is
  // skipped.
  EXPECT_THAT(CheckQuality(), ElementsAre(Range(KO_QUALITY_GOOD, 0, 40), Range(KO_QUALITY_WEAK, 40, 41),
                                          Range(KO_QUALITY_GOOD, 41, 100), Range(KO_QUALITY_WEAK, 100, 101),
                                          Range(KO_QUALITY_GOOD, 101, 200), Range(KO_QUALITY_UNREADABLE, 200, 202),
                                          Range(KO_QUALITY_GOOD, 202, end), Range(KO_QUALITY_SKIPPED, end, used),
                                          Range(KO_QUALITY_BLANK, used, disc.Capacity)));
}

// A drive whose vendor's commands we would know: its figures grow with the address.
class MeasuringDrive : public PhysDev {
 public:
  MeasuringDrive() : PhysDev(PhysDevInit::EnsureDevList()[0]) {}

  // Measuring takes two calls: this one notes the block and GetDmdi answers for the block noted
  // last. A request for address 0x6000 + 225 is block 225 and yields the figure 235.
  DevStatus SetDmdi(Window, DiscItem, Bytes request, uint32_t, uint32_t) override {
    block_ = *LoadAt<uint32_t>(request, 4) - 0x6000;
    return DevStatus::Ok;
  }
  DevStatus GetDmdi(Window, DiscItem, MutableBytes answer, uint32_t, uint32_t) override {
    StoreAt(answer, 8, 10 + block_);
    return DevStatus::Ok;
  }

 private:
  uint32_t block_ = 0;
};

TEST_F(Copying, ErrorRatesNeedADriveThatMeasures) {
  ASSERT_OK(RecordFirstSession(source.handle()));
  std::vector<koErrorRateReport> reports;
  const Listener<koErrorRateReport> listener = [&](const koErrorRateReport& report) {
    reports.push_back(report);
    return report.UserValue != 0;
  };
  auto request = ParamFor<koErrorRateParam>(listener);
  ASSERT_OK(source.Call(KoDevBeginReadTracks, nullptr));
  // The simulated drive can't measure. That must show as an error and not as reports without
  // figures.
  EXPECT_EQ(source.Call(KoDevReadDetermineErrorRate, Dispatch, &request), ResultCode::Device);
  EXPECT_TRUE(reports.empty());

  // Swaps the device behind the open handle, so the read session begun above goes on with the new
  // one.
  HandleOf(source.handle()).Adopt(std::make_unique<MeasuringDrive>());
  ASSERT_OK(source.Call(KoDevReadDetermineErrorRate, Dispatch, &request));
  const koErrorRateReport last = reports.back();
  EXPECT_EQ(std::tuple(last.Samples, last.Unmeasured, last.FirstBlock + last.Blocks), std::tuple(7, 1, last.EndBlock));
  // A figure is 10 plus the block, so the lowest, 10, is block 0 and the highest, 460, is block
  // 450. The average, 235, lies midway, as it does for evenly spaced samples.
  EXPECT_EQ(std::tuple(last.First.Lowest, last.First.Average, last.First.Highest, last.First.AboveLimit),
            std::tuple(10, 235, 460, 4));
  // The listener returns true once the report brings back a UserValue other than 0, which cancels.
  request.UserValue = 1;
  EXPECT_EQ(source.Call(KoDevReadDetermineErrorRate, Dispatch, &request), ResultCode::Cancelled);
}

TEST(CopyDescriptor, HasItsStoredFormAndSurvivesHostileCounts) {
  CopyDescriptorRecord record{
      .mediaType = KO_MEDIUM_CD_R, .trackCount = 1, .capacity = 0x11223344, .catalog = kCatalog};
  record.tracks[1] = {KO_TRACK_MODE_AUDIO, KO_TRACK_STATE_CLOSED, 1, 1, 0, 300};
  record.cdTextPacks = RandomBytes(2 * KO_CDTEXT_PACK_SIZE);
  // Filled with 0xFF so that a byte the export forgets to write shows up where zeros are expected.
  ByteVector bytes(KO_COPY_DESCRIPTOR_SIZE, 0xFF);
  CopyDescriptorRecord back;
  ASSERT_TRUE(ExportCopyDescriptor(record, bytes) && ImportCopyDescriptor(bytes, back));
  EXPECT_EQ(back, record);
  // Numbers are stored with the low byte first: the capacity 0x11223344 becomes 44 33 22 11, and
  // the 300 blocks of track 1 below become 2C 01 00 00.
  EXPECT_THAT(Slice(Bytes(bytes), 16, 8), ElementsAre(0, 3, 0, 0, 0x44, 0x33, 0x22, 0x11));
  EXPECT_THAT(Slice(Bytes(bytes), 40, 16), ElementsAre(1, 3, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0x2C, 1, 0, 0));
  // The packs begin at 1628, behind their count at 1624. Two packs of 18 bytes take 36, and the
  // catalogue number follows.
  EXPECT_TRUE(StartsWith(Slice(Bytes(bytes), 1628 + 36), kCatalog));

  // 18 times the second count is 14 in 32 bits.
  for (const uint32_t count : {3641U, 0x0E38E38FU}) {
    StoreAt(bytes, 1624, Le32(count));
    // The check sum in the last two bytes is renewed, or the import would stop there and not get
    // to the count. 3641 packs need 65,538 bytes, which is 2 in 16 bits. Such a count costs the
    // packs, while the tracks are still read.
    StoreAt(bytes, bytes.size() - 2, Le16(Crc16(Slice(Bytes(bytes), 0, bytes.size() - 2))));
    ASSERT_TRUE(ImportCopyDescriptor(bytes, back));
    EXPECT_TRUE(back.cdTextPacks.empty() && back.tracks == record.tracks);
  }

  const MessageLog log;
  // The smallest size that works: packs and catalogue number are dropped, the tracks stay. One
  // byte less, below, and the export fails.
  bytes.resize(1642);
  ASSERT_TRUE(ExportCopyDescriptor(record, bytes) && ImportCopyDescriptor(bytes, back));
  EXPECT_TRUE(back.cdTextPacks.empty() && back.catalog.empty() && back.tracks == record.tracks);
  bytes.pop_back();
  EXPECT_FALSE(ExportCopyDescriptor(record, bytes));
}

}  // namespace
}  // namespace ko::test
