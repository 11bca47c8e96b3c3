// The exported functions that list the machine's hard disks.
#include <kodeon/hard_disk.h>

#include <algorithm>

#include "api/arguments.h"
#include "platform/disk.h"
#include "runtime/api_call.h"

using namespace ko;

KoBool KoHdGetNoOfDrives(KoWindow window, KoResult* result, uint32_t* count) {
  return ApiCall(GetApiName(ApiId::HdGetNoOfDrives), window, result).WithOpenMutex([&] {
    KO_TRY(CheckWritable(count, sizeof(*count)));
    *count = 0;
    if (OpenHandleCount() != 0) return ResultCode::Busy;
    *count = static_cast<uint32_t>(ListHardDisks(KO_MAX_HARD_DISKS).size());
    return ResultCode::Ok;
  });
}

KoBool KoHdGetDriveInfo(KoWindow window, KoResult* result, uint32_t index, koHardDriveInfo* info) {
  return ApiCall(GetApiName(ApiId::HdGetDriveInfo), window, result).WithOpenMutex([&] {
    const OutputStruct output(info, {sizeof(*info)});
    KO_TRY(output.Check("koHardDriveInfo"));
    const std::vector<HardDisk> disks = ListHardDisks(KO_MAX_HARD_DISKS);
    if (index >= disks.size()) return ResultCode::BadParameter;
    koHardDriveInfo answer{.DiskNo = disks[index].number};
    CopyText(answer.Name, disks[index].name);
    output.Store(answer);
    return ResultCode::Ok;
  });
}

KoBool KoHdGetDiskInfo(KoWindow window, KoResult* result, uint32_t diskNo, koHardDiskInfo* info) {
  return ApiCall(GetApiName(ApiId::HdGetDiskInfo), window, result).WithOpenMutex([&] {
    // Clearing the structure is all there is to fill in.
    KO_TRY(OutputStruct(info, {sizeof(*info)}).Check("koHardDiskInfo"));
    const std::vector<HardDisk> disks = ListHardDisks(KO_MAX_HARD_DISKS);
    const bool exists = std::ranges::find(disks, diskNo, &HardDisk::number) != disks.end();
    return exists ? ResultCode::Ok : ResultCode::BadParameter;
  });
}
