/* The list of drives, what a drive can do, and device handles. The conventions are those of <kodeon/device.h>.
 *
 * A device number is an index into the list; one that is not gives KO_ERR_BAD_PARAMETER. */
#ifndef KODEON_DRIVE_H
#define KODEON_DRIVE_H

#include <kodeon/core.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- The list ---- */

/* koDevInfo::Capabilities: the media that the device records. */
#define KO_RECORDS_CD_R 0x00000100u
#define KO_RECORDS_CD_RW 0x00000200u
#define KO_RECORDS_DVD_R 0x00000400u
#define KO_RECORDS_DVD_RW 0x00000800u
#define KO_RECORDS_DVD_WORM 0x00001000u
#define KO_RECORDS_DVD_RAM 0x00002000u
#define KO_RECORDS_WORM 0x00004000u
#define KO_RECORDS_MO 0x00008000u
#define KO_RECORDS_DVD_PLUS_R 0x00010000u
#define KO_RECORDS_DVD_PLUS_RW 0x00020000u
#define KO_RECORDS_DVD_RW_OVERWRITE 0x00040000u
#define KO_RECORDS_DVD_R_DL 0x00080000u
#define KO_RECORDS_DVD_PLUS_R_DL 0x00200000u
#define KO_RECORDS_BD_R 0x10000000u
#define KO_RECORDS_BD_RE 0x40000000u

/* koDevInfo::Capabilities: what the device can do with the disc it holds. Only KoDevGetDevInfo sets these. */
#define KO_CAN_SIMULATE 0x01u
#define KO_CAN_WRITE 0x02u
#define KO_CAN_PREVENT_UNDERRUNS 0x04u
#define KO_CAN_WRITE_CD_TEXT 0x08u
#define KO_CAN_ERASE 0x10u
#define KO_CAN_FORMAT 0x20u
#define KO_CAN_QUICK_FORMAT 0x40u
#define KO_CAN_MANAGE_DEFECTS 0x80u

typedef struct koDevInfo {
  uint32_t StructLength; /* 48 */
  char DriveLetter;      /* Windows; else 0 */
  uint8_t HostAdapter;   /* these three are the device's address; 255 each for an image recorder */
  uint8_t Target;
  uint8_t Lun;
  uint8_t Reserved;
  char Vendor[9];
  char Product[17];
  char Revision[5];
  uint32_t Supported;    /* always 1 */
  uint32_t Capabilities; /* KO_RECORDS_... and KO_CAN_... */
} koDevInfo;

typedef struct koDevInfoW {
  uint32_t StructLength; /* 80 */
  KoChar16 DriveLetter;
  uint8_t HostAdapter;
  uint8_t Target;
  uint8_t Lun;
  uint8_t Reserved;
  KoChar16 Vendor[9];
  KoChar16 Product[17];
  KoChar16 Revision[5];
  uint32_t Supported;
  uint32_t Capabilities;
} koDevInfoW;

/* Copies up to `count` drives into `list`, whose first element must have its StructLength set, and returns how many it
 * copied; without a list it returns the number of drives. 0 on failure. `module` may be null; else it is filled as by
 * KoGetModuleInfo. The drives are searched once; KoDevUpdateDevList searches again. */
KO_API uint32_t KoDevGetDevList(KoWindow window, KoResult* result, koModuleInfo* module, koDevInfo* list,
                                uint32_t count);
KO_API uint32_t KoDevGetDevListW(KoWindow window, KoResult* result, koModuleInfoW* module, koDevInfoW* list,
                                 uint32_t count);

/* Searches for drives again; device numbers may change. KO_ERR_BUSY while any device or volume handle is open. */
KO_API KoBool KoDevUpdateDevList(KoWindow window, KoResult* result);

/* ---- Handles ---- */

/* Opens a drive and returns its handle, or null. The drive must hold a disc: else 102 (no medium) or 101 (not ready).
 * With the setting SpeedFiltering, a BD is limited to the speed that its maker certifies. */
KO_API KoDevHandle* KoDevOpen(KoWindow window, KoResult* result, uint32_t devNo);

/* Opens the image recorder's file at `path` (at most 1024 characters) and returns its handle, or null. A path with a
 * wildcard gives 602, a file that is damaged or of another kind 604. */
KO_API KoDevHandle* KoDevOpenImage(KoWindow window, KoResult* result, const char* path);
KO_API KoDevHandle* KoDevOpenImageW(KoWindow window, KoResult* result, const KoChar16* path);

