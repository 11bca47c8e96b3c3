/* The files and directories of a volume: adding, editing and listing them. See <kodeon/volume.h> for what holds for
 * every function. */
#ifndef KODEON_VOLUME_OBJECTS_H
#define KODEON_VOLUME_OBJECTS_H

#include <kodeon/core.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The longest texts that the functions take, in characters. */
#define KO_MAX_PATH 1024
#define KO_MAX_NAME 256

/* koAddObject::Action: what happens when the name is taken. An existing directory is always reused. */
#define KO_ACTION_FAIL 0    /* KO_ERR_OBJECT_EXISTS */
#define KO_ACTION_REPLACE 1 /* the old file is deleted first, and stays deleted if the new one cannot be added */
#define KO_ACTION_KEEP 2    /* the old object stays, and the call succeeds */

typedef struct koAddObject {
  uint32_t StructLength;
  const char* pSource;    /* host path of the file or directory */
  const char* pTargetDir; /* the directory of the volume that receives it; null or empty: the root */
  const char* pName;      /* its name there; null: the name it has on the host */
  int32_t Action;         /* KO_ACTION_... */
  uint32_t Options;       /* must be 0 */
} koAddObject;

typedef struct koAddObjectW {
  uint32_t StructLength;
  const KoChar16* pSource;
  const KoChar16* pTargetDir;
  const KoChar16* pName;
  int32_t Action;
  uint32_t Options;
} koAddObjectW;

typedef struct koAddObjectV1 {
  uint32_t StructLength;
  const char* pSource;
  const char* pTargetDir;
  int32_t Action;
  uint32_t Options;
} koAddObjectV1;

typedef struct koAddObjectV1W {
  uint32_t StructLength;
  const KoChar16* pSource;
  const KoChar16* pTargetDir;
  int32_t Action;
  uint32_t Options;
} koAddObjectV1W;

/* An object enters all file systems of the volume at once, each under a name that its rules allow. Only its place and
 * size are noted: the contents are read when the volume is written. Names clash in the leading file system (UDF, else
 * Joliet, else ISO 9660), so on a volume with ISO 9660 alone, two long names with the same 8.3 form are one name.
 *
 * Paths inside a volume (pTargetDir and the paths of the functions below) separate their names with "". Every
 * function that takes one answers KO_ERR_OBJECT_NOT_FOUND, with a message that says so, where a path written with "/"
 * names nothing, and so does a rename's new path and a listing's pattern that hold "/". A name (pName, or the name of
 * a new directory) is one name: a "/" in it separates nothing and goes by the name rules as any character that a file
 * system does not take, so "a/b.txt" becomes "ab.txt", or gives KO_ERR_BAD_IDENTIFIER under rules without
 * KO_RULE_REPLACE; a call that takes such a name sends a warning that says so.
 *
 * Expect KO_ERR_FILE_NOT_FOUND or KO_ERR_ACCESS_DENIED for the source; KO_ERR_OBJECT_NOT_FOUND or
 * KO_ERR_NOT_A_DIRECTORY for the target; KO_ERR_OBJECT_EXISTS; and KO_ERR_BAD_IDENTIFIER, KO_ERR_PATH_TOO_LONG or
 * KO_ERR_TOO_DEEP from the name rules. */

/* Adds the host file pSource. */
KO_API KoBool KoVolAddFileSub(KoWindow window, KoResult* result, KoVolHandle* volume, const koAddObject* object);
KO_API KoBool KoVolAddFileSubW(KoWindow window, KoResult* result, KoVolHandle* volume, const koAddObjectW* object);

/* Adds the host directory pSource with everything below it. After a failure, what was added before it stays. */
KO_API KoBool KoVolAddDirSub(KoWindow window, KoResult* result, KoVolHandle* volume, const koAddObject* object);
KO_API KoBool KoVolAddDirSubW(KoWindow window, KoResult* result, KoVolHandle* volume, const koAddObjectW* object);

/* Adds everything below the host directory pSource, but not the directory itself. pName must be null. */
KO_API KoBool KoVolAddDirContentsSub(KoWindow window, KoResult* result, KoVolHandle* volume, const koAddObject* object);
KO_API KoBool KoVolAddDirContentsSubW(KoWindow window, KoResult* result, KoVolHandle* volume,
                                      const koAddObjectW* object);

/* Creates an empty directory. Its name stands in either pName or pSource. */
KO_API KoBool KoVolCreateDirSub(KoWindow window, KoResult* result, KoVolHandle* volume, const koAddObject* object);
KO_API KoBool KoVolCreateDirSubW(KoWindow window, KoResult* result, KoVolHandle* volume, const koAddObjectW* object);

