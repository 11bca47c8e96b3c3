/*
 * Keeps each number as a REG_DWORD value under the machine-wide key. Reading and writing build the
 * same path with KeyPath, and no key stays open between calls.
 */
#include "platform/registry.h"

#include "platform/win32.h"

namespace ko {
namespace {

std::string KeyPath(const char* subkey) { return Format("%s\\%s", "SOFTWARE\\Orvel\\Orvel Kodeon", subkey); }

}  // namespace

std::optional<uint32_t> ReadRegistryNumber(const char* subkey, const char* name) {
  DWORD value = 0;
  DWORD size = sizeof value;
  const LSTATUS status =
      RegGetValueA(HKEY_LOCAL_MACHINE, KeyPath(subkey).c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size);
  if (status != ERROR_SUCCESS) return std::nullopt;
  return value;
}

void WriteRegistryNumber(const char* subkey, const char* name, uint32_t value) {
  HKEY key = nullptr;
  // Opens the key if it exists. Writing below HKEY_LOCAL_MACHINE normally takes administrator
  // rights; without them nothing is stored.
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, KeyPath(subkey).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

}  // namespace ko
