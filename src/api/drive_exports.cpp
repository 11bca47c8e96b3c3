// The exported functions that list and open drives, and those that address a drive by its number.
#include <kodeon/device.h>

#include "api/arguments.h"
#include "api/dev_call.h"
#include "api/disc_queries.h"
#include "device/drive/phys_dev.h"
#include "device/drive/speed_limit.h"
#include "platform/device_security.h"
#include "runtime/library.h"
#include "runtime/report.h"

namespace ko {
namespace {

ResultCode FindDrive(uint32_t devNo, std::shared_ptr<ListedDrive>& drive) {
  const DevDescList& drives = PhysDevInit::EnsureDevList();
  if (devNo >= drives.size()) return ReportBadParameter("DevNo");
  drive = drives[devNo];
  return ResultCode::Ok;
}

ResultCode CheckNoHandleIsOpen() { return OpenHandleCount() == 0 ? ResultCode::Ok : ResultCode::Busy; }

// ---- The list

void Describe(const DevDesc& desc, koDevInfo& info) { info = DescribeDevice(desc); }
void Describe(const DevDesc& desc, koDevInfoW& info) { info = Widen(DescribeDevice(desc)); }

template <class Info>
ResultCode ClearList(std::span<Info> list, const char* lengthName) {
  if (list.empty()) return ResultCode::Ok;
  if (list.size_bytes() > UINT32_MAX) return ResultCode::BadPointer;
  KO_TRY(CheckWritable(list.data(), list.size_bytes()));
  if (list.front().StructLength != sizeof(Info)) return ReportBadParameter(lengthName);
  std::ranges::fill(list, Info{});
  return ResultCode::Ok;
}

template <class Module, class Info>
uint32_t GetDevList(ApiCall call, Module* module, Info* list, uint32_t room, const char* lengthName) {
  size_t count = 0;
  call.WithOpenMutex([&] {
    if (module) KO_TRY(CheckWritable(module, sizeof(*module)));
    if (list) KO_TRY(ClearList(std::span(list, room), lengthName));
    const DevDescList& drives = PhysDevInit::EnsureDevList();
    count = list ? std::min<size_t>(drives.size(), room) : drives.size();
    for (size_t index = 0; list && index < count; ++index) Describe(drives[index]->desc, list[index]);
    if (module) FillModuleInfo(*module);
    return ResultCode::Ok;
  });
  return static_cast<uint32_t>(count);
}

// Makes the handle under "DLLKO.OPEN", and waits for the drive under no lock.
ResultCode OpenDrive(ApiCall& call, uint32_t devNo, KoDevHandle*& hostHandle) {
  std::shared_ptr<ListedDrive> drive;
  KO_TRY(FindDrive(devNo, drive));
  const DevAddress& address = drive->desc.address;
  auto handle = std::make_unique<DevHandle>(Format("DLLKO.DEV.%u.%u.%u", address.adapter, address.target, address.lun));
  handle->Adopt(std::make_unique<PhysDev>(drive));
  call.ReleaseLocks();

  if (const ResultCode result = FsMapError(handle->device().GetInfo(call.window(), false)); Failed(result)) {
    Ignore(call.AcquireOpenMutex());  // the count of open handles is about to change
    return result;
  }
  if (LoadSettings().speedFiltering) handle->writeSpeedLimit = LimitWriteSpeed(call.window(), handle->device());
  hostHandle = handle.release()->ToHost<KoDevHandle>();
  return ResultCode::Ok;
}

// ---- By number

ResultCode Control(uint32_t devNo, int32_t request, koCtrlData* data) {
  const OutputStruct output(data, {sizeof(*data)});
  KO_TRY(output.Check("koCtrlData"));
  if (request < KO_CONTROL_TEST_READY || request > KO_CONTROL_UNLOCK) return ResultCode::BadParameter;
  std::shared_ptr<ListedDrive> drive;
  KO_TRY(FindDrive(devNo, drive));

  koCtrlData answer{};
  const DevStatus status = PhysDevInit::Control(*drive, request, answer.Flags);
  output.Store(answer);
  if (!Failed(status)) return ResultCode::Ok;
  return answer.Flags != 0 ? ResultCode::BadRequest : ResultCode::NotReady;
}

ResultCode CheckSystemHasSecurity() {
  return SystemHasSecurityDescriptors() ? ResultCode::Ok : ReportFailure("OS not supported", ResultCode::BadRequest);
}

ResultCode SetSecurityInfo(uint32_t devNo, const koSecurityInfo* info) {
  KO_TRY(CheckInput(info, "koSecurityInfo"));
  KO_TRY(CheckReadable(info->pDesc, info->nDesc));
  KO_TRY(CheckSystemHasSecurity());
  const Bytes descriptor(static_cast<const uint8_t*>(info->pDesc), info->nDesc);
  if ((info->pDesc || info->nDesc != 0) && !IsSecurityDescriptor(descriptor)) {
    return ReportBadParameter("koSecurityInfo::pDesc");
  }
  KO_TRY(CheckNoHandleIsOpen());
  if (devNo == KO_DEV_CLASSES) return SetDevClassSecurityInfo(info->DevClasses, descriptor);

  std::shared_ptr<ListedDrive> drive;
  KO_TRY(FindDrive(devNo, drive));
  return FsMapError(StatusOf(SetDriveSecurity(drive->drive.port(), descriptor)));
}

ResultCode GetSecurityInfo(uint32_t devNo, koSecurityInfo* info) {
  if (ResIsBadStructLenWritePtr(info)) return ResultCode::BadPointer;
  KO_TRY(CheckInput(info, "koSecurityInfo"));
  if (info->nDesc == 0) return ReportBadParameter("koSecurityInfo::nDesc");
  KO_TRY(CheckWritable(info->pDesc, info->nDesc));

  const MutableBytes descriptor(static_cast<uint8_t*>(info->pDesc), std::exchange(info->nDesc, 0));
  KO_TRY(CheckSystemHasSecurity());
  std::shared_ptr<ListedDrive> drive;
  KO_TRY(FindDrive(devNo, drive));
  return FsMapError(StatusOf(GetDriveSecurity(drive->drive.port(), descriptor, info->nDesc)));
}

}  // namespace
}  // namespace ko

