/* CD-Text: the titles, performers and other texts that an audio CD carries in its lead-in.
 *
 * A host meets CD-Text in two forms: the 18-byte packs that a volume records and a drive reports (koCdTextPacks), and a
 * decoded group with one block of plain strings per language (koCdTextGroup). To record CD-Text, fill a group, convert
 * it with KoCdTextGetFromGroup and hand the packs to KoVolAddCdTextFromPacks.
 *
 * Strings are taken byte by byte: the double-byte flag is neither set nor honoured, and the tab that repeats the
 * previous track's text is an ordinary character. */
#ifndef KODEON_CDTEXT_H
#define KODEON_CDTEXT_H

#include <kodeon/core.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KO_CDTEXT_PACK_SIZE 18
#define KO_CDTEXT_PAYLOAD_SIZE 12
#define KO_CDTEXT_MAX_PACKS 3640
#define KO_CDTEXT_MAX_BLOCKS 8
#define KO_CDTEXT_MAX_TRACK 99

/* koCdTextBlock::Flags: bit n stands for the packs of type 0x80 + n. */
#define KO_CDTEXT_TITLE 0x0001u
#define KO_CDTEXT_PERFORMER 0x0002u
#define KO_CDTEXT_SONGWRITER 0x0004u
#define KO_CDTEXT_COMPOSER 0x0008u
#define KO_CDTEXT_ARRANGER 0x0010u
#define KO_CDTEXT_MESSAGE 0x0020u
#define KO_CDTEXT_DISC_ID 0x0040u
#define KO_CDTEXT_GENRE 0x0080u
#define KO_CDTEXT_TOC 0x0100u
#define KO_CDTEXT_TOC2 0x0200u
#define KO_CDTEXT_CLOSED 0x2000u
#define KO_CDTEXT_UPC_ISRC 0x4000u
#define KO_CDTEXT_SIZE_INFO 0x8000u /* every block that is to be encoded needs it */

/* koCdTextBlock::CharCode */
#define KO_CDTEXT_CHAR_ISO_8859_1 0x00
#define KO_CDTEXT_CHAR_ASCII 0x01

/* CD-Text as it is recorded. */
typedef struct koCdTextPacks {
  uint32_t StructLength; /* 65544 */
  uint32_t nData;        /* bytes used in Data, a multiple of KO_CDTEXT_PACK_SIZE */
  uint8_t Data[65536];
} koCdTextPacks;

/* A position on the disc, in binary (not BCD). Sector 0 is 00:02:00. */
typedef struct koCdTextTime {
  uint8_t Minute;
  uint8_t Second;
  uint8_t Frame;
} koCdTextTime;

/* The payload of the first table-of-contents pack. */
typedef struct koCdTextToc {
  uint8_t FirstTrack; /* 0: no track times follow */
  uint8_t LastTrack;
  uint8_t Reserved1;
  koCdTextTime LeadOut;
  uint8_t Reserved2[6];
} koCdTextToc;

/* One pack of the second table of contents. */
typedef struct koCdTextToc2 {
  uint8_t Payload[KO_CDTEXT_PAYLOAD_SIZE]; /* byte 0: the record's index; byte 1 of record 0: the number of records */
  uint8_t Track;
} koCdTextToc2;

/* The texts of one language. In the string arrays index 0 is the disc and 1 to 99 are the tracks; a null pointer is an
 * empty text. */
typedef struct koCdTextBlock {
  uint32_t Flags; /* KO_CDTEXT_TITLE ...: the fields that are present */
  uint8_t FirstTrack;
  uint8_t LastTrack;
  uint8_t Language; /* see KoCdTextGetLanguageName */
  uint8_t CharCode;
  uint8_t CopyFlags;
  uint8_t SizeInfo[36]; /* as decoded; the encoder works it out itself */
  uint8_t Reserved1[3];
  const char* Title[KO_CDTEXT_MAX_TRACK + 1];
  const char* Performer[KO_CDTEXT_MAX_TRACK + 1];
  const char* Songwriter[KO_CDTEXT_MAX_TRACK + 1];
  const char* Composer[KO_CDTEXT_MAX_TRACK + 1];
  const char* Arranger[KO_CDTEXT_MAX_TRACK + 1];
  const char* Message[KO_CDTEXT_MAX_TRACK + 1];
  const char* DiscId;
  const char* GenreText;
  const char* Closed[KO_CDTEXT_MAX_TRACK + 1];
  const char* UpcIsrc[KO_CDTEXT_MAX_TRACK + 1]; /* the disc's UPC/EAN, then the tracks' ISRCs */
  uint64_t GenreCode;
  const char* GenreName; /* set by the decoder for the codes 0 to 28 */
  koCdTextToc Toc;
  koCdTextTime TocTimes[KO_CDTEXT_MAX_TRACK]; /* the start of track n is TocTimes[n - 1] */
  uint8_t Reserved2[3];
  koCdTextToc2 Toc2[256];
} koCdTextBlock;

