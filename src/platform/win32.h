// The Windows API, and what the *_win32.cpp files share.
#pragma once

#include <windows.h>

// The name is ours; the system's function is called as OpenMutexA.
#undef OpenMutex

#include <string>
#include <string_view>

#include "platform/host_path.h"

namespace ko {

inline const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }
inline std::u16string_view FromWide(const wchar_t* text) { return reinterpret_cast<const char16_t*>(text); }

// For kernel objects: everything for the system and the administrators, and for other users only what sharing a named
// object needs. Null before CsInit.
SECURITY_ATTRIBUTES* CsGetSecurityAttributes();
inline constexpr DWORD kSharedObjectRights = SYNCHRONIZE | MUTEX_MODIFY_STATE | EVENT_MODIFY_STATE;

// Whether named objects go into the "Global\" namespace.
bool UsesGlobalNamespace();

enum class Pumped { Nothing, Message, Quit };
Pumped PumpOneMessage(HWND window);

}  // namespace ko
