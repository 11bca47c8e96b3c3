#include "support/environment.h"

#include <cstdlib>

namespace ko::test {

void SetEnvironment(const std::string& name, const std::string& value) { _putenv_s(name.c_str(), value.c_str()); }

}  // namespace ko::test
