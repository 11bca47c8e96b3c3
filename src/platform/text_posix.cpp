/*
 * Takes the system code page to be UTF-8 and converts OEM text by a built-in table of code page
 * 437, so the locale has no influence. ConvertFromOem indexes the table by byte, and ConvertToOem
 * searches the same table for a unit after Compose has joined letters with their marks.
 */
#include "platform/text.h"

#include <cstdint>

namespace ko {
namespace {

constexpr char16_t kFirstBeyondAscii = 0x80;

// The position is the mapping: entry i belongs to byte 0x80 + i, from Ç for 0x80 to the no-break
// space for 0xFF. The size check below matters because ConvertFromOem indexes with up to 127 and
// has no check of its own.
constexpr std::u16string_view kCodePage437UpperHalf =
    u"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    u"áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    u"└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    u"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
static_assert(kCodePage437UpperHalf.size() == 128);

struct Composition {
  char16_t letter;
  char16_t mark;
  char16_t composed;
};

// The accented letters that the code page has.
constexpr Composition kCompositions[] = {
    {u'C', 0x327, u'Ç'}, {u'u', 0x308, u'ü'}, {u'e', 0x301, u'é'}, {u'a', 0x302, u'â'}, {u'a', 0x308, u'ä'},
    {u'a', 0x300, u'à'}, {u'a', 0x30A, u'å'}, {u'c', 0x327, u'ç'}, {u'e', 0x302, u'ê'}, {u'e', 0x308, u'ë'},
    {u'e', 0x300, u'è'}, {u'i', 0x308, u'ï'}, {u'i', 0x302, u'î'}, {u'i', 0x300, u'ì'}, {u'A', 0x308, u'Ä'},
    {u'A', 0x30A, u'Å'}, {u'E', 0x301, u'É'}, {u'o', 0x302, u'ô'}, {u'o', 0x308, u'ö'}, {u'o', 0x300, u'ò'},
    {u'u', 0x302, u'û'}, {u'u', 0x300, u'ù'}, {u'y', 0x308, u'ÿ'}, {u'O', 0x308, u'Ö'}, {u'U', 0x308, u'Ü'},
    {u'a', 0x301, u'á'}, {u'i', 0x301, u'í'}, {u'o', 0x301, u'ó'}, {u'u', 0x301, u'ú'}, {u'n', 0x303, u'ñ'},
    {u'N', 0x303, u'Ñ'}};

constexpr bool IsCombiningMark(char16_t unit) { return unit >= 0x300 && unit <= 0x36F; }

// A pair that is not in the table returns the letter alone, which is how a mark gets dropped.
char16_t Compose(char16_t letter, char16_t mark) {
  for (const Composition& composition : kCompositions) {
    if (composition.letter == letter && composition.mark == mark) return composition.composed;
  }
  return letter;
}

}  // namespace

std::u16string ko_mbtwc(std::string_view text) { return ConvertUtf8ToUtf16(text); }
std::string ko_wctmb(std::u16string_view text) { return ConvertUtf16ToUtf8(text); }
std::string_view CutText(std::string_view text, size_t limit) { return CutUtf8(text, limit); }

std::u16string CharSetHelp::ConvertFromOem(std::string_view text) {
  std::u16string converted;
  converted.reserve(text.size());
  // Unsigned on purpose: as a signed char, a byte from 0x80 up would be negative and pass for
  // ASCII.
  for (const uint8_t byte : text) {
    converted += byte < kFirstBeyondAscii ? char16_t{byte} : kCodePage437UpperHalf[byte - kFirstBeyondAscii];
  }
  return converted;
}

std::string CharSetHelp::ConvertToOem(std::u16string_view text, char defaultChar, bool& defaultUsed) {
  std::string converted;
  defaultUsed = false;
  for (size_t i = 0; i < text.size();) {
    // Takes a letter and the marks after it: e and 0x301 become é, entry 2, and so byte 0x82. A
    // mark at the very start has no letter before it, is taken as a unit itself and ends as the
    // default character.
    char16_t unit = text[i++];
    while (i < text.size() && IsCombiningMark(text[i])) unit = Compose(unit, text[i++]);
    if (unit < kFirstBeyondAscii) {
      converted += static_cast<char>(unit);
    } else if (const size_t index = kCodePage437UpperHalf.find(unit); index != std::u16string_view::npos) {
      converted += static_cast<char>(kFirstBeyondAscii + index);
    } else {
      // Works by units, so a surrogate pair yields two default characters.
      converted += defaultChar;
      defaultUsed = true;
    }
  }
  return converted;
}

}  // namespace ko