/* Adds the host file pSource as the first part of a compound file: one file made of several host files. */
KO_API KoBool KoVolAddCompoundFile(KoWindow window, KoResult* result, KoVolHandle* volume, const koAddObject* object);
KO_API KoBool KoVolAddCompoundFileW(KoWindow window, KoResult* result, KoVolHandle* volume, const koAddObjectW* object);

/* Appends the host file `source` to the compound file at `path` in the volume. */
KO_API KoBool KoVolAppendCompoundFile(KoWindow window, KoResult* result, KoVolHandle* volume, const char* path,
                                      const char* source);
KO_API KoBool KoVolAppendCompoundFileW(KoWindow window, KoResult* result, KoVolHandle* volume, const KoChar16* path,
                                       const KoChar16* source);

/* Takes over the files of the mounted disc into a KO_FORMAT_SESSION... volume. The three texts of `object` must be
 * null. `session` is ignored: koSessionOptions::ReferenceSession chooses. Unmounting, which every write ends with,
 * empties such a volume again. A damaged file system gives KO_ERR_BAD_STRUCTURE. The name rules set before the call
 * (KO_ATTR_..._RULES) govern the import: a folder deeper than they allow gives KO_ERR_TOO_DEEP. */
KO_API KoBool KoVolAddSessionSub(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t session,
                                 const koAddObject* object);
KO_API KoBool KoVolAddSessionSubW(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t session,
                                  const koAddObjectW* object);

/* Deletes a file, or a directory with everything below it. Deleting what does not exist succeeds, unless its path is
 * written with "/" (KO_ERR_OBJECT_NOT_FOUND); an object of the other kind gives KO_ERR_NOT_A_DIRECTORY. */
KO_API KoBool KoVolDeleteFile(KoWindow window, KoResult* result, KoVolHandle* volume, const char* path);
KO_API KoBool KoVolDeleteFileW(KoWindow window, KoResult* result, KoVolHandle* volume, const KoChar16* path);
KO_API KoBool KoVolDeleteDir(KoWindow window, KoResult* result, KoVolHandle* volume, const char* path);
KO_API KoBool KoVolDeleteDirW(KoWindow window, KoResult* result, KoVolHandle* volume, const KoChar16* path);

/* Renames or moves an object; both paths start at the root. KO_ERR_OBJECT_EXISTS when the new name is taken,
 * KO_ERR_BAD_REQUEST for moving a directory into itself. */
KO_API KoBool KoVolRenameFile(KoWindow window, KoResult* result, KoVolHandle* volume, const char* oldPath,
                              const char* newPath);
KO_API KoBool KoVolRenameFileW(KoWindow window, KoResult* result, KoVolHandle* volume, const KoChar16* oldPath,
                               const KoChar16* newPath);
KO_API KoBool KoVolRenameDir(KoWindow window, KoResult* result, KoVolHandle* volume, const char* oldPath,
                             const char* newPath);
KO_API KoBool KoVolRenameDirW(KoWindow window, KoResult* result, KoVolHandle* volume, const KoChar16* oldPath,
                              const KoChar16* newPath);

/* The attributes of an object. The values are those of Windows. */
#define KO_OBJECT_READ_ONLY 0x1u
#define KO_OBJECT_HIDDEN 0x2u
#define KO_OBJECT_SYSTEM 0x4u
#define KO_OBJECT_DIRECTORY 0x10u
#define KO_OBJECT_ARCHIVE 0x20u
#define KO_OBJECT_OFFLINE 0x1000u      /* the source may vanish: read errors record zeros, then give KO_ERR_FILE_READ */
#define KO_OBJECT_RECORDED 0x80000000u /* the data are on the medium already */

#define KO_NO_SECTOR 0xFFFFFFFFu

typedef struct koObjectInfo {
  uint32_t StructLength;
  uint32_t Attributes;     /* KO_OBJECT_... */
  KoFileTime CreationTime; /* the times are all ones when unknown */
  KoFileTime LastAccessTime;
  KoFileTime LastWriteTime;
  uint32_t StartSector; /* as of the last layout; KO_NO_SECTOR for an object without data */
  uint32_t Reserved;
  uint64_t Size;
} koObjectInfo;

/* Describes the object at `path`; with a null `info` it only looks it up. KO_ERR_OBJECT_NOT_FOUND when there is
 * none. */
KO_API KoBool KoVolGetObjectInfo(KoWindow window, KoResult* result, KoVolHandle* volume, const char* path,
                                 koObjectInfo* info);
KO_API KoBool KoVolGetObjectInfoW(KoWindow window, KoResult* result, KoVolHandle* volume, const KoChar16* path,
                                  koObjectInfo* info);

