// What a recording in a drive reads: the CD-Text from which its cue sheet and lead-in are made, and the sectors that
// the drive reads back for verification.
#include "base/sector.h"
#include "device/cd_text_pack.h"
#include "fuzz/lying_drive.h"
#include "fuzz/samples.h"
#include "support/cd_text_samples.h"
#include "support/test_bus.h"
#include "vcd/made_streams.h"

namespace ko::test {
namespace {

using enum DiscKind;

constexpr uint32_t kCapacity = 32'768;

// A piece is a pack, sealed anew. The variant chooses the disc, whether the album has a catalogue number, and by how
// many bytes the last pack is cut short.
void RunCueSheet(const Input& input) {
  constexpr uint32_t kSongSectors = 300;
  static const std::string songs = Scratch().Write("songs.raw", ByteVector(kSongSectors * kRawSectorSize));
  ByteVector bytes;
  for (const Piece& piece : input.pieces) {
    CdTextPack pack{};
    CopyBytes(AsMutableBytes(pack), piece.bytes);
    pack.Seal();
    Append(bytes, pack);
  }
  const auto packs = NewStruct<koCdTextPacks>();
  bytes.resize(bytes.size() - std::min<size_t>(bytes.size(), input.variant / 4 % KO_CDTEXT_PACK_SIZE));
  packs->nData = static_cast<uint32_t>(CopyBytes(packs->Data, bytes));

  koVolOptions options = OptionsFor(KO_FORMAT_TRACKS_CD);
  if (input.variant / 2 % 2 != 0) CopyText(options.For.Tracks.CatalogueNo, "4006381333931");
  const Volume volume(options);
  if (Failed(AddSampleSongs(volume, songs)) || Failed(volume.Call(KoVolAddCdTextFromPacks, packs.get()))) return;

  SimulatedDrive drive;
  drive.Insert(SimulatedDisc(input.variant % 2 == 0 ? CdR : CdRw, kCapacity));
  const TestBus bus({&drive});
  const OpenDrive device;
  Ignore(RecordSessionAtOnce(device.handle()));
  Ignore(volume.Mount(device));
  Ignore(volume.Write());
}

Inputs CueSheetSeeds() {
  Inputs seeds;
  for (const uint8_t tracks : {1, 2, 5}) {
    for (const uint32_t variant : {0, 1, 2, 3, 4 * 5}) {
      Input& seed = seeds.emplace_back(Split(SampleCdText(tracks), KO_CDTEXT_PACK_SIZE));
      seed.variant = variant;
    }
  }
  return seeds;
}

// A data volume or an album, recorded, read back and compared. The drive lies as the drive target's does.
ResultCode RecordVerified(KoDevHandle* device, const Volume& volume, const koRecOptions& options,
                          koLiaLoaType closing = KO_CLOSE_SESSION) {
  KO_TRY(volume.Call(KoVolSetRecOptions, &options));
  KO_TRY(volume.Call(KoVolMountDev, device));
  return volume.Write(closing);
}

void CompareData(KoDevHandle* device) {
  const koRecOptions options{.StructLength = sizeof(options), .VerifyMode = KO_VERIFY_COMPARE};
  Ignore(RecordVerified(device, SampleVolume(), options));
}

void ReadData(KoDevHandle* device) {
  const koRecOptions options{
      .StructLength = sizeof(options), .VerifyMode = KO_VERIFY_READ, .Option1 = 2, .Option2 = 4, .Option3 = 1};
  Ignore(RecordVerified(device, SampleVolume(KO_FS_ISO9660), options));
}

void CompareAlbum(KoDevHandle* device) {
  static const std::string songs = Scratch().Write("album.raw", ByteVector(100 * kRawSectorSize));
  const Volume volume(OptionsFor(KO_FORMAT_TRACKS_CD));
  const koRecOptions options{.StructLength = sizeof(options), .VerifyMode = KO_VERIFY_COMPARE};
  if (Failed(AddSampleSongs(volume, songs)) || Failed(RecordSessionAtOnce(device))) return;
  Ignore(RecordVerified(device, volume, options));
}

// Its MPEG sectors are of Mode 2 Form 2, and the rest of Form 1.
void CompareVideoCd(KoDevHandle* device) {
  static const std::string film = Scratch().Write("verified.mpg", Film(3));
  const Volume volume(OptionsFor(KO_FORMAT_VCD_20_RELAXED));
  const koRecOptions options{.StructLength = sizeof(options), .VerifyMode = KO_VERIFY_COMPARE};
  if (!Failed(volume.AddTitle(1, film))) Ignore(RecordVerified(device, volume, options, KO_CLOSE_DISC));
}

constexpr DiscKind kBlankDiscs[] = {CdR, CdRw, DvdR, DvdPlusRw, DvdRam, BdRe};
constexpr void (*kVerifications[])(KoDevHandle*) = {CompareData, ReadData, CompareAlbum, CompareVideoCd};

std::vector<Piece> Verify(const Input& input) {
  const SimulatedDisc disc(kBlankDiscs[input.variant % std::size(kBlankDiscs)], kCapacity);
  return Converse(disc, input, kVerifications[input.variant / std::size(kBlankDiscs) % std::size(kVerifications)]);
}

Inputs VerifySeeds() {
  Inputs seeds;
  for (uint32_t variant = 0; variant < std::size(kBlankDiscs) * std::size(kVerifications); ++variant) {
    seeds.push_back({variant, Verify({variant})});
  }
  return seeds;
}

const Target kCueSheet("cue_sheet", RunCueSheet, CueSheetSeeds);
const Target kVerify(
    "verify", [](const Input& input) { Verify(input); }, VerifySeeds);

}  // namespace
}  // namespace ko::test
