// The tracks and the CD-Text of a track volume.
#include <kodeon/cdtext.h>
#include <kodeon/volume.h>

#include "api/arguments.h"
#include "api/vol_handle.h"
#include "base/sector.h"
#include "device/detect/track_param.h"
#include "engine/space_record.h"
#include "runtime/report.h"

namespace ko {
namespace {

// The two forms agree up to the copy flags, and again in the description of the source.
void CopyCommonFields(const auto& from, auto& to) {
  constexpr size_t kHeadSize = offsetof(koTrackParamV1, Source);
  static_assert(kHeadSize == offsetof(koTrackParam, CopyProhibited));
  static_assert(sizeof(koTrackParamV1::Source) == offsetof(koAudioSource, SourceFormat));
  std::memcpy(&to, &from, kHeadSize);
  std::memcpy(&to.Source, &from.Source,
              from.TrackMode == KO_TRACK_MODE_AUDIO ? sizeof(koTrackParamV1::Source) : sizeof(koDataSource));
  to.StructLength = sizeof(to);
}

ResultCode ReadTrackParam(const koTrackParam* given, koTrackParam& param) {
  KO_TRY(CheckInput(given, "koTrackParam", {sizeof(koTrackParamV1), sizeof(koTrackParam)}));
  if (given->StructLength == sizeof(koTrackParam)) {
    param = *given;
  } else {
    param = {.CopyProhibited = 1};
    CopyCommonFields(AsForm<koTrackParamV1>(given), param);
    param.Isrc[sizeof(param.Isrc) - 1] = '\0';
  }
  return ResultCode::Ok;
}

void StoreTrackParam(const koTrackParam& param, const OutputStruct& output) {
  if (output.length() == sizeof(koTrackParam)) return output.Store(param);
  // The older form would pass such a file off as plain samples.
  if (param.TrackMode == KO_TRACK_MODE_AUDIO && param.Source.Audio.SourceFormat != KO_SOURCE_PCM) return;
  koTrackParamV1 old{};
  CopyCommonFields(param, old);
  output.Store(old);
}

template <class Char>
KoBool DetermineTrackParam(ApiCall call, const Char* pathText, koTrackParam* given) {
  return call.Run([&] {
    if (ResIsBadStructLenWritePtr(given)) return ResultCode::BadPointer;
    KO_TRY(CheckInput(given, "koTrackParam", {sizeof(koTrackParamV1), sizeof(koTrackParam)}));
    koTrackParam param{.StructLength = sizeof(param), .TrackMode = given->TrackMode};
    const OutputStruct output(given, {given->StructLength});
    output.Store(param);

    HostPath path;
    KO_TRY(ReadHostPath(pathText, path));
    KO_TRY(imgd_determine_track_param(path, param));
    StoreTrackParam(param, output);
    return ResultCode::Ok;
  });
}

template <class Char>
KoBool AddTrack(ApiCall call, KoVolHandle* volume, uint32_t track, const Char* pathText, const koTrackParam* given) {
  return WithVolume(call, volume, [&](KoVolAPI& api) {
    koTrackParam param;
    HostPath path;
    KO_TRY(ReadTrackParam(given, param));
    KO_TRY(ReadHostPath(pathText, path));
    return api.AddTrack(call.window(), track, path, param);
  });
}

koCdTextTime TimeOfSector(uint32_t sector) {
  const Msf time = Msf::FromSector(sector);
  return {time.minute, time.second, time.frame};
}

ResultCode GetCdTextToc(std::span<const SpaceRecord::Track> tracks, koCdTextToc1* toc) {
  if (tracks.empty()) return ResultCode::NoTrack;
  for (const SpaceRecord::Track& track : tracks) {
    if (track.session != 1 || !IsAudio(track.mode) || track.number > KO_MAX_TRACK) return ResultCode::UnsupportedMedium;
  }
  if (toc == nullptr) return ResultCode::Ok;
  toc->Toc.FirstTrack = static_cast<uint8_t>(tracks.front().number);
  toc->Toc.LastTrack = static_cast<uint8_t>(tracks.back().number);
  toc->Toc.LeadOut = TimeOfSector(tracks.back().start + tracks.back().length);
  for (const SpaceRecord::Track& track : tracks) toc->TrackTimes[track.number] = TimeOfSector(track.start);
  return ResultCode::Ok;
}

}  // namespace
}  // namespace ko

using namespace ko;

extern "C" {

KoBool KoVolDetermineTrackParam(KoWindow window, KoResult* result, const char* path, koTrackParam* param) {
  return DetermineTrackParam({GetApiName(ApiId::VolDetermineTrackParam), window, result}, path, param);
}

KoBool KoVolDetermineTrackParamW(KoWindow window, KoResult* result, const KoChar16* path, koTrackParam* param) {
  return DetermineTrackParam({GetApiNameW(ApiId::VolDetermineTrackParam), window, result}, path, param);
}

KoBool KoVolAddTrack(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t trackNo, const char* path,
                     const koTrackParam* param) {
  return AddTrack({GetApiName(ApiId::VolAddTrack), window, result}, volume, trackNo, path, param);
}

KoBool KoVolAddTrackW(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t trackNo, const KoChar16* path,
                      const koTrackParam* param) {
  return AddTrack({GetApiNameW(ApiId::VolAddTrack), window, result}, volume, trackNo, path, param);
}

KoBool KoVolAddCdTextFromPacks(KoWindow window, KoResult* result, KoVolHandle* volume, const koCdTextPacks* packs) {
  ApiCall call(GetApiName(ApiId::VolAddCdTextFromPacks), window, result);
  return WithVolume(call, volume, [&](KoVolAPI& api) -> ResultCode {
    KO_TRY(CheckInput(packs, "koCdTextPacks"));
    if (packs->nData > sizeof(packs->Data)) return ReportBadParameter("koCdTextPacks::nData");
    return api.AddCdTextFromPacks(call.window(), *packs);
  });
}

KoBool KoVolGetCdTextToc1(KoWindow window, KoResult* result, KoVolHandle* volume, koCdTextToc1* toc) {
  ApiCall call(GetApiName(ApiId::VolGetCdTextToc1), window, result);
  return WithVolume(call, volume, [&](KoVolAPI& api) {
    if (toc != nullptr) KO_TRY(CheckWritable(toc, sizeof(*toc)));
    SpaceRecord space{.wantTracks = true};
    KO_TRY(api.volume().GetSpaceAndTimeInfo(call.window(), space));
    return GetCdTextToc(space.tracks, toc);
  });
}

}  // extern "C"
