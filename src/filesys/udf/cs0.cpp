/*
 * Converts between UTF-16 and the compressed characters of UDF. For writing, FitDChars chooses the
 * compression and the cut, PutDChars encodes accordingly, and FillDString lays the bytes into a
 * fixed field. For reading, TrimDString finds the text in such a field and GetDChars decodes it.
 * CharactersIn does the counting for both directions, so they agree on the byte that the
 * compression id takes.
 */
#include "filesys/udf/cs0.h"

#include <algorithm>

#include "base/endian.h"
#include "platform/text.h"
#include "runtime/report.h"

namespace ko {
namespace {

// The ids of deleted entries (UDF 2.1.1).
constexpr uint8_t kNarrowDeleted = 254;
constexpr uint8_t kWideDeleted = 255;

// 0 for an unknown id.
size_t BytesPerCharacter(uint8_t compressionId) {
  if (compressionId == Raw(Compression::Narrow) || compressionId == kNarrowDeleted) return 1;
  if (compressionId == Raw(Compression::Wide) || compressionId == kWideDeleted) return 2;
  return 0;
}

size_t CountLeadingNarrow(std::u16string_view text) {
  return std::find_if(text.begin(), text.end(), [](char16_t unit) { return unit > UINT8_MAX; }) - text.begin();
}

size_t CharactersIn(size_t byteCount, size_t bytesPerCharacter) {
  // One byte goes to the id and an odd byte at the end is dropped: 31 bytes hold 30 narrow or 15
  // wide characters. Zero bytes are caught first, as the subtraction would wrap.
  return byteCount == 0 || bytesPerCharacter == 0 ? 0 : (byteCount - 1) / bytesPerCharacter;
}

// The d-characters in the payload of a d-string, found without trusting its length byte.
Bytes TrimDString(Bytes payload) {
  // The payload must not be empty. An unknown id gives a width of 0, and with it an empty result.
  const size_t width = BytesPerCharacter(payload.front());
  // For the bytes 16, 1, 0, 0 the loop stops at 2, which would cut U+0100 in half; the step after
  // it makes that 3, one whole character.
  size_t used = payload.size();
  while (used > 0 && payload[used - 1] == 0) --used;
  // The last wide character may end in a zero byte.
  if (width == 2 && used % 2 == 0 && used < payload.size()) ++used;
  const size_t count = CharactersIn(used, width);
  return payload.first(count == 0 ? 0 : 1 + count * width);
}

}  // namespace

DCharsFit FitDChars(std::u16string_view text, size_t capacity) {
  const size_t narrowCount = CountLeadingNarrow(text);
  const size_t wideRoom = CharactersIn(capacity, 2);
  // With a capacity of 31, a text whose first 20 characters are narrow keeps those 20, more than
  // the 15 of the wide form. With only 10 of them in front, the wide form wins.
  const bool narrow = narrowCount == text.size() || narrowCount >= wideRoom;
  text = text.substr(0, narrow ? std::min(narrowCount, CharactersIn(capacity, 1)) : wideRoom);
  // The cut may have split a surrogate pair. This concerns the wide form alone, as no surrogate is
  // narrow.
  if (!text.empty() && IsUtf16HighSurrogate(text.back())) text.remove_suffix(1);
  return {narrow ? Compression::Narrow : Compression::Wide, text.size()};
}

ObjectId PutDChars(std::u16string_view text, size_t capacity) {
  const DCharsFit fit = FitDChars(text, capacity);
  const bool narrow = fit.compression == Compression::Narrow;
  text = text.substr(0, fit.count);

  ObjectId dChars;
  if (text.empty()) return dChars;
  dChars.Append(Raw(fit.compression));
  for (const char16_t unit : text) {
    if (narrow) {
      dChars.Append(static_cast<uint8_t>(unit));
    } else {
      dChars.Append(Be16(unit).bytes);
    }
  }
  return dChars;
}

size_t CountDChars(Bytes dChars) {
  return dChars.empty() ? 0 : CharactersIn(dChars.size(), BytesPerCharacter(dChars[0]));
}

std::optional<EntryName> GetDChars(Bytes dChars) {
  EntryName text;
  if (dChars.empty()) return text;
  const size_t width = BytesPerCharacter(dChars[0]);
  if (width == 0) return std::nullopt;
  // The count covers whole characters only, so the loop never reads past the end for an odd wide
  // byte.
  text.Resize(CountDChars(dChars));
  const uint8_t* next = dChars.data() + 1;
  for (char16_t& unit : text) {
    unit = width == 1 ? next[0] : static_cast<char16_t>(next[0] << 8 | next[1]);
    next += width;
  }
  return text;
}

void FillDString(Bytes dChars, MutableBytes payload, uint8_t& length) {
  FillBytes(payload);
  CopyBytes(payload, dChars);
  // Counted from the filled payload by the same rule that GetDStringText reads by, not taken from
  // the size of `dChars`.
  length = static_cast<uint8_t>(TrimDString(payload).size());
}

std::u16string GetDStringText(Bytes payload, size_t maxCharacters) {
  // An unknown compression id reads as an empty text here, not as an error.
  const EntryName text = GetDChars(TrimDString(payload)).value_or(EntryName());
  if (text.size() > maxCharacters) ReportMessage("Source string too long in GetDChars()", MsgSeverity::Warning);
  return std::u16string(text.view().substr(0, maxCharacters));
}

}  // namespace ko
