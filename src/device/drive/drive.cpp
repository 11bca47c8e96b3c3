/*
 * Serialises the use of one drive and counts its users. Connections attach and detach: the first
 * user opens the device, the last one closes it, and the settings end with the last owner. Execute
 * and Record both take the mutex and pass through Send, which translates the outcome and watches
 * for a changed disc. A claim ties a recording to the disc that was present, and Record refuses to
 * go on once Send has seen that disc go.
 */
#include "device/drive/drive.h"

#include <utility>

#include "base/numbers.h"
#include "device/status_text.h"
#include "platform/message.h"

namespace ko {
namespace {

constexpr uint8_t kResetOccurred = 0x29;

// The sense data are consulted only after a check condition; other results are mapped by their
// error alone.
DevStatus StatusOf(const ScsiResult& result) {
  if (result.error != ScsiError::CheckCondition) return ko::StatusOf(result.error);
  const auto key = static_cast<SenseKey>(result.sense.key);
  if (key == SenseKey::RecoveredError) return DevStatus::Ok;
  // Neither a sense of all zeros nor the key of our own errors may pass for something else.
  if (IsOneOf(key, SenseKey::NoSense, SenseKey::LayerError)) return DevStatus::IoError;
  return SenseStatus(key, result.sense.code, result.sense.qualifier);
}

// After a reset the drive has forgotten its write parameters, which is as bad for a recording as another disc.
bool MeansMediumGone(DevStatus status) {
  // Only the sense code is compared, not the qualifier, so a missing disc counts whether the tray
  // is open or closed.
  if (SenseKeyOf(status) == SenseKey::NotReady) return SenseCodeOf(status) == SenseCodeOf(kMediumNotPresent);
  return SenseKeyOf(status) == SenseKey::UnitAttention &&
         IsOneOf(SenseCodeOf(status), SenseCodeOf(kMediumChanged), kResetOccurred);
}

}  // namespace

DevStatus StatusOf(ScsiError error) {
  switch (error) {
    case ScsiError::Ok: return DevStatus::Ok;
    case ScsiError::CheckCondition: return DevStatus::IoError;
    case ScsiError::Busy: return DevStatus::Busy;
    case ScsiError::AccessDenied: return DevStatus::AccessDenied;
    case ScsiError::NoDevice: return DevStatus::NoDevice;
    case ScsiError::Unsupported: return DevStatus::NotPossible;
    case ScsiError::BufferTooSmall: return DevStatus::BadParameter;
    case ScsiError::Transport: break;
  }
  return DevStatus::TransportFailed;
}

DevStatus ReportDriveError(DevStatus status) {
  if (Failed(status) && !IsBlankOrMiscompare(status))
    MsgPrint(MsgSeverity::Error, MsgId::DriverText, {DrvGetErrorText(status)});
  return status;
}

// The old connection is given up first, even if the new one then fails. `drive_` is set only after
// Attach has succeeded, so Close never detaches a user who was not counted.
DevStatus Drive::Connection::Open(Drive& drive, Role role) {
  Close();
  KO_TRY(drive.Attach(role));
  drive_ = &drive;
  role_ = role;
  return DevStatus::Ok;
}

void Drive::Connection::Close() {
  if (drive_) std::exchange(drive_, nullptr)->Detach(role_);
}

// The counts rise only once everything has succeeded, so a failed call leaves them as they were.
// If exclusive access is refused, the device is closed again only when this call had opened it.
DevStatus Drive::Attach(Role role) {
  const std::lock_guard lock(mutex_);
  if (users_ == 0) KO_TRY(ko::StatusOf(bus_.Open(port_, device_)));
  if (role == Role::ExclusiveOwner && !exclusive_) {
    if (const ScsiError error = device_->SetExclusive(true); Failed(error)) {
      if (users_ == 0) device_.reset();
      return ko::StatusOf(error);
    }
    exclusive_ = true;
  }
  ++users_;
  if (role != Role::Visitor) ++owners_;
  return DevStatus::Ok;
}

void Drive::Detach(Role role) {
  const std::lock_guard lock(mutex_);
  // Visitors who stay on keep the device open but not the settings. Exclusive access is given back
  // here, while the device still exists.
  if (role != Role::Visitor && --owners_ == 0) {
    if (std::exchange(exclusive_, false)) Ignore(device_->SetExclusive(false));
    simulate = false;
    writeSpeed = 0;
    cacheSize = 0;
  }
  if (--users_ == 0) device_.reset();
}

DevStatus Drive::Execute(const ScsiCommand& command, size_t& transferred) {
  const std::lock_guard lock(mutex_);
  return Send(command, transferred);
}

// The check and the command share one lock, so no other user's command can reveal a new disc
// between them. The recording is counted before it is sent, since a failed one may have altered
// the disc too.
DevStatus Drive::Record(const ScsiCommand& command, size_t& transferred) {
  const std::lock_guard lock(mutex_);
  // The drive tells of a change only once, and perhaps to another user.
  if (claimedMediumGone_) return kMediumChanged;
  ++recordings_;
  return Send(command, transferred);
}

// The caller must hold the mutex. A change of disc is noted here whichever user's command brought
// it to light.
DevStatus Drive::Send(const ScsiCommand& command, size_t& transferred) {
  if (!device_) return DevStatus::BadHandle;
  const ScsiResult result = device_->Execute(command);
  transferred = result.transferred;
  const DevStatus status = StatusOf(result);
  if (MeansMediumGone(status) && !changeExpected_) OnMediumGone();
  return status;
}

void Drive::OnMediumGone() {
  ++mediumChanges_;
  writeSpeed = 0;
  // The flag is raised only if someone holds the claim at this moment; a later claimant starts
  // with the new disc.
  claimedMediumGone_ = claimed_;
}

// The exchange tests and sets in one step, so of two threads only one gets the claim.
DevStatus Drive::ClaimForWriting() { return claimed_.exchange(true) ? DevStatus::Busy : DevStatus::Ok; }

void Drive::ReleaseFromWriting() {
  // Without the lock, a command still under way could see the claim, and set the flag after it was
  // cleared here. The next claimant would then be refused.
  const std::lock_guard lock(mutex_);
  claimed_ = false;
  claimedMediumGone_ = false;
}

}  // namespace ko
