/* A host that loads the library at run time, as every language's foreign-function interface does, and ends without
 * closing what it made:
 *
 *   loaded_host LIBRARY                        runs each case below, with and without unloading, and checks that each
 *                                              ends with status 0 and leaves no temporary file
 *   loaded_host LIBRARY CASE KEEP|UNLOAD DIR   one case, working in DIR
 *
 * The cases: nothing called; a volume made and destroyed; a volume and a device handle left open; an image written. */
#include <kodeon/kodeon.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "library_loader.h"

/* LOAD(KoVolCreate) declares KoVolCreateLoaded with the type from the public header. __typeof__
   does not evaluate its operand, so the program needs no link to the library. It expects a
   variable named library in scope and leaves the enclosing function with 1 when the export is
   missing. */
#define LOAD(name)                                                                          \
  __typeof__(&name) const name##Loaded = (__typeof__(&name))(FindFunction(library, #name)); \
  if (name##Loaded == NULL) return 1

/* Uses caseName and result of the enclosing function and leaves it with 1, after printing the text
   of the failed call. */
#define CHECK(call)                                                          \
  if (!(call)) {                                                             \
    fprintf(stderr, "%s: %s gives %u\n", caseName, #call, (unsigned)result); \
    return 1;                                                                \
  }

/* RunCase compares against these names. "volume" has no branch there: it is what remains when
   neither "open" nor "image" applies. */
static const char* const kCases[] = {"nothing", "volume", "open", "image"};

static int WriteSource(const char* folder) {
  if (!MakeFolder(folder)) return 0;
  for (int number = 0; number < 3; ++number) {
    char path[512];
    snprintf(path, sizeof path, "%s/file%d.txt", folder, number);
    FILE* file = fopen(path, "wb");
    if (file == NULL) return 0;
    /* File number n gets n * 1000 + 1 lines: 1, 1001 and 2001. */
    for (int line = 0; line <= number * 1000; ++line) fprintf(file, "line %d of file %d\n", line, number);
    /* Buffered text may reach the disk only on closing, so a full disk can show first here. */
    if (fclose(file) != 0) return 0;
  }
  return 1;
}

static int RunCase(void* library, const char* caseName, const char* folder) {
  LOAD(KoVolCreate);
  LOAD(KoVolDestroy);
  LOAD(KoVolAddDirContentsSub);
  LOAD(KoVolWriteToImage);
  LOAD(KoDevCreateImage);

  const koVolOptions options = {.StructLength = sizeof options,
                                .Format = KO_FORMAT_DATA,
                                .For.Data = {.FileSystems = KO_FS_ISO9660 | KO_FS_JOLIET | KO_FS_UDF}};
  const koImageOptions disc = {.StructLength = sizeof disc,
                               .MediaType = KO_MEDIUM_DVD_PLUS_RW,
                               .BlockSize = KO_IMAGE_DEFAULT,
                               .Capacity = KO_IMAGE_DEFAULT};
  char source[512], target[512];
  KoResult result = KO_OK;
  /* Comes after the lookups, so even this case shows that the five functions are exported. */
  if (strcmp(caseName, "nothing") == 0) return 0;

  KoVolHandle* volume = KoVolCreateLoaded(NULL, &result, &options);
  CHECK(volume != NULL);
  if (strcmp(caseName, "open") == 0) {
    snprintf(target, sizeof target, "%s/recorder.img", folder);
    remove(target); /* from an earlier run */
    CHECK(KoDevCreateImageLoaded(NULL, &result, target, &disc) != NULL);
    /* Leaves the volume and the device open on purpose: the process ends, or the library is
       unloaded, with both still alive. */
    return 0;
  }
  if (strcmp(caseName, "image") == 0) {
    snprintf(source, sizeof source, "%s/source", folder);
    snprintf(target, sizeof target, "%s/image.iso", folder);
    const koAddObject contents = {.StructLength = sizeof contents, .pSource = source, .Action = KO_ACTION_FAIL};
    /* Not a library call: on failure CHECK prints whatever result held before. */
    CHECK(WriteSource(source));
    CHECK(KoVolAddDirContentsSubLoaded(NULL, &result, volume, &contents));
    CHECK(KoVolWriteToImageLoaded(NULL, &result, volume, target, &disc));
  }
  CHECK(KoVolDestroyLoaded(NULL, &result, volume));
  return 0;
}

/* Its return value becomes the exit status of the child process, which RunAll checks. With KEEP
   the library stays loaded until the process ends. */
static int RunOne(const char* libraryPath, const char* caseName, const char* unload, const char* folder) {
  void* library = OpenLibrary(libraryPath);
  if (library == NULL) return 1;
  if (RunCase(library, caseName, folder) != 0) return 1;
  if (strcmp(unload, "UNLOAD") == 0 && !CloseLibrary(library)) {
    fprintf(stderr, "%s: the library cannot be unloaded\n", caseName);
    return 1;
  }
  return 0;
}

/* Starts this same program once for each case and way of ending, eight runs in all, because how a
   process ends can be observed only from outside it. */
static int RunAll(const char* program, const char* libraryPath) {
  const char* const kUnloading[] = {"KEEP", "UNLOAD"};
  const char* sanitizing = getenv("ASAN_OPTIONS");
  char kept[512], unchecked[sizeof kept + 32];
  /* Copied, because setting the variable in the loop may invalidate the pointer that getenv
     returned. An unset variable becomes an empty string. */
  snprintf(kept, sizeof kept, "%s", sanitizing != NULL ? sanitizing : "");
  snprintf(unchecked, sizeof unchecked, "%s:detect_leaks=0", kept);
  int failures = 0;
  if (!MakeFolder("hosts")) return 1;
  for (size_t number = 0; number < sizeof kCases / sizeof *kCases; ++number) {
    for (int unloading = 0; unloading < 2; ++unloading) {
      char folder[256], temporary[sizeof folder + 8];
      snprintf(folder, sizeof folder, "hosts/%s-%s", kCases[number], kUnloading[unloading]);
      snprintf(temporary, sizeof temporary, "%s/tmp", folder);
      /* Emptied beforehand, so that files left by an earlier run are not counted against this one. */
      if (!MakeFolder(folder) || !MakeFolder(temporary) || RemoveFiles(temporary) < 0) return 1;
      SetTemporaryFolder(temporary);
      /* What the library keeps for the process is out of the leak checker's sight once the library is unmapped. */
      SetVariable("ASAN_OPTIONS", unloading ? unchecked : kept);

      /* Five arguments with the program's own name, which is the count that sends main to RunOne. */
      const char* const arguments[] = {program, libraryPath, kCases[number], kUnloading[unloading], folder, NULL};
      const int status = RunProgram(program, arguments);
      /* Looked at only after the child has ended. A folder that cannot be listed gives -1 and also
         counts as a failure. */
      const int left = RemoveFiles(temporary);
      if (status != 0 || left != 0) {
        fprintf(stderr, "%s, %s: status %d, %d temporary files left\n", kCases[number], kUnloading[unloading], status,
                left);
        /* Counted rather than returned, so that the remaining runs still take place. */
        ++failures;
      }
    }
  }
  return failures == 0 ? 0 : 1;
}

int main(int count, char** arguments) {
  if (count == 2) return RunAll(arguments[0], arguments[1]);
  if (count == 5) return RunOne(arguments[1], arguments[2], arguments[3], arguments[4]);
  fprintf(stderr, "usage: loaded_host LIBRARY [CASE KEEP|UNLOAD FOLDER]\n");
  return 2;
}
