/* What a host needs of the system to load the library at run time, and to watch itself do so. */
#ifndef KODEON_TESTS_LIBRARY_LOADER_H
#define KODEON_TESTS_LIBRARY_LOADER_H

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*AnyFunction)(void);

/* Null when it cannot be loaded, after a message on the standard error. */
void* OpenLibrary(const char* path);
/* Null, after a message, when the library does not export it. */
AnyFunction FindFunction(void* library, const char* name);
/* Non-zero on success. */
int CloseLibrary(void* library);

/* Runs a program to its end with these arguments and the environment of this one; its exit status, or -1. */
int RunProgram(const char* program, const char* const* arguments);
/* Makes the folder where it is missing; non-zero on success. */
int MakeFolder(const char* path);
/* Deletes the files inside and counts them, naming each on the standard error; -1 when the folder cannot be listed. */
int RemoveFiles(const char* folder);
/* For the programs that this one runs: an environment variable, and where the library's temporary files go. */
void SetVariable(const char* name, const char* value);
void SetTemporaryFolder(const char* path);

#ifdef __cplusplus
}
#endif

#endif
