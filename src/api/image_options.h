// The check of koImageOptions, which describe an image recorder's disc and an image file alike.
#pragma once

#include <kodeon/core.h>

#include "api/arguments.h"

namespace ko {

inline ResultCode CheckImageOptions(const koImageOptions* options) {
  KO_TRY(CheckInput(options, "koImageOptions"));
  return options->Mode <= 1 ? ResultCode::Ok : ResultCode::BadRequest;
}

}  // namespace ko
