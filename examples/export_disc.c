/* Takes out what an image recorder holds, so that other programs can read, play or record it:
 *
 *   export_disc IMAGE NAME
 *
 * A CD becomes NAME.bin and NAME.cue: every track in frames of 2,352 bytes from address 0 on, with its mode, pre-gap,
 * index points, control flags and ISRC, the catalogue number, and its CD-Text in NAME.cdt. Each session that holds
 * data becomes NAME-N.iso: the disc's user data up to the end of session N, as a reader that mounts that session sees
 * it. The program reads the recorder's file as docs/file-formats.md describes it, and needs none of the library.
 */
#define _FILE_OFFSET_BITS 64
#define _POSIX_C_SOURCE 200809L /* fseeko */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>

enum {
  kTocSize = 8192,
  kCdExtSize = 0x20000,
  kSealSize = 128,
  kTrackRecords = 668,
  kTrackRecordSize = 64,
  kIndexTable = 66080,
  kIndexPointsPerTrack = 98,
  kPackTable = 544,
  kPackRoom = 65536,
  kFrameSize = 2352,
  kUserSize = 2048,
  kCdStartOffset = 150, /* address 0 is 00:02:00 */
  kFramesPerSecond = 75,
  kSectorsPerPiece = 64,
  kLargestSector = 8192,
  kLastAddress = 0x7FFFFFFF,
};

typedef struct {
  unsigned session, number, control, mode;
  uint32_t start, preGap, size;
  int preGapStored;
  char isrc[13];
  uint32_t indexPoints[kIndexPointsPerTrack]; /* sectors from the track's start */
  unsigned indexCount;
  uint32_t sectorSize;
  uint64_t fileOffset; /* of the sector at `start` */
} Track;

typedef struct {
  FILE* file;
  int isCd;
  unsigned sessions;
  char catalog[14];
  Track tracks[99];
  unsigned trackCount;
  uint8_t* cdText;
  uint32_t cdTextSize;
  int sixBitPacks;
} Disc;

/* ---- Reading the recorder's file ---- */

static uint32_t Word(const uint8_t* bytes) {
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | (uint32_t)bytes[3] << 24;
}

/* What lies beyond the end of the file reads as zeros: the file is sparse, and its last track may end early. */
static int ReadAt(FILE* file, uint64_t offset, void* buffer, size_t size) {
  memset(buffer, 0, size);
  if (fseeko(file, (off_t)offset, SEEK_SET) != 0) return 0;
  (void)fread(buffer, 1, size, file);
  return !ferror(file);
}

