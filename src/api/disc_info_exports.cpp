// The exported functions that describe an open device and the disc in it.
#include <kodeon/device.h>

#include "api/arguments.h"
#include "api/dev_call.h"
#include "api/disc_queries.h"
#include "runtime/report.h"

namespace ko {
namespace {

using enum MediumType;

// ---- The device

uint32_t AbilitiesOfRecorder(const DevMediumInfo& info) {
  uint32_t bits = 0;
  if (Has(info.driveFlags, DriveFlags::Simulation)) bits |= KO_CAN_SIMULATE;
  if (Has(info.driveFlags, DriveFlags::SpeedSettable)) bits |= KO_CAN_WRITE;
  if (Has(info.features, RecorderFeatures::UnderrunFree)) bits |= KO_CAN_PREVENT_UNDERRUNS;
  if (Has(info.features, RecorderFeatures::CdText)) bits |= KO_CAN_WRITE_CD_TEXT;
  if (Has(info.features, RecorderFeatures::QuickGrow)) bits |= KO_CAN_QUICK_FORMAT;
  if (Has(info.capabilities, MediumCapabilities::SpareAreas)) bits |= KO_CAN_MANAGE_DEFECTS;
  return bits;
}

// `records` is a set of KO_RECORDS_...
uint32_t WaysToPrepareMedium(const DevObject& device, uint32_t records) {
  constexpr uint32_t kEraseAndFormat = KO_CAN_ERASE | KO_CAN_FORMAT;
  const auto with = [&](uint32_t needed, uint32_t bits) { return (records & needed) != 0 ? bits : 0; };
  const DevMediumInfo& info = device.info();
  const bool blank = info.state == DiscState::Blank;
  const bool spareAreasAsked = device.formatDisc() && device.spareAreas();

  switch (info.type) {
    case CdRw: return with(KO_RECORDS_CD_RW, KO_CAN_ERASE);
    case DvdRw:
    case DvdRwOverwrite:
      return with(KO_RECORDS_DVD_RW, KO_CAN_ERASE) | with(KO_RECORDS_DVD_RW_OVERWRITE, kEraseAndFormat);
    case DvdPlusRw: return with(KO_RECORDS_DVD_PLUS_RW, kEraseAndFormat);
    case DvdRam: return with(KO_RECORDS_DVD_RAM, kEraseAndFormat);
    case Mo2048: return with(KO_RECORDS_MO, kEraseAndFormat);
    case BdR:
      if (!blank || Has(info.capabilities, MediumCapabilities::SpareAreas)) return 0;
      return with(KO_RECORDS_BD_R, KO_CAN_FORMAT | KO_CAN_QUICK_FORMAT | (spareAreasAsked ? KO_CAN_MANAGE_DEFECTS : 0));
    case BdRe: {
      const bool getsSpareAreas = blank && (!device.formatDisc() || spareAreasAsked);
      return with(KO_RECORDS_BD_RE, kEraseAndFormat | (getsSpareAreas ? KO_CAN_MANAGE_DEFECTS : 0));
    }
    default: return 0;
  }
}

ResultCode QueryDevInfo(Window window, DevObject& device, koDevInfo& info) {
  KO_TRY(RefreshMedium(window, device));
  info = DescribeDevice(device.desc());
  info.Capabilities |= AbilitiesOfRecorder(device.info()) | WaysToPrepareMedium(device, info.Capabilities);
  return ResultCode::Ok;
}

// ---- The disc

bool IsCopyProtected(Window window, DevObject& device) {
  if (Has(device.info().capabilities, MediumCapabilities::Protected)) return true;
  if (!IsDvd(device.info().type)) return false;

  struct {
    uint8_t protectionSystem;
    uint8_t regions;
    uint8_t reserved[2];
  } copyright{};
  const MutedMessages muted;
  return !Failed(device.GetDmdi(window, DiscItem::Copyright, AsMutableBytes(copyright), 0, 0)) &&
         copyright.protectionSystem != 0;
}

koTrackInfoV1 WithoutState(const koTrackInfo& track) {
  return {sizeof(koTrackInfoV1), track.TrackMode, track.Control,    track.SessionNo, track.Minute,
          track.Second,          track.Frame,     track.StartBlock, track.Blocks};
}

}  // namespace
}  // namespace ko

