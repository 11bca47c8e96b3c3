// Adding and editing the files and directories of a volume.
#include <kodeon/volume.h>

#include "api/add_object.h"
#include "api/arguments.h"
#include "api/vol_handle.h"
#include "base/file_time.h"

namespace ko {
namespace {

template <class Object>
KoBool AddFile(ApiCall call, KoVolHandle* volume, const Object* object, FileKind kind) {
  return WithVolume(call, volume, [&](KoVolAPI& api) {
    AddRequest request;
    KO_TRY(ReadAddObject(object, AddObjectUse::HostObject, request));
    return api.AddFileSub(request, kind);
  });
}

template <class Object>
KoBool AddDir(ApiCall call, KoVolHandle* volume, const Object* object, AddScope scope) {
  return WithVolume(call, volume, [&](KoVolAPI& api) {
    AddRequest request;
    KO_TRY(ReadAddObject(
        object, scope == AddScope::ContentsOnly ? AddObjectUse::HostContents : AddObjectUse::HostObject, request));
    return api.AddDirSub(request, scope);
  });
}

template <class Object>
KoBool CreateDir(ApiCall call, KoVolHandle* volume, const Object* object) {
  return WithVolume(call, volume, [&](KoVolAPI& api) {
    AddRequest request;
    KO_TRY(ReadAddObject(object, AddObjectUse::NewObject, request));
    return api.CreateDirSub(request);
  });
}

template <class Object>
KoBool AddSession(ApiCall call, KoVolHandle* volume, uint32_t session, const Object* object) {
  return WithVolume(call, volume, [&](KoVolAPI& api) {
    AddRequest request;
    KO_TRY(ReadAddObject(object, AddObjectUse::Session, request));
    return api.AddSessionSub(call.window(), session, request);
  });
}

template <class Char>
KoBool AppendToFile(ApiCall call, KoVolHandle* volume, const Char* pathText, const Char* sourceText) {
  return WithVolume(call, volume, [&](KoVolAPI& api) {
    std::u16string path;
    HostPath source;
    KO_TRY(ReadVolumePath(pathText, path));
    KO_TRY(ReadHostPath(sourceText, source));
    return api.AppendCompoundFile(path, source);
  });
}

template <class Char>
KoBool DeleteObject(ApiCall call, KoVolHandle* volume, const Char* pathText, ObjectKind kind) {
  return WithVolume(call, volume, [&](KoVolAPI& api) {
    std::u16string path;
    KO_TRY(ReadVolumePath(pathText, path));
    return api.DeleteFileDir(path, kind);
  });
}

template <class Char>
KoBool RenameObject(ApiCall call, KoVolHandle* volume, const Char* oldText, const Char* newText, ObjectKind kind) {
  return WithVolume(call, volume, [&](KoVolAPI& api) {
    std::u16string oldPath;
    std::u16string newPath;
    KO_TRY(ReadVolumePath(oldText, oldPath));
    KO_TRY(ReadVolumePath(newText, newPath));
    return api.RenameFileDir(oldPath, newPath, kind);
  });
}

template <class Char>
KoBool GetObjectInfo(ApiCall call, KoVolHandle* volume, const Char* pathText, koObjectInfo* info) {
  constexpr KoFileTime kUnknown = ToKoFileTime(kNoFileTime);
  koObjectInfo answer{sizeof(answer), /*Attributes=*/0, kUnknown, kUnknown, kUnknown, KO_NO_SECTOR};
  const OutputStruct output(info, {sizeof(*info)});
  output.Store(answer);
  return WithVolume(call, volume, [&](KoVolAPI& api) {
    std::u16string path;
    KO_TRY(output.Check("koObjectInfo"));
    KO_TRY(ReadVolumePath(pathText, path));
    KO_TRY(api.volume().GetObjectInfo(path, ObjectKind::Any, answer));
    output.Store(answer);
    return ResultCode::Ok;
  });
}

template <class Char>
KoBool AddBootImage(ApiCall call, KoVolHandle* volume, const Char* imageText, const koBootImageParam* param) {
  return WithVolume(call, volume, [&](KoVolAPI& api) {
    HostPath image;
    KO_TRY(CheckText(imageText, kHostPathSize));
    KO_TRY(CheckInput(param, "koBootImageParam"));
    KO_TRY(ToHostPath(imageText, image));
    return api.AddDefaultBootImage(image, *param);
  });
}

}  // namespace
}  // namespace ko

using namespace ko;

