// DVD-Audio and HD DVD-Video from hand-built information files: every address must lead to its marker.
#include <cstdio>
#include <random>

#include "dvd/prepared_disc.h"
#include "support/recorder.h"
#include "support/recorder_file.h"
#include "support/run_tool.h"

namespace ko::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// The constructor fills the information files with addresses from an imagined old disc, and AddAll
// adds them together with objects whose sectors name themselves. After WriteImage a test follows
// an address in the recorded tables and compares the marker it finds there. The expected markers
// are worked out from kTracks and the object sizes in AddAll, so these have to change together.
class PreparedAudio : public PreparedDisc {
 protected:
  struct Track {
    uint8_t titleSet;  // and group
    uint32_t start;    // within the objects
    // The start plus the place where the set's objects began on the old disc: 1000 for set 1, 1009
    // for set 2 and 5000 for set 3.
    uint32_t oldAddress;
  };

  // On the old disc the objects of the sets lay close together. Set 3 plays those of video title set 1.
  static constexpr Track kTracks[] = {{1, 0, 1000}, {1, 3, 1003}, {2, 0, 1009}, {2, 4, 1013}, {3, 2, 5002}};
  static constexpr size_t kPointer = 18;
  static constexpr size_t kPointerSize = 52;

  PreparedAudio() {
    simpleManager[13] = std::size(kTracks) + 1;
    // Runs one past the tracks. The extra entry's address, 77777, belongs to no track, so it must
    // come through unchanged.
    for (size_t index = 0; index <= std::size(kTracks); ++index) {
      const Track track = index < std::size(kTracks) ? kTracks[index] : Track{1, 0, 77777};
      const size_t entry = kPointer + index * kPointerSize;
      simpleManager[entry] = track.titleSet;
      simpleManager[entry + 2] = static_cast<uint8_t>(index + 1);
      // i / 2 gives 0, 0 and 1: the fields at 38 and 42 hold the track's address, the one at 46
      // the sector after it.
      for (const uint32_t i : {0, 1, 2}) SetField(simpleManager, entry + 38 + 4 * i, track.oldAddress + i / 2);
    }
    // The two tables fill sectors 1 and 2 of the manager, and the fields at 196 and 200 point to
    // them. Each starts with its number of entries in the upper 16 bits and the offset of its last
    // byte, 4 + 3 * 14 - 1 = 45, in the lower.
    for (const uint32_t table : {1, 2}) {
      SetField(manager, kMenuField + 4 * table, table);
      SetField(manager, table * kSector, 3 << 16 | (4 + 3 * 14 - 1));
      for (const uint8_t title : {1, 2, 3}) {
        const size_t entry = table * kSector + 4 + (title - 1) * size_t{14};
        // Title 3 in the first table refers to video title set 1; in the second table it refers to
        // audio title set 3. The two must therefore lead to different files.
        const bool video = table == 1 && title == 3;
        manager[entry] = video ? title : 0x80 | title;
        manager[entry + 8] = video ? 1 : title;
        manager[entry + 9] = 1;
      }
    }
    for (const uint8_t number : {1, 2, 3}) titleSets.push_back(TitleSetIfo(number));
  }

  // Builds one program chain in the second sector, holding those entries of kTracks that belong to
  // this set. Offsets in the chain count from kChain: track entries of 20 bytes start at 16, cell
  // entries of 12 bytes at kCells.
  static ByteVector TitleSetIfo(uint8_t number) {
    constexpr size_t kChain = kSector + 16;
    constexpr size_t kCells = 200;
    ByteVector ifo = EmptyIfo("DVDAUDIO-ATS", 2 * kSector);
    SetField(ifo, 28, 1);
    SetField(ifo, 204, 1);
    SetField(ifo, kSector, 1 << 16);
    SetField(ifo, kSector + 4, 400);
    ifo[kSector + 8] = 0x81;
    SetField(ifo, kSector + 12, 16);
    // Two 16-bit offsets in one store: 16 for the tracks goes to bytes 10 and 11, 200 for the
    // cells to bytes 12 and 13.
    SetField(ifo, kChain + 10, 16 << 16 | kCells);
    for (size_t index = 0; index < std::size(kTracks); ++index) {
      if (kTracks[index].titleSet != number) continue;
      // The byte at kChain + 2 counts the tracks, and its value before the increment is the index
      // of the new one. For set 2, entries 2 and 3 of kTracks become tracks 0 and 1.
      const size_t track = ifo[kChain + 2]++;
      ifo[kChain + 16 + 20 * track + 4] = static_cast<uint8_t>(track + 1);
      ifo[kChain + 16 + 20 * track + 6] = static_cast<uint8_t>(index + 1);
      SetField(ifo, kChain + kCells + 12 * track + 4, kTracks[index].start);
    }
    return ifo;
  }

