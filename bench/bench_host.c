/* The work that the benchmark measures and no example does. DISC is an image recorder's file.
 *
 *   bench_host image IMAGE FOLDER    writes the folder as make_image does, with fixed volume times, so that two
 *                                    builds can be compared byte for byte
 *   bench_host record DISC FOLDER    records the folder as a session with ISO 9660, Joliet and UDF
 *   bench_host import DISC PATH      imports that session, which must hold PATH
 *   bench_host video-cd DISC MPEG    records a Video CD 2.0
 */
#include <kodeon/kodeon.h>
#include <string.h>

#include "../examples/console.h"

/* Runs one of four jobs, chosen by the first argument, as a chain of library calls joined by &&,
   so the first failure skips the rest. The jobs share the result, device and volume below. main
   ignores what a job returns: it cleans up, then derives the exit status from the shared result. */
enum { ALL_FILE_SYSTEMS = KO_FS_ISO9660 | KO_FS_JOLIET | KO_FS_UDF };

static KoResult result = KO_OK;
/* Stays NULL throughout the image job, which writes its file straight from the volume and needs no
   recorder. */
static KoDevHandle* device;
static KoVolHandle* volume;

static KoBool CreateRecorder(const char* path, uint32_t medium) {
  const koImageOptions options = {
      .StructLength = sizeof options, .MediaType = medium, .BlockSize = KO_IMAGE_DEFAULT, .Capacity = KO_IMAGE_DEFAULT};
  return (device = KoDevCreateImage(NULL, &result, path, &options)) != NULL;
}

/* The options come by value, so callers can pass a literal without StructLength, which is filled
   in here. */
static KoBool CreateVolume(koVolOptions options) {
  options.StructLength = sizeof options;
  return (volume = KoVolCreate(NULL, &result, &options)) != NULL;
}

/* The device must be set before this runs, so each caller creates or opens the recorder first in
   its chain. */
static KoBool CreateAndMount(koVolOptions options) {
  return CreateVolume(options) && KoVolMountDev(NULL, &result, volume, device);
}

/* 1 January 2025, 00:00 UTC, as a KoFileTime. */
static const KoFileTime kFixedTime = {.Low = 0x19ba4000u, .High = 0x1db5be0u};

static KoBool WriteImage(const char* image, const char* folder) {
  const koUdfRules rules = {.StructLength = sizeof rules, .Flags = KO_RULE_REPLACE | KO_RULE_CASE_SENSITIVE};
  const koAttribute names = {.StructLength = sizeof names, .Type = KO_ATTR_UDF_RULES, .Value = &rules};
  /* With all three times pinned, the moment of the run does not enter the image through them. */
  const koVolumeTimes times = {.StructLength = sizeof times,
                               .CreationTime = kFixedTime,
                               .ModificationTime = kFixedTime,
                               .EffectiveTime = kFixedTime};
  /* Value is a bare pointer to a local. Both the rules and the times live until the write at the
     end of the chain has returned. */
  const koAttribute when = {.StructLength = sizeof when, .Type = KO_ATTR_VOLUME_TIMES, .Value = &times};
  const koAddObject contents = {.StructLength = sizeof contents, .pSource = folder, .Action = KO_ACTION_FAIL};
  const koImageOptions options = {.StructLength = sizeof options,
                                  .MediaType = KO_MEDIUM_BD_R,
                                  .BlockSize = KO_IMAGE_DEFAULT,
                                  .Capacity = KO_IMAGE_DEFAULT};
  return CreateVolume((koVolOptions){.Format = KO_FORMAT_DATA,
                                     .For.Data = {.FileSystems = ALL_FILE_SYSTEMS, .VolumeId = "KODEON"}}) &&
         KoVolSetVolAttribute(NULL, &result, volume, &names) && KoVolSetVolAttribute(NULL, &result, volume, &when) &&
         KoVolAddDirContentsSub(NULL, &result, volume, &contents) &&
         KoVolWriteToImage(NULL, &result, volume, image, &options);
}

static KoBool Record(const char* disc, const char* folder) {
  const koAddObject contents = {.StructLength = sizeof contents, .pSource = folder};
  /* The session is closed but not the disc. The file left behind is what the import job opens. */
  return CreateRecorder(disc, KO_MEDIUM_DVD_PLUS_R) &&
         CreateAndMount((koVolOptions){.Format = KO_FORMAT_DATA, .For.Data.FileSystems = ALL_FILE_SYSTEMS}) &&
         KoVolAddDirContentsSub(NULL, &result, volume, &contents) &&
         KoVolWriteToDisc(NULL, &result, volume, KO_CLOSE_SESSION);
}

static KoBool Import(const char* disc, const char* path) {
  const koAddObject session = {.StructLength = sizeof session};
  /* Only the success of the lookup counts; what it fills in here is dropped. */
  koObjectInfo info = {.StructLength = sizeof info};
  /* Opens an existing recorder file instead of creating one, so the record job must have run on it
     before. */
  return (device = KoDevOpenImage(NULL, &result, disc)) != NULL &&
         CreateAndMount((koVolOptions){.Format = KO_FORMAT_SESSION}) &&
         KoVolAddSessionSub(NULL, &result, volume, 0, &session) &&
         KoVolGetObjectInfo(NULL, &result, volume, path, &info);
}

static KoBool RecordVideoCd(const char* disc, const char* stream) {
  koFile file = {.StructLength = sizeof file, .Type = KO_FILE_AV};
  /* A path longer than the field is cut short, but still ends in a null character. */
  snprintf(file.Path, sizeof file.Path, "%s", stream);
  /* Adding a file yields a handle here, so NULL means failure; for a DVD, author_dvd has to test
     the result instead. */
  return CreateRecorder(disc, KO_MEDIUM_CD_R) && CreateAndMount((koVolOptions){.Format = KO_FORMAT_VCD_20}) &&
         KoVolTitleAddFile(NULL, &result, volume, 1, &file) != NULL &&
         KoVolWriteToDisc(NULL, &result, volume, KO_CLOSE_DISC);
}

int main(int argc, char** argv) {
  static const struct {
    const char* name;
    KoBool (*run)(const char* disc, const char* argument);
  } works[] = {{"image", WriteImage}, {"record", Record}, {"import", Import}, {"video-cd", RecordVideoCd}};

  ReportToConsole();
  /* A wrong argument count fails the loop condition at once, and an unknown name runs off the
     table's end; both reach the usage text. */
  for (size_t i = 0; argc == 4 && i < sizeof works / sizeof *works; ++i) {
    if (strcmp(argv[1], works[i].name) != 0) continue;
    works[i].run(argv[2], argv[3]);
    /* The volume goes first, because it may still be mounted on the device closed next. */
    KoVolDestroy(NULL, NULL, volume);
    KoDevClose(NULL, NULL, device);
    return ExitStatus(result);
  }
  fputs("usage: bench_host image|record|import|video-cd DISC ARGUMENT\n", stderr);
  return EXIT_FAILURE;
}
