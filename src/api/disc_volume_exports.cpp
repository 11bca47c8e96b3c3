// The exported functions that read the identifiers of the volume in a disc's last session.
#include <kodeon/device.h>

#include "api/arguments.h"
#include "api/dev_call.h"
#include "filesys/iso/identifiers.h"
#include "filesys/iso/iso_import.h"
#include "filesys/udf/udf_import.h"

namespace ko {
namespace {

uint32_t StartOfLastSession(const DevMedium& medium) {
  uint8_t number = medium.info.lastTrack;
  while (medium.info.HasTrack(number - 1) && medium.tracks[number - 1].session == medium.lastTrack().session) --number;
  return medium.tracks[number].start;
}

ResultCode ReadUdfIdentifiers(Window window, const SessionSource& session, koVolumeInfoW& info) {
  UdfVolumeImport volume(session);
  KO_TRY(volume.Create(window));
  const UdfImportedDescriptors& descriptors = *volume.descriptors();
  info.VolumeSetSize = descriptors.primary.maximumVolumeSequenceNumber;
  info.VolumeSequenceNo = descriptors.primary.volumeSequenceNumber;
  CopyText(info.VolumeSetId, descriptors.primary.volumeSetId.GetText());
  CopyText(info.VolumeId, descriptors.fileSet.fileSetId.GetText());
  return ResultCode::Ok;
}

ResultCode ReadIsoIdentifiers(Window window, const SessionSource& session, FileSetType type, koVolumeInfoW& info) {
  IsoVolumeImport volume(session);
  KO_TRY(volume.Create(window, type));
  const IsoDescriptorRecord& descriptor = *volume.descriptor();
  info.VolumeSetSize = descriptor.volumeSetSize;
  info.VolumeSequenceNo = descriptor.volumeSequenceNumber;
  CopyText(info.VolumeSetId, IsoDecodeField(type, descriptor.volumeSetId));
  CopyText(info.VolumeId, IsoDecodeField(type, descriptor.volumeId));
  return ResultCode::Ok;
}

ResultCode QueryVolumeInfo(Window window, DevObject& device, koVolumeInfoW& info) {
  KO_TRY(RefreshMedium(window, device));
  const DiscFileSystems found = device.info().fileSystems;
  info = {.StructLength = sizeof(info), .FileSystems = Raw(found)};
  const SessionSource session(window, device, StartOfLastSession(device.medium()));
  if (Has(found, DiscFileSystems::Udf)) return ReadUdfIdentifiers(window, session, info);
  if (Has(found, DiscFileSystems::Joliet)) return ReadIsoIdentifiers(window, session, FileSetType::Joliet, info);
  if (Has(found, DiscFileSystems::Iso9660)) return ReadIsoIdentifiers(window, session, FileSetType::Iso9660, info);
  return ResultCode::UnsupportedMedium;
}

template <class Info>
ResultCode GetVolumeInfo(Window window, DevObject& device, Info* answer, std::string_view name) {
  const OutputStruct output(answer, {sizeof(Info)});
  KO_TRY(output.Check(name));
  if (!answer) return ResultCode::Ok;

  koVolumeInfoW found;
  KO_TRY(QueryVolumeInfo(window, device, found));
  Info info{.VolumeSetSize = found.VolumeSetSize,
            .VolumeSequenceNo = found.VolumeSequenceNo,
            .FileSystems = found.FileSystems};
  CopyText(info.VolumeSetId, TextOf(found.VolumeSetId));
  CopyText(info.VolumeId, TextOf(found.VolumeId));
  output.Store(info);
  return ResultCode::Ok;
}

}  // namespace
}  // namespace ko

using namespace ko;

KoBool KoDevGetVolumeInfo(KoWindow caller, KoResult* result, KoDevHandle* device, koVolumeInfo* info) {
  return WithDevice(GetApiName(ApiId::DevGetVolumeInfo), caller, result, device, [&](Window window, DevHandle& handle) {
    return GetVolumeInfo(window, handle.device(), info, "koVolumeInfo");
  });
}

KoBool KoDevGetVolumeInfoW(KoWindow caller, KoResult* result, KoDevHandle* device, koVolumeInfoW* info) {
  return WithDevice(
      GetApiNameW(ApiId::DevGetVolumeInfo), caller, result, device,
      [&](Window window, DevHandle& handle) { return GetVolumeInfo(window, handle.device(), info, "koVolumeInfoW"); });
}
