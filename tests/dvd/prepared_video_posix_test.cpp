// DVD-Video from the files that dvdauthor has prepared: new discs, edited ones, and directly recorded titles.
#include <cstdio>

#include "dvd/prepared_disc.h"
#include "support/mpeg_streams.h"
#include "support/recorder.h"
#include "support/recorder_file.h"
#include "support/run_tool.h"

namespace ko::test {
namespace {

using testing::HasSubstr;

// Counted in sectors: at 2048 bytes each, the recorders of these tests hold 32 MiB unless a test
// asks for more.
constexpr uint32_t kCapacity = 16384;

// Author puts real files into source, a volume takes them over through SetFiles, and the checks
// read the result from image. That image comes either straight from WriteImage or, after a
// recording, from Flatten. The expectations are worked out from source, so they describe the most
// recent call of Author and not the disc that an earlier call led to.
class PreparedVideo : public PreparedDisc {
 protected:
  // A title set for each length, in pictures; the first has a menu, as has the manager.
  void Author(const std::vector<int>& lengths) {
    // The counter goes up before the name is made, so no film overwrites one that an earlier call
    // encoded.
    const auto film = [&](int frames) {
      const std::string path = dir / Format("film%d.mpg", ++files);
      return "<pgc><vob file='" + EncodeTestPattern(path, frames, {"-target", "pal-dvd", "-s", "352x288"}) +
             "'/></pgc>";
    };
    // The film is encoded once here, and the manager and the first title set share the same menu.
    const std::string menu = "<menus>" + film(5) + "</menus>";
    std::string project = "<dvdauthor format='pal'><vmgm>" + menu + "</vmgm>";
    // Taken by reference because the address tells the first length from an equal one further on;
    // the address of a copy would never match.
    for (const int& frames : lengths) {
      project +=
          "<titleset>" + (&frames == lengths.data() ? menu : "") + "<titles>" + film(frames) + "</titles></titleset>";
    }
    // The counter has grown by the films just made, so a second call in the same test gets a
    // directory of its own.
    const std::string authored = dir / Format("authored%d", files);
    RunTool({"dvdauthor", "-o", authored, "-x", dir.Write("project.xml", project + "</dvdauthor>")});
    source = authored + "/VIDEO_TS/";
  }

  // The title objects have to stay last in the list, because SetOnRecording replaces the last
  // element. Just the first title file is taken, which is enough as long as the films are too
  // short to be split.
  std::vector<koFile> SetFiles(uint32_t number) const {
    if (number == 0) {
      return {FileOf(source + "VIDEO_TS.IFO", KO_FILE_DVD_VMG_IFO),
              FileOf(source + "VIDEO_TS.VOB", KO_FILE_DVD_VMG_VOB)};
    }
    const std::string stem = source + Format("VTS_%02u_", number);
    std::vector<koFile> set = {FileOf(stem + "0.IFO", KO_FILE_DVD_VTS_IFO)};
    // Author gives a menu to the first title set alone, so the others have no such file.
    if (FileExists(stem + "0.VOB")) set.push_back(FileOf(stem + "0.VOB", KO_FILE_DVD_VTS_MENU_VOB));
    set.push_back(FileOf(stem + "1.VOB", KO_FILE_DVD_VTS_TITLE_VOB));
    return set;
  }

  // The sets are added in the order of the numbers given, which need not be their order on the
  // disc: one test passes 2, 0, 1 and finds the manager in front.
  void AddSets(const Volume& volume, const std::vector<uint32_t>& numbers) const {
    for (const uint32_t number : numbers) ASSERT_OK(volume.AddFileSet(number, SetFiles(number)));
  }

  // The set is kept in a variable so that the array behind the pointer lives until the call
  // returns.
  ResultCode Replace(const Volume& volume, uint32_t number) const {
    const std::vector<koFile> set = SetFiles(number);
    return volume.Call(KoVolTitleReplaceFileSet, number, static_cast<uint32_t>(set.size()), set.data());
  }

