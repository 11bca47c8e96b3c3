// One MPEG file of an authored Video CD. It is analysed when it is added, and read again when the volume is recorded:
// every pack becomes a sector, between empty sectors in front and behind.
#pragma once

#include <cstdint>

#include "formats/vcd/stream_analysis.h"
#include "formats/vcd/video_cd_file.h"
#include "volume/object_handle.h"

namespace ko {

class SectorWriter;

class VideoCdAvObject : public VideoCdFile {
 public:
  KoFileHandle& handle() { return handle_; }
  const StreamInfo& stream() const { return stream_; }
  uint32_t sectors() const { return leadSectors_ + stream_.packs + rearSectors_; }
  uint8_t GetContentCode() const;

 protected:
  explicit VideoCdAvObject(VideoCdBaseVolume& volume);

  ResultCode Analyse(Window window, const HostPath& path, uint8_t fileNumber);
  // With empty sectors.
  void ExtendTo(uint32_t total);
  // After the layout.
  uint32_t SectorOfPack(uint32_t pack) const { return GetSectorAddress() + leadSectors_ + pack; }

  ResultCode Place(Window window) override;
  ResultCode Write(Window window) final;

 private:
  ResultCode WriteProgramStream(mpeg::StreamReader& reader, SectorWriter& writer) const;

  KoFileHandle handle_;
  StreamInfo stream_;
  uint8_t fileNumber_ = 0;
  uint32_t leadSectors_ = 0;
  uint32_t rearSectors_ = 0;  // the first is the end sector of a still that we packetise
};

}  // namespace ko
