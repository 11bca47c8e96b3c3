// What stands behind a host's KoDevHandle: a drive or an image recorder, and what the interface remembers about it.
#pragma once

#include <kodeon/device.h>

#include <memory>
#include <string>
#include <utility>

#include "device/dev_object.h"
#include "runtime/handle.h"

namespace ko {

class DevHandle : public Handle {
 public:
  static constexpr HandleKind kKind = HandleKind::Device;

  // To be made under "DLLKO.OPEN", since it counts as an open handle from now on. The label names its mutex.
  explicit DevHandle(std::string label) : Handle(kKind, std::move(label)) {}

  // Before the host is given the handle.
  void Adopt(std::unique_ptr<DevObject> device) { device_ = std::move(device); }
  DevObject& device() const { return *device_; }

  // The calls of KoDevBeginReadTracks that have not been ended, and the options of the last.
  uint32_t readSessions = 0;
  koReadOptions readOptions = DefaultReadOptions();
  // In kilobytes per second; 0 for none.
  uint32_t writeSpeedLimit = 0;

 private:
  static koReadOptions DefaultReadOptions() {
    koReadOptions options{};
    options.StructLength = sizeof(options);
    options.Option1 = options.Option2 = 1;
    return options;
  }

  std::unique_ptr<DevObject> device_;
};

}  // namespace ko
