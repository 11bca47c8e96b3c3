// Titles, menus and prepared file sets.
#include <kodeon/video.h>

#include <vector>

#include "api/arguments.h"
#include "api/vol_handle.h"
#include "runtime/report.h"

namespace ko {
namespace {

template <class Char>
ResultCode MakeFile(uint32_t type, const Char (&pathField)[KO_MAX_PATH], koFile& file) {
  if (!IsTerminated(pathField)) return ResultCode::BadParameter;
  HostPath path;
  KO_TRY(ToHostPath(TextOf(pathField), path));
  file = {.StructLength = sizeof(file), .Type = type};
  path.text().copy(file.Path, sizeof(file.Path) - 1);
  return ResultCode::Ok;
}

ResultCode ReadFile(const koFile* given, koFile& file) {
  KO_TRY(CheckInput(given, "koFile", {sizeof(koFile), sizeof(koFileV1)}));
  if (given->StructLength == sizeof(koFileV1)) return MakeFile(KO_FILE_AV, AsForm<koFileV1>(given).Path, file);
  return MakeFile(given->Type, given->Path, file);
}

ResultCode ReadFile(const koFileW* given, koFile& file) {
  KO_TRY(CheckInput(given, "koFileW"));
  return MakeFile(given->Type, given->Path, file);
}

ResultCode ReadFileOrRange(const koFile* given, koFile& file) {
  if (ResIsBadStructLenReadPtr(given)) return ResultCode::BadPointer;
  switch (given->StructLength) {
    case sizeof(koFile): return MakeFile(given->Type, given->Path, file);
    case sizeof(koFileRange): return MakeFile(KO_FILE_AV, AsForm<koFileRange>(given).Path, file);
    default: return ResultCode::BadParameter;
  }
}

template <class Element>
ResultCode CheckArray(const Element* elements, uint32_t count) {
  if (count > UINT32_MAX / sizeof(Element)) return ResultCode::BadParameter;
  return CheckReadable(elements, count * sizeof(Element));
}

template <class File>
ResultCode ReadFileSet(const File* given, uint32_t count, std::vector<koFile>& files) {
  KO_TRY(CheckReadable(given, sizeof(given->StructLength)));
  if (given->StructLength != sizeof(File)) {
    return ReportBadParameter(std::is_same_v<File, koFile> ? "koFile::StructLength" : "koFileW::StructLength");
  }
  KO_TRY(CheckArray(given, count));
  for (const File& file : std::span(given, count)) KO_TRY(MakeFile(file.Type, file.Path, files.emplace_back()));
  return ResultCode::Ok;
}

template <class Opaque>
Opaque* ToHost(const Handle* handle) {
  return handle != nullptr ? handle->ToHost<Opaque>() : nullptr;
}

using AddFileMethod = ResultCode (KoVolAPI::*)(Window, uint32_t, const koFile&, KoFileHandle*&);
using FileSetMethod = ResultCode (KoVolAPI::*)(Window, uint32_t, std::span<const koFile>);

template <class File>
::KoFileHandle* AddVideoFile(ApiCall call, KoVolHandle* volume, uint32_t title, const File* given, AddFileMethod add) {
  KoFileHandle* handle = nullptr;
  WithVolume(call, volume, [&](KoVolAPI& api) {
    koFile file;
    KO_TRY(ReadFile(given, file));
    return (api.*add)(call.window(), title, file, handle);
  });
  return ToHost<::KoFileHandle>(handle);
}

template <class File>
KoBool PassFileSet(ApiCall call, KoVolHandle* volume, uint32_t title, uint32_t count, const File* given,
                   FileSetMethod method) {
  return WithVolume(call, volume, [&](KoVolAPI& api) {
    std::vector<koFile> files;
    KO_TRY(ReadFileSet(given, count, files));
    return (api.*method)(call.window(), title, files);
  });
}

template <class Char>
KoBool AddCdiApplication(ApiCall call, KoVolHandle* volume, const Char* firstText, const Char* secondText) {
  return WithVolume(call, volume, [&](KoVolAPI& api) {
    HostPath first;
    HostPath second;
    KO_TRY(ReadHostPath(firstText, first));
    if (secondText != nullptr) KO_TRY(ReadHostPath(secondText, second));
    return api.AddCdiApplication(call.window(), first, second);
  });
}

}  // namespace
}  // namespace ko

using namespace ko;

