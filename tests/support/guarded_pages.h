// Three pages in a row, for pointers that a careless host might pass: one writable, one read-only, one inaccessible.
#pragma once

#include "platform/os.h"

namespace ko::test {

class GuardedPages {
 public:
  GuardedPages();
  GuardedPages(const GuardedPages&) = delete;
  GuardedPages& operator=(const GuardedPages&) = delete;
  ~GuardedPages();

  template <class T = char>
  T* writable() const {
    return At<T>(0);
  }
  // Filled with 'x'.
  template <class T = char>
  T* readOnly() const {
    return At<T>(1);
  }
  template <class T = char>
  T* inaccessible() const {
    return At<T>(2);
  }

 private:
  template <class T>
  T* At(size_t page) const {
    return reinterpret_cast<T*>(memory_ + page * kPageSize);
  }

  char* memory_;
};

}  // namespace ko::test
