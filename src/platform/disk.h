// The hard disks of the machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ko {

struct HardDisk {
  uint32_t number;
  std::string name;  // the model where the disk tells it, else the system's name
};

// In the order of their numbers, which are below `limit`.
std::vector<HardDisk> ListHardDisks(uint32_t limit);

}  // namespace ko
