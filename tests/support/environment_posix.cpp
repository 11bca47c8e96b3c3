#include "support/environment.h"

#include <cstdlib>

namespace ko::test {

void SetEnvironment(const std::string& name, const std::string& value) {
  value.empty() ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace ko::test
