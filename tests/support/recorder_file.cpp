/*
 * Reads an image recorder's file on its own and converts it to common image formats. The
 * constructor takes the first sealed copy of the table of contents, parses the tracks in order and
 * works out where each one lies in the file; for a CD it then adds the CD-Text and index points.
 * Read fetches stored sectors through those offsets. WriteFlatImage and WriteBinCue build on it,
 * one keeping just the user data, the other rebuilding whole CD frames with a cue sheet. Damage or
 * unknown modes throw through Require.
 */
#include "support/recorder_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <utility>

#include "support/temp_dir.h"

namespace ko::test {
namespace {

using Buffer = std::vector<uint8_t>;
using Track = RecorderFile::Track;

constexpr uint32_t kUserSize = 2048;
constexpr uint32_t kFrameSize = 2352;
constexpr uint32_t kSectorsPerPiece = 512;

void Require(bool holds, const std::string& what) {
  if (!holds) throw std::runtime_error("image recorder's file: " + what);
}

uint32_t Word(const Buffer& bytes, size_t at) {
  // Little-endian: 78 56 34 12 gives 0x12345678. The top byte is widened first, as a shift by 24
  // could otherwise reach the sign bit of int. Reading past the end throws.
  return bytes.at(at) | bytes.at(at + 1) << 8 | bytes.at(at + 2) << 16 | uint32_t{bytes.at(at + 3)} << 24;
}

// Takes a field of fixed width up to its first zero byte, or all of it if there is none. The range
// is not checked, so the caller must have read at least at + limit bytes.
std::string Text(const Buffer& bytes, size_t at, size_t limit) {
  const std::string field(bytes.data() + at, bytes.data() + at + limit);
  return field.substr(0, field.find('\0'));
}

Buffer ReadExactly(const std::string& path, uint64_t offset, uint64_t size) {
  Buffer bytes = ReadFileBytes(path, offset, size);
  Require(bytes.size() == size, "it ends too early");
  return bytes;
}

// RFC 1321, for the seals of the blocks.
Buffer Md5(const uint8_t* data, size_t size) {
  static constexpr uint8_t kShifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                          5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                          4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                          6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
  uint32_t constants[64];
  // The constants are the integer parts of 2^32 times |sin(i + 1)|, with i + 1 in radians.
  for (size_t i = 0; i < 64; ++i) constants[i] = static_cast<uint32_t>(std::fabs(std::sin(i + 1.0)) * 4294967296.0);

  Buffer message(data, data + size);
  message.push_back(0x80);
  while (message.size() % 64 != 56) message.push_back(0);
  // The length in bits goes last, low byte first. For the 8,064 bytes behind a seal, padding runs
  // to 8,120 and these 8 bytes make 8,128, which is 127 blocks of 64.
  for (int byte = 0; byte < 8; ++byte) message.push_back(static_cast<uint8_t>(uint64_t{size} * 8 >> 8 * byte));

  uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  for (size_t block = 0; block < message.size(); block += 64) {
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (uint32_t i = 0; i < 64; ++i) {
      uint32_t f = 0, g = 0;
      if (i < 16) {
        f = (b & c) | (~b & d), g = i;
      } else if (i < 32) {
        f = (d & b) | (~d & c), g = (5 * i + 1) % 16;
      } else if (i < 48) {
        f = b ^ c ^ d, g = (3 * i + 5) % 16;
      } else {
        f = c ^ (b | ~d), g = 7 * i % 16;
      }
      // Must come before the variables move on, since it needs the old a, and f was made from the
      // old b, c and d.
      const uint32_t sum = a + f + constants[i] + Word(message, block + 4 * g);
      a = d, d = c, c = b;
      // A rotation to the left. The shifts lie between 4 and 23, so neither half ever shifts by
      // 32.
      b += sum << kShifts[i] | sum >> (32 - kShifts[i]);
    }
    state[0] += a, state[1] += b, state[2] += c, state[3] += d;
  }
  Buffer digest;
  for (const uint32_t word : state) {
    for (int byte = 0; byte < 4; ++byte) digest.push_back(static_cast<uint8_t>(word >> 8 * byte));
  }
  return digest;
}

// A block begins with a seal: its signature, and the digest of all that follows the seal.
bool IsSealed(const Buffer& block, const std::string& signature) {
  constexpr size_t kSealSize = 128;
  // The signature fills bytes 0 to 31 and the digest 32 to 47. Hashing starts at 128, so a change
  // in bytes 48 to 127 goes unnoticed.
  constexpr size_t kDigestAt = 32;
  return Text(block, 0, kDigestAt) == signature &&
         std::equal(block.begin() + kDigestAt, block.begin() + kDigestAt + 16,
                    Md5(block.data() + kSealSize, block.size() - kSealSize).begin());
}

// The bytes that the file stores for one sector of a mode, on which all offsets depend. An unknown
// mode throws, as a guess would misplace every later track.
uint32_t SectorSize(unsigned mode) {
  if (mode == 1 || mode == 2 || mode == 34) return kUserSize;
  if (mode == 3) return 2332;
  if (mode == 4 || mode == 5 || mode == 6 || mode == 9) return 2336;
  Require(mode >= 16 && mode <= 19, "sector mode " + std::to_string(mode));
  return kFrameSize;
}

Track ParseTrack(const Buffer& toc, size_t at) {
  Track track;
  track.session = toc.at(at);
  track.number = toc.at(at + 1);
  track.control = toc.at(at + 2);
  track.state = toc.at(at + 3);
  track.mode = toc.at(at + 4);
  track.start = Word(toc, at + 8);
  track.preGapStored = (Word(toc, at + 12) & 16) != 0;
  track.preGap = Word(toc, at + 16);
  track.size = Word(toc, at + 24);
  // All ones in this word mean a complete track. With a size of 1,000 the minimum below then gives
  // 1,000 recorded sectors; a word of 400 gives 400 and an incomplete track.
  track.complete = Word(toc, at + 32) == UINT32_MAX;
  track.firstWritten = Word(toc, at + 28);
  track.recorded = std::min(track.size, Word(toc, at + 32));
  track.gapBefore = Word(toc, at + 36);
  track.isrc = Text(toc, at + 48, 16);
  track.sectorSize = SectorSize(track.mode);
  return track;
}

// A path made from a u8string is taken as UTF-8 on every system, whatever the code page.
std::filesystem::path Native(const std::string& path) { return std::u8string(path.begin(), path.end()); }

void WriteAt(std::ofstream& file, uint64_t offset, const Buffer& bytes) {
  file.seekp(static_cast<std::streamoff>(offset));
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  Require(file.good(), "the converted image cannot be written");
}

// ECMA-130 14: sync, address and mode, then the contents. Error detection and correction stay zero.
void MakeFrame(const Track& track, uint32_t address, const uint8_t* stored, uint8_t* frame) {
  // Expects a zeroed frame: sync bytes 0 and 11 and whatever is not stored are simply left as they
  // are.
  if (!track.IsAudio()) {
    const auto bcd = [](uint32_t value) { return static_cast<uint8_t>(value / 10 << 4 | value % 10); };
    // Addresses in headers count from two seconds, or 150 sectors, before sector 0. Sector 16
    // becomes 166, written in BCD as 00 02 16.
    const uint32_t time = address + 150;
    std::fill_n(frame + 1, 10, 0xFF);
    frame[12] = bcd(time / 4500);
    frame[13] = bcd(time / 75 % 60);
    frame[14] = bcd(time % 75);
    frame[15] = track.IsMode2() ? 2 : 1;
    frame += 16;
  }
  if (track.mode == 2) {
    // The subheader's four bytes are recorded twice, so the submode appears at 2 and again at 6.
    frame[2] = frame[6] = 0x08;  // the subheader of Form 1 data
    frame += 8;
  }
  // Null makes a blank frame, with its header but no contents.
  if (stored) std::copy_n(stored, track.sectorSize, frame);
}

// Counts from the start of the .bin file, without the 150 sectors that frame headers add: sector
// 4,575 is 01:01:00.
std::string CueTime(uint32_t sector) {
  char time[32];
  std::snprintf(time, sizeof(time), "%02u:%02u:%02u", sector / 4500, sector / 75 % 60, sector % 75);
  return time;
}

std::string TwoDigits(size_t number) { return (number < 10 ? "0" : "") + std::to_string(number); }

}  // namespace

RecorderFile::RecorderFile(std::string path) : path_(std::move(path)) {
  // The second copy is written once the first is on the disk; a cut in between leaves the first one newer.
  Buffer toc = ReadExactly(path_, 0x10000, 8192);
  // The copy at 0x18000 serves when the first fails its seal; if both do, nothing can be read.
  if (!IsSealed(toc, "Orvel Image Recorder (TOC)")) toc = ReadExactly(path_, 0x18000, 8192);
  Require(IsSealed(toc, "Orvel Image Recorder (TOC)"), "no sound table of contents");
  text = Text(ReadExactly(path_, 0, 0x10000), 0, 0x10000);

  sessions = toc[515];
  appendable = toc[516] != 0;
  mediumType = toc[574];
  capacity = Word(toc, 588);
  catalogNumber = Text(toc, 652, 16);

  const bool cd = Word(toc, 128) == 2;
  // On a CD the extension block takes 0x20000 to 0x3FFFF, so the tracks start behind it.
  uint64_t offset = cd ? 0x40000 : 0x20000;
  for (unsigned number = toc[512]; number != 0 && number <= toc[513]; ++number) {
    Track& track = tracks.emplace_back(ParseTrack(toc, 668 + 64 * size_t{number}));
    // Each track's area begins at a multiple of 4,096, with a stored pre-gap first; fileOffset
    // points behind that, to the track's sector 0. From 0x40000, 150 gap sectors of 2,352 bytes
    // put it at 614,944. With 1,000 sectors the track ends at 2,966,944, and the next area starts
    // at 2,969,600.
    track.fileOffset =
        (offset + 4095) / 4096 * 4096 + uint64_t{track.preGapStored ? track.preGap : 0} * track.sectorSize;
    offset = track.fileOffset + uint64_t{track.size} * track.sectorSize;
  }
  const bool untouched = toc[160] != 0;
  // A recording that was cut off leaves the sectors that it wrote behind the last track.
  Require(untouched || FileSize(path_) >= offset, "it ends before its last track");
  if (cd) ReadCdExtension();
}

void RecorderFile::ReadCdExtension() {
  const Buffer block = ReadExactly(path_, 0x20000, 0x20000);
  Require(Text(block, 0, 32) == "Orvel Image Recorder (CD-EXT)", "no CD extension");
  // Word 516 counts the packs, and byte 520 tells whether each takes 24 or 18 bytes.
  cdText = ReadExactly(path_, 0x20000 + 544, uint64_t{Word(block, 516)} * (block[520] != 0 ? 24 : 18));
  for (Track& track : tracks) {
    for (size_t index = 0; index < 98; ++index) {
      // Each track has 98 words, enough for indexes 2 to 99, and zero marks an unused one. The
      // offsets count from the track's start.
      const uint32_t point = Word(block, 66080 + 392 * size_t{track.number} + 4 * index);
      if (point != 0) track.indexPoints.push_back(point);
    }
  }
}

// A negative first reaches into a stored pre-gap: -150 starts 150 sectors before fileOffset. The
// count is cut at the end of the track, so the last piece may be shorter than asked.
Buffer RecorderFile::Read(const Track& track, int64_t first, uint32_t count) const {
  const int64_t sectors = std::min<int64_t>(count, track.size - first);
  return ReadExactly(path_, track.fileOffset + static_cast<uint64_t>(first * track.sectorSize),
                     static_cast<uint64_t>(sectors) * track.sectorSize);
}

void RecorderFile::WriteFlatImage(const std::string& path) const {
  std::ofstream file(Native(path), std::ios::binary);
  for (const Track& track : tracks) {
    for (uint32_t first = 0; first < track.size && !track.IsAudio(); first += kSectorsPerPiece) {
      const Buffer stored = Read(track, first, kSectorsPerPiece);
      // Pieces of zeros are skipped; the gap in the file reads as zeros anyway.
      if (IsAllZero(stored)) continue;
      Buffer flat(stored.size() / track.sectorSize * kUserSize);
      for (size_t i = 0; i < flat.size() / kUserSize; ++i) {
        // Copies just the 2,048 user bytes, past the 8 bytes of a stored subheader.
        std::copy_n(&stored[i * track.sectorSize + (track.HasSubheader() ? 8 : 0)], kUserSize, &flat[i * kUserSize]);
      }
      WriteAt(file, (uint64_t{track.start} + first) * kUserSize, flat);
    }
  }
  file.close();
  // Sets the full length, since skipped zeros or audio at the end have written nothing. The stream
  // is closed first, so that its buffered bytes are out.
  ResizeFile(path, tracks.empty() ? 0 : (uint64_t{tracks.back().start} + tracks.back().size) * kUserSize);
}

std::string RecorderFile::WriteBinCue(const std::string& basePath) const {
  std::ofstream bin(Native(basePath + ".bin"), std::ios::binary);
  int64_t address = 0;
  // Moves address forward to end and never back; an end already passed writes nothing. That is how
  // a first track at sector 0 drops its pre-gap.
  const auto writeUpTo = [&](int64_t end, const Track& track, bool stored) {
    while (address < end) {
      const auto count = static_cast<uint32_t>(std::min<int64_t>(kSectorsPerPiece, end - address));
      const Buffer sectors = stored ? Read(track, address - track.start, count) : Buffer();
      Buffer frames(size_t{count} * kFrameSize);
      for (size_t i = 0; i < count; ++i) {
        const auto sector = static_cast<uint32_t>(static_cast<size_t>(address) + i);
        MakeFrame(track, sector, stored ? &sectors[i * track.sectorSize] : nullptr, &frames[i * kFrameSize]);
      }
      WriteAt(bin, static_cast<uint64_t>(address) * kFrameSize, frames);
      address += count;
    }
  };

  const Track* previous = nullptr;
  for (const Track& track : tracks) {
    // Sectors between two tracks take the form of the earlier one, the pre-gap that of the later.
    // If a track ends at 1,000 and the next starts at 1,152 with a gap of 150, frames 1,000 and
    // 1,001 belong to the former and 1,002 to 1,151 to the gap. Signed, because a gap can be
    // longer than the start address.
    if (previous) writeUpTo(int64_t{track.start} - track.preGap, *previous, false);
    writeUpTo(track.start, track, track.preGapStored);
    writeUpTo(int64_t{track.start} + track.size, track, true);
    previous = &track;
  }

  // The sheet names the .bin without its directory, so the pair can be moved together. Without a
  // slash, rfind's npos plus 1 wraps to 0 and keeps the whole name.
  const std::string sheet = CueSheet(basePath.substr(basePath.rfind('/') + 1) + ".bin");
  WriteFileBytes(basePath + ".cue", Buffer(sheet.begin(), sheet.end()));
  return basePath + ".cue";
}

std::string RecorderFile::CueSheet(const std::string& binName) const {
  std::string sheet = catalogNumber.empty() ? "" : "CATALOG " + catalogNumber + "\n";
  sheet += "FILE \"" + binName + "\" BINARY\n";
  for (const Track& track : tracks) {
    const char* form = track.IsAudio() ? "AUDIO" : track.IsMode2() ? "MODE2/2352" : "MODE1/2352";
    sheet += "  TRACK " + TwoDigits(track.number) + " " + form + "\n";
    // Bit 0 of the control field means pre-emphasis on audio only; on data tracks it has another
    // meaning.
    if (track.IsAudio() && (track.control & 1) != 0) sheet += "    FLAGS PRE\n";
    if (!track.isrc.empty()) sheet += "    ISRC " + track.isrc + "\n";
    // Clamped at 0, as the .bin holds nothing before sector 0. A start of 1,152 with a gap of 150
    // gives INDEX 00 at 00:13:27 and INDEX 01 at 00:15:27.
    const uint32_t gapStart = track.start - std::min(track.preGap, track.start);
    if (gapStart != track.start) sheet += "    INDEX 00 " + CueTime(gapStart) + "\n";
    sheet += "    INDEX 01 " + CueTime(track.start) + "\n";
    for (size_t i = 0; i < track.indexPoints.size(); ++i) {
      // Numbering goes on from 02, since 00 is the gap and 01 the start.
      sheet += "    INDEX " + TwoDigits(i + 2) + " " + CueTime(track.start + track.indexPoints[i]) + "\n";
    }
  }
  return sheet;
}

}  // namespace ko::test