  // Records the title objects of a set, and returns where.
  uint32_t RecordTitle(const Volume& volume, uint32_t number) const {
    const koDirectRecParam param{sizeof(param), KO_FILE_DVD_VTS_TITLE_VOB, 200 * kSector, 64 * kSector};
    const ByteVector objects = ReadFileBytes(source + Format("VTS_%02u_1.VOB", number));
    KoRecHandle* const recording = volume.Get(KoVolTitleDirectRecBegin, number, &param);
    auto info = Sized<koDirectRecInfo>();
    // The start is asked for while the recording is still open, since the handle is given up
    // before the function returns.
    EXPECT_OK(Call(KoVolTitleDirectRecInfo, recording, &info));
    // The length is passed in sectors. Title objects consist of whole sectors, so the division
    // loses nothing.
    EXPECT_OK(
        Call(KoVolTitleDirectRecWrite, recording, objects.data(), static_cast<uint32_t>(objects.size() / kSector)));
    EXPECT_OK(Call(KoVolTitleDirectRecEnd, recording));
    return info.FileStart;
  }

  // The information file and the menu still come from the host, while the title objects are a
  // section that the disc already holds. New discs count their sections from 1 in the order of
  // recording; the edited disc uses 0.
  std::vector<koFile> SetOnRecording(uint32_t number, uint32_t section) const {
    std::vector<koFile> set = SetFiles(number);
    set.back() = FileOf("recorded", KO_FILE_RECORDED + section);
    return set;
  }

  // With a file at its end. 7-Zip looks for the last anchor only a short way behind the last file.
  void FillDisc(const Volume& volume) const {
    ASSERT_OK(volume.SetAttribute(KO_ATTR_DVD_FORMAT_DISC, nullptr));
    ASSERT_OK(volume.AddFile(dir.Write("notes.txt", "notes")));
  }

  // Has to be called again after each write to the recorder, because the lookups by sector and
  // name read image and would otherwise see the previous state of the disc.
  void Flatten(const Recorder& recorder) const { RecorderFile(recorder.path()).WriteFlatImage(image); }

  // The prepared information file with the addresses at which libdvdread finds the files.
  ByteVector ExpectedIfo(uint32_t number) const {
    // The image must have been written before this is called, since the expected addresses are
    // looked up in it.
    const std::string stem = number == 0 ? "VIDEO_TS" : Format("VTS_%02u_0", number);
    ByteVector ifo = ReadFileBytes(source + stem + ".IFO");
    // Gives the distance from the start of the set's information file. A file that is not on the
    // disc has sector 0, and as the difference stops at zero, its field becomes 0, as it should
    // for a set without a menu.
    const auto relative = [&](const std::string& name) {
      return Remainder(VideoSector(name), VideoSector(stem + ".IFO"));
    };
    // The backup is as long as the original and ends the set. If it starts 100 sectors behind the
    // original and has 6 sectors, the last sector is 105.
    SetField(ifo, kLastSectorField, relative(stem + ".BUP") + static_cast<uint32_t>(ifo.size() / kSector) - 1);
    SetField(ifo, kMenuField, relative(stem + ".VOB"));
    if (number != 0) {
      SetField(ifo, kTitleField, relative(Format("VTS_%02u_1.VOB", number)));
      return ifo;
    }
    // In the manager this field is not patched: it gives the sector, within the file, of the table
    // of titles.
    const size_t table = FieldOf(ifo, kTitleField) * kSector;
    // The second byte of the table is the low half of the number of titles. Entries of 12 bytes
    // begin at byte 8, each with the address of its title set in its last four bytes, so the first
    // address is at byte 16 and the second at 28. Title n is taken to be in set n, which holds
    // because Author makes one title for each set.
    for (uint32_t title = 0; title < ifo[table + 1]; ++title) {
      SetField(ifo, table + 16 + 12 * title, relative(Format("VTS_%02u_0.IFO", title + 1)));
    }
    return ifo;
  }

  // The image holds the authored files with nothing but their addresses changed, and every title plays.
  void ExpectAuthoredDisc(uint32_t titleSets) const {
    SourceTree expected = SourceTree::ReadFrom(source);
    // Number 0 stands for the manager, so one more information file is checked than there are
    // title sets. The count must be that of the last Author call, since the whole tree is
    // compared.
    for (uint32_t number = 0; number <= titleSets; ++number) {
      const std::string stem = number == 0 ? "VIDEO_TS" : Format("VTS_%02u_0", number);
      // The backup repeats the original byte for byte, so its addresses count from the original's
      // start and not from its own.
      expected.entries.at(stem + ".IFO") = expected.entries.at(stem + ".BUP") = ExpectedIfo(number);
    }
    EXPECT_TRUE(expected.Matches(ExtractVideo()));
    EXPECT_EQ(IfoComplaints(image, static_cast<int>(titleSets)), "");
    for (int title = 1; title <= static_cast<int>(titleSets); ++title) {
      EXPECT_EQ(DvdPlayer(image).PlayTitle(title), Format("%d.1 stop", title));
    }
  }