using namespace ko;

KoBool KoDevGetDevInfo(KoWindow caller, KoResult* result, KoDevHandle* device, koDevInfo* info) {
  return WithDevice(GetApiName(ApiId::DevGetDevInfo), caller, result, device, [&](Window window, DevHandle& handle) {
    const OutputStruct output(info, {sizeof(*info)});
    KO_TRY(output.Check("koDevInfo"));
    koDevInfo answer;
    KO_TRY(QueryDevInfo(window, handle.device(), answer));
    output.Store(answer);
    return ResultCode::Ok;
  });
}

KoBool KoDevGetDevInfoW(KoWindow caller, KoResult* result, KoDevHandle* device, koDevInfoW* info) {
  return WithDevice(GetApiNameW(ApiId::DevGetDevInfo), caller, result, device, [&](Window window, DevHandle& handle) {
    const OutputStruct output(info, {sizeof(*info)});
    KO_TRY(output.Check("koDevInfoW"));
    koDevInfo answer;
    KO_TRY(QueryDevInfo(window, handle.device(), answer));
    output.Store(Widen(answer));
    return ResultCode::Ok;
  });
}

KoBool KoDevGetDiscInfo(KoWindow caller, KoResult* result, KoDevHandle* device, koDiscInfo* info) {
  return WithDevice(GetApiName(ApiId::DevGetDiscInfo), caller, result, device, [&](Window window, DevHandle& handle) {
    const OutputStruct output(info,
                              {sizeof(*info), KO_DISC_INFO_V1_LENGTH, KO_DISC_INFO_V2_LENGTH, KO_DISC_INFO_V3_LENGTH});
    KO_TRY(output.Check("koDiscInfo"));
    koDiscInfo disc;
    KO_TRY(QueryDiscInfo(window, handle.device(), disc));
    if (output.length() >= KO_DISC_INFO_V3_LENGTH) disc.ProtectionFlag = IsCopyProtected(window, handle.device());
    output.Store(disc);
    return ResultCode::Ok;
  });
}

KoBool KoDevGetTrackInfo(KoWindow caller, KoResult* result, KoDevHandle* device, uint32_t trackNo, koTrackInfo* info) {
  const auto work = [&](Window window, DevHandle& handle) -> ResultCode {
    const OutputStruct output(info, {sizeof(koTrackInfo), sizeof(koTrackInfoV1)});
    KO_TRY(output.Check("koTrackInfo"));
    KO_TRY(RefreshMedium(window, handle.device()));
    if (!handle.device().info().HasTrack(trackNo)) return ReportBadParameter("TrackNo");

    const koTrackInfo track = DescribeTrack(handle.device().medium(), trackNo);
    if (output.length() == sizeof(koTrackInfoV1)) {
      output.Store(WithoutState(track));
    } else {
      output.Store(track);
    }
    return ResultCode::Ok;
  };
  return WithDevice(GetApiName(ApiId::DevGetTrackInfo), caller, result, device, work);
}

KoBool KoDevGetDefectsInfo(KoWindow caller, KoResult* result, KoDevHandle* device, koDefectsInfo* info) {
  return WithDevice(GetApiName(ApiId::DevGetDefectsInfo), caller, result, device,
                    [&](Window window, DevHandle& handle) {
                      const OutputStruct output(info, {sizeof(*info)});
                      KO_TRY(output.Check("koDefectsInfo"));
                      DevDefectsInfo defects;
                      KO_TRY(FsMapError(handle.device().IncReadDefects(window, defects)));
                      output.Store(koDefectsInfo{.MaxDefects = UINT32_MAX,
                                                 .Defects = defects.primary + defects.secondary,
                                                 .PrimaryDefects = defects.primary,
                                                 .GrownDefects = defects.secondary});
                      return ResultCode::Ok;
                    });
}
