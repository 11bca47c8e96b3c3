#include "filesys/udf/primitives.h"

#include <numeric>

#include "base/crc16.h"
#include "runtime/report.h"

namespace ko {
namespace {

uint8_t ChecksumOf(const TAG& tag) {
  const Bytes bytes = AsBytes(tag);
  return static_cast<uint8_t>(std::accumulate(bytes.begin(), bytes.end(), 0) - tag.checksum);
}

bool Warn(const char* text) {
  ReportMessage(text, MsgSeverity::Warning);
  return false;
}

LONG_AD MakeAd(uint32_t typeAndLength, uint32_t block, uint16_t partition) {
  return {.block = block,
          .length = typeAndLength % kExtentLengthLimit,
          .partition = partition,
          .type = static_cast<ExtentType>(typeAndLength >> kExtentLengthBits)};
}

uint32_t TypeAndLengthOf(const LONG_AD& ad) { return uint32_t{Raw(ad.type)} << kExtentLengthBits | ad.length; }

}  // namespace

TAG TAG::Read(Bytes descriptor) {
  const TAG tag = LoadAt<TAG>(descriptor).value_or(TAG{});
  return tag.checksum == ChecksumOf(tag) ? tag : TAG{};
}

void TAG::Store(MutableBytes descriptor) {
  const Bytes body = descriptor.subspan(sizeof(TAG));
  crcLength = static_cast<uint16_t>(body.size());
  crc = Crc16(body);
  checksum = ChecksumOf(*this);
  StoreAt(descriptor, 0, *this);
}

bool TAG::IsEmpty() const { return IsAllZero(AsBytes(*this)); }

bool TAG::CheckCrc(Bytes descriptor) const {
  return !Contains(descriptor, sizeof(TAG), crcLength) || Crc16Check(descriptor.subspan(sizeof(TAG), crcLength), crc);
}

bool EXTENT::Check() const {
  if (length >= kExtentLengthLimit) return Warn("Illegal length in EXTENT::Check()");
  if (length == 0 && location != 0) return Warn("Illegal location in EXTENT::Check()");
  if (length > UINT32_MAX - location) return Warn("Arithmetic overflow in EXTENT::Check()");
  return true;
}

LONG_AD LONG_AD::ReadShort(const ShortAdField& field, uint16_t partition) {
  return MakeAd(field.typeAndLength, field.block, partition);
}

LONG_AD LONG_AD::ReadLong(const LongAdField& field) {
  return MakeAd(field.typeAndLength, field.block, field.partition);
}

ShortAdField LONG_AD::StoreShort() const { return {TypeAndLengthOf(*this), block}; }

LongAdField LONG_AD::StoreLong() const { return {TypeAndLengthOf(*this), block, partition, 0, 0}; }

}  // namespace ko