/* Which objects an enumeration lists, and whether it fills in more than their names. */
typedef int32_t koDirDetail;
#define KO_DIR_ALL_NAMES 0
#define KO_DIR_ALL_INFO 1
#define KO_DIR_FILE_NAMES 2
#define KO_DIR_FILE_INFO 3
#define KO_DIR_DIRECTORY_NAMES 4
#define KO_DIR_DIRECTORY_INFO 5

/* One listed object. The layouts are those of WIN32_FIND_DATAA and WIN32_FIND_DATAW, which may be passed by a cast. */
typedef struct koFindData {
  uint32_t dwFileAttributes; /* KO_OBJECT_... */
  KoFileTime ftCreationTime;
  KoFileTime ftLastAccessTime;
  KoFileTime ftLastWriteTime;
  uint32_t nFileSizeHigh;
  uint32_t nFileSizeLow;
  uint32_t dwReserved0;
  uint32_t dwReserved1;
  char cFileName[260]; /* cut when it does not fit */
  char cAlternateFileName[14];
} koFindData;

typedef struct koFindDataW {
  uint32_t dwFileAttributes;
  KoFileTime ftCreationTime;
  KoFileTime ftLastAccessTime;
  KoFileTime ftLastWriteTime;
  uint32_t nFileSizeHigh;
  uint32_t nFileSizeLow;
  uint32_t dwReserved0;
  uint32_t dwReserved1;
  KoChar16 cFileName[260];
  KoChar16 cAlternateFileName[14];
} koFindDataW;

typedef struct KoFindHandle KoFindHandle;

/* Starts listing one directory under the names of the leading file system, and delivers the first match. `pattern` is
 * the directory and a name with the wildcards * and ?, as in "docs\\*.txt"; a null one gives KO_ERR_BAD_HANDLE.
 * `source` holds KO_MAX_PATH characters and receives the host path that a file was made from. It and `data` may be
 * null. Returns a handle for KoVolFindClose, or null: KO_ERR_OBJECT_NOT_FOUND when nothing matches. */
KO_API KoFindHandle* KoVolFindFirst(KoWindow window, KoResult* result, KoVolHandle* volume, const char* pattern,
                                    koDirDetail detail, koFindData* data, char* source);
KO_API KoFindHandle* KoVolFindFirstW(KoWindow window, KoResult* result, KoVolHandle* volume, const KoChar16* pattern,
                                     koDirDetail detail, koFindDataW* data, KoChar16* source);

/* Delivers the next match, or KO_ERR_OBJECT_NOT_FOUND at the end. The volume may be changed between the steps. */
KO_API KoBool KoVolFindNext(KoWindow window, KoResult* result, KoFindHandle* find, koFindData* data, char* source);
KO_API KoBool KoVolFindNextW(KoWindow window, KoResult* result, KoFindHandle* find, koFindDataW* data,
                             KoChar16* source);

KO_API KoBool KoVolFindClose(KoWindow window, KoResult* result, KoFindHandle* find);

/* koBootImageParam::MediaType: what the firmware makes of the image (El Torito 2.2). */
#define KO_BOOT_NO_EMULATION 0
#define KO_BOOT_FLOPPY_1200 1
#define KO_BOOT_FLOPPY_1440 2
#define KO_BOOT_FLOPPY_2880 3
#define KO_BOOT_HARD_DISK 4

typedef struct koBootImageParam {
  uint32_t StructLength;
  int32_t Bootable; /* not 0: the entry is marked bootable */
  uint32_t Reserved1;
  uint32_t Reserved2;
  uint8_t PlatformId;
  uint8_t MediaType;  /* KO_BOOT_... */
  uint8_t SystemType; /* with KO_BOOT_HARD_DISK, 0 takes the type of the image's first partition */
  uint16_t LoadSegment;
  uint16_t SectorCount; /* sectors of 512 bytes that the firmware loads */
  char IdString[24];
  uint8_t Reserved3;
} koBootImageParam;

/* Makes the host file `image` the El Torito default boot image. KO_ERR_BAD_STRUCTURE without ISO 9660 or Joliet. */
KO_API KoBool KoVolAddBootDefaultImage(KoWindow window, KoResult* result, KoVolHandle* volume, const char* image,
                                       const koBootImageParam* param);
KO_API KoBool KoVolAddBootDefaultImageW(KoWindow window, KoResult* result, KoVolHandle* volume, const KoChar16* image,
                                        const koBootImageParam* param);

#ifdef __cplusplus
}
#endif

#endif /* KODEON_VOLUME_OBJECTS_H */
