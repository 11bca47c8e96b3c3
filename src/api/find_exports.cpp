// Listing the directories of a volume.
#include <kodeon/volume.h>

#include "api/arguments.h"
#include "api/vol_handle.h"
#include "filesys/find_context.h"
#include "runtime/report.h"

namespace ko {
namespace {

using VolFindHandle = DependentHandle<HandleKind::Find, KoFindContext>;

void Store(const koFindDataW& found, koFindDataW& data) { data = found; }

void Store(const koFindDataW& found, koFindData& data) {
  std::memcpy(&data, &found, offsetof(koFindData, cFileName));
  CopyText(data.cFileName, TextOf(found.cFileName));
  CopyText(data.cAlternateFileName, TextOf(found.cAlternateFileName));
}

// Where the host wants an entry and the path of its source. It may leave out either.
template <class Data, class Char>
class FindOutput {
 public:
  FindOutput(Data* data, Char* source) : data_(data), source_(source) {
    const bool badSource = source != nullptr && ResIsBadWritePtr(source, KO_MAX_PATH * sizeof(Char));
    if (source != nullptr && !badSource) std::memset(source, 0, sizeof(uint32_t));
    usable_ = !badSource && (data == nullptr || !ResIsBadWritePtr(data, sizeof(Data)));
  }

  ResultCode Check() const { return usable_ ? ResultCode::Ok : ResultCode::BadPointer; }

  ResultCode FetchNext(VolFindHandle& find) const {
    HostPath path;
    KO_TRY(find.state().FindNext(source_ != nullptr ? &path : nullptr));
    if (data_ != nullptr) Store(find.state().record(), *data_);
    if (source_ == nullptr) return ResultCode::Ok;
    const std::span<Char> source(source_, KO_MAX_PATH);
    path.IsUtf8() ? CopyText(source, path.ToUtf16()) : CopyText(source, path.text());
    return ResultCode::Ok;
  }

 private:
  Data* data_;
  Char* source_;
  bool usable_;
};

template <class Data, class Char>
KoFindHandle* FindFirst(ApiCall call, KoVolHandle* volume, const Char* patternText, koDirDetail detail, Data* data,
                        Char* source) {
  const FindOutput output(data, source);
  KoFindHandle* hostHandle = nullptr;
  WithVolHandle(call, volume, [&](VolHandle& handle) -> ResultCode {
    if (patternText == nullptr) return ResultCode::BadHandle;
    std::u16string pattern;
    KO_TRY(ReadVolumePath(patternText, pattern));
    KO_TRY(output.Check());
    if (detail < KO_DIR_ALL_NAMES || detail > KO_DIR_DIRECTORY_INFO) return ReportBadParameter("koDirDetail");
    return handle.Open<VolFindHandle>(hostHandle, [&](VolFindHandle& find) {
      KO_TRY(find.volume().FindFirst(pattern, static_cast<DirDetail>(detail), find.state()));
      return output.FetchNext(find);
    });
  });
  return hostHandle;
}

template <class Data, class Char>
KoBool FindNext(ApiCall call, KoFindHandle* hostHandle, Data* data, Char* source) {
  const FindOutput output(data, source);
  return call.With<VolFindHandle>(hostHandle, [&](VolFindHandle& find) {
    KO_TRY(output.Check());
    // Files that the volume names only now come where the listing would have met them.
    KO_TRY(find.volume().MakeDeferredEntries());
    return output.FetchNext(find);
  });
}

}  // namespace
}  // namespace ko

using namespace ko;

extern "C" {

KoFindHandle* KoVolFindFirst(KoWindow window, KoResult* result, KoVolHandle* volume, const char* pattern,
                             koDirDetail detail, koFindData* data, char* source) {
  return FindFirst({GetApiName(ApiId::VolFindFirst), window, result}, volume, pattern, detail, data, source);
}

KoFindHandle* KoVolFindFirstW(KoWindow window, KoResult* result, KoVolHandle* volume, const KoChar16* pattern,
                              koDirDetail detail, koFindDataW* data, KoChar16* source) {
  return FindFirst({GetApiNameW(ApiId::VolFindFirst), window, result}, volume, pattern, detail, data, source);
}

KoBool KoVolFindNext(KoWindow window, KoResult* result, KoFindHandle* find, koFindData* data, char* source) {
  return FindNext({GetApiName(ApiId::VolFindNext), window, result}, find, data, source);
}

KoBool KoVolFindNextW(KoWindow window, KoResult* result, KoFindHandle* find, koFindDataW* data, KoChar16* source) {
  return FindNext({GetApiNameW(ApiId::VolFindNext), window, result}, find, data, source);
}

KoBool KoVolFindClose(KoWindow window, KoResult* result, KoFindHandle* find) {
  ApiCall call(GetApiName(ApiId::VolFindClose), window, result);
  return call.With<VolFindHandle>(find, [](VolFindHandle& handle) {
    handle.Close();
    return ResultCode::Ok;
  });
}

}  // extern "C"
