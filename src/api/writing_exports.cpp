// Mounting, measuring and writing a volume.
#include <kodeon/volume.h>

#include "api/arguments.h"
#include "api/dev_handle.h"
#include "api/image_options.h"
#include "api/vol_handle.h"
#include "engine/space_record.h"
#include "runtime/report.h"

namespace ko {
namespace {

template <class Char>
KoBool WriteToImage(ApiCall call, KoVolHandle* volume, const Char* pathText, const koImageOptions* options) {
  return WithVolume(call, volume, [&](KoVolAPI& api) -> ResultCode {
    HostPath path;
    KO_TRY(CheckImageOptions(options));
    KO_TRY(ReadHostPath(pathText, path));
    if (path.empty()) return ReportFailure("The path of the image file is empty.", ResultCode::NameTooLong);
    return api.volume().WriteToImage(call.window(), path, ZeroExtended(options));
  });
}

void StoreSpaceAndTime(const SpaceRecord& space, const OutputStruct& output) {
  if (output.length() == sizeof(koSpaceAndTimeInfoV1)) {
    output.Store(koSpaceAndTimeInfoV1{
        .UsedSectors = space.endSector, .FreeSectors = space.freeSectors, .RecordingTime = space.seconds});
    return;
  }
  output.Store(koSpaceAndTimeInfo{.Capacity = space.capacity,
                                  .UsedSectors = space.endSector,
                                  .RecordSectors = space.sectorsToWrite,
                                  .FreeSectors = space.freeSectors,
                                  .RecordingTime = space.seconds});
}

}  // namespace
}  // namespace ko

using namespace ko;

extern "C" {

KoBool KoVolSetRecOptions(KoWindow window, KoResult* result, KoVolHandle* volume, const koRecOptions* options) {
  ApiCall call(GetApiName(ApiId::VolSetRecOptions), window, result);
  return WithVolume(call, volume, [&](KoVolAPI& api) {
    KO_TRY(CheckInput(options, "koRecOptions"));
    return api.SetRecOptions(*options);
  });
}

KoBool KoVolMountDev(KoWindow window, KoResult* result, KoVolHandle* volume, KoDevHandle* device) {
  ApiCall call(GetApiName(ApiId::VolMountDev), window, result);
  return WithVolume(call, volume, [&](KoVolAPI& api) {
    DevHandle* handle = nullptr;
    KO_TRY(call.Lock(device, handle));
    return api.volume().MountDev(call.window(), handle->device());
  });
}

KoBool KoVolUnmountDev(KoWindow window, KoResult* result, KoVolHandle* volume) {
  ApiCall call(GetApiName(ApiId::VolUnmountDev), window, result);
  return WithVolume(call, volume, [&](KoVolAPI& api) { return api.volume().UnmountDev(call.window()); });
}

KoBool KoVolGetSpaceAndTimeInfo(KoWindow window, KoResult* result, KoVolHandle* volume, koSpaceAndTimeInfo* info) {
  ApiCall call(GetApiName(ApiId::VolGetSpaceAndTimeInfo), window, result);
  const OutputStruct output(info, {sizeof(koSpaceAndTimeInfoV1), sizeof(koSpaceAndTimeInfo)});
  return WithVolume(call, volume, [&](KoVolAPI& api) {
    KO_TRY(output.Check("koSpaceAndTimeInfo"));
    SpaceRecord space{.wantUsed = true, .wantFree = true, .wantTime = true};
    KO_TRY(api.volume().GetSpaceAndTimeInfo(call.window(), space));
    StoreSpaceAndTime(space, output);
    return ResultCode::Ok;
  });
}

uint32_t KoVolGetUsedSpace(KoWindow window, KoResult* result, KoVolHandle* volume) {
  ApiCall call(GetApiName(ApiId::VolGetUsedSpace), window, result);
  SpaceRecord space{.wantUsed = true};
  const KoBool measured =
      WithVolume(call, volume, [&](KoVolAPI& api) { return api.volume().GetSpaceAndTimeInfo(call.window(), space); });
  return measured ? space.endSector : 0;
}

uint32_t KoVolGetUsedImageSpace(KoWindow window, KoResult* result, KoVolHandle* volume, const koImageOptions* options) {
  ApiCall call(GetApiName(ApiId::VolGetUsedImageSpace), window, result);
  SpaceRecord space{.wantUsed = true};
  const KoBool measured = WithVolume(call, volume, [&](KoVolAPI& api) {
    KO_TRY(CheckImageOptions(options));
    return api.volume().GetUsedImageSpace(call.window(), ZeroExtended(options), space);
  });
  return measured ? space.endSector : 0;
}

KoBool KoVolWriteToDisc(KoWindow window, KoResult* result, KoVolHandle* volume, koLiaLoaType closing) {
  ApiCall call(GetApiName(ApiId::VolWriteToDisc), window, result);
  return WithVolume(call, volume, [&](KoVolAPI& api) -> ResultCode {
    if (closing < KO_CLOSE_NOTHING || closing > KO_CLOSE_SESSION) return ReportBadParameter("koLiaLoaType");
    return api.volume().WriteToDisc(call.window(), static_cast<CloseMode>(closing));
  });
}

KoBool KoVolWriteToImage(KoWindow window, KoResult* result, KoVolHandle* volume, const char* path,
                         const koImageOptions* options) {
  return WriteToImage({GetApiName(ApiId::VolWriteToImage), window, result}, volume, path, options);
}

KoBool KoVolWriteToImageW(KoWindow window, KoResult* result, KoVolHandle* volume, const KoChar16* path,
                          const koImageOptions* options) {
  return WriteToImage({GetApiNameW(ApiId::VolWriteToImage), window, result}, volume, path, options);
}

}  // extern "C"