  // Returns void because the ASSERT macros of GoogleTest need that. Set 102 is added before 101,
  // yet the first set's files are expected first on the disc. Audio title set 3 gets no objects,
  // as it borrows "film" from video title set 1.
  void AddAll() {
    ASSERT_OK(
        volume.AddFileSet(1, {Objects(KO_FILE_DVD_VTS_IFO, "vts", 1), Objects(KO_FILE_DVD_VTS_TITLE_VOB, "film", 5)}));
    ASSERT_OK(volume.AddFileSet(102, {Objects(KO_FILE_DVDA_ATS_AOB, "two", 7)}));
    ASSERT_OK(volume.AddFileSet(101, {Objects(KO_FILE_DVDA_ATS_AOB, "one", 5)}));
    ASSERT_OK(volume.AddFileSet(
        0, {Prepare(KO_FILE_DVDA_ASVS_IFO, EmptyIfo("DVDAUDIOASVS", 9000)), Objects(KO_FILE_DVDA_ASVS_VOB, "still", 2),
            Objects(KO_FILE_DVDA_AMG_VOB, "menu", 2), Objects(KO_FILE_DVD_VMG_IFO, "vmg", 1)}));
    AssignTables();
  }

  // Adds the information files alone, so that a test can change the tables and assign them again
  // while the objects from AddAll stay in place.
  void AssignTables() {
    ASSERT_OK(volume.AddFileSet(KO_TITLE_DVDA_SAMG, {Prepare(KO_FILE_DVDA_SAMG_IFO, simpleManager)}));
    ASSERT_OK(volume.AddFileSet(KO_TITLE_DVDA_AMG, {Prepare(KO_FILE_DVDA_AMG_IFO, manager)}));
    uint32_t title = KO_TITLE_DVDA_ATS;
    for (const ByteVector& ifo : titleSets) ASSERT_OK(volume.AddFileSet(++title, {Prepare(KO_FILE_DVDA_ATS_IFO, ifo)}));
  }

  uint32_t AudioSector(const std::string& name) const { return UdfSectorOf(image, "/AUDIO_TS/" + name); }

