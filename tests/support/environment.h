// Variables of the test's own process.
#pragma once

#include <string>

namespace ko::test {

// An empty value removes the variable.
void SetEnvironment(const std::string& name, const std::string& value);

}  // namespace ko::test
