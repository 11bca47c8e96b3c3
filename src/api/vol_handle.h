// The handle of a volume, and the handles that live on it: finds, direct accesses and direct recordings.
#pragma once

#include <memory>
#include <unordered_map>

#include "api/vol_api.h"
#include "base/scope_exit.h"
#include "runtime/api_call.h"

namespace ko {

class VolHandle : public Handle {
 public:
  static constexpr HandleKind kKind = HandleKind::Volume;

  explicit VolHandle(bool logging) : Handle(kKind, "DLLKO.VOL"), api_(logging) {}

  KoVolAPI& api() { return api_; }

  // Makes a dependent handle and keeps it if `begin` succeeds with it.
  template <class Dependent, class Opaque>
  ResultCode Open(Opaque*& hostHandle, FunctionRef<ResultCode(Dependent&)> begin) {
    auto owned = std::make_unique<Dependent>(*this);
    Dependent& dependent = *owned;
    dependents_.emplace(&dependent, std::move(owned));
    ScopeExit close([&] { Close(dependent); });
    KO_TRY(begin(dependent));
    close.Dismiss();
    hostHandle = dependent.template ToHost<Opaque>();
    return ResultCode::Ok;
  }

  void Close(const Handle& dependent) { dependents_.erase(&dependent); }

 private:
  KoVolAPI api_;
  // Those that the host leaves open go before the volume does.
  std::unordered_map<const Handle*, std::unique_ptr<Handle>> dependents_;
};

// A handle that is used under its volume's mutex, with the state of what it stands for.
template <HandleKind kDependentKind, class State>
class DependentHandle : public Handle {
 public:
  static constexpr HandleKind kKind = kDependentKind;

  explicit DependentHandle(VolHandle& parent) : Handle(kKind, parent), parent_(parent) {}

  KoVolume& volume() { return parent_.api().volume(); }
  State& state() { return state_; }
  // Destroys this object.
  void Close() { parent_.Close(*this); }

 private:
  VolHandle& parent_;
  State state_{};
};

// The frame of a function that takes a volume handle.
inline KoBool WithVolHandle(ApiCall& call, KoVolHandle* volume, FunctionRef<ResultCode(VolHandle&)> work) {
  return call.With<VolHandle>(
      volume, [&](VolHandle& handle) { return handle.api().HasVolume() ? work(handle) : ResultCode::BadHandle; });
}

inline KoBool WithVolume(ApiCall& call, KoVolHandle* volume, FunctionRef<ResultCode(KoVolAPI&)> work) {
  return WithVolHandle(call, volume, [&](VolHandle& handle) { return work(handle.api()); });
}

}  // namespace ko
