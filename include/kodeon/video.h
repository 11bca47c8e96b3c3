/* The video formats: titles and menus made from MPEG streams, prepared file sets, and the direct recording of a title.
 * See <kodeon/volume.h> for what holds for every function, and for creating and writing the volume. */
#ifndef KODEON_VIDEO_H
#define KODEON_VIDEO_H

#include <kodeon/core.h>
#include <kodeon/volume.h>

#ifdef __cplusplus
extern "C" {
#endif

/* koFile::Type */
#define KO_FILE_AV 0 /* an MPEG stream; among prepared Video CD files, the Mode 2 sector image of a track */

#define KO_FILE_DVD_VMG_IFO 10000       /* VIDEO_TS.IFO */
#define KO_FILE_DVD_VMG_VOB 10001       /* VIDEO_TS.VOB */
#define KO_FILE_DVD_VTS_IFO 10100       /* VTS_nn_0.IFO */
#define KO_FILE_DVD_VTS_MENU_VOB 10101  /* VTS_nn_0.VOB */
#define KO_FILE_DVD_VTS_TITLE_VOB 10102 /* VTS_nn_1.VOB and the following */

#define KO_FILE_VCD_INFO 20000
#define KO_FILE_VCD_ENTRIES 20001
#define KO_FILE_VCD_LOT 20002
#define KO_FILE_VCD_PSD 20003
#define KO_FILE_VCD_SEARCH 20004
#define KO_FILE_VCD_TRACKS 20005
#define KO_FILE_VCD_SEGMENT 21000 /* add the number of the segment play item, 1 to KO_MAX_VCD_SEGMENTS */
#define KO_MAX_VCD_SEGMENTS 1980

#define KO_FILE_DVDA_SAMG_IFO 30000 /* AUDIO_PP.IFO */
#define KO_FILE_DVDA_AMG_IFO 30100  /* AUDIO_TS.IFO */
#define KO_FILE_DVDA_AMG_VOB 30101  /* AUDIO_TS.VOB */
#define KO_FILE_DVDA_ASVS_IFO 30200 /* AUDIO_SV.IFO */
#define KO_FILE_DVDA_ASVS_VOB 30201 /* AUDIO_SV.VOB */
#define KO_FILE_DVDA_ATS_IFO 30300  /* ATS_nn_0.IFO */
#define KO_FILE_DVDA_ATS_AOB 30301  /* ATS_nn_1.AOB and the following */

#define KO_FILE_RECORDED 40000 /* on the disc already: add the section of the direct recording (0 is the first too) */
#define KO_MAX_RECORDED_SECTIONS 50

#define KO_FILE_HDDVD_VMG_IFO 50000 /* HV000I01.IFO */
#define KO_FILE_HDDVD_VMG_FIRST_EVO 50001
#define KO_FILE_HDDVD_VMG_MENU_EVO 50002
#define KO_FILE_HDDVD_VTS_IFO 50100
#define KO_FILE_HDDVD_VTS_MENU_EVO 50101
#define KO_FILE_HDDVD_VTS_TITLE_EVO 50102

/* The numbers of file sets. Video title sets count from 1. */
#define KO_TITLE_VMG 1000     /* the video manager, as is 0 */
#define KO_TITLE_DVDA_ATS 100 /* add the number of the audio title set, 1 to 99 */
#define KO_TITLE_DVDA_AMG 2000
#define KO_TITLE_DVDA_SAMG 2001
#define KO_TITLE_DVDA_ASVS 2002

typedef struct koFile {
  uint32_t StructLength;
  uint32_t Type;          /* KO_FILE_... */
  char Path[KO_MAX_PATH]; /* on the host; without an end it gives KO_ERR_BAD_PARAMETER */
} koFile;

typedef struct koFileW {
  uint32_t StructLength;
  uint32_t Type;
  KoChar16 Path[KO_MAX_PATH];
} koFileW;

/* The older form, always KO_FILE_AV. Only KoVolTitleAddFile and KoVolMenuAddFile take it. */
typedef struct koFileV1 {
  uint32_t StructLength;
  char Path[KO_MAX_PATH];
  uint8_t Reserved[60];
} koFileV1;

/* Objects inside a volume. They belong to it and need no closing. */
typedef struct KoFileHandle KoFileHandle;
typedef struct KoListHandle KoListHandle;
typedef struct KoNavHandle KoNavHandle;

/* Adds a file to title `titleNo` (from 1; the next free number makes a new title). A stream is analysed now, with
 * progress, and read again when the volume is written. Returns the file's handle, or null: KO_ERR_BAD_FILE for a stream
 * that the format cannot take. When only the logging fails, the handle comes with the error. A DVD-Video volume hands
 * out no handle: it returns null with KO_OK, so that only the result tells whether the file was added. */
KO_API KoFileHandle* KoVolTitleAddFile(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t titleNo,
                                       const koFile* file);
KO_API KoFileHandle* KoVolTitleAddFileW(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t titleNo,
                                        const koFileW* file);

/* The same for a still or moving menu of a title, or with `titleNo` 0 of the disc. A Video CD plays under the control
 * of its menus only when it has a disc menu; without any menu a title's wait time and repetition have no effect, and
 * with several for a title its entries return to the last. A Video CD's still given as an elementary stream must end
 * with a sequence end code. */
KO_API KoFileHandle* KoVolMenuAddFile(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t titleNo,
                                      const koFile* file);
KO_API KoFileHandle* KoVolMenuAddFileW(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t titleNo,
                                       const koFileW* file);

/* Sets the entry points (chapters) of a title, as times in 1/90000 s from its start. A Video CD takes the last sequence
 * header at or before each time, and holds 99 entries a title and 500 a disc, the start of each title included. */
KO_API KoBool KoVolTitleDefineEntries(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t titleNo,
                                      const uint32_t* entries, uint32_t count);

/* Adds `count` prepared files to the file set `titleNo`. Only the StructLength of the first is looked at, and that even
 * when `count` is 0. With logging, the paths of one call may take 64 KiB together (KO_ERR_NO_MEMORY).
 * The tracks of a Video CD go where its ENTRIES file says; tracks that lie only a pre-gap apart leave no room for a
 * run-out, and must be recorded session at once.
 * The layer break of a DVD falls only between two source files: one large source may be pushed wholly onto the second
 * layer and then not fit. Split it, or set DvdFlag4. A DVD-Video volume gets no AUDIO_TS directory. */
KO_API KoBool KoVolTitleAddFileSet(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t titleNo,
                                   uint32_t count, const koFile* files);
KO_API KoBool KoVolTitleAddFileSetW(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t titleNo,
                                    uint32_t count, const koFileW* files);

/* On a KO_FORMAT_..._EDIT volume: deletes the file set, also one on the disc, and adds the files in its place.
 * The set is gone even when a file is refused. The disc's own VIDEO_TS.IFO is never patched again: replace the video
 * manager too. Both formats open only discs with ISO 9660, UDF and VIDEO_TS, which KO_FORMAT_HDDVD_VIDEO_RAW does not
 * write. */
KO_API KoBool KoVolTitleReplaceFileSet(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t titleNo,
                                       uint32_t count, const koFile* files);
KO_API KoBool KoVolTitleReplaceFileSetW(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t titleNo,
                                        uint32_t count, const koFileW* files);

/* Deletes a file set. Deleting one that does not exist succeeds. */
KO_API KoBool KoVolTitleDeleteFileSet(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t titleNo);

/* Direct recording of the title data of a prepared DVD: FileType is KO_FILE_DVD_VTS_TITLE_VOB or
 * KO_FILE_HDDVD_VTS_TITLE_EVO, and a file of type KO_FILE_RECORDED then stands for them in the file set. The functions
 * are those of <kodeon/volume_direct.h>, which are the same with a title number of 0. Title data that are added behind
 * the recorded ones must follow them without a gap, which a write-once disc does not allow (KO_ERR_NO_SPACE). */
KO_API KoBool KoVolTitleDirectRecCheck(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t titleNo,
                                       const koDirectRecParam* param, koDirectRecInfo* info);
KO_API KoRecHandle* KoVolTitleDirectRecBegin(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t titleNo,
                                             const koDirectRecParam* param);
KO_API KoBool KoVolTitleDirectRecInfo(KoWindow window, KoResult* result, KoRecHandle* recording, koDirectRecInfo* info);
KO_API KoBool KoVolTitleDirectRecWrite(KoWindow window, KoResult* result, KoRecHandle* recording, const void* data,
                                       uint32_t sectors);
KO_API KoBool KoVolTitleDirectRecEnd(KoWindow window, KoResult* result, KoRecHandle* recording);
KO_API KoBool KoVolTitleDirectRecRetrieveFile(KoWindow window, KoResult* result, KoVolHandle* volume,
                                              koDirectRecInfo* info);
KO_API KoBool KoVolTitleDirectRecRecoverFile(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t sectors);
KO_API KoBool KoVolTitleDirectRecDeleteFile(KoWindow window, KoResult* result, KoVolHandle* volume);

/* Describes one section (from 1) of the recorded file. KO_ERR_BAD_PARAMETER for a section that it does not have. */
KO_API KoBool KoVolTitleDirectRecRetrieveFileSection(KoWindow window, KoResult* result, KoVolHandle* volume,
                                                     uint32_t sectionNo, koDirectRecInfo* info);

/* No format offers the remaining requests: with valid arguments they give KO_ERR_BAD_REQUEST. */

/* KoVolTitleAddFileByHandle takes this record as well as a koFile. */
typedef struct koFileRange {
  uint32_t StructLength;
  char Path[KO_MAX_PATH];
  uint8_t Reserved[76];
} koFileRange;

typedef struct koPlayList {
  uint32_t StructLength;
  uint8_t Reserved[76];
} koPlayList;

typedef struct koNavObject {
  uint32_t StructLength;
  uint8_t Reserved[140];
} koNavObject;

KO_API KoFileHandle* KoVolTitleAddFileByHandle(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t titleNo,
                                               const koFile* file);
KO_API KoListHandle* KoVolMenuCreatePlayList(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t number,
                                             const koPlayList* list);
KO_API KoNavHandle* KoVolMenuCreateNavigationObject(KoWindow window, KoResult* result, KoVolHandle* volume,
                                                    uint32_t number, const koNavObject* object);

/* `secondPath` may be null. */
KO_API KoBool KoVolAddCdiApplication(KoWindow window, KoResult* result, KoVolHandle* volume, const char* path,
                                     const char* secondPath);
KO_API KoBool KoVolAddCdiApplicationW(KoWindow window, KoResult* result, KoVolHandle* volume, const KoChar16* path,
                                      const KoChar16* secondPath);

#ifdef __cplusplus
}
#endif

#endif /* KODEON_VIDEO_H */
