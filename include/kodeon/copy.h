/* Reading, copying and checking the tracks of the disc in a drive. The conventions are those of <kodeon/device.h>.
 *
 * The KoDevRead... functions work between KoDevBeginReadTracks and KoDevEndReadTracks and give 5 outside. A blank disc
 * gives 210, one with more than 99 tracks 204. An image recorder does none of this work and answers 5. Callbacks run on
 * the calling thread and must not use the handles of the call. */
#ifndef KODEON_COPY_H
#define KODEON_COPY_H

#include <kodeon/core.h>
#include <kodeon/disc.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The older length of koReadOptions, which ends before Option4. */
#define KO_READ_OPTIONS_V1_LENGTH 16

typedef struct koReadOptions {
  uint32_t StructLength; /* 28, or the older length */
  uint32_t Option1;      /* examine a CD's sub-channel for pre-gaps, codes and CD-Text; on by default */
  uint32_t Option2;      /* read the pre-gaps of audio tracks too; on by default */
  uint8_t OptionByte1;   /* how often to try an unreadable block again; 0 or 255: the default */
  uint8_t OptionByte2;   /* this and the rest are kept with the session, but no standard command has a use for them */
  uint8_t Reserved[2];
  uint32_t Option4;
  uint32_t Option5;
  uint32_t Option6;
} koReadOptions;

/* Begins reading. `options` may be null; else they replace the handle's. Calls nest. */
KO_API KoBool KoDevBeginReadTracks(KoWindow window, KoResult* result, KoDevHandle* device,
                                   const koReadOptions* options);
KO_API KoBool KoDevEndReadTracks(KoWindow window, KoResult* result, KoDevHandle* device);

/* ---- Copying ---- */

/* A selection of tracks has one word for each track number; a word that is not 0 at this index selects them all. */
#define KO_ALL_TRACKS 0

typedef struct koCopyParam {
  uint32_t StructLength;             /* 408 */
  uint32_t Tracks[KO_MAX_TRACK + 1]; /* ignored with a koCopyDesc and by KoVolWriteDiscToDisc: they take every track */
  uint32_t CopyFlags;                /* not 0: put zeros in place of unreadable blocks and go on */
} koCopyParam;

#define KO_COPY_DESCRIPTOR_SIZE 65536

/* What it takes to record the track files as a copy of their disc. A host may store it, and may change Directory and
 * BaseName when it moves the files. */
typedef struct koCopyDesc {
  uint32_t StructLength; /* 66836 */
  char Directory[1024];
  char BaseName[256];
  uint32_t MediaType; /* KO_MEDIUM_... */
  uint32_t Capacity;
  uint32_t Tracks;
  uint32_t Sessions;
  uint8_t Descriptor[KO_COPY_DESCRIPTOR_SIZE]; /* opaque, under a check sum */
} koCopyDesc;

typedef struct koCopyDescW {
  uint32_t StructLength; /* 68116 */
  KoChar16 Directory[1024];
  KoChar16 BaseName[256];
  uint32_t MediaType;
  uint32_t Capacity;
  uint32_t Tracks;
  uint32_t Sessions;
  uint8_t Descriptor[KO_COPY_DESCRIPTOR_SIZE];
} koCopyDescW;

/* Reads tracks into files, replacing files of the same names: `path` without its extension, the track number in two
 * digits, and ".WAV" for audio or ".IMG" for data. `reserved` has no effect. `desc` may be null. An unreadable block
 * gives 205, a path without a file name or one that is too long 409, a full disk 408; the unfinished file is removed.
 */
KO_API KoBool KoDevReadTracks(KoWindow window, KoResult* result, KoDevHandle* device, const char* path,
                              uint32_t reserved, const koCopyParam* param, koCopyDesc* desc);
KO_API KoBool KoDevReadTracksW(KoWindow window, KoResult* result, KoDevHandle* device, const KoChar16* path,
                               uint32_t reserved, const koCopyParam* param, koCopyDescW* desc);

/* Records the track files of `desc`, session by session, on the device that is mounted on an empty track volume, and
 * unmounts it. A descriptor that was altered gives 8, a target that is not blank 208, one that is unfit for the source
 * 209, one that is too small 203, a volume that already has tracks 5. It also ends with 208 before a later session
 * whose data would land at another address than on the source. A CD keeps its pre-gaps only with WriteOption1; without
 * it, one that has CD-Text is refused with KO_ERR_BAD_PARAMETER. */
KO_API KoBool KoVolWriteTracksToDisc(KoWindow window, KoResult* result, KoVolHandle* volume, const koCopyDesc* desc);
KO_API KoBool KoVolWriteTracksToDiscW(KoWindow window, KoResult* result, KoVolHandle* volume, const koCopyDescW* desc);

/* The same straight from the disc in `source`, which needs no KoDevBeginReadTracks. An unreadable block gives 405. */
KO_API KoBool KoVolWriteDiscToDisc(KoWindow window, KoResult* result, KoVolHandle* volume, KoDevHandle* source,
                                   const koCopyParam* param);

/* ---- Playing ---- */

/* koPlayParam::Mode */
#define KO_PLAY_PLAIN 0
#define KO_PLAY_WITH_ERRORS 10 /* with the number of bytes in each block that the drive could not correct */

#define KO_PLAY_MAX_BLOCKS 128
#define KO_PLAY_NEXT_BLOCK 0xFFFFFFFFu

typedef struct koPlayParam {
  uint32_t StructLength; /* 432 */
  uint32_t Reserved;
  uint64_t UserData; /* both are handed to the callback */
  uint32_t UserValue;
  uint32_t Mode;
  uint32_t Tracks[KO_MAX_TRACK + 1]; /* a selection */
  uint32_t IgnoreErrors;             /* not 0: deliver zeros in place of unreadable blocks and go on */
} koPlayParam;

