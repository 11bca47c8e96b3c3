// How the exported functions take structures and texts from a host and give structures back. Memory that cannot be
// used gives BadPointer without a message; a StructLength that is not accepted is reported by the structure's name.
#pragma once

#include <kodeon/volume_objects.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/host_path.h"
#include "platform/pointer_check.h"

namespace ko {

// The sizes of a structure's present and older forms.
using StructLengths = std::initializer_list<size_t>;

ResultCode CheckInput(const void* structure, std::string_view name, StructLengths lengths);

template <class T>
ResultCode CheckInput(const T* structure, std::string_view name) {
  return CheckInput(structure, name, {sizeof(T)});
}

// A copy of a checked structure in which what lies beyond its StructLength is zero.
template <class T>
T ZeroExtended(const T* structure) {
  uint32_t length = 0;
  std::memcpy(&length, structure, sizeof(length));
  T copy;
  std::memset(&copy, 0, sizeof(T));
  std::memcpy(&copy, structure, std::min<size_t>(length, sizeof(T)));
  return copy;
}

// A checked structure whose StructLength says that it has another form than its pointer.
template <class Form>
Form AsForm(const void* structure) {
  return ZeroExtended(static_cast<const Form*>(structure));
}

// A structure for the answer, which the host may leave out. One that can be used is cleared at once, so a host never
// reads stale values after a failure.
class OutputStruct {
 public:
  OutputStruct(void* structure, StructLengths lengths);

  ResultCode Check(std::string_view name) const;
  // 0 when there is none.
  size_t length() const { return length_; }

  // Fills it behind its StructLength, as far as that goes.
  template <class T>
  void Store(const T& answer) const {
    StoreBytes(&answer, sizeof(T));
  }

 private:
  void StoreBytes(const void* answer, size_t size) const;

  void* structure_;
  size_t length_ = 0;
  ResultCode state_ = ResultCode::Ok;
};

// A buffer of no size needs no address.
ResultCode CheckReadable(const void* buffer, size_t size);
ResultCode CheckWritable(void* buffer, size_t size);

template <class Char>
ResultCode CheckText(const Char* text, size_t limit) {
  return ResIsBadStringPtrOrLen(text, limit) ? ResultCode::BadPointer : ResultCode::Ok;
}

template <class Char>
ResultCode CheckOptionalText(const Char* text, size_t limit) {
  return text == nullptr ? ResultCode::Ok : CheckText(text, limit);
}

// "The text of "field" cannot be read, or is longer than `limit` characters".
void ReportBadText(std::string_view field, size_t limit);

// The same, with that message.
template <class Char>
ResultCode CheckOptionalText(const Char* text, size_t limit, std::string_view field) {
  const ResultCode result = CheckOptionalText(text, limit);
  if (Failed(result)) ReportBadText(field, limit);
  return result;
}

// Conversions of checked texts. A text that had to be converted must fit `size` units with its terminator, or gives
// NameTooLong: cut short, it would name something else.
ResultCode ToHostPath(std::string_view text, HostPath& path, size_t size = kHostPathSize);
ResultCode ToHostPath(std::u16string_view text, HostPath& path, size_t size = kHostPathSize);
ResultCode ToVolumeText(std::string_view text, size_t size, std::u16string& converted);
ResultCode ToVolumeText(std::u16string_view text, size_t size, std::u16string& converted);

template <class Char>
ResultCode ReadHostPath(const Char* text, HostPath& path, size_t size = kHostPathSize) {
  KO_TRY(CheckText(text, size));
  return ToHostPath(text, path, size);
}

template <class Char>
ResultCode ReadVolumePath(const Char* text, std::u16string& path) {
  KO_TRY(CheckText(text, KO_MAX_PATH));
  return ToVolumeText(text, KO_MAX_PATH, path);
}

}  // namespace ko
