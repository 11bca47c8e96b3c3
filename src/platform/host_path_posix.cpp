/*
 * Splits paths at the last slash; without one, the name starts after any byte-order mark.
 */
#include "platform/host_path.h"

namespace ko {

const char kHostSeparator = '/';

bool IsHostSeparator(char16_t unit) { return unit == u'/'; }

size_t HostPath::FileNameOffset() const {
  const size_t separator = text_.rfind(kHostSeparator);
  return separator != std::string::npos ? separator + 1 : text_.size() - unmarked().size();
}

}  // namespace ko
