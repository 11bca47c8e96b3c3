#include "formats/dvd/file_names.h"

#include <algorithm>
#include <limits>
#include <string>

#include "platform/text.h"

namespace ko::dvd {
namespace {

constexpr DataPriority kSimpleAudioManagerKey = 1000;
constexpr DataPriority kAudioManagerKey = 1010;
constexpr DataPriority kAudioStillSetKey = 1020;
constexpr DataPriority kFirstAudioTitleSetKey = 1030;
constexpr DataPriority kKeysPerAudioTitleSet = 3;
constexpr DataPriority kVideoManagerKey = 2000;
constexpr DataPriority kFirstTitleSetKey = 2010;
constexpr DataPriority kKeysPerTitleSet = 4;

constexpr uint32_t kObjectFiles = 9;
constexpr uint32_t kHdObjectFiles = 99;
// Every file of an HD DVD title set begins with these and the set's number.
constexpr std::string_view kHdPrefix = "HV";
constexpr size_t kHdSetDigits = 3;
constexpr size_t kHdNumberDigits = 2;
constexpr size_t kExtensionLength = 3;
constexpr uint32_t kDecimalBase = 10;

// The value of decimal digits, or none where anything else stands among them.
std::optional<uint32_t> DecimalOf(std::u16string_view digits) {
  uint32_t value = 0;
  for (const char16_t digit : digits) {
    if (digit < u'0' || digit > u'9') return std::nullopt;
    value = value * kDecimalBase + (digit - u'0');
  }
  return value;
}

// The files `stem`, a number of so many digits, `extension`.
// The names are plain ASCII, and a title set has hundreds of them: they are built without the formatter, and each is
// allocated once, at its full length.
std::u16string NameOf(std::string_view stem, std::string_view number, std::string_view extension) {
  std::u16string name;
  name.reserve(stem.size() + number.size() + 1 + extension.size());
  name.append(stem.begin(), stem.end());
  name.append(number.begin(), number.end());
  name += u'.';
  name.append(extension.begin(), extension.end());
  return name;
}

std::u16string NameOf(std::string_view stem, std::string_view extension) { return NameOf(stem, {}, extension); }

FileGroup Numbered(const std::string& stem, size_t digits, std::string_view extension, uint32_t first, uint32_t last,
                   DataPriority orderKey) {
  FileGroup group{.orderKey = orderKey};
  group.names.reserve(last - first + 1);
  for (uint32_t number = first; number <= last; ++number) {
    std::string numbered = std::to_string(number);
    numbered.insert(0, digits - std::min(digits, numbered.size()), '0');
    group.names.push_back(NameOf(stem, numbered, extension));
  }
  return group;
}

FileGroup Single(const std::string& stem, std::string_view extension, DataPriority orderKey) {
  return {{NameOf(stem, extension)}, orderKey};
}

FileSetFiles AudioSet(const std::string& stem, DataPriority key) {
  return {
      .ifo = Single(stem, "IFO", key), .menus = Single(stem, "VOB", key + 1), .backup = Single(stem, "BUP", key + 2)};
}

// A manager's information file, its menus and its backup, in this order: "IFO", "VOB" and "BUP" behind `stem`.
using ManagerFile = uint32_t;
std::optional<ManagerFile> ManagerFileOf(std::u16string_view name, std::u16string_view stem) {
  constexpr std::u16string_view kExtensions[] = {u"IFO", u"VOB", u"BUP"};
  if (!name.starts_with(stem)) return std::nullopt;
  const auto found = std::ranges::find(kExtensions, name.substr(stem.size()));
  if (found == std::end(kExtensions)) return std::nullopt;
  return static_cast<ManagerFile>(found - std::begin(kExtensions));
}

// A title set's file: `prefix`, the set in at least two digits, "_", the file's number of one digit and the extension.
struct SetFile {
  uint32_t titleSet = 0;
  uint32_t number = 0;
  std::u16string_view extension;
};

std::optional<SetFile> SetFileOf(std::u16string_view name, std::u16string_view prefix) {
  constexpr size_t kSetDigits = 2;
  constexpr size_t kMostSetDigits = std::numeric_limits<uint32_t>::digits10;
  // Behind the set: "_", the number, "." and the extension.
  constexpr size_t kUnderscoreAt = 0;
  constexpr size_t kNumberAt = 1;
  constexpr size_t kNumberDigits = 1;
  constexpr size_t kDotAt = kNumberAt + kNumberDigits;
  constexpr size_t kExtensionAt = kDotAt + 1;
  constexpr size_t kNumberToEnd = kExtensionAt + kExtensionLength;
  if (!name.starts_with(prefix) || name.size() < prefix.size() + kSetDigits + kNumberToEnd ||
      name.size() > prefix.size() + kMostSetDigits + kNumberToEnd) {
    return std::nullopt;
  }
  const std::u16string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - kNumberToEnd);
  const std::u16string_view rest = name.substr(name.size() - kNumberToEnd);
  const std::optional<uint32_t> titleSet = DecimalOf(digits);
  const std::optional<uint32_t> number = DecimalOf(rest.substr(kNumberAt, kNumberDigits));
  // The set is written as at least two digits, with no zero in front of more, and numbered from 1.
  if (!titleSet || *titleSet == 0 || (digits.size() > kSetDigits && digits[0] == u'0') || rest[kUnderscoreAt] != u'_' ||
      !number || rest[kDotAt] != u'.') {
    return std::nullopt;
  }
  return SetFile{*titleSet, *number, rest.substr(kExtensionAt)};
}

DataPriority FirstKeyOf(uint32_t titleSet) {
  return titleSet == 0 ? kVideoManagerKey : kFirstTitleSetKey + (titleSet - 1) * kKeysPerTitleSet;
}

}  // namespace

