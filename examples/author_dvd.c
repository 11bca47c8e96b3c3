/* Makes a DVD-Video image with one title for each MPEG file, and a chapter every five minutes:
 *
 *   ffmpeg -i film.mkv -target pal-dvd film.mpg
 *   author_dvd IMAGE film.mpg...
 */
#include <kodeon/kodeon.h>
#include <stdio.h>
#include <stdlib.h>

#include "console.h"

enum { CHAPTERS = 99, TICKS_PER_CHAPTER = 5 * 60 * 90000 };

static KoBool AddTitle(KoResult* result, KoVolHandle* volume, uint32_t title, const char* path) {
  koFile file = {.StructLength = sizeof file, .Type = KO_FILE_AV};
  snprintf(file.Path, sizeof file.Path, "%s", path);
  KoVolTitleAddFile(NULL, result, volume, title, &file); /* a DVD hands out no handle: the result tells */
  if (*result != KO_OK) return 0;

  uint32_t chapters[CHAPTERS]; /* those beyond the title's end are ignored */
  for (uint32_t i = 0; i < CHAPTERS; ++i) chapters[i] = i * TICKS_PER_CHAPTER;
  return KoVolTitleDefineEntries(NULL, result, volume, title, chapters, CHAPTERS);
}

static KoBool FillAndWrite(KoResult* result, KoVolHandle* volume, const char* path, char** titles) {
  for (uint32_t i = 0; titles[i] != NULL; ++i) {
    if (!AddTitle(result, volume, i + 1, titles[i])) return 0;
  }
  const koImageOptions image = {.StructLength = sizeof image,
                                .MediaType = KO_MEDIUM_DVD_PLUS_R,
                                .BlockSize = KO_IMAGE_DEFAULT,
                                .Capacity = KO_IMAGE_DEFAULT};
  return KoVolWriteToImage(NULL, result, volume, path, &image);
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fputs("usage: author_dvd IMAGE MPEG_FILE...\n", stderr);
    return EXIT_FAILURE;
  }
  ReportToConsole();

  const koVolOptions options = {
      .StructLength = sizeof options, .Format = KO_FORMAT_DVD_VIDEO, .For.Dvd = {.VolumeId = "KODEON"}};
  KoResult result;
  KoVolHandle* volume = KoVolCreate(NULL, &result, &options);
  if (volume != NULL) {
    FillAndWrite(&result, volume, argv[1], argv + 2);
    KoVolDestroy(NULL, NULL, volume);
  }
  return ExitStatus(result);
}
