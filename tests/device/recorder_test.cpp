// The image recorder as a recorder: what is written comes back, and it refuses what a drive would refuse.
#include "support/recorder.h"

#include <gmock/gmock.h>

#include "device/status_text.h"
#include "runtime/handle.h"
#include "support/host.h"
#include "support/message_log.h"
#include "support/recorder_file.h"
#include "support/recording.h"
#include "support/results.h"

namespace ko::test {
namespace {

using enum SectorMode;
using testing::ElementsAre;
using testing::HasSubstr;

// Equal arguments give equal bytes, so a test can rebuild the expected data where it checks them.
// The count is widened before the multiplication to keep large sizes from wrapping.
ByteVector Sectors(uint32_t count, uint64_t seed = 1, uint32_t size = kDataSectorSize) {
  return RandomBytes(size_t{count} * size, seed);
}

DevStatus IncWrite(DevObject& device, uint32_t address, Bytes bytes) {
  uint32_t written = 0;
  // A short count becomes an error, so that ASSERT_OK also vouches for the length.
  KO_TRY(device.IncWrite(nullptr, address, bytes.data(), static_cast<uint32_t>(bytes.size()), written));
  return written == bytes.size() ? DevStatus::Ok : DevStatus::IoError;
}

DevIncParam ParamOf(DevObject& device) {
  DevIncParam param;
  EXPECT_OK(device.IncGetParam(nullptr, param));
  return param;
}

// The track is closed whether or not the format worked, and the earlier failure is the one
// returned. Write mode stays on, so a second call for the same device begins it again, which has
// to succeed.
DevStatus FormatTrack(DevObject& device, uint32_t track, const DevIncFormatRequest& request) {
  KO_TRY(device.BeginWriteMode(nullptr));
  KO_TRY(device.IncOpenTrack(nullptr, track));
  const DevStatus status = device.IncFormat(nullptr, request);
  return FirstFailure(status, device.IncCloseTrack(nullptr));
}

// Unlike FormatTrack this leaves write mode at the end, which frees the image for another writer.
// After a failure it returns at once and write mode may still be on.
DevStatus Overwrite(DevObject& device, uint32_t address, Bytes bytes) {
  KO_TRY(device.BeginWriteMode(nullptr));
  KO_TRY(device.IncOpenTrack(nullptr, 1));
  KO_TRY(IncWrite(device, address, bytes));
  KO_TRY(device.IncFlush(nullptr, FlushKind::Synchronise));
  return device.EndWriteMode(nullptr);
}

// Throws the data away; callers want the status and the number of sectors that were read before it
// arose.
DevStatus TryRead(DevObject& device, uint32_t sector, uint32_t count, uint32_t& read) {
  ByteVector buffer(size_t{count} * kDataSectorSize);
  return device.Read(nullptr, {sector, count, buffer}, read);
}

// 300 sectors that begin like an ISO 9660 volume.
ByteVector IsoVolume(bool joliet) {
  ByteVector volume(300 * kDataSectorSize);
  const auto put = [&](size_t sector, size_t offset, std::string_view text) {
    CopyBytes(MutableBytes(volume).subspan(sector * kDataSectorSize + offset), TextBytes(text));
  };
  // Volume descriptors begin at sector 16: type 1 is the primary one, 2 a supplementary one, and
  // octal 377, which is 255, ends the list. The escapes are octal because a hexadecimal one would
  // swallow the C and D that follow.
  put(16, 0, "\1CD001");
  put(16, 1024, "CD-XA001");
  put(17, 0, joliet ? "\2CD001" : "\377CD001");
  // These bytes mark Joliet only in a supplementary descriptor. When `joliet` is false they sit in
  // the terminator and have to be ignored.
  put(17, 88, "%/E");
  return volume;
}

TEST(Recorder, MakesAndReopensEveryMediumType) {
  const struct {
    uint32_t type;
    uint32_t capacity;
    uint8_t tracks;
  } kMedia[] = {{KO_MEDIUM_CD_R, 359'999, 0},           {KO_MEDIUM_CD_RW, 359'999, 0},
                {KO_MEDIUM_DVD_R, 2'298'496, 0},        {KO_MEDIUM_DVD_RW, 2'298'496, 0},
                {KO_MEDIUM_DVD_PLUS_R, 2'295'104, 0},   {KO_MEDIUM_DVD_PLUS_R_DL, 4'173'824, 0},
                {KO_MEDIUM_DVD_R_DL, 4'171'712, 0},     {KO_MEDIUM_BD_R, 12'219'392, 0},
                {KO_MEDIUM_DVD_PLUS_RW, 2'295'104, 1},  {KO_MEDIUM_DVD_RW_OVERWRITE, 2'297'888, 1},
                {KO_MEDIUM_DVD_RAM, 2'236'704, 1},      {KO_MEDIUM_DVD_RAM_WRITE_ONCE, 2'236'704, 1},
                {KO_MEDIUM_BD_R_RANDOM, 11'826'176, 1}, {KO_MEDIUM_BD_RE, 11'826'176, 1}};
  // Media that start without a track are recorded in sequence and are appendable; the others own
  // track 1 from the beginning. Even a blank CD image is 0x20000 bytes larger, since the CD
  // extension lies between its tables of contents and its data.
  for (const auto& expected : kMedia) {
    SCOPED_TRACE(expected.type);
    Recorder recorder(expected.type);
    ASSERT_EQ(recorder.Reopen(), KO_OK);
    const DevMediumInfo& info = recorder.Medium().info;
    EXPECT_EQ(MediumTypeToApi(info.type), expected.type);
    EXPECT_EQ(info.capacity, expected.capacity);
    EXPECT_EQ(info.lastTrack, expected.tracks);
    EXPECT_EQ(info.appendable, expected.tracks == 0);
    EXPECT_EQ(FileSize(recorder.path()), IsCd(info.type) ? 0x40000U : 0x20000U);
  }
}

TEST(Recorder, RefusesBadPathsAndOptionsAndLeavesNoFile) {
  const TempDir dir;
  MessageLog log;
  // Counted again at the end: neither the refused calls nor the double close may leave a handle
  // behind or release one too many.
  const size_t handles = OpenHandleCount();
  dir.Write("taken", "precious");
  const auto create = [&](const char* name, koImageOptions options) {
    KoResult result = KO_OK;
    EXPECT_EQ(KoDevCreateImage(nullptr, &result, (dir / name).c_str(), &options), nullptr);
    return result;
  };
  constexpr koImageOptions kGood = {20, 0, KO_MEDIUM_DVD_RW, KO_IMAGE_DEFAULT, 1000};
  EXPECT_EQ(create("taken", kGood), KO_ERR_IMAGE_EXISTS);
  EXPECT_EQ(create("a*", kGood), KO_ERR_IMAGE_BAD_PATH);
  EXPECT_EQ(create("no/such/folder", kGood), KO_ERR_IMAGE_NOT_FOUND);
  // From here the fields are spoilt in turn: a length of 16 instead of 20, a 2 in the second
  // field, 4096 in the fourth, 0 in the last, and then three medium types that cannot be created.
  EXPECT_EQ(create("a", {16, 0, KO_MEDIUM_DVD_RW, 2048, 1000}), KO_ERR_BAD_PARAMETER);
  EXPECT_EQ(create("a", {20, 2, KO_MEDIUM_DVD_RW, 2048, 1000}), KO_ERR_BAD_REQUEST);
  EXPECT_EQ(create("a", {20, 0, KO_MEDIUM_DVD_RW, 4096, 1000}), KO_ERR_BAD_PARAMETER);
  EXPECT_EQ(create("a", {20, 0, KO_MEDIUM_DVD_RW, 2048, 0}), KO_ERR_BAD_PARAMETER);
  EXPECT_EQ(create("a", {20, 0, KO_MEDIUM_DVD_RW_DL, 2048, 1000}), KO_ERR_BAD_PARAMETER);
  for (const uint32_t unmade : {KO_MEDIUM_HD_DVD_R, KO_MEDIUM_HD_DVD_RW}) {
    EXPECT_EQ(create("a", {20, 0, unmade, 2048, 1000}), KO_ERR_BAD_PARAMETER);
    EXPECT_TRUE(log.Contains("\"koImageOptions::MediaType\""));
    log.Clear();
  }
  // The refused creations must leave no file behind, nor change the one that was in the way.
  EXPECT_THAT(dir.List(), ElementsAre("taken"));
  EXPECT_EQ(ReadFileText(dir / "taken"), "precious");

  KoResult result = KO_OK;
  EXPECT_EQ(KoDevOpenImage(nullptr, &result, (dir / "missing").c_str()), nullptr);
  EXPECT_EQ(result, KO_ERR_IMAGE_NOT_FOUND);
  EXPECT_EQ(KoDevOpenImage(nullptr, &result, (dir / "taken").c_str()), nullptr);
  EXPECT_EQ(result, KO_ERR_IMAGE_DAMAGED);

  // An existing file is taken over if it is empty, whereas one with content was refused above.
  KoDevHandle* device = KoDevCreateImage(nullptr, &result, dir.Write("empty", "").c_str(), &kGood);
  EXPECT_TRUE(KoDevClose(nullptr, &result, device));
  // The handle is spent after the first close, so closing it again has to fail cleanly with a
  // false result.
  EXPECT_FALSE(KoDevClose(nullptr, &result, device));
  EXPECT_EQ(OpenHandleCount(), handles);
}

TEST(Recorder, AppendsSessionsOnEverySequentialMedium) {
  const struct {
    uint32_t type;
    SectorMode mode;
    // On CD the second session starts at 320 + 2 + 11,250 + 150 = 11,722. On DVD-R and DVD-RW it
    // is 93,952, a sum in which the 320 recorded sectors do not appear. On DVD+R it is 2,368, and
    // on BD-R the session follows at once at 320.
    uint32_t secondStart;
  } kMedia[] = {{KO_MEDIUM_CD_R, Mode1, 320 + 2 + 11'250 + 150},  {KO_MEDIUM_CD_RW, XaForm1, 320 + 2 + 11'250 + 150},
                {KO_MEDIUM_DVD_R, Block2048, 65'280 + 28'672},    {KO_MEDIUM_DVD_RW, Block2048, 65'280 + 28'672},
                {KO_MEDIUM_DVD_R_DL, Block2048, 65'280 + 28'672}, {KO_MEDIUM_DVD_PLUS_R, Block2048, 320 + 2048},
                {KO_MEDIUM_DVD_PLUS_R_DL, Block2048, 320 + 2048}, {KO_MEDIUM_BD_R, Block2048, 320}};
  const ByteVector first = Sectors(320, 1);
  const ByteVector second = Sectors(333, 2);
  for (const auto& medium : kMedia) {
    SCOPED_TRACE(medium.type);
    Recorder recorder(medium.type);
    ASSERT_OK(RecordTrack(recorder.device(), medium.mode, first));
    // Reopening drops what the object remembers, so the second session has to build on the file
    // alone.
    ASSERT_EQ(recorder.Reopen(), KO_OK);
    ASSERT_OK(RecordTrack(recorder.device(), medium.mode, second, CloseType::Disc));
    ASSERT_EQ(recorder.Reopen(), KO_OK);

    // RecorderFile is built from the path alone and shows what was stored, while ReadSectors shows
    // what the device makes of it.
    const RecorderFile file(recorder.path());
    ASSERT_EQ(file.tracks.size(), 2U);
    EXPECT_EQ(file.tracks[1].start, medium.secondStart);
    EXPECT_EQ(file.tracks[1].session, 2U);
    EXPECT_TRUE(file.Read(file.tracks[1]) == second);
    EXPECT_TRUE(recorder.ReadSectors(0, 320) == first);
    EXPECT_TRUE(recorder.ReadSectors(medium.secondStart, 333) == second);

    const MessageLog log;
    // The second session was closed with CloseType::Disc, so a third is refused even though the
    // medium has room.
    EXPECT_EQ(RecordTrack(recorder.device(), medium.mode, first), DevStatus::NotWritable);
    EXPECT_TRUE(log.Contains("The disc cannot be written"));
  }
}

TEST(Recorder, KeepsCodesIndexPointsAndCdTextThroughLaterSessions) {
  Recorder recorder;
  const ByteVector song = Sectors(400, 1, kRawSectorSize);
  const ByteVector gapAndSong = Sectors(100 + 300, 2, kRawSectorSize);
  const ByteVector cdText = RandomBytes(18 * 7);
  DevSessionParam session =
      SessionOf({TrackOf(Audio, 400), TrackOf(Audio, 300)}, CloseType::Session, RecordingMode::SessionAtOnce);
  session.catalogNumber = "4006381333931";
  session.tracks[0].indexPoints = {10, 200};
  session.tracks[1].isrc = "DEA012600001";
  // The gap is recorded from the data: the first 100 sectors of gapAndSong lead up to the 300 of
  // the song, which therefore starts at 400 + 100 = 500.
  session.tracks[1].preGap = 100;
  session.tracks[1].flags = SessionTrackFlags::PreGapWritten | SessionTrackFlags::CopyProtected;

  // The handle's own object must learn of all this from the file.
  std::unique_ptr<DevObject> other;
  ASSERT_OK(recorder.device().MakeCopyOfObject(nullptr, other));
  ASSERT_EQ(recorder.Medium().info.lastTrack, 0);
  ASSERT_OK(RecordSession(*other, session, {song, gapAndSong}, cdText));
  DevObject& device = recorder.device();
  DevSessionParam later = SessionOf({TrackOf(Audio, 300)});
  later.tracks[0].indexPoints = {5};
  // The third track gets an index point but no data. Recording it rewrites what the image says of
  // its tracks, and everything the first session stored has to survive that.
  ASSERT_OK(RecordSession(device, later, {{}}));

  ByteVector packs;
  ASSERT_OK(device.CopyOpenDev(nullptr, nullptr));
  ASSERT_OK(device.CopyGetCdText(nullptr, packs));
  EXPECT_EQ(packs, cdText);
  // Room for the 13 digits of a catalogue number and a terminator; an ISRC needs one character
  // less.
  char code[14];
  ASSERT_OK(device.GetDmdi(nullptr, DiscItem::CatalogNumber, AsMutableBytes(code), 0, 0));
  EXPECT_STREQ(code, "4006381333931");
  ASSERT_OK(device.GetDmdi(nullptr, DiscItem::Isrc, AsMutableBytes(code), 2, 0));
  EXPECT_STREQ(code, "DEA012600001");

  ByteVector sector(kRawSectorSize);
  uint32_t read = 0;
  // Sector 500 is the first of the song and so sector 100 of gapAndSong. Audio has no field of
  // user data, which is why the plain read that follows is refused.
  ASSERT_OK(device.Read(nullptr, {500, 1, sector, SectorReadMode::AsRecorded}, read));
  EXPECT_TRUE(EqualBytes(sector, Slice(Bytes(gapAndSong), 100 * kRawSectorSize, kRawSectorSize)));
  EXPECT_EQ(TryRead(device, 500, 1, read), DevStatus::IllegalMode);

  const RecorderFile file(recorder.path());
  EXPECT_EQ(file.cdText, cdText);
  EXPECT_THAT(file.tracks[0].indexPoints, ElementsAre(10, 200));
  EXPECT_THAT(file.tracks[2].indexPoints, ElementsAre(5));
  // Times have 75 frames a second and start 150 frames early: sector 500 is frame 650, or
  // 00:08:50. Each track's data begins at a multiple of 2,048 bytes: 262,144 + 400 * 2,352 =
  // 1,202,944, rounded up to 1,204,224. The lengths of audio count units of 4 bytes, 588 to a
  // sector, so 400 sectors give 235,200 and 300 give 176,400.
  EXPECT_EQ(file.text,
            "TABLE OF CONTENTS (TOC) FILE\r\n"
            "ORVEL IMAGE RECORDER\r\n"
            "BUILDERTYPE 10\r\n"
            "MEDIATYPE 1\r\n"
            "CATALOG 4006381333931\r\n"
            "CDTEXTPACKS \"\" RAWPACKS OFFSET 131616 FROM 0 TO 126\r\n"
            "LASTSECTOR AT 02:48:52\r\n"
            "LASTSESSION FINALISED\r\n"
            "SESSION AT 00:00:00\r\n"
            "PAUSE AT 00:00:00\r\n"
            "INDEX AT 00:02:00\r\n"
            "PAUSE AT 00:07:25\r\n"
            "INDEX AT 00:08:50 COPYPROT ISRC DEA012600001\r\n"
            "SESSION AT 02:42:50\r\n"
            "PAUSE AT 02:42:50\r\n"
            "INDEX AT 02:44:50 POSTGAP 2\r\n"
            "FILE \"\" AT 00:02:00 OFFSET 262144 FROM 0 TO 235200\r\n"
            "FILE \"\" AT 00:07:25 OFFSET 1204224 FROM 0 TO 235200\r\n"
            "FILE \"\" AT 02:44:50 OFFSET 2146304 FROM 0 TO 176400\r\n");
}

TEST(Recorder, FindsTheFileSystemsOfTheLastSessionAlsoBehindSubheaders) {
  Recorder recorder;
  ASSERT_OK(RecordTrack(recorder.device(), Audio, Sectors(300, 1, kRawSectorSize)));
  EXPECT_EQ(recorder.Medium().info.fileSystems, DiscFileSystems::None);

  // Each sector now begins with a subheader, so the search finds the descriptors only if it skips
  // that first.
  ASSERT_OK(RecordTrack(recorder.device(), Xa, WithSubheaders(IsoVolume(false))));
  EXPECT_EQ(recorder.Medium().info.fileSystems, DiscFileSystems::Iso9660);
  EXPECT_EQ(recorder.Medium().info.state, DiscState::Xa);

  ByteVector volume = IsoVolume(true);
  // Byte 0 is the tag's identifier, 2. Byte 4 is its checksum, the sum of the other 15 bytes, and
  // as they are zero but for the identifier it is 2 as well.
  volume[256 * kDataSectorSize] = volume[256 * kDataSectorSize + 4] = 2;  // the tag of an anchor
  ASSERT_OK(RecordTrack(recorder.device(), Xa, WithSubheaders(volume)));
  ASSERT_EQ(recorder.Reopen(), KO_OK);
  const DevMedium& medium = recorder.Medium();
  // Track 3 lies far behind sector 0, yet its descriptors are found, because sectors 16 and 256
  // are counted from the start of the last session.
  EXPECT_EQ(medium.info.fileSystems, DiscFileSystems::Iso9660 | DiscFileSystems::Joliet | DiscFileSystems::Udf);
  EXPECT_EQ(medium.info.state, DiscState::Bridge);
  EXPECT_TRUE(recorder.ReadSectors(medium.tracks[3].start, 300) == volume);
}

TEST(Recorder, SequentialWritingStopsAtTheEndOfTheTrackAndOfTheDisc) {
  const MessageLog log;
  Recorder recorder(KO_MEDIUM_CD_R, 1000);
  DevObject& device = recorder.device();
  const ByteVector data = Sectors(301);
  uint32_t count = 0;
  uint64_t reached = 0;
  ASSERT_OK(device.BeginWriteMode(nullptr));
  // No session has been set, so there is no track that could take the data.
  EXPECT_EQ(device.Write(nullptr, data.data(), 1, count), DevStatus::NotWritable);

  DevSessionParam session = SessionOf({TrackOf(Mode1, 800)});
  ASSERT_OK(device.WrSetSession(nullptr, session));
  // WrSetSession accepts a track of 800 sectors on this disc of 1,000; only the first write finds
  // that it does not fit.
  EXPECT_EQ(device.Write(nullptr, data.data(), 1, count), DevStatus::NoSpace);

  session = SessionOf({TrackOf(Mode1, 100), TrackOf(Mode1, 100)}, CloseType::Disc, RecordingMode::SessionAtOnce);
  session.tracks[1].preGap = 0;
  ASSERT_OK(device.WrSetSession(nullptr, session));
  // 4096 skips two sectors. The position cannot go back from there, so 4095 is refused.
  ASSERT_OK(device.Seek(nullptr, 4096, reached));
  EXPECT_EQ(device.Seek(nullptr, 4095, reached), DevStatus::BadParameter);
  EXPECT_EQ(TryRead(device, 0, 1, count), DevStatus::Busy);
  ASSERT_OK(device.Write(nullptr, data.data(), static_cast<uint32_t>(data.size()), count));
  // The track was asked for with 100 sectors but takes 300. Two went to the seek, so 298 of the
  // 301 offered are written, and the write still reports success: callers have to look at the
  // count.
  EXPECT_EQ(count, 298 * kDataSectorSize);
  // Giving up keeps the track that was begun and drops the second one. The disc stays appendable
  // in spite of CloseType::Disc.
  ASSERT_OK(device.AbortWrite(nullptr));
  ASSERT_OK(device.EndWriteMode(nullptr));
  EXPECT_TRUE(device.info().appendable);
  EXPECT_EQ(device.info().lastTrack, 1);

  ByteVector buffer(3 * kDataSectorSize);
  EXPECT_EQ(device.Read(nullptr, {298, 3, buffer}, count), DevStatus::EndOfUserArea);
  EXPECT_EQ(count, 2U);
  // Because of the two skipped sectors, sector 298 of the disc holds sector 296 of `data`. The
  // third sector asked for lies past the track, and there the buffer has to end in 0xA5.
  EXPECT_TRUE(EqualBytes(Bytes(buffer).first(4096), Slice(Bytes(data), 296 * kDataSectorSize, 4096)));
  EXPECT_EQ(buffer.back(), 0xA5);
}

TEST(Recorder, ReadsAcrossTracksThatTouchAndStopsWhereNothingIsRecorded) {
  Recorder recorder(KO_MEDIUM_BD_R);
  DevSessionParam session = SessionOf({TrackOf(Block2048, 32), TrackOf(Block2048, 32)});
  ASSERT_OK(RecordSession(recorder.device(), session, {Sectors(32, 1), Sectors(32, 2)}));
  uint32_t read = 0;
  // Sectors 30 to 39 cross from the first track into the second without a gap. The two end at 64,
  // so the longer read gets 64 - 30 = 34.
  EXPECT_OK(TryRead(recorder.device(), 30, 10, read));
  EXPECT_EQ(TryRead(recorder.device(), 30, 100, read), DevStatus::EndOfUserArea);
  EXPECT_EQ(read, 34U);
}

// As direct recording does it: a track is reserved for the file systems, and filled after the one behind it.
TEST(Recorder, FillsAReservedTrackAfterTheInvisibleOne) {
  // `link` is the number of sectors lost between two separate writes to one track. For CD the
  // second track starts at 472, its first write ends at 824, and the next one may begin at 831.
  const struct {
    uint32_t type;
    SectorMode mode;
    uint32_t secondStart;
    uint32_t link;
  } kMedia[] = {{KO_MEDIUM_CD_R, Mode1, 320 + 152, 7},
                {KO_MEDIUM_DVD_R, Block2048, 320 + 16, 16},
                {KO_MEDIUM_DVD_PLUS_R, Block2048, 320 + 16, 0},
                {KO_MEDIUM_BD_R, Block2048, 320, 0}};
  const ByteVector head = Sectors(320, 1);
  const ByteVector file = Sectors(352, 2);
  const ByteVector tail = Sectors(32, 3);
  for (const auto& medium : kMedia) {
    SCOPED_TRACE(medium.type);
    const MessageLog log;
    Recorder recorder(medium.type, 20'000);
    // The order matters: reserving 320 sectors fixes where the invisible track begins, and only
    // then can that one be opened and written. FormatTrack leaves write mode on, which the open
    // and the write after it rely on.
    ASSERT_OK(FormatTrack(recorder.device(), kNextTrack, {FormatAction::ReservePacketTrack, medium.mode, 320}));
    ASSERT_OK(FormatTrack(recorder.device(), kNextTrack, {FormatAction::OpenInvisibleTrack, medium.mode}));
    ASSERT_OK(recorder.device().IncOpenTrack(nullptr, kNextTrack));
    ASSERT_OK(IncWrite(recorder.device(), medium.secondStart, file));
    ASSERT_OK(recorder.device().IncFlush(nullptr, FlushKind::Synchronise));
    // Reopened with both tracks unfinished, the recorder has to learn from the file that one is
    // reserved and the other is still open.
    ASSERT_EQ(recorder.Reopen(), KO_OK);

    DevObject& device = recorder.device();
    const uint32_t tailStart = medium.secondStart + 352 + medium.link;
    DevSessionParam session = SessionOf({TrackOf(medium.mode, 320), TrackOf(medium.mode, 400)});
    ASSERT_OK(device.BeginWriteMode(nullptr));
    ASSERT_OK(device.WrSetSession(nullptr, session));
    // The session describes tracks that are on the medium already, so it adopts them, and the
    // first keeps its reserved length.
    EXPECT_TRUE(device.incrementalLayout());
    EXPECT_EQ(session.tracks[0].length, 320U);
    EXPECT_EQ(device.FinaliseSession(nullptr, SessionFormat::Automatic, CloseType::Disc, {}),
              kIncompleteTrackInSession);

    // Track 1 is still empty and continues at 0; track 2 continues behind its link sectors. A
    // write 32 sectors too far is refused without moving the position, as the right address is
    // accepted straight after. Closing each track is what lets FinaliseSession succeed, which it
    // refused to do above.
    for (const auto& [track, address, bytes] : {std::tuple{1, 0U, head}, {2, tailStart, tail}}) {
      ASSERT_OK(device.IncOpenTrack(nullptr, track));
      EXPECT_EQ(IncWrite(device, address + 32, bytes), DevStatus::BadParameter);
      ASSERT_OK(IncWrite(device, address, bytes));
      ASSERT_OK(device.IncFlush(nullptr, FlushKind::Synchronise));
      ASSERT_OK(device.IncFormat(nullptr, {FormatAction::CloseTrack, medium.mode}));
      ASSERT_OK(device.IncCloseTrack(nullptr));
    }
    ASSERT_OK(device.FinaliseSession(nullptr, SessionFormat::Automatic, CloseType::Disc, {}));
    ASSERT_EQ(recorder.Reopen(), KO_OK);

    EXPECT_FALSE(recorder.Medium().info.appendable);
    // The link sectors count as part of the track: on CD its size is 352 + 7 + 32 = 391.
    EXPECT_EQ(RecorderFile(recorder.path()).tracks[1].size, 352 + medium.link + 32);
    EXPECT_TRUE(recorder.ReadSectors(0, 320) == head);
    EXPECT_TRUE(recorder.ReadSectors(medium.secondStart, 352) == file);
    EXPECT_TRUE(recorder.ReadSectors(tailStart, 32) == tail);
  }
}

TEST(Recorder, WritesAReservedCdTrackAtOnce) {
  const MessageLog log;
  Recorder recorder;
  DevObject& device = recorder.device();
  ASSERT_OK(FormatTrack(device, kNextTrack, {FormatAction::ReserveTrack, Mode1, 300}));
  // A reserved track that has received nothing keeps the session from being closed.
  EXPECT_EQ(device.FinaliseSession(nullptr, SessionFormat::Automatic, CloseType::Session, {}), kEmptyTrackInSession);
  ASSERT_OK(device.WriteTrack(nullptr, 1, Sectors(300)));
  // A second write to the same track is refused, and the comparison below shows that its data left
  // no mark.
  EXPECT_EQ(device.WriteTrack(nullptr, 1, Sectors(300, 2)), DevStatus::BadParameter);
  // The letter makes the catalogue number invalid. The refusal has to leave the session open,
  // because the next call still closes it.
  EXPECT_EQ(device.FinaliseSession(nullptr, SessionFormat::Data, CloseType::Session, "12x"), DevStatus::BadParameter);
  ASSERT_OK(device.FinaliseSession(nullptr, SessionFormat::Data, CloseType::Session, "12345"));
  EXPECT_TRUE(recorder.ReadSectors(0, 300) == Sectors(300));
  EXPECT_EQ(RecorderFile(recorder.path()).catalogNumber, "12345");
  // One session has been closed; the count includes the empty one that is open behind it.
  EXPECT_EQ(device.info().sessions, 2);
}

TEST(Recorder, TakesATrackOfASessionIncrementallyWhenItsTurnComes) {
  Recorder recorder;
  DevObject& device = recorder.device();
  DevSessionParam session = SessionOf({TrackOf(Audio, 300), TrackOf(Mode1, 300)});
  session.tracks[1].flags = SessionTrackFlags::OpenedByCaller;
  ASSERT_OK(device.BeginWriteMode(nullptr));
  ASSERT_OK(device.WrSetSession(nullptr, session));
  // Passes over track 1 without data so that it can be closed. Then it is the turn of track 2,
  // which the OpenedByCaller flag leaves to the incremental calls.
  ASSERT_OK(device.SeekEnd(nullptr));
  ASSERT_OK(device.CloseTrack(nullptr));

  std::vector<uint32_t> written;
  ASSERT_OK(device.IncOpenTrack(nullptr, kNextTrack));
  ASSERT_OK(device.IncFormat(nullptr, {.action = FormatAction::ReservePacketTrack}));
  ASSERT_OK(device.IncSetCbParam(nullptr, [&](DevIncEvent event, uint32_t address, Bytes /*sector*/) {
    if (event == DevIncEvent::Written) written.push_back(address);
  }));
  // Without an address the data goes to the next place that can be written.
  ASSERT_OK(IncWrite(device, kNoAddress, Sectors(300)));
  ASSERT_OK(device.IncCloseTrack(nullptr));
  EXPECT_FALSE(device.info().appendable);
  ASSERT_EQ(written.size(), 300U);
  // Track 2 starts at 300 + 152 = 452, so the last of its 300 sectors is 751.
  EXPECT_EQ(written.back(), 452U + 299);
  EXPECT_TRUE(recorder.ReadSectors(452, 300) == Sectors(300));
}

TEST(Recorder, OverwritesInPlaceWithoutLosingWhatLiesBefore) {
  for (const uint32_t type : {KO_MEDIUM_DVD_PLUS_RW, KO_MEDIUM_DVD_RW_OVERWRITE, KO_MEDIUM_DVD_RAM, KO_MEDIUM_BD_RE,
                              KO_MEDIUM_DVD_RAM_WRITE_ONCE, KO_MEDIUM_BD_R_RANDOM}) {
    SCOPED_TRACE(type);
    Recorder recorder(type, 2048);
    // The higher range goes first. Writing 0 to 31 afterwards must neither shorten the track nor
    // touch 64 to 127.
    ASSERT_OK(Overwrite(recorder.device(), 64, Sectors(64, 1)));
    ASSERT_OK(Overwrite(recorder.device(), 0, Sectors(32, 2)));
    ASSERT_EQ(recorder.Reopen(), KO_OK);

    DevObject& device = recorder.device();
    ASSERT_OK(device.BeginWriteMode(nullptr));
    ASSERT_OK(device.IncOpenTrack(nullptr, 1));
    // Overwritable media count as written throughout. On the others it is the end of the highest
    // write, 64 + 64 = 128, although the later write ended at 32.
    EXPECT_EQ(ParamOf(device).writtenLength, IsOverwritable(device.info().type) ? 2048U : 128U);
    ASSERT_OK(device.IncFormatCode(nullptr, WriteCode::Plain | WriteCode::Compare));
    // 2016 + 32 = 2048 reaches the very end of the medium. The jump back to 512 needs no reopening
    // of the track, and what was buffered before it must not get lost.
    ASSERT_OK(IncWrite(device, 2016, Sectors(32, 3)));
    ASSERT_OK(IncWrite(device, 512, Sectors(1, 4)));
    ASSERT_OK(device.Close(nullptr));  // with the last sector still in the buffer

    EXPECT_TRUE(recorder.ReadSectors(0, 32) == Sectors(32, 2));
    EXPECT_TRUE(recorder.ReadSectors(64, 64) == Sectors(64, 1));
    EXPECT_TRUE(recorder.ReadSectors(2016, 32) == Sectors(32, 3));
    EXPECT_TRUE(recorder.ReadSectors(512) == Sectors(1, 4));
  }
}

TEST(Recorder, ShowsOtherObjectsAFileSystemThatWasWrittenInPlace) {
  Recorder recorder(KO_MEDIUM_DVD_PLUS_RW, 2048);
  std::unique_ptr<DevObject> other;
  ASSERT_OK(recorder.device().MakeCopyOfObject(nullptr, other));
  ASSERT_OK(Overwrite(*other, 0, IsoVolume(false)));
  EXPECT_EQ(recorder.Medium().info.fileSystems, DiscFileSystems::Iso9660);
  // This write changes neither the size nor the tracks, so the recorder's own object has to notice
  // that the contents alone are new.
  ASSERT_OK(Overwrite(*other, 0, IsoVolume(true)));
  EXPECT_EQ(recorder.Medium().info.fileSystems, DiscFileSystems::Iso9660 | DiscFileSystems::Joliet);
}

TEST(Recorder, ErasesInPlaceMediaQuicklyOrWholly) {
  for (const uint32_t type : {KO_MEDIUM_DVD_PLUS_RW, KO_MEDIUM_DVD_RAM, KO_MEDIUM_BD_RE}) {
    SCOPED_TRACE(type);
    Recorder recorder(type, 1024);
    DevObject& device = recorder.device();
    // A quick erase clears this many sectors from the start. The one behind them still has its
    // random bytes, which go only with the full erase.
    const uint32_t cleared = type == KO_MEDIUM_BD_RE ? 544 : 528;
    ASSERT_OK(Overwrite(device, 0, Sectors(1024)));

    const ProgressLog progress;
    ASSERT_OK(device.BeginWriteMode(nullptr));
    ASSERT_OK(device.Erase(nullptr, EraseKind::Quick, 0));
    EXPECT_FALSE(progress.reports().empty());
    EXPECT_TRUE(IsAllZero(recorder.ReadSectors(0, cleared)));
    EXPECT_FALSE(IsAllZero(recorder.ReadSectors(cleared)));
    ASSERT_OK(device.Erase(nullptr, EraseKind::Full, 0));
    EXPECT_TRUE(IsAllZero(recorder.ReadSectors(0, 1024)));
  }
}

// The recorder has no test mode: a host that asks for one is refused, so that it never erases while believing it
// simulates.
TEST(Recorder, RefusesASimulation) {
  const Recorder recorder(KO_MEDIUM_CD_RW);
  const koSpeedAndMode simulate{.StructLength = sizeof(simulate), .Simulate = 1};
  EXPECT_EQ(Call(KoDevSetSpeedAndMode, recorder.handle(), &simulate), ResultCode::BadParameter);
}

TEST(Recorder, ErasesOnlyRewritableMediaAndThenOffersTheirWholeCapacity) {
  const MessageLog log;
  for (const uint32_t type : {KO_MEDIUM_CD_R, KO_MEDIUM_CD_RW}) {
    Recorder recorder(type);
    DevObject& device = recorder.device();
    ASSERT_OK(RecordTrack(device, Mode1, Sectors(300), CloseType::Disc));
    // Write mode is granted even on the closed CD-R; the refusal comes from Erase itself.
    ASSERT_OK(device.BeginWriteMode(nullptr));
    EXPECT_EQ(device.Erase(nullptr, EraseKind::Quick, 0),
              type == KO_MEDIUM_CD_R ? DevStatus::NotWritable : DevStatus::Ok);
    ASSERT_EQ(recorder.Reopen(), KO_OK);
    // 359,849 is the capacity of 359,999 less the 150 sectors in front of a first track.
    EXPECT_EQ(recorder.Medium().info.freeSectors, type == KO_MEDIUM_CD_R ? 0U : 359'849U);
  }
}

TEST(Recorder, FormatsADvdRwForOverwritingAndErasesItBack) {
  const MessageLog log;
  Recorder recorder(KO_MEDIUM_DVD_RW, 4096);
  DevObject& device = recorder.device();
  device.SetFormatDisc(true);
  DevSessionParam session = SessionOf({TrackOf(Block2048, 1000)});
  ASSERT_OK(device.WrSetSession(nullptr, session));
  // Once formatting is asked for, 608 of the 4,096 sectors are not on offer. That leaves 3,488, so
  // the 4,000 requested next find no space.
  EXPECT_EQ(session.room, 4096U - 608);

  EXPECT_EQ(FormatTrack(device, kNextTrack, {FormatAction::FormatForOverwrite, Block2048, 4000, 16}),
            DevStatus::NoSpace);
  ASSERT_OK(FormatTrack(device, kNextTrack, {FormatAction::FormatForOverwrite, Block2048, session.size, 16}));
  EXPECT_EQ(FormatTrack(device, 1, {FormatAction::GrowSession, Block2048, 2048, 16}), DevStatus::BadParameter);
  // Sectors 992 to 1007 are the packet of 16 in which the 1,000 sectors of the session end.
  ASSERT_OK(Overwrite(device, 992, Sectors(16)));
  ASSERT_EQ(recorder.Reopen(), KO_OK);
  EXPECT_EQ(recorder.Medium().info.type, MediumType::DvdRwOverwrite);
  EXPECT_TRUE(recorder.ReadSectors(992, 16) == Sectors(16));

  ASSERT_OK(recorder.device().BeginWriteMode(nullptr));
  ASSERT_OK(recorder.device().Erase(nullptr, EraseKind::Full, 0));
  // A full erase undoes the format: the type is sequential again and the file shrinks to the size
  // of a blank image.
  EXPECT_EQ(recorder.Medium().info.type, MediumType::DvdRw);
  EXPECT_EQ(FileSize(recorder.path()), 0x20000U);
}

TEST(Recorder, UsableCapacityFollowsTheOptionsAndTheMedium) {
  Recorder recorder(KO_MEDIUM_BD_R);
  DevObject& device = recorder.device();
  device.SetFormatDisc(true);
  // The spare areas take 12,219,392 - 11,826,176 = 393,216 sectors. While the medium is blank, the
  // options of the object decide whether they are set aside.
  EXPECT_EQ(device.GetUsableCapacity(nullptr), 11'826'176U);
  device.SetSpareAreas(false);
  EXPECT_EQ(device.GetUsableCapacity(nullptr), 12'219'392U);

  std::unique_ptr<DevObject> other;
  ASSERT_OK(device.MakeCopyOfObject(nullptr, other));
  ASSERT_OK(FormatTrack(*other, kNextTrack, {FormatAction::FormatSequential, Block2048}));
  EXPECT_TRUE(Has(recorder.Medium().info.capabilities, MediumCapabilities::SpareAreas));
  // The other object has formatted the medium with spare areas. From now on the medium decides,
  // although this object still has them switched off.
  EXPECT_EQ(device.GetUsableCapacity(nullptr), 11'826'176U);

  const Recorder rewritable(KO_MEDIUM_BD_RE);
  // On a BD-RE the spare areas exist from the start, and formatting without them gives their
  // sectors back.
  ASSERT_OK(FormatTrack(rewritable.device(), 1, {FormatAction::FormatWithoutSpareAreas, Block2048}));
  EXPECT_EQ(rewritable.Medium().info.capacity, 12'219'392U);
}

TEST(Recorder, MovesTheLayerBoundaryOfABlankDvdPlusRDl) {
  Recorder recorder(KO_MEDIUM_DVD_PLUS_R_DL);
  DevObject& device = recorder.device();
  DevLayerInfo layers;
  ASSERT_OK(device.GetDmdi(nullptr, DiscItem::Layers, AsMutableBytes(layers), 0, 0));
  // The last field is the end of the first layer: 2,086,912 is half of the 4,173,824 sectors such
  // a blank disc holds.
  EXPECT_THAT(layers, testing::FieldsAre(2, 1, 262'144, 2'086'912));

  // 100,000 is below the third field, 262,144, and is raised to it instead of being refused. Both
  // layers then have that length, which makes the capacity 524,288.
  layers.layerEnd = 100'000;
  EXPECT_EQ(device.SetDmdi(nullptr, DiscItem::Layers, AsBytes(layers), 0, 0), DevStatus::NotWritable);
  ASSERT_OK(device.BeginWriteMode(nullptr));
  ASSERT_OK(device.SetDmdi(nullptr, DiscItem::Layers, AsBytes(layers), 0, 0));
  EXPECT_EQ(RecorderFile(recorder.path()).capacity, 524'288U);
}

TEST(Recorder, RunsTheCompatibilitySessionButCopiesNoTracks) {
  const Recorder recorder;
  DevObject& device = recorder.device();
  DevCopyTrackInfo track;
  // CopyOpenDev has to come first; before it the answer is NotReady, and after it the real state
  // of the disc, here blank.
  EXPECT_EQ(device.CopyGetTrackInfo(nullptr, 1, track), ResultCode::NotReady);
  ASSERT_OK(device.CopyOpenDev(nullptr, nullptr));
  EXPECT_EQ(device.CopyGetTrackInfo(nullptr, 1, track), ResultCode::Blank);

  ASSERT_OK(device.CheckCompatibility(nullptr, {.dataTrack = true, .audioTracks = true}));
  EXPECT_EQ(recorder.Medium().info.lastTrack, 4);
  // A data track's length is given in bytes, unlike that of audio: 300 sectors of 2,048 are
  // 614,400.
  EXPECT_THAT(RecorderFile(recorder.path()).text, HasSubstr("OFFSET 262144 FROM 0 TO 614400 MODE 1 NETSECTORS\r\n"));
  EXPECT_EQ(device.VerifyTracks(nullptr, {}, {}), ResultCode::BadRequest);
}

}  // namespace
}  // namespace ko::test
