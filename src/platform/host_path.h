// The path of a file of the host, as the interface, the project file and the temporary records carry it: 8-bit text
// that is UTF-8 when it begins with a byte-order mark and in the system code page otherwise.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/text.h"

namespace ko {

// The room for a host path in bytes, mark and terminator included.
inline constexpr size_t kHostPathSize = 1024;
// The room for the temporary directory.
inline constexpr size_t kMaxPath = 260;

// "\" on Windows, which also accepts "/"; "/" on Linux, where a backslash is an ordinary character.
extern const char kHostSeparator;
bool IsHostSeparator(char16_t unit);

class HostPath {
 public:
  HostPath() = default;
  explicit HostPath(std::string_view text) : text_(text) {}
  explicit HostPath(std::u16string_view text) : text_(std::string(kUtf8Bom) + ConvertUtf16ToUtf8(text)) {}

  // As it is stored, with the mark when it has one.
  const std::string& text() const { return text_; }
  bool IsUtf8() const { return IsUtf8BOM(text_); }
  // Without the mark; a terminator follows it.
  std::string_view unmarked() const { return std::string_view(text_).substr(IsUtf8() ? kUtf8Bom.size() : 0); }
  bool empty() const { return unmarked().empty(); }
  // Whether it fits into `size` bytes with its terminator.
  bool Fits(size_t size = kHostPathSize) const { return text_.size() < size; }

  std::u16string ToUtf16() const { return Decode(unmarked()); }
  // A piece of text in this path's encoding, such as a name found in this directory.
  std::u16string Decode(std::string_view piece) const { return IsUtf8() ? ConvertUtf8ToUtf16(piece) : ko_mbtwc(piece); }

  // What follows the last separator, in this path's encoding.
  std::string_view FileName() const { return std::string_view(text_).substr(FileNameOffset()); }
  // What precedes the file name, separator included.
  HostPath Directory() const { return HostPath(std::string_view(text_).substr(0, FileNameOffset())); }
  // This directory, a separator unless it is empty or ends with one, and a name in this path's encoding.
  HostPath Join(std::string_view name) const;
  HostPath WithSuffix(std::string_view suffix) const { return HostPath(text_ + std::string(suffix)); }

  friend bool operator==(const HostPath&, const HostPath&) = default;

 private:
  size_t FileNameOffset() const;

  std::string text_;
};

}  // namespace ko
