/* Working on the mounted medium without a recording run: direct recording streams one file onto it while the file is
 * being made, and direct access reads and writes its sectors. During either, changing or writing the volume gives
 * KO_ERR_BUSY. See <kodeon/volume.h> for what holds for every function. */
#ifndef KODEON_VOLUME_DIRECT_H
#define KODEON_VOLUME_DIRECT_H

#include <kodeon/core.h>
#include <kodeon/volume_objects.h>

#ifdef __cplusplus
extern "C" {
#endif

/* koDirectRecParam::FileType on a data volume. <kodeon/video.h> has the types for titles. */
#define KO_FILE_DATA 100

typedef struct koDirectRecParam {
  uint32_t StructLength;
  uint32_t FileType;
  uint64_t HeadReserve; /* bytes to keep free before the file, for what the host adds to the volume later */
  uint64_t TailReserve; /* bytes to keep free behind it */
} koDirectRecParam;

typedef struct koDirectRecInfo {
  uint32_t StructLength;
  uint32_t TitleNo;
  uint32_t SectionNo; /* the section described, or the next one; a file has up to 50 */
  uint32_t SectionCount;
  uint32_t FileType;
  uint32_t Dirty; /* not 0: the recording was not ended */
  uint32_t SectorSize;
  uint32_t FileStart;
  uint32_t RecordedSectors;
  uint32_t FreeSectors;
} koDirectRecInfo;

/* Taken only by the functions that retrieve a file. */
typedef struct koDirectRecInfoV1 {
  uint32_t StructLength;
  uint32_t TitleNo;
  uint32_t FileType;
  uint32_t Dirty;
  uint32_t SectorSize;
  uint32_t FileStart;
  uint32_t RecordedSectors;
  uint32_t FreeSectors;
} koDirectRecInfoV1;

typedef struct KoRecHandle KoRecHandle;

/* Tells where the file would start and how long it could get (`info` may be null); KO_ERR_NO_SPACE if there is no
 * room. */
KO_API KoBool KoVolDirectRecCheck(KoWindow window, KoResult* result, KoVolHandle* volume, const koDirectRecParam* param,
                                  koDirectRecInfo* info);

/* Begins the file, or a further section of it. Returns a handle for KoVolDirectRecEnd, or null. */
KO_API KoRecHandle* KoVolDirectRecBegin(KoWindow window, KoResult* result, KoVolHandle* volume,
                                        const koDirectRecParam* param);

/* Reports how far the recording has come. */
KO_API KoBool KoVolDirectRecInfo(KoWindow window, KoResult* result, KoRecHandle* recording, koDirectRecInfo* info);

/* Appends `sectors` sectors of koDirectRecInfo::SectorSize bytes, less than 4 GiB in all. */
KO_API KoBool KoVolDirectRecWrite(KoWindow window, KoResult* result, KoRecHandle* recording, const void* data,
                                  uint32_t sectors);

/* Ends the section. The handle is closed even when the medium reports an error. */
KO_API KoBool KoVolDirectRecEnd(KoWindow window, KoResult* result, KoRecHandle* recording);

/* Describes the first section of the file on the mounted medium (`info` may be null). KO_ERR_OBJECT_NOT_FOUND without
 * one. */
KO_API KoBool KoVolDirectRecRetrieveFile(KoWindow window, KoResult* result, KoVolHandle* volume, koDirectRecInfo* info);

/* Makes a dirty file usable again. `sectors` is the length that the host knows it has written: the sectors of the
 * section that was cut off (the last one; those before it stay as they were ended) for which KoVolDirectRecWrite
 * answered KO_OK. On a disc that is written in place each of them is on the medium once that call has answered. A
 * write-once disc takes only whole packets, so the sectors of one that was not yet full can be lost; the file then ends
 * where the medium's data end. It never holds a sector that was not written there. */
KO_API KoBool KoVolDirectRecRecoverFile(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t sectors);

/* Makes the volume forget the file. The medium is not changed, so the next mount finds the file again. */
KO_API KoBool KoVolDirectRecDeleteFile(KoWindow window, KoResult* result, KoVolHandle* volume);

/* Enters the first section into the volume's directories; KoVolWriteToDisc then completes the disc. The name stands in
 * either pName or pSource. `info` gives the file its attributes, times and exact size; without one it fills the section
 * and carries the volume's time. A dirty file gives KO_ERR_BAD_REQUEST: recover it first. */
KO_API KoBool KoVolAddDirectRecFileSub(KoWindow window, KoResult* result, KoVolHandle* volume,
                                       const koAddObject* object, const koObjectInfo* info);
KO_API KoBool KoVolAddDirectRecFileSubW(KoWindow window, KoResult* result, KoVolHandle* volume,
                                        const koAddObjectW* object, const koObjectInfo* info);

typedef struct koDirectAccessInfo {
  uint32_t StructLength;
  uint32_t SectorSize;
  uint32_t Capacity;     /* in sectors */
  uint32_t PacketSize;   /* in sectors */
  uint32_t FixedPackets; /* not 0: the medium is written in whole packets */
} koDirectAccessInfo;

typedef struct KoAccHandle KoAccHandle;

/* Opens the medium of a KO_FORMAT_..._EDIT volume. Returns a handle for KoVolEndDirectAccess, or null. Calls nest. */
KO_API KoAccHandle* KoVolBeginDirectAccess(KoWindow window, KoResult* result, KoVolHandle* volume);

KO_API KoBool KoVolGetDirectAccessInfo(KoWindow window, KoResult* result, KoAccHandle* access,
                                       koDirectAccessInfo* info);

/* Reads `sectors` sectors, less than 4 GiB in all. Those beyond the capacity read as zeros. */
KO_API KoBool KoVolDirectAccessRead(KoWindow window, KoResult* result, KoAccHandle* access, uint32_t firstSector,
                                    void* buffer, uint32_t sectors);

/* Writes `sectors` sectors, less than 4 GiB in all. A write that crosses the end of the medium SUCCEEDS and drops the
 * sectors beyond it; one that starts there gives KO_ERR_BAD_PARAMETER. */
KO_API KoBool KoVolDirectAccessWrite(KoWindow window, KoResult* result, KoAccHandle* access, uint32_t firstSector,
                                     const void* data, uint32_t sectors);

/* Returns when everything written so far is on the medium. */
KO_API KoBool KoVolDirectAccessFlush(KoWindow window, KoResult* result, KoAccHandle* access);

/* Flushes and ends the access. The handle is closed even when the medium reports an error. */
KO_API KoBool KoVolEndDirectAccess(KoWindow window, KoResult* result, KoAccHandle* access);

#ifdef __cplusplus
}
#endif

#endif /* KODEON_VOLUME_DIRECT_H */
