// The library's settings: from the registry (on Linux the user's settings file), else from the INI file beside the
// program, else their defaults. What the registry lacks is written back, so that every setting shows up there.
#pragma once

#include "platform/host_path.h"

namespace ko {

struct Settings {
  bool displayDebugMessages = false;  // trace every call, and log even when the host has a callback
  bool displayDiscInfo = false;
  bool reportFinalisation = true;
  bool keepLogFile = false;
  bool logFileInUtf8 = false;
  bool speedFiltering = false;
};

// With `checkOnly`, only the two settings of the log file are written back.
Settings ReadSettings(const HostPath& iniPath, bool checkOnly);

}  // namespace ko
