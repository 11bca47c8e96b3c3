/*
 * Brings paths inside a volume into one form, cuts them into directory and name, and matches names
 * against wildcards. A trailing backslash survives the normalising, so that the split afterwards
 * finds an empty name and refuses it.
 */
#include "runtime/names.h"

namespace ko {
// `\a\\.\b\` becomes `a\b\` with its last backslash kept, while a path of nothing but separators
// and dots becomes empty. A path that is too long still yields its first kMaxVolumePathLength
// units along with the error.
ResultCode NormalizePath(std::u16string_view path, std::u16string& normalized) {
  // A backslash at the end stays: it says that the name is empty.
  const bool endsWithSeparator = path.ends_with(kVolumeSeparator);
  std::u16string result;
  while (!path.empty()) {
    const std::u16string_view component = path.substr(0, path.find(kVolumeSeparator));
    // The last component has no separator behind it; the minimum keeps the cut within the view.
    path.remove_prefix(std::min(component.size() + 1, path.size()));
    if (component.empty() || component == u".") continue;
    if (!result.empty()) result += kVolumeSeparator;
    result += component;
  }
  if (endsWithSeparator && !result.empty()) result += kVolumeSeparator;

  normalized = result.substr(0, kMaxVolumePathLength);
  return result.size() > kMaxVolumePathLength ? ResultCode::PathTooLong : ResultCode::Ok;
}

// Both results are views into `path` and live no longer than its text. They are set even when the
// name is empty.
ResultCode SplitPathName(std::u16string_view path, std::u16string_view& directory, std::u16string_view& name) {
  const size_t separator = path.rfind(kVolumeSeparator);
  const bool found = separator != std::u16string_view::npos;
  directory = path.substr(0, found ? separator : 0);
  name = path.substr(found ? separator + 1 : 0);
  return name.empty() ? ResultCode::ObjectNotFound : ResultCode::Ok;
}

// Only the last star ever needs to take more, so a mismatch goes back to it alone.
bool MatchWildcardW(std::u16string_view name, std::u16string_view pattern) {
  // With "a*bc" and "abcbc" the star first takes nothing and "bc" matches at 1, but the pattern
  // ends before the name does. The star then takes one unit more at a time, until "bc" matches at
  // 3 and both end together.
  constexpr size_t kNoStar = std::u16string_view::npos;
  size_t afterStar = kNoStar;
  size_t takenByStar = 0;
  size_t next = 0;
  for (size_t position = 0; position < name.size();) {
    if (next < pattern.size() && pattern[next] == u'*') {
      afterStar = ++next;
      takenByStar = position;
    } else if (next < pattern.size() && (pattern[next] == u'?' || pattern[next] == name[position])) {
      ++next;
      ++position;
    } else if (afterStar != kNoStar) {
      next = afterStar;
      position = ++takenByStar;
    } else {
      return false;
    }
  }
  // The name is used up, so whatever is left of the pattern may only be stars.
  return pattern.find_first_not_of(u'*', next) == std::u16string_view::npos;
}

}  // namespace ko
