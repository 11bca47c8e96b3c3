// Numbers in the sections of an INI file. Names are compared without case; other lines are left as they are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"

namespace ko {

class IniFile {
 public:
  // A file that cannot be read is empty.
  explicit IniFile(HostPath path);

  // Decimal, or hexadecimal after "0x".
  std::optional<uint32_t> Get(std::string_view section, std::string_view name) const;
  void Set(std::string_view section, std::string_view name, uint32_t value);
  FileError Save() const;

 private:
  struct Place {
    std::optional<size_t> heading;
    std::optional<size_t> setting;
  };

  Place Find(std::string_view section, std::string_view name) const;

  HostPath path_;
  std::vector<std::string> lines_;
};

}  // namespace ko
