// A cursor over bytes from outside. Reading past the end gives zeros and leaves the reader failed, so a parser can
// read a whole record and test once.
#pragma once

#include "base/bytes.h"

namespace ko {

class ByteReader {
 public:
  explicit ByteReader(Bytes bytes) : bytes_(bytes) {}

  // False once anything was asked for that is not there.
  bool ok() const { return ok_; }
  size_t position() const { return position_; }
  size_t remaining() const { return bytes_.size() - position_; }
  bool AtEnd() const { return remaining() == 0; }
  Bytes rest() const { return bytes_.subspan(position_); }

  // The next `count` bytes; none when there are fewer.
  Bytes Take(uint64_t count) {
    if (count > remaining()) {
      ok_ = false;
      position_ = bytes_.size();
      return {};
    }
    position_ += count;
    return bytes_.subspan(position_ - count, count);
  }

  void Skip(uint64_t count) { Take(count); }

  void Seek(uint64_t position) {
    position_ = 0;
    Skip(position);
  }

  template <Plain T>
  T Read() {
    return LoadAt<T>(Take(sizeof(T))).value_or(T{});
  }

  template <Plain T>
  std::optional<T> Peek() const {
    return LoadAt<T>(bytes_, position_);
  }

 private:
  Bytes bytes_;
  size_t position_ = 0;
  bool ok_ = true;
};

}  // namespace ko
