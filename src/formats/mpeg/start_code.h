// The start codes and stream ids of MPEG-1 and MPEG-2 (ISO/IEC 11172, 13818), and the search for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/bytes.h"

namespace ko::mpeg {

// The prefix 00 00 01 and the code.
inline constexpr size_t kStartCodeSize = 4;
inline constexpr size_t kPrefixSize = kStartCodeSize - 1;

// Video streams.
inline constexpr uint8_t kPictureCode = 0x00;
inline constexpr uint8_t kUserDataCode = 0xB2;
inline constexpr uint8_t kSequenceHeaderCode = 0xB3;
inline constexpr uint8_t kSequenceErrorCode = 0xB4;
inline constexpr uint8_t kExtensionCode = 0xB5;
inline constexpr uint8_t kSequenceEndCode = 0xB7;
inline constexpr uint8_t kGroupCode = 0xB8;

// Program streams.
inline constexpr uint8_t kProgramEndCode = 0xB9;
inline constexpr uint8_t kPackCode = 0xBA;
inline constexpr uint8_t kSystemHeaderCode = 0xBB;
inline constexpr uint8_t kPrivateStream1 = 0xBD;
inline constexpr uint8_t kPaddingStream = 0xBE;
inline constexpr uint8_t kPrivateStream2 = 0xBF;
inline constexpr uint8_t kFirstAudioStream = 0xC0;
inline constexpr uint8_t kFirstVideoStream = 0xE0;
inline constexpr uint8_t kLastVideoStream = 0xEF;

constexpr bool IsAudioStream(uint8_t id) { return id >= kFirstAudioStream && id < kFirstVideoStream; }
constexpr bool IsVideoStream(uint8_t id) { return id >= kFirstVideoStream && id <= kLastVideoStream; }

// Whether `bytes` begin with a whole start code.
constexpr bool BeginsWithStartCode(Bytes bytes) {
  return bytes.size() >= kStartCodeSize && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1;
}

constexpr bool BeginsWithStartCode(Bytes bytes, uint8_t code) {
  return BeginsWithStartCode(bytes) && bytes[kStartCodeSize - 1] == code;
}

// The offset of the first whole start code at or after `from`; bytes.size() when there is none.
size_t FindStartCode(Bytes bytes, size_t from = 0);

struct StartCodeAt {
  uint32_t offset;
  uint8_t code;
};

// Every whole start code in `bytes`, in order.
void FindStartCodes(Bytes bytes, std::vector<StartCodeAt>& codes);

// The bytes from the first start code with that code on; empty when there is none.
Bytes FromStartCode(Bytes bytes, uint8_t code);

}  // namespace ko::mpeg
