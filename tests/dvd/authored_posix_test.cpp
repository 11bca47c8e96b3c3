// DVD-Video authored from MPEG streams, judged by the players' own libraries.
#include <dvdread/nav_read.h>
#include <gmock/gmock.h>

#include <random>
#include <set>

#include "base/endian.h"
#include "base/sector.h"
#include "dvd/dvd_tools.h"
#include "support/host.h"
#include "support/message_log.h"
#include "support/mpeg_streams.h"
#include "support/recorder.h"
#include "support/run_tool.h"

namespace ko::test {
namespace {

using testing::ContainsRegex;
using testing::HasSubstr;
using testing::MatchesRegex;

// Builds DVD-Video volumes from MPEG streams encoded on the spot, writes them to an image and
// checks that image with libdvdread, command-line tools and a simulated player. A test adds titles
// and menus to the fixture's volume, sets chapters and attributes, and writes the image, often
// extracting its files again. Times are in ticks of 90000 per second and the films run at 25
// pictures per second, so most expected lengths follow from the number of pictures. Further tests
// damage, shorten or replay the sources and check that errors are reported and do not spoil the
// volume.
constexpr uint32_t kSecond = 90000;
constexpr size_t kPack = 2048;
// The navigation data starts one byte after the packet's own number: 14 bytes of pack header, 24
// of system header, 6 of packet header and that byte make 45. The second packet follows the same
// pattern at 1031.
constexpr size_t kPciOffset = 45;
constexpr size_t kDsiOffset = 1031;

Bytes PackAt(Bytes stream, size_t number) { return Slice(stream, number * kPack, kPack); }
// The size is tested first, so a slice cut short at the end of the stream counts as no navigation
// pack and is not read. The code at byte 14 is that of the system header, directly after the pack
// header.
bool IsNavigation(Bytes pack) { return pack.size() == kPack && *LoadAt<Be32>(pack, 14) == 0x1BB; }

// Holds one volume and a temporary directory per test. The order of the members matters: `image`
// is made from `dir`, and the volume, declared after the message log, is also destroyed before it.
class AuthoredDvd : public testing::Test {
 protected:
  std::string Encode(const std::string& name, int frames, const Arguments& options) {
    return EncodeTestPattern(dir / name, frames, options);
  }

  // In units of 15 pictures.
  std::string Film(int frames, Arguments options = {}) {
    // The defaults go in front, so an option the caller gives again, such as the audio codec,
    // comes later and wins. The huge scene threshold keeps the encoder from starting units early,
    // which would upset the even length of 15 pictures.
    options.insert(options.begin(), {"-target", "pal-dvd", "-s", "352x288", "-sc_threshold", "1000000000"});
    return Encode(Format("film%d.mpg", ++films), frames, options);
  }

  // Makes a bare video stream of one picture, without audio or packs. It shares the counter with
  // Film, so file names stay unique, and the first film of a test is film1.mpg if no still came
  // before it.
  std::string Still(const Arguments& filter = {"-s", "720x576"}) {
    Arguments options = {"-an", "-f", "mpeg2video"};
    options.insert(options.end(), filter.begin(), filter.end());
    return Encode(Format("still%d.m2v", ++films), 1, options);
  }

  ResultCode Chapters(uint32_t title, const std::vector<uint32_t>& times) {
    return volume.Call(KoVolTitleDefineEntries, title, times.data(), static_cast<uint32_t>(times.size()));
  }

  ResultCode Set(uint32_t title, uint32_t type, uint32_t value) { return volume.SetAttribute(type, &value, title); }

  SourceTree WriteAndExtract() {
    // A failed write is recorded but does not stop the test, and extraction is tried all the same.
    EXPECT_OK(volume.WriteImage(image));
    return ExtractDvd(image);
  }

