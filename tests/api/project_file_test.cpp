/*
 * Saves volumes created with logging as project files, replays them and compares the saved bytes,
 * images and discs that result. Small builders assemble files by hand: a header, then a record for
 * each call, followed by a 0x400000 record if the call has data. The fixture's helpers write to
 * one project path, so a later save or replay attempt overwrites what an earlier one left there.
 * Damaged files are checked for their result and message, cut and mutated ones for their result
 * alone.
 */
#include "api/project/layouts.h"
#include "support/cd_text_samples.h"
#include "support/host.h"
#include "support/join_bytes.h"
#include "support/message_log.h"
#include "support/recorder.h"
#include "support/recorder_file.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"

namespace ko::test {
namespace {

using namespace std::string_view_literals;

// A project file put together by hand, with the numbers that stored files hold.
ByteVector Words(std::initializer_list<uint32_t> words) {
  ByteVector bytes;
  // Each number takes four bytes with the lowest first, so 14 becomes 0E 00 00 00.
  for (const uint32_t word : words) Append(bytes, Le32(word));
  return bytes;
}

// A field of fixed width: the text, then zeros up to the given number of characters. The text must
// not be longer than that, because the copy goes by the text's own length.
template <class Char>
ByteVector Text(std::basic_string_view<Char> text, size_t units) {
  ByteVector bytes(units * sizeof(Char));
  std::memcpy(bytes.data(), text.data(), text.size() * sizeof(Char));
  return bytes;
}

// A text of free length behind its size. The size counts bytes, not characters, and includes the
// closing zero: u"d" gives 4, then 64 00 00 00.
template <class Char>
ByteVector Counted(std::basic_string_view<Char> text) {
  const ByteVector bytes = Text(text, text.size() + 1);
  return Join({Words({static_cast<uint32_t>(bytes.size())}), bytes});
}

// A tag of 16 bytes, made of the mark, the type, the size of the data and a zero, then the data
// itself.
ByteVector Record(uint32_t type, Bytes data) {
  return Join({TextBytes("MFLP"), Words({type, static_cast<uint32_t>(data.size()), 0}), data});
}

// The call's record holds a 1, the arguments and the size of the data to come. The data follows in
// a record of its own, which is left out when there is none: one argument without data makes 16 +
// 12 = 28 bytes.
ByteVector CallOf(uint32_t type, std::initializer_list<uint32_t> arguments, Bytes data = {}) {
  const ByteVector call =
      Record(type, Join({Words({1}), Words(arguments), Words({static_cast<uint32_t>(data.size())})}));
  return data.empty() ? call : Join({call, Record(0x400000, data)});
}

// A tag of 16 bytes, a number of 4 and a text field of 60 make 80 bytes, after which the first
// call begins.
ByteVector Header() { return Record(0x100000, Join({Words({1}), Text("Orvel Rosvendal 4.0 Project File"sv, 60)})); }

// The start that every data project here shares: the header and the call that creates the volume.
// Its option data is 12 + 258 + 66 + 18 = 354 bytes, the size that the test of the options expects
// for a data volume.
ByteVector DataVolumeStart(uint32_t format = 14) {
  return Join({Header(), CallOf(0x200000, {format},
                                Join({Words({14, 0, 0}), ByteVector(258), Text(u"TEST"sv, 33), ByteVector(18)}))});
}

// Gives each test a source tree, a log and a project path, with helpers that save a volume, replay
// it and try out bytes made by hand.
class ProjectFile : public testing::Test {
 protected:
  // The sizes matter to later checks: "part" and "a.txt" joined make 2048 + 5000 = 7048 bytes.
  ProjectFile() {
    SourceTree()
        .AddFile("tree/a.txt", 5000)
        .AddFile("tree/sub/b.txt", 1)
        .AddFile("part", 2048)
        .AddFile("boot.img", 4096)
        .WriteTo(temp.path());
  }

