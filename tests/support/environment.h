// Variables of the test's own process.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/bytes.h"

namespace ko::test {

// An empty value removes the variable.
void SetEnvironment(const std::string& name, const std::string& value);

// The bytes of the files in `folder` that this process holds open, also those that have no name there.
uint64_t OpenFileBytes(const std::string& folder);

// This process's draft of a file in `folder` (see Draft), which may have no name there and cannot be opened again: the
// descriptor or handle that writes it, and its bytes read and changed through that while it is written. They throw
// when there is none.
intptr_t DraftHandle(const std::string& folder);
ByteVector ReadDraft(const std::string& folder, uint64_t offset, size_t count);
void PatchDraft(const std::string& folder, uint64_t offset, Bytes bytes);
void ResizeDraft(const std::string& folder, uint64_t size);

// Sets a variable for as long as it lives.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, const std::string& value) : name_(std::move(name)) {
    if (const char* before = std::getenv(name_.c_str())) before_ = before;
    SetEnvironment(name_, value);
  }
  ~ScopedEnvironment() { SetEnvironment(name_, before_); }

 private:
  std::string name_;
  std::string before_;
};

}  // namespace ko::test
