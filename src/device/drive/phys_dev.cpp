// Opening a drive, what it knows of its disc, its settings, and reading.
#include "device/drive/phys_dev.h"

#include "device/drive/disc_items.h"
#include "device/drive/medium_reader.h"
#include "device/drive/track_reader.h"
#include "device/status_text.h"

namespace ko {

PhysDev::PhysDev(std::shared_ptr<ListedDrive> listed)
    : DevObject(DevKind::Drive, listed->desc), listed_(std::move(listed)), mmc_(listed_->drive) {}

PhysDev::~PhysDev() { Ignore(PhysDev::Close(nullptr)); }

DevStatus PhysDev::MakeCopyOfObject(Window /*window*/, std::unique_ptr<DevObject>& copy) {
  auto device = std::make_unique<PhysDev>(listed_);
  device->TakeOptionsFrom(*this);
  device->boundToMedium_ = true;
  copy = std::move(device);
  return DevStatus::Ok;
}

DevStatus PhysDev::Open(Window window) {
  if (!connection_.IsOpen()) KO_TRY(ReportDriveError(connection_.Open(drive(), PhysDevInit::OwnerRole())));
  return stale_ ? ReportDriveError(UpdateMedium(window)) : DevStatus::Ok;
}

// Callers ask often. Reading it all takes dozens of commands and several seeks, so it is done only on a sign of change.
DevStatus PhysDev::UpdateMedium(Window window) {
  KO_TRY(mmc_.WaitUntilReady(window));
  Sighting now{drive().mediumChanges(), drive().recordings()};
  KO_TRY(ReadFingerprint(mmc_, now.fingerprint));

  const bool swapped = sighting_ && sighting_->mediumChanges != now.mediumChanges;
  if (swapped || (sighting_ && sighting_->fingerprint != now.fingerprint)) ForgetLayout();
  if (swapped && boundToMedium_) {
    sighting_.reset();
    return kMediumChanged;
  }
  if (mustReread_ || sighting_ != now) {
    // A disc that has only just become ready may fail the first time.
    if (Failed(ReadMedium(mmc_, medium_))) KO_TRY(ReadMedium(mmc_, medium_));
    sighting_ = std::move(now);
    mustReread_ = false;
  }
  ApplyDriveSettings(drive(), medium_);
  OnMediumRead();
  return DevStatus::Ok;
}

DevStatus PhysDev::Close(Window window) {
  Ignore(CopyCloseDev(window));
  const DevStatus status = PhysDev::EndWriteMode(window);
  track_.reset();
  ForgetLayout();
  sighting_.reset();
  connection_.Close();
  ResetCommonState();
  return status;
}

// The system may have taken the drive's notice of a new disc for itself.
void PhysDev::Refresh(Window /*window*/) { mustReread_ = true; }

// No standard command presents one session of a disc as the whole.
DevStatus PhysDev::SelectVolume(Window window, uint8_t volume) {
  KO_TRY(Open(window));
  return volume == 0 ? DevStatus::Ok : DevStatus::NotPossible;
}

DevStatus PhysDev::ReselectVolume(Window window) { return Open(window); }

// MMC has no self-test.
DevStatus PhysDev::Selftest(Window window) { return Open(window); }

DevStatus PhysDev::GetCapacity(Window window, uint32_t& capacity) {
  const DevStatus status = Open(window);
  capacity = Failed(status) ? kUnknownCapacity : info().capacity;
  return status;
}

// ---- Settings

DevStatus PhysDev::GetDevIoParms(Window window, DevIoParms& parms) {
  KO_TRY(Open(window));
  const uint32_t size = drive().cacheSize;
  parms = {size, size != 0 ? DevIoParms::kCacheSizeGiven : 0};
  return DevStatus::Ok;
}

DevStatus PhysDev::SetDevIoParms(Window window, const DevIoParms& parms) {
  KO_TRY(Open(window));
  drive().cacheSize = parms.cacheSize;
  ApplyDriveSettings(drive(), medium_);
  return DevStatus::Ok;
}

DevStatus PhysDev::SetSpeed(Window window, uint8_t factor, bool simulate) {
  KO_TRY(Open(window));
  const std::vector<DevSpeedEntry>& entries = medium_.speeds.entries;
  const auto found = std::ranges::find_if(
      entries, [&](const DevSpeedEntry& entry) { return SpeedFactorOf(info().type, entry.speed) <= factor; });
  return SetSpeedEx(window, found == entries.end() ? nullptr : &*found, simulate);
}

DevStatus PhysDev::SetSpeedEx(Window window, const DevSpeedEntry* entry, bool simulate) {
  KO_TRY(Open(window));
  if (simulate != drive().simulate) {
    // A recording must not turn from a test into the real thing half-way, nor the reverse.
    if (IsWriting() || (drive().IsClaimed() && !write_.mode)) return DevStatus::Busy;
    if (simulate && !Has(info().driveFlags, DriveFlags::Simulation)) return DevStatus::NotPossible;
  }
  if (entry) KO_TRY(ReportDriveError(SendSpeed(*entry)));
  drive().simulate = simulate;
  ApplyDriveSettings(drive(), medium_);
  if (const auto current = medium_.speeds.current) requestedSpeed_ = medium_.speeds.entries[*current].speed;
  return DevStatus::Ok;
}

DevStatus PhysDev::SendSpeed(const DevSpeedEntry& entry) {
  const DevSpeedTable& table = medium_.speeds;
  const DevSpeedEntry offered = table.entries.empty() ? DevSpeedEntry{entry.speed, entry.speed, info().capacity}
                                                      : table.entries[ChooseSpeed(table, entry.speed)];
  const auto either = [](uint32_t given, uint32_t fallback) {
    return IsOneOf(given, 0U, UINT32_MAX) ? fallback : given;
  };
  const auto flags = static_cast<uint8_t>(entry.rotationControl << WriteSpeedDescriptor::kRotationControlShift);
  const WriteSpeedDescriptor speed{.flags = flags,
                                   .endAddress = either(entry.endAddress, offered.endAddress),
                                   .readSpeed = either(entry.readSpeed, offered.readSpeed),
                                   .writeSpeed = offered.speed};
  // Drives that lack the newer command take the older one for every medium.
  DevStatus status = IsCd(info().type) ? kNoStandardCommand : mmc_.SetStreaming(speed);
  if (IsIllegalRequest(status)) status = mmc_.SetCdSpeed(speed);
  KO_TRY(status);
  drive().writeSpeed = offered.speed;
  return DevStatus::Ok;
}

DevStatus PhysDev::ApplyWriteSpeed(Window window) {
  ApplyDriveSettings(drive(), medium_);
  const DevSpeedTable& table = medium_.speeds;
  if (table.entries.empty()) return DevStatus::Ok;
  const size_t chosen = requestedSpeed_ ? ChooseSpeed(table, *requestedSpeed_) : table.current.value_or(0);
  if (!requestedSpeed_) requestedSpeed_ = table.entries[chosen].speed;
  return chosen == table.current ? DevStatus::Ok : SetSpeedEx(window, &table.entries[chosen], info().simulating);
}

// ---- Items and sectors

DevStatus PhysDev::IncReadDefects(Window window, DevDefectsInfo& defects) {
  defects = {};
  KO_TRY(Open(window));
  return ReportDriveError(ReadDefects(mmc_, info(), defects));
}

DevStatus PhysDev::GetDmdi(Window window, DiscItem item, MutableBytes buffer, uint32_t parameter1,
                           uint32_t parameter2) {
  KO_TRY(Open(window));
  const DevStatus status = ReadDiscItem(mmc_, info(), item, buffer, parameter1, parameter2);
  // Callers try items that a disc need not have.
  return IsIllegalRequest(status) ? status : ReportDriveError(status);
}

DevStatus PhysDev::SetDmdi(Window window, DiscItem item, Bytes buffer, uint32_t /*parameter1*/,
                           uint32_t /*parameter2*/) {
  KO_TRY(Open(window));
  if (IsOneOf(item, DiscItem::BookType, DiscItem::ErrorRate)) return ReportDriveError(kNoStandardCommand);
  if (item != DiscItem::Layers || info().type != MediumType::DvdPlusRDl) return DevStatus::NotPossible;
  if (buffer.size() != sizeof(DevLayerInfo) || info().hasTracks()) return DevStatus::BadParameter;
  KO_TRY(PrepareToRecord(window));
  return AfterChange(MakeDiscWriter().SetLayerBoundary(LoadAt<DevLayerInfo>(buffer)->layerEnd));
}

DevStatus PhysDev::Read(Window window, const SectorReadRequest& request, uint32_t& sectorsRead) {
  sectorsRead = 0;
  KO_TRY(Open(window));
  // What waits in the buffers could not be read, and a read would break into the recording.
  if (session_ || write_.incUnderWay) return DevStatus::Busy;
  return ReadSectors(mmc_, medium_, request, sectorsRead);
}

DevStatus PhysDev::ReadWithMessage(Window window, const SectorReadRequest& request, Quiet quiet,
                                   uint32_t& sectorsRead) {
  sectorsRead = 0;
  KO_TRY(Open(window));
  const DevStatus status = Read(window, request, sectorsRead);
  return quiet == Quiet::Yes && IsExpectedOfRead(status) ? status : ReportDeviceStatus(MsgId::DevRead, status);
}

}  // namespace ko
