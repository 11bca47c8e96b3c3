// What session import and direct recording refuse, and what they keep from harm.
#include "support/sessions.h"

#include "base/crc16.h"
#include "base/endian.h"
#include "base/sector.h"
#include "filesys/iso/structures.h"
#include "filesys/udf/descriptors.h"
#include "support/message_log.h"
#include "support/recorder_file.h"

namespace ko::test {
namespace {

using enum ResultCode;

constexpr uint32_t kCapacity = 8192;

// Changes bytes of the first track behind the recorder's back. The file must be closed while it is
// patched and reopened so that the new contents are seen. A volume that has the disc mounted has
// to release it first.
void PatchDisc(Recorder& recorder, uint64_t offset, Bytes bytes) {
  recorder.Close();
  PatchFile(recorder.path(), RecorderFile(recorder.path()).tracks[0].fileOffset + offset, bytes);
  ASSERT_EQ(recorder.Reopen(), KO_OK);
}

TEST(SessionImport, RefusesHostileDirectoriesAndLeavesNoFileSystem) {
  // ECMA-119 9.1, counted back from the identifier.
  constexpr size_t kExtent = 31;
  constexpr size_t kLength = 23;
  Recorder recorder(KO_MEDIUM_DVD_PLUS_R, kCapacity);
  const SourceTree tree = SourceTree().AddFile("DIRA/FILEA", 10).AddFile("DIRA/FILEB", 10).AddDirectory("DIRB/DIRC");
  ASSERT_OK(RecordFirstSession(recorder, DataOptions(KO_FS_ISO9660), tree));
  const ByteVector disc = recorder.ReadSectors(0, recorder.Medium().tracks[1].length);
  // Searches from the end, so that the last occurrence of the name is taken; the path tables,
  // which also hold directory names, must not be hit.
  const auto fieldOf = [&](std::string_view name, size_t back) { return AsText(disc).rfind(name) - back; };
  const auto extentOf = [&](std::string_view name) { return *LoadAt<Both32>(disc, fieldOf(name, kExtent)); };
  const Both32 longest = UINT32_MAX;

  // DIRB is pointed at the extent of DIRA, then DIRC at its own parent DIRB, which would make a
  // loop. FILEA then gets a length and an extent far beyond the disc, and last the extent of
  // FILEB, so that two files claim the same data.
  const struct {
    size_t field;
    Both32 value;
    ResultCode result;
  } cases[] = {{fieldOf("DIRB", kExtent), extentOf("DIRA"), BadStructure},
               {fieldOf("DIRC", kExtent), extentOf("DIRB"), BadStructure},
               {fieldOf("FILEA", kLength), longest, BadStructure},
               {fieldOf("FILEA", kExtent), longest, BadStructure},
               {fieldOf("FILEA", kExtent), extentOf("FILEB"), ObjectExists}};
  for (const auto& [field, value, result] : cases) {
    PatchDisc(recorder, field, AsBytes(value));
    {
      const Volume volume(OptionsFor(KO_FORMAT_SESSION));
      ASSERT_OK(volume.Mount(recorder));
      EXPECT_EQ(volume.AddSession(), result) << field;
      // The failed import must leave nothing that could be written as a new session.
      EXPECT_EQ(volume.Write(), BadRequest);
    }
    // The genuine bytes go back so that each case has a single fault. The volume above has ended
    // by now, and with it its hold on the recorder.
    PatchDisc(recorder, field, Bytes(disc).subspan(field, sizeof(value)));
  }
  // The repaired disc can be continued again. The helper has already added the session, and a
  // second time is refused.
  EXPECT_EQ(ContinueSession(recorder).AddSession(), BadRequest);

  // A file of several extents is sound, but this library does not continue such a session.
  constexpr size_t kFlags = 8;
  const MessageLog log;
  PatchDisc(recorder, fieldOf("FILEA", kFlags), AsBytes(IsoFileFlags::MultiExtent));
  const Volume volume(OptionsFor(KO_FORMAT_SESSION));
  ASSERT_OK(volume.Mount(recorder));
  EXPECT_EQ(volume.AddSession(), BadStructure);
  EXPECT_TRUE(log.Contains("Session with a file of several extents cannot be continued"));
}

TEST(SessionImport, EndsAUdfDirectoryOnlyWhereNothingButZerosFollow) {
  Recorder recorder(KO_MEDIUM_DVD_PLUS_R, kCapacity);
  SourceTree tree;
  for (int i = 0; i < 60; ++i) tree.AddFile(Format("file%02d", i), 10);
  ASSERT_OK(RecordFirstSession(recorder, DataOptions(KO_FS_UDF), tree));
  const ByteVector disc = recorder.ReadSectors(0, recorder.Medium().tracks[1].length);
  // OSTA CS0 marks 8-bit identifiers with 8; ours have no implementation use before them.
  const auto tagOf = [&](std::string_view name) {
    // Steps back from the identifier over the fixed part of the descriptor to its tag, which comes
    // first.
    return AsText(disc).find("\x08" + std::string(name)) - sizeof(FileIdentifierDescriptor);
  };
  const ByteVector zeros(sizeof(TAG));

  // The directory's last descriptor, and with it all that follows, is zeroed: that is its end.
  const size_t last = tagOf("file59");
  // The length 7 is the marker byte plus the six characters of "file59". With this descriptor
  // gone, 59 of the 60 files remain.
  PatchDisc(recorder, last, ByteVector(FileIdentifierDescriptor::LengthWith(7)));
  EXPECT_EQ(ContinueSession(recorder).ListTree().size(), 59U);
  PatchDisc(recorder, last, Bytes(disc).subspan(last, FileIdentifierDescriptor::LengthWith(7)));

  const size_t second = tagOf("file01");
  // Here just the tag is zeroed. The rest of the descriptor and the files after it are still
  // there, so this is damage and not the end of the directory.
  PatchDisc(recorder, second, zeros);
  const MessageLog log;
  const Volume volume(OptionsFor(KO_FORMAT_SESSION));
  ASSERT_OK(volume.Mount(recorder));
  EXPECT_EQ(volume.AddSession(), BadStructure);
  EXPECT_TRUE(log.Contains("File Identifier Descriptor missing in directory \"\\\" of UDF volume"));
}

TEST(SessionImport, ExtendsAVideoDiscInPlaceOnlyWhenTold) {
  const Recorder recorder(KO_MEDIUM_DVD_PLUS_RW, kCapacity);
  ASSERT_OK(RecordFirstSession(recorder, DataOptions(), SourceTree().AddDirectory("VIDEO_TS")));
  // The disc is not written to, so both rounds see the same one; the option alone makes the
  // difference.
  for (const bool extend : {false, true}) {
    koVolOptions options = OptionsFor(KO_FORMAT_SESSION);
    options.For.Session.ExtendAvSession = extend;
    const Volume volume(options);
    ASSERT_OK(volume.Mount(recorder));
    EXPECT_EQ(volume.AddSession(), extend ? Ok : UnsupportedMedium);
  }
}

// The rules come before the session, hold for each time it is added again after a new mount, and leave alone a file
// system that the disc lacks.
TEST(SessionImport, ReadsTheSessionByTheRulesSetBeforeIt) {
  const Recorder recorder(KO_MEDIUM_DVD_PLUS_R, kCapacity);
  // With the root as level 1, G is level 8, the limit of ISO 9660, and H would be level 9. K ends
  // up on level 12, within the 16 allowed here.
  const koIso9660Rules deep{.StructLength = sizeof(deep), .Level = KO_ISO_LEVEL_2, .MaxDepth = 16};
  // The disc is recorded without Joliet, so these rules have nothing to act on; the empty log at
  // the end shows that they cause no message either.
  const koJolietRules joliet{.StructLength = sizeof(joliet), .Flags = KO_RULE_REPLACE};
  {
    const TempDir sources;
    const Volume first(DataOptions(KO_FS_ISO9660 | KO_FS_UDF));
    // The rules have to be in place before the tree is added, or it would be refused as too deep.
    ASSERT_OK(first.SetAttribute(KO_ATTR_ISO9660_RULES, &deep));
    ASSERT_OK(AddTree(first, SourceTree().AddFile("A/B/C/D/E/F/G/H/I/J/K/FILE", 10), sources));
    ASSERT_OK(first.Mount(recorder));
    ASSERT_OK(first.Write(KO_CLOSE_SESSION));
  }
  {
    const MessageLog log;
    const Volume plain(OptionsFor(KO_FORMAT_SESSION));
    ASSERT_OK(plain.Mount(recorder));
    EXPECT_EQ(plain.AddSession(), TooDeep);
    EXPECT_TRUE(log.Contains("\"\\A\\B\\C\\D\\E\\F\\G\\H\" would be nested more deeply")) << log.text();
  }
  const MessageLog log;
  const Volume volume(OptionsFor(KO_FORMAT_SESSION));
  ASSERT_OK(volume.SetAttribute(KO_ATTR_ISO9660_RULES, &deep));
  ASSERT_OK(volume.SetAttribute(KO_ATTR_JOLIET_RULES, &joliet));
  // The rules are set once, outside the loop. The second round shows that unmounting does not drop
  // them.
  for (int mount = 0; mount < 2; ++mount) {
    ASSERT_OK(volume.Mount(recorder));
    ASSERT_OK(volume.AddSession());
    EXPECT_EQ(volume.Info("A\\B\\C\\D\\E\\F\\G\\H\\I\\J\\K\\FILE").Size, 10u);
    ASSERT_OK(volume.Call(KoVolUnmountDev));
  }
  EXPECT_TRUE(log.empty()) << log.text();
}

class DirectlyRecordedFile : public testing::Test {
 protected:
  void SetUp() override { ASSERT_OK(volume_.Mount(recorder_)); }
  // Passes no structure to fill in, because the tests that call this care just about the result:
  // whether a section is found.
  ResultCode Retrieve() const { return volume_.Call(KoVolDirectRecRetrieveFile, nullptr); }

