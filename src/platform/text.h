// The forms of text that the library meets, and the ways between them: UTF-16, UTF-8, the system's 8-bit code page
// (UTF-8 on Linux) and the OEM code page of ISO 9660 identifiers (437 on Linux).
#pragma once

#include <algorithm>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#ifdef __MINGW_PRINTF_FORMAT
#define KO_PRINTF_LIKE [[gnu::format(__MINGW_PRINTF_FORMAT, 1, 2)]]
#else
#define KO_PRINTF_LIKE [[gnu::format(printf, 1, 2)]]
#endif

namespace ko {

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

constexpr bool IsUtf8BOM(std::string_view text) { return text.starts_with(kUtf8Bom); }
constexpr bool IsUtf16HighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsUtf16LowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Neither adds nor strips a byte-order mark. A byte that begins no character of UTF-8 becomes the Latin-1 character of
// its value, so that distinct names stay distinct; a lone surrogate, which a Windows file name may hold, survives the
// round trip.
std::u16string ConvertUtf8ToUtf16(std::string_view text);
std::string ConvertUtf16ToUtf8(std::u16string_view text);

// From and to the system code page.
std::u16string ko_mbtwc(std::string_view text);
std::string ko_wctmb(std::u16string_view text);

// The same for code that is written once for both widths.
inline std::u16string ToUtf16(std::string_view text) { return ko_mbtwc(text); }
inline std::u16string ToUtf16(std::u16string_view text) { return std::u16string(text); }

// The longest beginning of at most `limit` units that ends between two characters.
std::string_view CutText(std::string_view text, size_t limit);
std::u16string_view CutText(std::u16string_view text, size_t limit);
std::string_view CutUtf8(std::string_view text, size_t limit);

// Fills a fixed field with the text, converted to the field's width, cut between two characters, terminated and padded
// with zeros. False when it had to be cut.
bool CopyText(std::span<char> field, std::string_view text);
bool CopyText(std::span<char> field, std::u16string_view text);
bool CopyText(std::span<char16_t> field, std::string_view text);
bool CopyText(std::span<char16_t> field, std::u16string_view text);

// The text in a fixed field: up to its terminator, or all of it when it has none.
template <class Char, size_t kSize>
constexpr std::basic_string_view<Char> TextOf(const Char (&field)[kSize]) {
  return {field, static_cast<size_t>(std::find(field, field + kSize, Char{}) - field)};
}

template <class Char, size_t kSize>
constexpr bool IsTerminated(const Char (&field)[kSize]) {
  return TextOf(field).size() < kSize;
}

KO_PRINTF_LIKE std::string Format(const char* format, ...);
KO_PRINTF_LIKE std::u16string FormatW(const char* format, ...);

// By one built-in table, whatever the system and its locale.
char16_t CsCharUpper(char16_t unit);
std::u16string CsCharUpper(std::u16string_view text);

// Negative, zero or positive, by code units.
int CompareNameW(std::u16string_view a, std::u16string_view b, bool caseSensitive);

namespace CharSetHelp {

std::u16string ConvertFromOem(std::string_view text);
// Joins a letter with its accent where the code page has the pair, and drops other non-spacing marks.
std::string ConvertToOem(std::u16string_view text, char defaultChar, bool& defaultUsed);

}  // namespace CharSetHelp

}  // namespace ko
