// What stands behind the handles that a host holds. A host's pointer is never followed: it is looked up in the table
// of live handles, so a closed, invented or wrong-kind handle is simply not found.
//
// A class of handle derives from Handle and names its kind:
//
//   class DevHandle : public Handle {
//    public:
//     static constexpr HandleKind kKind = HandleKind::Device;
//     DevHandle(std::string label) : Handle(kKind, std::move(label)) {}
//   };
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "base/result.h"
#include "platform/os.h"

namespace ko {

class CsMutex;

enum class HandleKind { Device, Volume, File, Find, List, Navigation, Access, Recording };

class Handle {
 public:
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  // May run while the mutex is held: threads that wait for it find the handle gone.
  virtual ~Handle();

  // What the host is given, as in `handle.ToHost<KoVolHandle>()`. It points to the kind's 16-byte signature.
  template <class Opaque>
  Opaque* ToHost() const {
    return static_cast<Opaque*>(token_);
  }

 protected:
  // A device or a volume. It has a mutex of its own, with this label in messages, and counts as an open handle.
  Handle(HandleKind kind, std::string label);
  Handle(HandleKind kind, const char* label) : Handle(kind, std::string(label)) {}
  // A find, direct access or direct recording, used under the mutex of its volume's handle. That handle must destroy
  // the ones that are left when it goes.
  Handle(HandleKind kind, const Handle& parent);
  // An object inside a volume, found with FindHandle while the volume is locked.
  Handle(HandleKind kind, const void* owner);

 private:
  void* token_;
};

// Holds the mutex of a handle.
class HandleLock {
 public:
  HandleLock() = default;
  HandleLock(const HandleLock&) = delete;
  HandleLock& operator=(const HandleLock&) = delete;
  ~HandleLock() { Release(); }

  // BadHandle, also when the handle was closed during the wait; Busy when this thread holds it already.
  ResultCode Acquire(Window window, const void* hostHandle, HandleKind kind, Handle*& handle);
  void Release();
  bool IsHeld() const { return mutex_ != nullptr; }

 private:
  std::shared_ptr<CsMutex> mutex_;
};

// The live object of that kind and owner, or null.
Handle* FindHandle(const void* hostHandle, HandleKind kind, const void* owner);

template <class T>
T* FindHandle(const void* hostHandle, const void* owner) {
  return static_cast<T*>(FindHandle(hostHandle, T::kKind, owner));
}

// The device and volume handles of this process.
size_t OpenHandleCount();

}  // namespace ko