  // Returns the bytes and not the path, since the next save goes to the same file.
  ByteVector Saved(const Volume& volume) {
    EXPECT_OK(volume.Save(project));
    return ReadFileBytes(project);
  }

  // The replayed volume, which must save the same file again.
  Volume Replayed(const Volume& original, KoDevHandle* device = nullptr) {
    // The bytes have to be taken before the replayed volume is saved, as that overwrites the file
    // they came from. The comparison also shows that a replayed volume notes its calls just as the
    // original did.
    const ByteVector saved = Saved(original);
    Volume replayed = Volume::Replay(project, device);
    EXPECT_EQ(Saved(replayed), saved);
    return replayed;
  }

  // Replays bytes that may be damaged and gives the result code. The file stays on disk
  // afterwards, and the log holds the messages of this attempt only.
  ResultCode TryReplay(Bytes contents) {
    WriteFileBytes(project, contents);
    log.Clear();
    // Starts as a value that is neither success nor one of the results expected here, so a call
    // that failed to set it would be noticed.
    KoResult result = UINT32_MAX;
    const Volume volume(KoVolCreateFromFile(nullptr, &result, Marked(project).c_str(), nullptr, 0, nullptr));
    // A handle comes back exactly when the result is KO_OK. Every damaged file that goes through
    // here is checked for this as well.
    EXPECT_EQ(volume.handle() != nullptr, result == KO_OK);
    return static_cast<ResultCode>(result);
  }

  void SetEveryAttribute(const Volume& volume) {
    constexpr KoFileTime kTime = {0x12345678, 0x01D00000};
    // EXPECT lets the remaining attributes be set after a failure, and the type printed with it
    // tells which one failed. The first number in each structure is its length.
    const auto set = [&](uint32_t type, const auto& value) { EXPECT_OK(volume.SetAttribute(type, &value)) << type; };
    set(KO_ATTR_VOLUME_ID, koVolumeAttr{40, "ARCHIVE"});
    set(KO_ATTR_VOLUME_SET, koVolumeSetAttr{144, 3, 2, "SHELF"});
    set(KO_ATTR_VOLUME_TIMES, koVolumeTimes{36, kTime, {1, kTime.High}, {2, kTime.High + 9}, {3, kTime.High}});
    set(KO_ATTR_FILE_TIMES, koFileTimes{16, KO_FILE_TIMES_GIVEN, kTime});
    set(KO_ATTR_ISO9660_RULES,
        koIso9660Rules{48, KO_ISO_LEVEL_CUSTOM, 1, 9, 200, KO_RULE_REPLACE, 20, 4, 25, 12, 2, 15});
    set(KO_ATTR_ISO9660_OPT,
        koIso9660Opt{540, "SYSTEM", "PUBLISHER", "APPLICATION", "PREPARER", "A.TXT", "B.TXT", "C.TXT"});
    set(KO_ATTR_JOLIET_RULES, koJolietRules{12, 100, KO_RULE_REPLACE});
    set(KO_ATTR_UDF_RULES, koUdfRules{12, KO_RULE_REPLACE, KO_UDF_2_01});
    set(KO_ATTR_UDF_OPT, koUdfOpt{196, "USE", "A.TXT", "B.TXT"});
    // The short form of the wide texts, marked by its length, goes through the wide call, which
    // the lambda above does not use.
    const koIso9660OptW shortTexts{KO_ISO9660_OPTW_SHORT_LENGTH, u"System", u"Publisher", u"Application"};
    const koAttribute attribute{sizeof(attribute), KO_ATTR_JOLIET_OPT, &shortTexts};
    EXPECT_OK(volume.Call(KoVolSetVolAttributeW, &attribute));
  }