FileSetFiles VideoFiles(uint32_t titleSet) {
  const DataPriority key = FirstKeyOf(titleSet);
  if (titleSet == 0) {
    return {.ifo = Single("VIDEO_TS", "IFO", key),
            .menus = Single("VIDEO_TS", "VOB", key + 2),
            .backup = Single("VIDEO_TS", "BUP", key + 3)};
  }
  const std::string stem = Format("VTS_%2.2u_", titleSet);
  return {.ifo = Single(stem + "0", "IFO", key),
          .menus = Single(stem + "0", "VOB", key + 1),
          .titles = Numbered(stem, 1, "VOB", 1, kObjectFiles, key + 2),
          .backup = Single(stem + "0", "BUP", key + 3)};
}

FileSetFiles HdVideoFiles(uint32_t titleSet) {
  const DataPriority key = FirstKeyOf(titleSet);
  const std::string stem = Format("%s%0*u", kHdPrefix.data(), int{kHdSetDigits}, titleSet);
  FileSetFiles files{.ifo = Single(stem + "I01", "IFO", key), .backup = Single(stem + "I01", "BUP", key + 3)};
  if (titleSet == 0) {
    files.firstMenu = Single(stem + "M01", "EVO", key + 1);
    files.menus = Numbered(stem + "M", 2, "EVO", 2, kHdObjectFiles, key + 2);
  } else {
    files.menus = Numbered(stem + "M", 2, "EVO", 1, kHdObjectFiles, key + 1);
    files.titles = Numbered(stem + "T", 2, "EVO", 1, kHdObjectFiles, key + 2);
  }
  return files;
}

std::optional<FilePlace> VideoFilePlaceOf(std::u16string_view name) {
  constexpr uint32_t kBackupRank = kObjectFiles + 2;
  if (const std::optional<ManagerFile> file = ManagerFileOf(name, u"VIDEO_TS.")) {
    return FilePlace{0, *file};
  }
  const std::optional<SetFile> file = SetFileOf(name, u"VTS_");
  if (!file) return std::nullopt;
  if (file->number == 0 && file->extension == u"IFO") return FilePlace{file->titleSet, 0};
  if (file->number == 0 && file->extension == u"BUP") return FilePlace{file->titleSet, kBackupRank};
  // The menus are file 0, the titles the others.
  if (file->extension == u"VOB") return FilePlace{file->titleSet, 1 + file->number};
  return std::nullopt;
}