typedef struct koPlayBuffer {
  uint64_t UserData;
  uint32_t UserValue;
  uint32_t BlockKind; /* KO_TRACK_MODE_... */
  uint32_t TrackNo;
  uint32_t IndexNo; /* 0 in the pre-gap, else 1 */
  uint32_t Block;   /* the address of the first block */
  /* The first block as a CD time, in which block 0 is 00:02:00: the time of the disc's table of contents and of
   * koTrackInfo, so that a host can set one beside the other, and so that the pre-gap before block 0 has a time. */
  uint32_t Minute;
  uint32_t Second;
  uint32_t Frame;
  uint32_t Blocks;
  uint32_t BlockSize;
  const void* pData;
  uint32_t LastBuffer;         /* 1: the selection ends here */
  uint32_t SubChannelKind;     /* koPlayParam::Mode */
  const uint32_t* pSubChannel; /* KO_PLAY_WITH_ERRORS: KO_PLAY_MAX_BLOCKS words, one for each block; else null */
} koPlayBuffer;

/* Returns 0 to go on: at the block that it stored in `nextBlock`, which holds KO_PLAY_NEXT_BLOCK on entry. */
typedef int32_t (*KoPlayCallback)(const koPlayBuffer* buffer, uint32_t* nextBlock, uint32_t blocks);

/* Hands the blocks of a CD's tracks to `callback`, as fast as it takes them; other media give 204. A callback that
 * stops the playing is no failure. */
KO_API KoBool KoDevReadPlayTracks(KoWindow window, KoResult* result, KoDevHandle* device, KoPlayCallback callback,
                                  const koPlayParam* param);

/* ---- Checking ---- */

typedef struct koQualityParam {
  uint32_t StructLength; /* 24 */
  uint32_t Reserved;
  uint64_t UserData;
  uint32_t UserValue;
} koQualityParam;

/* koQualityReport::Kind */
#define KO_QUALITY_SKIPPED 0 /* gaps between tracks and sessions */
#define KO_QUALITY_GOOD 1
#define KO_QUALITY_WEAK 2 /* read only with difficulty */
#define KO_QUALITY_UNREADABLE 3
#define KO_QUALITY_BLANK 4

typedef struct koQualityReport {
  uint64_t UserData;
  uint32_t UserValue;
  uint32_t Kind;
  uint32_t TrackNo;
  uint32_t BlockKind; /* KO_TRACK_MODE_... */
  uint32_t FirstBlock;
  uint32_t Blocks;
  uint32_t BlockSize; /* raw: 2352 on a CD */
} koQualityReport;

/* Returns 0 to go on. */
typedef int32_t (*KoQualityCallback)(const koQualityReport* report);

/* Reads the whole disc and reports it range by range up to its capacity. Unreadable blocks are findings, not failures,
 * and neither is a callback that stops the check. */
KO_API KoBool KoDevReadCheckQuality(KoWindow window, KoResult* result, KoDevHandle* device, KoQualityCallback callback,
                                    const koQualityParam* param);

typedef struct koErrorRateParam {
  uint32_t StructLength; /* 24 */
  uint32_t Mode;         /* 0 */
  uint64_t UserData;
  uint32_t UserValue;
} koErrorRateParam;

/* One kind of error: its figure in this sample, and the statistics of all samples so far. */
typedef struct koErrorFigure {
  uint32_t Value;
  uint32_t Limit;
  uint32_t AboveLimit; /* samples */
  uint32_t Lowest;
  uint32_t Average;
  uint32_t Highest;
} koErrorFigure;

typedef struct koErrorRateReport {
  uint64_t UserData;
  uint32_t UserValue;
  uint32_t BlocksPerSample;
  uint32_t EndBlock; /* the capacity */
  uint32_t Samples;
  uint32_t FirstBlock;
  uint32_t Blocks;
  uint32_t Unmeasured;  /* 1: a range outside the tracks */
  koErrorFigure First;  /* C1 errors on a CD, inner parity errors on a DVD */
  koErrorFigure Second; /* C2 errors, inner parity failures */
} koErrorRateReport;

/* Returns 0 to go on. */
typedef int32_t (*KoErrorRateCallback)(const koErrorRateReport* report);

/* Measures the error rates of a CD or DVD; other media give 204, a callback that stops it KO_ERR_CANCELLED. Drives
 * measure only on their vendor's commands, which the library does not send, so at present the first sample gives 100.
 */
KO_API KoBool KoDevReadDetermineErrorRate(KoWindow window, KoResult* result, KoDevHandle* device,
                                          KoErrorRateCallback callback, const koErrorRateParam* param);

typedef struct koCatalogIsrcInfo {
  uint32_t StructLength; /* 56 */
  KoResult Result;       /* of reading the sub-channel */
  uint32_t HasCatalog;
  uint32_t HasIsrc;
  uint32_t TrackNo;
  uint32_t Reserved;
  char Catalog[16];
  char Isrc[16];
} koCatalogIsrcInfo;

/* Reads a CD's catalogue number and the ISRC of one track. `info` may be null; it is filled on failure too. A track
 * that is not on the disc gives KO_ERR_BAD_PARAMETER, another medium 5. */
KO_API KoBool KoDevReadCatalogIsrcInfo(KoWindow window, KoResult* result, KoDevHandle* device, uint32_t trackNo,
                                       koCatalogIsrcInfo* info);

#ifdef __cplusplus
}
#endif

#endif /* KODEON_COPY_H */
