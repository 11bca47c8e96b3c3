// What a host hands over: track files, CD-Text, copy descriptors and project files.
#include <filesystem>

#include "api/project/record.h"
#include "base/byte_reader.h"
#include "base/crc16.h"
#include "base/sector.h"
#include "device/cd_text_pack.h"
#include "fuzz/samples.h"
#include "support/cd_text_samples.h"
#include "support/join_bytes.h"
#include "support/run_tool.h"
#include "support/test_bus.h"
#include "vcd/made_streams.h"

namespace ko::test {
namespace {

// A disc's copy descriptor and its medium. The entries are shared by the runs and the seeds, so
// whoever changes a descriptor works on a copy, as RunCopyDescriptor does.
struct CopiedDisc {
  std::unique_ptr<koCopyDesc> description = NewStruct<koCopyDesc>();
  uint32_t medium = 0;
};

// The sample discs, read into track files.
const std::vector<CopiedDisc>& CopiedDiscs() {
  // Made once, on the first call, since every disc has to be read through a simulated drive.
  static const auto copies = [] {
    std::vector<CopiedDisc> copies;
    for (const SimulatedDisc& disc : SampleDiscs()) {
      // A disc without tracks has nothing to copy. Positions in this list can therefore differ
      // from those in SampleDiscs().
      if (disc.tracks.empty()) continue;
      SimulatedDrive drive;
      drive.Insert(disc);
      const TestBus bus({&drive});
      const OpenDrive source;
      const koCopyParam all{sizeof(all), {1}};
      // Taken before the entry is added, so the first base name is "disc0_". TrackFileSeeds finds
      // the files by the prefix "disc".
      const std::string base = Scratch() / Format("disc%zu_", copies.size());
      CopiedDisc& copy = copies.emplace_back();
      EXPECT_OK(source.Call(KoDevBeginReadTracks, nullptr));
      EXPECT_OK(source.Call(KoDevReadTracks, base.c_str(), 0, &all, copy.description.get()));
      copy.medium = copy.description->MediaType;
    }
    return copies;
  }();
  return copies;
}

void RunTrackFile(const Input& input) {
  const std::string path = WriteSparseFile("track", input);
  // Recording takes far longer than detection, so only a sample of the inputs goes on to it.
  size_t hash = input.variant;
  // The choice depends on the input alone and not on chance, so the same input takes the same path
  // when it is run again. An input with variant 16 and no pieces has the hash 16 and is recorded;
  // with variant 17 it is not.
  for (const Piece& piece : input.pieces)
    hash = hash * 31 + piece.key + std::hash<std::string_view>()(AsText(piece.bytes));
  const bool record = hash % 16 == 0;
  // Each mode gets a volume of its own, so that a track taken in one mode is not there in the
  // next.
  for (const uint32_t mode : {KO_TRACK_MODE_AUDIO, KO_TRACK_MODE_MODE1, KO_TRACK_MODE_MODE2, 0}) {
    const Volume volume(OptionsFor(KO_FORMAT_TRACKS_CD));
    if (!Failed(volume.AddTrack(path, mode)) && record) TryToRecord(volume, KO_MEDIUM_CD_R, true);
  }
}

// Sector 16 of a volume and those around it, as a drive or an imaging tool may store them.
ByteVector InRawSectors(Bytes image, uint8_t mode, size_t skipped) {
  ByteVector sectors;
  // The division drops an incomplete sector at the end of the image.
  for (uint32_t i = 0; i < image.size() / kDataSectorSize; ++i) {
    ByteVector sector = Join({TextBytes(kSyncPattern), AsBytes(Msf::FromSector(i).EncodeBcd()), ByteVector{mode},
                              mode == 2 ? ByteVector{0, 0, 8, 0, 0, 0, 8, 0} : ByteVector(),
                              Slice(image, i * kDataSectorSize, kDataSectorSize)});
    // Growing the sector fills the place of the error detection and correction codes with zeros;
    // they are not computed.
    sector.resize(kRawSectorSize);
    // With raw sectors of 2352 bytes and 16 skipped, 2336 bytes of each are kept, beginning at the
    // subheader in Mode 2.
    AppendBytes(sectors, Slice(Bytes(sector), skipped));
  }
  return sectors;
}

// The order of the steps matters: the raw sectors are made from an image found by its place in the
// list, and the copied tracks must be on disk before the folder is listed.
Inputs TrackFileSeeds() {
  Inputs seeds;
  for (const char* name : {"silence.wav", "silence.aiff", "silence.aifc"}) {
    const std::string path = Scratch() / name;
    // A tenth of a second of silence, 4410 samples per channel. Only the name ending in "aiff"
    // gets big-endian samples; the .aifc file holds little-endian ones, as the .wav file does.
    RunTool({"ffmpeg", "-y", "-f", "lavfi", "-i", "anullsrc=r=44100", "-t", "0.1", "-metadata", "title=Tide", "-c:a",
             path.ends_with("aiff") ? "pcm_s16be" : "pcm_s16le", path});
    seeds.push_back(SparseInput(ReadFileBytes(path)));
  }
  // Both images go through the same file, so each is read back before the next one overwrites it.
  for (const uint32_t fileSystem : {KO_FS_ISO9660, KO_FS_UDF}) {
    EXPECT_OK(SampleVolume(fileSystem).WriteImage(Scratch() / "track.iso"));
    seeds.push_back(SparseInput(ReadFileBytes(Scratch() / "track.iso")));
  }
  // The ISO 9660 image, as the UDF image was added last. A seed added in between would shift this
  // place.
  const ByteVector image = SparseContents(seeds.end()[-2]);
  for (const auto& [mode, skipped] : {std::pair<uint8_t, size_t>{1, 0}, {2, 0}, {2, kSyncAndHeaderSize}}) {
    seeds.push_back(SparseInput(InRawSectors(Slice(Bytes(image), 0, 24 * kDataSectorSize), mode, skipped)));
  }
  // Called for its effect: it leaves the track files in the scratch folder, where the loop below
  // looks for them.
  CopiedDiscs();
  for (const std::string& name : Scratch().List()) {
    if (name.starts_with("disc")) seeds.push_back(SparseInput(ReadFileBytes(Scratch() / name)));
  }
  return seeds;
}

void RunCdText(const Input& input) {
  // A key repeats its pack, so that short inputs reach the limits; with this bit the copies count their sequence
  // numbers on, so that they form a chain as one text over many packs does.
  constexpr uint32_t kChained = kCdTextPacksPerBlock;
  // The loop below makes key % kCdTextPacksPerBlock + 1 copies of each pack. A key of
  // kCdTextPacksPerBlock + 2 gives three, numbered n, n + 1 and n + 2; a key of 2 gives three with
  // the same number.
  const auto packs = NewStruct<koCdTextPacks>();
  ByteVector bytes;
  for (const Piece& piece : input.pieces) {
    CdTextPack pack{};
    CopyBytes(AsMutableBytes(pack), piece.bytes);
    for (uint32_t i = 0; i <= piece.key % kCdTextPacksPerBlock; ++i) {
      // Sealed for every copy and not once per piece, because the sequence number may have changed
      // since the last one.
      pack.Seal();
      Append(bytes, pack);
      if ((piece.key & kChained) != 0) ++pack.sequence;
    }
  }
  // The length is what CopyBytes reports as copied and not the size of the input, which the
  // repeats can make very long.
  packs->nData = static_cast<uint32_t>(CopyBytes(packs->Data, bytes));

  const Volume volume(OptionsFor(KO_FORMAT_TRACKS_CD));
  Ignore(volume.Call(KoVolAddCdTextFromPacks, packs.get()));
  const auto group = NewStruct<koCdTextGroup>();
  // Packs that can be read into a group are turned back into packs, so that the writer also meets
  // texts which came from the input. The result overwrites the packs read.
  if (!Failed(Call(KoCdTextGetFromPacks, packs.get(), group.get()))) {
    Ignore(Call(KoCdTextGetFromGroup, group.get(), packs.get()));
  }
}

// Eight blocks, each with texts that run over several packs: of the tracks, of the disc, and its genre.
ByteVector EightLanguages() {
  constexpr uint8_t kTracks = 4;
  constexpr size_t kDiscText = 100;
  constexpr size_t kTrackText = 48;
  // The running number makes each stretch of the text different, so packs put together in the
  // wrong order would show.
  const auto words = [](size_t length) {
    std::string text;
    for (int i = 0; text.size() < length; ++i) text += Format("Verse %d of the long song; ", i);
    text.resize(length);
    return text;
  };
  // The blocks hold bare pointers into these strings, so the strings must stay alive and unchanged
  // until the group has been turned into packs.
  static const std::string kLong = words(kDiscText);
  static const std::string kShort = words(kTrackText);
  const auto group = NewStruct<koCdTextGroup>();
  group->nBlocks = KO_CDTEXT_MAX_BLOCKS;
  for (uint8_t number = 0; number < KO_CDTEXT_MAX_BLOCKS; ++number) {
    koCdTextBlock& block = group->Blocks[number];
    block = {.Flags = KO_CDTEXT_TITLE | KO_CDTEXT_PERFORMER | KO_CDTEXT_MESSAGE | KO_CDTEXT_DISC_ID | KO_CDTEXT_GENRE |
                      KO_CDTEXT_SIZE_INFO,
             .FirstTrack = 1,
             .LastTrack = kTracks,
             .Language = static_cast<uint8_t>(kEnglishCode + number),
             .DiscId = kLong.c_str(),
             .GenreText = kLong.c_str() + number,
             .GenreCode = kWorldMusicCode};
    // Entry 0 is the disc's own text, so four tracks need five entries.
    for (uint8_t track = 0; track <= kTracks; ++track) {
      // The texts start at different places in one string, so that neighbours differ: in block 0,
      // entries 0 to 4 start at 0, 7, 6, 5 and 4. The remainder stays below 8, well within the 48
      // characters.
      for (auto* field : {&block.Title, &block.Performer, &block.Message}) {
        (*field)[track] = kShort.c_str() + (track * 7 + number) % 8;
      }
    }
  }
  const auto packs = NewStruct<koCdTextPacks>();
  EXPECT_OK(Call(KoCdTextGetFromGroup, group.get(), packs.get()));
  return {packs->Data, packs->Data + packs->nData};
}

// A disc identification chained over many packs, whose first pack comes again and again as in a lead-in, so that its
// texts nearly fill the text pool.
Input RepeatedDiscText() {
  // Each repeat takes the text and its closing zero, 1001 bytes. A pool of 10010 bytes would hold
  // ten, and kRepeats would be 8.
  constexpr size_t kTextLength = 1000;
  // As many times as the group's text pool takes, and a little less.
  constexpr uint32_t kRepeats = sizeof(koCdTextGroup::TextPool) / (kTextLength + 1) - 2;
  std::string text;
  for (int i = 0; text.size() < kTextLength; ++i) text += Format("Catalogue entry %d, ", i);
  const auto group = NewStruct<koCdTextGroup>();
  group->nBlocks = 1;
  group->Blocks[0] = {.Flags = KO_CDTEXT_TITLE | KO_CDTEXT_DISC_ID | KO_CDTEXT_SIZE_INFO,
                      .FirstTrack = 1,
                      .LastTrack = 1,
                      .Language = kEnglishCode,
                      .Title = {"Catalogue", "One"},
                      .DiscId = text.c_str()};
  const auto packs = NewStruct<koCdTextPacks>();
  EXPECT_OK(Call(KoCdTextGetFromGroup, group.get(), packs.get()));
  Input input = Split(Bytes(packs->Data).first(packs->nData), KO_CDTEXT_PACK_SIZE);
  // The first byte of a pack is its type.
  const auto first = std::ranges::find_if(
      input.pieces, [](const Piece& piece) { return static_cast<CdTextType>(piece.bytes[0]) == CdTextType::DiscId; });
  // RunCdText makes this many further copies of the pack. That holds while kRepeats is below
  // kCdTextPacksPerBlock; from there on the key would be reduced and its chaining bit could be
  // set.
  if (first != input.pieces.end()) first->key = kRepeats;
  return input;
}

Inputs CdTextSeeds() {
  return {Split(SampleCdText(5), KO_CDTEXT_PACK_SIZE), Split(EightLanguages(), KO_CDTEXT_PACK_SIZE),
          RepeatedDiscText()};
}

// Flags of RunCopyDescriptor's variant. They lie above the bits that choose the disc and the way
// of recording, which are variant % kOnDrive; a new flag has to keep clear of those.
constexpr uint32_t kSumAsGiven = 1U << 31;
constexpr uint32_t kOnDrive = 1U << 30;

// A CD copied into a drive is copied back from it, so that its descriptor is made anew from what the drive recorded.
void CopyOnDrive(const koCopyDesc& description, bool atOnce) {
  constexpr uint32_t kCapacity = 32'768;
  // The order of declaration counts: the handle is destroyed before the bus, and the bus before
  // the drive it refers to.
  SimulatedDrive drive;
  drive.Insert(SimulatedDisc(DiscKind::CdR, kCapacity));
  const TestBus bus({&drive});
  const OpenDrive target;
  if (atOnce) Ignore(RecordSessionAtOnce(target.handle()));
  const Volume volume(OptionsFor(KO_FORMAT_TRACKS_CD));
  if (Failed(volume.Mount(target)) || Failed(volume.Call(KoVolWriteTracksToDisc, &description))) return;
  ReadTracks(target.handle());
}

// The variant chooses the track files, the way of recording and whether a CD is recorded into a drive; with its
// highest bit, the check sum is the input's.
void RunCopyDescriptor(const Input& input) {
  // A variant of 5 takes copied disc 2, or its remainder by the number of discs, and records
  // session at once because 5 is odd.
  const uint32_t choice = input.variant % kOnDrive;
  const CopiedDisc& copy = CopiedDiscs()[choice / 2 % CopiedDiscs().size()];
  // A copy, since the shared description has to stay as it was read for later inputs and for the
  // seeds.
  const auto description = std::make_unique<koCopyDesc>(*copy.description);
  const MutableBytes descriptor = description->Descriptor;
  const MutableBytes body = descriptor.first(KO_COPY_DESCRIPTOR_SIZE - sizeof(Le16));
  // Bytes that no piece covers must not keep the values of the copied disc, or the input would not
  // describe the whole descriptor.
  FillBytes(descriptor);
  for (const Piece& piece : input.pieces) CopyBytes(Slice(descriptor, piece.key), piece.bytes);
  // The sum fills the last two bytes and covers all before them. Without a fresh one, a changed
  // descriptor would seldom match its sum, and little behind that check would be reached.
  if ((input.variant & kSumAsGiven) == 0) StoreAt(descriptor, body.size(), Le16(Crc16(body)));

  // For other media the bit has no effect, and the copy goes to the recorder below.
  if ((input.variant & kOnDrive) != 0 && copy.medium == KO_MEDIUM_CD_R) {
    CopyOnDrive(*description, choice % 2 != 0);
    return;
  }
  const Recorder recorder(copy.medium);
  if (choice % 2 != 0) Ignore(RecordSessionAtOnce(recorder.handle()));
  const Volume volume(OptionsFor(copy.medium == KO_MEDIUM_CD_R ? KO_FORMAT_TRACKS_CD : KO_FORMAT_TRACKS));
  EXPECT_OK(volume.Mount(recorder));
  Ignore(volume.Call(KoVolWriteTracksToDisc, description.get()));
}

Inputs CopyDescriptorSeeds() {
  Inputs seeds;
  for (uint32_t variant = 0; variant < 2 * CopiedDiscs().size(); ++variant) {
    const CopiedDisc& copy = CopiedDiscs()[variant / 2];
    const Bytes descriptor = copy.description->Descriptor;
    // The sum is left out of the seed, as RunCopyDescriptor computes it anew.
    ByteVector body(descriptor.begin(), descriptor.end() - sizeof(Le16));
    seeds.push_back({variant, SparseInput(body).pieces});
    // The same descriptor again, this time for a drive. The pieces are copied into the new seed
    // before push_back can move the list.
    if (copy.medium == KO_MEDIUM_CD_R) seeds.push_back({variant | kOnDrive, seeds.back().pieces});
    // The catalogue number's field filled to its last byte, with no zero behind the number.
    const std::string catalogue(kSampleCatalogue, sizeof(kSampleCatalogue));
    // The string includes the closing zero, so only a number followed by a zero is found. Even
    // variants alone go on, which gives one such seed per disc and not two.
    if (const size_t at = AsText(body).rfind(catalogue); at != std::string_view::npos && variant % 2 == 0) {
      constexpr size_t kFieldSize = 16;
      // Filling starts on the closing zero. For a number of 13 digits the string has 14
      // characters, so 16 + 1 - 14 = 3 bytes become '0', the last three of the field.
      std::fill_n(body.begin() + static_cast<ptrdiff_t>(at + catalogue.size() - 1), kFieldSize + 1 - catalogue.size(),
                  '0');
      seeds.push_back({variant, SparseInput(body).pieces});
    }
  }
  return seeds;
}

// Projects name their sources relative to the working directory.
void EnterSources() {
  // Runs once, and changes the working directory for the whole process. The files are written
  // after the change, so they land in the sample tree, where projects look for them.
  [[maybe_unused]] static const bool entered = [] {
    std::filesystem::current_path(SampleTree());
    WriteFileBytes("part", ByteVector(kDataSectorSize));
    WriteFileBytes("film", Film(3));
    WriteFileBytes("still", Picture().Bytes());
    return true;
  }();
}

// A piece is a record. Replaying only reads; without slashes it reads nothing outside the scratch folder either.
void RunProject(const Input& input) {
  EnterSources();
  ByteVector file;
  for (auto piece = input.pieces.begin(); piece != input.pieces.end(); ++piece) {
    // The length comes from the piece itself, so records stay well formed however the pieces are
    // changed.
    Append(file, RecordTag{.type = piece->key, .length = static_cast<uint32_t>(piece->bytes.size())});
    AppendBytes(file, piece->bytes);
    // The four bytes before a data record give that record's length, so they are corrected too:
    // before a piece of 300 bytes they become 300.
    if (piece + 1 != input.pieces.end() && piece[1].key == Raw(RecordType::Data)) {
      StoreAt(file, file.size() - sizeof(Le32), Le32(static_cast<uint32_t>(piece[1].bytes.size())));
    }
  }
  std::ranges::replace(file, '/', '_');
  // The variant is the number of bytes cut off the end: 3 leaves 97 of 100. The min keeps a large
  // variant from wrapping the size.
  file.resize(file.size() - std::min<size_t>(file.size(), input.variant));

  KoResult result;
  const std::string path = Scratch().Write("project", file);
  const Volume volume(KoVolCreateFromFile(nullptr, &result, path.c_str(), nullptr, Volume::kLogging, nullptr));
  if (result != KO_OK) return;
  // A file without any call gives a handle that can only be destroyed.
  ByteReader records(file);
  // Steps over the first record, which belongs to the creation of the volume; calls are recorded
  // behind it.
  records.Skip(records.Read<RecordTag>().length);
  if (records.AtEnd()) {
    EXPECT_TRUE(Failed(volume.Save(path)));
    return;
  }
  // A project that was replayed must be fit to be saved again. This overwrites the file it was
  // read from, which is no longer needed.
  EXPECT_OK(volume.Save(path));
  TryToRecord(volume, KO_MEDIUM_CD_R, true);
}

// The reverse of what RunProject does: each record becomes a piece with its type as the key. The
// length is dropped, since RunProject writes it anew. The volumes passed in are created with
// kLogging, so that their calls are there to be saved.
Input ProjectOf(const Volume& volume) {
  EXPECT_OK(volume.Save(Scratch() / "project"));
  const ByteVector file = ReadFileBytes(Scratch() / "project");
  Input input;
  for (ByteReader reader(file); !reader.AtEnd();) {
    const auto tag = reader.Read<RecordTag>();
    input.pieces.push_back({tag.type, Join({reader.Take(tag.length)})});
  }
  return input;
}

// Makes one call of many kinds, so that the seed holds a wide range of records for the fuzzer to
// vary.
Input DataProject() {
  const Volume volume(DataOptions(), Volume::kLogging);
  // The attribute's type is printed on failure, as all the calls share this line.
  const auto set = [&](uint32_t type, const auto& value) { EXPECT_OK(volume.SetAttribute(type, &value)) << type; };
  set(KO_ATTR_VOLUME_ID, koVolumeAttr{sizeof(koVolumeAttr), "ARCHIVE"});
  set(KO_ATTR_VOLUME_SET, koVolumeSetAttr{sizeof(koVolumeSetAttr), 3, 2, "SHELF"});
  set(KO_ATTR_VOLUME_TIMES, koVolumeTimes{sizeof(koVolumeTimes), {0, 0x01D00000}});
  set(KO_ATTR_FILE_TIMES, koFileTimes{sizeof(koFileTimes), KO_FILE_TIMES_GIVEN, {0, 0x01D00000}});
  set(KO_ATTR_ISO9660_RULES,
      koIso9660Rules{sizeof(koIso9660Rules), KO_ISO_LEVEL_CUSTOM, 1, 9, 200, KO_RULE_REPLACE, 20, 4, 25, 12, 2, 15});
  set(KO_ATTR_ISO9660_OPT, koIso9660Opt{sizeof(koIso9660Opt), "SYSTEM", "PUBLISHER", "APP", "PREPARER", "A.TXT"});
  set(KO_ATTR_JOLIET_RULES, koJolietRules{sizeof(koJolietRules), 100, KO_RULE_REPLACE});
  set(KO_ATTR_UDF_RULES, koUdfRules{sizeof(koUdfRules), KO_RULE_REPLACE, KO_UDF_2_01});
  set(KO_ATTR_UDF_OPT, koUdfOpt{sizeof(koUdfOpt), "USE", "A.TXT"});
  const koRecOptions options{sizeof(options)};
  const koSetComment comment{sizeof(comment), KO_COMMENT_APPLICATION, "note", 4};
  const koAddObject compound{.StructLength = sizeof(compound), .pSource = "part", .pName = "whole"};
  const auto boot = Sized<koBootImageParam>();
  EXPECT_OK(volume.Call(KoVolSetRecOptions, &options));
  EXPECT_OK(volume.Call(KoVolSetFileComment, &comment));
  EXPECT_OK(volume.Call(KoVolAddBootDefaultImage, "part", &boot));
  // The order matters from here on: "new" exists before "sub" is copied into it and before "a.txt"
  // moves there, and "a.txt" is appended to "whole" while it still has its old name.
  EXPECT_OK(volume.AddFile("a.txt"));
  EXPECT_OK(volume.AddDir("sub"));
  EXPECT_OK(volume.CreateDir("new"));
  EXPECT_OK(volume.AddContents("sub", "new"));
  EXPECT_OK(volume.Call(KoVolAddCompoundFile, &compound));
  EXPECT_OK(volume.Call(KoVolAppendCompoundFile, "whole", "a.txt"));
  EXPECT_OK(volume.Call(KoVolRenameFile, "a.txt", "new\\b.txt"));
  EXPECT_OK(volume.Call(KoVolDeleteDir, "sub\\deeper"));
  return ProjectOf(volume);
}

Inputs ProjectSeeds() {
  // Needed before any volume is filled, because the sources below are given by relative names.
  EnterSources();
  const Volume tracks(OptionsFor(KO_FORMAT_TRACKS_CD), Volume::kLogging);
  EXPECT_OK(AddSampleSongs(tracks, "part"));

  const Volume videoCd(OptionsFor(KO_FORMAT_VCD_20_RELAXED), Volume::kLogging);
  const uint32_t entries[] = {0, 90000};
  EXPECT_OK(videoCd.AddTitle(1, "film"));
  EXPECT_OK(videoCd.Call(KoVolTitleDefineEntries, 1, entries, std::size(entries)));
  EXPECT_OK(videoCd.AddMenu(0, "still"));

  const Volume prepared(OptionsFor(KO_FORMAT_VCD_RAW), Volume::kLogging);
  WriteFileBytes("sectors", ByteVector(kMode2SectorSize));
  EXPECT_OK(prepared.AddFileSet(1, {FileOf("sectors")}));
  return {DataProject(), ProjectOf(tracks), ProjectOf(videoCd), ProjectOf(prepared)};
}

// Each target joins a name, the function that runs one input and the function that makes its
// seeds. The seed functions are only handed over here and not called, so defining the targets
// reads no discs and writes no files.
const Target kTrackFile("track_file", RunTrackFile, TrackFileSeeds);
const Target kCdText("cd_text", RunCdText, CdTextSeeds);
const Target kCopyDescriptor("copy_descriptor", RunCopyDescriptor, CopyDescriptorSeeds);
const Target kProject("project", RunProject, ProjectSeeds);

}  // namespace
}  // namespace ko::test
