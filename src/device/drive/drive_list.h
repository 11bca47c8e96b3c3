// The drives of the machine, and what can be asked of one without a disc in it. Everything here is called under
// "DLLKO.OPEN".
#pragma once

#include <kodeon/drive.h>

#include <memory>
#include <string>
#include <vector>

#include "device/dev_desc.h"
#include "device/drive/drive.h"

namespace ko {

struct ListedDrive {
  ListedDrive(ScsiBus& bus, ScsiPort port) : drive(bus, std::move(port)) {}

  DevDesc desc;
  Drive drive;
  // Open while the host has the tray locked: the system unlocks it when the drive is closed.
  Drive::Connection trayLock;
};

using DevDescList = std::vector<std::shared_ptr<ListedDrive>>;

namespace PhysDevInit {

// The first call searches the bus. It leaves out a drive that cannot be asked, or takes no medium that we know.
const DevDescList& EnsureDevList();
// The next call of EnsureDevList searches again.
void UpdateDevList();
// Puts another bus in the place of the system's; null puts that back. No drive may be open.
void UseBus(ScsiBus* bus);

void SetExclusiveMode(bool on);
// The role in which a device object opens its drive. Needs no lock.
Drive::Role OwnerRole();

DevStatus GetSerNo(ListedDrive& listed, std::string& serial);
DevStatus GetCapabilities(ListedDrive& listed, koDevCapaInfo& info);
// `request` is a KO_CONTROL_...; `flags` receives KO_CTRL_..., after a failure too.
DevStatus Control(ListedDrive& listed, int32_t request, uint32_t& flags);

}  // namespace PhysDevInit

}  // namespace ko
