// Direct access to the sectors of the mounted medium.
#include <kodeon/volume.h>

#include "api/arguments.h"
#include "api/vol_handle.h"

namespace ko {
namespace {

using VolAccessHandle = DependentHandle<HandleKind::Access, koDirectAccessInfo>;

// In bytes.
struct Transfer {
  size_t size;
  size_t onMedium;  // the rest lies beyond its end
};

ResultCode MeasureTransfer(const koDirectAccessInfo& medium, uint32_t first, uint32_t sectors, Transfer& transfer) {
  const uint64_t size = uint64_t{medium.SectorSize} * sectors;
  if (size > UINT32_MAX || sectors > UINT32_MAX - first) return ResultCode::BadParameter;
  const uint32_t toEnd = medium.Capacity - std::min(first, medium.Capacity);
  transfer = {size, size_t{medium.SectorSize} * std::min(sectors, toEnd)};
  return ResultCode::Ok;
}

}  // namespace
}  // namespace ko

using namespace ko;

extern "C" {

KoAccHandle* KoVolBeginDirectAccess(KoWindow window, KoResult* result, KoVolHandle* volume) {
  ApiCall call(GetApiName(ApiId::VolBeginDirectAccess), window, result);
  KoAccHandle* hostHandle = nullptr;
  WithVolHandle(call, volume, [&](VolHandle& handle) {
    return handle.Open<VolAccessHandle>(hostHandle, [&](VolAccessHandle& access) {
      return access.volume().BeginDirectAccess(call.window(), access.state());
    });
  });
  return hostHandle;
}

KoBool KoVolGetDirectAccessInfo(KoWindow window, KoResult* result, KoAccHandle* access, koDirectAccessInfo* info) {
  ApiCall call(GetApiName(ApiId::VolGetDirectAccessInfo), window, result);
  const OutputStruct output(info, {sizeof(*info)});
  return call.With<VolAccessHandle>(access, [&](VolAccessHandle& handle) {
    output.Store(handle.state());
    return output.Check("koDirectAccessInfo");
  });
}

KoBool KoVolDirectAccessRead(KoWindow window, KoResult* result, KoAccHandle* access, uint32_t firstSector, void* buffer,
                             uint32_t sectors) {
  ApiCall call(GetApiName(ApiId::VolDirectAccessRead), window, result);
  return call.With<VolAccessHandle>(access, [&](VolAccessHandle& handle) {
    Transfer transfer;
    KO_TRY(MeasureTransfer(handle.state(), firstSector, sectors, transfer));
    KO_TRY(CheckWritable(buffer, transfer.size));
    const MutableBytes bytes(static_cast<uint8_t*>(buffer), transfer.size);
    FillBytes(bytes.subspan(transfer.onMedium));
    return handle.volume().DirectAccessRead(call.window(), firstSector, bytes.first(transfer.onMedium));
  });
}

KoBool KoVolDirectAccessWrite(KoWindow window, KoResult* result, KoAccHandle* access, uint32_t firstSector,
                              const void* data, uint32_t sectors) {
  ApiCall call(GetApiName(ApiId::VolDirectAccessWrite), window, result);
  return call.With<VolAccessHandle>(access, [&](VolAccessHandle& handle) {
    Transfer transfer;
    KO_TRY(MeasureTransfer(handle.state(), firstSector, sectors, transfer));
    KO_TRY(CheckReadable(data, transfer.size));
    if (transfer.onMedium == 0 && firstSector + sectors > handle.state().Capacity) return ResultCode::BadParameter;
    return handle.volume().DirectAccessWrite(call.window(), firstSector,
                                             {static_cast<const uint8_t*>(data), transfer.onMedium});
  });
}

KoBool KoVolDirectAccessFlush(KoWindow window, KoResult* result, KoAccHandle* access) {
  ApiCall call(GetApiName(ApiId::VolDirectAccessFlush), window, result);
  return call.With<VolAccessHandle>(
      access, [&](VolAccessHandle& handle) { return handle.volume().DirectAccessFlush(call.window()); });
}

KoBool KoVolEndDirectAccess(KoWindow window, KoResult* result, KoAccHandle* access) {
  ApiCall call(GetApiName(ApiId::VolEndDirectAccess), window, result);
  return call.With<VolAccessHandle>(access, [&](VolAccessHandle& handle) {
    const ScopeExit close([&] { handle.Close(); });
    return handle.volume().EndDirectAccess(call.window());
  });
}

}  // extern "C"
