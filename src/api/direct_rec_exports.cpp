// Direct recording. Each function for titles has a twin for data volumes, which has no title number.
#include <kodeon/video.h>

#include "api/add_object.h"
#include "api/arguments.h"
#include "api/vol_handle.h"

namespace ko {
namespace {

using VolRecHandle = DependentHandle<HandleKind::Recording, koDirectRecInfo>;

constexpr uint32_t kNoTitle = 0;
constexpr uint32_t kFirstSection = 1;

KoBool Check(ApiCall call, KoVolHandle* volume, uint32_t title, const koDirectRecParam* param, koDirectRecInfo* info) {
  return WithVolume(call, volume, [&](KoVolAPI& api) {
    KO_TRY(CheckInput(param, "koDirectRecParam"));
    const OutputStruct output(info, {sizeof(*info)});
    KO_TRY(output.Check("koDirectRecInfo"));
    koDirectRecInfo answer{.StructLength = sizeof(answer)};
    KO_TRY(api.volume().DirectRecCheck(call.window(), title, *param, answer));
    output.Store(answer);
    return ResultCode::Ok;
  });
}

KoRecHandle* Begin(ApiCall call, KoVolHandle* volume, uint32_t title, const koDirectRecParam* param) {
  KoRecHandle* hostHandle = nullptr;
  WithVolHandle(call, volume, [&](VolHandle& handle) {
    KO_TRY(CheckInput(param, "koDirectRecParam"));
    return handle.Open<VolRecHandle>(hostHandle, [&](VolRecHandle& recording) {
      recording.state().StructLength = sizeof(koDirectRecInfo);
      return recording.volume().DirectRecBegin(call.window(), title, *param, recording.state());
    });
  });
  return hostHandle;
}

KoBool GetInfo(ApiCall call, KoRecHandle* hostHandle, koDirectRecInfo* info) {
  return call.With<VolRecHandle>(hostHandle, [&](VolRecHandle& recording) {
    const OutputStruct output(info, {sizeof(*info)});
    output.Store(recording.state());
    return output.Check("koDirectRecInfo");
  });
}

KoBool Write(ApiCall call, KoRecHandle* hostHandle, const void* data, uint32_t sectors) {
  return call.With<VolRecHandle>(hostHandle, [&](VolRecHandle& recording) {
    const uint64_t size = uint64_t{recording.state().SectorSize} * sectors;
    if (size > UINT32_MAX) return ResultCode::BadParameter;
    KO_TRY(CheckReadable(data, size));
    return recording.volume().DirectRecWrite(call.window(), {static_cast<const uint8_t*>(data), size},
                                             recording.state());
  });
}

KoBool End(ApiCall call, KoRecHandle* hostHandle) {
  return call.With<VolRecHandle>(hostHandle, [&](VolRecHandle& recording) {
    const ScopeExit close([&] { recording.Close(); });
    return recording.volume().DirectRecEnd(call.window());
  });
}

koDirectRecInfoV1 InOldForm(const koDirectRecInfo& info) {
  return {sizeof(koDirectRecInfoV1), info.TitleNo,   info.FileType,        info.Dirty,
          info.SectorSize,           info.FileStart, info.RecordedSectors, info.FreeSectors};
}

KoBool RetrieveFile(ApiCall call, KoVolHandle* volume, uint32_t section, koDirectRecInfo* info) {
  return WithVolume(call, volume, [&](KoVolAPI& api) {
    const OutputStruct output(info, {sizeof(koDirectRecInfoV1), sizeof(koDirectRecInfo)});
    KO_TRY(output.Check("koDirectRecInfo"));
    koDirectRecInfo answer{.StructLength = sizeof(answer)};
    KO_TRY(api.volume().DirectRecRetrieveFile(call.window(), section, answer));
    output.length() == sizeof(koDirectRecInfoV1) ? output.Store(InOldForm(answer)) : output.Store(answer);
    return ResultCode::Ok;
  });
}

KoBool RecoverFile(ApiCall call, KoVolHandle* volume, uint32_t sectors) {
  return WithVolume(call, volume,
                    [&](KoVolAPI& api) { return api.volume().DirectRecRecoverFile(call.window(), sectors); });
}

KoBool ForgetFile(ApiCall call, KoVolHandle* volume) {
  return WithVolume(call, volume, [&](KoVolAPI& api) { return api.volume().DirectRecDeleteFile(call.window()); });
}

template <class Object>
KoBool AddRecordedFile(ApiCall call, KoVolHandle* volume, const Object* object, const koObjectInfo* info) {
  return WithVolume(call, volume, [&](KoVolAPI& api) {
    AddRequest request;
    KO_TRY(ReadAddObject(object, AddObjectUse::NewObject, request));
    if (info != nullptr) KO_TRY(CheckInput(info, "koObjectInfo"));
    return api.volume().AddDirectRecFileSub(call.window(), *request.name, *request.directory,
                                            static_cast<AddAction>(request.action), info);
  });
}

}  // namespace
}  // namespace ko

using namespace ko;