  const MessageLog messages;
  const TempDir dir;
  const std::string image = dir / "disc.iso";
  Volume volume{OptionsFor(KO_FORMAT_DVD_VIDEO), Volume::kLogging};
  int films = 0;
};

TEST_F(AuthoredDvd, TitlesChaptersAndAudioAreWhatReadersReport) {
  ASSERT_OK(volume.AddTitle(1, Film(150)));
  // The times are 1.2 s, 3.6 s and 1000 s in a film of 150 pictures, or 6 s. The start counts as a
  // chapter by itself and the time past the end is dropped, so three chapters remain, the first
  // two lasting 1.2 s and 2.4 s.
  ASSERT_OK(Chapters(1, {kSecond * 12 / 10, kSecond * 36 / 10, 1000 * kSecond}));
  ASSERT_OK(volume.AddTitle(2, Film(75, {"-c:a", "mp2", "-b:a", "192k", "-ac", "2"})));
  ASSERT_OK(volume.AddMenu(0, Still()));
  ASSERT_OK(volume.AddMenu(1, Still()));
  ASSERT_OK(volume.SetAttribute(KO_ATTR_PLV_TEXT, "Name=Second\r\n", 2));
  const SourceTree disc = WriteAndExtract();

  EXPECT_EQ(IfoComplaints(image, 2), "");
  const std::string listing = RunTool({"lsdvd", "-a", "-c", image}).out;
  for (const char* line : {"Title: 01, Length: 00:00:06.000 Chapters: 03", "Chapter: 01, Length: 00:00:01.200",
                           "Chapter: 02, Length: 00:00:02.400", "Format: ac3, Frequency: 48000",
                           "Title: 02, Length: 00:00:03.000 Chapters: 01",
                           "Format: mpeg1, Frequency: 48000, Quantization: 16bit, Channels: 2"}) {
    EXPECT_THAT(listing, HasSubstr(line));
  }

  // The volume set of each file system begins with the text that tells this disc from others.
  const std::string udfInfo = RunTool({"udfinfo", image}).out;
  const size_t setField = udfInfo.find("fullvsid=") + std::string_view("fullvsid=").size();
  const std::string volumeSet = udfInfo.substr(setField, udfInfo.find('\n', setField) - setField);
  EXPECT_THAT(volumeSet, MatchesRegex("[0-9A-F]{16}"));
  // UDF and ISO 9660 must carry the same identifier, so the text found in one is looked for in the
  // other.
  EXPECT_THAT(RunTool({"isoinfo", "-d", "-i", image}).out, HasSubstr("Volume set id: " + volumeSet + "\n"));

  const std::string isoListing = RunTool({"isoinfo", "-l", "-i", image}).out;
  std::string names;
  for (const auto& [path, contents] : disc.entries) {
    if (!path.starts_with("VIDEO_TS/V")) continue;
    const std::string name = path.substr(9);
    // The sector comes from UDF, and the ISO listing must show the same number for the name. That
    // proves both file systems point to one copy of the file.
    const uint32_t sector = UdfSectorOf(image, "/" + path);
    names += name + " ";
    EXPECT_THAT(isoListing, ContainsRegex(Format("\\[ *%u 00\\] +%s;1", sector, name.c_str())));
    // Files start on a multiple of 16 sectors, the size of a DVD error correction block. The next
    // check demands that each BUP equals its IFO byte for byte.
    EXPECT_EQ(sector % 16, 0U) << name;
    EXPECT_TRUE(!name.ends_with("BUP") || contents == disc.entries.at(path.substr(0, path.size() - 3) + "IFO")) << name;
  }
  // The second title has no menu, so VTS_02_0.VOB must be missing from the list.
  EXPECT_EQ(names,
            "VIDEO_TS.BUP VIDEO_TS.IFO VIDEO_TS.VOB VTS_01_0.BUP VTS_01_0.IFO VTS_01_0.VOB VTS_01_1.VOB VTS_02_0.BUP "
            "VTS_02_0.IFO VTS_02_1.VOB ");
  EXPECT_EQ(AsText(disc.entries.at("CONTENT.PLV")),
            "[DISK]\r\n\r\n[Track_1]\r\nPath=?:\\VIDEO_TS\\VTS_01_1.VOB\r\n\r\n[Track_2]\r\nName=Second\r\nPath=?:"
            "\\VIDEO_TS\\VTS_02_1.VOB\r\n");
}

TEST_F(AuthoredDvd, HandsOutNoHandleForATitleFile) {
  const koFile file = FileOf(Film(25));
  // Starts with a value that is not KO_OK, so the check below proves that the call wrote a result.
  // Here a null handle does not mean failure.
  KoResult result = UINT32_MAX;
  EXPECT_EQ(KoVolTitleAddFile(nullptr, &result, volume.handle(), 1, &file), nullptr);
  EXPECT_EQ(result, KO_OK);
  const auto info = volume.List("VIDEO_TS");
  EXPECT_TRUE(info.contains("VTS_01_1.VOB"));
}

TEST_F(AuthoredDvd, NavigationPacksAgreeWithTheAddressMapAndTheFramesAreUnchanged) {
  // 151 pictures are ten units of 15 and one of a single picture, the shortest unit that can
  // occur.
  const std::string film = Film(151, {"-bf", "2"});
  const std::string second = Film(31);  // its last unit has one picture
  ASSERT_OK(volume.AddTitle(1, film));
  ASSERT_OK(volume.AddTitle(2, second));
  // The same film is added to title 2 twice and must be joined: 2 × 31 pictures are 62, or 2.48 s.
  ASSERT_OK(volume.AddTitle(2, second));
  SourceTree disc = WriteAndExtract();
  // Only the packing may change, not the pictures, so the title's file must decode to the same
  // frames as its source.
  EXPECT_EQ(FramesOf(dir.Write("title.vob", disc.entries["VIDEO_TS/VTS_01_1.VOB"])), FramesOf(film));
  EXPECT_THAT(RunTool({"lsdvd", image}).out, HasSubstr("Title: 02, Length: 00:00:02.480"));

  for (const std::string set : {"VIDEO_TS/VTS_01_", "VIDEO_TS/VTS_02_"}) {
    ByteVector& objects = disc.entries[set + "1.VOB"];
    // The IFO holds the map's position at byte 228, counted in sectors from the start of the file.
    const Bytes map =
        Slice(Bytes(disc.entries[set + "0.IFO"]), *LoadAt<Be32>(disc.entries[set + "0.IFO"], 228) * kPack);
    size_t mapped = 0;
    for (uint32_t sector = 0; sector < objects.size() / kPack;) {
      ASSERT_TRUE(IsNavigation(PackAt(objects, sector))) << sector;
      pci_t pci;
      dsi_t dsi;
      navRead_PCI(&pci, &objects[sector * kPack + kPciOffset]);
      navRead_DSI(&dsi, &objects[sector * kPack + kDsiOffset]);
      // The first word of the map is its length, so entries start at byte 4. `mapped` is raised
      // before use and afterwards equals the number of units seen.
      EXPECT_EQ(*LoadAt<Be32>(map, 4 * ++mapped), sector);
      EXPECT_TRUE(pci.pci_gi.nv_pck_lbn == sector && dsi.dsi_gi.nv_pck_lbn == sector);
      EXPECT_TRUE(pci.pci_gi.vobu_e_ptm > pci.pci_gi.vobu_s_ptm &&
                  pci.pci_gi.vobu_e_ptm - pci.pci_gi.vobu_s_ptm <= kSecond);
      EXPECT_TRUE(dsi.dsi_gi.vobu_1stref_ea > 0 && dsi.dsi_gi.vobu_1stref_ea <= dsi.dsi_gi.vobu_ea) << sector;
      for (size_t i = 0; i < std::size(dsi.vobu_sri.fwda); ++i) {
        // The mask removes the flag bits and leaves the distance. If all its bits are set, there
        // is no unit at that distance; otherwise the distance must lead exactly to another
        // navigation pack.
        const uint32_t ahead = dsi.vobu_sri.fwda[i] & SRI_END_OF_CELL;
        const uint32_t back = dsi.vobu_sri.bwda[i] & SRI_END_OF_CELL;
        EXPECT_TRUE(ahead == SRI_END_OF_CELL || IsNavigation(PackAt(objects, sector + ahead)));
        EXPECT_TRUE(back == SRI_END_OF_CELL || IsNavigation(PackAt(objects, sector - back)));
      }
      if (sector == 0) {
        // In the first unit the next one lies right behind its last pack, and the top bit marks
        // the entry as valid.
        EXPECT_EQ(dsi.vobu_sri.next_vobu, 0x80000000 | (dsi.dsi_gi.vobu_ea + 1));
        EXPECT_NE(dsi.vobu_sri.fwda[17] & SRI_END_OF_CELL, SRI_END_OF_CELL) << "one second ahead";
      }
      // `vobu_ea` is the last pack of the unit counted from its first, so one more leads to the
      // next unit. A wrong value makes the navigation check at the top of the loop stop the test.
      sector += dsi.dsi_gi.vobu_ea + 1;
    }
    // The word gives the position of the table's last byte: 4 bytes for itself and 4 per unit,
    // less one. With ten units that is 43.
    EXPECT_EQ(*LoadAt<Be32>(map), 4 * mapped + 3);
  }
}

TEST_F(AuthoredDvd, WithoutMenusItStartsTheFirstTitleAndHonoursStillTimeAndRepeat) {
  const std::string film = Film(45);
  ASSERT_OK(volume.AddTitle(1, film));
  ASSERT_OK(Chapters(1, {0, kSecond}));
  // 300 is more than a cell can state. The expected 254 is the longest limited still, as 255 would
  // stand for one without end.
  ASSERT_OK(Set(1, KO_ATTR_TITLE_STILL_TIME, 300));
  ASSERT_OK(volume.AddTitle(2, film));
  ASSERT_OK(volume.SetAttribute(KO_ATTR_TITLE_REPEAT, nullptr, 2));
  ASSERT_OK(volume.WriteImage(image));
  EXPECT_EQ(DvdPlayer(image).Play(), "1.1 1.2 still 254 stop");
  // A repeating title has no end of its own, so the player is told to stop after three rounds.
  EXPECT_EQ(DvdPlayer(image).PlayTitle(2, 3), "2.1 2.1 2.1 ...");
}

TEST_F(AuthoredDvd, EachButtonReachesItsTitleMenuOrChapterAndTheTitleReturns) {
  const std::string film = Film(45);
  const std::string page = Still();
  // Two buttons per page and three titles need both menu pages added below, the second with a
  // single button.
  ASSERT_OK(Set(0, KO_ATTR_MENU_BUTTONS, 2));
  ASSERT_OK(volume.AddMenu(0, page));
  ASSERT_OK(volume.AddMenu(0, page));
  for (const uint32_t title : {1, 2, 3}) ASSERT_OK(volume.AddTitle(title, film));
  ASSERT_OK(volume.AddMenu(1, page));
  // 36 is the upper limit, not the number shown. The title has three chapters, at 0, 0.6 and 1.2
  // s, so the player finds three buttons.
  ASSERT_OK(Set(1, KO_ATTR_MENU_BUTTONS, 36));
  ASSERT_OK(Chapters(1, {kSecond * 6 / 10, kSecond * 12 / 10}));
  ASSERT_OK(volume.WriteImage(image));

  DvdPlayer player(image);
  ASSERT_EQ(player.Play(), "title-menu");
  EXPECT_EQ(player.Press(2), "2.1 title-menu");
  // Title 1 has a menu of its own, so its button leads there, while the button of title 2 starts
  // the film directly.
  ASSERT_EQ(player.Press(1), "chapter-menu");
  EXPECT_EQ(player.ButtonCount(), 3);
  // Playback runs from the chosen chapter to the end of the title and then returns to the title
  // menu, from which the next step continues.
  EXPECT_EQ(player.Press(2), "1.2 1.3 title-menu");
  ASSERT_EQ(player.NextPage(), "title-menu");
  EXPECT_EQ(player.ButtonCount(), 1);
  EXPECT_EQ(player.Press(1), "3.1 title-menu");
}

TEST_F(AuthoredDvd, AStillOfAnySizeKeepsItsPictureAndGetsItsSubPicture) {
  ASSERT_OK(volume.AddTitle(1, Film(15)));
  const std::string stills[] = {Still(), Still({"-vf", "drawbox=c=black:t=fill", "-s", "352x240"})};
  // Makes sure that the second still really is the small case: 2012 bytes leave 36 of a 2048-byte
  // pack for headers.
  ASSERT_LE(FileSize(stills[1]), 2012U);
  for (const uint32_t title : {0, 1}) ASSERT_OK(volume.AddMenu(title, stills[title]));
  SourceTree disc = WriteAndExtract();
  for (const uint32_t title : {0, 1}) {
    const ByteVector& menu = disc.entries[title == 0 ? "VIDEO_TS/VIDEO_TS.VOB" : "VIDEO_TS/VTS_01_0.VOB"];
    EXPECT_EQ(FramesOf(dir.Write("menu.vob", menu)), FramesOf(stills[title]));
    // The third pack must hold private stream 1, which carries the sub-picture with the buttons,
    // for the large still and the small one alike.
    EXPECT_EQ(LoadAt<Be32>(PackAt(menu, 2), 14).value_or(0), 0x1BDU);
  }
}

TEST_F(AuthoredDvd, TakesWhatMplexMakesAndPlaysAnAudioStreamThatIsNotTheFirst) {
  const std::string video =
      Encode("video.m2v", 45, {"-an", "-g", "15", "-maxrate", "8M", "-bufsize", "1835k", "-f", "mpeg2video"});
  const std::string audio = Encode("audio.ac3", 45, {"-vn", "-b:a", "192k"});
  PatchFile(video, FileSize(video), AsBytes(Be32(0x1B7)));  // without a sequence end mplex drops the last picture
  RunTool({"mplex", "-f", "8", "-o", dir / "film.mpg", video, audio});
  ByteVector stream = ReadFileBytes(dir / "film.mpg");
  for (size_t at = 0; at + kPack <= stream.size(); at += kPack) {
    // Byte 22 of the pack gives the length of the optional header, so the payload starts at 23
    // plus that length. Its first byte is the audio stream's number, which is set to 0x81, the
    // second AC-3 stream.
    if (*LoadAt<Be32>(stream, at + 14) == 0x1BD) stream[at + 23 + stream[at + 22]] = 0x81;
  }
  ASSERT_OK(volume.AddTitle(1, dir.Write("renumbered.mpg", stream)));
  SourceTree disc = WriteAndExtract();
  EXPECT_EQ(IfoComplaints(image, 1), "");
  EXPECT_THAT(RunTool({"lsdvd", image}).out, HasSubstr("Length: 00:00:01.800"));
  const Bytes ifo = disc.entries["VIDEO_TS/VTS_01_0.IFO"];
  // Follows the sector number at byte 204 to the program chains, skips 16 bytes of table and reads
  // the first audio entry. In 0x81 the top bit says the stream exists and the rest is its number,
  // 1.
  EXPECT_EQ(*LoadAt<Be16>(ifo, *LoadAt<Be32>(ifo, 204) * kPack + 16 + 12), 0x8100) << "the first audio control word";
}

TEST_F(AuthoredDvd, AClockThatStartsAnewDoesNotMakeTheTitleHoursLong) {
  const ByteVector once = ReadFileBytes(Film(45));
  ByteVector twice = once;
  // The second copy brings its own time stamps, so the clock jumps back in the middle. The length
  // must be the sum, 2 × 1.8 s, and not the difference of the stamps.
  AppendBytes(twice, once);
  ASSERT_OK(volume.AddTitle(1, dir.Write("twice.mpg", twice)));
  ASSERT_OK(volume.WriteImage(image));
  EXPECT_THAT(RunTool({"lsdvd", image}).out, HasSubstr("Length: 00:00:03.600"));
}

TEST_F(AuthoredDvd, BadStreamsAndRequestsAreRefusedAndChangeNothing) {
  const ByteVector good = ReadFileBytes(Film(15));
  const struct {
    size_t offset;
    uint8_t value;
    const char* message;
  } patches[] = {{3, 0x47, "does not contain a supported MPEG stream"},
                 {4, 0x21, "unsupported version"},
                 {19, 0x15, "Unexpected packet found in NV_PCK"},
                 {24, 0xE2, "Illegal number of video streams"},
                 {1030, 0x07, "DSI packet not found"},
                 {kPack + 17, 0xE1, "Illegal video stream ID"},
                 {kPack + 17, 0xF0, "Unexpected packet ID"},
                 {kPack + 18, 0x7F, "Incomplete pack found"}};
  // Each patch changes one byte in a fresh copy of a good stream, so the message belongs to that
  // byte alone.
  for (const auto& [offset, value, message] : patches) {
    ByteVector bad = good;
    bad[offset] = value;
    EXPECT_EQ(volume.AddTitle(1, dir.Write("bad.mpg", bad)), ResultCode::BadFile) << message;
    EXPECT_TRUE(messages.Contains(message));
  }
  EXPECT_EQ(volume.AddTitle(1, Still({"-s", "640x480"})), ResultCode::BadFile);
  // Title 2 is refused because there is still no title 1, which shows that none of the failed
  // attempts left one behind. Writing an image without titles is refused as well.
  EXPECT_EQ(volume.AddTitle(2, dir / "film1.mpg"), ResultCode::BadRequest);
  EXPECT_EQ(volume.WriteImage(image), ResultCode::BadRequest);
  EXPECT_EQ(volume.Call(KoVolDeleteDir, "VIDEO_TS"), ResultCode::BadRequest);

  ASSERT_OK(volume.AddTitle(1, dir / "film1.mpg"));
  EXPECT_EQ(Chapters(1, std::vector<uint32_t>(99, 1)), ResultCode::BadRequest);
  // One more than the 36 buttons that are accepted elsewhere.
  EXPECT_EQ(Set(1, KO_ATTR_MENU_BUTTONS, 37), ResultCode::BadParameter);
  const Recorder recorder(KO_MEDIUM_DVD_PLUS_RW, 4096);
  ASSERT_OK(volume.Mount(recorder));
  EXPECT_EQ(volume.Write(KO_CLOSE_SESSION), ResultCode::BadParameter);
  // The same mounted volume is written after the refused request, so the refusal must not have
  // used it up.
  EXPECT_OK(volume.WriteAndVerify());
}

TEST_F(AuthoredDvd, ASourceThatShrankFailsTheRecording) {
  // The second is read ahead in more than one piece.
  const std::string sources[] = {Film(15), Film(151), Still()};
  ASSERT_OK(volume.AddTitle(1, sources[0]));
  ASSERT_OK(volume.AddTitle(2, sources[1]));
  ASSERT_OK(volume.AddMenu(0, sources[2]));
  for (const std::string& source : sources) {
    const ByteVector whole = ReadFileBytes(source);
    // The volume has already examined the sources, but reads their data only when writing. One
    // missing byte must be noticed just as half a file is.
    for (const size_t size : {whole.size() - 1, whole.size() / 2}) {
      ResizeFile(source, size);
      EXPECT_EQ(volume.WriteImage(image), ResultCode::Internal) << source << " at " << size;
    }
    // Restores the file before the next one is cut, so each failure has a single cause and the
    // last write can succeed.
    WriteFileBytes(source, whole);
  }
  EXPECT_OK(volume.WriteImage(image));
}

TEST_F(AuthoredDvd, TruncatedAndPatchedStreamsGiveOnlyResults) {
  const ByteVector sources[] = {ReadFileBytes(Film(31)), ReadFileBytes(Still())};
  // The fixed seed gives the same sequence of numbers in each run, so a failing round can be
  // repeated.
  std::mt19937 random(11);
  std::set<ResultCode> results;
  for (int round = 0; round < 150; ++round) {
    ByteVector stream = sources[round % 5 == 0];
    // Changes three bytes, each among the first 48 of some pack, where the headers are. Damage
    // further back would mostly hit picture data and test little of the parser.
    for (int i = 0; i < 3; ++i) stream[(random() % (stream.size() / kPack)) * kPack + random() % 48] = random();
    if (round % 3 == 0) stream.resize(random() % stream.size());
    const Volume fresh(OptionsFor(KO_FORMAT_DVD_VIDEO));
    const ResultCode result = fresh.AddTitle(1, dir.Write("patched.mpg", stream));
    // A stream that was accepted in spite of the damage must also be written without an error.
    if (!Failed(result)) {
      EXPECT_OK(fresh.WriteImage(image)) << round;
    }
    results.insert(result);
  }
  // Both outcomes must occur, or the damage was too harsh or too mild to test anything. Other
  // result codes are allowed.
  EXPECT_THAT(results, testing::IsSupersetOf({ResultCode::Ok, ResultCode::BadFile}));
}

TEST_F(AuthoredDvd, AProjectFileReplaysToTheSameDisc) {
  ASSERT_OK(volume.AddTitle(1, Film(45)));
  ASSERT_OK(Chapters(1, {kSecond}));
  ASSERT_OK(volume.AddMenu(1, Still()));
  ASSERT_OK(Set(1, KO_ATTR_MENU_BUTTONS, 2));
  ASSERT_OK(Set(1, KO_ATTR_TITLE_STILL_TIME, 5));
  ASSERT_OK(volume.SetAttribute(KO_ATTR_PLV_TEXT, "Name=Disc\r\n"));
  ASSERT_OK(volume.Save(dir / "project"));
  ASSERT_OK(Volume::Replay(dir / "project").WriteImage(dir / "replayed.iso"));
  // The volume writes its own image only after it was saved, and both discs must hold the same
  // files. The start sector is compared separately, since equal contents say nothing about the
  // layout.
  EXPECT_TRUE(WriteAndExtract().Matches(ExtractDvd(dir / "replayed.iso")));
  EXPECT_EQ(UdfSectorOf(dir / "replayed.iso", "/VIDEO_TS/VTS_01_1.VOB"), UdfSectorOf(image, "/VIDEO_TS/VTS_01_1.VOB"));
}

}  // namespace
}  // namespace ko::test
