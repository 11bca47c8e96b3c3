// What lies on a medium: the recorder's file, and in it the file systems and the direct-recording block.
#include <ctime>

#include "base/crc16.h"
#include "base/sector.h"
#include "device/recorder/image_format.h"
#include "filesys/iso/structures.h"
#include "filesys/iso/time_stamp.h"
#include "filesys/udf/descriptors.h"
#include "filesys/udf/primitives.h"
#include "filesys/udf/timestamp.h"
#include "fuzz/samples.h"
#include "platform/os.h"
#include "support/mpeg_streams.h"
#include "support/recording.h"
#include "support/run_tool.h"
#include "support/source_tree.h"

namespace ko::test {
namespace {

constexpr uint32_t kCapacity = 1280;
constexpr uint32_t kFirstTrackOffset = kCdExtOffset;  // of a medium that is no CD

void RepairSeal(MutableBytes block) {
  if (block.size() < sizeof(BlockSeal) || block[0] == 0) return;
  StoreAt(block, offsetof(BlockSeal, digest), Md5Buffer(block.subspan(sizeof(BlockSeal))));
}

void RepairTag(MutableBytes descriptor) {
  std::optional<TAG> tag = LoadAt<TAG>(descriptor);
  // Other bytes may look like a tag, but only a tag that has a CRC to make is taken for one.
  if (!tag || !tag->HasKnownVersion() || tag->identifier == 0 || tag->id() > TagId::ExtendedFileEntry ||
      tag->crcLength == 0) {
    return;
  }
  tag->crc = Crc16(Slice(descriptor, sizeof(TAG), tag->crcLength));
  tag->checksum = 0;
  uint8_t sum = 0;
  for (const uint8_t byte : AsBytes(*tag)) sum += byte;
  tag->checksum = sum;
  StoreAt(descriptor, 0, *tag);
}

void RepairDirectRecordingBlock(MutableBytes block) {
  constexpr size_t kFirstVersionSize = 256;
  if (!StartsWith(Slice(block, sizeof(Le32)), "Orvel Direct")) return;
  const size_t end = (block[0] == 1 ? kFirstVersionSize : kDataSectorSize) - sizeof(Le16);
  StoreAt(block, end, Le16(Crc16(Slice(block, 0, end))));
}

std::string WriteMedium(const Input& input) {
  ByteVector contents = SparseContents(input);
  const MutableBytes file = contents;
  // Backwards, as one descriptor may lie inside another.
  for (auto piece = input.pieces.rbegin(); piece != input.pieces.rend(); ++piece) {
    if (piece->key < kFirstTrackOffset) continue;
    for (size_t word = piece->bytes.size() / sizeof(Le32); word-- > 0;) {
      RepairTag(Slice(file, piece->key + word * sizeof(Le32)));
    }
    RepairDirectRecordingBlock(Slice(file, piece->key));
  }
  for (const uint64_t offset : kTocOffsets) RepairSeal(Slice(file, offset, sizeof(TocBlock)));
  if (StartsWith(Slice(file, kCdExtOffset), kCdExtSignature)) RepairSeal(Slice(file, kCdExtOffset, sizeof(CdExtBlock)));

  return WriteSparseFile("medium.img", file);
}

void AddSectionDirectly(const Volume& volume) {
  const koDirectRecParam param{sizeof(param), KO_FILE_DATA};
  KoResult result;
  KoRecHandle* recording = KoVolDirectRecBegin(nullptr, &result, volume.handle(), &param);
  if (recording == nullptr) return;
  Ignore(Call(KoVolTitleDirectRecWrite, recording, ByteVector(4 * KO_COPY_DESCRIPTOR_SIZE).data(), 20));
  Ignore(Call(KoVolDirectRecEnd, recording));
}

void CompleteDirectRecording(KoDevHandle* device) {
  const Volume volume(DataOptions());
  if (Failed(volume.Call(KoVolMountDev, device))) return;
  auto info = Sized<koDirectRecInfo>();
  if (!Failed(volume.Call(KoVolDirectRecRetrieveFile, &info))) {
    if (info.Dirty != 0) Ignore(volume.Call(KoVolDirectRecRecoverFile, info.RecordedSectors));
    if (info.FreeSectors % 2 != 0) AddSectionDirectly(volume);
    const koAddObject object{.StructLength = sizeof(object), .pName = "RECORDED"};
    Ignore(volume.Call(KoVolAddDirectRecFileSub, &object, nullptr));
  }
  Ignore(volume.Write());
}

// The space that a volume would have on the disc when it is formatted first, with and without a BD's spare areas.
void AskForFormattedSpace(KoDevHandle* device) {
  for (const uint32_t withoutSpareAreas : {0, 1}) {
    const koSpeedAndMode mode{
        .StructLength = sizeof(mode), .WriteOption2 = 1, .FormatDisc = 1, .WriteOption7 = withoutSpareAreas};
    auto space = Sized<koSpaceAndTimeInfo>();
    const Volume volume(DataOptions());
    if (Failed(Call(KoDevSetSpeedAndMode, device, &mode)) || Failed(volume.Call(KoVolMountDev, device))) continue;
    Ignore(volume.Call(KoVolGetSpaceAndTimeInfo, &space));
  }
  const koSpeedAndMode plain{.StructLength = sizeof(plain), .WriteOption2 = 1};
  Ignore(Call(KoDevSetSpeedAndMode, device, &plain));
}

void DescribeAndRecord(KoDevHandle* device) {
  Describe(device);
  AskForSpecialInfo(device);
  ReadTracks(device);
  PlayAndCheck(device);
  AskForFormattedSpace(device);
  ContinueSession(device);
  CompleteDirectRecording(device);
  Ignore(Call(KoDevFinalise, device, KO_CLOSE_DISC));
}

// Opens the DVD-Video on the disc for editing, reads a sector directly, deletes a title set and records the rest anew.
void EditVideo(KoDevHandle* device) {
  const Volume editor(OptionsFor(KO_FORMAT_DVD_VIDEO_EDIT));
  if (Failed(editor.Call(KoVolMountDev, device))) return;
  KoResult result;
  if (KoAccHandle* access = KoVolBeginDirectAccess(nullptr, &result, editor.handle())) {
    ByteVector sector(kDataSectorSize);
    Ignore(Call(KoVolDirectAccessRead, access, kIsoSystemAreaSectors, sector.data(), 1));
    Ignore(Call(KoVolEndDirectAccess, access));
  }
  Ignore(editor.Call(KoVolTitleDeleteFileSet, 2));
  Ignore(editor.AddFile(SampleTree() + "/a.txt"));
  Ignore(editor.Write());
}

template <void (*kUse)(KoDevHandle*)>
void Run(const Input& input) {
  KoResult result;
  const HostHandle<KoDevHandle, KoDevClose> device(KoDevOpenImage(nullptr, &result, WriteMedium(input).c_str()));
  if (result == KO_OK) kUse(device.handle());
}

// With only the first copy of the table of contents, so that the second does not make up for its damage.
Input SeedOf(const Recorder& recorder, uint32_t fixedBelow = kFirstTrackOffset) {
  ByteVector file = ReadFileBytes(recorder.path());
  FillBytes(Slice(MutableBytes(file), 0, kTocTextSize));
  FillBytes(Slice(MutableBytes(file), kTocOffsets[1], kTocSlotSize));
  return SparseInput(file, fixedBelow);
}

Input SeedOf(const Volume& volume, uint32_t medium) {
  const Recorder recorder(medium, kCapacity);
  EXPECT_OK(volume.Mount(recorder));
  EXPECT_OK(volume.Write(KO_CLOSE_SESSION));
  return SeedOf(recorder);
}

// genisoimage dates the volume and each record (ECMA-119 8.4.26.1, 9.1.5, Rock Ridge's time stamps, which take the same
// form, and ECMA-167 1/7.3) at the hour it runs or at the hour its files were written, and makes the unique part of a
// UDF volume set's identifier (UDF 2.60 2.2.2.5) from the time: those dates take the still clock's and the identifier
// a fixed one, so that the seeds are the same in every run. A date in the files' own bytes stays. Parsing clamps parts
// out of range, so that other bytes, a tag's checksum and CRC among them, may read as a date of today: only a field
// that its date stores back unchanged is taken for one.
void StillDates(MutableBytes image) {
  constexpr int64_t kWindow = 24 * 60 * 60 * kTicksPerSecond;
  constexpr size_t kUniquePart = 16;
  const FileTime now = kUnixEpoch + std::time(nullptr) * kTicksPerSecond;
  const auto recent = [&](FileTime time, const auto& field, const auto& storedBack) {
    return time != kNoFileTime && time + kWindow >= now && time <= now + kWindow &&
           EqualBytes(AsBytes(field), AsBytes(storedBack));
  };
  const auto recentLong = [&](const IsoLongTime& date) {
    const IsoTimeStamp stamp = IsoTimeStamp::ParseLong(date);
    return recent(stamp.time(), date, stamp.StoreLong());
  };
  const auto recentShort = [&](const IsoShortTime& date) {
    const IsoTimeStamp stamp = IsoTimeStamp::ParseShort(date);
    return recent(stamp.time(), date, stamp.StoreShort());
  };
  const auto recentUdf = [&](const TimestampField& date) {
    const TIMESTAMP stamp = TIMESTAMP::Read(date);
    return recent(stamp.time(), date, stamp.Store());
  };
  const FileTime still = CsGetSystemTimeAsFileTime();
  for (size_t at = 0; at + sizeof(IsoShortTime) <= image.size(); ++at) {
    const MutableBytes field = image.subspan(at);
    if (const auto date = LoadAt<IsoLongTime>(field); date && recentLong(*date)) {
      StoreAt(field, 0, IsoTimeStamp(still, 0).StoreLong());
    } else if (const auto stamp = LoadAt<TimestampField>(field); stamp && recentUdf(*stamp)) {
      StoreAt(field, 0, TIMESTAMP(still, 0).Store());
    } else if (recentShort(*LoadAt<IsoShortTime>(field))) {
      StoreAt(field, 0, IsoTimeStamp(still, 0).StoreShort());
    }
  }
  for (size_t at = 0; at < image.size(); at += kDataSectorSize) {
    const MutableBytes sector = Slice(image, at, kDataSectorSize);
    if (const auto tag = LoadAt<TAG>(sector); tag && tag->id() == TagId::PrimaryVolume) {
      constexpr size_t kFirstCharacter = offsetof(UdfPrimaryVolumeDescriptor, volumeSetId) + 1;
      FillBytes(Slice(sector, kFirstCharacter, kUniquePart), '0');
    }
    RepairTag(sector);
  }
}

Input SeedOfGenisoimage(const std::vector<std::string>& options, const std::string& tree = SampleTree()) {
  const std::string image = Scratch() / "other.iso";
  std::vector<std::string> command = {"genisoimage", "-quiet", "-no-pad", "-o", image};
  command.insert(command.end(), options.begin(), options.end());
  command.push_back(tree);
  RunTool(command);
  ByteVector made = ReadFileBytes(image);
  StillDates(made);
  const Recorder recorder(KO_MEDIUM_DVD_PLUS_R, kCapacity);
  EXPECT_OK(RecordTrack(recorder.device(), SectorMode::Block2048, made));
  return SeedOf(recorder);
}

Volume OddVolume(uint32_t fileSystems) {
  Volume volume(DataOptions(fileSystems));
  EXPECT_OK(volume.AddContents(OddTree()));
  return volume;
}

// Names of every length that ISO 9660 takes in one directory, at its level 4 and in Joliet's long form.
const std::string& NamesOfEveryLength() {
  static const std::string path = [] {
    constexpr size_t kLongestName = 103;
    SourceTree tree;
    for (size_t length = 1; length <= kLongestName; ++length) tree.AddFile("names/" + std::string(length, 'n'), 0);
    tree.WriteTo(Scratch() / "names");
    return Scratch() / "names";
  }();
  return path;
}

Inputs IsoSeeds() {
  return {SeedOf(SampleVolume(KO_FS_ISO9660), KO_MEDIUM_DVD_PLUS_RW),
          SeedOf(SampleVolume(KO_FS_ISO9660 | KO_FS_JOLIET), KO_MEDIUM_DVD_PLUS_R),
          SeedOfGenisoimage({"-JR"}),
          SeedOf(OddVolume(KO_FS_ISO9660), KO_MEDIUM_DVD_PLUS_R),
          SeedOf(OddVolume(KO_FS_ISO9660 | KO_FS_JOLIET), KO_MEDIUM_DVD_PLUS_RW),
          SeedOfGenisoimage({"-JR"}, OddTree()),
          SeedOfGenisoimage({"-iso-level", "4"}, NamesOfEveryLength()),
          SeedOfGenisoimage({"-J", "-joliet-long"}, NamesOfEveryLength())};
}

Inputs UdfSeeds() {
  Inputs seeds = {SeedOfGenisoimage({"-udf"}), SeedOf(SampleVolume(), KO_MEDIUM_DVD_PLUS_R),
                  SeedOfGenisoimage({"-udf"}, OddTree()), SeedOf(OddVolume(KO_FS_UDF), KO_MEDIUM_DVD_PLUS_R)};
  for (const uint32_t revision : {KO_UDF_1_02, KO_UDF_2_01, KO_UDF_2_50}) {
    const Volume volume(DataOptions(KO_FS_UDF));
    const koUdfRules rules{sizeof(rules), KO_RULE_REPLACE, revision};
    EXPECT_OK(volume.SetAttribute(KO_ATTR_UDF_RULES, &rules));
    EXPECT_OK(volume.AddContents(SampleTree()));
    seeds.push_back(SeedOf(volume, revision == KO_UDF_2_01 ? KO_MEDIUM_DVD_PLUS_RW : KO_MEDIUM_DVD_PLUS_R));
  }
  return seeds;
}

Inputs RecorderSeeds() {
  Inputs seeds;
  for (const uint32_t medium : {KO_MEDIUM_CD_R, KO_MEDIUM_CD_RW, KO_MEDIUM_DVD_R, KO_MEDIUM_DVD_PLUS_R,
                                KO_MEDIUM_DVD_PLUS_RW, KO_MEDIUM_BD_R, KO_MEDIUM_BD_RE, KO_MEDIUM_DVD_PLUS_R_DL}) {
    const Recorder recorder(medium, medium == KO_MEDIUM_CD_R ? KO_IMAGE_DEFAULT : kCapacity);
    seeds.push_back(SeedOf(recorder, 0));
    EXPECT_OK(RecordSampleData(recorder.handle(), KO_FS_ISO9660));
    seeds.push_back(SeedOf(recorder, 0));
  }
  // Direct recordings, unfinished and finished, on each kind of medium that takes one.
  for (const uint32_t medium : {KO_MEDIUM_CD_R, KO_MEDIUM_DVD_R, KO_MEDIUM_DVD_PLUS_R, KO_MEDIUM_DVD_PLUS_RW,
                                KO_MEDIUM_BD_R, KO_MEDIUM_BD_RE}) {
    const Recorder recorder(medium, kCapacity);
    {
      const Volume volume(DataOptions());
      if (Failed(volume.Mount(recorder))) continue;
      AddSectionDirectly(volume);
    }
    seeds.push_back(SeedOf(recorder, 0));
    CompleteDirectRecording(recorder.handle());
    seeds.push_back(SeedOf(recorder, 0));
  }
  // Albums, whose CD extension holds CD-Text.
  for (const uint32_t medium : {KO_MEDIUM_CD_R, KO_MEDIUM_CD_RW}) {
    const Recorder album(medium);
    EXPECT_OK(RecordSampleAlbum(album.handle()));
    seeds.push_back(SeedOf(album, 0));
  }
  return seeds;
}

Inputs DirectRecordingSeeds() {
  Inputs seeds;
  for (const uint32_t medium : {KO_MEDIUM_DVD_PLUS_R, KO_MEDIUM_DVD_PLUS_RW}) {
    const Recorder recorder(medium, kCapacity);
    for (int sections = 1; sections <= 2; ++sections) {
      const Volume volume(DataOptions());
      EXPECT_OK(volume.Mount(recorder));
      AddSectionDirectly(volume);
      seeds.push_back(SeedOf(recorder));
    }
  }
  return seeds;
}

Inputs DvdEditSeeds() {
  const std::string film = EncodeTestPattern(Scratch() / "edited.mpg", 3, {"-target", "pal-dvd"});
  Inputs seeds;
  for (const uint32_t titles : {1, 2}) {
    const Volume authored(OptionsFor(KO_FORMAT_DVD_VIDEO));
    for (uint32_t title = 1; title <= titles; ++title) EXPECT_OK(authored.AddTitle(title, film));
    EXPECT_OK(authored.AddFile(SampleTree() + "/a.txt"));
    const Recorder recorder(KO_MEDIUM_DVD_PLUS_RW, kCapacity);
    EXPECT_OK(authored.Mount(recorder));
    EXPECT_OK(authored.Write());
    seeds.push_back(SeedOf(recorder));
  }
  return seeds;
}

const Target kIso("iso", Run<ContinueSession>, IsoSeeds);
const Target kUdf("udf", Run<ContinueSession>, UdfSeeds);
const Target kRecorder("recorder", Run<DescribeAndRecord>, RecorderSeeds);
const Target kDvdEdit("dvd_edit", Run<EditVideo>, DvdEditSeeds);
const Target kDirectRecording("direct_recording", Run<CompleteDirectRecording>, DirectRecordingSeeds);

}  // namespace
}  // namespace ko::test
