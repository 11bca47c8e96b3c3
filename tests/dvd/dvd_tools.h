// A DVD image as other people's software sees it: libdvdread, libdvdnav and 7-Zip.
#pragma once

#include <cstdint>
#include <string>

#include "support/source_tree.h"

struct dvdnav_s;

namespace ko::test {

// The files of the UDF tree.
SourceTree ExtractDvd(const std::string& image);
// Where libdvdread finds a file such as "/VIDEO_TS/VTS_01_1.VOB" through UDF; 0 when it does not.
uint32_t UdfSectorOf(const std::string& image, const std::string& path);
// What libdvdread complains of when it reads the video manager's IFO file and those of the title sets.
std::string IfoComplaints(const std::string& image, int titleSets);

// Plays as fast as it can read.
class DvdPlayer {
 public:
  explicit DvdPlayer(const std::string& image);
  DvdPlayer(const DvdPlayer&) = delete;
  DvdPlayer& operator=(const DvdPlayer&) = delete;
  ~DvdPlayer();

  // Until a menu waits, the disc stops, or so many cells have begun. Tells what was shown, as in
  // "1.1 1.2 still 3 title-menu": title and chapter, timed stills, "title-menu", "chapter-menu" and "stop".
  std::string Play(int cells = 100);
  // From 1, on the page being shown. Then as Play.
  std::string Press(int button);
  std::string PlayTitle(int title, int cells = 100);
  std::string NextPage();
  int ButtonCount();

 private:
  dvdnav_s* navigator_ = nullptr;
};

}  // namespace ko::test
