// The control files of an authored Video CD, made from the volume's titles and menus.
#pragma once

#include "formats/vcd/base_file.h"

namespace ko {

class VideoCdVolume;

class VideoCdControlFile final : public VideoCdBaseFile {
 public:
  VideoCdControlFile(VideoCdVolume& volume, VideoCdFileCode code);

 private:
  ResultCode Place(Window window) override;
  ResultCode Write(Window window) override;
  // The addresses in them are right once the whole volume is laid out.
  ResultCode BuildContents(ByteVector& contents) const;

  const VideoCdVolume& disc_;
};

}  // namespace ko