using namespace ko;

uint32_t KoDevGetDevList(KoWindow window, KoResult* result, koModuleInfo* module, koDevInfo* list, uint32_t count) {
  return GetDevList({GetApiName(ApiId::DevGetDevList), window, result}, module, list, count, "koDevInfo::StructLength");
}

uint32_t KoDevGetDevListW(KoWindow window, KoResult* result, koModuleInfoW* module, koDevInfoW* list, uint32_t count) {
  return GetDevList({GetApiNameW(ApiId::DevGetDevList), window, result}, module, list, count,
                    "koDevInfoW::StructLength");
}

KoBool KoDevUpdateDevList(KoWindow window, KoResult* result) {
  return ApiCall(GetApiName(ApiId::DevUpdateDevList), window, result).WithOpenMutex([] {
    KO_TRY(CheckNoHandleIsOpen());
    PhysDevInit::UpdateDevList();
    return ResultCode::Ok;
  });
}

KoDevHandle* KoDevOpen(KoWindow window, KoResult* result, uint32_t devNo) {
  KoDevHandle* handle = nullptr;
  ApiCall call(GetApiName(ApiId::DevOpen), window, result);
  call.WithOpenMutex([&] { return OpenDrive(call, devNo, handle); });
  return handle;
}

KoBool KoDevGetDevCapa(KoWindow window, KoResult* result, uint32_t devNo, koDevCapaInfo* info) {
  return ApiCall(GetApiName(ApiId::DevGetDevCapa), window, result).WithOpenMutex([&] {
    const OutputStruct output(info, {sizeof(*info)});
    KO_TRY(output.Check("koDevCapaInfo"));
    std::shared_ptr<ListedDrive> drive;
    KO_TRY(FindDrive(devNo, drive));
    koDevCapaInfo answer;
    KO_TRY(FsMapError(PhysDevInit::GetCapabilities(*drive, answer)));
    output.Store(answer);
    return ResultCode::Ok;
  });
}

KoBool KoDevGetDevSerialNo(KoWindow window, KoResult* result, uint32_t devNo, koDevSerialNo* serial) {
  return ApiCall(GetApiName(ApiId::DevGetDevSerialNo), window, result).WithOpenMutex([&] {
    const OutputStruct output(serial, {sizeof(*serial)});
    KO_TRY(output.Check("koDevSerialNo"));
    std::shared_ptr<ListedDrive> drive;
    KO_TRY(FindDrive(devNo, drive));
    std::string text;
    KO_TRY(FsMapError(PhysDevInit::GetSerNo(*drive, text)));
    koDevSerialNo answer{};
    CopyText(answer.SerialNo, text);
    output.Store(answer);
    return ResultCode::Ok;
  });
}

KoBool KoDevControl(KoWindow window, KoResult* result, uint32_t devNo, int32_t request, koCtrlData* data) {
  ApiCall call(GetApiName(ApiId::DevControl), window, result);
  return call.WithOpenMutex([&] { return Control(devNo, request, data); });
}

KoBool KoDevSetAccessToken(KoWindow window, KoResult* result, void* token) {
  return ApiCall(GetApiName(ApiId::DevSetAccessToken), window, result).WithOpenMutex([&] {
    KO_TRY(CheckNoHandleIsOpen());
    return SetScsiAccessToken(token) ? ResultCode::Ok : ResultCode::BadHandle;
  });
}

KoBool KoDevSetExclusiveMode(KoWindow window, KoResult* result, uint32_t exclusive) {
  return ApiCall(GetApiName(ApiId::DevSetExclusiveMode), window, result).WithOpenMutex([&] {
    KO_TRY(CheckNoHandleIsOpen());
    PhysDevInit::SetExclusiveMode(exclusive != 0);
    return ResultCode::Ok;
  });
}

KoBool KoDevSetSecurityInfo(KoWindow window, KoResult* result, uint32_t devNo, const koSecurityInfo* info) {
  ApiCall call(GetApiName(ApiId::DevSetSecurityInfo), window, result);
  return call.WithOpenMutex([&] { return SetSecurityInfo(devNo, info); });
}

KoBool KoDevGetSecurityInfo(KoWindow window, KoResult* result, uint32_t devNo, koSecurityInfo* info) {
  ApiCall call(GetApiName(ApiId::DevGetSecurityInfo), window, result);
  return call.WithOpenMutex([&] { return GetSecurityInfo(devNo, info); });
}
