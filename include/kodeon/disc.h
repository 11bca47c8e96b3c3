/* The disc in an open device: what it holds, how it is to be recorded, erasing and closing it. The conventions are
 * those of <kodeon/device.h>. On a drive, each function may also give 102 (no medium), 101 (not ready) or 100 (device
 * error). Where an output structure is null the device is asked all the same. */
#ifndef KODEON_DISC_H
#define KODEON_DISC_H

#include <kodeon/core.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Disc and tracks ---- */

#define KO_MAX_TRACK 99
#define KO_MAX_SESSION 99

/* File systems, as a set. */
#define KO_FS_ISO9660 0x2u
#define KO_FS_JOLIET 0x4u
#define KO_FS_UDF 0x8u

/* koDiscInfo::SessionKind */
#define KO_DISC_BLANK 0
#define KO_DISC_SINGLE_SESSION 1
#define KO_DISC_MULTISESSION 2

/* koDiscInfo::MediumState */
#define KO_DISC_FORMAT_PLAIN 0
#define KO_DISC_FORMAT_XA 1
#define KO_DISC_FORMAT_CD_I 2

/* The older lengths of koDiscInfo, which end before FileSystems, ProtectionFlag and MaxTracks. */
#define KO_DISC_INFO_V1_LENGTH 48
#define KO_DISC_INFO_V2_LENGTH 52
#define KO_DISC_INFO_V3_LENGTH 60

typedef struct koDiscInfo {
  uint32_t StructLength;   /* 68, or an older length */
  uint32_t MediaType;      /* KO_MEDIUM_... */
  uint32_t SessionKind;    /* KO_DISC_...; a disc that is overwritten in place is never blank once formatted */
  uint32_t FirstTrack;     /* 0 without tracks */
  uint32_t LastTrack;      /* the same */
  uint32_t Sessions;       /* counts the open session, even an empty one: a blank disc has 1 */
  uint32_t OpenSession;    /* 1: tracks can be appended */
  uint32_t FreeBlocks;     /* for appending */
  uint32_t Capacity;       /* blocks; of a closed disc, the blocks recorded */
  uint32_t SpeedMask;      /* bit n - 1: koSpeedAndModeV1 may choose the speed factor n */
  uint32_t TimeSeconds;    /* despite its name, the current write speed as a multiple of 75 blocks a second */
  uint32_t SimulateState;  /* not 0: recording is simulated */
  uint32_t FileSystems;    /* KO_FS_... of the last session */
  uint32_t ProtectionFlag; /* 1: the disc is marked as copy-protected */
  uint32_t MediumState;    /* KO_DISC_FORMAT_... */
  uint32_t MaxTracks;      /* KO_MAX_TRACK */
  uint32_t MaxSessions;    /* KO_MAX_SESSION */
} koDiscInfo;

KO_API KoBool KoDevGetDiscInfo(KoWindow window, KoResult* result, KoDevHandle* device, koDiscInfo* info);

/* What the sectors of a track hold. koTrackInfo reports 0 for the last four. */
#define KO_TRACK_MODE_UNKNOWN 0
#define KO_TRACK_MODE_AUDIO 1
#define KO_TRACK_MODE_MODE1 2
#define KO_TRACK_MODE_MODE2 3
#define KO_TRACK_MODE_BLOCK_2048 4 /* DVD and BD */
#define KO_TRACK_MODE_BLOCK_512 5
#define KO_TRACK_MODE_BLOCK_1024 6
#define KO_TRACK_MODE_BLOCK_4096 7
#define KO_TRACK_MODE_BLOCK_8192 8

/* koTrackInfo::TrackState */
#define KO_TRACK_STATE_UNKNOWN 0
#define KO_TRACK_STATE_RESERVED 1
#define KO_TRACK_STATE_INCREMENTAL 2 /* written in packets; it may well be complete */
#define KO_TRACK_STATE_CLOSED 3
#define KO_TRACK_STATE_INCOMPLETE 4 /* open-ended and still growing */

/* koTrackInfo::Control (ECMA-130 22.3.1) */
#define KO_TRACK_PRE_EMPHASIS 0x1u /* in a data track: recorded incrementally */
#define KO_TRACK_COPY_PERMITTED 0x2u
#define KO_TRACK_DATA 0x4u
#define KO_TRACK_FOUR_CHANNELS 0x8u

