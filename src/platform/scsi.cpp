/*
 * Reduces sense data to key, code and qualifier by copying it over the layout that its first byte
 * announces.
 */
#include "platform/scsi.h"

namespace ko {
namespace {

constexpr uint8_t kResponseCodeMask = 0x7F;
constexpr uint8_t kFirstDescriptorResponse = 0x72;
constexpr uint8_t kSenseKeyMask = 0x0F;

struct FixedSense {
  uint8_t responseCode;
  uint8_t obsolete;
  uint8_t key;
  // Covers bytes 3 to 11, which puts the code at byte 12 and the qualifier at 13.
  uint8_t information[9];
  uint8_t code;
  uint8_t qualifier;
};

struct DescriptorSense {
  uint8_t responseCode;
  uint8_t key;
  uint8_t code;
  uint8_t qualifier;
};

template <class Format>
ScsiSense ParseAs(Bytes data) {
  Format sense{};
  CopyBytes(AsMutableBytes(sense), data);
  return {static_cast<uint8_t>(sense.key & kSenseKeyMask), sense.code, sense.qualifier};
}

}  // namespace

ScsiSense ScsiSense::Parse(Bytes data) {
  // The top bit is a flag of its own: 0xF0 masks to 0x70, the fixed format. Empty data also goes
  // that way and yields zeros.
  const bool descriptors = !data.empty() && (data[0] & kResponseCodeMask) >= kFirstDescriptorResponse;
  return descriptors ? ParseAs<DescriptorSense>(data) : ParseAs<FixedSense>(data);
}

}  // namespace ko
