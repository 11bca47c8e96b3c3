#include "platform/device_win32.h"
// This one needs windows.h.
#include <winioctl.h>

#include "base/result.h"
#include "platform/disk.h"

namespace ko {
namespace {

std::string TextAt(Bytes answer, DWORD offset) {
  if (offset == 0) return {};
  std::string_view text = AsText(Slice(answer, offset));
  text = text.substr(0, text.find('\0'));
  return std::string(text.substr(0, text.find_last_not_of(' ') + 1));
}

}  // namespace

std::vector<HardDisk> ListHardDisks(uint32_t limit) {
  std::vector<HardDisk> disks;
  for (uint32_t number = 0; number < limit; ++number) {
    const std::string systemName = "PhysicalDrive" + std::to_string(number);
    DeviceFile disk;
    // Asking for no access needs no administrator.
    if (Failed(disk.Open("\\\\.\\" + systemName, 0))) continue;

    STORAGE_PROPERTY_QUERY query{.PropertyId = StorageDeviceProperty, .QueryType = PropertyStandardQuery};
    uint8_t answer[1024]{};
    disk.Control(IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof(query), answer, sizeof(answer));
    const auto descriptor = *LoadAt<STORAGE_DEVICE_DESCRIPTOR>(answer);
    if (descriptor.RemovableMedia) continue;
    const std::string model = TextAt(answer, descriptor.ProductIdOffset);
    disks.push_back({number, model.empty() ? systemName : model});
  }
  return disks;
}

}  // namespace ko
