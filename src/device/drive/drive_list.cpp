/*
 * Finds the drives of the machine and answers questions that need no disc. The list is built on
 * first use and kept until UpdateDevList drops it. Each question goes through Visit, which opens
 * the drive as a visitor for just that call, so other users keep their settings. Control adds the
 * tray: a host's lock holds a connection open beyond the visit.
 */
#include "device/drive/drive_list.h"

#include <optional>

#include "base/function_ref.h"
#include "base/lasting.h"
#include "device/drive/capabilities.h"
#include "device/drive/mmc.h"
#include "device/status_text.h"

namespace ko {
namespace {

ScsiBus* otherBus = nullptr;
// A host may ask for them from its own static destructors.
Lasting<std::optional<DevDescList>> drives;
// Atomic because OwnerRole reads it without a lock.
std::atomic<bool> exclusiveMode = true;

// The connection ends on return, so `work` must not keep the Mmc for later use.
DevStatus Visit(ListedDrive& listed, FunctionRef<DevStatus(Mmc&)> work) {
  Drive::Connection connection;
  KO_TRY(connection.Open(listed.drive, Drive::Role::Visitor));
  Mmc mmc(listed.drive);
  return work(mmc);
}

// Drives pad their texts with blanks, on either side.
std::string Trimmed(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  // For a text of blanks alone the search gives npos, which std::min cuts to the full length,
  // leaving nothing. In the next line npos + 1 is 0, so that case ends as an empty string. "  AB
  // " becomes "AB".
  text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
  return std::string(text.substr(0, text.find_last_not_of(' ') + 1));
}

uint32_t MaskOf(const std::vector<MediumType>& types) {
  uint32_t mask = 0;
  for (const MediumType type : types) mask |= MediumTypeToMask(type);
  return mask;
}

DevStatus Identify(Mmc& mmc, DevDesc& desc) {
  InquiryData inquiry;
  KO_TRY(mmc.Inquiry(inquiry));
  // A drive may first report a pending notice, which would otherwise make the next command fail.
  // The result is ignored because a drive without a disc belongs in the list too.
  Ignore(mmc.ClearNotices());
  MmcFeatures features;
  KO_TRY(mmc.GetConfiguration(features));
  const ScsiPort& port = mmc.drive().port();
  desc = {.address = {port.adapter, port.target, port.lun},
          .driveLetter = port.driveLetter,
          .vendor = Trimmed(TextOf(inquiry.vendor)),
          .product = Trimmed(TextOf(inquiry.product)),
          .revision = Trimmed(TextOf(inquiry.revision)),
          .readableMedia = MaskOf(features.ReadableMedia()),
          .writableMedia = MaskOf(features.WritableMedia())};
  return DevStatus::Ok;
}

// A drive that fails to identify itself costs a warning, not the whole search. One without
// readable media, or beyond kMaxDrives, is left out silently.
DevDescList BuildDevList(ScsiBus& bus) {
  DevDescList list;
  for (const ScsiPort& port : bus.Scan()) {
    auto listed = std::make_shared<ListedDrive>(bus, port);
    const DevStatus status = Visit(*listed, [&](Mmc& mmc) { return Identify(mmc, listed->desc); });
    if (Failed(status)) {
      MsgPrint(MsgSeverity::Warning, MsgId::DeviceError, {port.path, DrvGetErrorText(status)});
    } else if (listed->desc.readableMedia != 0 && list.size() < ScsiBus::kMaxDrives) {
      list.push_back(std::move(listed));
    }
  }
  return list;
}

// `lockedByHost` changes only after the drive has obeyed, or when a recording holds the claim and
// no command is sent. Locking twice is harmless: Open first drops the old connection, but the
// caller's visit keeps the device open meanwhile.
DevStatus SetTrayLock(ListedDrive& listed, Mmc& mmc, bool locked) {
  // A recording has locked the tray for reasons of its own, and sees to it when it ends.
  if (!listed.drive.IsClaimed()) KO_TRY(mmc.LockTray(locked));
  listed.drive.lockedByHost = locked;
  if (locked) return listed.trayLock.Open(listed.drive, Drive::Role::Visitor);
  listed.trayLock.Close();
  return DevStatus::Ok;
}

DevStatus Carry(ListedDrive& listed, Mmc& mmc, int32_t request, uint32_t& flags) {
  // The count must be taken before ClearNotices, since that call may be the one that brings the
  // change to light.
  const uint32_t changes = listed.drive.mediumChanges();
  // Readiness matters only to the default case. The tray requests go ahead regardless, as a drive
  // must open and close without a disc.
  const DevStatus readiness = mmc.ClearNotices();
  switch (request) {
    case KO_CONTROL_EJECT: return mmc.MoveTray(false);
    case KO_CONTROL_LOAD: return mmc.MoveTray(true);
    case KO_CONTROL_LOCK: return SetTrayLock(listed, mmc, true);
    case KO_CONTROL_UNLOCK: return SetTrayLock(listed, mmc, false);
    default:
      KO_TRY(readiness);
      flags = KO_CTRL_READY | (listed.drive.mediumChanges() != changes ? KO_CTRL_CHANGED : 0);
      return DevStatus::Ok;
  }
}

}  // namespace

namespace PhysDevInit {

// The reference holds until UpdateDevList or UseBus resets the list.
const DevDescList& EnsureDevList() {
  if (!*drives) *drives = BuildDevList(otherBus ? *otherBus : SystemScsiBus());
  return **drives;
}

void UpdateDevList() { drives->reset(); }

// The list is dropped first because its drives refer to the old bus; the next search uses the new
// one.
void UseBus(ScsiBus* bus) {
  UpdateDevList();
  otherBus = bus;
}

void SetExclusiveMode(bool on) { exclusiveMode = on; }

Drive::Role OwnerRole() { return exclusiveMode ? Drive::Role::ExclusiveOwner : Drive::Role::Owner; }

DevStatus GetSerNo(ListedDrive& listed, std::string& serial) {
  MmcFeatures features;
  KO_TRY(ReportDriveError(Visit(listed, [&](Mmc& mmc) { return mmc.GetConfiguration(features); })));
  serial = Trimmed(AsText(features.DataOf(Feature::SerialNumber)));
  // A feature that is absent or holds only blanks both end as an empty text, which is reported as
  // NotPossible.
  return serial.empty() ? ReportDriveError(DevStatus::NotPossible) : DevStatus::Ok;
}

DevStatus GetCapabilities(ListedDrive& listed, koDevCapaInfo& info) {
  return ReportDriveError(Visit(listed, [&](Mmc& mmc) { return ReadCapabilities(mmc, info); }));
}

DevStatus Control(ListedDrive& listed, int32_t request, uint32_t& flags) {
  constexpr uint8_t kRemovalPrevented = 0x53;
  // Cleared before the visit, so that the caller gets defined flags even if the drive cannot be
  // opened.
  flags = 0;
  const DevStatus status = Visit(listed, [&](Mmc& mmc) { return Carry(listed, mmc, request, flags); });
  // Locked is reported in two cases: the drive refused because removal is prevented, or the
  // request succeeded while the host's lock is in force. An eject refused with 0x53 thus returns
  // its failure together with KO_CTRL_LOCKED.
  if (SenseCodeOf(status) == kRemovalPrevented || (!Failed(status) && listed.drive.lockedByHost)) {
    flags |= KO_CTRL_LOCKED;
  } else if (IsIllegalRequest(status)) {
    flags |= KO_CTRL_UNSUPPORTED;
  }
  // For a readiness test a failure is an ordinary answer, so the user is not shown a message.
  return request == KO_CONTROL_TEST_READY ? status : ReportDriveError(status);
}

}  // namespace PhysDevInit

}  // namespace ko
