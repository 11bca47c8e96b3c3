// Creating and destroying volumes, and their project files.
#include <kodeon/volume.h>

#include "api/arguments.h"
#include "api/dev_handle.h"
#include "api/project/replay.h"
#include "api/vol_handle.h"
#include "api/volume_options.h"

namespace ko {
namespace {

// No directory is the system's.
template <class Char>
ResultCode ReadTmpDir(const Char* text, HostPath& tmpDir) {
  return text == nullptr ? ResultCode::Ok : ReadHostPath(text, tmpDir, kMaxPath);
}

ResultCode MakeHandle(KoBool logging, KoVolHandle*& hostHandle, FunctionRef<ResultCode(KoVolAPI&)> create) {
  auto handle = std::make_unique<VolHandle>(logging != 0);
  KO_TRY(create(handle->api()));
  hostHandle = handle.release()->ToHost<KoVolHandle>();
  return ResultCode::Ok;
}

template <class Char, class Options>
KoVolHandle* CreateFromOptions(ApiCall call, const Options* options, const Char* tmpDirText, KoBool logging) {
  KoVolHandle* volume = nullptr;
  call.WithOpenMutex([&] {
    HostPath tmpDir;
    koVolOptionsW converted;
    KO_TRY(CheckVolOptions(options));
    KO_TRY(ReadTmpDir(tmpDirText, tmpDir));
    KO_TRY(ConvertVolOptions(options, converted));
    return MakeHandle(logging, volume,
                      [&](KoVolAPI& api) { return api.CreateFromOptions(call.window(), converted, tmpDir); });
  });
  return volume;
}

template <class Char>
KoVolHandle* CreateFromFile(ApiCall call, const Char* pathText, const Char* tmpDirText, KoBool logging,
                            KoDevHandle* device) {
  KoVolHandle* volume = nullptr;
  const auto create = [&](DevObject* target) {
    HostPath path;
    HostPath tmpDir;
    KO_TRY(ReadHostPath(pathText, path));
    KO_TRY(ReadTmpDir(tmpDirText, tmpDir));
    return MakeHandle(logging, volume,
                      [&](KoVolAPI& api) { return ReplayProject(call.window(), path, tmpDir, target, api); });
  };
  if (device == nullptr) {
    call.WithOpenMutex([&] { return create(nullptr); });
  } else {
    call.With<DevHandle>(
        device, [&](DevHandle& handle) { return create(&handle.device()); }, OpenLock::Needed);
  }
  return volume;
}

template <class Char>
KoBool SaveToFile(ApiCall call, KoVolHandle* volume, const Char* pathText) {
  return WithVolume(call, volume, [&](KoVolAPI& api) {
    HostPath path;
    KO_TRY(ReadHostPath(pathText, path));
    return api.SaveToFile(path);
  });
}

ResultCode GetComment(KoVolAPI& api, koGetComment* comment) {
  if (ResIsBadStructLenWritePtr(comment)) return ResultCode::BadPointer;
  ResultCode checked = CheckInput(comment, "koGetComment");
  if (!Failed(checked) && comment->pData != nullptr) checked = CheckWritable(comment->pData, comment->Length);
  if (Failed(checked)) {
    if (comment->StructLength >= offsetof(koGetComment, Length) + sizeof(comment->Length)) comment->Length = 0;
    return checked;
  }

  Bytes stored;
  KO_TRY(api.GetComment(comment->Type, stored));
  if (stored.size() > comment->Length) return ResultCode::BadParameter;
  if (comment->pData != nullptr) CopyBytes({static_cast<uint8_t*>(comment->pData), comment->Length}, stored);
  comment->Length = static_cast<uint32_t>(stored.size());
  return ResultCode::Ok;
}

template <class Info>
KoBool GetVolumeInfo(ApiCall call, KoVolHandle* volume, Info* info) {
  const OutputStruct output(info, {offsetof(Info, FileSystems), sizeof(Info)});
  return WithVolume(call, volume, [&](KoVolAPI& api) {
    KO_TRY(output.Check(std::is_same_v<Info, koVolumeInfo> ? "koVolumeInfo" : "koVolumeInfoW"));
    koVolumeInfoW wide{.StructLength = sizeof(wide)};
    KO_TRY(api.volume().GetVolumeInfo(wide));
    Info answer{.VolumeSetSize = wide.VolumeSetSize,
                .VolumeSequenceNo = wide.VolumeSequenceNo,
                .FileSystems = wide.FileSystems};
    CopyText(answer.VolumeSetId, TextOf(wide.VolumeSetId));
    CopyText(answer.VolumeId, TextOf(wide.VolumeId));
    output.Store(answer);
    return ResultCode::Ok;
  });
}

}  // namespace
}  // namespace ko

