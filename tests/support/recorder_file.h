// A reader of the image recorder's file that shares no code with the library. It turns the file into what other
// people's tools can read. Anything that is not as it should be throws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ko::test {

class RecorderFile {
 public:
  struct Track {
    unsigned session = 0;
    unsigned number = 0;
    unsigned control = 0;
    unsigned state = 0;
    unsigned mode = 0;
    uint32_t start = 0;
    uint32_t size = 0;  // stored sectors from the start on: without run-out or the next pre-gap
    uint32_t preGap = 0;
    uint32_t gapBefore = 0;
    bool preGapStored = false;
    bool complete = false;
    // The sectors from `firstWritten` up to `recorded` hold what was written.
    uint32_t firstWritten = 0;
    uint32_t recorded = 0;
    std::string isrc;
    std::vector<uint32_t> indexPoints;
    uint32_t sectorSize = 0;
    uint64_t fileOffset = 0;  // of the sector at `start`

    bool IsAudio() const { return mode >= 16 && mode <= 23; }
    bool HasSubheader() const { return mode == 3 || mode == 5 || mode == 6; }
    bool IsMode2() const { return HasSubheader() || mode == 2 || mode == 9; }
  };

  explicit RecorderFile(std::string path);

  // The sectors as they are stored, by default those of the whole track. `first` counts from its start.
  std::vector<uint8_t> Read(const Track& track, int64_t first = 0, uint32_t count = UINT32_MAX) const;

  // 2,048 bytes for each sector from 0 to the end of the last track. Gaps and audio tracks become zeros.
  void WriteFlatImage(const std::string& path) const;
  // `basePath`.bin with 2,352 bytes for each sector from 0 on, and `basePath`.cue, whose path is returned.
  std::string WriteBinCue(const std::string& basePath) const;

  unsigned mediumType = 0;  // the library's own number: 1 for CD-R
  unsigned sessions = 0;
  bool appendable = false;
  uint32_t capacity = 0;
  std::string catalogNumber;
  std::vector<uint8_t> cdText;
  std::string text;           // the table of contents in words
  std::vector<Track> tracks;  // in order; the first is tracks[0]

 private:
  void ReadCdExtension();
  std::string CueSheet(const std::string& binName) const;

  std::string path_;
};

}  // namespace ko::test
