/*
 * Settles the gaps and lengths of the tracks about to be written to a CD, then the session's
 * format and addresses. LayOutCdSession walks the tracks in order and hands TrackGaps the mode of
 * the track before, on which most gap rules depend. TrackGaps edits the caller's track in place
 * and notes in its `changes` where the request was not met as given. Addresses come last, because
 * they add up the settled lengths.
 */
#include "device/cd_layout.h"

#include <algorithm>
#include <utility>

namespace ko {
namespace {

// ECMA-130 20.2: where the mode changes, a gap has two parts; the first is still in the old mode.
constexpr uint32_t kModeChangeGap = kFramesPerSecond;
constexpr uint32_t kLongestGap = 3 * kFramesPerSecond;

// `previous` is the mode of the track before, None for the first of its session.
class TrackGaps {
 public:
  TrackGaps(const DevMediumInfo& info, DevSessionTrack& track, SectorMode previous)
      : info_(info), track_(track), previous_(previous) {}

  // Audio has its two gaps joined here and may have them split again below; other tracks get a
  // fixed pre-gap. The run-out is taken before SettleLength, which may move what is left of the
  // post-gap into the track. The written flag is settled before the steps that consult it.
  void SettleTrackAtOnce(bool firstOfRequest) {
    if (IsAudio(track_.mode)) {
      MergeGaps();
    } else {
      Change(track_.preGap, kPreGapSectors, LayoutChanges::PreGap);
      if (KindChanges()) Change(track_.gapBefore, 0, LayoutChanges::GapBefore);
    }
    TakeRunOutFromPostGap();
    KeepWrittenPreGapWith(RecorderFeatures::PreGapPerTrack);
    SettleLength();

    const bool choosesGaps = Has(info_.driveFlags, DriveFlags::TrackAtOnceGaps);
    if (choosesGaps && IsAudio(track_.mode)) SettleAudioPreGap();
    if (AudioModeChanges() && firstOfRequest && choosesGaps) {
      RaisePreGap(kPreGapSectors);
    } else if (AudioModeChanges()) {
      SplitGap(kModeChangeGap);
    }
    SettlePostGap();
  }

  // The run-out is given up first, so that its sectors count towards the least track length and
  // the post-gap rules.
  void SettleSessionAtOnce() {
    KeepWrittenPreGapWith(RecorderFeatures::PreGapAtOnce);
    GiveUpRunOut();
    SettleLength();
    if (IsAudio(track_.mode)) {
      SettleAudioPreGap();
    } else {
      SettleDataPreGap();
    }
    if (AudioModeChanges()) SplitGap(kModeChangeGap);
    SettlePostGap();
  }

 private:
  bool IsFirst() const { return previous_ == SectorMode::None; }
  bool KindChanges() const { return SectorModeKind(previous_) != SectorModeKind(track_.mode); }
  bool AudioModeChanges() const { return IsAudio(previous_) && IsAudio(track_.mode) && previous_ != track_.mode; }
  bool PreGapIsWritten() const { return Has(track_.flags, SessionTrackFlags::PreGapWritten); }

  // Marks a change only if the value differs, so raising a field that is already long enough
  // leaves no trace.
  void Change(uint32_t& field, uint32_t value, LayoutChanges change) {
    if (std::exchange(field, value) != value) track_.changes |= change;
  }

  void RaisePreGap(uint32_t least) { Change(track_.preGap, std::max(track_.preGap, least), LayoutChanges::PreGap); }

  void MergeGaps() { MoveSectors(track_.gapBefore, track_.preGap, track_.gapBefore); }

  // `count` must not exceed `from`. It is passed by value, so a caller can name `from` itself to
  // move everything. Nothing is marked as changed.
  static void MoveSectors(uint32_t& from, uint32_t& to, uint32_t count) {
    from -= count;
    to = SaturatingSum(to, count);
  }

  void KeepWrittenPreGapWith(RecorderFeatures feature) {
    if (!Has(info_.features, feature)) track_.flags &= ~SessionTrackFlags::PreGapWritten;
  }

  // Sets the run-out to exactly kCdRunOut, paid for by the post-gap. The change is marked when
  // both together were too short and sectors had to be added.
  void TakeRunOutFromPostGap() {
    const uint32_t available = SaturatingSum(track_.postGap, track_.runOut);
    if (available < kCdRunOut) track_.changes |= LayoutChanges::RunOut;
    track_.postGap = Remainder(available, kCdRunOut);
    track_.runOut = kCdRunOut;
  }

  // The sectors join the post-gap if there is one, which is not marked; otherwise they lengthen
  // the track, which is.
  void GiveUpRunOut() {
    const uint32_t runOut = std::exchange(track_.runOut, 0);
    if (track_.postGap != 0) {
      track_.postGap = SaturatingSum(track_.postGap, runOut);
    } else {
      Change(track_.length, SaturatingSum(track_.length, runOut), LayoutChanges::RunOut);
    }
  }

  void SettleLength() {
    if (!Has(info_.driveFlags, DriveFlags::PostGap) || Has(track_.flags, SessionTrackFlags::Incremental)) {
      MoveSectors(track_.postGap, track_.length, track_.postGap);
    }
    // Track and post-gap together must reach the least length, so a post-gap that stays lowers
    // what the track itself needs.
    Change(track_.length, std::max(track_.length, Remainder(kCdMinTrackLength, track_.postGap)), LayoutChanges::Length);
  }

