#include "runtime/library.h"

#include <atomic>
#include <mutex>
#include <new>

#include "base/lasting.h"
#include "base/result.h"
#include "platform/file.h"
#include "runtime/api_frame.h"
#include "runtime/host_callbacks.h"
#include "runtime/log_file.h"

namespace ko {
namespace {

// Never destroyed: a host may call in from its own static destructors, before or after the library is detached. It is
// made before any call can come, and the system takes it back with the process.
constinit std::atomic<CsMutex*> openMutex = nullptr;
constinit std::atomic<bool> detached = false;

[[gnu::init_priority(101)]] Lasting<std::mutex> settingsMutex;
constinit Settings settings;
constinit bool settingsLoaded = false;

// "host.ini" for "host.exe".
HostPath ProgramIniPath() {
  const HostPath program = CsGetModuleFileName();
  const std::string_view name = program.FileName();
  return program.Directory().WithSuffix(name.substr(0, name.rfind('.'))).WithSuffix(".ini");
}

bool ThreadStatFunc(const BarEvent& event) {
  ApiFrame* frame = ApiFrame::Current();
  return frame && frame->ReportProgress(event);
}

template <class ModuleInfo>
void Fill(ModuleInfo& info) {
  info = {};
  CopyText(info.Copyright, "Copyright (C) Orvel. All rights reserved.");
  CopyText(info.ProductName, "Orvel Kodeon");
  CopyText(info.Version, Format("Version %u.%u.%u", kMajorVersion, kMinorVersion, kBuildNumber));
}

}  // namespace

bool AttachLibrary() {
  if (Failed(CsInit())) return false;
  MsgRegisterMsgCbFunc(MsgCbFunc);
  MsgRegisterStatFunc(ThreadStatFunc);
  try {
    openMutex = new CsMutex("DLLKO.OPEN", CsMutex::Scope::Machine);
  } catch (const std::bad_alloc&) {
    MsgPrint(MsgSeverity::Error, MsgId::InternalError, {"Creation of MUTEX object failed"});
    DetachLibrary();
    return false;
  }
  return true;
}

void DetachLibrary() {
  // Once, whichever comes first: a refused load detaches itself, and the system detaches it again.
  if (detached.exchange(true)) return;
  MsgRegisterStatFunc(nullptr);
  MsgRegisterMsgCbFunc(nullptr);
  CsExit();
}

Settings LoadSettings() {
  const std::lock_guard lock(*settingsMutex);
  if (settingsLoaded) return settings;

  // On a system that we do not know, change as little as possible and look again next time.
  const bool checkOnly = Has(CsOsFlags(), OsFlags::Newer);
  const MutedMessages muted;  // a message would need the settings
  settings = ReadSettings(ProgramIniPath(), checkOnly);
  if (settings.keepLogFile) {
    settings.logFileInUtf8 = IsLogInUtf8(LogFilePath()).value_or(settings.logFileInUtf8);
  } else {
    Ignore(DosDeleteFile(LogFilePath()));
  }
  settingsLoaded = !checkOnly;
  return settings;
}

HostPath LogFilePath() { return CsGetModuleFileName().Directory().WithSuffix("DLLKO64.LOG"); }

CsMutex& OpenMutex() {
  CsMutex* mutex = openMutex;
  if (!mutex) throw std::bad_alloc();
  return *mutex;
}

void FillModuleInfo(koModuleInfo& info) { Fill(info); }
void FillModuleInfo(koModuleInfoW& info) { Fill(info); }

}  // namespace ko
