/* Volumes made of whole tracks (KO_FORMAT_TRACKS...): audio files, disc images and copies of other discs. See
 * <kodeon/volume.h> for what holds for every function. */
#ifndef KODEON_VOLUME_TRACKS_H
#define KODEON_VOLUME_TRACKS_H

#include <kodeon/core.h>
#include <kodeon/disc.h>

#ifdef __cplusplus
extern "C" {
#endif

/* For TrackLength, SectorCount and FrameCount: as much as the file holds. */
#define KO_LENGTH_FROM_FILE 0xFFFFFFFFu

/* koAudioSource::SourceFormat */
#define KO_SOURCE_PCM 0
#define KO_SOURCE_MP3 10 /* never given: an MP3 file is not recognised */

#define KO_MAX_TRACK_INDEXES 98

typedef struct koDataSource {
  uint32_t FileSystems;    /* KO_FS_... found in the image */
  uint32_t StartSector;    /* sectors of the file to skip */
  uint32_t SectorCount;    /* sectors to take from the file */
  uint32_t MissingSectors; /* further sectors of the track that the file lacks */
} koDataSource;

/* A frame is one stereo pair of 16-bit samples; a sector holds 588. */
typedef struct koAudioSource {
  char Text[64];
  uint32_t PreEmphasis;
  uint32_t BigEndianSamples;
  uint32_t KeepChannelOrder; /* 0 swaps left and right */
  uint32_t ExtraFrames;
  uint32_t StartFrame;                       /* frames of the file to skip */
  uint32_t FrameCount;                       /* frames to take from the file */
  uint32_t MissingFrames;                    /* further frames of the track that the file lacks */
  uint32_t IndexCount;                       /* above KO_MAX_TRACK_INDEXES it counts as 0 */
  uint32_t IndexTable[KO_MAX_TRACK_INDEXES]; /* where the indexes from 2 on begin */
  uint32_t SourceFormat;                     /* KO_SOURCE_... */
} koAudioSource;

/* A project file does not keep CopyProhibited and SerialCopy: both are 0 after a replay. */
typedef struct koTrackParam {
  uint32_t StructLength;
  uint32_t Recognised; /* set by KoVolDetermineTrackParam */
  uint32_t DataOffset; /* where the first sector or frame lies in the file, in bytes */
  uint32_t TrackMode;  /* KO_TRACK_MODE_... */
  char Isrc[14];       /* empty, or 12 characters */
  uint32_t SectorSize; /* in the file; 0: that of the mode */
  uint32_t PreGapLength;
  uint32_t PreGapInFile; /* not 0: the file starts with the pre-gap */
  uint32_t TrackLength;  /* in sectors, without either gap */
  uint32_t PostGapLength;
  uint32_t CopyProhibited;
  uint32_t SerialCopy; /* not 0: mark the track for serial copy management */
  union {
    koAudioSource Audio; /* with KO_TRACK_MODE_AUDIO */
    koDataSource Data;   /* with every other mode */
  } Source;
} koTrackParam;

/* The older form, whose tracks are always CopyProhibited. */
typedef struct koTrackParamV1 {
  uint32_t StructLength;
  uint32_t Recognised;
  uint32_t DataOffset;
  uint32_t TrackMode;
  char Isrc[14];
  uint32_t SectorSize;
  uint32_t PreGapLength;
  uint32_t PreGapInFile;
  uint32_t TrackLength;
  uint32_t PostGapLength;
  union {
    struct {
      char Text[64];
      uint32_t PreEmphasis;
      uint32_t BigEndianSamples;
      uint32_t KeepChannelOrder;
      uint32_t ExtraFrames;
      uint32_t StartFrame;
      uint32_t FrameCount;
      uint32_t MissingFrames;
      uint32_t IndexCount;
      uint32_t IndexTable[KO_MAX_TRACK_INDEXES];
    } Audio;
    koDataSource Data;
  } Source;
} koTrackParamV1;

/* Examines a WAV (PCM, plain or extensible), AIFF or uncompressed AIFF-C file, or an image file, and fills `param` for
 * KoVolAddTrack. Set TrackMode beforehand: KO_TRACK_MODE_AUDIO looks for audio, 0 for any data. KO_ERR_BAD_FILE, in
 * both forms, when the file is not recognised, as an MP3 file, a cue sheet, an image of several tracks or of audio is
 * not. */
KO_API KoBool KoVolDetermineTrackParam(KoWindow window, KoResult* result, const char* path, koTrackParam* param);
KO_API KoBool KoVolDetermineTrackParamW(KoWindow window, KoResult* result, const KoChar16* path, koTrackParam* param);

/* Adds the host file `path` as track `trackNo` (1 to 99, without gaps; 0 appends). KO_ERR_BAD_PARAMETER for a mode that
 * the format does not take, which includes a data track on a volume with CD-Text, and for parameters that take nothing
 * from the file, as a zeroed record does: KoVolDetermineTrackParam fills them. */
KO_API KoBool KoVolAddTrack(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t trackNo, const char* path,
                            const koTrackParam* param);
KO_API KoBool KoVolAddTrackW(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t trackNo,
                             const KoChar16* path, const koTrackParam* param);

#ifdef __cplusplus
}
#endif

#endif /* KODEON_VOLUME_TRACKS_H */
