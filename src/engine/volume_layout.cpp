/*
 * Places the zones of a volume on the tracks of the session to be recorded, and answers questions
 * about the space they take. Run finds the layers and the writable area, then walks the zones in
 * passes; a zone that outgrows its track has the track lengthened and the session laid out anew,
 * and a zone still marked after a pass leads to another. The session belongs to the caller and is
 * changed in place. Describe reads what Run has left in the session, the zones and the writable
 * area, and so belongs after it.
 */
#include "engine/volume_layout.h"

#include <algorithm>

#include "runtime/report.h"

namespace ko {
namespace {

// Two are the rule; items that never settle must not hang the host.
constexpr int kMaxPasses = 16;
constexpr uint64_t kBytesPerKilobyte = 1000;

// WalkZones passes over such zones at the front. A zone with only Protected set is not passed over
// and makes BindToTrack fail.
bool IsRecordedTrack(const FsVolumeZone& zone) {
  return zone.Has(ZoneFlags::Protected) && zone.Has(ZoneFlags::HoldsRecorded);
}

// The bytes by which the medium's speed counts a sector.
uint32_t BytesPerSector(MediumType type) {
  using enum MediumType;
  // Recordable CDs are timed by raw sectors, so a sector counts for more bytes there than its data
  // take.
  if (IsRecordableCd(type)) return kRawSectorSize;
  if (IsOneOf(type, Worm4096, Mo4096, Worm8192, Mo8192)) return SectorModeSize(SectorMode::Block8192);
  return kDataSectorSize;
}

}  // namespace

ResultCode VolumeLayout::Run() {
  KO_TRY(FindLayers());
  for (DevSessionTrack& track : session_.tracks) {
    SetFlag(track.flags, SessionTrackFlags::NoSpareAreas, !medium_.spareAreas());
  }
  // The session goes to the medium before the first pass, since BindToTrack takes the number and
  // start of each zone from the session's tracks.
  KO_TRY(medium_.WrSetSession(window_, session_));
  KO_TRY(FindWritableArea());

  for (int pass = 0; pass < kMaxPasses; ++pass) {
    volume_.repeatedPass_ = pass > 0;
    bool marked = false;
    KO_TRY(WalkZones(marked));
    // Done after every walk, because the walk may have lengthened tracks and so changed the
    // session that the limit is worked out from.
    KO_TRY(SettleLowerLayerLimit());
    if (!marked) return ResultCode::Ok;
  }
  return ReportInternalError("Too many passes in FsVolume::Update()");
}

// Without a movable boundary the disc counts as one layer that ends at its capacity. With one,
// each layer gets half, 2,000,000 sectors of 4,000,000 for example, unless the options ask for the
// medium's own figures.
ResultCode VolumeLayout::FindLayers() {
  volume_.layerInfo_ = {};
  const uint32_t capacity = medium_.GetCapacity(window_);
  DevLayerInfo layers{1, 0, capacity, capacity};
  if (HasMovableLayerBoundary(medium_.mediaType())) {
    layers = {2, 1, capacity / 2, capacity / 2};
    if (medium_.options().layerBoundaryFromMedium) KO_TRY(medium_.GetLayers(window_, layers));
  }

  // Only a disc that is closed for good can give up the rest of its first layer.
  const uint32_t defaultEnd = ClosesDisc(session_.closeType) ? layers.lowestLayerEnd : layers.layerEnd;
  // Where the default end lies below the layer's end there is still a choice to make, so chosenEnd
  // starts as not chosen; otherwise the layer's end is the only one left.
  volume_.layerInfo_ = {.layers = layers.layers,
                        .oppositeTrackPath = layers.oppositeTrackPath,
                        .defaultEnd = defaultEnd,
                        .upperLimit = layers.layerEnd,
                        .lowerLimit = layers.layerEnd,
                        .chosenEnd = defaultEnd < layers.layerEnd ? LayerInfo::kNotChosen : layers.layerEnd};
  return ResultCode::Ok;
}

// The second layer runs back over the first, which must therefore take at least half of the data.
ResultCode VolumeLayout::SettleLowerLayerLimit() {
  LayerInfo& layers = volume_.layerInfo_;
  if (layers.layers != 2 || !ClosesDisc(session_.closeType) || session_.tracks.empty()) return ResultCode::Ok;

  const DevSessionTrack& first = session_.tracks.front();
  const uint64_t sessionEnd = uint64_t{first.start} + Remainder(session_.size, first.preGap);
  // A session from sector 0 to 3,000,001 needs a first layer of at least 1,500,001 sectors, which
  // a blocking factor of 16 rounds up to 1,500,016. The upper limit wins if that is lower.
  const uint64_t lowest = std::max<uint64_t>({layers.defaultEnd, first.start, (sessionEnd + 1) / 2});
  layers.lowerLimit = std::min(Saturate<uint32_t>(RoundUp(lowest, medium_.blockingFactor())), layers.upperLimit);
  if (layers.lowerLimit == layers.upperLimit) layers.chosenEnd = layers.upperLimit;
  if (layers.chosenEnd >= layers.lowerLimit) return ResultCode::Ok;
  ReportInternalError("Illegal layer end address in FsVolume::Update()");
  return ResultCode::BadRequest;
}

// Where writable_ stays empty, CheckFits accepts every zone and CountFreeSectors goes by the room
// of the session.
ResultCode VolumeLayout::FindWritableArea() {
  if (!medium_.wholeDiscTrack() || !medium_.info().hasTracks()) return ResultCode::Ok;
  DevIncParam track;
  KO_TRY(FsMapError(medium_.GetDevice()->FindWritableTrack(window_, track)));
  const uint32_t end = SaturatingSum(track.start, track.length);
  // The start is held at or below the end, so that CountFreeSectors can subtract the two without
  // wrapping round.
  writable_ = {std::min(track.nextWritable, end), end};
  return ResultCode::Ok;
}

// The first zone that is not yet recorded belongs to the session's first track, the next to the
// second, and so on; index counts only these zones.
ResultCode VolumeLayout::WalkZones(bool& marked) {
  FsVolumeZone* zone = volume_.GetFirstZone();
  while (zone && IsRecordedTrack(*zone)) zone = volume_.GetNextZone(*zone);

  // A zone that is laid out again may move all those behind it.
  bool layOut = !volume_.repeatedPass_;
  for (size_t index = 0; zone; zone = volume_.GetNextZone(*zone), ++index) {
    // Zones ahead of the first marked one are bound too, so that a start that has moved is noticed
    // there as well.
    KO_TRY(BindToTrack(*zone, index));
    layOut = layOut || zone->Has(ZoneFlags::Marked);
    if (!layOut) continue;
    KO_TRY(LayOut(*zone, index));
    // The flag is read again because the layout may have changed it; only a zone that is marked
    // now asks for another pass.
    marked = marked || zone->Has(ZoneFlags::Marked);
  }
  return ResultCode::Ok;
}

ResultCode VolumeLayout::BindToTrack(FsVolumeZone& zone, size_t index) const {
  if (index >= session_.tracks.size()) return ReportInternalError("Illegal track number in FsVolume::Update()");
  if (zone.Has(ZoneFlags::Protected)) return ReportInternalError("Protected zone in FsVolume::Update()");
  const DevSessionTrack& track = session_.tracks[index];
  zone.SetTrackNumber(track.number);
  zone.SetWrittenPreGap(track.writtenPreGap());
  // A zone that is already laid out must keep its start. If its track has moved, the layout ends
  // with NoSpace.
  if (zone.Has(ZoneFlags::LaidOut) && zone.start() != track.start) return ResultCode::NoSpace;
  zone.SetExtent(track.start, zone.length());
  return ResultCode::Ok;
}

// A session that fits only where the earlier one lies is recorded there all the same, as it always was: a cut then
// costs the earlier session.
ResultCode VolumeLayout::LayOut(FsVolumeZone& zone, size_t index) {
  // The first attempt may lengthen the track for the earlier session's sake, so the length is kept
  // to start the second attempt from the same state.
  const uint32_t trackLength = session_.tracks[index].length;
  bool fits = false;
  const ResultCode result = LayOutOnce(zone, index, fits);
  // The second attempt is only for a zone that keeps an earlier session and does not fit; any
  // failure other than NoSpace goes straight back to the caller.
  if (fits || (Failed(result) && result != ResultCode::NoSpace) || zone.keptLength() == 0) return result;
  zone.KeepEarlierSession(0);
  if (session_.tracks[index].length != trackLength) {
    session_.tracks[index].length = trackLength;
    KO_TRY(medium_.WrSetSession(window_, session_));
  }
  return LayOutOnce(zone, index, fits);
}

ResultCode VolumeLayout::LayOutOnce(FsVolumeZone& zone, size_t index, bool& fits) {
  // Cleared for each attempt, so that a conflict found while the earlier session was kept does not
  // outlast it.
  volume_.layoutConflict_.clear();
  // Never below the zone's start, so the difference cannot wrap. With a zone at 200, writable
  // sectors from 1000 and 2048 bytes a sector, Update is told that the first 1,638,400 bytes are
  // taken.
  const uint32_t firstWritable = std::max(writable_ ? writable_->start : 0, zone.start());
  KO_TRY(zone.Update(window_, uint64_t{firstWritable - zone.start()} * zone.sectorSize()));

  if (zone.length() > session_.tracks[index].length) {
    session_.tracks[index].length = zone.length();
    KO_TRY(medium_.WrSetSession(window_, session_));
    // The medium may arrange the session differently once a track has grown. The zone was laid out
    // for its old number and start, so both must still hold.
    if (index >= session_.tracks.size() || session_.tracks[index].number != zone.trackNumber() ||
        session_.tracks[index].start != zone.start()) {
      return ReportInternalError("Inconsistent zone information in FsVolume::Update()");
    }
  }

  // A track of fixed size does not grow with its zone.
  const bool cutShort = zone.length() > session_.tracks[index].length;
  // From here on the zone is as long as its track, which is why cutShort is worked out before.
  zone.SetExtent(zone.start(), session_.tracks[index].length);
  // With no earlier session kept there is nothing left to give up, so the zone counts as fitting
  // and LayOut does not try again.
  fits =
      zone.keptLength() == 0 || (!cutShort && !Failed(CheckFits(zone)) && zone.end() <= medium_.GetCapacity(window_));
  // A query succeeds even if the zone is cut short, but fits still tells LayOut to try without the
  // earlier session.
  if (purpose_ == LayoutFor::Query) return ResultCode::Ok;
  return cutShort ? ResultCode::NoSpace : CheckFits(zone);
}

ResultCode VolumeLayout::CheckFits(const FsVolumeZone& zone) const {
  const FsVolumeZoneData* const last = writable_ ? zone.FindLastDataAtOrBelow(PriorityFromEnd(1)) : nullptr;
  if (!last) return ResultCode::Ok;
  // Rounded up, as a sector begun is a sector used: data that end at byte 5000 take 3 sectors of
  // 2048 bytes.
  const uint64_t end = zone.start() + DivideRoundingUp(last->GetEndOffset(), zone.sectorSize());
  return end > writable_->end ? ResultCode::NoSpace : ResultCode::Ok;
}

void VolumeLayout::Describe(SpaceRecord& space) const {
  space.capacity = medium_.GetCapacity(window_);
  if (space.wantUsed && volume_.GetLastZone()) {
    space.endSector = volume_.GetLastZone()->end();
    space.sectorsToWrite = CountSectorsOfThisRecording();
  }
  if (space.wantFree) space.freeSectors = CountFreeSectors();
  if (space.wantTime) space.seconds = EstimateSeconds();
  if (space.wantTracks) ListTracks(space);
}

uint32_t VolumeLayout::CountSectorsOfThisRecording() const {
  // A medium written in place is written only where the zones hold data: on a disc whose partition takes all of it,
  // the gap before UDF's closing anchor is passed over.
  if (medium_.CanPassOverGaps()) return CountSectorsToWrite();
  // Otherwise everything from the first new zone to the end of the last is written, gaps included:
  // a zone at 300 and a last end of 1300 make 1000 sectors.
  for (const FsVolumeZone& zone : volume_.zones_) {
    if (!zone.Has(ZoneFlags::HoldsRecorded)) return volume_.GetLastZone()->end() - zone.start();
  }
  return CountSectorsToWrite();
}

uint32_t VolumeLayout::CountSectorsToWrite() const {
  uint64_t sectors = 0;
  for (const FsVolumeZone& zone : volume_.zones_) sectors += zone.GetSectorsToWrite(medium_.CanPassOverGaps());
  return Saturate<uint32_t>(sectors);
}

uint32_t VolumeLayout::CountFreeSectors() const {
  if (writable_) return writable_->end - writable_->start;
  uint64_t sectors = Remainder(session_.room, session_.size);
  // Room inside the zones comes on top of what the session leaves over.
  for (const FsVolumeZone& zone : volume_.zones_) sectors += zone.GetFreeSectors(kDefaultPriority);
  return Saturate<uint32_t>(sectors);
}

uint32_t VolumeLayout::EstimateSeconds() const {
  const DevSpeedTable& speeds = medium_.facts().speeds;
  // Without a current speed the index is one past the last entry, and the estimate is 0, as it is
  // for a speed of 0, which could not be divided by.
  const size_t current = speeds.current.value_or(speeds.entries.size());
  if (current >= speeds.entries.size() || speeds.entries[current].speed == 0) return 0;

  const MediumType type = medium_.GetMediaType();
  const bool byZones = IsRewritableInPlace(type) || medium_.GetFormatDisc() || medium_.wholeDiscTrack();
  uint64_t sectors = byZones ? CountSectorsToWrite() : session_.size;
  if (IsSequential(type) && session_.closeType != CloseType::None) {
    sectors += uint64_t{session_.leadIn} + session_.leadOut;
  }
  // 500,000 sectors of 2048 bytes are 1,024,000 kilobytes; at 11,080 a second that is 92.4, given
  // as 93 seconds.
  const uint64_t kilobytes = sectors * BytesPerSector(type) / kBytesPerKilobyte;
  return Saturate<uint32_t>(DivideRoundingUp(kilobytes, speeds.entries[current].speed));
}

void VolumeLayout::ListTracks(SpaceRecord& space) const {
  const DevMediumInfo& info = medium_.info();
  space.sessionCount = info.sessions;
  // A track that the session takes up again is listed as it will be.
  const uint32_t firstNew = session_.tracks.empty() ? UINT32_MAX : session_.tracks.front().number;
  // Stops at the first number the medium does not have, or where the session's own tracks begin.
  for (uint32_t number = info.firstTrack; info.HasTrack(number) && number < firstNew; ++number) {
    const DevTrackEntry& track = medium_.tracks()[number];
    space.tracks.push_back({number, track.session, track.mode, track.start, track.length});
  }
  for (const DevSessionTrack& track : session_.tracks) {
    space.tracks.push_back({track.number, info.sessions, track.mode, track.start, track.length});
  }
}

}  // namespace ko
