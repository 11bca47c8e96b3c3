// Video CDs from the streams that ffmpeg and mplex make, judged by other people's readers.
#include <gmock/gmock.h>

#include <algorithm>

#include "support/join_bytes.h"
#include "support/message_log.h"
#include "support/mpeg_streams.h"
#include "support/run_tool.h"
#include "vcd/video_cd.h"

namespace ko::test {
namespace {

using namespace std::string_view_literals;
using testing::HasSubstr;
using testing::Not;

// The sv suffix keeps the length of four; as a plain C string this would end at its first zero
// byte.
constexpr auto kSequenceHeader = "\0\0\1\xB3"sv;
constexpr auto kSequenceEnd = "\0\0\1\xB7"sv;

// One file of a disc, cut out of its BIN image.
struct Part {
  // 0 for the files that belong to the whole disc.
  uint32_t title;
  uint32_t type;
  // Counted in raw sectors from the start of the image, which is also the address on the disc.
  uint32_t first;
  uint32_t sectors;

  // Items count from 1 and are added to KO_FILE_VCD_SEGMENT, hence the comparison with > and not
  // >=. Streams are rebuilt from raw sectors, other files from their 2048 data bytes.
  bool IsStream() const { return type == KO_FILE_AV || type > KO_FILE_VCD_SEGMENT; }
};

Bytes RawSectors(Bytes bin, size_t first, size_t count = 1) {
  return Slice(bin, first * kRawSectorSize, count * kRawSectorSize);
}
// The data begins after 12 bytes of sync, 4 of header and 8 of subheader. For a stream sector the
// caller passes kForm2DataSize. The result is a view into bin, which must outlive it.
Bytes DataOf(Bytes bin, size_t sector, size_t size = kDataSectorSize) {
  return RawSectors(bin, sector).subspan(24, size);
}

// The files that have fixed or stated addresses; the segment play items come last first.
std::vector<Part> PartsOf(Bytes bin) {
  const Bytes info = DataOf(bin, kInfoSector);
  std::vector<Part> parts = {{0, KO_FILE_VCD_INFO, 150, 1},
                             {0, KO_FILE_VCD_ENTRIES, 151, 1},
                             {0, KO_FILE_VCD_LOT, 152, 32},
                             {0, KO_FILE_VCD_PSD, 184, 1}};
  // These two have no fixed place; they are compared when they lie in our order.
  if (StartsWith(DataOf(bin, 185), "SEARCHSV")) {
    parts.insert(parts.end(), {{0, KO_FILE_VCD_SEARCH, 185, 1}, {0, KO_FILE_VCD_TRACKS, 186, 1}});
  }
  // Counts the segments seen since the last item that was added, including the current one.
  uint32_t segments = 0;
  // Bit 0x20 marks a segment that continues the one before it. Going backwards, the length of an
  // item is known when its first segment comes up. With flags 0, 0x20, 0 for segments 1 to 3,
  // segment 3 becomes an item of 150 sectors, segment 2 is only counted, and segment 1 becomes an
  // item of 300.
  for (uint32_t item = *LoadAt<Be16>(info, 54); item > 0; --item) {
    ++segments;
    if (info[55 + item] & 0x20) continue;
    parts.push_back(
        {0, KO_FILE_VCD_SEGMENT + item, Disc::SectorAt(info, 48) + (item - 1) * 150, std::exchange(segments, 0) * 150});
  }
  const Bytes entries = DataOf(bin, kEntriesSector);
  for (size_t i = 0; i < *LoadAt<Be16>(entries, 10); ++i) {
    // The track number is BCD but is read as a plain byte, which gives the same value for tracks
    // below 10. Title 1 is on track 2.
    const uint32_t title = entries[12 + 4 * i] - 1;
    const uint32_t start = Disc::SectorAt(entries, 13 + 4 * i);
    // Further entries in the same track are chapters of a title that is already in the list; its
    // first entry is its start.
    if (title == parts.back().title) continue;
    // A title ends where the pre-gap of the next track begins: with starts 1000 and 3000, title 1
    // has 3000 - 150 - 1000 = 1850 sectors. Title 1 itself must not do this, since the part before
    // it is no title.
    if (title > 1) parts.back().sectors = start - kPreGapSectors - parts.back().first;
    // The length up to the end of the image is final only for the last title, which therefore
    // includes whatever follows its stream there.
    parts.push_back({title, KO_FILE_AV, start, static_cast<uint32_t>(bin.size() / kRawSectorSize - start)});
  }
  return parts;
}

class RealStreams : public testing::Test {
 protected:
  std::string NewPath(const char* extension) { return dir / Format("file%d.%s", ++files, extension); }