/* RFC 1321 */
static void Md5(const uint8_t* data, size_t size, uint8_t digest[16]) {
  static const uint32_t k[64] = {
      0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
      0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
      0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
      0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
      0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
      0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
      0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
      0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
  static const uint8_t shifts[16] = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};
  uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  const uint64_t padded = (size + 8) / 64 * 64 + 64;
  for (uint64_t at = 0; at < padded; at += 64) {
    uint8_t block[64];
    for (unsigned i = 0; i < 64; ++i) {
      const uint64_t position = at + i;
      block[i] = position < size ? data[position] : position == size ? 0x80 : 0;
      if (position >= padded - 8) block[i] = (uint8_t)((uint64_t)size * 8 >> 8 * (position - (padded - 8)));
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (unsigned i = 0; i < 64; ++i) {
      uint32_t f, g;
      if (i < 16) {
        f = (b & c) | (~b & d), g = i;
      } else if (i < 32) {
        f = (d & b) | (~d & c), g = (5 * i + 1) % 16;
      } else if (i < 48) {
        f = b ^ c ^ d, g = (3 * i + 5) % 16;
      } else {
        f = c ^ (b | ~d), g = 7 * i % 16;
      }
      const uint32_t sum = a + f + k[i] + Word(block + 4 * g);
      const unsigned shift = shifts[i / 16 * 4 + i % 4];
      a = d, d = c, c = b;
      b += sum << shift | sum >> (32 - shift);
    }
    state[0] += a, state[1] += b, state[2] += c, state[3] += d;
  }
  for (unsigned i = 0; i < 16; ++i) digest[i] = (uint8_t)(state[i / 4] >> 8 * (i % 4));
}

/* A block begins with its signature and the MD5 digest of all that follows the first 128 bytes. */
static int IsSealed(const uint8_t* block, size_t size, const char* signature) {
  char named[33] = {0};
  memcpy(named, block, 32);
  uint8_t digest[16];
  Md5(block + kSealSize, size - kSealSize, digest);
  return strcmp(named, signature) == 0 && memcmp(digest, block + 32, sizeof digest) == 0;
}

/* Bytes per stored sector of each sector mode; 0 for a number that is none. */
static uint32_t StoredSize(unsigned mode) {
  switch (mode) {
    case 1:
    case 2:
    case 34: return 2048;
    case 3: return 2332;
    case 4:
    case 5:
    case 6:
    case 9: return 2336;
    case 7:
    case 8:
    case 10:
    case 16:
    case 17:
    case 18:
    case 19: return 2352;
    case 11:
    case 12:
    case 13:
    case 20:
    case 21:
    case 22:
    case 23: return 2448;
    case 32: return 512;
    case 33: return 1024;
    case 35: return 4096;
    case 36: return 8192;
    default: return 0;
  }
}

static int IsAudio(unsigned mode) { return mode >= 16 && mode <= 23; }
static int IsMode2(unsigned mode) {
  switch (mode) {
    case 2:
    case 3:
    case 5:
    case 6:
    case 8:
    case 9:
    case 10:
    case 12:
    case 13: return 1;
    default: return 0;
  }
}
/* Stored as the whole frame, sync and header included. */
static int IsRaw(unsigned mode) {
  return IsAudio(mode) || mode == 7 || mode == 8 || mode == 10 || (mode >= 11 && mode <= 13);
}
static int IsBlockMode(unsigned mode) { return mode >= 32 && mode <= 36; }

/* Where the user data begin in a stored sector: behind the header, and behind the subheader of CD-ROM XA. */
static uint32_t UserOffset(unsigned mode) {
  if (mode == 3 || mode == 5 || mode == 6) return 8;
  if (mode == 8 || mode == 12) return 24;
  if (IsRaw(mode)) return 16;
  return 0;
}

static uint32_t UserSize(const Track* track) { return IsBlockMode(track->mode) ? track->sectorSize : kUserSize; }

static void ReadTrack(Track* track, const uint8_t* record) {
  track->session = record[0];
  track->number = record[1];
  track->control = record[2];
  track->mode = record[4];
  track->start = Word(record + 8);
  track->preGapStored = (Word(record + 12) & 0x10) != 0;
  track->preGap = Word(record + 16);
  track->size = Word(record + 24);
  memcpy(track->isrc, record + 48, 12);
  track->isrc[12] = '\0';
  track->sectorSize = StoredSize(track->mode);
}

/* A block that a cut has torn holds nothing, as the recorder reads it too. */
static const char* ReadCdExtension(Disc* disc) {
  uint8_t* block = malloc(kCdExtSize);
  if (block == NULL) return "there is not enough memory";
  if (!ReadAt(disc->file, 0x20000, block, kCdExtSize) ||
      !IsSealed(block, kCdExtSize, "Orvel Image Recorder (CD-EXT)")) {
    fputs("export_disc: the CD-Text and index points are lost: their block is damaged\n", stderr);
    free(block);
    return NULL;
  }
  disc->sixBitPacks = block[520] != 0;
  const uint64_t packs = (uint64_t)Word(block + 516) * (disc->sixBitPacks ? 24 : 18);
  disc->cdTextSize = packs <= kPackRoom ? (uint32_t)packs : 0;
  disc->cdText = malloc(disc->cdTextSize + 1);
  if (disc->cdText == NULL) {
    free(block);
    return "there is not enough memory";
  }
  memcpy(disc->cdText, block + kPackTable, disc->cdTextSize);
  for (unsigned i = 0; i < disc->trackCount; ++i) {
    Track* track = &disc->tracks[i];
    const uint8_t* points = block + kIndexTable + kIndexPointsPerTrack * 4 * track->number;
    for (unsigned point = 0; point < kIndexPointsPerTrack && Word(points + 4 * point) != 0; ++point) {
      track->indexPoints[track->indexCount++] = Word(points + 4 * point);
    }
  }
  free(block);
  return NULL;
}

/* Returns NULL, or what is wrong with the file. */
static const char* ReadDisc(Disc* disc) {
  static uint8_t toc[kTocSize];
  /* The two copies are written one after the other; a cut leaves at least one whole. */
  if (!ReadAt(disc->file, 0x10000, toc, kTocSize) || !IsSealed(toc, kTocSize, "Orvel Image Recorder (TOC)")) {
    if (!ReadAt(disc->file, 0x18000, toc, kTocSize) || !IsSealed(toc, kTocSize, "Orvel Image Recorder (TOC)"))
      return "it holds no sound table of contents";
  }
  const uint32_t version = Word(toc + 128);
  if (version != 1 && version != 2) return "its table of contents has an unknown version";
  disc->isCd = version == 2;
  disc->sessions = toc[515];
  memcpy(disc->catalog, toc + 652, 13);

  uint64_t offset = disc->isCd ? 0x40000 : 0x20000;
  const unsigned first = toc[512], last = toc[513] < 99 ? toc[513] : 99;
  for (unsigned number = first; number != 0 && number <= last; ++number) {
    Track* track = &disc->tracks[disc->trackCount++];
    ReadTrack(track, toc + kTrackRecords + kTrackRecordSize * number);
    if (track->sectorSize == 0) return "a track has a sector mode that this program does not know";
    if ((uint64_t)track->start + track->size > kLastAddress || track->preGap > kLastAddress)
      return "a track lies beyond the end of any disc";
    const uint64_t trackStart = (offset + 4095) / 4096 * 4096;
    track->fileOffset = trackStart + (uint64_t)(track->preGapStored ? track->preGap : 0) * track->sectorSize;
    offset = track->fileOffset + (uint64_t)track->size * track->sectorSize;
  }
  return disc->isCd ? ReadCdExtension(disc) : NULL;
}

/* The stored sectors from `first` on, counted from the track's start; those of a stored pre-gap lie before it. */
static int ReadSectors(const Disc* disc, const Track* track, int64_t first, uint32_t count, uint8_t* sectors) {
  return ReadAt(disc->file, track->fileOffset + (uint64_t)(first * track->sectorSize), sectors,
                (size_t)count * track->sectorSize);
}

/* ---- The CD as frames ---- */

static uint8_t Bcd(uint32_t value) { return (uint8_t)(value / 10 << 4 | value % 10); }

/* ECMA-130 14: sync and header, then the contents. Error correction that the recorder does not keep stays zero. */
static void MakeFrame(const Track* track, uint32_t address, const uint8_t* stored, uint8_t* frame) {
  memset(frame, 0, kFrameSize);
  if (IsRaw(track->mode)) {
    if (stored) memcpy(frame, stored, kFrameSize); /* the sub-channel of the larger modes is left behind */
    return;
  }
  const uint32_t time = address + kCdStartOffset;
  memset(frame + 1, 0xFF, 10);
  frame[12] = Bcd(time / (60 * kFramesPerSecond));
  frame[13] = Bcd(time / kFramesPerSecond % 60);
  frame[14] = Bcd(time % kFramesPerSecond);
  frame[15] = IsMode2(track->mode) ? 2 : 1;
  if (stored == NULL) return;
  if (track->mode == 2) {
    frame[18] = frame[22] = 0x08; /* the subheader of Form 1 data, which the recorder does not keep */
    memcpy(frame + 24, stored, kUserSize);
  } else {
    memcpy(frame + 16, stored, track->sectorSize);
  }
}

/* Writes the frames of disc addresses `from` to `to`, of the stored sectors or empty ones. */
static int WriteFrames(const Disc* disc, FILE* bin, const Track* track, int64_t from, int64_t to, int stored) {
  static uint8_t sectors[kSectorsPerPiece * kLargestSector], frames[kSectorsPerPiece * kFrameSize];
  for (int64_t address = from; address < to; address += kSectorsPerPiece) {
    const uint32_t count = (uint32_t)(to - address < kSectorsPerPiece ? to - address : kSectorsPerPiece);
    if (stored && !ReadSectors(disc, track, address - track->start, count, sectors)) return 0;
    for (uint32_t i = 0; i < count; ++i) {
      MakeFrame(track, (uint32_t)(address + i), stored ? sectors + i * track->sectorSize : NULL,
                frames + i * kFrameSize);
    }
    if (fseeko(bin, (off_t)(address * kFrameSize), SEEK_SET) != 0 || fwrite(frames, kFrameSize, count, bin) != count)
      return 0;
  }
  return 1;
}

static const char* CueTime(uint32_t address, char time[16]) {
  snprintf(time, 16, "%02u:%02u:%02u", (unsigned)(address / (60 * kFramesPerSecond)),
           (unsigned)(address / kFramesPerSecond % 60), (unsigned)(address % kFramesPerSecond));
  return time;
}

static const char* BaseName(const char* path) {
  const char* slash = strrchr(path, '/');
  const char* backslash = strrchr(path, '\\');
  if (backslash != NULL && (slash == NULL || backslash > slash)) slash = backslash;
  return slash != NULL ? slash + 1 : path;
}

static uint32_t PreGapStart(const Track* track) {
  return track->start - (track->preGap < track->start ? track->preGap : track->start);
}

static void WriteCueTrack(FILE* cue, const Disc* disc, const Track* track, const Track* previous) {
  char time[16];
  if (disc->sessions > 1 && (previous == NULL || previous->session != track->session))
    fprintf(cue, "  REM SESSION %02u\n", track->session);
  fprintf(cue, "  TRACK %02u %s\n", track->number,
          IsAudio(track->mode)   ? "AUDIO"
          : IsMode2(track->mode) ? "MODE2/2352"
                                 : "MODE1/2352");
  /* The control field of the Q channel (ECMA-130 22) */
  if ((track->control & 0x02) != 0 || (IsAudio(track->mode) && (track->control & 0x09) != 0)) {
    fprintf(cue, "    FLAGS%s%s%s\n", (track->control & 0x02) ? " DCP" : "",
            IsAudio(track->mode) && (track->control & 0x08) ? " 4CH" : "",
            IsAudio(track->mode) && (track->control & 0x01) ? " PRE" : "");
  }
  if (track->isrc[0] != '\0') fprintf(cue, "    ISRC %s\n", track->isrc);
  if (PreGapStart(track) != track->start) fprintf(cue, "    INDEX 00 %s\n", CueTime(PreGapStart(track), time));
  fprintf(cue, "    INDEX 01 %s\n", CueTime(track->start, time));
  for (unsigned i = 0; i < track->indexCount; ++i)
    fprintf(cue, "    INDEX %02u %s\n", i + 2, CueTime(track->start + track->indexPoints[i], time));
}

static int WriteAllFrames(const Disc* disc, FILE* bin) {
  for (unsigned i = 0; i < disc->trackCount; ++i) {
    const Track* track = &disc->tracks[i];
    const Track* previous = i != 0 ? &disc->tracks[i - 1] : NULL;
    /* A post-gap or run-out as empty frames of the track before, within a session */
    if (previous && previous->session == track->session &&
        !WriteFrames(disc, bin, previous, previous->start + (int64_t)previous->size, PreGapStart(track), 0))
      return 0;
    if (!WriteFrames(disc, bin, track, PreGapStart(track), track->start, track->preGapStored) ||
        !WriteFrames(disc, bin, track, track->start, track->start + (int64_t)track->size, 1))
      return 0;
  }
  return 1;
}

static int WriteCueSheet(const Disc* disc, FILE* cue, const char* name, int withText) {
  if (disc->catalog[0] != '\0') fprintf(cue, "CATALOG %s\n", disc->catalog);
  if (withText) fprintf(cue, "CDTEXTFILE \"%s.cdt\"\n", BaseName(name));
  fprintf(cue, "FILE \"%s.bin\" BINARY\n", BaseName(name));
  for (unsigned i = 0; i < disc->trackCount; ++i)
    WriteCueTrack(cue, disc, &disc->tracks[i], i != 0 ? &disc->tracks[i - 1] : NULL);
  return !ferror(cue);
}

/* Writes NAME with the extension through `write`; says why when it fails. */
static int WriteFile(const Disc* disc, const char* name, const char* extension, int withText,
                     int (*write)(const Disc*, FILE*, const char*, int)) {
  char* path = malloc(strlen(name) + 16);
  if (path == NULL) return 0;
  sprintf(path, "%s%s", name, extension);
  FILE* file = fopen(path, "wb");
  int written = file != NULL && write(disc, file, name, withText);
  if (file != NULL && fclose(file) != 0) written = 0;
  if (!written) perror(path);
  free(path);
  return written;
}

static int WriteFrameFile(const Disc* disc, FILE* bin, const char* name, int withText) {
  (void)name, (void)withText;
  return WriteAllFrames(disc, bin);
}

static int WriteCdTextFile(const Disc* disc, FILE* packs, const char* name, int withText) {
  (void)name, (void)withText;
  return fwrite(disc->cdText, 1, disc->cdTextSize, packs) == disc->cdTextSize;
}

static int WriteBinCue(const Disc* disc, const char* name) {
  /* Six-bit packs are the sub-channel's own form, which no cue sheet takes. */
  const int withText = disc->cdTextSize != 0 && !disc->sixBitPacks;
  if (!WriteFile(disc, name, ".bin", withText, WriteFrameFile) ||
      (withText && !WriteFile(disc, name, ".cdt", withText, WriteCdTextFile)) ||
      !WriteFile(disc, name, ".cue", withText, WriteCueSheet))
    return 0;
  printf("%s.cue: %u tracks%s\n", name, disc->trackCount, withText ? ", with CD-Text" : "");
  if (disc->cdTextSize != 0 && !withText) fputs("export_disc: CD-Text of 24-byte packs is not written\n", stderr);
  return 1;
}

/* ---- Each session of data as a plain image ---- */

static int CopySector(FILE* image, uint64_t from, uint64_t to, uint8_t* sector, int (*wanted)(uint8_t*)) {
  if (!ReadAt(image, from * kUserSize, sector, kUserSize) || !wanted(sector)) return 0;
  return fseeko(image, (off_t)(to * kUserSize), SEEK_SET) == 0 && fwrite(sector, kUserSize, 1, image) == 1;
}

/* ECMA-119 8.1 and ECMA-167 2/9.1: the identifiers of a volume descriptor and of a volume structure descriptor */
static int IsVolumeDescriptor(uint8_t* sector) {
  static const char* const kinds[] = {"CD001", "BEA01", "NSR02", "NSR03", "TEA01", "BOOT2"};
  for (unsigned i = 0; i < sizeof kinds / sizeof kinds[0]; ++i) {
    if (memcmp(sector + 1, kinds[i], 5) == 0) return 1;
  }
  return 0;
}

/* ECMA-167 3/7.2 and 3/10.2: an anchor names its own location, and its tag's checksum covers that. */
static int IsAnchor(uint8_t* sector) { return sector[0] == 2 && sector[1] == 0; }
static int MoveAnchor(uint8_t* sector) {
  if (!IsAnchor(sector)) return 0;
  sector[12] = 0, sector[13] = 1, sector[14] = 0, sector[15] = 0; /* 256 */
  uint8_t sum = 0;
  for (unsigned i = 0; i < 16; ++i) sum = (uint8_t)(sum + (i != 4 ? sector[i] : 0));
  sector[4] = sum;
  return 1;
}
static int IsZero(const uint8_t* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] != 0) return 0;
  }
  return 1;
}
static int IsEmpty(uint8_t* sector) { return IsZero(sector, kUserSize); }