  // Keeps the files whose names begin with V and drops the nine characters of the directory, so
  // that VIDEO_TS/VTS_01_0.IFO becomes VTS_01_0.IFO, as in the tree read from source. Anything
  // else on the disc, such as notes.txt, stays out of the comparison.
  SourceTree ExtractVideo() const {
    SourceTree video;
    for (const auto& [path, contents] : ExtractDvd(image).entries) {
      if (path.starts_with("VIDEO_TS/V")) video.AddFile(path.substr(9), contents);
    }
    return video;
  }

  // Ends in a slash, so file names can be appended directly, and is replaced by each call of
  // Author.
  std::string source;
};

// With DvdFlag1 clear, every file begins on a multiple of 16 sectors; with it set, only the order
// of the files is checked. Either way the addresses must suit the layout and the titles must play.
TEST_F(PreparedVideo, OnlyTheAddressesChangeAndTheDiscPlays) {
  Author({50, 25});
  for (const bool aligned : {true, false}) {
    koVolOptions options = OptionsFor(KO_FORMAT_DVD_VIDEO_RAW);
    options.For.Dvd.DvdFlag1 = !aligned;
    const Volume volume(options);
    AddSets(volume, {2, 0, 1});
    ASSERT_OK(volume.WriteImage(image));
    ExpectAuthoredDisc(2);
    // PAL has 25 pictures a second, so the 25 pictures of the second title last one second.
    EXPECT_THAT(RunTool({"lsdvd", image}).out, HasSubstr("Title: 02, Length: 00:00:01.000"));

    // Starting from 0 also catches a missing file, whose sector is 0 and so never greater than the
    // one before.
    uint32_t previous = 0;
    for (const char* name : {"VIDEO_TS.IFO", "VIDEO_TS.VOB", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_0.VOB",
                             "VTS_01_1.VOB", "VTS_01_0.BUP", "VTS_02_0.IFO", "VTS_02_1.VOB", "VTS_02_0.BUP"}) {
      EXPECT_GT(VideoSector(name), previous) << name;
      previous = VideoSector(name);
      EXPECT_TRUE(!aligned || previous % 16 == 0) << name;
    }
    std::remove(image.c_str());
  }
}

// The logging volume writes no image itself; what is checked comes from the replay alone.
TEST_F(PreparedVideo, AProjectFileReplaysTheFileSets) {
  Author({50, 25});
  const Volume volume(OptionsFor(KO_FORMAT_DVD_VIDEO_RAW), Volume::kLogging);
  AddSets(volume, {2, 0, 1});
  ASSERT_OK(volume.Save(dir / "project"));
  ASSERT_OK(Volume::Replay(dir / "project").WriteImage(image));
  ExpectAuthoredDisc(2);
}

// With DvdFlag2 set, even the addresses in the information files stay as they were prepared, so
// the files are compared with source itself and not with ExpectedIfo.
TEST_F(PreparedVideo, NothingIsPatchedOnRequest) {
  Author({25});
  koVolOptions options = OptionsFor(KO_FORMAT_DVD_VIDEO_RAW);
  options.For.Dvd.DvdFlag2 = 1;
  const Volume volume(options);
  AddSets(volume, {0, 1});
  ASSERT_OK(volume.WriteImage(image));
  EXPECT_TRUE(ExtractVideo().Matches(source));
}

// The edit shortens set 2, replaces the manager and deletes set 4, while set 3 and notes.txt must
// keep their sectors.
TEST_F(PreparedVideo, EditingLeavesTheOtherSetsUntouched) {
  Author({25, 75, 30, 20});
  const Recorder recorder(KO_MEDIUM_DVD_PLUS_RW, kCapacity);
  const Volume first(OptionsFor(KO_FORMAT_DVD_VIDEO_RAW));
  AddSets(first, {0, 1, 2, 3, 4});
  FillDisc(first);
  ASSERT_OK(first.Mount(recorder));
  ASSERT_OK(first.WriteAndVerify());
  Flatten(recorder);
  EXPECT_EQ(VideoSector("VIDEO_TS.IFO"), 2048U);
  // The file must lie in the last 64 sectors, beyond sector 16320, which leaves the space between
  // the sets and it free for edits.
  EXPECT_GT(UdfSectorOf(image, "/notes.txt"), kCapacity - 64);
  // Kept to show later that neither the edit nor the refused write has touched the third set.
  const uint32_t third = VideoSector("VTS_03_0.IFO");

  // The same first and third title again, so that the whole disc can be compared.
  Author({25, 40, 30});
  const Volume editor(OptionsFor(KO_FORMAT_DVD_VIDEO_EDIT));
  EXPECT_EQ(Replace(editor, 2), ResultCode::NotMounted);
  ASSERT_OK(editor.Mount(recorder));
  EXPECT_EQ(editor.Mount(recorder), ResultCode::AlreadyMounted);
  // A set that the disc already has can be replaced but not added.
  EXPECT_EQ(editor.AddFileSet(2, SetFiles(2)), ResultCode::BadRequest);
  EXPECT_TRUE(messages.Contains("Addressed title set already exists in volume"));
  ASSERT_OK(Replace(editor, 2));
  // The manager lists the titles, and the new one knows three instead of four.
  ASSERT_OK(Replace(editor, 0));
  ASSERT_OK(editor.Call(KoVolTitleDeleteFileSet, 4));
  ASSERT_OK(editor.WriteAndVerify());
  // Writing ends the edit and leaves the volume empty, so it is mounted again below before the
  // next change.
  EXPECT_TRUE(editor.List().empty());
  Flatten(recorder);
  ExpectAuthoredDisc(3);
  EXPECT_EQ(VideoSector("VTS_03_0.IFO"), third);
  EXPECT_EQ(MarkerAt(UdfSectorOf(image, "/notes.txt")), "notes");

  // A set that would run into the next one.
  ASSERT_OK(editor.Mount(recorder));
  ASSERT_OK(Replace(editor, 2));
  // Once replaced, the set takes more objects. These 1000 sectors do not fit in front of the third
  // set, which does not move.
  ASSERT_OK(editor.AddFileSet(2, {Objects(KO_FILE_DVD_VTS_TITLE_VOB, "more", 1000)}));
  EXPECT_EQ(editor.Write(), ResultCode::NoSpace);
  EXPECT_TRUE(messages.Contains("sectors more than there is room for"));

  // The volume is still mounted after the refusal. The third set is read from the disc and
  // compared with the image taken before the failed write, and while the access is open, changes
  // to the sets are refused as busy.
  KoAccHandle* const access = editor.Get(KoVolBeginDirectAccess);
  ByteVector sector(kSector);
  EXPECT_OK(Call(KoVolDirectAccessRead, access, third, sector.data(), 1));
  EXPECT_EQ(sector, SectorsAt(third));
  EXPECT_EQ(editor.Call(KoVolTitleDeleteFileSet, 1), ResultCode::Busy);
  EXPECT_OK(Call(KoVolEndDirectAccess, access));
}

TEST_F(PreparedVideo, AProjectFileReplaysAnEdit) {
  Author({25, 75, 20});
  const Recorder recorder(KO_MEDIUM_DVD_PLUS_RW, kCapacity);
  const Volume first(OptionsFor(KO_FORMAT_DVD_VIDEO_RAW));
  AddSets(first, {0, 1, 2, 3});
  FillDisc(first);
  ASSERT_OK(first.Mount(recorder));
  ASSERT_OK(first.Write());

  Author({25, 40});
  {
    // The block ends the editor, which has not written anything, before the replay gets the same
    // recorder. Whatever changes on the disc is therefore the work of the replay.
    const Volume editor(OptionsFor(KO_FORMAT_DVD_VIDEO_EDIT), Volume::kLogging);
    ASSERT_OK(editor.Mount(recorder));
    ASSERT_OK(Replace(editor, 2));
    ASSERT_OK(Replace(editor, 0));
    ASSERT_OK(editor.Call(KoVolTitleDeleteFileSet, 3));
    ASSERT_OK(editor.Save(dir / "project"));
  }
  ASSERT_OK(Volume::Replay(dir / "project", recorder.handle()).Write());
  Flatten(recorder);
  ExpectAuthoredDisc(2);
}

// Other authoring puts the title sets of a disc one right behind the other, so a larger set cannot take the place of
// one in front of another.
TEST_F(PreparedVideo, AnEditOfAForeignDiscThatRunsIntoTheNextSetSaysByHowMuch) {
  Author({25, 40});
  // genisoimage expects the directory above VIDEO_TS, so the last part of the path is cut off.
  const std::string authored = source.substr(0, source.size() - std::string("VIDEO_TS/").size());
  RunTool({"genisoimage", "-quiet", "-dvd-video", "-udf", "-o", dir / "foreign.iso", authored});
  const Recorder recorder(KO_MEDIUM_DVD_PLUS_RW, kCapacity);
  {
    // The foreign image is recorded as a plain track, so its layout reaches the disc unchanged.
    const Volume tracks(OptionsFor(KO_FORMAT_TRACKS));
    ASSERT_OK(tracks.AddTrack(dir / "foreign.iso", KO_TRACK_MODE_UNKNOWN));
    ASSERT_OK(tracks.Mount(recorder));
    ASSERT_OK(tracks.Write());
  }
  // Set 1 grows from 25 to 60 pictures and no longer fits in front of set 2.
  Author({60, 40});
  const Volume editor(OptionsFor(KO_FORMAT_DVD_VIDEO_EDIT));
  ASSERT_OK(editor.Mount(recorder));
  ASSERT_OK(Replace(editor, 1));
  // Clears what was logged so far, so that the count at the end covers the write alone: the
  // failure has to be explained by exactly one message.
  messages.Clear();
  EXPECT_EQ(editor.Write(), ResultCode::NoSpace);
  EXPECT_THAT(messages.text(),
              testing::ContainsRegex("What goes in front of sector [0-9]+, where other data keep their "
                                     "place on the disc, needs [0-9]+ sectors more than there is room "
                                     "for"));
  EXPECT_EQ(messages.messages().size(), 1U) << messages.text();
}

// The refusals differ by what is found: a medium that cannot be overwritten, a blank one, and one
// with a data volume but no video directory. None of them leaves the volume mounted, as the last
// write shows.
TEST_F(PreparedVideo, OnlyAnOverwritableVideoDiscCanBeEdited) {
  const Volume editor(OptionsFor(KO_FORMAT_DVD_VIDEO_EDIT));
  EXPECT_EQ(editor.Mount(Recorder(KO_MEDIUM_DVD_PLUS_R, kCapacity)), ResultCode::WrongMedium);
  const Recorder recorder(KO_MEDIUM_DVD_PLUS_RW, kCapacity);
  EXPECT_EQ(editor.Mount(recorder), ResultCode::UnsupportedMedium);
  const Volume data(DataOptions());
  ASSERT_OK(data.Mount(recorder));
  ASSERT_OK(data.Write());
  EXPECT_EQ(editor.Mount(recorder), ResultCode::BadStructure);
  EXPECT_TRUE(messages.Contains("Required video directory not found in volume"));
  EXPECT_EQ(editor.Write(), ResultCode::NotMounted);
}

TEST_F(PreparedVideo, RecordedSectionsBecomeTheTitlesOfTheirSets) {
  Author({50, 25, 10});
  for (const uint32_t medium : {KO_MEDIUM_DVD_PLUS_RW, KO_MEDIUM_DVD_RW, KO_MEDIUM_DVD_PLUS_R, KO_MEDIUM_DVD_R}) {
    SCOPED_TRACE(medium);
    // A DVD-RW cannot be formatted as small as the others are here.
    const Recorder recorder(medium, medium == KO_MEDIUM_DVD_RW ? 5 * kCapacity : kCapacity);
    const Volume recording(OptionsFor(KO_FORMAT_DVD_VIDEO_RAW));
    ASSERT_OK(recording.SetAttribute(KO_ATTR_DVD_FORMAT_DISC, nullptr));
    ASSERT_OK(recording.Mount(recorder));
    const uint32_t first = RecordTitle(recording, 1);
    const uint32_t second = RecordTitle(recording, 2);
    // The recordings are made through one volume and used through another, which can mount the
    // recorder only once this one has let go of it.
    ASSERT_OK(recording.Call(KoVolUnmountDev));

    const Volume volume(OptionsFor(KO_FORMAT_DVD_VIDEO_RAW));
    ASSERT_OK(volume.Mount(recorder));
    // Section 1 was recorded for title set 1, so set 2 may not take it. The refusal leaves set 2
    // free to be added with its own section further down.
    EXPECT_EQ(volume.AddFileSet(2, SetOnRecording(2, 1)), ResultCode::BadRequest);
    EXPECT_TRUE(messages.Contains("Title number of recorded file does not match"));
    // The result does not matter. Asking for the space while the sets are still being added must
    // not spoil what follows.
    volume.Get(KoVolGetUsedSpace);
    ASSERT_OK(volume.AddFileSet(1, SetOnRecording(1, 1)));
    // A section can be used once; a second claim is an error even from the set that holds it.
    EXPECT_EQ(volume.AddFileSet(1, {SetOnRecording(1, 1).back()}), ResultCode::Internal);
    ASSERT_OK(volume.AddFileSet(2, SetOnRecording(2, 2)));
    AddSets(volume, {0, 3});
    FillDisc(volume);
    ASSERT_OK(volume.Write()) << messages.text();

    Flatten(recorder);
    ExpectAuthoredDisc(3);
    // The recorded objects must not have moved, so the other files were laid out around them.
    EXPECT_EQ(VideoSector("VTS_01_1.VOB"), first);
    EXPECT_EQ(VideoSector("VTS_02_1.VOB"), second);
  }
}

TEST_F(PreparedVideo, ATitleIsRecordedOntoAnEditedDisc) {
  Author({25, 50});
  const Recorder recorder(KO_MEDIUM_DVD_PLUS_RW, kCapacity);
  const Volume first(OptionsFor(KO_FORMAT_DVD_VIDEO_RAW));
  AddSets(first, {0, 1});
  ASSERT_OK(first.Mount(recorder));
  // A minimum of 0 and the largest possible maximum ask for nothing in particular, so the two
  // refusals below come from the state of the volume and not from the size.
  koDirectRecParam param{sizeof(param), KO_FILE_DVD_VTS_TITLE_VOB, 0, UINT64_MAX};
  EXPECT_EQ(first.Call(KoVolTitleDirectRecCheck, 2, &param, nullptr), ResultCode::BadRequest);
  EXPECT_TRUE(messages.Contains("Volume is not prepared for editing"));
  FillDisc(first);
  EXPECT_EQ(first.Call(KoVolTitleDirectRecCheck, 2, &param, nullptr), ResultCode::NoSpace);
  ASSERT_OK(first.Write());

  const Volume editor(OptionsFor(KO_FORMAT_DVD_VIDEO_EDIT));
  ASSERT_OK(editor.Mount(recorder));
  // The disc has the manager and set 1 so far, and the title is recorded into the free space of a
  // disc that is already in use.
  const uint32_t start = RecordTitle(editor, 2);
  ASSERT_OK(editor.AddFileSet(2, SetOnRecording(2, 0)));
  // The first manager was written when there was no set 2 to point to. Replacing it lets its table
  // of titles be patched with the address of the new set.
  ASSERT_OK(Replace(editor, 0));
  ASSERT_OK(editor.WriteAndVerify());
  Flatten(recorder);
  ExpectAuthoredDisc(2);
  EXPECT_EQ(VideoSector("VTS_02_1.VOB"), start);

  // The recording is now a set like any other.
  ASSERT_OK(editor.Mount(recorder));
  EXPECT_TRUE(editor.List("VIDEO_TS").contains("VTS_02_1.VOB"));
}

// Further objects may not lengthen the recorded file. They form the second title file, which has
// to begin in the very next sector, since the objects of a set are read as one run.
TEST_F(PreparedVideo, ObjectsBehindARecordingFollowItWithoutAGap) {
  Author({25});
  for (const uint32_t medium : {KO_MEDIUM_DVD_PLUS_RW, KO_MEDIUM_DVD_PLUS_R}) {
    const Recorder recorder(medium, kCapacity);
    const Volume volume(OptionsFor(KO_FORMAT_DVD_VIDEO_RAW));
    ASSERT_OK(volume.SetAttribute(KO_ATTR_DVD_FORMAT_DISC, nullptr));
    ASSERT_OK(volume.Mount(recorder));
    const uint32_t start = RecordTitle(volume, 1);
    ASSERT_OK(volume.AddFileSet(1, SetOnRecording(1, 1)));
    ASSERT_OK(volume.AddFileSet(1, {Objects(KO_FILE_DVD_VTS_TITLE_VOB, "more", 3)}));
    if (medium == KO_MEDIUM_DVD_PLUS_R) {
      // There the block that ends the recording is in the way.
      EXPECT_EQ(volume.Write(), ResultCode::NoSpace);
      continue;
    }
    ASSERT_OK(volume.Write());
    Flatten(recorder);
    const ByteVector recorded = ReadFileBytes(source + "VTS_01_1.VOB");
    const auto sectors = static_cast<uint32_t>(recorded.size() / kSector);
    EXPECT_TRUE(SectorsAt(start, sectors) == recorded);
    EXPECT_EQ(VideoSector("VTS_01_2.VOB"), start + sectors);
    EXPECT_EQ(MarkerAt(start + sectors), "more 0");
  }
}

}  // namespace
}  // namespace ko::test
