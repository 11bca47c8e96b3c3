#include "platform/device_win32.h"

#include <kodeon/drive.h>

#include <atomic>

#include "platform/os.h"

namespace ko {
namespace {

std::atomic<HANDLE> accessToken = nullptr;

// Lets the thread act as the access token's user, and afterwards as whoever it was before.
class Impersonation {
 public:
  explicit Impersonation(HANDLE token) {
    if (!token) return;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_IMPERSONATE, TRUE, &previous_)) previous_ = nullptr;
    active_ = ImpersonateLoggedOnUser(token);
    refused_ = !active_;
  }
  Impersonation(const Impersonation&) = delete;
  Impersonation& operator=(const Impersonation&) = delete;

  ~Impersonation() {
    if (active_ && !SetThreadToken(nullptr, previous_)) RevertToSelf();
    if (previous_) CloseHandle(previous_);
  }

  bool refused() const { return refused_; }

 private:
  HANDLE previous_ = nullptr;
  bool active_ = false;
  bool refused_ = false;
};

}  // namespace

bool SetScsiAccessToken(void* token) {
  if (token != KO_NO_ACCESS_TOKEN && !IsValidHandle(token)) return false;
  accessToken = token == KO_NO_ACCESS_TOKEN ? nullptr : token;
  return true;
}

ScsiError LastDeviceError() {
  switch (GetLastError()) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_BUSY: return ScsiError::Busy;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD: return ScsiError::AccessDenied;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DEVICE_NOT_CONNECTED: return ScsiError::NoDevice;
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED: return ScsiError::Unsupported;
    case ERROR_INSUFFICIENT_BUFFER: return ScsiError::BufferTooSmall;
    default: return ScsiError::Transport;
  }
}

DeviceFile::~DeviceFile() {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

ScsiError DeviceFile::Open(const std::string& path, DWORD access) {
  const Impersonation user(accessToken);
  if (user.refused()) return ScsiError::AccessDenied;
  handle_ = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  return handle_ == INVALID_HANDLE_VALUE ? LastDeviceError() : ScsiError::Ok;
}

bool DeviceFile::Control(DWORD code, void* in, DWORD inSize, void* out, DWORD outSize) {
  DWORD returned = 0;
  return DeviceIoControl(handle_, code, in, inSize, out, outSize, &returned, nullptr);
}

}  // namespace ko
