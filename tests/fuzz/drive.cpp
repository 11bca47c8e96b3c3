// The replies of a drive. The variant chooses a disc and a job; a piece replaces the simulated drive's reply to the
// command that its key stands for.
#include "fuzz/lying_drive.h"
#include "fuzz/samples.h"

namespace ko::test {
namespace {

void Inquire(KoDevHandle* device) {
  auto capabilities = Sized<koDevCapaInfo>();
  auto serial = Sized<koDevSerialNo>();
  auto control = Sized<koCtrlData>();
  Ignore(Call(KoDevGetDevCapa, 0, &capabilities));
  Ignore(Call(KoDevGetDevSerialNo, 0, &serial));
  Ignore(Call(KoDevControl, 0, KO_CONTROL_TEST_READY, &control));
  Describe(device);
  AskForSpecialInfo(device);
}

void Record(KoDevHandle* device) {
  Ignore(RecordSampleData(device, KO_FS_ISO9660));
  Ignore(Call(KoDevFinalise, device, KO_CLOSE_DISC));
  Ignore(Call(KoDevErase, device, KO_ERASE_QUICK));
}

constexpr void (*kJobs[])(KoDevHandle*) = {Inquire, ReadTracks, PlayAndCheck, Record, ContinueSession};

std::vector<Piece> Converse(const Input& input) {
  const SimulatedDisc& disc = SampleDiscs()[input.variant % SampleDiscs().size()];
  return Converse(disc, input, kJobs[input.variant / SampleDiscs().size() % std::size(kJobs)]);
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
