// Who lays a session out: the device, or the device object itself for incremental writing.
#include "device/dev_object.h"
#include "device/session_layout.h"
#include "runtime/report.h"

namespace ko {
namespace {

using enum MediumType;

// The sectors lost to linking behind an incremental track: two on a CD, one ECC block on these DVD
// types, none elsewhere.
uint32_t TrackRunOut(MediumType type) {
  if (IsCd(type)) return kCdRunOut;
  return IsOneOf(type, DvdR, DvdRw, DvdPlusR, DvdPlusRDl, DvdRDl) ? kDvdEccBlock : 0;
}

uint32_t InEccBlocks(const DevMediumInfo& info, uint32_t length) {
  const uint32_t eccBlock = info.type == Mo512 ? kBdEccBlock : BlockingFactorOf(info);
  // Rounded in 64 bits, because a length near the 32-bit limit would wrap to a tiny one. With
  // blocks of 32, 0xFFFFFFFF becomes 0x100000000 and saturates to 0xFFFFFFFF.
  return Saturate<uint32_t>(RoundUp(uint64_t{length}, eccBlock));
}

DevSessionTrack IncrementalTrack(uint8_t number, uint32_t start, uint32_t length) {
  DevSessionTrack track;
  track.mode = SectorMode::Block2048;
  track.flags = SessionTrackFlags::Incremental;
  track.number = number;
  track.start = start;
  track.length = length;
  return track;
}

// Fits two tracks to the medium: the reserved one, whose length is fixed by where the invisible
// track starts, and the invisible one, which gets the requested length in whole blocks.
// ApplyLayout has checked that the request holds two tracks.
DevStatus LayOutReservedTrack(const DevMedium& medium, const DevSessionParam& request, DevSessionParam& session) {
  const DevMediumInfo& info = medium.info;
  const DevTrackEntry& reserved = medium.tracks[info.lastTrack - 1];
  const DevTrackEntry& invisible = medium.lastTrack();
  const uint32_t preGap = IsCd(info.type) ? kPreGapSectors : 0;
  // Start to start, so it includes the run-out of the first track and the pre-gap of the second.
  // On a CD with a pre-gap of 150 sectors, a distance of 10,000 leaves 10,000 - 2 - 150 = 9,848
  // for the reserved track.
  const uint32_t distance = Remainder(invisible.start, reserved.start);

  session.tracks = {
      IncrementalTrack(reserved.number, reserved.start, Remainder(distance, TrackRunOut(info.type) + preGap)),
      IncrementalTrack(invisible.number, invisible.start, InEccBlocks(info, request.tracks[1].length))};
  for (DevSessionTrack& track : session.tracks) {
    track.preGap = preGap;
    if (IsCd(info.type)) track.mode = SectorMode::Mode1;
  }
  session.size = SaturatingSum(distance, session.tracks[1].length);
  return session.tracks[0].length < request.tracks[0].length ? DevStatus::NoSpace : DevStatus::Ok;
}

DevSessionTrack TestTrack(SectorMode mode) {
  constexpr uint32_t kBlockTrackLength = 16'384;
  DevSessionTrack track;
  track.mode = mode;
  track.length = IsBlockMode(mode) ? kBlockTrackLength : kCdMinTrackLength;
  if (!IsBlockMode(mode)) {
    track.preGap = kPreGapSectors;
    track.runOut = kCdRunOut;
  }
  return track;
}

// Lays out a short session and, for each track in turn, seeks to its end and closes it, without
// handing over any data itself. CheckCompatibility calls it between BeginWriteMode and
// EndWriteMode.
DevStatus RecordTestSession(DevObject& device, Window window, const TestSession& test) {
  constexpr size_t kAudioTracks = 3;
  DevSessionParam session;
  if (device.options().sessionAtOnce) session.recordingMode = RecordingMode::SessionAtOnce;
  if (test.xa) session.closeType = CloseType::Session;
  if (test.dataTrack) {
    const SectorMode cdMode = test.xa ? SectorMode::Xa : SectorMode::Mode1;
    session.tracks.push_back(TestTrack(IsRecordableCd(device.info().type) ? cdMode : SectorMode::Block2048));
  }
  if (test.audioTracks) session.tracks.insert(session.tracks.end(), kAudioTracks, TestTrack(SectorMode::Audio));
  if (session.tracks.empty()) return DevStatus::Ok;

  KO_TRY(device.WrSetSession(window, session));
  for (size_t track = 0; track < session.tracks.size(); ++track) {
    KO_TRY(device.SeekEnd(window));
    KO_TRY(device.CloseTrack(window));
  }
  return DevStatus::Ok;
}

}  // namespace

// Leaves one empty track, which ApplyLayout fills in for the layouts of a single track. That count
// also tells WrGetSession that no reserved-track layout, which has two, has been set.
void DevObject::ResetOwnSession() {
  ownSession_ = {};
  ownSession_.firstTrack = 1;
  ownSession_.tracks = {IncrementalTrack(1, 0, 0)};
}

// The order of the tests decides: a single track for the whole disc goes before the reserved
// track, and a DVD-RW counts as one overwritable piece only if neither applies and it is to be
// formatted.
DevObject::Layout DevObject::ChooseLayout(size_t tracks) const {
  const MediumType type = info().type;
  if (HasOneTrackOnly(type) || type == Mo512) return Layout::WholeMedium;
  if (!IsSequential(type)) return Layout::ByDevice;
  if (wholeDiscTrack_ && tracks == 1) return Layout::WholeDisc;
  if (medium().OffersReservedTrack()) return Layout::ReservedTrack;
  return type == DvdRw && formatDisc_ ? Layout::WholeMedium : Layout::ByDevice;
}

DevStatus DevObject::ApplyLayout(Window window, Layout layout, DevSessionParam& session) {
  write_.direct = false;
  write_.incrementalLayout = layout != Layout::ByDevice;
  if (layout == Layout::ByDevice) {
    // WrGetSession chooses the layout again from this count. With three requested tracks and
    // wholeDiscTrack_ set, a leftover single track would turn ByDevice into WholeDisc there.
    ownSession_.tracks.clear();
    session.closeType = EffectiveCloseType(session.closeType);
    return SetSession(window, session);
  }

  if (session.tracks.size() != (layout == Layout::ReservedTrack ? 2U : 1U)) {
    ReportInternalError("Illegal recording parameters in PhysDev::WrSetSession()");
    return DevStatus::BadParameter;
  }
  ownSession_.closeType = session.closeType;
  if (layout == Layout::ReservedTrack) return LayOutReservedTrack(medium(), session, ownSession_);

  // A whole-disc track ignores the requested length and takes the usable capacity; otherwise the
  // request is rounded up, so 1,000 sectors become 1,024 with blocks of 32.
  ownSession_.size = ownSession_.tracks[0].length =
      layout == Layout::WholeDisc ? GetUsableCapacity(window) : InEccBlocks(info(), session.tracks[0].length);
  return DevStatus::Ok;
}

DevStatus DevObject::WrSetSession(Window window, DevSessionParam& session) {
  KO_TRY(Open(window));
  // A new layout would replace the one that the recording under way relies on.
  if (write_.begun || write_.incTrackOpen || write_.incUnderWay) return DevStatus::Busy;
  ResetOwnSession();
  KO_TRY(ApplyLayout(window, ChooseLayout(session.tracks.size()), session));
  return WrGetSession(window, session);
}

DevStatus DevObject::WrGetSession(Window window, DevSessionParam& session) {
  KO_TRY(Open(window));
  const Layout layout = ChooseLayout(ownSession_.tracks.size());
  if (layout == Layout::ByDevice) {
    KO_TRY(GetSession(window, session));
    // The usable capacity can be smaller than the room the device reports, as a format still to
    // come may take part of the medium.
    if (info().state == DiscState::Blank) session.room = std::min(session.room, GetUsableCapacity(window));
    return DevStatus::Ok;
  }

  session = ownSession_;
  if (layout != Layout::ReservedTrack) {
    session.room = GetUsableCapacity(window);
    return DevStatus::Ok;
  }

  const uint32_t start = medium().tracks[info().lastTrack - 1].start;
  // The room runs from the start of the reserved track to the end of the last one, less one
  // run-out.
  session.room = Remainder(Remainder(medium().lastTrack().end(), start), TrackRunOut(info().type));
  if (session.tracks.size() == 1) session.tracks.clear();  // no layout has been set yet
  if (info().simulating) {
    ReportBadRequest("Incremental recording cannot be simulated");
    return DevStatus::BadParameter;
  }
  return DevStatus::Ok;
}

DevStatus DevObject::CheckCompatibility(Window window, const TestSession& tracks) {
  KO_TRY(Open(window));
  if (write_.begun || write_.incTrackOpen) return DevStatus::Busy;
  KO_TRY(BeginWriteMode(window));
  const DevStatus recorded = RecordTestSession(*this, window, tracks);
  // Write mode is ended even if the test recording failed, and the recording's own failure takes
  // precedence.
  const DevStatus ended = EndWriteMode(window);
  // Set after a failure as well, since some tracks may have been recorded by then.
  stale_ = true;
  return FirstFailure(recorded, ended);
}

}  // namespace ko