/* Makes an image recorder with a blank disc in a new or empty file and returns its handle, or null. A file that is not
 * empty gives 600 and stays as it is; a medium type that no device records gives 10, one that the image recorder does
 * not emulate or an unfit block size or capacity KO_ERR_BAD_PARAMETER.
 *
 * The image recorder records, erases and reads sectors as a drive does, but it reads no whole tracks: copying and
 * playing them, and verifying a recording on a medium that is not written in place, give KO_ERR_BAD_REQUEST. A medium
 * that is written in place has its one track from the start and never counts as blank. The file is sparse, and may be
 * as long as the disc. A write-once DVD-RAM and a BD-R in random recording mode are made, but no volume is recorded on
 * them: a volume of files, tracks or DVD objects mounted on one answers KO_ERR_WRONG_MEDIUM or KO_ERR_CANNOT_RECORD
 * with a message that names the medium. */
KO_API KoDevHandle* KoDevCreateImage(KoWindow window, KoResult* result, const char* path,
                                     const koImageOptions* options);
KO_API KoDevHandle* KoDevCreateImageW(KoWindow window, KoResult* result, const KoChar16* path,
                                      const koImageOptions* options);

/* Closes a handle. A volume on which the device is mounted keeps its own connection to it. */
KO_API KoBool KoDevClose(KoWindow window, KoResult* result, KoDevHandle* device);

/* Describes an open device, with the KO_CAN_... bits for the disc it holds. `info` may be null. */
KO_API KoBool KoDevGetDevInfo(KoWindow window, KoResult* result, KoDevHandle* device, koDevInfo* info);
KO_API KoBool KoDevGetDevInfoW(KoWindow window, KoResult* result, KoDevHandle* device, koDevInfoW* info);

/* ---- What a drive can do; none of this needs a disc ---- */

/* koDevCapaInfo::Interface and ::Bus */
#define KO_INTERFACE_UNKNOWN 0
#define KO_INTERFACE_SCSI 10
#define KO_INTERFACE_FIBRE_CHANNEL 13
#define KO_INTERFACE_ATAPI 21
#define KO_INTERFACE_SERIAL_ATAPI 22
#define KO_INTERFACE_1394 30
#define KO_INTERFACE_1394A 31
#define KO_INTERFACE_1394B 32
#define KO_INTERFACE_USB 40

/* koDevCapaInfo::Loader */
#define KO_LOADER_UNKNOWN 0
#define KO_LOADER_CADDY 1
#define KO_LOADER_TRAY 2
#define KO_LOADER_POP_UP 3
#define KO_LOADER_CHANGER 4

/* koDevCapaInfo::LoaderFlags */
#define KO_LOADER_LOCKS 0x1u
#define KO_LOADER_EJECTS 0x2u
#define KO_LOADER_LOADS 0x4u

/* koDevCapaInfo::ReadFlags */
#define KO_READS_MODE2_FORM1 0x001u
#define KO_READS_MODE2_FORM2 0x002u
#define KO_READS_MULTISESSION 0x004u
#define KO_READS_FIXED_PACKETS 0x008u
#define KO_READS_CATALOG 0x010u
#define KO_READS_ISRC 0x020u
#define KO_READS_BAR_CODE 0x040u
#define KO_READS_CD_TEXT 0x080u
#define KO_READS_SUBCHANNEL_RW 0x100u
#define KO_READS_CSS 0x10000u

/* koDevCapaInfo::AudioFlags */
#define KO_AUDIO_EXTRACTS 0x1u
#define KO_AUDIO_ACCURATE 0x2u
#define KO_AUDIO_C2_POINTERS 0x4u
#define KO_AUDIO_CORRECTED_RW 0x8u
#define KO_AUDIO_PLAYS 0x10000u
#define KO_AUDIO_SEPARATE_VOLUME 0x20000u
#define KO_AUDIO_SEPARATE_MUTE 0x40000u
#define KO_AUDIO_DIGITAL_PORT 0x80000u

/* koDevCapaInfo::WriteFlags */
#define KO_WRITES_TEST 0x01u
#define KO_WRITES_WITHOUT_UNDERRUNS 0x02u
#define KO_WRITES_TRACK_AT_ONCE 0x04u
#define KO_WRITES_SESSION_AT_ONCE 0x08u
#define KO_WRITES_RAW 0x10u
#define KO_WRITES_INCREMENTALLY 0x20u
#define KO_WRITES_CD_TEXT 0x40u
#define KO_WRITES_AT_RANDOM 0x80u

/* koDevCapaInfo::DefectFlags */
#define KO_DEFECTS_MANAGED 0x1u
#define KO_DEFECTS_REPORTED 0x2u

#define KO_MAX_CAPA_MEDIA 32

