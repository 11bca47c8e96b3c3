/* Lists the drives, or records a folder with ISO 9660, Joliet and UDF and verifies the disc:
 *
 *   record_disc                 lists the drives with their numbers
 *   record_disc FOLDER NUMBER   records in that drive, and closes the disc
 *   record_disc FOLDER FILE     records on a DVD+RW in a new image recorder
 */
#include <kodeon/kodeon.h>
#include <stdio.h>
#include <stdlib.h>

#include "console.h"

enum { kMostDrives = 32 };

static KoResult ListDrives(void) {
  KoResult result;
  koDevInfo drives[kMostDrives] = {{.StructLength = sizeof(koDevInfo)}};
  const uint32_t count = KoDevGetDevList(NULL, &result, NULL, drives, kMostDrives);
  for (uint32_t number = 0; number < count; ++number) {
    const koDevInfo* drive = &drives[number];
    printf("%2u  %-8s %-16s %-4s  %s\n", (unsigned)number, drive->Vendor, drive->Product, drive->Revision,
           drive->Capabilities != 0 ? "records" : "only reads");
  }
  if (result == KO_OK && count == 0) puts("No drive found");
  return result;
}

static KoDevHandle* OpenTarget(KoResult* result, const char* target) {
  char* end;
  const unsigned long number = strtoul(target, &end, 10);
  if (end != target && *end == '\0')
    return KoDevOpen(NULL, result, number < kMostDrives ? (uint32_t)number : UINT32_MAX);

  /* An image recorder can verify only the media that are written in place. */
  const koImageOptions disc = {.StructLength = sizeof disc,
                               .MediaType = KO_MEDIUM_DVD_PLUS_RW,
                               .BlockSize = KO_IMAGE_DEFAULT,
                               .Capacity = KO_IMAGE_DEFAULT};
  return KoDevCreateImage(NULL, result, target, &disc);
}

static KoBool FillAndRecord(KoResult* result, KoVolHandle* volume, const char* folder, KoDevHandle* device) {
  /* As in make_image.c: names that differ only in case or in characters that UDF leaves out, and folders nested more
   * than eight levels deep. */
  const koUdfRules udf = {.StructLength = sizeof udf,
                          .Flags = KO_RULE_REPLACE | KO_RULE_HASH_SUFFIX | KO_RULE_CASE_SENSITIVE};
  const koIso9660Rules iso = {
      .StructLength = sizeof iso, .Level = KO_ISO_LEVEL_2, .MaxDepth = 32, .Flags = KO_RULE_REPLACE};
  const koAttribute rules[] = {{.StructLength = sizeof rules[0], .Type = KO_ATTR_UDF_RULES, .Value = &udf},
                               {.StructLength = sizeof rules[0], .Type = KO_ATTR_ISO9660_RULES, .Value = &iso}};
  const koAddObject contents = {.StructLength = sizeof contents, .pSource = folder, .Action = KO_ACTION_FAIL};
  const koRecOptions verified = {.StructLength = sizeof verified, .VerifyMode = KO_VERIFY_COMPARE, .Option5 = 1};
  return KoVolSetVolAttribute(NULL, result, volume, &rules[0]) &&
         KoVolSetVolAttribute(NULL, result, volume, &rules[1]) &&
         KoVolAddDirContentsSub(NULL, result, volume, &contents) &&
         KoVolSetRecOptions(NULL, result, volume, &verified) && KoVolMountDev(NULL, result, volume, device) &&
         KoVolWriteToDisc(NULL, result, volume, KO_CLOSE_DISC);
}

static KoResult Record(const char* folder, const char* target) {
  KoResult result;
  KoDevHandle* device = OpenTarget(&result, target);
  if (device == NULL) return result;

  const koVolOptions options = {
      .StructLength = sizeof options,
      .Format = KO_FORMAT_DATA,
      .For.Data = {.FileSystems = KO_FS_ISO9660 | KO_FS_JOLIET | KO_FS_UDF, .VolumeId = "KODEON"}};
  KoVolHandle* volume = KoVolCreate(NULL, &result, &options);
  if (volume != NULL) {
    if (FillAndRecord(&result, volume, folder, device)) puts("Recorded and verified");
    KoVolDestroy(NULL, NULL, volume);
  }
  KoDevClose(NULL, NULL, device);
  return result;
}

int main(int argc, char** argv) {
  if (argc != 1 && argc != 3) {
    fputs("usage: record_disc [FOLDER DRIVE-NUMBER | FOLDER IMAGE]\n", stderr);
    return EXIT_FAILURE;
  }
  ReportToConsole();
  return ExitStatus(argc == 1 ? ListDrives() : Record(argv[1], argv[2]));
}
