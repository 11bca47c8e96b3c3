// The subheaders by which a player tells the MPEG sectors of a Video CD apart.
#pragma once

#include <cstdint>

#include "device/subheader.h"
#include "formats/mpeg/program_stream.h"

namespace ko {

class PackSubheader {
 public:
  // Before any of the pack's packets is known.
  PackSubheader(mpeg::Version version, uint8_t fileNumber);

  // Of a pack of the still picture stream.
  static PackSubheader OfStill(mpeg::Version version, uint8_t fileNumber);

  // MPEG-1 sectors are marked by what they carry; a later packet overrides an earlier one.
  void AddPacket(const mpeg::Packet& packet, bool inSegment);
  void AddEndCode();

  Subheader With(Submode more = {}) const;

 private:
  void AddVideo(uint8_t id);
  void AddAudio();
  void AddPadding(size_t length, bool inSegment);

  mpeg::Version version_;
  Subheader subheader_;
};

}  // namespace ko
