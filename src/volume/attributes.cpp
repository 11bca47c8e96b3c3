// The attributes that belong to the file sets: identifiers, times, texts and name rules.
#include "filesys/iso/iso_file_set.h"
#include "filesys/udf/udf_file_set.h"
#include "filesys/udf/udf_volume.h"
#include "runtime/report.h"
#include "volume/ko_volume.h"
#include "volume/name_rules.h"

namespace ko {
namespace {

// Reads the attribute's value as a `Record`. Nothing is checked here: the caller must choose the
// record that belongs to `attribute.Type`, and the value must not be null.
template <class Record>
const Record& ValueOf(const koAttribute& attribute) {
  return *static_cast<const Record*>(attribute.Value);
}

// Calls `set` for the file sets that are present, whose classes name their setters alike, until one fails.
template <class Setter>
ResultCode SetInAll(const KoVolume& volume, Setter set) {
  // The order is ISO 9660, Joliet, UDF, and ApplyVolumeId() counts on it being the same in each
  // call. `set` must be generic, as the UDF file set is of another class than the first two.
  for (IsoFileSet* fileSet : {volume.isoFileSet(), volume.jolietFileSet()}) {
    if (fileSet) KO_TRY(set(*fileSet));
  }
  return volume.udfFileSet() ? set(*volume.udfFileSet()) : ResultCode::Ok;
}

// The same, but a failure does not keep the others from their turn.
template <class Setter>
void RestoreInAll(const KoVolume& volume, Setter set) {
  // Hides each failure from SetInAll(), which would stop at the first.
  Ignore(SetInAll(volume, [&](auto& fileSet) {
    Ignore(set(fileSet));
    return ResultCode::Ok;
  }));
}

// Gets only the two ISO 9660 types from SetFileSetAttribute(), so what is not the options must be
// the rules. These are changed in place and cannot fail.
ResultCode SetIsoAttribute(IsoFileSet* fileSet, const koAttribute& attribute) {
  if (!fileSet) return ReportBadRequest("ISO 9660 file set not present");
  if (attribute.Type == KO_ATTR_ISO9660_OPT) return fileSet->SetOptions(ValueOf<koIso9660OptW>(attribute));
  ApplyRules(ValueOf<koIso9660Rules>(attribute), fileSet->rules());
  return ResultCode::Ok;
}

ResultCode SetJolietAttribute(IsoFileSet* fileSet, const koAttribute& attribute) {
  if (!fileSet) return ReportBadRequest("Joliet file set not present");
  // Joliet shares the options record of ISO 9660, but has a rules record of its own.
  if (attribute.Type == KO_ATTR_JOLIET_OPT) return fileSet->SetOptions(ValueOf<koIso9660OptW>(attribute));
  ApplyRules(ValueOf<koJolietRules>(attribute), fileSet->rules());
  return ResultCode::Ok;
}

ResultCode SetUdfAttribute(UdfFileSet* fileSet, const koAttribute& attribute) {
  if (!fileSet) return ReportBadRequest("UDF file set not present");
  if (attribute.Type == KO_ATTR_UDF_OPT) return fileSet->SetOptions(ValueOf<koUdfOptW>(attribute));
  // Unlike the other two, the UDF rules are applied to the file set itself and can be refused.
  return ApplyRules(ValueOf<koUdfRules>(attribute), *fileSet);
}

}  // namespace

// Hands each attribute to its setter, once the lock and the presence of a file set have been
// checked. A type that is not listed changes nothing and gives Ok.
ResultCode KoVolume::SetFileSetAttribute(const koAttribute& attribute) {
  KO_TRY(IsLocked());
  if (fileSetMask() == FileSetMask::None) return ReportBadRequest("No file set present in this volume");

  switch (attribute.Type) {
    case KO_ATTR_VOLUME_ID: return ApplyVolumeId(TextOf(ValueOf<koVolumeAttrW>(attribute).VolumeId));
    case KO_ATTR_VOLUME_SET: return ApplyVolumeSet(ValueOf<koVolumeSetAttrW>(attribute));
    case KO_ATTR_VOLUME_TIMES: ApplyVolumeTimes(ValueOf<koVolumeTimes>(attribute)); return ResultCode::Ok;
    case KO_ATTR_FILE_TIMES: ApplyFileTimes(ValueOf<koFileTimes>(attribute)); return ResultCode::Ok;
    case KO_ATTR_ISO9660_RULES:
    case KO_ATTR_ISO9660_OPT: return SetIsoAttribute(isoFileSet(), attribute);
    case KO_ATTR_JOLIET_RULES:
    case KO_ATTR_JOLIET_OPT: return SetJolietAttribute(jolietFileSet(), attribute);
    case KO_ATTR_UDF_RULES:
    case KO_ATTR_UDF_OPT: return SetUdfAttribute(udfFileSet(), attribute);
    default: return ResultCode::Ok;
  }
}

// When one file set refuses the new identifier, those that took it get the old one back. The one that refused it has
// kept its own, and those behind it were not asked.
ResultCode KoVolume::ApplyVolumeId(std::u16string_view id) {
  // Counts the file sets that took the identifier. If ISO 9660 and Joliet take it and UDF refuses,
  // the count is 2. The restoring pass meets them in the same order, gives the first two the old
  // identifier while counting down to 0, and leaves UDF alone. This needs `params_.volumeId` to
  // hold the old identifier still.
  size_t taken = 0;
  const ResultCode result = SetInAll(*this, [&](auto& fileSet) {
    KO_TRY(fileSet.SetVolumeId(id));
    ++taken;
    return ResultCode::Ok;
  });
  if (Failed(result)) {
    RestoreInAll(*this, [&](auto& fileSet) {
      if (taken == 0) return ResultCode::Ok;
      --taken;
      return fileSet.SetVolumeId(params_.volumeId);
    });
  } else {
    WarnOfChangedVolumeId(id);
    VolFsGetVolumeIds();
  }
  return result;
}

// Needs no count, unlike ApplyVolumeId(): after a failure every file set is simply given the old
// values from `params_`. The setter keeps a view of the identifier, not a copy, so it must be used
// up while that text exists.
ResultCode KoVolume::ApplyVolumeSet(const koVolumeSetAttrW& set) {
  const auto setter = [](std::u16string_view id, uint32_t size, uint32_t sequenceNumber) {
    return [=](auto& fileSet) {
      return fileSet.SetVolumeSet(id, static_cast<uint16_t>(size), static_cast<uint16_t>(sequenceNumber));
    };
  };
  const ResultCode result = SetInAll(*this, setter(TextOf(set.VolumeSetId), set.VolumeSetSize, set.VolumeSequenceNo));
  if (Failed(result)) {
    RestoreInAll(*this, setter(params_.setId, params_.setSize, params_.sequenceNumber));
  } else {
    VolFsGetVolumeIds();
  }
  return result;
}

// The ISO 9660 and Joliet file sets take the times themselves, whereas for UDF they go to
// `udfVolume_`, which is used only when there is a UDF file set.
void KoVolume::ApplyVolumeTimes(const koVolumeTimes& times) {
  ApplyTimeStamps(&times);
  for (const FileSetType type : TypesIn(fileSetMask() & FileSetMask::IsoSide)) isoFileSet(type)->SetTimeStamps(&times);
  if (udfFileSet()) udfVolume_->SetTimeStamps(&times);
}

// Divides the work between file sets and UDF volume as ApplyVolumeTimes() does, but leaves the
// volume's own time stamps alone.
void KoVolume::ApplyFileTimes(const koFileTimes& times) {
  for (const FileSetType type : TypesIn(fileSetMask() & FileSetMask::IsoSide)) isoFileSet(type)->SetFileTimes(&times);
  if (udfFileSet()) udfVolume_->SetFileTimes(times);
}

}  // namespace ko
