/*
 * Checks which MPEG streams a Video CD or Super Video CD volume takes, what the recorded sectors
 * hold, and which host requests are refused. A test typically joins packs into a stream, stores it
 * as a file, adds its path to a volume as a title or menu, and records the volume into a Disc to
 * inspect sectors, tracks and entries. Sources are read again at recording, so their files must
 * stay unchanged until then. Where a stream is refused, the logged reason is compared as well as
 * the result code.
 */
#include <gmock/gmock.h>

#include "support/message_log.h"
#include "vcd/made_streams.h"
#include "vcd/video_cd.h"

namespace ko::test {
namespace {

using testing::ElementsAre;

class Authoring : public testing::Test {
 protected:
  // Numbers the files so that a later stream does not overwrite the source of a title added
  // earlier, which would make the recording fail.
  std::string Stream(Bytes contents) { return dir.Write(Format("stream%d", ++streams), contents); }
  // The bytes of a sector start with its XA subheader: file, channel, submode and coding
  // information. These four bytes are stored twice in a row, and the first copy is enough here.
  ByteVector SubheaderAt(uint32_t sector) { return Join({Bytes(disc.Sectors(sector)).first(4)}); }

  MessageLog messages;
  const TempDir dir;
  int streams = 0;
  const Volume volume{VideoCdOptions(KO_FORMAT_VCD_20), Volume::kLogging};
  Disc disc;
};

TEST_F(Authoring, OnlyTheRelaxedFormatsTakeStreamsThatBreakTheRules) {
  // The flag selects the Super Video CD formats. Each stream is tried twice: the strict format
  // must refuse it for the given reason, and its relaxed counterpart must accept it.
  const std::tuple<bool, ByteVector, const char*> cases[] = {
      {false, VideoPack(0, {.rateCode = 1}), "Frame rate of video stream is illegal"},
      {false, VideoPack(0, {.size = 320 << 12 | 240}), "Picture size is illegal for Video CD"},
      {false, Join({Film(1), AudioPack(0xFFFDB400)}), "parameters are not allowed for Video CD"},
      {false, Join({Film(1), AudioPack(0xFFFDB0C0)}), "parameters are not allowed for Video CD"},
      {false, Join({Film(1), AudioPack(0xFFFDB000, 0xC1)}), "illegal combination of audio streams"},
      {false, Join({Film(1), VideoPack(0, {}, 0xE1)}), "File contains still pictures"},
      {false, Join({Film(1), Pack(Packet(0xBD, ByteVector(9)))}), "OGT and other data streams"},
      {true, Film(1), "MPEG-1 streams are not allowed for Super Video CD"},
  };
  for (const auto& [super, stream, reason] : cases) {
    // Without this, a reason logged for an earlier case could satisfy the check.
    messages.Clear();
    EXPECT_EQ(Volume(OptionsFor(super ? KO_FORMAT_SVCD : KO_FORMAT_VCD_20)).AddTitle(1, Stream(stream)),
              ResultCode::BadFile);
    EXPECT_TRUE(messages.Contains(reason));
    EXPECT_OK(Volume(OptionsFor(super ? KO_FORMAT_SVCD_RELAXED : KO_FORMAT_VCD_20_RELAXED)).AddTitle(1, Stream(stream)))
        << reason;
  }
}

TEST_F(Authoring, NoFormatTakesStreamsThatCannotBeRecordedWhole) {
  const std::pair<ByteVector, const char*> cases[] = {
      {{0, 0, 1}, "File does not contain an MPEG stream"},
      {Join({Film(1), ByteVector(5000, 7), Film(1)}), "File does not contain a supported MPEG program stream"},
      {Join({Film(1), Code(0xBA, {0x21})}), "Incomplete packet found"},
      {Join({Film(1), Pack(Packet(0xE0, ByteVector{0x31, 0}))}), "Incomplete packet found"},
      {Join({Film(1), Pack(Packet(0xBE, ByteVector(2311)))}), "pack of unsupported size"},
      {AudioPack(), "File does not contain a video stream"},
      {Picture().Bytes(), "Video streams for video tracks must be packetised"},
      {Join({Picture().Bytes(), Picture().Bytes()}), "Video streams for motion video must be packetised"},
  };
  const Volume relaxed(OptionsFor(KO_FORMAT_VCD_20_RELAXED));
  for (const auto& [stream, reason] : cases) {
    messages.Clear();
    EXPECT_EQ(relaxed.AddTitle(1, Stream(stream)), ResultCode::BadFile) << reason;
    EXPECT_TRUE(messages.Contains(reason));
  }
  // A refused title must leave no file behind in the directory for titles.
  EXPECT_TRUE(relaxed.List("MPEGAV", "*.DAT").empty());
}

TEST_F(Authoring, CutAndPatchedStreamsGiveOnlyResultCodes) {
  const ByteVector stream = Join({Pack(Packet(0xBB, ByteVector(9, 0xE0))), VideoPack(0), AudioPack(), Code(0xB9)});
  const ByteVector mpeg2 = Join({Code(0xBA, {0x44, 0, 4, 0, 4, 1, 0, 0, 3, 0xF8}),
                                 Packet(0xE0, Join({ByteVector{0x81, 0x80, 5}, Clock(2, 0), Picture().Bytes()}))});
  const Volume relaxed(OptionsFor(KO_FORMAT_VCD_20_RELAXED));
  // A damaged stream may be accepted or refused, but any other result code fails the test.
  const auto add = [&](Bytes contents) {
    EXPECT_THAT(relaxed.AddMenu(0, Stream(contents)),
                testing::AnyOf(ResultCode::Ok, ResultCode::BadFile, ResultCode::BadRequest));
  };
  for (const ByteVector& whole : {stream, mpeg2}) {
    // Tries every proper prefix, from empty to one byte short, and every single-byte change: bytes
    // at odd offsets become 0xFF, those at even offsets are halved.
    for (size_t at = 0; at < whole.size(); ++at) {
      add(Bytes(whole).first(at));
      ByteVector patched = whole;
      patched[at] = at % 2 ? 0xFF : patched[at] / 2;
      add(patched);
    }
  }
}

TEST_F(Authoring, EveryPackBecomesASectorBetweenEmptyOnes) {
  const ByteVector first = VideoPack(0, {}, 0xE0, 36000);
  // Four packs, with 9001 zero bytes and an end code among them that get no sector of their own.
  // The packs therefore fill sectors 30 to 33 of the track, with empty sectors on either side.
  ASSERT_OK(volume.AddTitle(1, Stream(Join({first, ByteVector(9001), AudioPack(), Film(1), Code(0xB9), Film(1)}))));
  ASSERT_OK(disc.Record(volume));
  const uint32_t start = disc.track(2).start;
  EXPECT_EQ(disc.track(2).size, 300u);
  EXPECT_THAT(SubheaderAt(start + 29), ElementsAre(1, 0, 0x60, 0));
  EXPECT_THAT(SubheaderAt(start + 30), ElementsAre(1, 1, 0x62, 0x0F));
  EXPECT_THAT(SubheaderAt(start + 31), ElementsAre(1, 1, 0x64, 0x7F));
  // An end code that more packs follow ends no record.
  EXPECT_THAT(SubheaderAt(start + 32), ElementsAre(1, 1, 0x62, 0x0F));
  EXPECT_THAT(SubheaderAt(start + 33), ElementsAre(1, 1, 0x62, 0x0F));
  EXPECT_THAT(SubheaderAt(start + 34), ElementsAre(1, 0, 0x60, 0));
  EXPECT_EQ(disc.Data(start + 30), Join({first, ByteVector(kDataSectorSize - first.size())}));
  EXPECT_THAT(SubheaderAt(kInfoSector), ElementsAre(0, 0, 0x89, 0));
  // The length is given because the text contains NUL bytes, at which a plain string literal would
  // be cut off.
  EXPECT_EQ(AsText(disc.Data(kInfoSector)).substr(0, 31),
            std::string_view("VIDEO_CD\2\0HOLIDAY         \0\1\0\1\1", 31));
}

// Long enough to be read ahead in several pieces, each time it is read.
TEST_F(Authoring, EachPackOfALongStreamLiesInItsOwnSector) {
  constexpr uint32_t kPacks = 12000;
  const ByteVector film = Film(kPacks);
  ASSERT_OK(volume.AddTitle(1, Stream(film)));
  ASSERT_OK(disc.Record(volume));
  const uint32_t start = disc.track(2).start;
  // Relies on Film making all its packs the same size.
  const size_t packSize = film.size() / kPacks;
  for (uint32_t pack = 0; pack < kPacks; ++pack) {
    // An assertion, so that the first misplaced pack ends the test instead of thousands of
    // failures being reported.
    ASSERT_EQ(disc.Data(start + pack),
              Join({Slice(Bytes(film), pack * packSize, packSize), ByteVector(kDataSectorSize - packSize)}))
        << pack;
  }
}

TEST_F(Authoring, AStillIsPaddedToWholePacks) {
  ASSERT_OK(volume.AddTitle(1, Stream(Film(1))));
  const size_t overhead = Picture().Bytes(0).size();
  // Two stills whose second pack falls 5 and 6 bytes short. A padding packet needs at least 6
  // bytes for its start code and length, so a gap of 5 has to be filled inside the video packet's
  // header. `overhead` is what a picture takes without any payload, so that the stream comes out
  // at the intended size.
  for (const size_t shortfall : {5, 6})
    ASSERT_OK(volume.AddMenu(0, Stream(Picture().Bytes(2294 + 2305 - shortfall - overhead))));
  ASSERT_OK(disc.Record(volume));

  const ByteVector info = disc.Data(kInfoSector);
  EXPECT_THAT(Slice(Bytes(info), 48, 11), ElementsAre(0x00, 0x05, 0x00, 8, 0, 4, 0, 2, 0x14, 0x14, 0));
  // The sector in front of the still holds a pack header of 12 bytes, a system header of 15 and a
  // padding packet of 6 + 0x08F3 = 2297, together the 2324 bytes of a Form 2 sector.
  EXPECT_THAT(
      Slice(Bytes(disc.Sectors(225)), 0, 42),
      ElementsAre(1, 2, 0x62, 0x1F, 1, 2, 0x62, 0x1F, 0, 0, 1, 0xBA, 0x21, 0, 1, 0, 1, 0x80, 0x1B, 0x91, 0, 0, 1, 0xBB,
                  0, 9, 0x80, 0x1B, 0x91, 0, 0xE1, 0x7F, 0xE1, 0xE0, 0x2E, 0, 0, 1, 0xBE, 0x08, 0xF3, 0x0F));
  // Shortfall 5: five 0xFF stuffing bytes stand between the packet length and the 0x0F that ends
  // the header.
  EXPECT_THAT(Slice(Bytes(disc.Data(227)), 15, 10),
              ElementsAre(0xE1, 0x09, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x55));
  // Shortfall 6: the picture's last byte, 0xB7, is followed by a padding packet of length zero. It
  // reads the whole sector, as these bytes lie near the end of the Form 2 data.
  EXPECT_THAT(Slice(Bytes(disc.Sectors(377)), 2325, 8), ElementsAre(0xB7, 0, 0, 1, 0xBE, 0, 0, 0));
  // 0x63 is the 0x62 of the other video sectors plus the end-of-record bit; 0xE2 in the next
  // sector adds the end-of-file bit instead.
  EXPECT_THAT(SubheaderAt(377), ElementsAre(1, 2, 0x63, 0x1F));
  EXPECT_THAT(SubheaderAt(378), ElementsAre(1, 2, 0xE2, 0x1F));
}

TEST_F(Authoring, EntriesAreLimitedTo99ATitleAnd500ADisc) {
  const auto seconds = [](uint32_t count) {
    std::vector<uint32_t> times;
    for (uint32_t i = 0; i < count; ++i) times.push_back(i * kSecond + 1);
    return times;
  };
  const std::string film = Stream(Film(120));
  for (uint32_t title = 1; title <= 6; ++title) ASSERT_OK(volume.AddTitle(title, film));
  EXPECT_EQ(DefineEntries(volume, 1, seconds(100)), ResultCode::BadRequest);
  // Five titles with 99 entries make 495, so the sixth can have five more but not six. The refused
  // attempt must not use up any of them. Once 500 are taken, a seventh title is refused too.
  for (uint32_t title = 1; title <= 5; ++title) ASSERT_OK(DefineEntries(volume, title, seconds(99)));
  EXPECT_EQ(DefineEntries(volume, 6, seconds(6)), ResultCode::BadRequest);
  ASSERT_OK(DefineEntries(volume, 6, seconds(5)));
  EXPECT_EQ(volume.AddTitle(7, film), ResultCode::BadRequest);
  for (uint32_t title = 1; title <= 6; ++title) ASSERT_OK(volume.AddMenu(title, film));

  ASSERT_OK(disc.Record(volume));
  ASSERT_EQ(disc.Entries().size(), 500u);
  EXPECT_EQ(disc.Entries().back(), disc.track(7).start + 4);
  // 508 lists, none of them across a sector's end.
  const ByteVector offsets = disc.Data(152);
  const ByteVector lists = disc.Data(184, 6);
  for (size_t id = 1; id < 508; ++id) {
    // Offsets count units of 8 bytes, so a stored 3 means byte 24. The list's own number stands at
    // byte 2 or 4 depending on its first byte, and must match the index that led to it.
    const size_t at = *LoadAt<Be16>(offsets, 2 * id) * size_t{8};
    EXPECT_EQ(*LoadAt<Be16>(lists, at + (lists[at] == 0x10 ? 2 : 4)), id);
    EXPECT_LE(at % kDataSectorSize + 16, kDataSectorSize);
  }
  // An offset slot without a list holds 0xFFFF.
  EXPECT_EQ(*LoadAt<Be16>(offsets, 2 * 509), 0xFFFF);
}

TEST_F(Authoring, AChangedSourceFailsTheRecording) {
  const std::string path = Stream(Film(10));
  ASSERT_OK(volume.AddTitle(1, path));
  // One pack fewer, many more, and the same count of ten with a last pack of unsupported size, so
  // comparing the number of packs alone would not catch every case.
  for (const ByteVector& changed : {Film(9), Film(400), Join({Film(9), Pack(Packet(0xBE, ByteVector(2311)))})}) {
    WriteFileBytes(path, changed);
    EXPECT_EQ(Disc().Record(volume), ResultCode::FileRead);
  }
}

TEST_F(Authoring, TheHostCannotDisplaceTheFormatsFiles) {
  const std::string film = Stream(Film(1));
  EXPECT_EQ(volume.Call(KoVolDeleteDir, "MPEGAV"), ResultCode::BadRequest);
  EXPECT_EQ(volume.Call(KoVolRenameDir, "VCD", "OTHER"), ResultCode::BadRequest);
  // The lower-case name still collides with the file that title 1 needs. The title is refused
  // rather than replacing the host's file, and can be added once that file is deleted.
  ASSERT_OK(volume.AddFile(film, "MPEGAV", "avseq01.dat"));
  EXPECT_EQ(volume.AddTitle(1, film), ResultCode::ObjectExists);
  ASSERT_OK(volume.Call(KoVolDeleteFile, "MPEGAV\\avseq01.dat"));
  ASSERT_OK(volume.AddTitle(1, film));

  // Each directory can be created; the lack of room only shows when the disc is recorded.
  for (int i = 0; i < 70; ++i) ASSERT_OK(volume.CreateDir(Format("DIR%d", i)));
  EXPECT_EQ(disc.Record(volume), ResultCode::NoSpace);
}

TEST_F(Authoring, NeedsATitleAndABlankCdThatItMayClose) {
  const Volume super(OptionsFor(KO_FORMAT_SVCD));
  EXPECT_EQ(super.Mount(Recorder(KO_MEDIUM_DVD_R)), ResultCode::WrongMedium);
  const Recorder recorder;
  ASSERT_OK(super.Mount(recorder));
  // A Super Video CD's search file needs a scan point, which only a title has.
  auto space = Sized<koSpaceAndTimeInfo>();
  EXPECT_EQ(super.Call(KoVolGetSpaceAndTimeInfo, &space), ResultCode::BadRequest);
  // Compares the whole log, so the refused mount above must not have logged anything.
  EXPECT_EQ(messages.text(), "Illegal no. of scan Points for a (Super) Video CD volume\n");
  EXPECT_EQ(super.Write(), ResultCode::BadRequest);
  ASSERT_OK(super.Call(KoVolUnmountDev));
  ASSERT_OK(volume.Mount(recorder));
  EXPECT_OK(volume.Call(KoVolGetSpaceAndTimeInfo, &space));
  ASSERT_OK(volume.Call(KoVolUnmountDev));

  // Title 2 is refused while there is no title 1.
  EXPECT_EQ(volume.AddTitle(2, Stream(Film(1))), ResultCode::BadRequest);
  ASSERT_OK(volume.AddTitle(1, Stream(Film(1))));
  ASSERT_OK(volume.Mount(recorder));
  // The refused write must leave the disc blank, since the next one has to succeed on the same
  // mount. After that the recorder holds a recorded disc, and mounting it again is refused.
  EXPECT_EQ(volume.Write(KO_CLOSE_SESSION), ResultCode::BadParameter);
  ASSERT_OK(volume.Write());
  EXPECT_EQ(volume.Mount(recorder), ResultCode::RecordingRefused);
}

TEST_F(Authoring, AProjectFileReplaysToTheSameDisc) {
  const uint32_t wait = 5;
  ASSERT_OK(volume.AddTitle(1, Stream(Film(10))));
  ASSERT_OK(DefineEntries(volume, 1, {3 * kSecond}));
  ASSERT_OK(volume.AddMenu(1, Stream(Picture().Bytes())));
  ASSERT_OK(volume.SetAttribute(KO_ATTR_TITLE_STILL_TIME, &wait, 1));
  ASSERT_OK(volume.SetAttribute(KO_ATTR_PLV_TEXT, "Title=Beach\r\n", 1));
  // Saved before recording, so the replayed volume is built from the project file alone and reads
  // the same stream files.
  ASSERT_OK(volume.Save(dir / "project"));
  ASSERT_OK(disc.Record(volume));
  Disc replayed;
  ASSERT_OK(replayed.Record(Volume::Replay(dir / "project")));

  // The sectors in front of INFO hold the time of creation.
  const uint32_t count = disc.track(1).size - kInfoSector;
  // Compared inside EXPECT_TRUE so that a mismatch does not print whole tracks, as EXPECT_EQ
  // would.
  EXPECT_TRUE(replayed.Sectors(kInfoSector, count) == disc.Sectors(kInfoSector, count));
  EXPECT_TRUE(replayed.file().Read(replayed.track(2)) == disc.file().Read(disc.track(2)));
  // The comparison stops at the first NUL, so whatever follows the text in the sector is not
  // checked.
  EXPECT_STREQ(AsText(disc.Data(375)).data(),
               "[DISK]\r\n\r\n[Track_1]\r\nTitle=Beach\r\nPath=?:\\MPEGAV\\AVSEQ01.DAT\r\n");
}

}  // namespace
}  // namespace ko::test