  Recorder recorder_{KO_MEDIUM_DVD_PLUS_RW, kCapacity};
  const Volume volume_{DataOptions()};
  const ByteVector data_ = RandomBytes(20 * kDataSectorSize);
  const koDirectRecParam param_ = DataFileParam();
};

TEST_F(DirectlyRecordedFile, LocksTheVolumeWhileItIsRecorded) {
  // From here until KoVolDirectRecEnd the volume is locked. The same CreateDir that is refused in
  // between succeeds afterwards, so ending the recording is what releases it.
  KoRecHandle* const recording = volume_.Get(KoVolDirectRecBegin, &param_);
  const MessageLog log;
  EXPECT_EQ(volume_.Call(KoVolDirectRecBegin, &param_), Busy);
  EXPECT_EQ(volume_.Write(), Busy);
  EXPECT_EQ(volume_.CreateDir("new"), Busy);
  EXPECT_EQ(volume_.Call(KoVolUnmountDev), Busy);
  EXPECT_TRUE(log.Contains("Volume is in direct recording mode"));
  EXPECT_OK(Call(KoVolDirectRecEnd, recording));
  EXPECT_OK(volume_.CreateDir("new"));
}

TEST_F(DirectlyRecordedFile, TakesWhatFitsBetweenItsReserves) {
  auto info = Sized<koDirectRecInfo>();
  ASSERT_OK(volume_.Call(KoVolDirectRecCheck, &param_, &info));
  // Reserves that can never fit are refused before anything is recorded, which is why no section
  // is found afterwards.
  EXPECT_EQ(RecordSection(volume_, data_, DataFileParam(UINT64_MAX)), NoSpace);
  EXPECT_EQ(RecordSection(volume_, data_, DataFileParam(0, UINT64_MAX)), NoSpace);
  EXPECT_EQ(Retrieve(), ObjectNotFound);

  // A head reserve of 1 byte takes a whole packet of 16 sectors, and the tail takes all but 32 of
  // the free ones. That leaves 16 sectors for 20 sectors of data, so the recording stops full with
  // 16 recorded.
  const uint64_t tail = uint64_t{info.FreeSectors - 32} * kDataSectorSize;
  EXPECT_EQ(RecordSection(volume_, data_, DataFileParam(1, tail)), NoSpace);
  EXPECT_EQ(RetrieveSection(volume_).FileStart, info.FileStart + 16);
  EXPECT_EQ(RetrieveSection(volume_).RecordedSectors, 16U);
}

TEST_F(DirectlyRecordedFile, HasFiftySectionsAtMost) {
  const Bytes sector = Bytes(data_).first(kDataSectorSize);
  for (int section = 1; section <= 50; ++section) ASSERT_OK(RecordSection(volume_, sector));
  EXPECT_EQ(RecordSection(volume_, sector), BadRequest);
  // Sections count from 0, so 49 is the fiftieth; its data must have survived the refused one.
  EXPECT_TRUE(EqualBytes(recorder_.ReadSectors(RetrieveSection(volume_, 49).FileStart), sector));
}

TEST_F(DirectlyRecordedFile, IsWrittenOverOnlyWhenDeleted) {
  ASSERT_OK(RecordSection(volume_, data_));
  ASSERT_OK(volume_.CreateDir("taken"));
  EXPECT_EQ(AddRecordedFile(volume_, "taken"), ObjectExists);
  // With KO_ACTION_KEEP the clash counts as success and the recorded file is not entered. That is
  // why the write below is still refused.
  EXPECT_OK(AddRecordedFile(volume_, "taken", 0, KO_ACTION_KEEP));
  EXPECT_EQ(AddRecordedFile(volume_, "file", data_.size() + 1), BadParameter);
  EXPECT_EQ(volume_.Write(), BadRequest);

  ASSERT_OK(AddRecordedFile(volume_, "file"));
  // The recording cannot be deleted while a file of the volume uses it. The order is therefore to
  // delete the file first and the recording second; after the first step alone, writing is still
  // refused.
  EXPECT_EQ(volume_.Call(KoVolDirectRecDeleteFile), BadRequest);
  ASSERT_OK(volume_.Call(KoVolDeleteFile, "file"));
  EXPECT_EQ(volume_.Write(), BadRequest);
  ASSERT_OK(volume_.Call(KoVolDirectRecDeleteFile));
  ASSERT_OK(volume_.Write());
  // Mounted anew to show that the deletion also holds on the medium and not just in the volume's
  // memory.
  ASSERT_OK(volume_.Mount(recorder_));
  EXPECT_EQ(Retrieve(), ObjectNotFound);
}

TEST_F(DirectlyRecordedFile, IsNotBelievedWhenItsBlockContradictsTheMedium) {
  ASSERT_OK(RecordSection(volume_, data_));
  constexpr uint32_t kBlockSector = 240;
  constexpr size_t kCrcOffset = 254;
  const ByteVector genuine = recorder_.ReadSectors(kBlockSector);
  const struct {
    size_t offset;
    uint32_t value;
    ResultCode result;
  } cases[] = {{200, 19, Ok},  // a shorter section: the forging itself works
               {0, 3, ObjectNotFound},
               {132, 0, ObjectNotFound},
               {192, 0, ObjectNotFound},
               {192, 512, ObjectNotFound},
               {196, kBlockSector, ObjectNotFound},
               {196, UINT32_MAX, ObjectNotFound},
               {200, UINT32_MAX, ObjectNotFound},
               {204, kCapacity, ObjectNotFound}};
  for (const auto& [offset, value, result] : cases) {
    ByteVector block = genuine;
    // The checksum is made to match the forged value. Otherwise the block would be refused for its
    // checksum, and the contradiction with the medium would go untested.
    StoreAt(block, offset, Le32{value});
    StoreAt(block, kCrcOffset, Le16{Crc16(Bytes(block).first(kCrcOffset))});
    // The disc must be released before it is patched, and it is the Mount below that makes the
    // volume read the block again.
    ASSERT_OK(volume_.Call(KoVolUnmountDev));
    PatchDisc(recorder_, kBlockSector * kDataSectorSize, block);
    ASSERT_OK(volume_.Mount(recorder_));
    EXPECT_EQ(Retrieve(), result) << offset;
  }
}

TEST(DirectRecordingInALaterSession, IsOfferedNoMoreThanTheRestOfTheDisc) {
  const Recorder recorder(KO_MEDIUM_DVD_PLUS_R, kCapacity);
  ASSERT_OK(RecordFirstSession(recorder, DataOptions(), SourceTree().AddFile("old", 5000)));
  const Volume volume = ContinueSession(recorder);
  // The data alone is as large as the whole disc, and the first session has already taken a part,
  // so it cannot fit.
  ASSERT_EQ(RecordSection(volume, ByteVector(kCapacity * kDataSectorSize, 1)), NoSpace);
  EXPECT_FALSE(RetrieveSection(volume).Dirty);
  // A DVD+R is written once, so what was recorded cannot be taken back.
  EXPECT_EQ(volume.Call(KoVolDirectRecDeleteFile), MediumState);
}

}  // namespace
}  // namespace ko::test
