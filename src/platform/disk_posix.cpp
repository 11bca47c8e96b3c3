#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/disk.h"

namespace ko {
namespace {

namespace fs = std::filesystem;

std::string ReadAttribute(const fs::path& path) {
  std::string line;
  std::getline(std::ifstream(path), line);
  return line.substr(0, line.find_last_not_of(' ') + 1);
}

// Loop devices, RAM disks and volume managers have no hardware behind them.
bool IsHardDisk(const fs::path& disk) {
  std::error_code error;
  return fs::exists(disk / "device", error) && ReadAttribute(disk / "removable") != "1" &&
         ReadAttribute(disk / "hidden") != "1";
}

}  // namespace

std::vector<HardDisk> ListHardDisks(uint32_t limit) {
  std::vector<fs::path> paths;
  std::error_code error;
  for (fs::directory_iterator entry("/sys/block", error); !error && entry != fs::directory_iterator();
       entry.increment(error)) {
    if (IsHardDisk(entry->path())) paths.push_back(entry->path());
  }
  std::ranges::sort(paths);

  std::vector<HardDisk> disks;
  for (uint32_t number = 0; number < std::min<size_t>(paths.size(), limit); ++number) {
    const std::string model = ReadAttribute(paths[number] / "device/model");
    disks.push_back({number, model.empty() ? paths[number].filename().string() : model});
  }
  return disks;
}

}  // namespace ko
