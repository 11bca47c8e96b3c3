// The exported functions that open and make image recorders, and the one that closes any device.
#include <kodeon/device.h>

#include <memory>

#include "api/arguments.h"
#include "api/dev_handle.h"
#include "api/image_options.h"
#include "device/recorder/virt_dev.h"
#include "runtime/api_call.h"
#include "runtime/report.h"

namespace ko {
namespace {

ResultCode ToImagePath(std::string_view text, HostPath& path) {
  path = HostPath(text);
  return text.find_first_of("*?") == text.npos ? ResultCode::Ok : ResultCode::ImageBadPath;
}

ResultCode ToImagePath(std::u16string_view text, HostPath& path) {
  constexpr std::u16string_view kLongPathPrefix = u"\\\\?";
  path = HostPath(text);
  const size_t start = text.starts_with(kLongPathPrefix) ? kLongPathPrefix.size() : 0;
  return text.find_first_of(u"*?", start) == text.npos && path.Fits() ? ResultCode::Ok : ResultCode::ImageBadPath;
}

template <class Char>
ResultCode ReadImagePath(const Char* text, HostPath& path) {
  KO_TRY(CheckText(text, kHostPathSize));
  return ToImagePath(text, path);
}

// Makes the handle under "DLLKO.OPEN", and lets `prepare` work on the image under no lock.
ResultCode MakeImageHandle(ApiCall& call, const HostPath& path, FunctionRef<ResultCode(VirtDev&)> prepare,
                           KoDevHandle*& hostHandle) {
  auto recorder = std::make_unique<VirtDev>(path);
  const auto address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(recorder.get()));
  auto handle =
      std::make_unique<DevHandle>(Format("DLLKO.IMG.%8.8x.%8.8x", address, static_cast<uint32_t>(CsGetMilliseconds())));
  call.ReleaseLocks();

  if (const ResultCode result = prepare(*recorder); Failed(result)) {
    Ignore(call.AcquireOpenMutex());  // the count of open handles is about to change
    return result;
  }
  handle->Adopt(std::move(recorder));
  hostHandle = handle.release()->ToHost<KoDevHandle>();
  return ResultCode::Ok;
}

template <class Char>
KoDevHandle* OpenImage(ApiCall call, const Char* text) {
  KoDevHandle* handle = nullptr;
  call.WithOpenMutex([&] {
    HostPath path;
    KO_TRY(ReadImagePath(text, path));
    const auto open = [&](VirtDev& recorder) {
      const ResultCode result = FsMapError(recorder.GetInfo(call.window(), false));
      if (IsOneOf(result, ResultCode::ImageDamaged, ResultCode::ImageFormat)) {
        ReportFileMessage(MsgId::NotARecorderFile, path);
      }
      return result;
    };
    return MakeImageHandle(call, path, open, handle);
  });
  return handle;
}

template <class Char>
KoDevHandle* CreateImage(ApiCall call, const Char* text, const koImageOptions* options) {
  KoDevHandle* handle = nullptr;
  call.WithOpenMutex([&]() -> ResultCode {
    HostPath path;
    KO_TRY(ReadImagePath(text, path));
    if (options == nullptr) return ReportBadParameter("koImageOptions *");
    KO_TRY(CheckImageOptions(options));

    const MediumType type = MediumTypeFromApi(options->MediaType);
    // A type of no family, such as a recordable HD DVD, is one that an image recorder cannot make.
    if (MediumTypeToMask(type) == 0) return ReportBadParameter("koImageOptions::MediaType");
    const auto make = [&](VirtDev& recorder) {
      return FsMapError(recorder.MakeFile(type, options->BlockSize, options->Capacity));
    };
    return MakeImageHandle(call, path, make, handle);
  });
  return handle;
}

}  // namespace
}  // namespace ko

using namespace ko;

KoDevHandle* KoDevOpenImage(KoWindow window, KoResult* result, const char* path) {
  return OpenImage({GetApiName(ApiId::DevOpenImage), window, result}, path);
}

KoDevHandle* KoDevOpenImageW(KoWindow window, KoResult* result, const KoChar16* path) {
  return OpenImage({GetApiNameW(ApiId::DevOpenImage), window, result}, path);
}

KoDevHandle* KoDevCreateImage(KoWindow window, KoResult* result, const char* path, const koImageOptions* options) {
  return CreateImage({GetApiName(ApiId::DevCreateImage), window, result}, path, options);
}

KoDevHandle* KoDevCreateImageW(KoWindow window, KoResult* result, const KoChar16* path, const koImageOptions* options) {
  return CreateImage({GetApiNameW(ApiId::DevCreateImage), window, result}, path, options);
}

KoBool KoDevClose(KoWindow window, KoResult* result, KoDevHandle* device) {
  ApiCall call(GetApiName(ApiId::DevClose), window, result);
  // "DLLKO.OPEN" first: when it cannot be had, the handle stays as it was, with its device open.
  return call.With<DevHandle>(
      device,
      [&](DevHandle& handle) {
        // Every call that records has ended its recording, so there is nothing left that closing could lose.
        Ignore(handle.device().Close(window));
        delete &handle;
        return ResultCode::Ok;
      },
      OpenLock::Needed);
}
