/* The hard disks of the machine. The conventions are those of <kodeon/device.h>. An index that names no disk gives
 * KO_ERR_BAD_PARAMETER. */
#ifndef KODEON_HARD_DISK_H
#define KODEON_HARD_DISK_H

#include <kodeon/core.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KO_MAX_HARD_DISKS 128

typedef struct koHardDriveInfo {
  uint32_t StructLength; /* 44 */
  char Name[32];         /* the model, or else the system's name for the disk */
  uint32_t DiskNo;       /* for KoHdGetDiskInfo */
  uint32_t Reserved;
} koHardDriveInfo;

/* A disk's performance profile. The library measures no disk: every field is 0. */
typedef struct koHardDiskInfo {
  uint32_t StructLength; /* 28 */
  uint32_t Profiled;
  uint32_t Figures[5];
} koHardDiskInfo;

/* Counts the disks. KO_ERR_BUSY while any device or volume handle is open. */
KO_API KoBool KoHdGetNoOfDrives(KoWindow window, KoResult* result, uint32_t* count);

/* `index` is below that count. `info` may be null. */
KO_API KoBool KoHdGetDriveInfo(KoWindow window, KoResult* result, uint32_t index, koHardDriveInfo* info);

/* `info` may be null. */
KO_API KoBool KoHdGetDiskInfo(KoWindow window, KoResult* result, uint32_t diskNo, koHardDiskInfo* info);

#ifdef __cplusplus
}
#endif

#endif /* KODEON_HARD_DISK_H */