typedef struct koTrackInfo {
  uint32_t StructLength; /* 40 */
  uint32_t TrackMode;    /* KO_TRACK_MODE_... */
  uint32_t TrackState;   /* KO_TRACK_STATE_... */
  uint32_t Control;
  uint32_t SessionNo;
  uint32_t Minute; /* the start as a CD time, in which block 0 is 00:02:00; 0 on other media */
  uint32_t Second;
  uint32_t Frame;
  uint32_t StartBlock;
  uint32_t Blocks; /* includes run-out blocks and the next track's pre-gap, which may be unreadable */
} koTrackInfo;

/* The older form; pass it with a cast. */
typedef struct koTrackInfoV1 {
  uint32_t StructLength; /* 36 */
  uint32_t TrackMode;
  uint32_t Control;
  uint32_t SessionNo;
  uint32_t Minute;
  uint32_t Second;
  uint32_t Frame;
  uint32_t StartBlock;
  uint32_t Blocks;
} koTrackInfoV1;

/* A track that is not on the disc gives KO_ERR_BAD_PARAMETER. */
KO_API KoBool KoDevGetTrackInfo(KoWindow window, KoResult* result, KoDevHandle* device, uint32_t trackNo,
                                koTrackInfo* info);

/* The older lengths, which end before FileSystems. Only KoVolGetVolumeInfo takes them. */
#define KO_VOLUME_INFO_V1_LENGTH 176
#define KO_VOLUME_INFO_W_V1_LENGTH 336

typedef struct koVolumeInfo {
  uint32_t StructLength; /* 180 */
  uint32_t VolumeSetSize;
  uint32_t VolumeSequenceNo;
  char VolumeSetId[129];
  char VolumeId[33];
  uint8_t Reserved[2];
  uint32_t FileSystems; /* KO_FS_... */
} koVolumeInfo;

typedef struct koVolumeInfoW {
  uint32_t StructLength; /* 340 */
  uint32_t VolumeSetSize;
  uint32_t VolumeSequenceNo;
  KoChar16 VolumeSetId[129];
  KoChar16 VolumeId[33];
  uint32_t FileSystems;
} koVolumeInfoW;

/* Reads the identifiers of the last session: UDF's, else Joliet's, else those of ISO 9660; 204 when it has none of
 * them. Without `info` only the handle is checked. */
KO_API KoBool KoDevGetVolumeInfo(KoWindow window, KoResult* result, KoDevHandle* device, koVolumeInfo* info);
KO_API KoBool KoDevGetVolumeInfoW(KoWindow window, KoResult* result, KoDevHandle* device, koVolumeInfoW* info);

typedef struct koDefectsInfo {
  uint32_t StructLength; /* 20 */
  uint32_t MaxDefects;   /* always 0xFFFFFFFF: not known */
  uint32_t Defects;      /* the sum of the next two */
  uint32_t PrimaryDefects;
  uint32_t GrownDefects;
} koDefectsInfo;

/* Counts the defects of a disc with defect management; other discs give KO_ERR_BAD_PARAMETER. */
KO_API KoBool KoDevGetDefectsInfo(KoWindow window, KoResult* result, KoDevHandle* device, koDefectsInfo* info);

/* ---- Special information ---- */

/* koSpecialInfo::Type, and the structure that pInfo must point to. */
#define KO_INFO_ATIP 1            /* koAtipInfo */
#define KO_INFO_CATALOG 2         /* koCodeInfo: the 13 digits of a CD's catalogue number, or empty */
#define KO_INFO_ISRC 3            /* koCodeInfo: the ISRC of track Param0, or empty */
#define KO_INFO_CD_TEXT 4         /* koCdTextPacks */
#define KO_INFO_LAYERS 50         /* koLayerInfo */
#define KO_INFO_DVD_R_ID 100      /* koPrePitId */
#define KO_INFO_DVD_PLUS_ID 200   /* koAdipId */
#define KO_INFO_DVD_RAM_ID 300    /* koRamId */
#define KO_INFO_HD_DVD_R_ID 400   /* koPrePitId */
#define KO_INFO_HD_DVD_RAM_ID 500 /* koRamId */
#define KO_INFO_BD_ID 600         /* koBdId */

typedef struct koSpecialInfo {
  uint32_t StructLength; /* 24 */
  uint32_t Type;
  uint32_t Param0; /* 0 unless the type says otherwise */
  uint32_t Param1; /* 0 */
  void* pInfo;     /* receives the answer; set its StructLength */
} koSpecialInfo;

