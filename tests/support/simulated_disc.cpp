/*
 * Applies the layout rules of each kind of disc to a list of tracks and a map of stored sectors.
 * TrackToWrite or Reserve begins a track, Link ends a run of writes, and closing a track or
 * session moves `nextStart` to where the next track may begin. A step that is out of order throws
 * a sense by way of Require.
 */
#include "support/simulated_disc.h"

#include "base/numbers.h"

namespace ko::test {

bool SimulatedDisc::IsInPlace() const {
  return IsOneOf(kind, DiscKind::DvdRam, DiscKind::DvdRwOverwrite, DiscKind::DvdPlusRw, DiscKind::BdRe);
}

void SimulatedDisc::Pad(const Track& track, uint32_t from, uint32_t to) {
  // emplace keeps a sector that is already stored, so only holes are filled.
  for (uint32_t address = from; address < to; ++address) sectors.emplace(address, ByteVector(track.sectorSize()));
}

SimulatedDisc::Track& SimulatedDisc::TrackToWrite(uint32_t address, const Track& fresh) {
  for (Track& track : tracks) {
    if (!track.closed && track.next == address) return track;
  }
  Require(HasUnusedSpace() && address == nextStart, sense::kBadWriteAddress);
  Track& track = tracks.emplace_back(fresh);
  track.session = sessions;
  track.start = track.next = nextStart;
  return track;
}

void SimulatedDisc::Reserve(Track track) {
  Require(HasUnusedSpace(), sense::kOutOfSequence);
  track.size = RoundUp(std::max(track.size, IsCd() ? 300U : 1U), eccBlock());
  Require(track.size <= capacity - nextStart, sense::kBadField);
  track.reserved = true;
  track.runOut = IsCd() ? 2 : 0;
  nextStart = TrackToWrite(nextStart, track).end() + trackGap();
}

void SimulatedDisc::Link(Track& track) {
  const uint32_t end = RoundUp(track.next, eccBlock());
  // The link of a DVD-R reads as zeros, that of a CD not at all.
  Pad(track, track.next, IsCd() ? end : end + link());
  // A DVD-R at 20 is rounded up to 32 and goes on at 48; a CD at 100 goes on at 107.
  track.next = end + link();
  if ((IsCd() && !track.packets) || (track.reserved && track.next >= track.end())) CloseTrack(track);
}

void SimulatedDisc::CloseTrack(Track& track) {
  Require(!track.closed, sense::kOutOfSequence);
  // Takes off what Link added: a CD track from 0 whose next address is 107 has 100 written
  // sectors.
  const uint32_t written = track.next == track.start ? track.start : track.next - link();
  if (!track.reserved) {
    track.size = std::max(written - track.start, IsCd() ? 300U : 0U);
    track.runOut = IsCd() ? 2 : 0;
    nextStart = track.end() + trackGap();
  }
  Pad(track, written, track.end());
  track.closed = true;
}

void SimulatedDisc::CloseSession(bool finalise) {
  for (const Track& track : tracks) Require(track.closed, sense::kIncompleteTrack);
  const bool behindLastSession = finalise && !IsCd() && !IsDvdMinus() && !tracks.empty() && !finalised;
  Require(HasOpenSession() || behindLastSession, sense::kOutOfSequence);
  if (finalise) {
    finalised = true;
    // Closing the last session has already moved `sessions` on by one, which this takes back.
    sessions = tracks.back().session;
    return;
  }
  const bool first = sessions++ == 1;
  const uint32_t end = tracks.back().end() + tracks.back().runOut;
  if (IsCd()) {
    // After a first session that ends at 10,000 the next track begins at 21,400.
    nextStart = end + (first ? 6750 : 2250) + 4500 + 150;
  } else if (IsDvdMinus()) {
    nextStart = std::max(end + link(), 65'280U) + (first ? 28'672 : 6144);
  } else {
    nextStart = end + (IsBd() ? 0 : 2048);
  }
}

ByteVector SimulatedDisc::Read(uint32_t address, uint32_t count) const {
  ByteVector bytes;
  for (; count != 0; --count, ++address) {
    const auto found = sectors.find(address);
    if (found != sectors.end()) {
      AppendBytes(bytes, found->second);
    } else {
      // Sectors that were never written read as zeros, but only within the formatted area.
      Require(address < formatted, sense::kOutOfRange);
      bytes.resize(bytes.size() + 2048);
    }
  }
  return bytes;
}

}  // namespace ko::test
