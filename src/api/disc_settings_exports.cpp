// The exported functions for the speed, the way of recording and the cache of an open device.
#include <kodeon/device.h>

#include <bit>

#include "api/arguments.h"
#include "api/dev_call.h"
#include "runtime/report.h"

namespace ko {
namespace {

bool IsRotationControl(uint32_t value) {
  return value <= KO_ROTATION_CLV || value == KO_ROTATION_PARTIAL_CAV || value == KO_ROTATION_ZONED_CLV;
}

uint32_t KnownRotationControl(uint32_t value) { return IsRotationControl(value) ? value : KO_ROTATION_DEFAULT; }

koSpeeds ListSpeeds(const DevSpeedTable& table, uint32_t limit) {
  koSpeeds list{.RotCtrl = KnownRotationControl(table.rotationControl), .Current = KO_NO_SPEED};
  for (size_t index = 0; index < table.entries.size() && list.nSpeeds < KO_MAX_SPEEDS; ++index) {
    const DevSpeedEntry& entry = table.entries[index];
    if (limit != 0 && entry.speed > limit) continue;
    if (table.current == index) list.Current = list.nSpeeds;
    list.Speeds[list.nSpeeds++] = {sizeof(koSpeed), entry.speed, entry.readSpeed, entry.endAddress,
                                   KnownRotationControl(entry.rotationControl)};
  }
  return list;
}

bool TakesSpeedOrSimulation(const DevMediumInfo& info) {
  return Has(info.driveFlags, DriveFlags::SpeedSettable | DriveFlags::Simulation);
}

ResultCode CheckSimulation(Window window, DevObject& device, bool simulate) {
  KO_TRY(FsMapError(device.GetInfo(window, false)));
  if (!simulate || Has(device.info().driveFlags, DriveFlags::Simulation)) return ResultCode::Ok;
  return ReportBadParameter("koSpeedAndMode::Simulate");
}

void SetSwitches(DevObject& device, const koSpeedAndMode& mode) {
  device.options() = {.sessionAtOnce = mode.WriteOption1 != 0,
                      .underrunProtection = mode.WriteOption2 != 0,
                      .overburn = mode.WriteOption1 != 0 && mode.WriteOption3 != 0,
                      .compatibleClose = mode.WriteOption6 != 0,
                      .layerBoundaryFromMedium = mode.WriteOption8 == 0,
                      .bookType = static_cast<BookType>(mode.BookType)};
  device.SetFormatDisc(mode.FormatDisc != 0);
  device.SetSpareAreas(mode.WriteOption7 == 0);
}

// The highest factor of the mask that is not above the one wanted; 0 when there is none.
uint8_t ChooseSpeedFactor(uint32_t mask, uint32_t wanted) {
  if (wanted != 0 && wanted < kHighestSpeedFactor) mask &= (1U << wanted) - 1;
  return static_cast<uint8_t>(std::bit_width(mask));
}

ResultCode SetSpeedAndMode(Window window, DevObject& device, const koSpeedAndModeV1& mode) {
  KO_TRY(CheckSimulation(window, device, mode.Simulate != 0));
  const uint8_t factor = ChooseSpeedFactor(device.info().speedMask, mode.Speed);
  if (factor == 0) return ReportBadParameter("koSpeedAndMode::Speed");
  if (TakesSpeedOrSimulation(device.info())) KO_TRY(FsMapError(device.SetSpeed(window, factor, mode.Simulate != 0)));
  SetSwitches(device, {.WriteOption1 = mode.WriteOption1, .WriteOption2 = mode.WriteOption2});
  return ResultCode::Ok;
}

ResultCode ReadSpeed(const koSpeed* given, uint32_t limit, DevSpeedEntry& entry) {
  KO_TRY(CheckInput(given, "koSpeedAndMode"));
  const koSpeed speed = ZeroExtended(given);
  if (!IsRotationControl(speed.RotCtrl)) return ReportBadParameter("koSpeedAndMode::pSpeed->RotCtrl");
  entry = {.speed = limit != 0 ? std::min(speed.Speed, limit) : speed.Speed,
           .readSpeed = speed.SpeedParam1,
           .endAddress = speed.SpeedParam2,
           .rotationControl = speed.RotCtrl == KO_ROTATION_CAV};
  return ResultCode::Ok;
}

bool CanSetBookType(Window window, DevObject& device) {
  uint8_t bookTypes[12];
  const MutedMessages muted;
  return device.info().type == MediumType::DvdPlusRDl &&
         !Failed(device.GetDmdi(window, DiscItem::BookType, bookTypes, 0, 0));
}

ResultCode SetSpeedAndMode(Window window, DevHandle& handle, koSpeedAndMode mode) {
  DevObject& device = handle.device();
  const bool simulate = mode.Simulate != 0;
  KO_TRY(CheckSimulation(window, device, simulate));
  if (simulate && mode.FormatDisc != 0) return ReportBadParameter("koSpeedAndMode::FormatDisc");

  DevSpeedEntry speed;
  if (mode.pSpeed) KO_TRY(ReadSpeed(mode.pSpeed, handle.writeSpeedLimit, speed));
  if (TakesSpeedOrSimulation(device.info())) {
    const bool withSpeed = mode.pSpeed && Has(device.info().driveFlags, DriveFlags::SpeedSettable);
    KO_TRY(FsMapError(device.SetSpeedEx(window, withSpeed ? &speed : nullptr, simulate)));
  }

  if (mode.BookType > KO_BOOK_TYPE_NATIVE) return ReportBadParameter("koSpeedAndMode::BookType");
  if (mode.BookType != KO_BOOK_TYPE_KEEP && !CanSetBookType(window, device)) mode.BookType = KO_BOOK_TYPE_KEEP;
  SetSwitches(device, mode);
  return ResultCode::Ok;
}

}  // namespace
}  // namespace ko