typedef struct koAtipInfo {
  uint32_t StructLength; /* 36 */
  uint32_t nData;        /* the length that the drive claims, which may exceed Data */
  uint8_t Data[28];      /* the answer to READ TOC/PMA/ATIP, format 4, with its header */
} koAtipInfo;

typedef struct koCodeInfo {
  uint32_t StructLength; /* 20 */
  char Code[16];
} koCodeInfo;

/* koLayerInfo::TrackPath */
#define KO_PATH_SINGLE_LAYER 0
#define KO_PATH_PARALLEL 1
#define KO_PATH_OPPOSITE 2

typedef struct koLayerInfo {
  uint32_t StructLength; /* 20 */
  uint32_t Layers;
  uint32_t TrackPath;
  uint32_t MinLayer0Blocks; /* below Layer0Blocks while the layer break can still be chosen */
  uint32_t Layer0Blocks;
} koLayerInfo;

typedef struct koPrePitId {
  uint32_t StructLength; /* 24 */
  char ManufacturerId[20];
} koPrePitId;

typedef struct koAdipId {
  uint32_t StructLength; /* 20 */
  char ManufacturerId[9];
  char MediaTypeId[4];
  uint8_t Reserved[3];
} koAdipId;

typedef struct koRamId {
  uint32_t StructLength; /* 72 */
  char Manufacturer[49];
  char Supplement[17];
  uint8_t Reserved[2];
} koRamId;

typedef struct koBdId {
  uint32_t StructLength; /* 20 */
  char ManufacturerId[7];
  char MediaTypeId[4];
  uint8_t Reserved;
  uint16_t Year; /* of manufacture */
  uint8_t Month;
  uint8_t Revision;
} koBdId;

/* Reads one item of the disc. The catalogue number, ISRCs and CD-Text give 211 on a disc without tracks; CD-Text that
 * does not fit gives 212. An item that the disc does not have gives 100 or 204 on a drive. An image recorder answers
 * only KO_INFO_CATALOG and KO_INFO_ISRC of a CD and KO_INFO_LAYERS: every other type gives 5 there, KO_INFO_CD_TEXT
 * too, even for a disc that it recorded with CD-Text. */
KO_API KoBool KoDevGetSpecialInfo(KoWindow window, KoResult* result, KoDevHandle* device, const koSpecialInfo* info);

/* ---- Speed and way of recording ---- */

/* Rotation control. In a request only KO_ROTATION_CAV makes a difference. */
#define KO_ROTATION_DEFAULT 0
#define KO_ROTATION_CAV 1
#define KO_ROTATION_CLV 2
#define KO_ROTATION_PARTIAL_CAV 5
#define KO_ROTATION_ZONED_CLV 6

#define KO_MAX_SPEEDS 16
#define KO_NO_SPEED 0xFFFFFFFFu

typedef struct koSpeed {
  uint32_t StructLength; /* 20 */
  uint32_t Speed;        /* in units of 1000 bytes a second: 1x is 176 for CD, 1385 for DVD, 4495 for BD */
  uint32_t SpeedParam1;  /* the device's own; hand both back as KoDevGetSpeeds gave them */
  uint32_t SpeedParam2;
  uint32_t RotCtrl; /* KO_ROTATION_... */
} koSpeed;

typedef struct koSpeeds {
  uint32_t StructLength; /* 336 */
  uint32_t RotCtrl;      /* of the current speed */
  uint32_t Current;      /* index into Speeds, or KO_NO_SPEED */
  uint32_t nSpeeds;
  koSpeed Speeds[KO_MAX_SPEEDS]; /* the fastest first */
} koSpeeds;

/* Lists the speeds at which the device records the disc. */
KO_API KoBool KoDevGetSpeeds(KoWindow window, KoResult* result, KoDevHandle* device, koSpeeds* speeds);

/* koSpeedAndMode::BookType. Setting it takes a vendor's command, so it has no effect on any device at present. */
#define KO_BOOK_TYPE_KEEP 0
#define KO_BOOK_TYPE_DRIVE_DEFAULT 1
#define KO_BOOK_TYPE_DVD_ROM 2
#define KO_BOOK_TYPE_NATIVE 3

/* The older lengths of koSpeedAndMode, which end before WriteOption6 and WriteOption8. */
#define KO_SPEED_AND_MODE_V2_LENGTH 40
#define KO_SPEED_AND_MODE_V3_LENGTH 48

