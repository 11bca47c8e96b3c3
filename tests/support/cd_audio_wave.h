// A WAVE file in the form of a CD's audio, for tests that record tracks.
#pragma once

#include "base/endian.h"
#include "support/join_bytes.h"

namespace ko::test {

// Stereo 16-bit PCM at 44.1 kHz, `sectors` of 2,352 bytes of it.
inline ByteVector CdAudioWave(uint32_t sectors) {
  const uint32_t data = sectors * 2352;
  ByteVector file = Join({TextBytes("RIFF"), AsBytes(Le32(36 + data)), TextBytes("WAVEfmt "), AsBytes(Le32(16)),
                          AsBytes(Le16(1)), AsBytes(Le16(2)), AsBytes(Le32(44100)), AsBytes(Le32(176400)),
                          AsBytes(Le16(4)), AsBytes(Le16(16)), TextBytes("data"), AsBytes(Le32(data))});
  file.resize(file.size() + data, 1);
  return file;
}

}  // namespace ko::test
