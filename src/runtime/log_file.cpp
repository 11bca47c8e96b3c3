/*
 * Appends entries to the log and tells from its first bytes how an existing log is encoded. An
 * entry is built as one string, from header, body and line end, and written with a single call at
 * the end of the file. Header and body take the same `utf8` flag, so an entry never mixes
 * encodings. The mark that an empty file gets with its first UTF-8 entry is what IsLogInUtf8 looks
 * for later.
 */
#include "runtime/log_file.h"

#include "platform/file.h"
#include "platform/os.h"

namespace ko {
namespace {

// In bytes, counted after the encoding and after the CRs are added.
constexpr size_t kLongestText = 4095;
constexpr size_t kLongestProgramName = 32;
constexpr size_t kShortenedProgramName = 30;

const char* TagOf(MsgSeverity severity) {
  switch (severity) {
    case MsgSeverity::Info: return "##INFO";
    case MsgSeverity::Warning: return "##WARNING";
    case MsgSeverity::Error: return "##ERROR";
    case MsgSeverity::Panic: return "##PANIC";
  }
  return "##Unknown Code";
}

std::string Encode(std::u16string_view text, bool utf8) { return utf8 ? ConvertUtf16ToUtf8(text) : ko_wctmb(text); }

std::u16string ProgramName() {
  const HostPath program = CsGetModuleFileName();
  const std::u16string name = program.Decode(program.FileName());
  return name.size() > kLongestProgramName ? std::u16string(CutText(name, kShortenedProgramName)) + u"..." : name;
}

std::string HeaderOf(MsgSeverity severity, bool utf8) {
  // The zone offset counts minutes. Without one the time stays in UTC, and a time that cannot be
  // converted still gives a header.
  const FileTime local = CsGetSystemTimeAsFileTime() + CsGetTimeZoneOffset().value_or(0) * kTicksPerMinute;
  const CalendarTime now = CsFileTimeToSystemTime(local).value_or(CalendarTime{});
  return Format("%s: ('%s', Thread %u, Time %u/%2.2u/%2.2u %2.2u:%2.2u:%2.2u:%3.3u)\r\n", TagOf(severity),
                Encode(ProgramName(), utf8).c_str(), CsGetCurrentThreadId(), now.year, now.month, now.day, now.hour,
                now.minute, now.second, now.millisecond);
}

// With CR LF for each line feed, and cut neither inside that pair nor inside a character.
std::string BodyOf(std::u16string_view text, bool utf8) {
  std::string body;
  for (const char byte : Encode(text, utf8)) {
    if (byte == '\n') body += '\r';
    body += byte;
  }
  if (body.size() <= kLongestText) return body;
  // The byte just past the limit is a line feed, so its CR is the last byte within it. With the CR
  // at 4094 and the LF at 4095, the text is cut to 4093 bytes and the pair added again, which
  // makes 4095.
  const bool splitsLineEnd = body[kLongestText] == '\n';
  const size_t limit = splitsLineEnd ? kLongestText - 2 : kLongestText;
  return std::string(utf8 ? CutUtf8(body, limit) : CutText(body, limit)) + (splitsLineEnd ? "\r\n" : "");
}

}  // namespace

void WriteLogLine(const HostPath& path, bool utf8, MsgSeverity severity, std::u16string_view text) {
  File file;
  uint64_t size = 0;
  if (Failed(file.OpenOrCreate(path)) || Failed(file.GetSize(size))) return;
  // The size is needed first: only an empty file gets the mark, since it counts only at the very
  // start.
  const std::string entry =
      std::string(utf8 && size == 0 ? kUtf8Bom : "") + HeaderOf(severity, utf8) + BodyOf(text, utf8) + "\r\n";
  Ignore(file.WriteAt(size, TextBytes(entry)));
}

std::optional<bool> IsLogInUtf8(const HostPath& path) {
  File file;
  if (Failed(file.Open(path))) return std::nullopt;
  // Zeros at first, so a file shorter than the mark does not match it. An empty log thus gives
  // false, not nothing.
  uint8_t start[kUtf8Bom.size()]{};
  size_t count = 0;
  return !Failed(file.Read(start, count)) && IsUtf8BOM(AsText(start));
}

}  // namespace ko
