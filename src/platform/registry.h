// Where the settings are kept: numbers under the machine's key SOFTWARE\Orvel\Orvel Kodeon on Windows, and in the
// user's orvel-kodeon/settings.ini under the XDG configuration folder on Linux. Failures are silent.
#pragma once

#include <cstdint>
#include <optional>

namespace ko {

std::optional<uint32_t> ReadRegistryNumber(const char* subkey, const char* name);
void WriteRegistryNumber(const char* subkey, const char* name, uint32_t value);

}  // namespace ko
