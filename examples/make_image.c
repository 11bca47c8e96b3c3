/* Writes a folder as a disc image with ISO 9660, Joliet and UDF:  make_image FOLDER IMAGE */
#include <kodeon/kodeon.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static int32_t PrintMessage(KoWindow window, const koMsgInfo* message) {
  (void)window;
  for (int32_t i = 0; i < message->nPieces; ++i) fputs(message->pPieces[i].pText, stderr);
  fputc('\n', stderr);
  return 0;
}

static int32_t DrawProgress(const koStatInfo* status) {
  static const char bar[] = "##################################################";
  const int percent = status->Range != 0 ? (int)(100.0 * status->Position / status->Range) : 0;
  fprintf(stderr, "\r[%-50.*s] %3d%%%s", percent / 2, bar, percent, status->State == KO_STAT_END ? "\n" : "");
  return 0; /* anything else would cancel */
}

static KoBool FillAndWrite(KoResult* result, KoVolHandle* volume, const char* folder, const char* path) {
  /* Without this, "Readme" and "README" in one folder would be the same name. */
  const koUdfRules rules = {.StructLength = sizeof rules, .Flags = KO_RULE_REPLACE | KO_RULE_CASE_SENSITIVE};
  const koAttribute names = {.StructLength = sizeof names, .Type = KO_ATTR_UDF_RULES, .Value = &rules};
  const koAddObject contents = {.StructLength = sizeof contents, .pSource = folder, .Action = KO_ACTION_FAIL};
  const koImageOptions image = {.StructLength = sizeof image,
                                .MediaType = KO_MEDIUM_BD_R,
                                .BlockSize = KO_IMAGE_DEFAULT,
                                .Capacity = KO_IMAGE_DEFAULT};
  return KoVolSetVolAttribute(NULL, result, volume, &names) &&
         KoVolAddDirContentsSub(NULL, result, volume, &contents) &&
         KoVolWriteToImage(NULL, result, volume, path, &image);
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fputs("usage: make_image FOLDER IMAGE\n", stderr);
    return EXIT_FAILURE;
  }
  KoRegisterMsgCbFunc(NULL, NULL, PrintMessage);
  if (isatty(STDERR_FILENO)) KoRegisterStatCbFunc(NULL, NULL, DrawProgress);

  const koVolOptions options = {
      .StructLength = sizeof options,
      .Format = KO_FORMAT_DATA,
      .For.Data = {.FileSystems = KO_FS_ISO9660 | KO_FS_JOLIET | KO_FS_UDF, .VolumeId = "KODEON"}};
  KoResult result;
  KoVolHandle* volume = KoVolCreate(NULL, &result, &options);
  if (volume != NULL) {
    FillAndWrite(&result, volume, argv[1], argv[2]);
    KoVolDestroy(NULL, NULL, volume);
  }

  if (result != KO_OK) fprintf(stderr, "make_image: failed with result %u (see kodeon/core.h)\n", (unsigned)result);
  return result == KO_OK ? EXIT_SUCCESS : EXIT_FAILURE;
}
