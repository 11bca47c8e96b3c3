/*
 * Builds and tears down the parts of one volume around a borrowed zone, whose pointer doubles as
 * the sign that the volume exists. Create has to come first, since the Joliet file set and the
 * boot record are refused without a zone.
 */
#include "filesys/iso/iso_volume.h"

#include "base/scope_exit.h"
#include "engine/zone.h"
#include "filesys/iso/el_torito.h"
#include "filesys/iso/iso_file_set.h"

namespace ko {

IsoVolume::IsoVolume() = default;

IsoVolume::~IsoVolume() { Destroy(); }

ResultCode IsoVolume::Create(FsVolumeZone& zone, const HostPath& tempDirectory) {
  if (zone_) return ResultCode::Busy;
  // Every early return below runs Destroy, which also clears zone_; otherwise a failed Create
  // would leave the next one answering Busy.
  ScopeExit undo([this] { Destroy(); });
  zone_ = &zone;
  KO_TRY(zone.AddData(terminator_));
  primary_ = std::make_unique<IsoFileSet>(*this, FileSetType::Iso9660);
  KO_TRY(primary_->Create(tempDirectory));
  undo.Dismiss();
  return ResultCode::Ok;
}

ResultCode IsoVolume::CreateSupplFileSet(const HostPath& tempDirectory) {
  if (!zone_) return ResultCode::BadRequest;
  if (joliet_) return ResultCode::Busy;
  auto joliet = std::make_unique<IsoFileSet>(*this, FileSetType::Joliet);
  KO_TRY(joliet->Create(tempDirectory));
  // Stored only once created, so a failure leaves joliet_ null and the call can be repeated.
  joliet_ = std::move(joliet);
  return ResultCode::Ok;
}

void IsoVolume::Destroy() {
  bootRecord_.reset();
  DestroySupplFileSet();
  primary_.reset();
  terminator_.RemoveFromZone();
  zone_ = nullptr;
}

void IsoVolume::DestroySupplFileSet() { joliet_.reset(); }

void IsoVolume::Reset() {
  if (joliet_) joliet_->Reset();
  if (primary_) primary_->Reset();
  bootRecord_.reset();
}

ResultCode IsoVolume::AddBootImage(const HostPath& path, const koBootImageParam& param) {
  if (!zone_) return ResultCode::BadRequest;
  auto record = std::make_unique<EtBootRecord>();
  KO_TRY(record->Create(*zone_, path, param));
  // The earlier record is released only here, so both objects exist while the new one is created.
  bootRecord_ = std::move(record);
  return ResultCode::Ok;
}

IsoVolume::IsoSetTerminator::IsoSetTerminator() : IsoVolumeDescriptor(iso_priority::kTerminator) {}

ResultCode IsoVolume::IsoSetTerminator::Write(Window window) {
  return SendDescriptor(window, AsBytes(IsoDescriptorHeader::Of(IsoDescriptorType::Terminator)));
}

}  // namespace ko