  const Volume volume{OptionsFor(KO_FORMAT_DVD_AUDIO_RAW)};
  // Longer than the 0x20000 bytes that reach AUDIO_PP.IFO, so the tests also see it cut.
  ByteVector simpleManager = EmptyIfo("DVDAUDIOSAPP", 200'000);
  ByteVector manager = EmptyIfo("DVDAUDIO-AMG", 3 * kSector);
  std::vector<ByteVector> titleSets;
};

TEST_F(PreparedAudio, EveryAddressLeadsToItsMarker) {
  AddAll();
  ASSERT_OK(volume.WriteImage(image));
  const auto disc = ExtractDvd(image).entries;

  uint32_t previous = 0;
  for (const char* name : {"AUDIO_PP.IFO", "AUDIO_TS.IFO", "AUDIO_TS.VOB", "AUDIO_TS.BUP", "AUDIO_SV.IFO",
                           "AUDIO_SV.VOB", "AUDIO_SV.BUP", "ATS_01_0.IFO", "ATS_01_1.AOB", "ATS_01_0.BUP",
                           "ATS_02_0.IFO", "ATS_02_1.AOB", "ATS_02_0.BUP", "ATS_03_0.IFO", "ATS_03_0.BUP"}) {
    // UdfSectorOf gives 0 for a missing file, so this fails for an absent name as well as for a
    // wrong order.
    EXPECT_GT(AudioSector(name), previous) << name;
    previous = AudioSector(name);
  }
  EXPECT_GT(VideoSector("VIDEO_TS.IFO"), previous);

  const ByteVector& pointers = disc.at("AUDIO_TS/AUDIO_PP.IFO");
  ASSERT_EQ(pointers.size(), 0x20000U);
  // Comparing the file with itself shifted by 0x4000 bytes shows that it consists of eight equal
  // blocks of that size.
  EXPECT_TRUE(EqualBytes(Bytes(pointers).first(0x1C000), Bytes(pointers).last(0x1C000)));
  std::vector<std::string> tracks;
  // The field at 46 was given one sector more than the one at 38, so each track yields two
  // neighbouring markers: the track with start 3 in set 1 gives "one 3" and "one 4".
  for (size_t index = 0; index < std::size(kTracks); ++index) {
    for (const size_t field : {38, 46})
      tracks.push_back(MarkerAt(FieldOf(pointers, kPointer + index * kPointerSize + field)));
  }
  EXPECT_THAT(tracks,
              ElementsAre("one 0", "one 1", "one 3", "one 4", "two 0", "two 1", "two 4", "two 5", "film 2", "film 3"));
  EXPECT_EQ(FieldOf(pointers, kPointer + std::size(kTracks) * kPointerSize + 38), 77777U);

  // For fields that count sectors from the start of the file they stand in.
  const auto target = [&](const std::string& name, size_t field) {
    return AudioSector(name) + FieldOf(disc.at("AUDIO_TS/" + name), field);
  };
  // The manager is three sectors long, so the last sector of its backup is the backup's first plus
  // 2.
  EXPECT_EQ(target("AUDIO_TS.IFO", kLastSectorField), AudioSector("AUDIO_TS.BUP") + 2);
  EXPECT_EQ(target("AUDIO_TS.IFO", 48), AudioSector("AUDIO_SV.IFO"));
  EXPECT_EQ(MarkerAt(target("AUDIO_TS.IFO", kMenuField)), "menu 0");
  // Title 2's entry begins at 4 + 14 = 18 in the table and has its address 10 bytes in, hence 28.
  // For title 3 the same sum gives 42.
  EXPECT_EQ(target("AUDIO_TS.IFO", kSector + 28), AudioSector("ATS_02_0.IFO"));
  EXPECT_EQ(MarkerAt(target("AUDIO_TS.IFO", kSector + 42)), "vts 0");
  EXPECT_EQ(target("AUDIO_TS.IFO", 2 * kSector + 42), AudioSector("ATS_03_0.IFO"));
  EXPECT_EQ(MarkerAt(target("AUDIO_SV.IFO", 16)), "still 0");
  EXPECT_EQ(disc.at("AUDIO_TS/AUDIO_SV.BUP").size(), 4096U);
  EXPECT_EQ(MarkerAt(target("ATS_02_0.IFO", kTitleField)), "two 0");
  EXPECT_EQ(target("ATS_02_0.IFO", kLastSectorField), AudioSector("ATS_02_0.BUP") + 1);
  const ByteVector& borrowing = disc.at("AUDIO_TS/ATS_03_0.BUP");
  // A set without objects of its own gives the address of the video title set, counted from
  // AUDIO_TS.IFO. Its title address then counts from that video title set.
  const uint32_t videoSet = AudioSector("AUDIO_TS.IFO") + FieldOf(borrowing, kMenuField);
  EXPECT_EQ(MarkerAt(videoSet), "vts 0");
  EXPECT_EQ(MarkerAt(videoSet + FieldOf(borrowing, kTitleField)), "film 0");
}

TEST_F(PreparedAudio, PlayPointersThatCannotBeTracedAreRecordedAsGiven) {
  AddAll();
  ASSERT_OK(volume.WriteImage(dir / "first.iso"));
  // With the audio manager gone, the pointers have to appear with their old addresses. The image
  // written before shows that translating them once leaves the assigned contents alone.
  ASSERT_OK(volume.Call(KoVolTitleDeleteFileSet, KO_TITLE_DVDA_AMG));
  EXPECT_EQ(volume.AddFileSet(0, {Prepare(KO_FILE_DVDA_SAMG_IFO, ByteVector(100'000))}), ResultCode::BadRequest);
  EXPECT_TRUE(messages.Contains("Illegal file size for a Simple Audio Manager"));
  ASSERT_OK(volume.WriteImage(image));
  EXPECT_TRUE(EqualBytes(ExtractDvd(image).entries.at("AUDIO_TS/AUDIO_PP.IFO"), Bytes(simpleManager).first(0x20000)));
}

TEST_F(PreparedAudio, TheVideoDirectoryExistsOnlyWithItsSets) {
  const koFile ifo = Objects(KO_FILE_DVD_VTS_IFO, "vts", 1);
  EXPECT_EQ(volume.AddFileSet(200, {ifo}), ResultCode::BadRequest);
  EXPECT_EQ(volume.AddFileSet(0, {ifo}), ResultCode::BadRequest);
  EXPECT_TRUE(messages.Contains("Illegal file type for a DVD Audio volume"));
  // Deleting a set that was never added succeeds, and must not create the directory either.
  EXPECT_OK(volume.Call(KoVolTitleDeleteFileSet, 5));
  EXPECT_FALSE(volume.List().contains("VIDEO_TS"));
  ASSERT_OK(volume.AddFileSet(5, {ifo}));
  EXPECT_TRUE(volume.List().contains("VIDEO_TS"));
  EXPECT_OK(volume.Call(KoVolTitleDeleteFileSet, 5));
  EXPECT_FALSE(volume.List().contains("VIDEO_TS"));
}

TEST_F(PreparedAudio, HostileTablesChangeNothingButInformationFiles) {
  AddAll();
  // The fixed seed lets a failing round be repeated with the same build.
  std::mt19937 random(1);
  const auto spoil = [&](ByteVector& ifo) {
    constexpr uint8_t kExtremes[] = {0, 1, 0x20, 0x7F, 0xFF};
    for (int i = 0; i < 6; ++i) {
      const size_t places[] = {12, 28, 196, 200, 204, kSector, kSector + 8, kSector + 16, kSector + 28, 2 * kSector};
      StoreAt(ifo, places[random() % std::size(places)] + random() % 8, kExtremes[random() % std::size(kExtremes)]);
    }
  };
  const auto sound = std::tuple(simpleManager, manager, titleSets);
  for (int round = 0; round < 60; ++round) {
    // Starts each round from the sound tables, so damage does not pile up and a shortened title
    // set is whole again.
    std::tie(simpleManager, manager, titleSets) = sound;
    spoil(simpleManager);
    if (round % 2 == 0) spoil(manager);
    for (ByteVector& ifo : titleSets) spoil(ifo);
    // Leaves 0 to 2347 bytes, so the cut can fall in the header, in the tables or behind them.
    if (round % 5 == 0) titleSets[0].resize(random() % (kSector + 300));
    AssignTables();
    ASSERT_OK(volume.WriteImage(image));
    // "two" has seven sectors, so this is its last: the objects must be whole whatever the tables
    // say.
    EXPECT_EQ(MarkerAt(AudioSector("ATS_02_1.AOB") + 6), "two 6");
    std::remove(image.c_str());
  }
}

using PreparedHdVideo = PreparedDisc;

TEST_F(PreparedHdVideo, EveryAddressLeadsToItsMarkerOnAUdf250Disc) {
  ByteVector manager = EmptyIfo("HVDVD-VMG100", 2 * kSector);
  SetField(manager, kTitleField, 1);
  // Two entries of 16 bytes follow the 8 bytes at the head of the table, so its last byte is 8 + 2
  // * 16 - 1 = 39. An entry has its set number at 8 and its address at 12. Set 7 is not on the
  // volume, so its address 1234 has to stay.
  SetField(manager, kSector, 2 << 16);
  SetField(manager, kSector + 4, 8 + 2 * 16 - 1);
  SetField(manager, kSector + 16, 511 << 16);
  SetField(manager, kSector + 32, 7 << 16);
  SetField(manager, kSector + 36, 1234);
  const koFile titleSet = Prepare(KO_FILE_HDDVD_VTS_IFO, EmptyIfo("STANDARD-VTS", kSector));

  koVolOptions options = OptionsFor(KO_FORMAT_HDDVD_VIDEO_RAW);
  options.For.HdDvd.HdDvdFlag3 = 1;
  const Volume volume(options);
  // The files are given out of disc order on purpose of the check below, which expects the
  // information file, the menu, the titles and then the backup.
  ASSERT_OK(volume.AddFileSet(
      511, {Objects(KO_FILE_HDDVD_VTS_TITLE_EVO, "title", 3), Objects(KO_FILE_HDDVD_VTS_TITLE_EVO, "more", 2),
            Objects(KO_FILE_HDDVD_VTS_MENU_EVO, "chapters", 1), titleSet}));
  EXPECT_EQ(volume.AddFileSet(512, {titleSet}), ResultCode::BadRequest);
  const koFile firstMenu = Objects(KO_FILE_HDDVD_VMG_FIRST_EVO, "first", 1);
  ASSERT_OK(volume.AddFileSet(
      0, {Objects(KO_FILE_HDDVD_VMG_MENU_EVO, "menu", 1), firstMenu, Prepare(KO_FILE_HDDVD_VMG_IFO, manager)}));
  EXPECT_EQ(volume.AddFileSet(0, {firstMenu}), ResultCode::BadRequest);
  EXPECT_TRUE(messages.Contains("No. of files in object set exceeds limit of 1"));
  ASSERT_OK(volume.WriteImage(image));
  EXPECT_THAT(RunTool({"udfinfo", image}).out, HasSubstr("udfrev=2.50"));

  // libdvdread does not know this revision, so the sectors are found by what they hold.
  std::vector<std::string> order;
  std::vector<uint32_t> starts;
  for (uint32_t sector = 0; sector < FileSize(image) / kSector; ++sector) {
    const std::string marker = MarkerAt(sector);
    // Keeps the first sector of each object, such as "title 0" but not "title 1", and the headers
    // of the information files. A header's marker ends after its 12 letters because the address
    // behind it is big-endian and starts with a zero byte.
    if (!marker.ends_with(" 0") && marker != "HVDVD-VMG100" && marker != "STANDARD-VTS") continue;
    order.push_back(marker);
    starts.push_back(sector);
  }
  // Has to stop the test on a mismatch, since the indexes into starts below rely on these nine
  // places.
  ASSERT_THAT(order, ElementsAre("HVDVD-VMG100", "first 0", "menu 0", "HVDVD-VMG100", "STANDARD-VTS", "chapters 0",
                                 "title 0", "more 0", "STANDARD-VTS"));
  const auto disc = ExtractDvd(image).entries;
  // The backup's addresses count from the information file at starts[0], not from the backup
  // itself at starts[3].
  const ByteVector& managerOnDisc = disc.at("HVDVD_TS/HV000I01.BUP");
  EXPECT_EQ(starts[0] + FieldOf(managerOnDisc, 188), starts[1]);
  EXPECT_EQ(starts[0] + FieldOf(managerOnDisc, kMenuField), starts[2]);
  EXPECT_EQ(starts[0] + FieldOf(managerOnDisc, kLastSectorField), starts[3] + 1);
  EXPECT_EQ(starts[0] + FieldOf(managerOnDisc, kSector + 20), starts[4]);
  EXPECT_EQ(FieldOf(managerOnDisc, kSector + 36), 1234U);
  const ByteVector& setOnDisc = disc.at("HVDVD_TS/HV511I01.IFO");
  EXPECT_EQ(starts[4] + FieldOf(setOnDisc, kMenuField), starts[5]);
  EXPECT_EQ(starts[4] + FieldOf(setOnDisc, kTitleField), starts[6]);
  // This information file is one sector long, so the backup's first sector is also the set's last.
  EXPECT_EQ(starts[4] + FieldOf(setOnDisc, kLastSectorField), starts[8]);
  EXPECT_TRUE(StartsWith(disc.at("HVDVD_TS/HV511T02.EVO"), "more 0"));
}

TEST_F(PreparedHdVideo, EditingNeedsTheStructureOfADvd) {
  const Recorder recorder(KO_MEDIUM_DVD_PLUS_RW, 1024);
  const Volume editor(OptionsFor(KO_FORMAT_HDDVD_VIDEO_EDIT));
  // The editor is refused twice, by the blank disc and by the one from the raw HD DVD volume. Only
  // after the DVD-Video volume with an HVDVD_TS directory has been written does it mount.
  for (const uint32_t format : {KO_FORMAT_HDDVD_VIDEO_RAW, KO_FORMAT_DVD_VIDEO_RAW}) {
    EXPECT_EQ(editor.Mount(recorder), ResultCode::UnsupportedMedium);
    const Volume volume(OptionsFor(format));
    if (format == KO_FORMAT_DVD_VIDEO_RAW) {
      ASSERT_OK(volume.CreateDir("HVDVD_TS"));
    }
    ASSERT_OK(volume.Mount(recorder));
    ASSERT_OK(volume.Write());
  }
  ASSERT_OK(editor.Mount(recorder));
  EXPECT_OK(editor.Call(KoVolTitleDeleteFileSet, 511));
  ASSERT_OK(editor.AddFileSet(511, {Objects(KO_FILE_HDDVD_VTS_TITLE_EVO, "title", 3)}));
  ASSERT_OK(editor.WriteAndVerify()) << messages.text();
  // The readers need a plain image, so the recorder's contents are copied out before 7-Zip looks
  // at them.
  RecorderFile(recorder.path()).WriteFlatImage(image);
  EXPECT_TRUE(StartsWith(ExtractDvd(image).entries.at("HVDVD_TS/HV511T01.EVO"), "title 0"));
}

}  // namespace
}  // namespace ko::test
