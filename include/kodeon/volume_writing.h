/* Taking a volume to a medium: mounting a device, measuring, and writing a disc or an image file. See <kodeon/volume.h>
 * for what holds for every function. */
#ifndef KODEON_VOLUME_WRITING_H
#define KODEON_VOLUME_WRITING_H

#include <kodeon/core.h>
#include <kodeon/disc.h>

#ifdef __cplusplus
extern "C" {
#endif

/* koRecOptions::VerifyMode. An image recorder can verify only overwritable media: on its others the recording succeeds
 * and the call then gives KO_ERR_BAD_REQUEST. */
#define KO_VERIFY_NONE 0
#define KO_VERIFY_READ 1    /* read everything back */
#define KO_VERIFY_COMPARE 2 /* read it back and compare it with the sources */

/* By default nothing is verified, Option1 and Option2 are 0, and Option3 to Option5 are 1. */
typedef struct koRecOptions {
  uint32_t StructLength;
  int32_t VerifyMode;
  uint8_t Option1; /* two settings for the drive while it reads back; 0: its own */
  uint8_t Option2;
  uint32_t Option3; /* not 0: do not read audio tracks back (they are never compared) */
  uint32_t Option4; /* not 0: do not compare Mode 2 Form 2 sectors */
  uint32_t Option5; /* a hint for opening the source files; the recording is the same */
} koRecOptions;

KO_API KoBool KoVolSetRecOptions(KoWindow window, KoResult* result, KoVolHandle* volume, const koRecOptions* options);

/* Mounts the medium in a drive or image recorder. The volume takes its own copy of the device with the speed and mode
 * set at this moment; the device handle stays the host's. Expect KO_ERR_ALREADY_MOUNTED, KO_ERR_NOT_READY (no medium),
 * KO_ERR_MEDIUM_STATE (closed disc), and KO_ERR_UNSUPPORTED_MEDIUM or KO_ERR_WRONG_MEDIUM (not for this format). */
KO_API KoBool KoVolMountDev(KoWindow window, KoResult* result, KoVolHandle* volume, KoDevHandle* device);

/* Releases the mounted medium, if there is one. A KO_FORMAT_SESSION... volume loses all its files with it. */
KO_API KoBool KoVolUnmountDev(KoWindow window, KoResult* result, KoVolHandle* volume);

/* On a medium that is rewritten in place (DVD+RW, DVD-RAM, BD-RE), UDF's partition takes the whole medium and its
 * closing anchor lies in its last sector, so that later sessions add their files to the same partition: there
 * UsedSectors is the Capacity whenever the volume has UDF, while RecordSectors counts only the sectors that hold
 * something, for the recording passes over the others (a DVD+RW that koSpeedAndMode::FormatDisc has formatted as it
 * is written is written whole). On other media RecordSectors runs from the first sector that this recording writes to
 * UsedSectors. */
typedef struct koSpaceAndTimeInfo {
  uint32_t StructLength;
  uint32_t Capacity;      /* of the medium, in sectors */
  uint32_t UsedSectors;   /* where the volume ends, earlier sessions included */
  uint32_t RecordSectors; /* what this recording writes */
  uint32_t FreeSectors;   /* what the layout leaves for further files */
  uint32_t RecordingTime; /* an estimate, in seconds, of writing RecordSectors */
} koSpaceAndTimeInfo;

typedef struct koSpaceAndTimeInfoV1 {
  uint32_t StructLength;
  uint32_t UsedSectors;
  uint32_t FreeSectors;
  uint32_t RecordingTime;
} koSpaceAndTimeInfoV1;

/* Each of the three queries lays the whole volume out: ask once, not after every file.
 *
 * A source file is recorded with the size that it had when it was added. One that has grown or shrunk since, by any
 * amount, before the writing reads it fails the writing with KO_ERR_FILE_READ and a message that names it; one on a
 * removable or network disk fails it only once the rest is recorded, with zeros in its place. Small files are read
 * ahead of their place while the writing goes on, so a file that changes after it was read is recorded as it was. */

/* Measures the volume on the mounted medium (`info` may be null). KO_ERR_NOT_MOUNTED without one. */
KO_API KoBool KoVolGetSpaceAndTimeInfo(KoWindow window, KoResult* result, KoVolHandle* volume,
                                       koSpaceAndTimeInfo* info);

/* Returns koSpaceAndTimeInfo::UsedSectors, or 0 on failure. */
KO_API uint32_t KoVolGetUsedSpace(KoWindow window, KoResult* result, KoVolHandle* volume);

/* Returns the sectors that KoVolWriteToImage would write with these options, or 0 on failure. */
KO_API uint32_t KoVolGetUsedImageSpace(KoWindow window, KoResult* result, KoVolHandle* volume,
                                       const koImageOptions* options);

/* Records the volume on the mounted medium, verifies it as the recording options say, and unmounts. Video CDs take only
 * KO_CLOSE_DISC. A volume that cannot be laid out, as with KO_ERR_NO_SPACE, stays mounted. Also expect KO_ERR_CANCELLED
 * (by the status callback), KO_ERR_FILE_READ, KO_ERR_WRITE and KO_ERR_VERIFY. */
KO_API KoBool KoVolWriteToDisc(KoWindow window, KoResult* result, KoVolHandle* volume, koLiaLoaType closing);

/* Writes the volume into the image file `path`, as a plain sequence of 2048-byte sectors. The image is written beside
 * `path` under a name of its own, and takes the place of a file at `path` once it is complete and on the disk: a write
 * that fails or is cancelled leaves that file as it was, so `path` may also be one of the volume's sources. No device
 * may be mounted (KO_ERR_ALREADY_MOUNTED). KO_FORMAT_DATA takes any koImageOptions::MediaType, but KO_FORMAT_DATA_CD
 * needs a CD type (KO_ERR_WRONG_MEDIUM). Track, session, editing and Video CD volumes give KO_ERR_BAD_REQUEST: record
 * those on an image recorder. The image file that cannot be made answers as the system does, with the path: a folder
 * that is not there KO_ERR_FILE_NOT_FOUND, one that may not be written KO_ERR_ACCESS_DENIED, a path or name that the
 * system cannot take KO_ERR_NAME_TOO_LONG. A disk that fills up gives KO_ERR_DISK_FULL; other failures of the image
 * file while it is written count as the medium's, as KO_ERR_WRITE. */
KO_API KoBool KoVolWriteToImage(KoWindow window, KoResult* result, KoVolHandle* volume, const char* path,
                                const koImageOptions* options);
KO_API KoBool KoVolWriteToImageW(KoWindow window, KoResult* result, KoVolHandle* volume, const KoChar16* path,
                                 const koImageOptions* options);

#ifdef __cplusplus
}
#endif

#endif /* KODEON_VOLUME_WRITING_H */
