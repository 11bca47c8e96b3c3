// Assertions on the library's statuses, which print them as numbers.
#pragma once

#include <gtest/gtest.h>

#include <ostream>

#include "base/flags.h"
#include "base/result.h"
#include "platform/file.h"
#include "runtime/dev_status.h"

namespace ko {

// Prints the three status types as raw numbers when an assertion fails. IsOk builds its failure
// text with PrintToString, which finds these overloads by argument-dependent lookup.
inline void PrintTo(ResultCode result, std::ostream* out) { *out << "result " << Raw(result); }
inline void PrintTo(FileError error, std::ostream* out) { *out << "file error " << Raw(error); }
inline void PrintTo(DevStatus status, std::ostream* out) { *out << Format("status 0x%X", Raw(status)); }

namespace test {

template <class Status>
testing::AssertionResult IsOk(Status status) {
  if (!Failed(status)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << testing::PrintToString(status);
}

}  // namespace test
}  // namespace ko

// Variadic, so that an argument with commas inside braces or template brackets still arrives
// whole.
#define ASSERT_OK(...) ASSERT_TRUE(::ko::test::IsOk(__VA_ARGS__))
#define EXPECT_OK(...) EXPECT_TRUE(::ko::test::IsOk(__VA_ARGS__))