/* Decoded CD-Text. The strings of a decoded group point into its own TextPool, so a copy of the structure lives only as
 * long as the original; a group that the host fills may point anywhere. */
typedef struct koCdTextGroup {
  uint32_t StructLength; /* 130128 */
  uint32_t Reserved1;
  uint32_t nBlocks;
  uint32_t Reserved2;
  koCdTextBlock Blocks[KO_CDTEXT_MAX_BLOCKS];
  char TextPool[49152];
} koCdTextGroup;

typedef struct koCdTextLang {
  uint32_t StructLength; /* 136 */
  uint8_t Code;
  char Name[131];
} koCdTextLang;

/* The track times of a volume. Track n is TrackTimes[n], one slot later than in koCdTextBlock::TocTimes, so the record
 * cannot be copied over a block in one piece. */
typedef struct koCdTextToc1 {
  koCdTextToc Toc;
  koCdTextTime TrackTimes[KO_CDTEXT_MAX_TRACK + 1];
} koCdTextToc1;

/* Gives a CD track volume (KO_FORMAT_TRACKS_CD) the CD-Text to record; the volume keeps a copy. The packs reach the
 * disc only when the device's write option 1 was set before mounting (the mount takes a copy of the switches), the
 * drive records CD-Text and the disc holds no session yet; otherwise the recording warns that it leaves them out, and
 * records the tracks without them. A track volume that holds a data track answers
 * KO_ERR_UNSUPPORTED_MEDIUM without a message; one that holds no track yet takes the packs, and from then on takes only
 * audio tracks. Every other volume answers KO_ERR_BAD_REQUEST. */
KO_API KoBool KoVolAddCdTextFromPacks(KoWindow window, KoResult* result, KoVolHandle* volume,
                                      const koCdTextPacks* packs);

/* Lays the volume out on its mounted medium and gives the track times for the table-of-contents packs. `toc` may be
 * null; only the track range, the lead-out and the times of the existing tracks are written, and only on success. A
 * volume without tracks gives KO_ERR_NO_TRACK, one with a data track KO_ERR_UNSUPPORTED_MEDIUM. */
KO_API KoBool KoVolGetCdTextToc1(KoWindow window, KoResult* result, KoVolHandle* volume, koCdTextToc1* toc);

/* Decodes packs into `group` (null: only checks `packs`). CRCs are not verified. Texts that overflow the group's pool
 * give KO_ERR_BAD_PARAMETER. */
KO_API KoBool KoCdTextGetFromPacks(KoWindow window, KoResult* result, const koCdTextPacks* packs, koCdTextGroup* group);

/* Encodes a group into `packs` (null: only checks the length and block count of `group`). A block without
 * KO_CDTEXT_SIZE_INFO, with track texts beyond track 99 or of more than 256 packs gives KO_ERR_BAD_PARAMETER, and a
 * string that cannot be read KO_ERR_BAD_POINTER. After a failure nData counts the packs built so far, which are of no
 * use. */
KO_API KoBool KoCdTextGetFromGroup(KoWindow window, KoResult* result, const koCdTextGroup* group, koCdTextPacks* packs);

/* Gives the English name of a language code; an unknown code succeeds with an empty name. `language` may be null. */
KO_API KoBool KoCdTextGetLanguageName(KoWindow window, KoResult* result, uint8_t code, koCdTextLang* language);

#ifdef __cplusplus
}
#endif

#endif /* KODEON_CDTEXT_H */
