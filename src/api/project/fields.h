// The two directions of a data record. FieldWriter and FieldReader have the same operations, so that one description
// of a record (see layouts.h) serves for both writing and reading it.
#pragma once

#include <kodeon/volume.h>

#include <concepts>
#include <optional>
#include <string>

#include "base/byte_reader.h"
#include "base/endian.h"
#include "platform/host_path.h"

namespace ko {

class FieldWriter {
 public:
  // How a layout takes its value.
  template <class T>
  using Ref = const T&;

  Bytes bytes() const { return bytes_; }

  template <std::integral... Ints>
  void Numbers(Ints... numbers) {
    (Append(bytes_, Endian<std::make_unsigned_t<Ints>, std::endian::little>(numbers)), ...);
  }
  // One byte with a bit for each word that is not zero, from bit 0.
  template <std::integral... Ints>
  void FlagByte(Ints... flags) {
    uint8_t byte = 0;
    int bit = 0;
    ((byte |= (flags != 0) << bit++), ...);
    Numbers(byte);
  }
  void Padding(size_t size) { bytes_.resize(bytes_.size() + size); }
  void Characters(std::span<const char> characters) {
    AppendBytes(bytes_, TextBytes({characters.data(), characters.size()}));
  }

  // In a field of the array's size, filled with zeros.
  template <class Char, size_t kSize>
  void FixedText(const Char (&field)[kSize]) {
    const auto text = TextOf(field);
    for (const Char unit : text) Numbers(unit);
    Padding((kSize - text.size()) * sizeof(Char));
  }

  // Its size in bytes, 0 for a missing text, then the text and its terminator.
  template <class Char>
  void CountedText(std::basic_string_view<Char> text) {
    Numbers(static_cast<uint32_t>((text.size() + 1) * sizeof(Char)));
    Terminated(text);
  }
  void CountedText(const HostPath& path) { CountedText<char>(path.text()); }
  void CountedText(const std::u16string& path) { CountedText<char16_t>(path); }
  template <size_t kSize>
  void CountedText(const char (&field)[kSize]) {
    CountedText(TextOf(field).substr(0, kSize - 1));
  }
  template <class Text>
  void CountedText(const std::optional<Text>& text) {
    text ? CountedText(*text) : Numbers(uint32_t{0});
  }

  // To the end of the record, with its terminator.
  void FinalText(const std::string& text) { Terminated<char>(text); }
  template <size_t kSize>
  void FinalText(const char (&field)[kSize]) {
    Terminated(TextOf(field));
  }

  // A count and that many words of the table. A count beyond the table stands for none.
  void CountedTable(uint32_t count, std::span<const uint32_t> table) {
    if (count > table.size()) count = 0;
    Numbers(count);
    for (const uint32_t word : table.first(count)) Numbers(word);
  }

  // Whether the fields follow that the older form of a record lacks.
  bool HasLongForm(uint32_t structLength, uint32_t shortLength) const { return structLength > shortLength; }
  bool HasMore() const { return true; }

 private:
  template <class Char>
  void Terminated(std::basic_string_view<Char> text) {
    for (const Char unit : text) Numbers(unit);
    Numbers(Char{});
  }

  ByteVector bytes_;
};

// Whatever the bytes are, it reads no further than they go and writes no further than a field does.
class FieldReader {
 public:
  template <class T>
  using Ref = T&;

  explicit FieldReader(Bytes bytes) : reader_(bytes) {}

  // Whether the record was exactly what has been read.
  bool IsComplete() const { return valid_ && reader_.ok() && reader_.AtEnd(); }

  template <std::integral... Ints>
  void Numbers(Ints&... numbers) {
    ((numbers = static_cast<Ints>(reader_.Read<Endian<std::make_unsigned_t<Ints>, std::endian::little>>().value())),
     ...);
  }
  template <std::integral... Ints>
  void FlagByte(Ints&... flags) {
    const auto byte = reader_.Read<uint8_t>();
    int bit = 0;
    ((flags = sizeof...(flags) == 1 ? byte != 0 : byte >> bit++ & 1), ...);
  }
  void Padding(size_t size) { reader_.Skip(size); }
  void Characters(std::span<char> characters) {
    for (char& character : characters) Numbers(character);
  }

  template <class Char, size_t kSize>
  void FixedText(Char (&field)[kSize]) {
    for (Char& unit : field) Numbers(unit);
    valid_ &= IsTerminated(field);
  }

  void CountedText(HostPath& path) { path = HostPath(Terminated<char>(reader_.Read<Le32>(), KO_MAX_PATH)); }
  void CountedText(std::u16string& path) { path = Terminated<char16_t>(reader_.Read<Le32>(), KO_MAX_PATH); }
  template <size_t kSize>
  void CountedText(char (&field)[kSize]) {
    Terminated<char>(reader_.Read<Le32>(), kSize - 1).copy(field, kSize - 1);
  }
  template <class Text>
  void CountedText(std::optional<Text>& text) {
    reader_.Peek<Le32>().value_or(0) != 0 ? CountedText(text.emplace()) : Padding(sizeof(Le32));
  }

  void FinalText(std::string& text) { text = Terminated<char>(reader_.remaining(), SIZE_MAX); }
  template <size_t kSize>
  void FinalText(char (&field)[kSize]) {
    Terminated<char>(reader_.remaining(), kSize - 1).copy(field, kSize - 1);
  }

  void CountedTable(uint32_t& count, std::span<uint32_t> table) {
    Numbers(count);
    valid_ &= count <= table.size();
    for (uint32_t& word : table.first(valid_ ? count : 0)) Numbers(word);
  }

  bool HasLongForm(uint32_t& structLength, uint32_t shortLength) const {
    if (!HasMore()) structLength = shortLength;
    return HasMore();
  }
  bool HasMore() const { return !reader_.AtEnd(); }

 private:
  // `size` bytes that hold at most `limit` characters and end with their only terminator.
  template <class Char>
  std::basic_string<Char> Terminated(size_t size, size_t limit) {
    std::basic_string<Char> text(std::min(size, reader_.remaining()) / sizeof(Char), Char{});
    for (Char& unit : text) Numbers(unit);
    const size_t length = std::min(text.find(Char{}), text.size());
    valid_ &= length <= limit && length < text.size() && (length + 1) * sizeof(Char) == size;
    text.resize(length);
    return text;
  }

  ByteReader reader_;
  bool valid_ = true;
};

}  // namespace ko
