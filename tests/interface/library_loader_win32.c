/*
 * Does for Windows what the test hosts need to load a library, run programs and tidy folders.
 * RunProgram starts its child with the environment of this process, so SetVariable and
 * SetTemporaryFolder have to come before it. Failures come back as null, zero or -1, as the shared
 * header lays down.
 */
#include <direct.h>
#include <errno.h>
#include <process.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "library_loader.h"

void* OpenLibrary(const char* path) {
  HMODULE library = LoadLibraryA(path);
  if (library == NULL) fprintf(stderr, "cannot load %s (system error %lu)\n", path, GetLastError());
  return (void*)library;
}

AnyFunction FindFunction(void* library, const char* name) {
  FARPROC function = GetProcAddress((HMODULE)library, name);
  if (function == NULL) fprintf(stderr, "%s is not exported\n", name);
  return (AnyFunction)(void (*)(void))function;
}

int CloseLibrary(void* library) { return FreeLibrary((HMODULE)library); }

int RunProgram(const char* program, const char* const* arguments) {
  /* With _P_WAIT the call returns the exit status of the finished program; a negative value,
     including the -1 of a failed start, becomes -1. */
  const intptr_t status = _spawnv(_P_WAIT, program, arguments);
  return status < 0 ? -1 : (int)status;
}

int MakeFolder(const char* path) { return _mkdir(path) == 0 || errno == EEXIST; }

int RemoveFiles(const char* folder) {
  char pattern[MAX_PATH];
  /* FindFirstFileA takes a pattern: "hosts\tmp" would find the folder itself, "hosts\tmp\*" finds
     its contents. */
  snprintf(pattern, sizeof pattern, "%s\\*", folder);
  WIN32_FIND_DATAA entry;
  HANDLE search = FindFirstFileA(pattern, &entry);
  if (search == INVALID_HANDLE_VALUE) return -1;
  int count = 0;
  /* The first entry has already arrived with the search handle, so the body runs before
     FindNextFileA is asked for more. */
  do {
    if (strcmp(entry.cFileName, ".") != 0 && strcmp(entry.cFileName, "..") != 0) {
      char path[MAX_PATH];
      snprintf(path, sizeof path, "%s\\%s", folder, entry.cFileName);
      fprintf(stderr, "removed from %s: %s\n", folder, entry.cFileName);
      remove(path);
      ++count;
    }
  } while (FindNextFileA(search, &entry));
  FindClose(search);
  return count;
}

void SetVariable(const char* name, const char* value) { _putenv_s(name, value); }

void SetTemporaryFolder(const char* path) {
  /* GetTempPath looks at TMP first, then at TEMP. */
  SetVariable("TMP", path);
  SetVariable("TEMP", path);
}
