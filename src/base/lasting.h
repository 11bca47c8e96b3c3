// An object for the whole life of the process. It is built in place and never destroyed, so that it registers nothing
// with the exit handlers: a host that calls in from its own static destructors, or while the loader unloads the
// library, still finds it whole. The system takes its memory back with the process.
//
// It is built by dynamic initialisation, so whatever the library's start-up uses needs a priority, or constant
// initialisation instead.
//
//   Lasting<HandleTable> table;       // at namespace scope, instead of `HandleTable table;`
//   table->Add(entry);
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace ko {

template <class T>
class Lasting {
 public:
  template <class... Arguments>
  explicit Lasting(Arguments&&... arguments) {
    std::construct_at(reinterpret_cast<T*>(storage_), std::forward<Arguments>(arguments)...);
  }
  Lasting(const Lasting&) = delete;
  Lasting& operator=(const Lasting&) = delete;

  T& operator*() { return *std::launder(reinterpret_cast<T*>(storage_)); }
  const T& operator*() const { return *std::launder(reinterpret_cast<const T*>(storage_)); }
  T* operator->() { return &**this; }
  const T* operator->() const { return &**this; }

 private:
  alignas(T) std::byte storage_[sizeof(T)];
};

}  // namespace ko