typedef struct koSpeedAndMode {
  uint32_t StructLength; /* 56, or an older length */
  uint32_t Reserved1;
  const koSpeed* pSpeed; /* null: keep the speed */
  uint32_t Simulate;     /* go through the recording with the laser off; needs KO_CAN_SIMULATE */
  uint32_t WriteOption1; /* record a CD's session at once, as CD-Text, index points and free pre-gaps need */
  uint32_t WriteOption2; /* protect against buffer underruns; on for a new handle, so set it here too */
  uint32_t WriteOption3; /* with WriteOption1: do not check that a CD's session fits */
  uint32_t FormatDisc;   /* format the disc first, unless a session is continued; not with Simulate */
  uint32_t BookType;     /* KO_BOOK_TYPE_... */
  uint32_t WriteOption6; /* when closing a DVD, pad it to the radius that old players need */
  uint32_t WriteOption7; /* format a BD without spare areas */
  uint32_t WriteOption8; /* put a double-layer DVD's layer break at half its capacity, whatever the disc says */
  uint32_t Reserved2;
} koSpeedAndMode;

/* The oldest form; pass it with a cast. It turns the switches that it lacks off. */
typedef struct koSpeedAndModeV1 {
  uint32_t StructLength; /* 20 */
  uint32_t Speed;        /* the highest factor of koDiscInfo::SpeedMask up to this one; 0: the highest of all */
  uint32_t Simulate;
  uint32_t WriteOption1;
  uint32_t WriteOption2;
} koSpeedAndModeV1;

/* Sets the speed and the switches for later recordings. Call it BEFORE KoVolMountDev: the mount takes a copy of the
 * switches. Speed and simulation belong to the drive and hold for all its handles. A bad BookType is refused only after
 * the speed has been set. */
KO_API KoBool KoDevSetSpeedAndMode(KoWindow window, KoResult* result, KoDevHandle* device, const koSpeedAndMode* mode);

typedef struct koCacheInfo {
  uint32_t StructLength;    /* 16 */
  uint32_t DriveBufferSize; /* bytes of the drive's own buffer */
  uint32_t CacheSize;       /* bytes that the library gathers before it writes */
  uint32_t TransferSize;    /* most bytes of one transfer */
} koCacheInfo;

KO_API KoBool KoDevGetCacheInfo(KoWindow window, KoResult* result, KoDevHandle* device, koCacheInfo* info);

typedef struct koCacheOptions {
  uint32_t StructLength; /* 8 */
  uint32_t CacheSize;    /* below 2 GiB; 0: the default. A drive keeps it within bounds, an image recorder ignores it */
} koCacheOptions;

KO_API KoBool KoDevSetCacheOptions(KoWindow window, KoResult* result, KoDevHandle* device,
                                   const koCacheOptions* options);

/* ---- Changing the disc ---- */

typedef uint32_t koEraseMode;
#define KO_ERASE_FULL 0
#define KO_ERASE_QUICK 1

/* Erases a rewritable disc; others give 202. It can take an hour and cannot be cancelled. */
KO_API KoBool KoDevErase(KoWindow window, KoResult* result, KoDevHandle* device, koEraseMode mode);

/* What is closed after recording. */
typedef int32_t koLiaLoaType;
#define KO_CLOSE_NOTHING 0
#define KO_CLOSE_DISC 1    /* the session and the disc, for good */
#define KO_CLOSE_SESSION 2 /* the session only, if there is room for another */

/* Closes the open session. It succeeds at once on a disc without one; a write-protected disc gives 202. */
KO_API KoBool KoDevFinalise(KoWindow window, KoResult* result, KoDevHandle* device, koLiaLoaType type);

/* koCheckData::Mode */
#define KO_CHECK_DATA 0
#define KO_CHECK_AUDIO 1
#define KO_CHECK_MIXED 2
#define KO_CHECK_MODE2 100

typedef struct koCheckData {
  uint32_t StructLength; /* 8 */
  uint32_t Mode;
} koCheckData;

/* Tests the device by RECORDING a short session of empty tracks: unless simulation is on, this uses the disc up. It
 * takes a blank disc that is recorded sequentially (KO_CHECK_MODE2: any such disc without a file system); others give
 * 204, a write-protected one 202. */
KO_API KoBool KoDevCheckCompatibility(KoWindow window, KoResult* result, KoDevHandle* device, const koCheckData* check);

#ifdef __cplusplus
}
#endif

#endif /* KODEON_DISC_H */