  // Builds a volume with one call after another of the kinds a data project can note. The order
  // counts, because the later calls replace, rename and delete what the earlier ones added.
  Volume DataVolumeWithEveryCall() {
    Volume volume(DataOptions(), Volume::kLogging);
    SetEveryAttribute(volume);
    const koRecOptions recOptions{sizeof(recOptions), KO_VERIFY_READ, 1, 2, 3, 4, 5};
    EXPECT_OK(volume.Call(KoVolSetRecOptions, &recOptions));
    // The comment has a zero in its middle, so its length of 5 must be given and kept: a reader
    // that stopped at the zero would save only "no".
    const koSetComment comment{sizeof(comment), KO_COMMENT_APPLICATION, "no\0te", 5};
    EXPECT_OK(volume.Call(KoVolSetFileComment, &comment));
    const koBootImageParam boot{
        .StructLength = sizeof(boot), .Bootable = -1, .LoadSegment = 0x7C0, .SectorCount = 4, .IdString = "BOOT"};
    EXPECT_OK(volume.Call(KoVolAddBootDefaultImage, Marked(temp / "boot.img").c_str(), &boot));

    EXPECT_OK(volume.CreateDir("Grüße"));
    EXPECT_OK(volume.AddDir(temp / "tree", "Grüße"));
    EXPECT_OK(volume.AddContents(temp / "tree"));
    // AddContents has just put sub\b.txt into the volume, so this replaces a file that is there.
    EXPECT_OK(volume.AddFile(temp / "part", "sub", "b.txt", KO_ACTION_REPLACE));
    // If this failed call were noted, the replay would meet the missing file too.
    EXPECT_EQ(volume.AddFile(temp / "missing"), ResultCode::FileNotFound) << "and is not noted";
    // Kept in a variable because the structure below holds a pointer into it, which has to stay
    // valid until the compound file has been added.
    const std::string part = Marked(temp / "part");
    const koAddObject compound{.StructLength = sizeof(compound), .pSource = part.c_str(), .pName = "joined"};
    EXPECT_OK(volume.Call(KoVolAddCompoundFile, &compound));
    EXPECT_OK(volume.Call(KoVolAppendCompoundFile, "joined", Marked(temp / "tree/a.txt").c_str()));
    // The backslash separates the names of a path inside the volume. The folder sub is renamed in
    // the next step and takes this file with it.
    EXPECT_OK(volume.Call(KoVolRenameFile, "a.txt", "sub\\moved.txt"));
    EXPECT_OK(volume.Call(KoVolRenameDir, "sub", "docs"));
    // Deletes the copy of sub that came in with AddDir. The other one, by now called docs, is not
    // touched.
    EXPECT_OK(volume.Call(KoVolDeleteDirW, u"Grüße\\tree\\sub"));
    return volume;
  }