extern "C" {

KoBool KoVolAddFileSub(KoWindow window, KoResult* result, KoVolHandle* volume, const koAddObject* object) {
  return AddFile({GetApiName(ApiId::VolAddFileSub), window, result}, volume, object, FileKind::Plain);
}

KoBool KoVolAddFileSubW(KoWindow window, KoResult* result, KoVolHandle* volume, const koAddObjectW* object) {
  return AddFile({GetApiNameW(ApiId::VolAddFileSub), window, result}, volume, object, FileKind::Plain);
}

KoBool KoVolAddCompoundFile(KoWindow window, KoResult* result, KoVolHandle* volume, const koAddObject* object) {
  return AddFile({GetApiName(ApiId::VolAddCompoundFile), window, result}, volume, object, FileKind::Compound);
}

KoBool KoVolAddCompoundFileW(KoWindow window, KoResult* result, KoVolHandle* volume, const koAddObjectW* object) {
  return AddFile({GetApiNameW(ApiId::VolAddCompoundFile), window, result}, volume, object, FileKind::Compound);
}

KoBool KoVolAppendCompoundFile(KoWindow window, KoResult* result, KoVolHandle* volume, const char* path,
                               const char* source) {
  return AppendToFile({GetApiName(ApiId::VolAppendCompoundFile), window, result}, volume, path, source);
}

KoBool KoVolAppendCompoundFileW(KoWindow window, KoResult* result, KoVolHandle* volume, const KoChar16* path,
                                const KoChar16* source) {
  return AppendToFile({GetApiNameW(ApiId::VolAppendCompoundFile), window, result}, volume, path, source);
}

KoBool KoVolAddDirSub(KoWindow window, KoResult* result, KoVolHandle* volume, const koAddObject* object) {
  return AddDir({GetApiName(ApiId::VolAddDirSub), window, result}, volume, object, AddScope::Directory);
}

KoBool KoVolAddDirSubW(KoWindow window, KoResult* result, KoVolHandle* volume, const koAddObjectW* object) {
  return AddDir({GetApiNameW(ApiId::VolAddDirSub), window, result}, volume, object, AddScope::Directory);
}

KoBool KoVolAddDirContentsSub(KoWindow window, KoResult* result, KoVolHandle* volume, const koAddObject* object) {
  return AddDir({GetApiName(ApiId::VolAddDirContentsSub), window, result}, volume, object, AddScope::ContentsOnly);
}

KoBool KoVolAddDirContentsSubW(KoWindow window, KoResult* result, KoVolHandle* volume, const koAddObjectW* object) {
  return AddDir({GetApiNameW(ApiId::VolAddDirContentsSub), window, result}, volume, object, AddScope::ContentsOnly);
}

KoBool KoVolCreateDirSub(KoWindow window, KoResult* result, KoVolHandle* volume, const koAddObject* object) {
  return CreateDir({GetApiName(ApiId::VolCreateDirSub), window, result}, volume, object);
}

KoBool KoVolCreateDirSubW(KoWindow window, KoResult* result, KoVolHandle* volume, const koAddObjectW* object) {
  return CreateDir({GetApiNameW(ApiId::VolCreateDirSub), window, result}, volume, object);
}

KoBool KoVolAddSessionSub(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t session,
                          const koAddObject* object) {
  return AddSession({GetApiName(ApiId::VolAddSessionSub), window, result}, volume, session, object);
}

KoBool KoVolAddSessionSubW(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t session,
                           const koAddObjectW* object) {
  return AddSession({GetApiNameW(ApiId::VolAddSessionSub), window, result}, volume, session, object);
}

KoBool KoVolDeleteFile(KoWindow window, KoResult* result, KoVolHandle* volume, const char* path) {
  return DeleteObject({GetApiName(ApiId::VolDeleteFile), window, result}, volume, path, ObjectKind::File);
}

KoBool KoVolDeleteFileW(KoWindow window, KoResult* result, KoVolHandle* volume, const KoChar16* path) {
  return DeleteObject({GetApiNameW(ApiId::VolDeleteFile), window, result}, volume, path, ObjectKind::File);
}

KoBool KoVolDeleteDir(KoWindow window, KoResult* result, KoVolHandle* volume, const char* path) {
  return DeleteObject({GetApiName(ApiId::VolDeleteDir), window, result}, volume, path, ObjectKind::Directory);
}

KoBool KoVolDeleteDirW(KoWindow window, KoResult* result, KoVolHandle* volume, const KoChar16* path) {
  return DeleteObject({GetApiNameW(ApiId::VolDeleteDir), window, result}, volume, path, ObjectKind::Directory);
}

KoBool KoVolRenameFile(KoWindow window, KoResult* result, KoVolHandle* volume, const char* oldPath,
                       const char* newPath) {
  return RenameObject({GetApiName(ApiId::VolRenameFile), window, result}, volume, oldPath, newPath, ObjectKind::File);
}

KoBool KoVolRenameFileW(KoWindow window, KoResult* result, KoVolHandle* volume, const KoChar16* oldPath,
                        const KoChar16* newPath) {
  return RenameObject({GetApiNameW(ApiId::VolRenameFile), window, result}, volume, oldPath, newPath, ObjectKind::File);
}

KoBool KoVolRenameDir(KoWindow window, KoResult* result, KoVolHandle* volume, const char* oldPath,
                      const char* newPath) {
  return RenameObject({GetApiName(ApiId::VolRenameDir), window, result}, volume, oldPath, newPath,
                      ObjectKind::Directory);
}

KoBool KoVolRenameDirW(KoWindow window, KoResult* result, KoVolHandle* volume, const KoChar16* oldPath,
                       const KoChar16* newPath) {
  return RenameObject({GetApiNameW(ApiId::VolRenameDir), window, result}, volume, oldPath, newPath,
                      ObjectKind::Directory);
}

KoBool KoVolGetObjectInfo(KoWindow window, KoResult* result, KoVolHandle* volume, const char* path,
                          koObjectInfo* info) {
  return GetObjectInfo({GetApiName(ApiId::VolGetObjectInfo), window, result}, volume, path, info);
}

KoBool KoVolGetObjectInfoW(KoWindow window, KoResult* result, KoVolHandle* volume, const KoChar16* path,
                           koObjectInfo* info) {
  return GetObjectInfo({GetApiNameW(ApiId::VolGetObjectInfo), window, result}, volume, path, info);
}

KoBool KoVolAddBootDefaultImage(KoWindow window, KoResult* result, KoVolHandle* volume, const char* image,
                                const koBootImageParam* param) {
  return AddBootImage({GetApiName(ApiId::VolAddBootDefaultImage), window, result}, volume, image, param);
}

KoBool KoVolAddBootDefaultImageW(KoWindow window, KoResult* result, KoVolHandle* volume, const KoChar16* image,
                                 const koBootImageParam* param) {
  return AddBootImage({GetApiNameW(ApiId::VolAddBootDefaultImage), window, result}, volume, image, param);
}

}  // extern "C"
