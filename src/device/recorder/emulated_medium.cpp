/*
 * Keeps the tables of an emulated disc and derives from them where each track lies, both on the
 * disc and in the image file. SetUp, AddTrack and DropLastTrack change the tracks; RecomputeLayout
 * must follow before lengths, file offsets, capacity or the next writable address are used, and
 * SetUp calls it itself. It places the tracks first, because the next writable address builds on
 * their lengths. FileSize and ReadableEnd rely on the offsets it left.
 */
#include "device/recorder/emulated_medium.h"

#include "device/recorder/image_format.h"
#include "device/recorder/medium_properties.h"
#include "device/session_layout.h"

namespace ko {

using enum MediumType;

// The arguments come by value, so a caller may pass this medium's own block size although the
// reset below clears it.
void EmulatedMedium::SetUp(MediumType type, uint16_t blockSize, uint32_t capacity) {
  const ImageIdentity kept = identity;
  const bool writeProtected = info.writeProtected;
  *this = {};
  identity = kept;
  info.writeProtected = writeProtected;

  info.type = type;
  info.blockSize = blockSize;
  info.firstSession = info.sessions = 1;
  info.appendable = IsSequential(type) || type == DvdRwDl;
  recorderCapacity = capacity;
  SetMediumProperties(*this);
  // A medium that is not appended to gets one track over its whole size. The loss taken off here
  // is the same as in UsableEnd, and the two must agree.
  if (!info.appendable)
    AddWholeMediumTrack(type == DvdRwOverwrite ? Remainder(capacity, kDvdRwOverwriteLoss) : capacity);
  RecomputeLayout();
}

void EmulatedMedium::AddWholeMediumTrack(uint32_t size) {
  DevSessionTrack entry;
  entry.number = 1;
  entry.mode = BlockModeOfSize(info.blockSize);
  entry.flags = SessionTrackFlags::Incremental;
  entry.length = size;
  AddTrack(entry, TrackState::Open, false);

  ImageTrackInfo& record = records[1];
  // Replaces the variable packets that AddTrack set for the Incremental flag.
  record.packetSize = IsOneOf(info.type, DvdRwOverwrite, DvdRamWriteOnce, BdRRandom) ? BlockingFactorOf(info) : 1;
  // Complete from the outset, so the whole track can be read before anything is written. On the
  // other types recorded stays 0, and nothing can be read yet.
  if (IsOneOf(info.type, DvdPlusRw, DvdRwOverwrite, DvdRam, BdRe)) record.recorded = ImageTrackInfo::kComplete;
}

void EmulatedMedium::AddTrack(const DevSessionTrack& entry, TrackState state, bool runOut) {
  // The first track may bear any number; later ones only move the end of the range.
  if (!info.hasTracks()) info.firstTrack = entry.number;
  info.lastTrack = entry.number;
  tracks[entry.number] = {.session = info.sessions,
                          .number = entry.number,
                          .control = CdControlNibble(entry),
                          .state = state,
                          .mode = entry.mode,
                          .start = entry.start};

  ImageTrackInfo& record = records[entry.number] = {};
  // The flag is kept only where the medium type has run-out blocks at all.
  SetFlag(record.flags, ImageTrackFlags::RunOut, runOut && LinkSizesOf(info.type).runOut != 0);
  SetFlag(record.flags, ImageTrackFlags::RealTime, Has(entry.flags, SessionTrackFlags::RealTime));
  SetFlag(record.flags, ImageTrackFlags::PreGapStored, Has(entry.flags, SessionTrackFlags::PreGapWritten));
  SetFlag(record.flags, ImageTrackFlags::SerialCopyManagement,
          Has(entry.flags, SessionTrackFlags::SerialCopyManagement));
  record.gapBefore = entry.gapBefore;
  record.preGap = entry.preGap;
  if (Has(entry.flags, SessionTrackFlags::Incremental)) record.packetSize = kVariablePackets;
  // The post-gap is part of the size: a length of 1000 with a post-gap of 150 gives 1150.
  record.size = SaturatingSum(entry.length, entry.postGap);
  if (IsCd(info.type)) record.isrc = entry.isrc;
  record.indexPoints = entry.indexPoints;
}

void EmulatedMedium::DropLastTrack() {
  if (!info.hasTracks()) return;
  tracks[info.lastTrack] = {};
  records[info.lastTrack] = {};
  // Compares the old number and then lowers it. Tracks 1 to 3 become 1 to 2, while a single track
  // leaves both ends at 0, which means no tracks.
  if (info.lastTrack-- == info.firstTrack) info.firstTrack = info.lastTrack = 0;
}

void EmulatedMedium::RecomputeLayout() {
  PlaceTracks();
  // The two steps work in one pass: a blank disc with tracks and more than one session goes
  // straight to MultiSession. Nothing here leads back to Blank.
  if (info.state == DiscState::Blank && info.hasTracks()) info.state = DiscState::SingleSession;
  if (info.state == DiscState::SingleSession && info.sessions > 1) info.state = DiscState::MultiSession;
  if (IsOneOf(info.type, BdR, BdRe)) {
    SetFlag(info.capabilities, MediumCapabilities::SpareAreas, LeavesRoomForSpareAreas(recorderCapacity));
  }

  const bool takesData = info.appendable || Has(info.capabilities, MediumCapabilities::Erasable);
  // A medium that takes no more data is as large as what it holds.
  info.capacity = takesData ? UsableEnd() : lastTrack().end();
  info.nextWritable = takesData ? NextWritable() : kNoAddress;
  // Worked out before the shift for CDs below, where a next address of 0 wraps round to stand for
  // one before zero.
  info.freeSectors = Remainder(info.capacity, info.nextWritable);
  if (IsCd(info.type)) {
    // A CD is counted from the beginning of its first pre-gap.
    if (info.nextWritable == 0) info.nextWritable -= kPreGapSectors;
    info.capacity = SaturatingSum(info.capacity, kPreGapSectors);
  }
}

uint64_t EmulatedMedium::DataStart() const { return kCdExtOffset + (HasCdExtension() ? sizeof(CdExtBlock) : 0); }

void EmulatedMedium::PlaceTracks() {
  uint64_t offset = DataStart();
  for (uint32_t number = info.firstTrack; info.HasTrack(number); ++number) {
    DevTrackEntry& track = tracks[number];
    ImageTrackInfo& record = records[number];
    // The offset is that of the stored pre-gap if there is one, and the next track follows the
    // stored sectors, rounded up to the alignment.
    record.fileOffset = RoundUp(offset, kTrackAlignment);
    offset = record.fileOffset + record.storedSectors() * SectorModeSize(track.mode);

    const DevTrackEntry& next = tracks[number + 1];
    // Within a session a track reaches to the start of the next, gaps included: starts at 0 and
    // 1150 give a length of 1150 even if fewer sectors were recorded.
    if (info.HasTrack(number + 1) && next.session == track.session) {
      track.length = next.start - track.start;
    } else {
      const uint32_t runOut = Has(record.flags, ImageTrackFlags::RunOut) ? LinkSizesOf(info.type).runOut : 0;
      track.length = SaturatingSum(record.size, runOut);
    }
  }
}

uint32_t EmulatedMedium::UsableEnd() const {
  if (info.type == DvdRwOverwrite) return Remainder(recorderCapacity, kDvdRwOverwriteLoss);
  // The loss applies only once there is a track; a blank disc offers its full capacity.
  if (IsOneOf(info.type, DvdR, DvdRw) && info.hasTracks()) return Remainder(recorderCapacity, kDvdIncrementalLoss);
  return recorderCapacity;
}

uint32_t EmulatedMedium::NextWritable() const {
  if (!info.hasTracks()) return 0;
  const DevTrackEntry& last = lastTrack();
  const uint32_t end = SaturatingSum(last.start, last.length);
  // With the last session closed, the next track opens a new one and must leave the gap between
  // sessions.
  if (info.appendable && !HasTrackInOpenSession()) {
    return SaturatingSum(end, SessionGap(info.type, end, info.sessions <= 2));
  }
  // On DVD+R a run-in block divides a reserved fragment from the next.
  const bool reserved = last.state == TrackState::Open && !records[info.lastTrack].IsComplete();
  return reserved && IsOneOf(info.type, DvdPlusR, DvdPlusRDl) ? SaturatingSum(end, kDvdEccBlock) : end;
}

uint64_t EmulatedMedium::FileSize() const {
  // An untouched medium may already have its one track, but none of its sectors are in the file.
  if (identity.untouched || !info.hasTracks()) return DataStart();
  const ImageTrackInfo& last = records[info.lastTrack];
  return last.fileOffset + last.storedSectors() * SectorModeSize(lastTrack().mode);
}

uint32_t EmulatedMedium::ReadableEnd(uint64_t size) const {
  if (identity.untouched) return kNoAddress;
  for (uint32_t number = info.firstTrack; info.HasTrack(number); ++number) {
    const ImageTrackInfo& record = records[number];
    const uint64_t held =
        size > record.fileOffset ? (size - record.fileOffset) / SectorModeSize(tracks[number].mode) : 0;
    const uint64_t pastPreGap = held > record.storedPreGap() ? held - record.storedPreGap() : 0;
    // Measured against the readable sectors, not the size, so an unfinished track is not taken for
    // a cut file. A track at address 0 with 500 readable sectors of 2048 bytes, of which the file
    // holds 819,200 bytes, gives 400.
    if (pastPreGap < record.readable()) return tracks[number].start + static_cast<uint32_t>(pastPreGap);
  }
  return kNoAddress;
}

uint8_t EmulatedMedium::LastRecordedTrack() const {
  // Passes over tracks that are reserved, being written or empty. An open track with recorded
  // sectors counts.
  for (uint8_t number = info.lastTrack; info.HasTrack(number); --number) {
    const bool settled = !IsOneOf(tracks[number].state, TrackState::Reserved, TrackState::Writing);
    if (settled && records[number].recorded != 0) return number;
  }
  return 0;
}

}  // namespace ko