typedef struct koDevCapaInfo {
  uint32_t StructLength;                  /* 300 */
  uint32_t Interface;                     /* KO_INTERFACE_...: the drive's own */
  uint32_t Bus;                           /* KO_INTERFACE_...: the one by which the system reaches it, if known */
  uint32_t Loader;                        /* KO_LOADER_... */
  uint32_t LoaderFlags;                   /* KO_LOADER_LOCKS, ... */
  uint32_t ReadMedia[KO_MAX_CAPA_MEDIA];  /* KO_MEDIUM_...; unused entries are 0 */
  uint32_t WriteMedia[KO_MAX_CAPA_MEDIA]; /* the same */
  uint32_t ReadFlags;                     /* KO_READS_... */
  uint32_t AudioFlags;                    /* KO_AUDIO_... */
  uint32_t VolumeLevels;                  /* with KO_AUDIO_PLAYS */
  uint32_t WriteFlags;                    /* KO_WRITES_... */
  uint32_t Reserved;
  uint32_t DefectFlags; /* KO_DEFECTS_... */
} koDevCapaInfo;

/* `info` may be null. */
KO_API KoBool KoDevGetDevCapa(KoWindow window, KoResult* result, uint32_t devNo, koDevCapaInfo* info);

typedef struct koDevSerialNo {
  uint32_t StructLength; /* 36 */
  char SerialNo[32];
} koDevSerialNo;

/* `serial` may be null. A drive that reports no serial number gives 5. */
KO_API KoBool KoDevGetDevSerialNo(KoWindow window, KoResult* result, uint32_t devNo, koDevSerialNo* serial);

/* The requests of KoDevControl. */
#define KO_CONTROL_TEST_READY 0
#define KO_CONTROL_EJECT 1
#define KO_CONTROL_LOAD 2
#define KO_CONTROL_LOCK 3
#define KO_CONTROL_UNLOCK 4

/* koCtrlData::Flags */
#define KO_CTRL_READY 0x0001u       /* the drive holds a disc and is ready */
#define KO_CTRL_CHANGED 0x0002u     /* the disc has been changed since the drive was last asked */
#define KO_CTRL_LOCKED 0x0004u      /* the tray is locked */
#define KO_CTRL_UNSUPPORTED 0x8000u /* the drive does not know the request */

typedef struct koCtrlData {
  uint32_t StructLength; /* 8 */
  uint32_t Flags;
} koCtrlData;

/* Tests, opens, closes, locks or unlocks the tray. `data` may be null; it is filled on failure too. A failure gives 5
 * when a flag explains it, else 101 (not ready). Testing an empty drive sends no message. */
KO_API KoBool KoDevControl(KoWindow window, KoResult* result, uint32_t devNo, int32_t request, koCtrlData* data);

/* ---- Access to drives. The functions that set something give KO_ERR_BUSY while any handle is open. ---- */

#define KO_NO_ACCESS_TOKEN ((void*)(intptr_t)-1)

/* Windows: drives are opened with this token's rights from now on; the host keeps it open. A token that is no handle
 * of the process gives KO_ERR_BAD_HANDLE, as does every token but KO_NO_ACCESS_TOKEN on Linux. */
KO_API KoBool KoDevSetAccessToken(KoWindow window, KoResult* result, void* token);

/* Whether other processes are kept from a drive while the library has it open. That is so at first. */
KO_API KoBool KoDevSetExclusiveMode(KoWindow window, KoResult* result, uint32_t exclusive);

/* In place of a device number: every device of the classes in koSecurityInfo::DevClasses. */
#define KO_DEV_CLASSES 0xFFFFFFFFu

#define KO_CLASS_CD_ROM 0x00001u
#define KO_CLASS_DISK 0x00002u
#define KO_CLASS_WRITE_ONCE_DISK 0x00004u
#define KO_CLASS_SCSI_ADAPTER 0x10000u
#define KO_CLASS_ATAPI_CHANNEL 0x20000u

typedef struct koSecurityInfo {
  uint32_t StructLength; /* 24 */
  uint32_t DevClasses;   /* KO_CLASS_... */
  void* pDesc;           /* a self-relative Windows security descriptor */
  uint32_t nDesc;        /* its size in bytes */
} koSecurityInfo;

/* Sets the security descriptor of a drive or, with KO_DEV_CLASSES, of classes of devices, from which a null descriptor
 * of size 0 removes it. Missing rights give 108, removing from one drive 5. Linux has no descriptors and answers 5. */
KO_API KoBool KoDevSetSecurityInfo(KoWindow window, KoResult* result, uint32_t devNo, const koSecurityInfo* info);

/* Reads a drive's descriptor into the nDesc bytes at pDesc; nDesc becomes its size, or 0 on failure. 5 on Linux. */
KO_API KoBool KoDevGetSecurityInfo(KoWindow window, KoResult* result, uint32_t devNo, koSecurityInfo* info);

#ifdef __cplusplus
}
#endif

#endif /* KODEON_DRIVE_H */
