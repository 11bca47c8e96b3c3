/* Loads a library, runs programs and tidies folders through POSIX calls on behalf of the test
   hosts. Failed loads and lookups are reported with the text of dlerror. Variables set with
   SetVariable or SetTemporaryFolder reach a program only if they are set before RunProgram, which
   hands on the current environment. The macro has to precede the includes, since the headers
   consult it when they decide what to declare. */
#define _POSIX_C_SOURCE 200809L
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "library_loader.h"

extern char** environ;

void* OpenLibrary(const char* path) {
  /* RTLD_NOW resolves the functions at once, so an unresolved one fails here and not at its first
     call. */
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) fprintf(stderr, "%s\n", dlerror());
  return library;
}

AnyFunction FindFunction(void* library, const char* name) {
  void* symbol = dlsym(library, name);
  if (symbol == NULL) fprintf(stderr, "%s\n", dlerror());
  AnyFunction function;
  memcpy(&function, &symbol, sizeof function); /* the one way that ISO C allows */
  return function;
}

int CloseLibrary(void* library) { return dlclose(library) == 0; }

int RunProgram(const char* program, const char* const* arguments) {
  pid_t child;
  if (posix_spawn(&child, program, NULL, NULL, (char* const*)arguments, environ) != 0) return -1;
  int status;
  /* A signal can interrupt the wait while the child still runs, so EINTR means wait again. */
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFSIGNALED(status)) fprintf(stderr, "killed by signal %d\n", WTERMSIG(status));
  /* An exit with 3 gives 3, a death by signal gives -1. */
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int MakeFolder(const char* path) { return mkdir(path, 0700) == 0 || errno == EEXIST; }

int RemoveFiles(const char* folder) {
  DIR* stream = opendir(folder);
  if (stream == NULL) return -1;
  int count = 0;
  for (const struct dirent* entry; (entry = readdir(stream)) != NULL;) {
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
      char path[4096];
      snprintf(path, sizeof path, "%s/%s", folder, entry->d_name);
      fprintf(stderr, "removed from %s: %s\n", folder, entry->d_name);
      remove(path);
      ++count;
    }
  }
  closedir(stream);
  return count;
}

void SetVariable(const char* name, const char* value) { setenv(name, value, 1); }

void SetTemporaryFolder(const char* path) { SetVariable("TMPDIR", path); }
