/*
 * Fills the settings from a table, one row for each. A number in the registry wins, then the INI
 * file, then the default in Settings. What did not come from the registry is normally stored
 * there, and from then on the INI file no longer counts for it.
 */
#include "runtime/settings.h"

#include "platform/ini_file.h"
#include "platform/registry.h"

namespace ko {
namespace {

struct Setting {
  const char* subkey;
  const char* name;
  bool Settings::*value;
  // Stored even by a reading that only checks.
  bool alwaysWrittenBack = false;
};

constexpr Setting kSettings[] = {
    {"Logging", "DisplayDebugMessages", &Settings::displayDebugMessages},
    {"Logging", "DisplayDiscInfo", &Settings::displayDiscInfo},
    {"Logging", "ReportFinalisation", &Settings::reportFinalisation},
    {"Logging", "KeepLogFile", &Settings::keepLogFile, true},
    {"Logging", "LogFileInUtf8", &Settings::logFileInUtf8, true},
    {"Parameters", "SpeedFiltering", &Settings::speedFiltering},
};

uint32_t ReadDwordSetting(const IniFile& ini, const Setting& setting, uint32_t fallback, bool checkOnly) {
  if (const auto stored = ReadRegistryNumber(setting.subkey, setting.name)) return *stored;
  // With nothing in the registry and 0 in the INI file, 0 is returned and, unless only checking,
  // stored; the next reading stops at the registry.
  const uint32_t value = ini.Get(setting.subkey, setting.name).value_or(fallback);
  if (!checkOnly || setting.alwaysWrittenBack) WriteRegistryNumber(setting.subkey, setting.name, value);
  return value;
}

}  // namespace

Settings ReadSettings(const HostPath& iniPath, bool checkOnly) {
  const IniFile ini(iniPath);
  Settings settings;
  for (const Setting& setting : kSettings) {
    // Still holds the default here, which the next line passes as the fallback before overwriting
    // it. Any number but 0 means true.
    bool& value = settings.*setting.value;
    value = ReadDwordSetting(ini, setting, value ? 1 : 0, checkOnly) != 0;
  }
  return settings;
}

}  // namespace ko
