/*
 * Manages the options and the open state of a device for reading, and supplies the track tables
 * that readers work with. KoDevBeginReadTracks stores the options in the handle, opens the device
 * and counts a session; readers then go through ResumeReading, and KoDevEndReadTracks closes the
 * device and counts back. GetSourceDisc must succeed before GetSourceTracks, which takes its track
 * range from the result.
 */
#include "api/read_session.h"

#include "api/arguments.h"
#include "api/dev_call.h"

namespace ko {
namespace {

uint8_t OrDeviceDefault(uint8_t setting) { return setting != 0 ? setting : DevReadTracksParam::kDeviceDefault; }

ResultCode TakeReadOptions(Window window, DevHandle& handle, const koReadOptions* given) {
  KO_TRY(CheckInput(given, "koReadOptions", {sizeof(*given), KO_READ_OPTIONS_V1_LENGTH}));
  // A structure of the shorter accepted length is extended with zeros, so its missing fields read
  // as unset.
  const DevCopyOptions before = CopyOptionsOf(std::exchange(handle.readOptions, ZeroExtended(given)));
  const DevCopyOptions now = CopyOptionsOf(handle.readOptions);
  // Closing lets the next CopyOpenDev start with the new options. readCdText needs no test of its
  // own, as it follows Option1 just like readSubChannel.
  const bool changed = before.readSubChannel != now.readSubChannel || before.hostOptions != now.hostOptions;
  return changed ? handle.device().CopyCloseDev(window) : ResultCode::Ok;
}

}  // namespace

DevCopyOptions CopyOptionsOf(const koReadOptions& options) {
  return {.readSubChannel = options.Option1 != 0,
          .readCdText = options.Option1 != 0,
          .hostOptions = {options.Option4, options.Option5, options.Option6}};
}

ResultCode ResumeReading(Window window, DevHandle& handle) {
  if (handle.readSessions == 0) return ResultCode::BadRequest;
  // One KoDevEndReadTracks closes the device even while other sessions are counted, so it is
  // opened again here and gets the stored options.
  KO_TRY(handle.device().CopyOpenDev(window, nullptr));
  return handle.device().CopyChangeOptions(window, CopyOptionsOf(handle.readOptions));
}

DevReadTracksParam ReadParamOf(const DevHandle& handle) {
  const koReadOptions& options = handle.readOptions;
  DevReadTracksParam param = handle.device().InitReadTracksParam();
  param.readSubChannel = options.Option1 != 0;
  param.withPreGap = options.Option2 != 0;
  param.retries = OrDeviceDefault(options.OptionByte1);
  param.speed = OrDeviceDefault(options.OptionByte2);
  return param;
}

TrackSelection SelectionOf(std::span<const uint32_t, KO_MAX_TRACK + 1> words) {
  TrackSelection selection{.all = words[KO_ALL_TRACKS] != 0};
  // Word n belongs to track n, so the loop begins at 1 and the span has one word more than there
  // are tracks.
  for (size_t number = 1; number < words.size(); ++number) selection.tracks[number] = words[number] != 0;
  return selection;
}

ResultCode GetSourceDisc(Window window, DevObject& device, DevCopyDiscInfo& disc) {
  KO_TRY(device.CopyGetDiscInfo(window, disc));
  if (disc.lastTrack == 0) return ResultCode::Blank;
  return disc.lastTrack > KO_MAX_TRACK ? ResultCode::UnsupportedMedium : ResultCode::Ok;
}

ResultCode GetSourceTracks(Window window, DevObject& device, const DevCopyDiscInfo& disc, CopyTrackTable& tracks) {
  // Indexed by track number: for tracks 3 to 5 the table has six entries, and 0 to 2 keep their
  // defaults.
  tracks.assign(disc.lastTrack + 1, {});
  for (uint32_t number = disc.firstTrack; number <= disc.lastTrack; ++number) {
    KO_TRY(device.CopyGetTrackInfo(window, number, tracks[number]));
  }
  return ResultCode::Ok;
}

BlockForm BlockFormOf(const CopyTrackTable& tracks, uint32_t number) {
  if (number >= tracks.size()) return {};
  switch (tracks[number].mode) {
    case CopyTrackMode::Audio: return {KO_TRACK_MODE_AUDIO, kRawSectorSize, kRawSectorSize};
    case CopyTrackMode::Mode1: return {KO_TRACK_MODE_MODE1, kDataSectorSize, kRawSectorSize};
    case CopyTrackMode::Mode2: return {KO_TRACK_MODE_MODE2, kMode2SectorSize, kRawSectorSize};
    case CopyTrackMode::Block512: return {KO_TRACK_MODE_BLOCK_512, 512, 512};
    case CopyTrackMode::Block1024: return {KO_TRACK_MODE_BLOCK_1024, 1024, 1024};
    case CopyTrackMode::Block2048: return {KO_TRACK_MODE_BLOCK_2048, 2048, 2048};
    case CopyTrackMode::Block4096: return {KO_TRACK_MODE_BLOCK_4096, 4096, 4096};
    case CopyTrackMode::Block8192: return {KO_TRACK_MODE_BLOCK_8192, 8192, 8192};
  }
  return {};
}

}  // namespace ko

using namespace ko;

KoBool KoDevBeginReadTracks(KoWindow caller, KoResult* result, KoDevHandle* device, const koReadOptions* options) {
  const auto work = [&](Window window, DevHandle& handle) {
    if (options) KO_TRY(TakeReadOptions(window, handle, options));
    const DevCopyOptions copyOptions = CopyOptionsOf(handle.readOptions);
    KO_TRY(handle.device().CopyOpenDev(window, &copyOptions));
    // Counted only once the device is open, so a failed begin needs no matching end.
    ++handle.readSessions;
    return ResultCode::Ok;
  };
  return WithDevice(GetApiName(ApiId::DevBeginReadTracks), caller, result, device, work);
}

KoBool KoDevEndReadTracks(KoWindow caller, KoResult* result, KoDevHandle* device) {
  return WithDevice(GetApiName(ApiId::DevEndReadTracks), caller, result, device, [&](Window window, DevHandle& handle) {
    KO_TRY(handle.device().CopyCloseDev(window));
    // A surplus end still closes the device and succeeds, but doesn't wrap the count below zero.
    if (handle.readSessions != 0) --handle.readSessions;
    return ResultCode::Ok;
  });
}
