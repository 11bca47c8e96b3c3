// The exported functions that change a disc without a volume: erasing, closing, and the test recording.
#include <kodeon/device.h>

#include "api/arguments.h"
#include "api/dev_call.h"
#include "runtime/report.h"

namespace ko {
namespace {

ResultCode InWriteMode(Window window, DevObject& device, FunctionRef<DevStatus()> work) {
  KO_TRY(FsMapError(device.BeginWriteMode(window)));
  const DevStatus status = work();
  return FsMapError(FirstFailure(status, device.EndWriteMode(window)));
}

ResultCode Erase(Window window, DevObject& device, koEraseMode mode) {
  KO_TRY(RefreshMedium(window, device));
  if (!Has(device.info().capabilities, MediumCapabilities::Erasable)) return ResultCode::MediumState;
  if (mode > KO_ERASE_QUICK) return ReportBadParameter("koEraseMode");
  const EraseKind kind = mode == KO_ERASE_FULL ? EraseKind::Full : EraseKind::Quick;
  return InWriteMode(window, device, [&] { return device.Erase(window, kind, 0); });
}

ResultCode Finalise(Window window, DevObject& device, koLiaLoaType type) {
  if (!IsOneOf(type, KO_CLOSE_NOTHING, KO_CLOSE_DISC, KO_CLOSE_SESSION)) return ReportBadParameter("koLiaLoaType");
  KO_TRY(RefreshMedium(window, device));
  if (device.info().writeProtected) return ResultCode::MediumState;
  if (type == KO_CLOSE_NOTHING || !device.info().appendable) return ResultCode::Ok;
  const CloseType closeType = type == KO_CLOSE_DISC ? CloseType::Disc : CloseType::Session;
  return InWriteMode(window, device,
                     [&] { return device.FinaliseSession(window, SessionFormat::Automatic, closeType, {}); });
}

std::optional<TestSession> TestSessionOf(uint32_t mode) {
  switch (mode) {
    case KO_CHECK_DATA: return TestSession{.dataTrack = true};
    case KO_CHECK_AUDIO: return TestSession{.audioTracks = true};
    case KO_CHECK_MIXED: return TestSession{.dataTrack = true, .audioTracks = true};
    case KO_CHECK_MODE2: return TestSession{.dataTrack = true, .xa = true};
    default: return std::nullopt;
  }
}

bool CanBeTested(const DevMediumInfo& info, uint32_t mode) {
  using enum MediumType;
  if (mode != KO_CHECK_MODE2 && info.hasTracks()) return false;
  return IsCd(info.type) || IsOneOf(info.type, DvdR, DvdRw, DvdPlusR, DvdPlusRDl, BdR) ||
         (info.type == DvdRDl && mode == KO_CHECK_DATA);
}

ResultCode CheckCompatibility(Window window, DevObject& device, uint32_t mode) {
  KO_TRY(RefreshMedium(window, device));
  if (device.info().writeProtected) return ResultCode::MediumState;
  if (device.info().fileSystems != DiscFileSystems::None) return ResultCode::UnsupportedMedium;
  const std::optional<TestSession> tracks = TestSessionOf(mode);
  if (!tracks) return ReportBadParameter("koCheckData::Mode");
  if (!CanBeTested(device.info(), mode)) return ResultCode::UnsupportedMedium;
  return FsMapError(device.CheckCompatibility(window, *tracks));
}

}  // namespace
}  // namespace ko

using namespace ko;

KoBool KoDevErase(KoWindow caller, KoResult* result, KoDevHandle* device, koEraseMode mode) {
  return WithDevice(GetApiName(ApiId::DevErase), caller, result, device,
                    [&](Window window, DevHandle& handle) { return Erase(window, handle.device(), mode); });
}

KoBool KoDevFinalise(KoWindow caller, KoResult* result, KoDevHandle* device, koLiaLoaType type) {
  return WithDevice(GetApiName(ApiId::DevFinalise), caller, result, device,
                    [&](Window window, DevHandle& handle) { return Finalise(window, handle.device(), type); });
}

KoBool KoDevCheckCompatibility(KoWindow caller, KoResult* result, KoDevHandle* device, const koCheckData* check) {
  const auto work = [&](Window window, DevHandle& handle) {
    KO_TRY(CheckInput(check, "koCheckData"));
    return CheckCompatibility(window, handle.device(), check->Mode);
  };
  return WithDevice(GetApiName(ApiId::DevCheckCompatibility), caller, result, device, work);
}
