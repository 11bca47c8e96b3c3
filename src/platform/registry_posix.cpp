/*
 * Keeps the numbers in an INI file, with the subkey as section. Each call finds the folder and
 * opens the file afresh, so nothing is cached between calls.
 */
#include "platform/registry.h"

#include <cstdlib>

#include "platform/ini_file.h"

namespace ko {
namespace {

constexpr std::string_view kFolderName = "orvel-kodeon";
constexpr std::string_view kFileName = "settings.ini";

std::optional<HostPath> ConfigurationFolder() {
  // secure_getenv gives null in a set-user-ID program. The XDG rules allow absolute paths only, so
  // an empty or relative value falls through to HOME.
  if (const char* folder = secure_getenv("XDG_CONFIG_HOME"); folder && *folder == '/') return HostPath(folder);
  if (const char* home = secure_getenv("HOME"); home && *home == '/') return HostPath(home).Join(".config");
  return std::nullopt;
}

}  // namespace

std::optional<uint32_t> ReadRegistryNumber(const char* subkey, const char* name) {
  const std::optional<HostPath> configuration = ConfigurationFolder();
  if (!configuration) return std::nullopt;
  return IniFile(configuration->Join(kFolderName).Join(kFileName)).Get(subkey, name);
}

void WriteRegistryNumber(const char* subkey, const char* name, uint32_t value) {
  const std::optional<HostPath> configuration = ConfigurationFolder();
  if (!configuration) return;
  const HostPath folder = configuration->Join(kFolderName);
  // The parent comes first, since ~/.config itself may not exist yet in a new home.
  if (Failed(DosCreateDirectory(*configuration)) || Failed(DosCreateDirectory(folder))) return;
  IniFile file(folder.Join(kFileName));
  file.Set(subkey, name, value);
  Ignore(file.Save());
}

}  // namespace ko