  std::string Film(const std::string& target, int frames, Arguments options = {}) {
    // The target goes in front so that options given by the caller come after it and can override
    // what it sets.
    options.insert(options.begin(), {"-target", target, "-ac", "2"});
    return EncodeTestPattern(NewPath("mpg"), frames, options);
  }

  // Pictures and sound are encoded apart and then multiplexed. The end code must be appended to
  // the pictures before that, while the file still is a bare video stream. A group of at most 15
  // pictures gives an access point at least every 0.6 seconds at 25 frames, which the tests of
  // entries and scan points need.
  std::string MplexFilm(bool super, int frames) {
    const Arguments video =
        super ? Arguments{"-f", "mpeg2video", "-s", "480x576", "-scan_offset", "1"} : Arguments{"-f", "mpeg1video"};
    Arguments options = {"-an", "-g", "15", "-b:v", "1000k", "-maxrate", "1100k", "-bufsize", "320k"};
    options.insert(options.end(), video.begin(), video.end());
    const std::string pictures = EndSequence(EncodeTestPattern(NewPath("mpv"), frames, options));
    const std::string sound =
        EncodeTestPattern(NewPath("mp2"), frames, {"-vn", "-ar", "44100", "-ac", "2", "-b:a", "224k"});
    return Multiplex(NewPath("mpg"), super ? 4 : 1, {pictures, sound});
  }

  std::string Still(bool super) {
    return EndSequence(EncodeTestPattern(
        NewPath("mpv"), 1, {"-an", "-f", super ? "mpeg2video" : "mpeg1video", "-s", super ? "704x576" : "352x288"}));
  }

  // Writes the code at the offset of the file's end, so the file grows by four bytes. The path
  // comes back unchanged, which lets calls be nested.
  static std::string EndSequence(const std::string& path) {
    PatchFile(path, FileSize(path), TextBytes(kSequenceEnd));
    return path;
  }

  // Extracts the disc into a new directory, with its description as videocd.xml.
  std::string Rip(const std::string& cue) {
    // vcdxrip writes into its working directory, so each rip gets a new one and cannot pick up
    // files of an earlier rip.
    const std::string directory = dir.MakeDirectory(Format("rip%d", ++files));
    EXPECT_THAT(RunTool({"vcdxrip", "--cue-file=" + cue}, directory).err, Not(HasSubstr("ERROR")));
    return directory;
  }
  std::string Rip(const Disc& disc) { return Rip(disc.file().WriteBinCue(NewPath("disc"))); }

  // The <pbc> element without white space and quotation marks.
  static std::string PlaybackControlOf(const std::string& rip) {
    // Removing the spaces also joins names to their attributes, so "selection id" reads
    // "selectionid". The result runs to the end of the document and so ends with </videocd>.
    // Without a <pbc> element substr throws.
    std::string xml = ReadFileText(rip + "/videocd.xml");
    std::erase_if(xml, [](char c) { return c == ' ' || c == '\n' || c == '"'; });
    return xml.substr(xml.find("<pbc>"));
  }

  // Two titles with entries; a moving disc menu, and a still menu for title 1.
  void Author(const Volume& volume, bool super) {
    // The names refer to the members of clips[super], so the assignment below fills them too.
    // Encoding is slow, and a test that authors several discs does it once for each kind.
    auto& [film, still] = clips[super];
    if (film.empty()) clips[super] = {MplexFilm(super, 150), Still(super)};
    ASSERT_OK(volume.AddTitle(1, film));
    ASSERT_OK(volume.AddTitle(2, film));
    ASSERT_OK(DefineEntries(volume, 1, {kSecond, 3 * kSecond}));
    // The still is added before the main menu and becomes the first segment item;
    // MenusLinkToTitlesAndEntries relies on this order.
    ASSERT_OK(volume.AddMenu(1, still));
    ASSERT_OK(volume.AddMenu(0, film));
  }

  // Takes the image apart, and records the parts as prepared files. Returns the new image.
  ByteVector Rebuild(Bytes bin, bool super, Mode mode) {
    const Volume volume(VideoCdOptions(super ? KO_FORMAT_SVCD_RAW : KO_FORMAT_VCD_RAW));
    for (const Part& part : PartsOf(bin)) {
      ByteVector contents;
      for (uint32_t i = part.first; i < part.first + part.sectors; ++i) {
        // Stream sectors are passed on whole, with sync, header and subheader; the other files are
        // passed as plain contents.
        AppendBytes(contents, part.IsStream() ? RawSectors(bin, i) : DataOf(bin, i));
      }
      EXPECT_OK(volume.AddFileSet(part.title, {FileOf(dir.Write(Format("part%d", ++files), contents), part.type)}));
    }
    Disc disc;
    EXPECT_OK(disc.Record(volume, mode)) << messages.text();
    return BinOf(disc);
  }

