// The data zone of a volume, and the file systems that are built on it.
#include "base/scope_exit.h"
#include "filesys/iso/iso_file_set.h"
#include "filesys/iso/iso_volume.h"
#include "filesys/udf/udf_file_set.h"
#include "filesys/udf/udf_volume.h"
#include "runtime/report.h"
#include "volume/ko_volume.h"

namespace ko {
namespace {

// Behind the ISO 9660, Joliet and UDF directories, and in front of the files.
constexpr DataPriority kPriorityMarkers[] = {104, 114, 143, kDefaultPriority - 1};

// A text that a file system cannot hold leaves its field as it is.
template <class AnyFileSet, class... Prefix>
void Label(AnyFileSet& fileSet, const VolumeParams& params, Prefix... setPrefix) {
  Ignore(fileSet.SetVolumeSet(params.setId, static_cast<uint16_t>(params.setSize),
                              static_cast<uint16_t>(params.sequenceNumber), setPrefix...));
  if (!params.volumeId.empty()) Ignore(fileSet.SetVolumeId(params.volumeId));
}

template <class AnyFileSet>
void ReadLabel(const AnyFileSet& fileSet, VolumeParams& params) {
  params.volumeId = CutText(fileSet.GetVolumeId(), VolumeParams::kMaxVolumeIdLength);
  params.setId = CutText(fileSet.GetVolumeSetId(), VolumeParams::kMaxSetIdLength);
  params.setSize = fileSet.volumeSetSize();
  params.sequenceNumber = fileSet.volumeSequenceNumber();
}

}  // namespace

IsoFileSet* KoVolume::isoFileSet(FileSetType type) const { return static_cast<IsoFileSet*>(fileSets_[type]); }

UdfFileSet* KoVolume::udfFileSet() const { return static_cast<UdfFileSet*>(fileSets_[FileSetType::Udf]); }

uint32_t KoVolume::GetUdfEndSectors() const { return udfFileSet() ? udfVolume_->GetEndSectors() : 0; }

ResultCode KoVolume::CreateDataZone(ZoneMode mode) {
  auto zone = std::make_unique<FsVolumeZone>();
  zone->SetFlags(ZoneFlags::Owned);
  KO_TRY(zone->AdoptZoneMode(mode));
  KO_TRY(InsertZone(*zone));
  dataZone_ = zone.release();
  SetPriorityMarkers();
  return ResultCode::Ok;
}

void KoVolume::SetPriorityMarkers() {
  if (!dataZone_) return;
  for (const DataPriority priority : kPriorityMarkers) dataZone_->AddPriorityMarker(priority);
}

ResultCode KoVolume::CreateFileSystems(FileSetMask mask, UniquePrefix isoSetPrefix) {
  DestroyFileSystems();
  ScopeExit undo([&] { DestroyFileSystems(); });
  if (Has(mask, FileSetMask::Udf)) KO_TRY(CreateUdf());
  if (Has(mask, FileSetMask::IsoSide)) KO_TRY(CreateIso(mask, isoSetPrefix));
  KO_TRY(JoinRoots());
  undo.Dismiss();
  return ResultCode::Ok;
}

ResultCode KoVolume::CreateUdf() {
  udfVolume_ = std::make_unique<UdfVolume>();
  KO_TRY(udfVolume_->Create(*dataZone_, tmpPath_));
  fileSets_[FileSetType::Udf] = udfVolume_->fileSet();
  Label(*udfVolume_->fileSet(), params_);
  return ResultCode::Ok;
}

// Joliet cannot be recorded without a primary descriptor, whose tree then stays empty.
ResultCode KoVolume::CreateIso(FileSetMask mask, UniquePrefix setPrefix) {
  isoVolume_ = std::make_unique<IsoVolume>();
  KO_TRY(isoVolume_->Create(*dataZone_, tmpPath_));
  if (Has(mask, FileSetMask::Iso9660)) fileSets_[FileSetType::Iso9660] = isoVolume_->primary();
  Label(*isoVolume_->primary(), params_, setPrefix);
  if (!Has(mask, FileSetMask::Joliet)) return ResultCode::Ok;

  KO_TRY(isoVolume_->CreateSupplFileSet(tmpPath_));
  fileSets_[FileSetType::Joliet] = isoVolume_->joliet();
  Label(*isoVolume_->joliet(), params_, setPrefix);
  return ResultCode::Ok;
}

ResultCode KoVolume::JoinRoots() {
  // The record belongs to the roots from the first on. Having no container, it cannot refuse one.
  auto* root = fileSetMask() == FileSetMask::None ? nullptr : new VolDirEntry;
  for (const FileSetType type : TypesIn(fileSetMask())) KO_TRY(root->AttachEntry(fileSets_[type]->root().entry()));
  return ResultCode::Ok;
}

void KoVolume::DestroyFileSystems() {
  // Every record goes with the trees, so that they need not be given back one by one.
  records_.Close(/*deleteFile=*/false);
  fileSets_ = {};
  isoVolume_.reset();
  udfVolume_.reset();
}

void KoVolume::WithdrawFileSet(FileSetType type) {
  VolDirEntry* root = nullptr;
  if (!fileSets_[type] || Failed(VolDirEntry::Of(fileSets_[type]->root().entry(), root))) return;
  root->DetachEntry(type);
  fileSets_[type] = nullptr;
}

void KoVolume::VolFsGetVolumeIds() {
  if (udfFileSet()) {
    ReadLabel(*udfFileSet(), params_);
  } else if (fileSetMask() != FileSetMask::None) {
    ReadLabel(*isoFileSet(LeadingFileSet(fileSetMask())), params_);
  }
}

void KoVolume::WarnOfChangedVolumeId(std::u16string_view given) const {
  if (given.empty()) return;
  for (const FileSetType type : TypesIn(fileSetMask())) {
    const std::u16string recorded =
        type == FileSetType::Udf ? udfFileSet()->GetVolumeId() : isoFileSet(type)->GetVolumeId();
    if (recorded != given)
      MsgPrint(MsgSeverity::Warning, MsgId::VolumeIdChanged, {FileSetTitle(type), given, recorded});
  }
}

ResultCode KoVolume::AddDefaultBootImage(const HostPath& path, const koBootImageParam& param) {
  KO_TRY(IsLocked());
  if (!Has(fileSetMask(), FileSetMask::IsoSide)) {
    ReportBadRequest("No ISO 9660 or Joliet volume present");
    return ResultCode::BadStructure;
  }
  return isoVolume_->AddBootImage(path, param);
}

}  // namespace ko
