/* Writes a folder as a disc image with ISO 9660, Joliet and UDF:  make_image FOLDER IMAGE */
#include <kodeon/kodeon.h>
#include <stdio.h>
#include <stdlib.h>

#include "console.h"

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
  ReportToConsole();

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
  return ExitStatus(result);
}
