// Marks the part of a buffer that holds no bytes yet, so that under AddressSanitizer a reader that strays into it is
// reported as if it had left the buffer. Elsewhere both do nothing.
#pragma once

#include <cstddef>

#include "base/bytes.h"

#if defined(__SANITIZE_ADDRESS__)
#define KO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KO_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef KO_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

namespace ko {

inline void PoisonUnfilled([[maybe_unused]] Bytes bytes) {
#ifdef KO_ADDRESS_SANITIZER
  ASAN_POISON_MEMORY_REGION(bytes.data(), bytes.size());
#endif
}

inline void MarkFilled([[maybe_unused]] Bytes bytes) {
#ifdef KO_ADDRESS_SANITIZER
  ASAN_UNPOISON_MEMORY_REGION(bytes.data(), bytes.size());
#endif
}

}  // namespace ko
