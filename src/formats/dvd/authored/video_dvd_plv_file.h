// CONTENT.PLV in the root of an authored DVD: the host's texts about the disc and its titles, as an INI file.
#pragma once

#include <map>
#include <string>

#include "formats/dvd/video_dvd_file.h"

namespace ko {

class VideoDvdVolume;

class VideoDvdPlvFile final : public VideoDvdFile {
 public:
  explicit VideoDvdPlvFile(VideoDvdVolume& volume);

  ResultCode Create();
  // Title 0 is the disc. The text brings its own line ends.
  void AssignText(uint32_t title, std::string_view text) { texts_[title] = text; }

 private:
  ResultCode Place(Window window) override;
  ResultCode Write(Window window) override;
  std::string BuildText();

  const VideoDvdVolume& authored_;
  std::map<uint32_t, std::string> texts_;
};

}  // namespace ko
