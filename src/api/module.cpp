// The exported functions that concern the library itself: its callbacks and its description.
#include <kodeon/core.h>

#include "platform/pointer_check.h"
#include "runtime/api_call.h"
#include "runtime/host_callbacks.h"
#include "runtime/library.h"

static_assert(sizeof(KoFileTime) == 8 && alignof(KoFileTime) == 4);
static_assert(sizeof(koImageOptions) == 20);
static_assert(sizeof(koMsgPiece) == 16 && sizeof(koMsgInfo) == 16 && sizeof(koMsgPieceW) == 16 &&
              sizeof(koMsgInfoW) == 16);
static_assert(sizeof(koStatInfo) == 144);
static_assert(sizeof(koModuleInfo) == 177 && sizeof(koModuleInfoW) == 354);

namespace ko {
namespace {

template <class Callback>
KoBool RegisterCallback(ApiCall call, void (*store)(Callback), Callback callback) {
  return call.Run([&] {
    const bool bad = callback && ResIsBadCodePtr(callback);
    store(bad ? nullptr : callback);
    return bad ? ResultCode::BadPointer : ResultCode::Ok;
  });
}

template <class ModuleInfo>
KoBool GetModuleInfo(ApiCall call, ModuleInfo* info) {
  return call.Run([&] {
    if (!info) return ResultCode::Ok;
    if (ResIsBadWritePtr(info, sizeof *info)) return ResultCode::BadPointer;
    FillModuleInfo(*info);
    return ResultCode::Ok;
  });
}

}  // namespace
}  // namespace ko

using namespace ko;

KoBool KoRegisterMsgCbFunc(KoWindow window, KoResult* result, KoMsgCbFunc callback) {
  return RegisterCallback({GetApiName(ApiId::RegisterMsgCbFunc), window, result}, RegisterMsgCbFunc, callback);
}

KoBool KoRegisterMsgCbFuncW(KoWindow window, KoResult* result, KoMsgCbFuncW callback) {
  return RegisterCallback({GetApiNameW(ApiId::RegisterMsgCbFunc), window, result}, RegisterMsgCbFuncW, callback);
}

KoBool KoRegisterStatCbFunc(KoWindow window, KoResult* result, KoStatCbFunc callback) {
  return RegisterCallback({GetApiName(ApiId::RegisterStatCbFunc), window, result}, RegisterStatCbFunc, callback);
}

KoBool KoGetModuleInfo(KoWindow window, KoResult* result, koModuleInfo* info) {
  return GetModuleInfo({GetApiName(ApiId::GetModuleInfo), window, result}, info);
}

KoBool KoGetModuleInfoW(KoWindow window, KoResult* result, koModuleInfoW* info) {
  return GetModuleInfo({GetApiNameW(ApiId::GetModuleInfo), window, result}, info);
}
