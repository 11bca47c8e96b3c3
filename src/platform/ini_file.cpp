/*
 * Keeps an INI file in memory as a list of lines, which Get reads, Set changes and Save writes
 * back. The constructor loads the lines once, and both Get and Set locate theirs through Find.
 * Changes reach the disk only through Save.
 */
#include "platform/ini_file.h"

#include <charconv>

#include "base/numbers.h"

namespace ko {
namespace {

constexpr uint64_t kLargestFile = kMiB;

std::string_view Trim(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r";
  // The first line of a file may carry the mark, which would hide its "[" or its name.
  if (IsUtf8BOM(text)) text.remove_prefix(kUtf8Bom.size());
  // For blank text the search gives npos, which min turns into the full length; below, npos + 1 is
  // 0.
  text.remove_prefix(std::min(text.find_first_not_of(kBlanks), text.size()));
  return text.substr(0, text.find_last_not_of(kBlanks) + 1);
}

bool IsSameName(std::string_view a, std::string_view b) {
  return CompareNameW(ko_mbtwc(Trim(a)), ko_mbtwc(b), false) == 0;
}

std::string ReadWhole(const HostPath& path) {
  File file;
  uint64_t size = 0;
  // A failure and a file above 1 MiB both end as empty text.
  if (Failed(file.Open(path)) || Failed(file.GetSize(size)) || size > kLargestFile) return {};
  ByteVector bytes(size);
  size_t count = 0;
  return Failed(file.Read(bytes, count)) ? std::string() : std::string(AsText(bytes).substr(0, count));
}

}  // namespace

IniFile::IniFile(HostPath path) : path_(std::move(path)) {
  const std::string text = ReadWhole(path_);
  // The + 1 skips the newline: "a\nb" gives lines that start at 0 and 2. A "\r" stays in its line.
  for (size_t start = 0; start < text.size(); start += lines_.back().size() + 1) {
    lines_.push_back(text.substr(start, text.find('\n', start) - start));
  }
}

IniFile::Place IniFile::Find(std::string_view section, std::string_view name) const {
  Place place;
  bool inside = false;
  for (size_t i = 0; i < lines_.size() && !place.setting; ++i) {
    const std::string_view line = Trim(lines_[i]);
    if (line.starts_with('[')) {
      // Without a "]", the count is so large that substr takes the rest of the line.
      inside = IsSameName(line.substr(1, line.find(']') - 1), section);
      if (inside) place.heading = i;
    } else if (const size_t equals = line.find('='); inside && equals != std::string_view::npos) {
      if (IsSameName(line.substr(0, equals), name)) place.setting = i;
    }
  }
  return place;
}

std::optional<uint32_t> IniFile::Get(std::string_view section, std::string_view name) const {
  const Place place = Find(section, name);
  if (!place.setting) return std::nullopt;
  const std::string_view line = lines_[*place.setting];
  std::string_view digits = Trim(line.substr(line.find('=') + 1));
  const bool hexadecimal = digits.starts_with("0x");
  if (hexadecimal) digits.remove_prefix(2);

  int64_t value = 0;
  const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), value, hexadecimal ? 16 : 10);
  if (parsed.ec != std::errc{}) return std::nullopt;
  // Both 4294967295 and -1 end as 0xFFFFFFFF.
  return static_cast<uint32_t>(value);
}

void IniFile::Set(std::string_view section, std::string_view name, uint32_t value) {
  std::string line = std::string(name) + "=" + std::to_string(value);
  const Place place = Find(section, name);
  if (place.setting) {
    lines_[*place.setting] = std::move(line);
  } else if (place.heading) {
    // Directly under the heading, the new setting cannot land in the next section.
    lines_.insert(lines_.begin() + static_cast<ptrdiff_t>(*place.heading) + 1, std::move(line));
  } else {
    lines_.push_back("[" + std::string(section) + "]");
    lines_.push_back(std::move(line));
  }
}

FileError IniFile::Save() const {
  std::string text;
  for (const std::string& line : lines_) text += line + "\n";
  return WriteWholeFile(path_, [&](File& file) { return file.Write(TextBytes(text)); });
}

}  // namespace ko
