// The exported functions that hand a CD's blocks and codes to the host.
#include <kodeon/device.h>

#include "api/arguments.h"
#include "api/dev_call.h"
#include "api/read_session.h"
#include "runtime/report.h"

namespace ko {
namespace {

DevReadAnswer OfferBuffer(const DevReadReport& report, uint32_t& nextSector, const BlockForm& form,
                          const koPlayParam& param, KoPlayCallback callback) {
  // Playing ends with this sector's failure.
  if (Failed(report.status) && param.IgnoreErrors == 0) return DevReadAnswer::Continue;
  const bool withErrors = param.Mode == KO_PLAY_WITH_ERRORS;
  if (report.sectors == 0 || (withErrors && report.sectors > KO_PLAY_MAX_BLOCKS) ||
      (form.userSize != 0 && report.data.size() != size_t{report.sectors} * form.userSize)) {
    ReportInternalError("Bad buffer size in ko_read_play_cb_func()");
    return DevReadAnswer::InternalError;
  }

  uint32_t errors[KO_PLAY_MAX_BLOCKS]{};
  std::ranges::copy(Slice(report.sectorMarks, 0, KO_PLAY_MAX_BLOCKS), errors);
  const Msf time = Msf::FromSector(report.firstSector);
  const koPlayBuffer buffer{.UserData = param.UserData,
                            .UserValue = param.UserValue,
                            .BlockKind = form.kind,
                            .TrackNo = report.track,
                            .IndexNo = report.index,
                            .Block = report.firstSector,
                            .Minute = time.minute,
                            .Second = time.second,
                            .Frame = time.frame,
                            .Blocks = report.sectors,
                            .BlockSize = form.userSize,
                            .pData = report.data.data(),
                            .LastBuffer = report.last,
                            .SubChannelKind = param.Mode,
                            .pSubChannel = withErrors ? errors : nullptr};
  nextSector = KO_PLAY_NEXT_BLOCK;
  return callback(&buffer, &nextSector, report.sectors) == 0 ? DevReadAnswer::Continue : DevReadAnswer::Stop;
}

ResultCode PlayTracks(Window window, DevHandle& handle, KoPlayCallback callback, const koPlayParam* given) {
  if (ResIsBadCodePtr(callback)) return ResultCode::BadPointer;
  KO_TRY(CheckInput(given, "koPlayParam"));
  const koPlayParam param = ZeroExtended(given);
  KO_TRY(ResumeReading(window, handle));
  DevObject& device = handle.device();
  DevCopyDiscInfo disc;
  KO_TRY(GetSourceDisc(window, device, disc));
  if (!IsCd(disc.type)) return ResultCode::UnsupportedMedium;
  CopyTrackTable tracks;
  KO_TRY(GetSourceTracks(window, device, disc, tracks));
  if (param.Mode != KO_PLAY_PLAIN && param.Mode != KO_PLAY_WITH_ERRORS) return ReportBadParameter("koPlayParam::Mode");

  const DevReadTracksParam reading = ReadParamOf(handle);
  DevPlayTracksParam playing = device.InitPlayTracksParam();
  playing.selection = SelectionOf(param.Tracks);
  playing.withPreGap = reading.withPreGap;
  playing.retries = reading.retries;
  playing.withSectorMarks = param.Mode == KO_PLAY_WITH_ERRORS;
  playing.ignoreReadErrors = param.IgnoreErrors != 0;
  if (!playing.selection.all && playing.selection.tracks.none()) return ResultCode::Ok;
  return device.CopyPlayTracks(window, playing, [&](const DevReadReport& report, uint32_t& nextSector) {
    return OfferBuffer(report, nextSector, BlockFormOf(tracks, report.track), param, callback);
  });
}

ResultCode ReadCodes(Window window, DevHandle& handle, uint32_t trackNo, koCatalogIsrcInfo* info) {
  const OutputStruct output(info, {sizeof(*info)});
  KO_TRY(output.Check("koCatalogIsrcInfo"));
  KO_TRY(ResumeReading(window, handle));
  DevUpcIsrcInfo codes;
  const ResultCode result = handle.device().CopyGetUpcIsrcInfo(window, trackNo, codes);
  koCatalogIsrcInfo answer{.Result = Raw(result),
                           .HasCatalog = !codes.catalogNumber.empty(),
                           .HasIsrc = !codes.isrc.empty(),
                           .TrackNo = trackNo};
  CopyText(answer.Catalog, codes.catalogNumber);
  CopyText(answer.Isrc, codes.isrc);
  output.Store(answer);
  return result;
}

}  // namespace
}  // namespace ko

using namespace ko;

KoBool KoDevReadPlayTracks(KoWindow caller, KoResult* result, KoDevHandle* device, KoPlayCallback callback,
                           const koPlayParam* param) {
  return WithDevice(GetApiName(ApiId::DevReadPlayTracks), caller, result, device,
                    [&](Window window, DevHandle& handle) { return PlayTracks(window, handle, callback, param); });
}

KoBool KoDevReadCatalogIsrcInfo(KoWindow caller, KoResult* result, KoDevHandle* device, uint32_t trackNo,
                                koCatalogIsrcInfo* info) {
  return WithDevice(GetApiName(ApiId::DevReadCatalogIsrcInfo), caller, result, device,
                    [&](Window window, DevHandle& handle) { return ReadCodes(window, handle, trackNo, info); });
}