using namespace ko;

extern "C" {

KoVolHandle* KoVolCreate(KoWindow window, KoResult* result, const koVolOptions* options) {
  return KoVolCreateFromOptions(window, result, options, /*tmpDir=*/nullptr, /*logging=*/0);
}

KoVolHandle* KoVolCreateW(KoWindow window, KoResult* result, const koVolOptionsW* options) {
  return KoVolCreateFromOptionsW(window, result, options, /*tmpDir=*/nullptr, /*logging=*/0);
}

KoVolHandle* KoVolCreateFromOptions(KoWindow window, KoResult* result, const koVolOptions* options, const char* tmpDir,
                                    KoBool logging) {
  return CreateFromOptions({GetApiName(ApiId::VolCreateFromOptions), window, result}, options, tmpDir, logging);
}

KoVolHandle* KoVolCreateFromOptionsW(KoWindow window, KoResult* result, const koVolOptionsW* options,
                                     const KoChar16* tmpDir, KoBool logging) {
  return CreateFromOptions({GetApiNameW(ApiId::VolCreateFromOptions), window, result}, options, tmpDir, logging);
}

KoVolHandle* KoVolCreateFromFile(KoWindow window, KoResult* result, const char* path, const char* tmpDir,
                                 KoBool logging, KoDevHandle* device) {
  return CreateFromFile({GetApiName(ApiId::VolCreateFromFile), window, result}, path, tmpDir, logging, device);
}

KoVolHandle* KoVolCreateFromFileW(KoWindow window, KoResult* result, const KoChar16* path, const KoChar16* tmpDir,
                                  KoBool logging, KoDevHandle* device) {
  return CreateFromFile({GetApiNameW(ApiId::VolCreateFromFile), window, result}, path, tmpDir, logging, device);
}

KoBool KoVolDestroy(KoWindow window, KoResult* result, KoVolHandle* volume) {
  ApiCall call(GetApiName(ApiId::VolDestroy), window, result);
  const auto destroy = [](VolHandle& handle) {
    delete &handle;
    return ResultCode::Ok;
  };
  return call.With<VolHandle>(volume, destroy, OpenLock::Needed);
}

KoBool KoVolSetTmpPath(KoWindow window, KoResult* result, KoVolHandle* volume, const char* tmpDir) {
  ApiCall call(GetApiName(ApiId::VolSetTmpPath), window, result);
  return WithVolume(call, volume, [&](KoVolAPI& api) {
    HostPath path;
    KO_TRY(ReadHostPath(tmpDir, path, kMaxPath));
    return api.volume().SetTmpPath(path);
  });
}

KoBool KoVolSaveToFile(KoWindow window, KoResult* result, KoVolHandle* volume, const char* path) {
  return SaveToFile({GetApiName(ApiId::VolSaveToFile), window, result}, volume, path);
}

KoBool KoVolSaveToFileW(KoWindow window, KoResult* result, KoVolHandle* volume, const KoChar16* path) {
  return SaveToFile({GetApiNameW(ApiId::VolSaveToFile), window, result}, volume, path);
}

KoBool KoVolSetFileComment(KoWindow window, KoResult* result, KoVolHandle* volume, const koSetComment* comment) {
  ApiCall call("KoVolSetFileComment()", window, result);
  return WithVolume(call, volume, [&](KoVolAPI& api) {
    KO_TRY(CheckInput(comment, "koSetComment"));
    KO_TRY(CheckReadable(comment->pData, comment->Length));
    return api.SetComment(comment->Type, {static_cast<const uint8_t*>(comment->pData), comment->Length});
  });
}

KoBool KoVolGetFileComment(KoWindow window, KoResult* result, KoVolHandle* volume, koGetComment* comment) {
  ApiCall call("KoVolGetFileComment()", window, result);
  return WithVolume(call, volume, [&](KoVolAPI& api) { return GetComment(api, comment); });
}

KoBool KoVolGetVolumeInfo(KoWindow window, KoResult* result, KoVolHandle* volume, koVolumeInfo* info) {
  return GetVolumeInfo({GetApiName(ApiId::VolGetVolumeInfo), window, result}, volume, info);
}

KoBool KoVolGetVolumeInfoW(KoWindow window, KoResult* result, KoVolHandle* volume, koVolumeInfoW* info) {
  return GetVolumeInfo({GetApiNameW(ApiId::VolGetVolumeInfo), window, result}, volume, info);
}

}  // extern "C"
