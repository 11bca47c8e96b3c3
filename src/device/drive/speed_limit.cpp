/*
 * Compares the speeds that the device offers with the one certified in the disc's own information,
 * and steps down the table until one fits. It acts only on the BD types listed, in a device with
 * settable speed and at least two speeds, and leaves the speed alone where the disc tells nothing.
 */
#include "device/drive/speed_limit.h"

#include <algorithm>

#include "base/bytes.h"
#include "device/bd_disc_information.h"
#include "device/drive/mmc_records.h"

namespace ko {
namespace {

// The single speed in centimetres per second, which depends on the density of the disc.
constexpr uint32_t kSingleVelocity = 492;
constexpr uint32_t kDenseSingleVelocity = 455;
constexpr uint32_t kSpeedTolerance = kBdSingleSpeed / 10;

uint32_t DistanceFromMultiple(uint32_t value, uint32_t unit) { return std::min(value % unit, unit - value % unit); }

// 0 when the disc does not tell.
uint32_t CertifiedSpeedFactor(Window window, DevObject& device) {
  ByteVector data(4 * kKiB);
  if (Failed(device.GetDmdi(window, DiscItem::BdDiscInformation, data, 0, 0))) return 0;

  uint32_t single = 0;
  uint32_t factor = 0;
  const uint32_t count = LoadAt<BdDiscInformationUnit>(data)->unitCount();
  for (size_t index = 0; index < count; ++index) {
    const auto unit = LoadAt<BdDiscInformationUnit>(data, index * sizeof(BdDiscInformationUnit));
    if (!unit || !unit->IsValid()) continue;
    if (single == 0) {
      // The nearer multiple tells the density: 984 is 0 off a multiple of 492 but 74 off one of
      // 455, so the factor becomes (984 + 246) / 492 = 2.
      const bool standard = DistanceFromMultiple(unit->velocity, kSingleVelocity) <
                            DistanceFromMultiple(unit->velocity, kDenseSingleVelocity);
      single = standard ? kSingleVelocity : kDenseSingleVelocity;
    }
    factor = std::max(factor, (unit->velocity + single / 2) / single);
  }
  return factor;
}

}  // namespace

uint32_t LimitWriteSpeed(Window window, DevObject& device) {
  using enum MediumType;
  const DevSpeedTable table = device.medium().speeds;
  const bool canWrite = Has(device.info().driveFlags, DriveFlags::SpeedSettable);
  if (!canWrite || table.entries.size() < 2 || !IsOneOf(device.info().type, BdR, BdRRandom, BdRe)) return 0;
  const uint32_t factor = CertifiedSpeedFactor(window, device);
  if (factor == 0) return 0;

  // When every speed is too fast, the slowest comes nearest.
  size_t index = table.current.value_or(0);
  // The tolerance lifts a speed just short of a multiple: 3.95 times the single speed counts as 4,
  // too fast for a factor of 3. The entries must run from fast to slow.
  while (index + 1 < table.entries.size() && (table.entries[index].speed + kSpeedTolerance) / kBdSingleSpeed > factor) {
    ++index;
  }
  if (index == 0) return 0;
  if (index != table.current) Ignore(device.SetSpeedEx(window, &table.entries[index], device.info().simulating));
  return table.entries[index].speed;
}

}  // namespace ko