/* Readers look for a volume at the beginning of an image, so the descriptors of a later session are copied over those
 * of the first, as on a growing image. Its anchor only where the first one had one too. */
static int PointAtSession(FILE* image, uint32_t start) {
  uint8_t sector[kUserSize];
  for (uint32_t at = 16; CopySector(image, start + at, at, sector, IsVolumeDescriptor); ++at) {
  }
  if (!ReadAt(image, 256 * kUserSize, sector, kUserSize) || !(IsAnchor(sector) || IsEmpty(sector))) return 1;
  (void)CopySector(image, start + 256, 256, sector, MoveAnchor);
  return !ferror(image);
}

static int WriteSession(const Disc* disc, unsigned session, const char* name) {
  static uint8_t stored[kSectorsPerPiece * kLargestSector], user[kSectorsPerPiece * kLargestSector];
  char* path = malloc(strlen(name) + 16);
  if (path == NULL) return 0;
  sprintf(path, "%s-%u.iso", name, session);
  FILE* image = fopen(path, "w+b");
  int written = image != NULL;
  uint32_t sessionStart = UINT32_MAX;
  for (unsigned i = 0; written && i < disc->trackCount && disc->tracks[i].session <= session; ++i) {
    const Track* track = &disc->tracks[i];
    if (IsAudio(track->mode)) continue;
    if (track->session == session && sessionStart == UINT32_MAX) sessionStart = track->start;
    const uint32_t size = UserSize(track), offset = UserOffset(track->mode);
    for (uint32_t first = 0; written && first < track->size; first += kSectorsPerPiece) {
      const uint32_t count = track->size - first < kSectorsPerPiece ? track->size - first : kSectorsPerPiece;
      written = ReadSectors(disc, track, first, count, stored);
      for (uint32_t s = 0; s < count; ++s) memcpy(user + s * size, stored + s * track->sectorSize + offset, size);
      /* Zeros stay holes, as in the recorder's file; the last piece gives the image its size. */
      if (IsZero(user, (size_t)count * size) && first + count < track->size) continue;
      written = written && fseeko(image, (off_t)(((uint64_t)track->start + first) * size), SEEK_SET) == 0 &&
                fwrite(user, size, count, image) == count;
    }
  }
  if (written && sessionStart != 0 && sessionStart != UINT32_MAX) written = PointAtSession(image, sessionStart);
  if (image != NULL && fclose(image) != 0) written = 0;
  if (written)
    printf("%s: session %u\n", path, session);
  else
    perror(path);
  free(path);
  return written;
}

