/*
 * Rewrites the disc addresses in a list of play pointers once the object sets have their sectors.
 * Relocation takes each pointer not yet moved, looks through the audio-only titles for a track
 * with the same group and key, and derives from that track's place how far its objects have moved.
 * MoveInto applies the distance to all pointers it fits, so one traced pointer can settle many.
 * Track tables are read from the source information files at first use and kept per audio title
 * set.
 */
#include "formats/dvd/prepared/play_pointers.h"

#include <bitset>
#include <map>

#include "formats/dvd/prepared/raw_audio_dvd_volume.h"

namespace ko {
namespace {

constexpr size_t kMaxProgramChainsSize = size_t{64} * kKiB;
constexpr uint8_t kNumberBits = 0x7F;

// The first sectors of an audio title set's tracks within its objects, by title and key.
using TrackStarts = std::map<std::pair<uint8_t, dvd::TrackKey>, uint32_t>;

// ATS_PGCIT, which ends the file; nothing when it cannot be had.
ByteVector ReadProgramChains(const RawDvdIfoFile& ifo) {
  dvd::AudioTitleSetTable table;
  if (Failed(ifo.ReadSource(0, AsMutableBytes(table)))) return {};
  if (!StartsWith(AsBytes(table), dvd::kAudioTitleSetSignature.identifier)) return {};
  const uint64_t start = uint64_t{table.programChains} * kDataSectorSize;
  const uint64_t end = (uint64_t{table.header.lastSectorOfIfo} + 1) * kDataSectorSize;
  // Table sector 1 and last sector 3 give bytes 2048 to 8192, so 6144 are read. Both ends are
  // whole sectors, so what passes holds at least one sector, enough for the header dereferenced
  // below.
  if (start == 0 || start >= end || end - start > kMaxProgramChainsSize) return {};

  ByteVector chains(end - start);
  if (Failed(ifo.ReadSource(start, chains))) return {};
  chains.resize(Slice(Bytes(chains), 0, uint64_t{LoadAt<dvd::TableHeader>(chains)->endAddress} + 1).size());
  return chains;
}

void CollectTracks(Bytes chain, uint8_t title, TrackStarts& starts) {
  const auto header = LoadAt<dvd::AudioProgramChainHeader>(chain);
  if (!header) return;
  for (size_t index = 0; index < (header->tracks & kNumberBits); ++index) {
    const auto track = LoadAt<dvd::AudioTrack>(chain, header->tracksOffset + index * sizeof(dvd::AudioTrack));
    if (!track) return;
    if (track->firstCell == 0) continue;
    // Cells count from 1: firstCell 3 with cellsOffset 256 gives 256 + 2 * 12 = 280. If a title
    // repeats a key, the first track found keeps its entry.
    const size_t cellOffset = header->cellsOffset + (track->firstCell - size_t{1}) * sizeof(dvd::AudioCell);
    if (const auto cell = LoadAt<dvd::AudioCell>(chain, cellOffset)) {
      starts.try_emplace({title, track->key}, cell->firstSector);
    }
  }
}

TrackStarts ReadTrackStarts(const RawDvdIfoFile& ifo) {
  ByteVector chains = ReadProgramChains(ifo);
  TrackStarts starts;
  dvd::ForEachEntry<dvd::TableHeader, dvd::ProgramChainPointer>(chains, [&](const dvd::ProgramChainPointer& title) {
    CollectTracks(Slice(Bytes(chains), title.offset), title.entryId & kNumberBits, starts);
  });
  return starts;
}

class Relocation {
 public:
  // The volume must have an audio manager, which is dereferenced here, and the span at most
  // kMaxPlayPointers entries, one for each bit of relocated_.
  Relocation(const RawAudioDvdVolume& volume, std::span<dvd::PlayPointer> pointers)
      : volume_(volume), manager_(*volume.audioManager()), pointers_(pointers) {}

  void Run() {
    const size_t titles = manager_.audioOnlyTitlePointers().size();
    for (size_t pointer = 0; pointer < pointers_.size(); ++pointer) {
      for (size_t title = 0; title < titles && !relocated_[pointer]; ++title) Trace(pointers_[pointer], title);
    }
  }

 private:
  void Trace(const dvd::PlayPointer& pointer, size_t titleIndex) {
    const dvd::AudioTitlePointer& title = manager_.audioOnlyTitlePointers()[titleIndex];
    const RawDvdFileSet* const set = volume_.FindAudioTitleSet(title.titleSet);
    if (!title.IsAudio() || title.group() != pointer.group || !set) return;

    const auto [cached, isNew] = trackStarts_.try_emplace(title.titleSet);
    // A set that cannot be read leaves an empty map, so it is not read again for the next pointer.
    if (isNew) cached->second = ReadTrackStarts(*set);
    const auto track = cached->second.find({title.titleInSet, pointer.key});
    const RawDvdFileSet* const holder = set->titles().HasSources() ? set : FindVideoTitleSet(titleIndex);
    if (track == cached->second.end() || !holder) return;
    // With objects at 5000, a track 300 sectors into them and a pointer to 4300, the distance is
    // 1000. It is passed by value because MoveInto changes this very pointer.
    MoveInto(holder->titles(), holder->titles().GetFirstSector() + track->second - pointer.firstSector);
  }

  const RawDvdFileSet* FindVideoTitleSet(size_t titleIndex) const {
    const RawAudioDvdMgr::TitlePointers& titles = manager_.titlePointers();
    // The two title tables are paired by index, so the same position must mean the same title in
    // both.
    if (titleIndex >= titles.size() || titles[titleIndex].IsAudio()) return nullptr;
    return volume_.FindTitleSet(titles[titleIndex].titleSet);
  }

  // Moves every pointer that `delta` brings into the objects. The sums wrap for objects that have moved down.
  void MoveInto(const RawAvDvdObjSet& objects, uint32_t delta) {
    for (size_t index = 0; index < pointers_.size(); ++index) {
      dvd::PlayPointer& pointer = pointers_[index];
      const uint32_t moved = pointer.firstSector + delta;
      // One unsigned comparison checks both ends: for 2000 sectors at 5000, 6999 gives 1999 and
      // passes, while 4990 wraps to a huge number and fails. The bit keeps a pointer from being
      // moved twice.
      if (relocated_[index] || moved - objects.GetFirstSector() >= objects.GetSectorCount()) continue;
      pointer.firstSector = moved;
      for (Be32& sector : pointer.furtherSectors) sector = sector + delta;
      relocated_[index] = true;
    }
  }

  const RawAudioDvdVolume& volume_;
  const RawAudioDvdMgr& manager_;
  std::span<dvd::PlayPointer> pointers_;
  std::bitset<dvd::kMaxPlayPointers> relocated_;
  std::map<uint8_t, TrackStarts> trackStarts_;  // by audio title set
};

}  // namespace

void RelocatePlayPointers(const RawAudioDvdVolume& volume, std::span<dvd::PlayPointer> pointers) {
  Relocation(volume, pointers).Run();
}

}  // namespace ko
