// The replies of a drive. The variant chooses a disc and a job; a piece replaces the simulated drive's reply to the
// command that its key stands for.
#include "base/crc16.h"
#include "fuzz/samples.h"
#include "support/cd_text_samples.h"
#include "support/test_bus.h"

namespace ko::test {
namespace {

class LyingDrive : public ScsiDevice {
 public:
  explicit LyingDrive(const Input& input) {
    drive_.Insert(SampleDiscs()[input.variant % SampleDiscs().size()]);
    for (const Piece& piece : input.pieces) replies_[piece.key] = piece.bytes;
  }

  ScsiResult Execute(const ScsiCommand& command) override {
    constexpr size_t kLongestKept = 2000;
    // One that is busy for ever is waited for by the clock.
    constexpr size_t kMostCommands = 600;
    if (heard.size() == kMostCommands) return {ScsiError::NoDevice};

    const uint16_t sum = Crc16(command.cdb);
    const uint32_t key = uint32_t{sum} << 16 | repeats_[sum]++;
    const ScsiResult result = drive_.Execute(command);
    const bool kept = result.transferred <= kLongestKept;
    heard.push_back({key});
    if (kept) AppendBytes(heard.back().bytes, Slice(command.in, 0, result.transferred));

    const Bytes reply = replies_[key];
    if (reply.empty()) return result;
    if (reply.size() <= sizeof(ScsiSense)) {
      ScsiSense sense;
      CopyBytes(AsMutableBytes(sense), reply);
      return {ScsiError::CheckCondition, sense};
    }
    return {.transferred = command.out.size() + CopyBytes(command.in, reply)};
  }

  ScsiError SetExclusive(bool) override { return ScsiError::Ok; }

  std::vector<Piece> heard;

 private:
  SimulatedDrive drive_;
  std::map<uint32_t, Bytes> replies_;
  std::map<uint16_t, uint16_t> repeats_;
};

template <class Info>
void AskFor(KoDevHandle* device, std::initializer_list<uint32_t> types) {
  for (const uint32_t type : types) {
    const auto answer = NewStruct<Info>();
    const koSpecialInfo request{sizeof(request), type, type == KO_INFO_ISRC, 0, answer.get()};
    Ignore(Call(KoDevGetSpecialInfo, device, &request));
  }
}

void Inquire(KoDevHandle* device) {
  auto capabilities = Sized<koDevCapaInfo>();
  auto serial = Sized<koDevSerialNo>();
  auto control = Sized<koCtrlData>();
  Ignore(Call(KoDevGetDevCapa, 0, &capabilities));
  Ignore(Call(KoDevGetDevSerialNo, 0, &serial));
  Ignore(Call(KoDevControl, 0, KO_CONTROL_TEST_READY, &control));
  Describe(device);
  AskFor<koAtipInfo>(device, {KO_INFO_ATIP});
  AskFor<koCodeInfo>(device, {KO_INFO_CATALOG, KO_INFO_ISRC});
  AskFor<koCdTextPacks>(device, {KO_INFO_CD_TEXT});
  AskFor<koLayerInfo>(device, {KO_INFO_LAYERS});
  AskFor<koPrePitId>(device, {KO_INFO_DVD_R_ID, KO_INFO_HD_DVD_R_ID});
  AskFor<koAdipId>(device, {KO_INFO_DVD_PLUS_ID});
  AskFor<koRamId>(device, {KO_INFO_DVD_RAM_ID, KO_INFO_HD_DVD_RAM_ID});
  AskFor<koBdId>(device, {KO_INFO_BD_ID});
}

void Copy(KoDevHandle* device) {
  const koCopyParam all{sizeof(all), {1}};
  const TempDir files;
  Ignore(Call(KoDevBeginReadTracks, device, nullptr));
  Ignore(Call(KoDevReadTracks, device, (files / "track").c_str(), 0, &all, NewStruct<koCopyDesc>().get()));
}

void PlayAndCheck(KoDevHandle* device) {
  const koPlayParam play{.StructLength = sizeof(play), .Mode = KO_PLAY_WITH_ERRORS, .Tracks = {1}};
  const auto quality = Sized<koQualityParam>();
  auto codes = Sized<koCatalogIsrcInfo>();
  Ignore(Call(KoDevBeginReadTracks, device, nullptr));
  Ignore(Call(KoDevReadCatalogIsrcInfo, device, 1, &codes));
  const KoPlayCallback listen = [](const koPlayBuffer*, uint32_t*, uint32_t) { return 0; };
  const KoQualityCallback judge = [](const koQualityReport*) { return 0; };
  Ignore(Call(KoDevReadPlayTracks, device, listen, &play));
  Ignore(Call(KoDevReadCheckQuality, device, judge, &quality));
}

void Record(KoDevHandle* device) {
  Ignore(RecordSampleData(device, KO_FS_ISO9660));
  Ignore(Call(KoDevFinalise, device, KO_CLOSE_DISC));
  Ignore(Call(KoDevErase, device, KO_ERASE_QUICK));
}

constexpr void (*kJobs[])(KoDevHandle*) = {Inquire, Copy, PlayAndCheck, Record, ContinueSession};

std::vector<Piece> Converse(const Input& input) {
  LyingDrive drive(input);
  const TestBus bus({&drive});
  KoResult result;
  KoDevHandle* device = KoDevOpen(nullptr, &result, 0);
  if (device != nullptr) {
    kJobs[input.variant / SampleDiscs().size() % std::size(kJobs)](device);
    Ignore(Call(KoDevClose, device));
  }
  return drive.heard;
}

Inputs DriveSeeds() {
  Inputs seeds;
  for (uint32_t variant = 0; variant < SampleDiscs().size() * std::size(kJobs); ++variant) {
    seeds.push_back({variant, Converse({variant})});
  }
  return seeds;
}

const Target kDrive(
    "drive", [](const Input& input) { Converse(input); }, DriveSeeds);

}  // namespace
}  // namespace ko::test