  void SettleAudioPreGap() {
    if (KindChanges()) RaisePreGap(kPreGapSectors);
    // The upper limit spares a pre-gap whose contents the caller sends, since cutting it would no
    // longer match that data.
    if (IsFirst() && !PreGapIsWritten()) {
      Change(track_.preGap, std::min(track_.preGap, kLongestGap), LayoutChanges::PreGap);
    }
  }

  void SettleDataPreGap() {
    if (IsFirst()) {
      Change(track_.gapBefore, 0, LayoutChanges::GapBefore);
      Change(track_.preGap, kPreGapSectors, LayoutChanges::PreGap);
    } else if (KindChanges()) {
      SplitGap(kPreGapSectors);
    } else {
      MergeGaps();
    }
  }

  // Gives both parts of the gap their least lengths, out of what the other can spare if possible. A pre-gap whose
  // contents the caller is going to send can spare nothing.
  void SplitGap(uint32_t leastPreGap) {
    uint32_t& before = track_.gapBefore;
    uint32_t& preGap = track_.preGap;
    // With 0 before and a pre-gap of 150, a least pre-gap of 75 moves 75 sectors and ends at 75
    // and 75, with no change marked. If the pre-gap is written it stays at 150, and the part
    // before is raised to 75 and marked.
    if (!PreGapIsWritten()) {
      MoveSectors(preGap, before, std::min(Remainder(preGap, leastPreGap), Remainder(kModeChangeGap, before)));
    }
    // The other direction: 200 before and no pre-gap, with a least of 150, moves 125. That leaves
    // 75 and 125, and the pre-gap is then raised to 150.
    MoveSectors(before, preGap, std::min(Remainder(before, kModeChangeGap), Remainder(leastPreGap, preGap)));
    Change(before, std::max(before, kModeChangeGap), LayoutChanges::GapBefore);
    RaisePreGap(leastPreGap);
  }

  void SettlePostGap() {
    if (track_.postGap == 0) return;
    const uint32_t total = SaturatingSum(track_.postGap, track_.runOut);
    // Below 150 sectors in total the whole post-gap becomes part of the track; above 225 just the
    // excess does. Without a run-out, 100 leaves no post-gap and 300 leaves 225.
    const uint32_t surplus = total < kPreGapSectors ? track_.postGap : Remainder(total, kLongestGap);
    if (surplus != 0) track_.changes |= LayoutChanges::PostGap;
    MoveSectors(track_.postGap, track_.length, surplus);
  }

  const DevMediumInfo& info_;
  DevSessionTrack& track_;
  SectorMode previous_;
};

// Tracks already in the last session come before the new ones, since the first mode weighs most:
// an audio track in front makes the session Audio whatever follows.
SessionFormat ChooseFormat(const DevMedium& medium, const DevSessionParam& session) {
  const DevMediumInfo& info = medium.info;
  std::vector<SectorMode> modes;
  for (uint32_t number = info.firstTrack; info.HasTrack(number); ++number) {
    if (medium.tracks[number].session == info.sessions) modes.push_back(medium.tracks[number].mode);
  }
  for (const DevSessionTrack& track : session.tracks) modes.push_back(track.mode);

  if (modes.empty() || IsAudio(modes.front())) return SessionFormat::Audio;
  if (std::none_of(modes.begin(), modes.end(), IsXa)) return SessionFormat::Data;
  if (SectorModeKind(modes.front()) == SectorKind::Mode1) return SessionFormat::Mixed;
  return info.state == DiscState::CdI ? SessionFormat::CdI : SessionFormat::Xa;
}

void AssignAddresses(const DevMediumInfo& info, DevSessionParam& session) {
  // The sum wraps on purpose: a blank disc begins at -150.
  const auto addressAt = [&](uint64_t offset) { return static_cast<uint32_t>(info.nextWritable + offset); };

  // Kept in 64 bits so that long tracks cannot wrap the total; the stored size is capped instead.
  uint64_t size = 0;
  for (DevSessionTrack& track : session.tracks) {
    size += uint64_t{track.gapBefore} + track.preGap;
    // A track starts behind both its gaps: on a blank disc a first pre-gap of 150 gives address 0.
    track.start = addressAt(size);
    size += uint64_t{track.length} + track.postGap + track.runOut;
  }
  session.size = Saturate<uint32_t>(size);
  session.room = info.freeSectors;

  // Decided before nextSessionStart, which depends on it: a session that leaves no room for a
  // further one closes the disc, and there is then no next address.
  if (session.closeType == CloseType::Session && size + kCdSmallestFurtherSession >= session.room) {
    session.closeType = CloseType::Disc;
  }
  session.nextSessionStart =
      session.closeType == CloseType::Session ? addressAt(size + session.leadOut + kCdLeadIn) : kNoAddress;
}

}  // namespace

void LayOutCdSession(const DevMedium& medium, DevSessionParam& session) {
  SectorMode previous = medium.HasTrackInOpenSession() ? medium.lastTrack().mode : SectorMode::None;
  for (DevSessionTrack& track : session.tracks) {
    // The exchange hands over the mode of the track before and stores this one for the next turn.
    TrackGaps gaps(medium.info, track, std::exchange(previous, track.mode));
    if (session.atOnce()) {
      gaps.SettleSessionAtOnce();
    } else {
      gaps.SettleTrackAtOnce(&track == session.tracks.data());
    }
    if (SectorModeKind(track.mode) != SectorKind::Mode2) track.flags &= ~SessionTrackFlags::RealTime;
  }
  if (session.format == SessionFormat::Automatic) session.format = ChooseFormat(medium, session);
  AssignAddresses(medium.info, session);
}

}  // namespace ko
