/*
 * Converts between UTF-8 and UTF-16 one code point at a time, cuts text between characters, fills
 * fixed fields and formats in the manner of printf. A Take function removes one character from the
 * front of a view and an Append function writes it in the other encoding, so a conversion loops
 * until the view is empty. Malformed input does not stop it, but yields a code point like other
 * input. The CopyText overloads convert to the field's width if need be and end in FillField.
 */
#include "platform/text.h"

#include <cstdarg>
#include <cstdint>

namespace ko {
namespace {

constexpr char32_t kFirstSupplementary = 0x10000;
constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char16_t kHighSurrogates = 0xD800;
constexpr char16_t kLowSurrogates = 0xDC00;

// By the number of continuation bytes: the marks of the first byte, and the lowest code point that needs so many.
constexpr uint8_t kLeadMarks[] = {0x00, 0xC0, 0xE0, 0xF0};
constexpr char32_t kLowestCodePoints[] = {0, 0x80, 0x800, kFirstSupplementary};

constexpr bool IsContinuation(char byte) { return (byte & 0xC0) == 0x80; }

// Takes one character off the front, or one byte that begins none, which stands for the Latin-1 character of its value:
// a name in another encoding then keeps its letters apart.
char32_t TakeUtf8(std::string_view& text) {
  const auto lead = static_cast<uint8_t>(text.front());
  text.remove_prefix(1);
  if (lead < 0x80) return lead;

  // The continuation bytes that the lead announces: 1 for 0xC3, 2 for 0xE2, 3 for 0xF0. A stray
  // 0x80 to 0xBF also gets 1 and is turned away by the next line.
  const size_t count = lead >= kLeadMarks[3] ? 3 : lead >= kLeadMarks[2] ? 2 : 1;
  if (lead < kLeadMarks[1] || text.size() < count) return lead;
  // The bytes E2 82 AC give 2, then 2 << 6 | 0x02 = 0x82, then 0x82 << 6 | 0x2C = 0x20AC. Until
  // the sequence has proved valid only the lead is removed, so after an early return the bytes
  // behind it are read again on their own.
  char32_t point = lead - kLeadMarks[count];
  for (const char byte : text.substr(0, count)) {
    if (!IsContinuation(byte)) return lead;
    point = point << 6 | (byte & 0x3F);
  }
  // Turns away overlong forms, such as C0 80 for 0, and values beyond Unicode. Surrogates pass, as
  // the round trip of a lone one needs.
  if (point < kLowestCodePoints[count] || point > kLastCodePoint) return lead;
  text.remove_prefix(count);
  return point;
}

char32_t TakeUtf16(std::u16string_view& text) {
  const char32_t unit = text.front();
  text.remove_prefix(1);
  // An unpaired surrogate is returned as it is, and the unit after it stays in the view.
  if (!IsUtf16HighSurrogate(unit) || text.empty() || !IsUtf16LowSurrogate(text.front())) return unit;
  const char32_t low = text.front();
  text.remove_prefix(1);
  // D83D DE00 gives 0x3D << 10 | 0x200 = 0xF600, and with 0x10000 added 0x1F600.
  return kFirstSupplementary + ((unit - kHighSurrogates) << 10 | (low - kLowSurrogates));
}

void AppendUtf8(std::string& text, char32_t point) {
  // Ends at the largest count whose lowest code point is not above the point; entry 0 is 0, so
  // count cannot pass below it. 0x20AC gets 2, and its first byte is 0xE0 | 0x2 = 0xE2.
  size_t count = 3;
  while (point < kLowestCodePoints[count]) --count;
  text += static_cast<char>(kLeadMarks[count] | point >> (6 * count));
  while (count-- > 0) text += static_cast<char>(0x80 | (point >> (6 * count) & 0x3F));
}

void AppendUtf16(std::u16string& text, char32_t point) {
  if (point < kFirstSupplementary) {
    text += static_cast<char16_t>(point);
    return;
  }
  text += static_cast<char16_t>(kHighSurrogates + ((point - kFirstSupplementary) >> 10));
  text += static_cast<char16_t>(kLowSurrogates + (point & 0x3FF));
}

template <class Char>
bool FillField(std::span<Char> field, std::basic_string_view<Char> text) {
  if (field.empty()) return text.empty();
  // One unit is kept for the terminator: a field of 8 holds at most 7 units of text. The fill then
  // clears all that follows the text, so nothing old remains in the field.
  const auto kept = CutText(text, field.size() - 1);
  std::fill(std::copy(kept.begin(), kept.end(), field.begin()), field.end(), Char{});
  return kept.size() == text.size();
}

std::string FormatList(const char* format, va_list arguments) {
  // Measuring uses up an argument list, so it works on a copy and leaves the original for the real
  // output. A negative length, which means an error, counts as 0.
  va_list again;
  va_copy(again, arguments);
  std::string text(std::max(std::vsnprintf(nullptr, 0, format, again), 0), '\0');
  va_end(again);
  std::vsnprintf(text.data(), text.size() + 1, format, arguments);
  return text;
}

}  // namespace

std::u16string ConvertUtf8ToUtf16(std::string_view text) {
  std::u16string converted;
  converted.reserve(text.size());
  while (!text.empty()) AppendUtf16(converted, TakeUtf8(text));
  return converted;
}

std::string ConvertUtf16ToUtf8(std::u16string_view text) {
  std::string converted;
  converted.reserve(text.size());
  while (!text.empty()) AppendUtf8(converted, TakeUtf16(text));
  return converted;
}

// Steps back while the first byte left out is a continuation: C3 A9 with a limit of 1 finds A9
// there and is cut to nothing.
std::string_view CutUtf8(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text;
  while (limit > 0 && IsContinuation(text[limit])) --limit;
  return text.substr(0, limit);
}

std::u16string_view CutText(std::u16string_view text, size_t limit) {
  if (text.size() <= limit) return text;
  const bool splitsPair = limit > 0 && IsUtf16HighSurrogate(text[limit - 1]) && IsUtf16LowSurrogate(text[limit]);
  return text.substr(0, splitsPair ? limit - 1 : limit);
}

bool CopyText(std::span<char> field, std::string_view text) { return FillField(field, text); }
bool CopyText(std::span<char> field, std::u16string_view text) { return CopyText(field, ko_wctmb(text)); }
bool CopyText(std::span<char16_t> field, std::string_view text) { return CopyText(field, ko_mbtwc(text)); }
bool CopyText(std::span<char16_t> field, std::u16string_view text) { return FillField(field, text); }

std::string Format(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string text = FormatList(format, arguments);
  va_end(arguments);
  return text;
}

std::u16string FormatW(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const std::string text = FormatList(format, arguments);
  va_end(arguments);
  return ko_mbtwc(text);
}

}  // namespace ko