  MessageLog log;
  TempDir temp;
  // Built from temp, so it has to be declared after it.
  const std::string project = temp / "disc.project";
};

TEST_F(ProjectFile, HoldsItsCallsByteForByte) {
  const Volume volume(DataOptions(), Volume::kLogging);
  // The length of 8 covers only itself and the first rule. The two values of 999 lie beyond it and
  // must be stored as zeros, as the expected words 8, 1, 0, 0, 0, 0 show.
  const koUdfRules rules{8, KO_RULE_REPLACE, 999, 999};
  ASSERT_OK(volume.SetAttribute(KO_ATTR_UDF_RULES, &rules));
  ASSERT_OK(volume.CreateDir("d"));
  ASSERT_OK(volume.AddFile(temp / "part", "d", "", KO_ACTION_KEEP));
  ASSERT_OK(volume.Call(KoVolRenameDir, "d", "e"));
  // Shows how fields are normalised and ordered: the flags -1 and 7 are both stored as 1, 0x0504
  // as the bytes 4 and 5, and the last 8 as the octal \10.
  const koBootImageParam boot{sizeof(boot), -1, 0, 7, 1, 2, 3, 0x0504, 0x0706, "ID", 8};
  ASSERT_OK(volume.Call(KoVolAddBootDefaultImage, Marked(temp / "boot.img").c_str(), &boot));
  // With neither text nor length the call has no data, so its record ends the file with no data
  // record after it.
  const koSetComment noComment{sizeof(noComment), KO_COMMENT_APPLICATION};
  ASSERT_OK(volume.Call(KoVolSetFileComment, &noComment));

  // Over a longer file.
  WriteFileBytes(project, RandomBytes(5000));
  EXPECT_EQ(Saved(volume),
            Join({
                DataVolumeStart(),
                CallOf(0x200001, {0, 300}, Words({8, 1, 0, 0, 0, 0})),
                CallOf(0x20000B, {0xFFFFFFFF}, Join({Words({0}), Counted(u""sv), Counted(u"d"sv), Words({0, 0})})),
                CallOf(0x200007, {0xFFFFFFFF},
                       Join({Counted<char>(Marked(temp / "part")), Counted(u"d"sv), Words({0, 2, 0})})),
                CallOf(0x20000D, {}, Join({Words({2}), Counted(u"d"sv), Counted(u"e"sv)})),
                CallOf(0x200003, {},
                       Join({Counted<char>(Marked(temp / "boot.img")), TextBytes("\1\0\1\1\2\3\4\5\6\7"sv),
                             Text("ID"sv, 24), TextBytes("\10")})),
                CallOf(0x20001A, {1000}),
            }));
}

TEST_F(ProjectFile, KeepsTheOptionsOfEveryFamilyOfFormats) {
  const struct {
    koVolOptionsW options;
    // The number of bytes stored. The format is not among them: a volume of tracks stores only the
    // 14 bytes of its catalogue number with the closing zero.
    size_t size;
    size_t lastWordAt;
    // One word read back from the given place pins the layout there. Four flags 1, 0, 1, 1 pack
    // from the lowest bit into 0b1101, and the last bytes of the catalogue number, "931" and its
    // zero, read as 0x313339.
    uint32_t lastWord;
  } cases[] = {
      {{364, KO_FORMAT_SVCD, {.VideoCd = {2, 2, u"ALBUM", u"DISC", 1, 1, "4006381333931", 7}}}, 326, 322, 7},
      {{364, KO_FORMAT_DVD_VIDEO, {.Dvd = {2, 1, u"SET", u"DISC", "", 1, 0, 1, 1}}}, 282, 278, 0b1101},
      {{364, KO_FORMAT_HDDVD_VIDEO_RAW, {.HdDvd = {2, 1, u"SET", u"DISC", 0, 1, 0, 1, 1}}}, 268, 264, 0b11010},
      {{364, KO_FORMAT_DATA_CD, {.Data = {6, 2, 1, u"SET", u"DISC", "", 3}}}, 354, 350, 3},
      {{364, KO_FORMAT_TRACKS, {.Tracks = {"4006381333931"}}}, 14, 10, 0x313339},
      {{364, KO_FORMAT_SESSION, {.Session = {2, 1}}}, 12, 4, 1},
  };
  for (const auto& [options, size, lastWordAt, lastWord] : cases) {
    FieldWriter writer;
    Layout(writer, options);
    // An ASSERT, because the line below follows a pointer into the bytes and relies on their
    // number.
    ASSERT_EQ(writer.bytes().size(), size);
    EXPECT_EQ(LoadAt<Le32>(writer.bytes(), lastWordAt)->value(), lastWord);

    auto read = Sized<koVolOptionsW>();
    // The format is set by hand before reading, since it is not in the bytes and the layout needs
    // it to tell which family of options to fill.
    read.Format = options.Format;
    FieldReader reader(writer.bytes());
    Layout(reader, read);
    FieldWriter again;
    Layout(again, read);
    // Writing what was read has to give the same bytes, and the reader must have come out even
    // with its input.
    EXPECT_TRUE(reader.IsComplete() && EqualBytes(again.bytes(), writer.bytes())) << options.Format;
  }
}

TEST_F(ProjectFile, ADataVolumeReplaysToTheSameImage) {
  const Volume original = DataVolumeWithEveryCall();
  const Volume replayed = Replayed(original);
  ASSERT_OK(original.WriteImage(temp / "original.iso"));
  ASSERT_OK(replayed.WriteImage(temp / "replayed.iso"));
  EXPECT_EQ(replayed.Info("joined").Size, 7048U);
  // Seven entries are left: Grüße, its folder tree with a.txt, docs with b.txt and moved.txt, and
  // joined.
  EXPECT_EQ(replayed.ListTree().size(), 7U);

  // But for the unique prefix of the UDF volume set, which stands in the two primary volume descriptors.
  const ByteVector first = ReadFileBytes(temp / "original.iso");
  const ByteVector second = ReadFileBytes(temp / "replayed.iso");
  // Equal sizes are needed before the loop, which cuts both images at the same places.
  ASSERT_EQ(first.size(), second.size());
  int differentSectors = 0;
  for (size_t at = 0; at < first.size(); at += 2048) {
    // Counts sectors and not bytes, so a prefix that differs in many characters still counts once
    // for each descriptor.
    differentSectors += !EqualBytes(Slice(Bytes(first), at, 2048), Slice(Bytes(second), at, 2048));
  }
  EXPECT_LE(differentSectors, 2);

  char text[8];
  koGetComment comment{sizeof(comment), KO_COMMENT_APPLICATION, text, sizeof(text)};
  ASSERT_OK(replayed.Call(KoVolGetFileComment, &comment));
  // Builds the view from the returned length, as the zero inside the comment would end a plain C
  // string.
  EXPECT_EQ(std::string_view(text, comment.Length), "no\0te"sv);
}

TEST_F(ProjectFile, AnAudioVolumeReplaysToTheSameDisc) {
  // 400 sectors of raw audio at 2352 bytes each, with random content so that a shifted start would
  // show in the comparison.
  const std::string samples = Marked(temp.Write("samples", RandomBytes(400 * 2352)));
  const Volume original(OptionsFor(KO_FORMAT_TRACKS_CD), Volume::kLogging);
  koTrackParam track{.StructLength = sizeof(track),
                     .TrackMode = KO_TRACK_MODE_AUDIO,
                     .Isrc = "DEORV2400001",
                     .PreGapLength = 150,
                     .TrackLength = KO_LENGTH_FROM_FILE};
  // A sector holds 588 frames of 4 bytes, so the track leaves out the first sector and takes the
  // next 350. They end at sector 351 of 400, inside the file.
  track.Source.Audio = {
      .StartFrame = 588, .FrameCount = 350 * 588, .MissingFrames = 20 * 588, .IndexCount = 2, .IndexTable = {100, 200}};
  ASSERT_OK(original.Call(KoVolAddTrack, 1, samples.c_str(), &track));
  // Neither of these may be read beyond its field.
  std::memset(track.Source.Audio.Text, 'x', sizeof(track.Source.Audio.Text));
  track.Source.Audio.IndexCount = 1'000'000;
  ASSERT_OK(original.Call(KoVolAddTrack, 0, samples.c_str(), &track));
  const auto packs = NewStruct<koCdTextPacks>();
  ASSERT_OK(Call(KoCdTextGetFromGroup, TwoLanguageAlbum().get(), packs.get()));
  ASSERT_OK(original.Call(KoVolAddCdTextFromPacks, packs.get()));

  Recorder discs[2];
  for (const Recorder& disc : discs) ASSERT_OK(RecordSessionAtOnce(disc.handle()));
  // The replay is given its device when it is created, so it is written without a Mount. Replayed
  // also saves the original here, before that volume is mounted itself.
  ASSERT_OK(Replayed(original, discs[1].handle()).Write());
  ASSERT_OK(original.Mount(discs[0]));
  ASSERT_OK(original.Write());

  const RecorderFile first(discs[0].path());
  const RecorderFile second(discs[1].path());
  // Guards the loop below, which reads two tracks from each disc.
  ASSERT_EQ(second.tracks.size(), 2U);
  // The disc has to carry exactly the packs that were added, byte for byte, and not merely some
  // CD-Text.
  EXPECT_EQ(second.cdText, ByteVector(packs->Data, packs->Data + packs->nData));
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(second.tracks[i].start, first.tracks[i].start);
    EXPECT_EQ(second.tracks[i].isrc, first.tracks[i].isrc);
    EXPECT_EQ(second.tracks[i].indexPoints, first.tracks[i].indexPoints);
    EXPECT_TRUE(second.Read(second.tracks[i]) == first.Read(first.tracks[i]));
  }
}

TEST_F(ProjectFile, TheMediumDecidesWhetherADataProjectContinuesASession) {
  // The same disc serves both passes. It is blank in the first and holds an open session in the
  // second, and nothing else about the volumes changes but the name of the file.
  Recorder disc;
  for (const char* name : {"first", "second"}) {
    const Volume volume(DataOptions(KO_FS_ISO9660 | KO_FS_JOLIET, KO_FORMAT_DATA_OR_SESSION_CD), Volume::kLogging);
    ASSERT_OK(volume.AddFile(temp / "part", "", name));
    // Saved without a disc mounted, so the project itself cannot know whether there is a session
    // to continue.
    ASSERT_OK(volume.Save(project));
    const Volume replayed = Volume::Replay(project, disc.handle());
    // In the second pass "first" can only come from the session on the disc, because the project
    // names just "second".
    EXPECT_TRUE(replayed.List().contains("first") && replayed.List().contains(name));
    Replayed(replayed, disc.handle());
    // Closes the session and leaves the disc open, which the second pass depends on.
    ASSERT_OK(replayed.Write(KO_CLOSE_SESSION));
  }
  EXPECT_EQ(RecorderFile(disc.path()).tracks.size(), 2U);
}

TEST_F(ProjectFile, AReplayOnADeviceThatCannotBeReadEndsWithItsStatus) {
  const Volume volume(DataOptions(KO_FS_ISO9660, KO_FORMAT_DATA_OR_SESSION), Volume::kLogging);
  ASSERT_OK(volume.Save(project));
  const Recorder disc(KO_MEDIUM_DVD_R);
  ResizeFile(disc.path(), 0x1FFFF);  // without its table of contents
  // Starts as success, so the error checked below must have been set by the call.
  KoResult result = KO_OK;
  EXPECT_EQ(KoVolCreateFromFile(nullptr, &result, Marked(project).c_str(), nullptr, 0, disc.handle()), nullptr);
  EXPECT_EQ(result, KO_ERR_IMAGE_DAMAGED);
}

TEST_F(ProjectFile, NamesWhatIsWrongWithADamagedFile) {
  using enum ResultCode;
  const ByteVector noFile = Join({Words({0}), Counted(""sv)});
  const ByteVector trackHead = Join({Counted("t"sv), Words({1, 0, KO_TRACK_MODE_AUDIO}), ByteVector(36)});
  // Announces 4 bytes of data that are not in it. Alone it fails for the missing data, and
  // followed by a record of another type it fails for that type.
  const ByteVector deleteCall = Record(0x20000C, Words({1, 4}));
  const struct {
    ByteVector tail;
    ResultCode result;
    const char* message;
  } cases[] = {
      {ByteVector(15), BadFile, "Incomplete tag"},
      {ByteVector(16), BadFile, "Illegal tag"},
      {Record(0x20000C, ByteVector(65)), BadFile, "Oversized data record"},
      {Join({TextBytes("MFLP"), Words({0x20000C, 8, 0, 1})}), BadFile, "Incomplete data record"},
      {CallOf(0x200011, {1}), BadFile, "Unsupported request"},
      {CallOf(0x20000C, {1}), BadFile, "Unsupported request"},
      {deleteCall, BadFile, "illegal size"},
      {Join({deleteCall, Record(0x400001, Words({1}))}), BadFile, "illegal type code"},
      {CallOf(0x200000, {0}), BadRequest, "Unsupported volume format"},
      {CallOf(0x200001, {0, 3}), BadRequest, "Unsupported attribute"},
      // Too short, too long, without an end, and counts beyond their room.
      {CallOf(0x200001, {0, KO_ATTR_VOLUME_ID}), BadFile, "illegal size"},
      {CallOf(0x200001, {0, KO_ATTR_JOLIET_RULES}, Words({0, 1, 0})), BadFile, "illegal size"},
      {CallOf(0x200001, {0, KO_ATTR_VOLUME_ID}, ByteVector(66, 'A')), BadFile, "illegal size"},
      {CallOf(0x200001, {0, KO_ATTR_PLV_TEXT}, TextBytes("text")), BadFile, "illegal size"},
      {CallOf(0x20000C, {}, Join({Words({1}), Counted<char16_t>(std::u16string(1025, 'a'))})), BadFile, "illegal size"},
      {CallOf(0x200004, {0}, Join({trackHead, Counted<char>(std::string(64, 'a')), ByteVector(32)})), BadFile,
       "illegal size"},
      {CallOf(0x200004, {0}, Join({trackHead, Counted(""sv), ByteVector(28), Words({99}), ByteVector(400)})), BadFile,
       "illegal size"},
      {CallOf(0x200014, {1, 0x7FFFFFFF}, noFile), BadFile, "illegal size"},
      {CallOf(0x200013, {1}, ByteVector(5)), BadFile, "illegal size"},
      // Values that a host could not pass.
      {CallOf(0x20000C, {}, Join({Words({0}), Counted(u"a"sv)})), BadFile, "Illegal value"},
      {CallOf(0x20000B, {0}, Join({Words({0, 0}), Counted(u"a"sv), Words({3, 0})})), BadFile, "Action"},
      {CallOf(0x200007, {0}, Words({0, 0, 0, 0, 0})), BadFile, "Illegal value"},
      {CallOf(0x200001, {0, KO_ATTR_FILE_TIMES}, Words({4, 0, 0})), BadFile, "koFileTimes::Mode"},
      {CallOf(0x200001, {0, KO_ATTR_UDF_RULES}, Words({4000, 0, 0, 0, 0, 0})), BadFile, "koUdfRules::StructLength"},
      {CallOf(0x200001, {1, KO_ATTR_JOLIET_RULES}, Words({0, 1})), BadFile, "TitleNo"},
      // Sound calls, which reach the format.
      {CallOf(0x200012, {1}, Join({Words({0}), Text("a"sv, 2)})), BadRequest, "KoVolMenuAddFile not allowed"},
      {CallOf(0x200013, {1}, Words({1, 2})), BadRequest, "KoVolTitleDefineEntries not allowed"},
      {CallOf(0x200015, {1, 2}, Join({noFile, noFile})), BadRequest, "KoVolTitleReplaceFileSet not allowed"},
      {CallOf(0x200016, {1, 0}), BadRequest, "KoVolTitleDeleteFileSet not allowed"},
  };
  for (const auto& [tail, result, message] : cases) {
    // Each tail stands behind a sound start, so the replay gets past the volume's creation and the
    // fault it meets is the one in the tail.
    EXPECT_EQ(TryReplay(Join({DataVolumeStart(), tail})), result) << message;
    EXPECT_TRUE(log.Contains(message));
  }

  ByteVector otherText = Header();
  // Byte 40 lies past the 16 bytes of the tag and the 4 of the number, within the header's text,
  // so a single changed bit there has to be noticed.
  otherText[40] ^= 1;
  EXPECT_EQ(TryReplay(otherText), BadFile);
  EXPECT_TRUE(log.Contains("File is not a valid project file"));
  EXPECT_EQ(TryReplay(Join({Header(), CallOf(0x20001A, {0})})), BadHandle) << "a call before the creation";
  // A header without calls replays well but creates no volume, so a call on the result gives
  // BadHandle. The next line replays the file that this one leaves on disk.
  ASSERT_OK(TryReplay(Header()));
  EXPECT_EQ(Volume::Replay(project).Call(KoVolUnmountDev), BadHandle);
}

TEST_F(ProjectFile, ACutFileIsRefusedUnlessItEndsBetweenTwoCalls) {
  const ByteVector whole = Saved(DataVolumeWithEveryCall());
  // Stops short of the whole length, so every attempt really is cut.
  for (size_t size = 0; size < whole.size(); ++size) {
    const Bytes rest = Bytes(whole).subspan(size);
    // A cut is sound only where the record of a new call would begin. A record of type 0x400000
    // belongs to the call before it, so a cut ahead of that loses the call's data. Cut at 80
    // bytes, the file is just its header and is accepted.
    const bool betweenCalls = size != 0 && StartsWith(rest, "MFLP") && LoadAt<Le32>(rest, 4)->value() != 0x400000;
    if (!betweenCalls && size % 7 != 0) continue;  // over the records, that meets every byte of a tag
    ASSERT_EQ(TryReplay(Bytes(whole).first(size)), betweenCalls ? ResultCode::Ok : ResultCode::BadFile) << size;
  }
}

TEST_F(ProjectFile, MutatedNumbersGiveOnlyResultCodes) {
  const ByteVector whole = Saved(DataVolumeWithEveryCall());
  // Moves by single bytes, because texts of odd length shift the numbers behind them off any
  // four-byte boundary.
  for (size_t at = 0; at + 4 <= whole.size(); ++at) {
    const uint32_t number = *LoadAt<Le32>(whole, at);
    if (number == 0 || number > 0xFFFF || whole[at] == 0) continue;  // no length, count or limit
    // Zero, one too many and the largest value try the lower limit, a slight overrun and an
    // enormous count. Adding one cannot overflow, as numbers above 0xFFFF were skipped.
    for (const uint32_t mutated : {0U, number + 1, UINT32_MAX}) {
      ByteVector damaged = whole;
      StoreAt(damaged, at, Le32(mutated));
      // NoMemory would mean that a damaged number had been used as the size of an allocation
      // before it was compared with the data at hand. Any other result is accepted, success
      // included.
      EXPECT_NE(TryReplay(damaged), ResultCode::NoMemory) << at;
    }
  }
}

TEST_F(ProjectFile, AFailedSaveLeavesAnExistingFileAloneAndNoTemporaryFileStays) {
  const TempDir scratch;
  {
    const Volume volume(DataOptions(), Volume::kLogging, scratch.path());
    temp.Write("disc.project", "precious");
    // This volume was created without logging, so it has no calls to save and is refused.
    EXPECT_EQ(Volume(DataOptions()).Save(project), ResultCode::BadRequest);
    const std::vector<std::string> before = temp.List();
    // The target is a folder here, and in the next line a path that leads through a file. Neither
    // can be written.
    EXPECT_NE(volume.Save(temp / "tree"), ResultCode::Ok);
    EXPECT_NE(volume.Save(project + "/below"), ResultCode::Ok);
    // The same listing as before the attempts shows that no half-written file was left beside the
    // target either.
    EXPECT_EQ(temp.List(), before);
    EXPECT_EQ(ReadFileText(project), "precious");
    // The failures leave the volume usable: the next save replaces the old file, with just the
    // header and the creation, as no other call was made.
    EXPECT_EQ(Saved(volume), DataVolumeStart());
  }
  EXPECT_TRUE(scratch.List().empty());
}

}  // namespace
}  // namespace ko::test
