/* Volumes: a volume is the description of one disc. A host creates it, fills it and writes it to an image file or to
 * the medium in a device. This header creates and destroys volumes and includes the headers for the other steps.
 *
 * Beyond the conventions of <kodeon/core.h>, this holds for every KoVol... function:
 *  - A wrong StructLength or field value gives KO_ERR_BAD_PARAMETER, a text above its limit KO_ERR_BAD_POINTER, and a
 *    request that the volume's format does not offer KO_ERR_BAD_REQUEST.
 *  - Where a structure has an older form (...V1), pass that by a cast.
 *  - The 8-bit functions also take a host path as UTF-8 behind a byte-order mark.
 *  - A path or name that does not fit after conversion gives KO_ERR_NAME_TOO_LONG; it is never cut. */
#ifndef KODEON_VOLUME_H
#define KODEON_VOLUME_H

#include <kodeon/core.h>
#include <kodeon/disc.h>
#include <kodeon/volume_attributes.h>
#include <kodeon/volume_direct.h>
#include <kodeon/volume_objects.h>
#include <kodeon/volume_tracks.h>
#include <kodeon/volume_writing.h>

#ifdef __cplusplus
extern "C" {
#endif

/* koVolOptions::Format. Each line names the member of koVolOptions::For that the format reads. */
#define KO_FORMAT_STUB_CD 0             /* (none) refuses every request; only the W functions create it */
#define KO_FORMAT_VCD_11 1              /* VideoCd: Video CD 1.1 from MPEG streams */
#define KO_FORMAT_VCD_20 2              /* VideoCd: Video CD 2.0 from MPEG streams */
#define KO_FORMAT_SVCD 3                /* VideoCd: Super Video CD from MPEG streams */
#define KO_FORMAT_DVD_VIDEO 4           /* Dvd: DVD-Video from MPEG streams */
#define KO_FORMAT_STUB_DVD 5            /* Dvd: refuses every request */
#define KO_FORMAT_DVD_VIDEO_RAW 6       /* Dvd: DVD-Video from prepared files */
#define KO_FORMAT_VCD_20_RELAXED 7      /* VideoCd: takes streams that break the Video CD rules */
#define KO_FORMAT_SVCD_RELAXED 8        /* VideoCd: takes streams that break the Super Video CD rules */
#define KO_FORMAT_DVD_VIDEO_EDIT 9      /* Dvd: edits the DVD-Video on the mounted disc */
#define KO_FORMAT_VCD_RAW 10            /* VideoCd: Video CD from prepared files */
#define KO_FORMAT_SVCD_RAW 11           /* VideoCd: Super Video CD from prepared files */
#define KO_FORMAT_DATA_CD 12            /* Data: files and directories; CD media only, also for an image */
#define KO_FORMAT_TRACKS_CD 13          /* Tracks: audio and data tracks and CD-Text on a CD */
#define KO_FORMAT_DATA 14               /* Data: files and directories on any medium */
#define KO_FORMAT_TRACKS 15             /* Tracks: data tracks on any medium */
#define KO_FORMAT_DVD_AUDIO_RAW 16      /* Dvd: DVD-Audio from prepared files */
#define KO_FORMAT_SESSION_CD 17         /* Session: a further session on a CD */
#define KO_FORMAT_SESSION 18            /* Session: a further session on any medium */
#define KO_FORMAT_HDDVD_VIDEO_RAW 19    /* HdDvd: HD DVD-Video from prepared files */
#define KO_FORMAT_HDDVD_VIDEO_EDIT 20   /* HdDvd: edits the HD DVD-Video on the mounted disc */
#define KO_FORMAT_DATA_OR_SESSION_CD 21 /* Data: as DATA_CD; KoVolCreateFromFile may turn it into SESSION_CD */
#define KO_FORMAT_DATA_OR_SESSION 22    /* Data: as DATA; KoVolCreateFromFile may turn it into SESSION */

/* In all options: VolumeSetSize is at most 65535 and VolumeSequenceNo at most VolumeSetSize (leave both 0 for a single
 * disc); CatalogueNo is empty or exactly 13 decimal digits; every text ends within its field. */

typedef struct koVideoCdOptions {
  uint32_t VolumeSetSize;
  uint32_t VolumeSequenceNo;
  char VolumeSetId[129];
  char VolumeId[17];
  uint32_t StartListId2; /* on a later disc of an album: play starts with list 2 */
  uint32_t StartTrack3;  /* on a later disc of an album: play starts with track 3 */
  char CatalogueNo[14];
  uint32_t JolietFileSet; /* not 0: also record Joliet names */
} koVideoCdOptions;

typedef struct koVideoCdOptionsW {
  uint32_t VolumeSetSize;
  uint32_t VolumeSequenceNo;
  KoChar16 VolumeSetId[129];
  KoChar16 VolumeId[17];
  uint32_t StartListId2;
  uint32_t StartTrack3;
  char CatalogueNo[14];
  uint32_t JolietFileSet;
} koVideoCdOptionsW;

typedef struct koDvdOptions {
  uint32_t VolumeSetSize;
  uint32_t VolumeSequenceNo;
  char VolumeSetId[111];
  char VolumeId[17];
  char CatalogueNo[16];   /* as everywhere, 13 digits and the terminator: the two bytes behind them keep the layout */
  uint32_t DvdFlag1;      /* not 0: do not align the files to the medium's ECC blocks */
  uint32_t DvdFlag2;      /* not 0: record prepared IFO files as given, without patching their addresses */
  uint32_t JolietFileSet; /* not 0: also record Joliet names */
  uint32_t DvdFlag4;      /* not 0: do not align the layer break */
} koDvdOptions;

typedef struct koDvdOptionsW {
  uint32_t VolumeSetSize;
  uint32_t VolumeSequenceNo;
  KoChar16 VolumeSetId[111];
  KoChar16 VolumeId[17];
  char CatalogueNo[14]; /* the same 13 digits; two bytes of padding follow */
  uint32_t DvdFlag1;
  uint32_t DvdFlag2;
  uint32_t JolietFileSet;
  uint32_t DvdFlag4;
} koDvdOptionsW;

typedef struct koHdDvdOptions {
  uint32_t VolumeSetSize;
  uint32_t VolumeSequenceNo;
  char VolumeSetId[111];
  char VolumeId[17];
  uint32_t HdDvdFlag1; /* not 0: do not align the files to the medium's ECC blocks */
  uint32_t HdDvdFlag2; /* not 0: record the IFO files as given, without patching their addresses */
  uint32_t HdDvdFlag3; /* not 0: one object file for each source file */
  uint32_t HdDvdFlag4; /* not 0: create the directory ADV_OBJ */
  uint32_t HdDvdFlag5; /* not 0: do not raise the UDF revision to 2.50 */
} koHdDvdOptions;

typedef struct koHdDvdOptionsW {
  uint32_t VolumeSetSize;
  uint32_t VolumeSequenceNo;
  KoChar16 VolumeSetId[111];
  KoChar16 VolumeId[17];
  uint32_t HdDvdFlag1;
  uint32_t HdDvdFlag2;
  uint32_t HdDvdFlag3;
  uint32_t HdDvdFlag4;
  uint32_t HdDvdFlag5;
} koHdDvdOptionsW;

typedef struct koDataOptions {
  uint32_t FileSystems; /* KO_FS_..., at least one */
  uint32_t VolumeSetSize;
  uint32_t VolumeSequenceNo;
  char VolumeSetId[129];
  char VolumeId[33]; /* as recorded, see koVolumeAttr */
  char CatalogueNo[14];
  uint32_t DataMode; /* on a CD: KO_TRACK_MODE_MODE1 or KO_TRACK_MODE_MODE2; 0 and the block modes follow the disc */
} koDataOptions;

typedef struct koDataOptionsW {
  uint32_t FileSystems;
  uint32_t VolumeSetSize;
  uint32_t VolumeSequenceNo;
  KoChar16 VolumeSetId[129];
  KoChar16 VolumeId[33];
  char CatalogueNo[14];
  uint32_t DataMode;
} koDataOptionsW;

typedef struct koTracksOptions {
  char CatalogueNo[14];
} koTracksOptions;

typedef struct koSessionOptions {
  uint32_t ReferenceSession; /* the session to continue; 0: the last */
  uint32_t ExtendAvSession;  /* not 0: also extend a session that holds DVD-Video or DVD-Audio */
} koSessionOptions;

/* Older hosts pass a StructLength of 188, 192 or 196; what lies beyond it counts as 0. With 188 the four flags of
 * koDvdOptions count as 0 too, although they lie inside. */
typedef struct koVolOptions {
  uint32_t StructLength;
  uint32_t Format;
  union {
    koVideoCdOptions VideoCd;
    koDvdOptions Dvd;
    koHdDvdOptions HdDvd;
    koDataOptions Data;
    koTracksOptions Tracks;
    koSessionOptions Session;
  } For;
} koVolOptions;

/* Older hosts pass a StructLength of 360, without DataMode. */
typedef struct koVolOptionsW {
  uint32_t StructLength;
  uint32_t Format;
  union {
    koVideoCdOptionsW VideoCd;
    koDvdOptionsW Dvd;
    koHdDvdOptionsW HdDvd;
    koDataOptionsW Data;
    koTracksOptions Tracks;
    koSessionOptions Session;
  } For;
} koVolOptionsW;

/* Creates an empty volume and returns its handle, or null. */
KO_API KoVolHandle* KoVolCreate(KoWindow window, KoResult* result, const koVolOptions* options);
KO_API KoVolHandle* KoVolCreateW(KoWindow window, KoResult* result, const koVolOptionsW* options);

/* As KoVolCreate. The volume keeps its temporary files in `tmpDir` (at most 260 characters; null: the system's). With
 * `logging` it notes every call that shapes it, for KoVolSaveToFile. Should that noting fail, the call that was to be
 * noted reports the error although it has changed the volume. */
KO_API KoVolHandle* KoVolCreateFromOptions(KoWindow window, KoResult* result, const koVolOptions* options,
                                           const char* tmpDir, KoBool logging);
KO_API KoVolHandle* KoVolCreateFromOptionsW(KoWindow window, KoResult* result, const koVolOptionsW* options,
                                            const KoChar16* tmpDir, KoBool logging);

/* Rebuilds a volume by replaying the project file at `path`; the source files that it names must still exist. With a
 * `device` (may be null) the volume is mounted on it, and a KO_FORMAT_DATA_OR_SESSION... project continues the last
 * session of the disc if that is a closed data session. A damaged file gives KO_ERR_BAD_FILE; a replayed call that
 * fails gives its own result. A file without any call gives a handle that can only be destroyed. */
KO_API KoVolHandle* KoVolCreateFromFile(KoWindow window, KoResult* result, const char* path, const char* tmpDir,
                                        KoBool logging, KoDevHandle* device);
KO_API KoVolHandle* KoVolCreateFromFileW(KoWindow window, KoResult* result, const KoChar16* path,
                                         const KoChar16* tmpDir, KoBool logging, KoDevHandle* device);

/* Destroys the volume with its temporary files. Its find, access and recording handles end with it. */
KO_API KoBool KoVolDestroy(KoWindow window, KoResult* result, KoVolHandle* volume);

/* Moves the temporary files to `tmpDir` (at most 260 characters). KO_ERR_BUSY once a file has been added. */
KO_API KoBool KoVolSetTmpPath(KoWindow window, KoResult* result, KoVolHandle* volume, const char* tmpDir);

/* Writes the calls noted so far as a project file. KO_ERR_BAD_REQUEST for a volume created without logging. */
KO_API KoBool KoVolSaveToFile(KoWindow window, KoResult* result, KoVolHandle* volume, const char* path);
KO_API KoBool KoVolSaveToFileW(KoWindow window, KoResult* result, KoVolHandle* volume, const KoChar16* path);

/* A project file carries two comments, which are any bytes of the host's choosing. */
#define KO_COMMENT_GENERAL 0
#define KO_COMMENT_APPLICATION 1000
#define KO_MAX_COMMENT 32768

typedef struct koSetComment {
  uint32_t StructLength;
  uint32_t Type; /* KO_COMMENT_... */
  const void* pData;
  uint32_t Length; /* at most KO_MAX_COMMENT; 0 removes the comment */
} koSetComment;

typedef struct koGetComment {
  uint32_t StructLength;
  uint32_t Type;   /* KO_COMMENT_... */
  void* pData;     /* may be null */
  uint32_t Length; /* in: the size of the buffer, which must suffice even without pData; out: the comment's length */
} koGetComment;

KO_API KoBool KoVolSetFileComment(KoWindow window, KoResult* result, KoVolHandle* volume, const koSetComment* comment);
KO_API KoBool KoVolGetFileComment(KoWindow window, KoResult* result, KoVolHandle* volume, koGetComment* comment);

/* Reports the identifiers and file systems (`info` may be null, or end before FileSystems). KO_ERR_BAD_REQUEST for a
 * volume without a file system. */
KO_API KoBool KoVolGetVolumeInfo(KoWindow window, KoResult* result, KoVolHandle* volume, koVolumeInfo* info);
KO_API KoBool KoVolGetVolumeInfoW(KoWindow window, KoResult* result, KoVolHandle* volume, koVolumeInfoW* info);

#ifdef __cplusplus
}
#endif

#endif /* KODEON_VOLUME_H */