static int HasData(const Disc* disc, unsigned session) {
  for (unsigned i = 0; i < disc->trackCount; ++i) {
    if (disc->tracks[i].session == session && !IsAudio(disc->tracks[i].mode)) return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fputs("usage: export_disc IMAGE NAME\n", stderr);
    return EXIT_FAILURE;
  }
  static Disc disc;
  disc.file = fopen(argv[1], "rb");
  if (disc.file == NULL) {
    perror(argv[1]);
    return EXIT_FAILURE;
  }
  const char* fault = ReadDisc(&disc);
  if (fault != NULL) {
    fprintf(stderr, "export_disc: %s is no image recorder's file that can be read: %s\n", argv[1], fault);
    return EXIT_FAILURE;
  }
  if (disc.trackCount == 0) {
    fprintf(stderr, "export_disc: %s holds no track\n", argv[1]);
    return EXIT_FAILURE;
  }
  int written = !disc.isCd || WriteBinCue(&disc, argv[2]);
  for (unsigned session = 1; written && session <= disc.tracks[disc.trackCount - 1].session; ++session) {
    if (HasData(&disc, session)) written = WriteSession(&disc, session, argv[2]);
  }
  fclose(disc.file);
  free(disc.cdText);
  return written ? EXIT_SUCCESS : EXIT_FAILURE;
}
