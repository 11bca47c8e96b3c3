// The copy-generation management information that a DVD volume records with every file, in the system-use area of
// ISO 9660 directory records and in an extended attribute of UDF File Entries.
#pragma once

#include <array>
#include <cstdint>

namespace ko {

enum class CgmsKind : uint8_t { None, DvdVideo, DvdAudio, HdDvd };

// UDF 1.02 3.3.4.5.1.2
struct CgmsField {
  uint8_t information;
  uint8_t dataStructureType;
  std::array<uint8_t, 4> protectionSystem;
};
static_assert(sizeof(CgmsField) == 6);

struct DvdCgmsInfo {
  CgmsKind kind = CgmsKind::None;
  bool isProtected = false;
  uint8_t cgms = 0;
  std::array<uint8_t, 4> protectionSystem{};

  bool present() const { return kind != CgmsKind::None; }

  CgmsField Encode() const {
    constexpr uint8_t kCopyrighted = 0x80;
    constexpr uint8_t kCgmsMask = 0x03;
    constexpr int kCgmsShift = 4;
    if (!isProtected) return {};
    return {static_cast<uint8_t>(kCopyrighted | (cgms & kCgmsMask) << kCgmsShift), 0, protectionSystem};
  }
};

}  // namespace ko
