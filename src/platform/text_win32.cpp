/*
 * Converts through the Windows API with the system's ANSI and OEM code pages. Decode and Encode
 * hold the common part: empty text returns at once, because the API takes a length of 0 for an
 * error, and so an empty result for other text means failure. That is reported as a panic message,
 * and the caller gets the empty string.
 */
#include "platform/text.h"

#include "platform/message.h"
#include "platform/win32.h"

namespace ko {
namespace {

// No code page needs more for one UTF-16 unit.
constexpr size_t kMostBytesPerUnit = 4;

void ReportFailure(const char* call, const char* caller) {
  // Made without the conversion that has just failed.
  const std::u16string text = ConvertUtf8ToUtf16(Format("%s() failed in %s()", call, caller));
  MsgPrint(MsgSeverity::Panic, MsgId::InternalError, {text});
}

std::u16string Decode(UINT codePage, std::string_view text, const char* caller) {
  if (text.empty()) return {};
  // Starts with one unit per byte and is then shrunk to the count written. In UTF-8, for instance,
  // the longest form has 4 bytes and makes 2 units.
  std::u16string converted(text.size(), u'\0');
  const int size = static_cast<int>(text.size());
  converted.resize(
      MultiByteToWideChar(codePage, 0, text.data(), size, reinterpret_cast<wchar_t*>(converted.data()), size));
  if (converted.empty()) ReportFailure("MultiByteToWideChar", caller);
  return converted;
}

std::string Encode(UINT codePage, DWORD flags, std::u16string_view text, const char* defaultChar, BOOL* defaultUsed,
                   const char* caller) {
  if (text.empty()) return {};
  std::string converted(text.size() * kMostBytesPerUnit, '\0');
  converted.resize(WideCharToMultiByte(codePage, flags, reinterpret_cast<const wchar_t*>(text.data()),
                                       static_cast<int>(text.size()), converted.data(),
                                       static_cast<int>(converted.size()), defaultChar, defaultUsed));
  if (converted.empty()) ReportFailure("WideCharToMultiByte", caller);
  return converted;
}

}  // namespace

std::u16string ko_mbtwc(std::string_view text) { return Decode(CP_ACP, text, "ko_mbtwc"); }
std::string ko_wctmb(std::u16string_view text) { return Encode(CP_ACP, 0, text, nullptr, nullptr, "ko_wctmb"); }

// In a double-byte code page the second byte of a character cannot be told by its value, so the
// borders are found by walking from the start. With a limit of 3 and characters of two bytes, next
// goes 0, 2, 4 and the cut is at 2. Reading text[next] stays in range, as next is at most limit
// and the text is longer.
std::string_view CutText(std::string_view text, size_t limit) {
  if (text.size() <= limit || GetACP() == CP_UTF8) return CutUtf8(text, limit);
  size_t end = 0;
  for (size_t next = 0; next <= limit; next += IsDBCSLeadByte(text[next]) ? 2 : 1) end = next;
  return text.substr(0, end);
}

std::u16string CharSetHelp::ConvertFromOem(std::string_view text) {
  return Decode(CP_OEMCP, text, "CharSetHelp::ConvertFromOem");
}

std::string CharSetHelp::ConvertToOem(std::u16string_view text, char defaultChar, bool& defaultUsed) {
  defaultUsed = false;
  // UTF-8 lacks no character, and the system refuses a default one for it.
  if (GetOEMCP() == CP_UTF8) return ConvertUtf16ToUtf8(text);
  // The API expects a terminated string, not a single character.
  const char replacement[] = {defaultChar, '\0'};
  BOOL used = FALSE;
  std::string converted =
      Encode(CP_OEMCP, WC_COMPOSITECHECK | WC_DISCARDNS, text, replacement, &used, "CharSetHelp::ConvertToOem");
  defaultUsed = used;
  return converted;
}

}  // namespace ko