using namespace ko;

KoBool KoDevGetSpeeds(KoWindow caller, KoResult* result, KoDevHandle* device, koSpeeds* speeds) {
  return WithDevice(GetApiName(ApiId::DevGetSpeeds), caller, result, device, [&](Window window, DevHandle& handle) {
    const OutputStruct output(speeds, {sizeof(*speeds)});
    KO_TRY(output.Check("koSpeeds"));
    KO_TRY(FsMapError(handle.device().Open(window)));
    output.Store(ListSpeeds(handle.device().medium().speeds, handle.writeSpeedLimit));
    return ResultCode::Ok;
  });
}

KoBool KoDevSetSpeedAndMode(KoWindow caller, KoResult* result, KoDevHandle* device, const koSpeedAndMode* mode) {
  const auto work = [&](Window window, DevHandle& handle) {
    KO_TRY(CheckInput(
        mode, "koSpeedAndMode",
        {sizeof(*mode), sizeof(koSpeedAndModeV1), KO_SPEED_AND_MODE_V2_LENGTH, KO_SPEED_AND_MODE_V3_LENGTH}));
    const auto oldest = AsForm<koSpeedAndModeV1>(mode);
    if (oldest.StructLength == sizeof(oldest)) return SetSpeedAndMode(window, handle.device(), oldest);
    return SetSpeedAndMode(window, handle, ZeroExtended(mode));
  };
  return WithDevice(GetApiName(ApiId::DevSetSpeedAndMode), caller, result, device, work);
}

KoBool KoDevGetCacheInfo(KoWindow caller, KoResult* result, KoDevHandle* device, koCacheInfo* info) {
  return WithDevice(GetApiName(ApiId::DevGetCacheInfo), caller, result, device, [&](Window window, DevHandle& handle) {
    const OutputStruct output(info, {sizeof(*info)});
    KO_TRY(output.Check("koCacheInfo"));
    KO_TRY(FsMapError(handle.device().Open(window)));
    const DevCacheInfo& cache = handle.device().medium().cache;
    output.Store(koCacheInfo{
        .DriveBufferSize = cache.driveBufferSize, .CacheSize = cache.cacheSize, .TransferSize = cache.transferSize});
    return ResultCode::Ok;
  });
}

KoBool KoDevSetCacheOptions(KoWindow caller, KoResult* result, KoDevHandle* device, const koCacheOptions* options) {
  const auto work = [&](Window window, DevHandle& handle) -> ResultCode {
    KO_TRY(CheckInput(options, "koCacheOptions"));
    if (options->CacheSize > INT32_MAX) return ReportBadParameter("koCacheOptions::CacheSize");
    return FsMapError(handle.device().SetDevIoParms(window, {options->CacheSize, DevIoParms::kCacheSizeGiven}));
  };
  return WithDevice(GetApiName(ApiId::DevSetCacheOptions), caller, result, device, work);
}
