/*
 * Joins a name to a path; an empty FileName() means that no separator is missing.
 */
#include "platform/host_path.h"

namespace ko {

HostPath HostPath::Join(std::string_view name) const {
  HostPath joined;
  joined.text_.reserve(text_.size() + 1 + name.size());
  joined.text_ = text_;
  if (!FileName().empty()) joined.text_ += kHostSeparator;
  joined.text_ += name;
  return joined;
}

}  // namespace ko
