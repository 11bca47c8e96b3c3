/*
 * Puts an image before three outside readers: 7-Zip unpacks its UDF tree, libdvdread finds files
 * and parses IFO files, and libdvdnav plays it. UdfSectorOf and IfoComplaints each open a fresh
 * reader through OpenReader, while a DvdPlayer keeps one navigator, and with it the place on the
 * disc, from call to call. Press, PlayTitle and NextPage move that navigator and then let Play
 * turn its events into text. Press and ButtonCount use the navigation packet read last, so a menu
 * has to be showing first.
 */
#include "dvd/dvd_tools.h"

#include <dvdnav/dvdnav.h>
#include <dvdread/dvd_udf.h>
#include <dvdread/ifo_read.h>

#include <memory>
#include <stdexcept>

#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace ko::test {
namespace {

using Reader = std::unique_ptr<dvd_reader_t, decltype(&DVDClose)>;

// The reader keeps the address of complaints for its logger, so the string must outlive the
// reader: declare it first.
Reader OpenReader(const std::string& image, std::string& complaints) {
  static const dvd_logger_cb logger{[](void* text, dvd_logger_level_t level, const char* format, va_list arguments) {
    char line[500];
    std::vsnprintf(line, sizeof line, format, arguments);
    const bool aboutEncryption = std::string_view(line).starts_with("Encrypted");
    // The levels run from info through error and warning to debug, so this range keeps errors and
    // warnings.
    if (level >= DVD_LOGGER_LEVEL_ERROR && level <= DVD_LOGGER_LEVEL_WARN && !aboutEncryption) {
      *static_cast<std::string*>(text) += std::string(line) + "\n";
    }
  }};
  Reader reader(DVDOpen2(&complaints, &logger, image.c_str()), DVDClose);
  if (!reader) throw std::runtime_error("libdvdread cannot open the image: " + complaints);
  return reader;
}

}  // namespace

SourceTree ExtractDvd(const std::string& image) {
  const TempDir extracted;
  RunTool({"7zz", "x", "-tudf", "-o" + extracted.path(), image});
  return SourceTree::ReadFrom(extracted.path());
}

uint32_t UdfSectorOf(const std::string& image, const std::string& path) {
  std::string complaints;
  uint32_t size = 0;
  return UDFFindFile(OpenReader(image, complaints).get(), path.c_str(), &size);
}

std::string IfoComplaints(const std::string& image, int titleSets) {
  std::string complaints;
  const Reader reader = OpenReader(image, complaints);
  // Set 0 is the video manager, hence the inclusive bound: with titleSets 2, sets 0, 1 and 2 are
  // opened.
  for (int titleSet = 0; titleSet <= titleSets; ++titleSet) {
    ifo_handle_t* ifo = ifoOpen(reader.get(), titleSet);
    if (!ifo) complaints += Format("cannot open set %d\n", titleSet);
    ifoClose(ifo);
  }
  return complaints;
}

DvdPlayer::DvdPlayer(const std::string& image) {
  static const dvdnav_logger_cb quiet{[](void*, dvdnav_logger_level_t, const char*, va_list) {}};
  if (dvdnav_open2(&navigator_, nullptr, &quiet, image.c_str()) != DVDNAV_STATUS_OK) {
    throw std::runtime_error("libdvdnav cannot open the image");
  }
  dvdnav_set_readahead_flag(navigator_, 0);
}

DvdPlayer::~DvdPlayer() { dvdnav_close(navigator_); }

std::string DvdPlayer::Play(int cells) {
  constexpr int kEndless = 0xFF;
  std::string shown;
  for (;;) {
    alignas(8) uint8_t block[DVD_VIDEO_LB_LEN];
    int32_t event = 0;
    int32_t length = 0;
    if (dvdnav_get_next_block(navigator_, block, &event, &length) != DVDNAV_STATUS_OK) {
      return shown + "error: " + dvdnav_err_to_string(navigator_);
    }
    if (event == DVDNAV_STOP) return shown + "stop";
    // libdvdnav repeats this event until it is skipped.
    if (event == DVDNAV_WAIT) dvdnav_wait_skip(navigator_);
    if (event == DVDNAV_CELL_CHANGE && dvdnav_is_domain_vts(navigator_)) {
      // Menu cells do not count. With cells 2, the third title cell ends the text as "1.1 1.2
      // ...".
      if (cells-- == 0) return shown + "...";
      int32_t title = 0;
      int32_t chapter = 0;
      dvdnav_current_title_info(navigator_, &title, &chapter);
      shown += Format("%d.%d ", title, chapter);
    }
    if (event == DVDNAV_STILL_FRAME) {
      const int seconds = LoadAt<dvdnav_still_event_t>(block)->length;
      // An endless still is left unskipped, so the menu stays current for Press, ButtonCount and
      // NextPage.
      if (seconds == kEndless) return shown + (dvdnav_is_domain_vmgm(navigator_) ? "title-menu" : "chapter-menu");
      shown += Format("still %d ", seconds);
      dvdnav_still_skip(navigator_);
    }
  }
}

std::string DvdPlayer::Press(int button) {
  if (dvdnav_button_select_and_activate(navigator_, dvdnav_get_current_nav_pci(navigator_), button) !=
      DVDNAV_STATUS_OK) {
    return std::string("error: ") + dvdnav_err_to_string(navigator_);
  }
  return Play();
}

std::string DvdPlayer::PlayTitle(int title, int cells) {
  return dvdnav_title_play(navigator_, title) == DVDNAV_STATUS_OK ? Play(cells) : "no such title";
}

std::string DvdPlayer::NextPage() {
  dvdnav_still_skip(navigator_);
  return Play();
}

int DvdPlayer::ButtonCount() { return dvdnav_get_current_nav_pci(navigator_)->hli.hl_gi.btn_ns; }

}  // namespace ko::test
