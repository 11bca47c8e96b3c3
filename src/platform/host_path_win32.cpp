/*
 * Finds file names by scanning forward, since the second byte of a double-byte character can equal
 * a backslash.
 */
#include "platform/host_path.h"

#include "platform/win32.h"

namespace ko {

const char kHostSeparator = '\\';

bool IsHostSeparator(char16_t unit) { return unit == u'\\' || unit == u'/'; }

size_t HostPath::FileNameOffset() const {
  const bool utf8 = IsUtf8();
  size_t offset = text_.size() - unmarked().size();
  for (size_t i = offset; i < text_.size(); ++i) {
    const auto byte = static_cast<BYTE>(text_[i]);
    // A colon ends the directory too: in "C:a.txt" the name starts at 2.
    if (IsHostSeparator(byte) || byte == ':') {
      offset = i + 1;
    } else if (!utf8 && IsDBCSLeadByte(byte)) {
      ++i;  // the second byte may look like a backslash
    }
  }
  return offset;
}

}  // namespace ko
