// Faults of the system calls that the faults program wraps.
#pragma once

namespace ko::test {

// While it lives, every write to a host file fails with this error number, as on a full disk (ENOSPC).
class FailingWrites {
 public:
  explicit FailingWrites(int error);
  FailingWrites(const FailingWrites&) = delete;
  FailingWrites& operator=(const FailingWrites&) = delete;
  ~FailingWrites();
};

}  // namespace ko::test
