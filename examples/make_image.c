/* Writes a folder as a disc image with ISO 9660, Joliet and UDF:  make_image FOLDER IMAGE */
#include <kodeon/kodeon.h>
#include <stdio.h>
#include <stdlib.h>

#include "console.h"

static KoBool FillAndWrite(KoResult* result, KoVolHandle* volume, const char* folder, const char* path) {
  /* Without the case rule, "Readme" and "README" in one folder would be the same name in UDF; without the hash,
   * "Dpkg::Build::Info.3perl.gz" and "Dpkg::BuildInfo.3perl.gz", as UDF leaves the colons out. Without the second
   * record, ISO 9660 would stop at folders nested more than eight levels deep. */
  const koUdfRules udf = {.StructLength = sizeof udf,
                          .Flags = KO_RULE_REPLACE | KO_RULE_HASH_SUFFIX | KO_RULE_CASE_SENSITIVE};
  const koIso9660Rules iso = {
      .StructLength = sizeof iso, .Level = KO_ISO_LEVEL_2, .MaxDepth = 32, .Flags = KO_RULE_REPLACE};
  const koAttribute rules[] = {{.StructLength = sizeof rules[0], .Type = KO_ATTR_UDF_RULES, .Value = &udf},
                               {.StructLength = sizeof rules[0], .Type = KO_ATTR_ISO9660_RULES, .Value = &iso}};
  const koAddObject contents = {.StructLength = sizeof contents, .pSource = folder, .Action = KO_ACTION_FAIL};
  const koImageOptions image = {.StructLength = sizeof image,
                                .MediaType = KO_MEDIUM_BD_R,
                                .BlockSize = KO_IMAGE_DEFAULT,
                                .Capacity = KO_IMAGE_DEFAULT};
  return KoVolSetVolAttribute(NULL, result, volume, &rules[0]) &&
         KoVolSetVolAttribute(NULL, result, volume, &rules[1]) &&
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
