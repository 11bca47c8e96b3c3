#include "formats/volume_factory.h"

#include "formats/dvd/authored/video_dvd_volume.h"
#include "formats/dvd/prepared/raw_audio_dvd_volume.h"
#include "formats/dvd/prepared/raw_av_dvd_edit_volume.h"
#include "formats/vcd/raw_volume.h"
#include "formats/vcd/video_cd_volume.h"
#include "runtime/report.h"
#include "volume/data_session_volume.h"

namespace ko {
namespace {

constexpr uint32_t kWesternCodePage = 1252;

std::unique_ptr<KoVolume> MakeVolume(uint32_t format) {
  switch (format) {
    case KO_FORMAT_STUB_CD:
    case KO_FORMAT_STUB_DVD: return std::make_unique<KoVolume>();
    case KO_FORMAT_DATA_CD:
    case KO_FORMAT_DATA:
    case KO_FORMAT_DATA_OR_SESSION_CD:
    case KO_FORMAT_DATA_OR_SESSION: return std::make_unique<DataVolume>();
    case KO_FORMAT_TRACKS_CD:
    case KO_FORMAT_TRACKS: return std::make_unique<DataImageVolume>();
    case KO_FORMAT_SESSION_CD:
    case KO_FORMAT_SESSION: return std::make_unique<DataSessionVolume>();
    case KO_FORMAT_VCD_11:
    case KO_FORMAT_VCD_20:
    case KO_FORMAT_VCD_20_RELAXED:
    case KO_FORMAT_SVCD:
    case KO_FORMAT_SVCD_RELAXED: return std::make_unique<VideoCdVolume>();
    case KO_FORMAT_VCD_RAW:
    case KO_FORMAT_SVCD_RAW: return std::make_unique<VideoCdRawVolume>();
    case KO_FORMAT_DVD_VIDEO: return std::make_unique<VideoDvdVolume>();
    case KO_FORMAT_DVD_VIDEO_RAW:
    case KO_FORMAT_HDDVD_VIDEO_RAW: return std::make_unique<RawAvDvdVolume>();
    case KO_FORMAT_DVD_VIDEO_EDIT:
    case KO_FORMAT_HDDVD_VIDEO_EDIT: return std::make_unique<RawAvDvdEditVolume>();
    case KO_FORMAT_DVD_AUDIO_RAW: return std::make_unique<RawAudioDvdVolume>();
    default: return nullptr;
  }
}

}  // namespace

ResultCode CreateVolume(Window window, const koVolOptionsW& options, const HostPath& tmpPath,
                        std::unique_ptr<KoVolume>& volume) {
  volume.reset();
  if (!IsCodePageInstalled(kWesternCodePage)) ReportInternalError("Required code page 1252 not installed");

  std::unique_ptr<KoVolume> made = MakeVolume(options.Format);
  if (!made) return ResultCode::BadParameter;
  KO_TRY(made->SetTmpPath(tmpPath));
  KO_TRY(made->Create(window, options));
  volume = std::move(made);
  return ResultCode::Ok;
}

}  // namespace ko
