/*
 * Checks the structures, buffers and texts that a caller hands in, and converts the texts. A
 * structure starts with its own 32-bit length, which must be one of the accepted sizes. For an
 * output, the OutputStruct constructor keeps the verdict, Check reports it, and StoreBytes writes
 * as far as the caller's length reaches.
 */
#include "api/arguments.h"

#include "runtime/report.h"

namespace ko {
namespace {

constexpr size_t kLengthSize = sizeof(uint32_t);

size_t LengthOf(const void* structure) {
  uint32_t length = 0;
  // Copied as bytes, because the pointer need not be aligned for a uint32_t.
  std::memcpy(&length, structure, kLengthSize);
  return length;
}

bool HasLength(const void* structure, StructLengths lengths) {
  return std::find(lengths.begin(), lengths.end(), LengthOf(structure)) != lengths.end();
}

ResultCode ReportBadLength(std::string_view name) { return ReportBadParameter(std::string(name) + "::StructLength"); }

}  // namespace

ResultCode CheckInput(const void* structure, std::string_view name, StructLengths lengths) {
  if (ResIsBadStructLenReadPtr(structure)) return ResultCode::BadPointer;
  return HasLength(structure, lengths) ? ResultCode::Ok : ReportBadLength(name);
}

OutputStruct::OutputStruct(void* structure, StructLengths lengths) : structure_(structure) {
  if (structure == nullptr) return;
  if (ResIsBadStructLenWritePtr(structure)) {
    state_ = ResultCode::BadPointer;
  } else if (!HasLength(structure, lengths)) {
    state_ = ResultCode::BadParameter;
  } else {
    // Only an accepted structure gets its length noted; StoreBytes takes 0 as nothing to fill.
    length_ = LengthOf(structure);
    ResClearStructLen(structure);
  }
}

ResultCode OutputStruct::Check(std::string_view name) const {
  return state_ == ResultCode::BadParameter ? ReportBadLength(name) : state_;
}

void OutputStruct::StoreBytes(const void* answer, size_t size) const {
  if (length_ == 0) return;
  // The caller's StructLength is left alone: with length_ 16 and an answer of 24 bytes, 12 bytes
  // are copied from offset 4. Both sizes must be at least 4, or the subtraction wraps around.
  std::memcpy(static_cast<char*>(structure_) + kLengthSize, static_cast<const char*>(answer) + kLengthSize,
              std::min(length_, size) - kLengthSize);
}

void ReportBadText(std::string_view field, size_t limit) {
  ReportMessage(Format("The text of \"%.*s\" cannot be read, or is longer than %zu characters.",
                       static_cast<int>(field.size()), field.data(), limit));
}

ResultCode CheckReadable(const void* buffer, size_t size) {
  // An empty buffer passes with any pointer, null included.
  return size != 0 && ResIsBadReadPtr(buffer, size) ? ResultCode::BadPointer : ResultCode::Ok;
}

ResultCode CheckWritable(void* buffer, size_t size) {
  return size != 0 && ResIsBadWritePtr(buffer, size) ? ResultCode::BadPointer : ResultCode::Ok;
}

ResultCode ToHostPath(std::string_view text, HostPath& path, size_t /*size*/) {
  path = HostPath(text);
  return ResultCode::Ok;
}

ResultCode ToHostPath(std::u16string_view text, HostPath& path, size_t size) {
  path = HostPath(text);
  return path.Fits(size) ? ResultCode::Ok : ResultCode::NameTooLong;
}

ResultCode ToVolumeText(std::string_view text, size_t size, std::u16string& converted) {
  converted = ko_mbtwc(text);
  // One place is kept for the terminator: with a size of 256, 255 UTF-16 units pass and 256 do
  // not.
  return converted.size() < size ? ResultCode::Ok : ResultCode::NameTooLong;
}

ResultCode ToVolumeText(std::u16string_view text, size_t /*size*/, std::u16string& converted) {
  converted = text;
  return ResultCode::Ok;
}

}  // namespace ko