  // The image has the same name each time and is overwritten by the next call, so the contents are
  // returned in memory.
  ByteVector BinOf(const Disc& disc) {
    disc.file().WriteBinCue(dir / "image");
    return ReadFileBytes(dir / "image.bin");
  }

  const MessageLog messages;
  const TempDir dir;
  // Indexed by super, and filled by Author on first use. Each test has its own fixture, so nothing
  // is kept from one test to the next.
  struct {
    std::string film;
    std::string still;
  } clips[2];  // for Video CD and for Super Video CD
  int files = 0;
};

TEST_F(RealStreams, ReadersGiveBackTheTitlesOfEveryFormat) {
  for (const uint32_t format : {KO_FORMAT_VCD_11, KO_FORMAT_VCD_20, KO_FORMAT_SVCD}) {
    SCOPED_TRACE(format);
    const bool super = format == KO_FORMAT_SVCD;
    // Different lengths, two and five seconds, so that swapped titles would show.
    const std::string films[] = {MplexFilm(super, 50), MplexFilm(super, 125)};
    const Volume volume(VideoCdOptions(format));
    ASSERT_OK(volume.AddTitle(1, films[0]));
    ASSERT_OK(volume.AddTitle(2, films[1]));
    Disc disc;
    ASSERT_OK(disc.Record(volume));
    // A stream that is within the rules must not cause even a warning.
    EXPECT_EQ(messages.text(), "");

    const std::string cue = disc.file().WriteBinCue(NewPath("disc"));
    const std::string name = super ? "SVCD" : format == KO_FORMAT_VCD_11 ? "VCD 1.1" : "VCD 2.0";
    EXPECT_THAT(RunTool({"vcd-info", "--cue-file=" + cue}).out, HasSubstr(name + " detected"));
    EXPECT_THAT(RunTool({"cd-info", "--no-device-info", "--cue-file=" + cue}).out, HasSubstr("Video CD"));
    const std::string rip = Rip(cue);
    for (const int title : {1, 2}) {
      const ByteVector ripped = ReadFileBytes(rip + Format("/avseq%02d.mpg", title));
      // The titles must come back byte for byte, padding included.
      EXPECT_TRUE(EqualBytes(ripped, ReadFileBytes(films[title - 1]))) << "title " << title;
    }
  }
}

TEST_F(RealStreams, FfmpegTargetsKeepEveryFrame) {
  for (const auto& [target, frames] : {std::pair{"pal-vcd", 625}, {"ntsc-vcd", 100}, {"pal-svcd", 100}}) {
    SCOPED_TRACE(target);
    // The sv literal makes this a comparison of text; two plain literals would compare as
    // pointers.
    const bool super = target == "pal-svcd"sv;
    const std::string film = Film(target, frames);
    const Volume volume(VideoCdOptions(super ? KO_FORMAT_SVCD : KO_FORMAT_VCD_20));
    ASSERT_OK(volume.AddTitle(1, film));
    Disc disc;
    ASSERT_OK(disc.Record(volume));
    // Here the frames are compared, not the bytes of the multiplexed files.
    EXPECT_EQ(FramesOf(Rip(disc) + "/avseq01.mpg"), FramesOf(film));
    if (frames > 500) {  // long enough for sectors of zeros
      // Checks the premise of the long case: the film really contains a run of zeros as long as a
      // sector's data.
      EXPECT_NE(AsText(ReadFileBytes(film)).find(std::string(kForm2DataSize, '\0')), std::string::npos);
    }
  }
}

TEST_F(RealStreams, AStreamEndsWhereItsFileDoes) {
  // Two multiplexed streams joined end to end, with an end code between them.
  const std::string halves[] = {MplexFilm(true, 50), MplexFilm(true, 50)};
  const ByteVector joined = Join({ReadFileBytes(halves[0]), ReadFileBytes(halves[1])});
  const std::string film = dir.Write("joined.mpg", joined);
  const Volume volume(VideoCdOptions(KO_FORMAT_SVCD));
  ASSERT_OK(volume.AddTitle(1, film));
  Disc disc;
  ASSERT_OK(disc.Record(volume));
  // The end code in the middle is reported, but recording goes on, and the rest of the file must
  // be on the disc as well.
  EXPECT_TRUE(messages.Contains("Program End Code found within MPEG program stream"));
  const std::string rip = Rip(disc);
  EXPECT_TRUE(EqualBytes(ReadFileBytes(rip + "/avseq01.mpg"), joined));
  EXPECT_EQ(FramesOf(rip + "/avseq01.mpg"), FramesOf(film));
  // TRACKS.SVD: the title plays four seconds at 25 frames; SEARCH.DAT: a scan point every half second.
  EXPECT_THAT(Slice(Bytes(disc.Data(kEntriesSector + 2)), 11, 3), testing::ElementsAre(0x00, 0x04, 0x00));
  // Without menus, SEARCH.DAT and TRACKS.SVD directly follow ENTRIES, at 152 and 153. On discs
  // with menus PartsOf looks for them at 185 and 186, behind LOT and PSD. Twice 50 frames make
  // four seconds, hence 8 points.
  EXPECT_EQ(*LoadAt<Be16>(disc.Data(kEntriesSector + 1), 10), 8);
}

TEST_F(RealStreams, AStillNeedsNoSequenceEndCode) {
  // The encoder's output is used as it is, without EndSequence.
  const std::string still = EncodeTestPattern(NewPath("mpv"), 1, {"-an", "-f", "mpeg1video", "-s", "352x288"});
  const Volume volume(VideoCdOptions(KO_FORMAT_VCD_20));
  ASSERT_OK(volume.AddTitle(1, MplexFilm(false, 25)));
  ASSERT_OK(volume.AddMenu(0, still));
  Disc disc;
  ASSERT_OK(disc.Record(volume));
  EXPECT_EQ(FramesOf(Rip(disc) + "/item0001.mpg"), FramesOf(still));
}

TEST_F(RealStreams, EntriesAndScanPointsHitSequenceHeaders) {
  const Volume volume(VideoCdOptions(KO_FORMAT_SVCD));
  ASSERT_OK(volume.AddTitle(1, MplexFilm(true, 100)));
  ASSERT_OK(volume.AddTitle(2, Film("pal-svcd", 100)));
  // The times are out of order on purpose; the table on the disc must be sorted all the same.
  ASSERT_OK(DefineEntries(volume, 1, {2 * kSecond, kSecond}));
  // A time far beyond the end of the film is accepted and must still lead to a sequence header.
  ASSERT_OK(DefineEntries(volume, 2, {UINT32_MAX}));
  Disc disc;
  ASSERT_OK(disc.Record(volume));

  std::vector<uint32_t> sectors = disc.Entries();
  // Two track starts, two entries for title 1 and one for title 2.
  ASSERT_EQ(sectors.size(), 5u);
  EXPECT_TRUE(std::ranges::is_sorted(sectors));
  // Each start must occur exactly once, so no defined entry has fallen back to the beginning of
  // its title. The three entries that remain are checked below.
  EXPECT_EQ(std::erase(sectors, disc.track(2).start) + std::erase(sectors, disc.track(3).start), 2u);
  // Playing times and contents: 100 frames, four seconds each, although the second film has no sequence end code.
  EXPECT_THAT(Slice(Bytes(disc.Data(kEntriesSector + 2)), 8, 11),
              testing::ElementsAre(1, 0, 2, 0x00, 0x04, 0x00, 0x00, 0x04, 0x00, 0x1D, 0x1D));
  const ByteVector search = disc.Data(kEntriesSector + 1);
  // Each film lasts four seconds, which makes eight points at half a second each. Their three-byte
  // addresses begin at offset 13.
  ASSERT_EQ(*LoadAt<Be16>(search, 10), 8 + 8);
  for (size_t i = 0; i < 16; ++i) sectors.push_back(Disc::SectorAt(search, 13 + 3 * i));
  for (const uint32_t sector : sectors)
    EXPECT_THAT(AsText(disc.Sectors(sector)), HasSubstr(std::string(kSequenceHeader))) << sector;
}

TEST_F(RealStreams, MenusLinkToTitlesAndEntries) {
  for (const bool super : {false, true}) {
    const Volume volume(VideoCdOptions(super ? KO_FORMAT_SVCD : KO_FORMAT_VCD_20));
    ASSERT_NO_FATAL_FAILURE(Author(volume, super));
    const uint32_t wait = 70;
    // Title 2 gets a waiting time and repeats, which shows below in playlist-01: a wait of 70, and
    // a next link to itself.
    ASSERT_OK(volume.SetAttribute(KO_ATTR_TITLE_STILL_TIME, &wait, 2));
    ASSERT_OK(volume.SetAttribute(KO_ATTR_TITLE_REPEAT, nullptr, 2));
    Disc disc;
    ASSERT_OK(disc.Record(volume));
    const std::string rip = Rip(disc);
    // Selection-01 is the main menu. It leads to the menu of title 1, selection-02, and straight
    // to title 2, which has no menu. Playlists 02 to 04 are the start of title 1 and its entries
    // at one and three seconds, so title 2 begins at entry-003.
    EXPECT_EQ(PlaybackControlOf(rip),
              "<pbc><selectionid=selection-01><bsn>1</bsn><returnref=end-1/><defaultref=selection-02/>"
              "<timeoutref=end-1/><wait>180</wait><loopjump-timing=delayed>1</loop><play-itemref=segment-0001/>"
              "<selectref=selection-02/><selectref=playlist-01/></selection>"
              "<selectionid=selection-02><bsn>1</bsn><returnref=selection-01/><defaultref=playlist-02/>"
              "<timeoutref=selection-01/><wait>180</wait><loopjump-timing=delayed>1</loop><play-itemref=segment-0000/>"
              "<selectref=playlist-02/><selectref=playlist-03/><selectref=playlist-04/></selection>"
              "<playlistid=playlist-01><nextref=playlist-01/><returnref=selection-01/>"
              "<wait>70</wait><autowait>0</autowait><play-itemref=entry-003/></playlist>"
              "<playlistid=playlist-02><nextref=selection-02/><returnref=selection-02/>"
              "<wait>0</wait><autowait>0</autowait><play-itemref=entry-000/></playlist>"
              "<playlistid=playlist-03><prevref=playlist-02/><nextref=selection-02/><returnref=selection-02/>"
              "<wait>0</wait><autowait>0</autowait><play-itemref=entry-001/></playlist>"
              "<playlistid=playlist-04><prevref=playlist-03/><nextref=selection-02/><returnref=selection-02/>"
              "<wait>0</wait><autowait>0</autowait><play-itemref=entry-002/></playlist>"
              "<endlistid=end-1/></pbc></videocd>");
    // The file item0001.mpg is segment-0000, the still that selection-02 plays.
    EXPECT_EQ(FramesOf(rip + "/item0001.mpg"), FramesOf(clips[super].still));
  }
}

TEST_F(RealStreams, DiscsRebuildFromTheirParts) {
  for (const auto& [super, mode] : {std::pair{false, Mode::TrackAtOnce},
                                    {false, Mode::SessionAtOnce},
                                    {true, Mode::TrackAtOnce},
                                    {true, Mode::SessionAtOnce}}) {
    SCOPED_TRACE(testing::Message() << "super " << super << ", mode " << Raw(mode));
    const Volume volume(VideoCdOptions(super ? KO_FORMAT_SVCD : KO_FORMAT_VCD_20));
    ASSERT_NO_FATAL_FAILURE(Author(volume, super));
    Disc disc;
    ASSERT_OK(disc.Record(volume, mode));
    // The first image is our own; where possible a second one follows, which vcdxbuild makes from
    // the ripped files and description.
    std::vector<ByteVector> originals = {BinOf(disc)};
    // vcdimager leaves no room for a run-out behind a Super Video CD's track.
    if (!super || mode == Mode::SessionAtOnce) {
      const std::string rip = Rip(disc);
      RunTool({"vcdxbuild", "videocd.xml"}, rip);
      originals.push_back(ReadFileBytes(rip + "/videocd.bin"));
    }

    for (const ByteVector& bin : originals) {
      const ByteVector rebuilt = Rebuild(bin, super, mode);
      // The new image may be up to two sectors shorter. Adding on the left avoids a subtraction
      // that could wrap around.
      ASSERT_GE(rebuilt.size() + 2 * kRawSectorSize, bin.size());
      for (const Part& part : PartsOf(bin)) {
        // Only the data is compared, 2324 bytes for streams and 2048 for other files; sync,
        // header, subheader and check bytes are left out.
        const size_t size = part.IsStream() ? kForm2DataSize : kDataSectorSize;
        // The last title reaches to the end of bin, so the loop must also stop at the end of a
        // shorter rebuilt image.
        for (uint32_t i = part.first; i < part.first + part.sectors && i < rebuilt.size() / kRawSectorSize; ++i) {
          ASSERT_TRUE(EqualBytes(DataOf(rebuilt, i, size), DataOf(bin, i, size))) << "sector " << i;
        }
      }
    }
  }
}

}  // namespace
}  // namespace ko::test
