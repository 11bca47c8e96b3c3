// The objects inside a volume that a host holds as handles. Each is a part of a larger object of a video format, which
// owns it; the handle is good for as long as that object lives.
#pragma once

#include "runtime/handle.h"

namespace ko {

class KoVolume;

template <HandleKind kHandleKind>
class KoObjectHandle : public Handle {
 public:
  static constexpr HandleKind kKind = kHandleKind;

  explicit KoObjectHandle(const KoVolume& owner) : Handle(kKind, static_cast<const void*>(&owner)) {}
};

// The host's opaque types of the same names are in the global namespace.
using KoFileHandle = KoObjectHandle<HandleKind::File>;       // the file of a title or menu
using KoListHandle = KoObjectHandle<HandleKind::List>;       // a play list
using KoNavHandle = KoObjectHandle<HandleKind::Navigation>;  // a selection list

}  // namespace ko