std::optional<FilePlace> AudioFilePlaceOf(std::u16string_view name) {
  // The managers come in front of the title sets, in the order of these stems, each with its files in the order of
  // ManagerFile.
  constexpr std::u16string_view kSimpleManagerIfo = u"AUDIO_PP.IFO";
  constexpr std::u16string_view kManagerStems[] = {u"AUDIO_TS.", u"AUDIO_SV."};
  constexpr uint32_t kManagerFiles = 3;
  constexpr uint32_t kBackupRank = kObjectFiles + 1;
  if (name == kSimpleManagerIfo) return FilePlace{0, 0};
  for (uint32_t manager = 0; manager < std::size(kManagerStems); ++manager) {
    if (const std::optional<ManagerFile> file = ManagerFileOf(name, kManagerStems[manager])) {
      return FilePlace{0, 1 + manager * kManagerFiles + *file};
    }
  }
  const std::optional<SetFile> file = SetFileOf(name, u"ATS_");
  if (!file) return std::nullopt;
  if (file->number == 0 && file->extension == u"IFO") return FilePlace{file->titleSet, 0};
  if (file->number == 0 && file->extension == u"BUP") return FilePlace{file->titleSet, kBackupRank};
  if (file->number != 0 && file->extension == u"AOB") return FilePlace{file->titleSet, file->number};
  return std::nullopt;
}

std::optional<uint32_t> HdTitleSetOf(std::u16string_view name) {
  if (name.size() < kHdPrefix.size() + kHdSetDigits || !std::equal(kHdPrefix.begin(), kHdPrefix.end(), name.begin())) {
    return std::nullopt;
  }
  return DecimalOf(name.substr(kHdPrefix.size(), kHdSetDigits));
}

std::optional<FilePlace> HdFilePlaceOf(std::u16string_view name) {
  // "HV", the set, a kind and a number of two digits, and the extension.
  constexpr size_t kKind = kHdPrefix.size() + kHdSetDigits;
  constexpr size_t kNumber = kKind + 1;
  constexpr size_t kDot = kNumber + kHdNumberDigits;
  constexpr size_t kLength = kDot + 1 + kExtensionLength;
  constexpr uint32_t kBackupRank = 2 * kHdObjectFiles + 1;
  const std::optional<uint32_t> titleSet = HdTitleSetOf(name);
  if (!titleSet || name.size() != kLength || name[kDot] != u'.') return std::nullopt;
  const std::optional<uint32_t> parsed = DecimalOf(name.substr(kNumber, kHdNumberDigits));
  if (!parsed) return std::nullopt;
  const uint32_t number = *parsed;
  const std::u16string_view extension = name.substr(kDot + 1);
  const char16_t kind = name[kKind];

  if (kind == u'I' && number == 1 && extension == u"IFO") return FilePlace{*titleSet, 0};
  if (kind == u'I' && number == 1 && extension == u"BUP") return FilePlace{*titleSet, kBackupRank};
  if (number == 0 || extension != u"EVO") return std::nullopt;
  // In the manager the first menu comes first, then the others, in the order of their numbers.
  if (kind == u'M') return FilePlace{*titleSet, number};
  if (kind == u'T' && *titleSet != 0) return FilePlace{*titleSet, kHdObjectFiles + number};
  return std::nullopt;
}

FileSetFiles SimpleAudioManagerFiles() { return {.ifo = Single("AUDIO_PP", "IFO", kSimpleAudioManagerKey)}; }
FileSetFiles AudioManagerFiles() { return AudioSet("AUDIO_TS", kAudioManagerKey); }
FileSetFiles AudioStillSetFiles() { return AudioSet("AUDIO_SV", kAudioStillSetKey); }

FileSetFiles AudioTitleSetFiles(uint32_t titleSet) {
  const DataPriority key = kFirstAudioTitleSetKey + (titleSet - 1) * kKeysPerAudioTitleSet;
  const std::string stem = Format("ATS_%2.2u_", titleSet);
  return {.ifo = Single(stem + "0", "IFO", key),
          .titles = Numbered(stem, 1, "AOB", 1, kObjectFiles, key + 1),
          .backup = Single(stem + "0", "BUP", key + 2)};
}

}  // namespace ko::dvd
