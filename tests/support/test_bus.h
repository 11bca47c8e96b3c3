// Emulated drives in the place of the machine's, so that no test touches a real one.
#pragma once

#include <vector>

#include "platform/scsi.h"
#include "support/host.h"

namespace ko::test {

// While it lives, these are the drives that the library lists, in this order.
class TestBus : public ScsiBus {
 public:
  explicit TestBus(std::vector<ScsiDevice*> drives);
  ~TestBus() override;

  std::vector<ScsiPort> Scan() override;
  ScsiError Open(const ScsiPort& port, std::unique_ptr<ScsiDevice>& device) override;

  std::vector<ScsiDevice*> drives;
};

// A drive as a host opens it. A failure fails the test.
class OpenDrive : public HostHandle<KoDevHandle, KoDevClose> {
 public:
  explicit OpenDrive(uint32_t devNo = 0) : HostHandle(test::Get(KoDevOpen, devNo)) {}
};

}  // namespace ko::test