extern "C" {

KoBool KoVolDirectRecCheck(KoWindow window, KoResult* result, KoVolHandle* volume, const koDirectRecParam* param,
                           koDirectRecInfo* info) {
  return Check({GetApiName(ApiId::VolDirectRecCheck), window, result}, volume, kNoTitle, param, info);
}

KoBool KoVolTitleDirectRecCheck(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t titleNo,
                                const koDirectRecParam* param, koDirectRecInfo* info) {
  return Check({GetApiName(ApiId::VolTitleDirectRecCheck), window, result}, volume, titleNo, param, info);
}

KoRecHandle* KoVolDirectRecBegin(KoWindow window, KoResult* result, KoVolHandle* volume,
                                 const koDirectRecParam* param) {
  return Begin({GetApiName(ApiId::VolDirectRecBegin), window, result}, volume, kNoTitle, param);
}

KoRecHandle* KoVolTitleDirectRecBegin(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t titleNo,
                                      const koDirectRecParam* param) {
  return Begin({GetApiName(ApiId::VolTitleDirectRecBegin), window, result}, volume, titleNo, param);
}

KoBool KoVolDirectRecInfo(KoWindow window, KoResult* result, KoRecHandle* recording, koDirectRecInfo* info) {
  return GetInfo({GetApiName(ApiId::VolDirectRecInfo), window, result}, recording, info);
}

KoBool KoVolTitleDirectRecInfo(KoWindow window, KoResult* result, KoRecHandle* recording, koDirectRecInfo* info) {
  return GetInfo({GetApiName(ApiId::VolTitleDirectRecInfo), window, result}, recording, info);
}

KoBool KoVolDirectRecWrite(KoWindow window, KoResult* result, KoRecHandle* recording, const void* data,
                           uint32_t sectors) {
  return Write({GetApiName(ApiId::VolDirectRecWrite), window, result}, recording, data, sectors);
}

KoBool KoVolTitleDirectRecWrite(KoWindow window, KoResult* result, KoRecHandle* recording, const void* data,
                                uint32_t sectors) {
  return Write({GetApiName(ApiId::VolTitleDirectRecWrite), window, result}, recording, data, sectors);
}

KoBool KoVolDirectRecEnd(KoWindow window, KoResult* result, KoRecHandle* recording) {
  return End({GetApiName(ApiId::VolDirectRecEnd), window, result}, recording);
}

KoBool KoVolTitleDirectRecEnd(KoWindow window, KoResult* result, KoRecHandle* recording) {
  return End({GetApiName(ApiId::VolTitleDirectRecEnd), window, result}, recording);
}

KoBool KoVolDirectRecRetrieveFile(KoWindow window, KoResult* result, KoVolHandle* volume, koDirectRecInfo* info) {
  return RetrieveFile({GetApiName(ApiId::VolDirectRecRetrieveFile), window, result}, volume, kFirstSection, info);
}

KoBool KoVolTitleDirectRecRetrieveFile(KoWindow window, KoResult* result, KoVolHandle* volume, koDirectRecInfo* info) {
  return RetrieveFile({GetApiName(ApiId::VolTitleDirectRecRetrieveFile), window, result}, volume, kFirstSection, info);
}

KoBool KoVolTitleDirectRecRetrieveFileSection(KoWindow window, KoResult* result, KoVolHandle* volume,
                                              uint32_t sectionNo, koDirectRecInfo* info) {
  return RetrieveFile({GetApiName(ApiId::VolTitleDirectRecRetrieveFileSection), window, result}, volume, sectionNo,
                      info);
}

KoBool KoVolDirectRecRecoverFile(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t sectors) {
  return RecoverFile({GetApiName(ApiId::VolDirectRecRecoverFile), window, result}, volume, sectors);
}

KoBool KoVolTitleDirectRecRecoverFile(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t sectors) {
  return RecoverFile({GetApiName(ApiId::VolTitleDirectRecRecoverFile), window, result}, volume, sectors);
}

KoBool KoVolDirectRecDeleteFile(KoWindow window, KoResult* result, KoVolHandle* volume) {
  return ForgetFile({GetApiName(ApiId::VolDirectRecDeleteFile), window, result}, volume);
}

KoBool KoVolTitleDirectRecDeleteFile(KoWindow window, KoResult* result, KoVolHandle* volume) {
  return ForgetFile({GetApiName(ApiId::VolTitleDirectRecDeleteFile), window, result}, volume);
}

KoBool KoVolAddDirectRecFileSub(KoWindow window, KoResult* result, KoVolHandle* volume, const koAddObject* object,
                                const koObjectInfo* info) {
  return AddRecordedFile({GetApiName(ApiId::VolAddDirectRecFileSub), window, result}, volume, object, info);
}

KoBool KoVolAddDirectRecFileSubW(KoWindow window, KoResult* result, KoVolHandle* volume, const koAddObjectW* object,
                                 const koObjectInfo* info) {
  return AddRecordedFile({GetApiNameW(ApiId::VolAddDirectRecFileSub), window, result}, volume, object, info);
}

}  // extern "C"