extern "C" {

::KoFileHandle* KoVolTitleAddFile(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t titleNo,
                                  const koFile* file) {
  return AddVideoFile({GetApiName(ApiId::VolTitleAddFile), window, result}, volume, titleNo, file,
                      &KoVolAPI::TitleAddFile);
}

::KoFileHandle* KoVolTitleAddFileW(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t titleNo,
                                   const koFileW* file) {
  return AddVideoFile({GetApiNameW(ApiId::VolTitleAddFile), window, result}, volume, titleNo, file,
                      &KoVolAPI::TitleAddFile);
}

::KoFileHandle* KoVolMenuAddFile(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t titleNo,
                                 const koFile* file) {
  return AddVideoFile({GetApiName(ApiId::VolMenuAddFile), window, result}, volume, titleNo, file,
                      &KoVolAPI::MenuAddFile);
}

::KoFileHandle* KoVolMenuAddFileW(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t titleNo,
                                  const koFileW* file) {
  return AddVideoFile({GetApiNameW(ApiId::VolMenuAddFile), window, result}, volume, titleNo, file,
                      &KoVolAPI::MenuAddFile);
}

KoBool KoVolTitleDefineEntries(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t titleNo,
                               const uint32_t* entries, uint32_t count) {
  ApiCall call(GetApiName(ApiId::VolTitleDefineEntries), window, result);
  return WithVolume(call, volume, [&](KoVolAPI& api) {
    KO_TRY(CheckArray(entries, count));
    return api.TitleDefineEntries(call.window(), titleNo, {entries, count});
  });
}

KoBool KoVolTitleAddFileSet(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t titleNo, uint32_t count,
                            const koFile* files) {
  return PassFileSet({GetApiName(ApiId::VolTitleAddFileSet), window, result}, volume, titleNo, count, files,
                     &KoVolAPI::TitleAddFileSet);
}

KoBool KoVolTitleAddFileSetW(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t titleNo, uint32_t count,
                             const koFileW* files) {
  return PassFileSet({GetApiNameW(ApiId::VolTitleAddFileSet), window, result}, volume, titleNo, count, files,
                     &KoVolAPI::TitleAddFileSet);
}

KoBool KoVolTitleReplaceFileSet(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t titleNo,
                                uint32_t count, const koFile* files) {
  return PassFileSet({GetApiName(ApiId::VolTitleReplaceFileSet), window, result}, volume, titleNo, count, files,
                     &KoVolAPI::TitleReplaceFileSet);
}

KoBool KoVolTitleReplaceFileSetW(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t titleNo,
                                 uint32_t count, const koFileW* files) {
  return PassFileSet({GetApiNameW(ApiId::VolTitleReplaceFileSet), window, result}, volume, titleNo, count, files,
                     &KoVolAPI::TitleReplaceFileSet);
}

KoBool KoVolTitleDeleteFileSet(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t titleNo) {
  ApiCall call(GetApiName(ApiId::VolTitleDeleteFileSet), window, result);
  return WithVolume(call, volume, [&](KoVolAPI& api) { return api.TitleDeleteFileSet(call.window(), titleNo); });
}

::KoFileHandle* KoVolTitleAddFileByHandle(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t titleNo,
                                          const koFile* file) {
  ApiCall call(GetApiName(ApiId::VolTitleAddFileByHandle), window, result);
  ko::KoFileHandle* handle = nullptr;
  WithVolume(call, volume, [&](KoVolAPI& api) {
    koFile checked;
    KO_TRY(ReadFileOrRange(file, checked));
    return api.TitleAddFileByHandle(call.window(), titleNo, checked, handle);
  });
  return ToHost<::KoFileHandle>(handle);
}

::KoListHandle* KoVolMenuCreatePlayList(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t number,
                                        const koPlayList* list) {
  ApiCall call(GetApiName(ApiId::VolMenuCreatePlayList), window, result);
  ko::KoListHandle* handle = nullptr;
  WithVolume(call, volume, [&](KoVolAPI& api) {
    KO_TRY(CheckInput(list, "koPlayList"));
    return api.MenuCreatePlayList(call.window(), number, *list, handle);
  });
  return ToHost<::KoListHandle>(handle);
}

::KoNavHandle* KoVolMenuCreateNavigationObject(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t number,
                                               const koNavObject* object) {
  ApiCall call(GetApiName(ApiId::VolMenuCreateNavigationObject), window, result);
  ko::KoNavHandle* handle = nullptr;
  WithVolume(call, volume, [&](KoVolAPI& api) {
    KO_TRY(CheckInput(object, "koNavObject"));
    return api.MenuCreateNavigationObject(call.window(), number, *object, handle);
  });
  return ToHost<::KoNavHandle>(handle);
}

KoBool KoVolAddCdiApplication(KoWindow window, KoResult* result, KoVolHandle* volume, const char* path,
                              const char* secondPath) {
  return AddCdiApplication({GetApiName(ApiId::VolAddCdiApplication), window, result}, volume, path, secondPath);
}

KoBool KoVolAddCdiApplicationW(KoWindow window, KoResult* result, KoVolHandle* volume, const KoChar16* path,
                               const KoChar16* secondPath) {
  return AddCdiApplication({GetApiNameW(ApiId::VolAddCdiApplication), window, result}, volume, path, secondPath);
}

}  // extern "C"
