/*
 * Presents borrowed drives as SCSI ports: the constructor installs the object as the library's bus
 * and the destructor takes it away again. Open() wraps the drive in a fresh Connection, so giving
 * up an opened device leaves the drive itself alone.
 */
#include "support/test_bus.h"

#include "device/drive/drive_list.h"

namespace ko::test {
namespace {

class Connection : public ScsiDevice {
 public:
  explicit Connection(ScsiDevice& drive) : drive_(drive) {}

  ScsiResult Execute(const ScsiCommand& command) override { return drive_.Execute(command); }
  ScsiError SetExclusive(bool on) override { return drive_.SetExclusive(on); }

 private:
  ScsiDevice& drive_;
};

}  // namespace

TestBus::TestBus(std::vector<ScsiDevice*> attached) : drives(std::move(attached)) { PhysDevInit::UseBus(this); }

TestBus::~TestBus() { PhysDevInit::UseBus(nullptr); }

std::vector<ScsiPort> TestBus::Scan() {
  std::vector<ScsiPort> ports;
  // The index serves as the target number, by which Open() finds the drive again.
  for (uint8_t target = 0; target < drives.size(); ++target)
    ports.push_back({"test", 1, target, 0, char('D' + target)});
  return ports;
}

ScsiError TestBus::Open(const ScsiPort& port, std::unique_ptr<ScsiDevice>& device) {
  device = std::make_unique<Connection>(*drives.at(port.target));
  return ScsiError::Ok;
}

}  // namespace ko::test
