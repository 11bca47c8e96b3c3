#include "support/environment.h"

#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <iterator>
#include <stdexcept>

namespace ko::test {

void SetEnvironment(const std::string& name, const std::string& value) { _putenv_s(name.c_str(), value.c_str()); }

// The system removes a temporary file when it is closed, so an open one still has its name.
uint64_t OpenFileBytes(const std::string& folder) {
  uint64_t bytes = 0;
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file()) bytes += entry.file_size();
  }
  return bytes;
}

// The draft is marked for deletion, so that only the handle that made it reaches it: the handles of the process are
// tried one by one for the one whose file has the draft's name in the folder.
intptr_t DraftHandle(const std::string& folder) {
  constexpr uintptr_t kHandleStep = 4;
  constexpr uintptr_t kLastHandle = 0x10000;
  const std::wstring wanted = std::filesystem::path(folder).filename().wstring();
  for (uintptr_t value = kHandleStep; value < kLastHandle; value += kHandleStep) {
    HANDLE handle = reinterpret_cast<HANDLE>(value);
    wchar_t path[MAX_PATH * 4];
    if (GetFileType(handle) != FILE_TYPE_DISK ||
        GetFinalPathNameByHandleW(handle, path, std::size(path), FILE_NAME_NORMALIZED) - 1 >= std::size(path) - 1) {
      continue;
    }
    const std::filesystem::path file(path);
    const std::wstring name = file.filename().wstring();
    if (name.starts_with(L"NEW") && name.ends_with(L".tmp") &&
        _wcsicmp(file.parent_path().filename().c_str(), wanted.c_str()) == 0) {
      return static_cast<intptr_t>(value);
    }
  }
  throw std::runtime_error("no draft is being written in " + folder);
}

ByteVector ReadDraft(const std::string& folder, uint64_t offset, size_t count) {
  ByteVector bytes(count);
  OVERLAPPED place{};
  place.Offset = static_cast<DWORD>(offset);
  place.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD done = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(DraftHandle(folder)), bytes.data(), static_cast<DWORD>(count), &done,
                &place) &&
      GetLastError() != ERROR_HANDLE_EOF) {
    throw std::runtime_error("cannot read the draft in " + folder);
  }
  bytes.resize(done);
  return bytes;
}

void PatchDraft(const std::string& folder, uint64_t offset, Bytes bytes) {
  OVERLAPPED place{};
  place.Offset = static_cast<DWORD>(offset);
  place.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD done = 0;
  if (!WriteFile(reinterpret_cast<HANDLE>(DraftHandle(folder)), bytes.data(), static_cast<DWORD>(bytes.size()), &done,
                 &place) ||
      done != bytes.size()) {
    throw std::runtime_error("cannot write the draft in " + folder);
  }
}

void ResizeDraft(const std::string& folder, uint64_t size) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  if (!SetFileInformationByHandle(reinterpret_cast<HANDLE>(DraftHandle(folder)), FileEndOfFileInfo, &end, sizeof end)) {
    throw std::runtime_error("cannot resize the draft in " + folder);
  }
}

}  // namespace ko::test
