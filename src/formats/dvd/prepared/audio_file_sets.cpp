/*
 * Assigns the files of a DVD-Audio disc to their sets by type and rewrites the pointers in pieces
 * of the information files to fit the disc's layout. UpdateSappt and PreLoadSrpt read tables from
 * the sources into members; the const UpdateIfo methods then patch a piece from these and from the
 * sector addresses that the volume's sets report. Both the preloading and the addresses must
 * therefore be settled before a piece is patched. An audio title set without audio objects also
 * depends on the lists that the audio manager preloaded.
 */
#include "formats/dvd/prepared/audio_file_sets.h"

#include <algorithm>

#include "formats/dvd/prepared/play_pointers.h"
#include "formats/dvd/prepared/raw_audio_dvd_volume.h"
#include "runtime/report.h"

namespace ko {
namespace {

ResultCode ReportIllegalType(const char* set) {
  return ReportFailure(Format("Illegal file type for a %s", set), ResultCode::BadRequest);
}

// Entries reach `visit` by reference, so the same walk serves to copy them and to patch them in
// place. The slice keeps it to the largest size of a table, however much of the piece lies behind.
void ForEachTitlePointer(MutableBytes table, auto visit) {
  dvd::ForEachEntry<dvd::AudioTitlePointersHeader, dvd::AudioTitlePointer>(
      Slice(table, 0, dvd::kMaxAudioTitlePointersSize), visit);
}

}  // namespace

RawAudioDvdFileSet::RawAudioDvdFileSet(RawAudioDvdVolume& volume)
    : RawDvdFileSet(volume, dvd::kAudioDirectory), owner_(volume) {}

// ---- Simple audio manager

ResultCode RawAudioDvdSimpleMgr::AddFile(const koFile& file) {
  return file.Type == KO_FILE_DVDA_SAMG_IFO ? AssignFile(file) : ReportIllegalType("Simple Audio Manager");
}

// With patching on, the file is cut to one fixed size, and a shorter source is refused. With
// patching off, any size stays as it is.
ResultCode RawAudioDvdSimpleMgr::AdjustSize(uint64_t& size) const {
  if (!owner_.dvdOptions().patchIfoFiles) return ResultCode::Ok;
  if (size < dvd::kSimpleAudioManagerSize) {
    return ReportFailure("Illegal file size for a Simple Audio Manager", ResultCode::BadRequest);
  }
  size = dvd::kSimpleAudioManagerSize;
  return ResultCode::Ok;
}

ResultCode RawAudioDvdSimpleMgr::UpdateSappt() {
  // Dropped first, so that every early return below leaves no table, and UpdateIfo then leaves the
  // source's bytes alone.
  playPointers_.reset();
  if (!owner_.audioManager()) return ResultCode::Ok;
  auto table = std::make_unique<dvd::PlayPointerTable>();
  KO_TRY(ReadSource(0, AsMutableBytes(*table)));
  if (!StartsWith(AsBytes(*table), dvd::kPlayPointersIdentifier)) return ResultCode::Ok;

  // The count comes from the file and sizes the span below, so it is capped first.
  table->count = std::min<uint16_t>(table->count, dvd::kMaxPlayPointers);
  RelocatePlayPointers(owner_, std::span(table->entries, table->count));
  playPointers_ = std::move(table);
  return ResultCode::Ok;
}

// Fills the piece with copies of the one table, at offsets 0, N, 2N and so on for a table of N
// bytes. The copies only line up if the piece itself starts at a multiple of N in the file.
void RawAudioDvdSimpleMgr::UpdateIfo(MutableBytes piece) const {
  if (!playPointers_) return;
  for (size_t offset = 0; offset < piece.size(); offset += sizeof(*playPointers_)) {
    StoreAt(piece, offset, *playPointers_);
  }
}

// ---- Audio manager

ResultCode RawAudioDvdMgr::AddFile(const koFile& file) {
  switch (file.Type) {
    case KO_FILE_DVDA_AMG_IFO: return AssignFile(file);
    case KO_FILE_DVDA_AMG_VOB: return menus_.AddFile(file);
    default: return ReportIllegalType("DVD Audio Manager");
  }
}

// Keeps copies of both title lists, because an audio title set that needs them is handed only a
// piece of its own file. Without the manager's identifier both lists stay empty, and the result is
// still Ok.
ResultCode RawAudioDvdMgr::PreLoadSrpt() {
  titlePointers_.clear();
  audioOnlyTitlePointers_.clear();
  dvd::AudioManagerTable table;
  KO_TRY(ReadSource(0, AsMutableBytes(table)));
  if (!StartsWith(AsBytes(table), dvd::kAudioManagerSignature.identifier)) return ResultCode::Ok;
  KO_TRY(ReadTitlePointers(table.titlePointers, titlePointers_));
  return ReadTitlePointers(table.audioOnlyTitlePointers, audioOnlyTitlePointers_);
}

ResultCode RawAudioDvdMgr::ReadTitlePointers(uint32_t sector, TitlePointers& pointers) const {
  // Sector 0 stands for a table that the disc does not have.
  if (sector == 0) return ResultCode::Ok;
  uint8_t table[dvd::kMaxAudioTitlePointersSize];
  // Widened before the multiplication, so that a large sector number from the file cannot wrap at
  // 32 bits.
  KO_TRY(ReadSource(uint64_t{sector} * kDataSectorSize, table));
  ForEachTitlePointer(table, [&](const dvd::AudioTitlePointer& title) { pointers.push_back(title); });
  return ResultCode::Ok;
}

void RawAudioDvdMgr::UpdateIfo(MutableBytes piece) const {
  const auto patchTitle = [&](dvd::AudioTitlePointer& title) {
    const RawDvdFileSet* const set =
        title.IsAudio() ? owner_.FindAudioTitleSet(title.titleSet) : owner_.FindTitleSet(title.titleSet);
    // A title whose set is not on the volume keeps the sector it had in the source.
    if (set) title.titleSetSector = RelativeSector(set->GetSectorAddress());
  };
  dvd::PatchManagementTable<dvd::AudioManagerTable>(piece, dvd::kAudioManagerSignature, [&](auto& table) {
    table.header.lastSectorOfSet = GetLastSectorOfSet();
    table.stillSet = owner_.stillSet() ? RelativeSector(owner_.stillSet()->GetSectorAddress()) : 0;
    table.menuObjects = RelativeStartOf(menus_);
    // Both lists are reached through `piece`, at the sectors the table itself names, and not
    // through the preloaded copies, which keep the source's values.
    ForEachTitlePointer(dvd::TableAt(piece, table.titlePointers), patchTitle);
    ForEachTitlePointer(dvd::TableAt(piece, table.audioOnlyTitlePointers), patchTitle);
  });
}

// ---- Still video set

ResultCode RawAudioDvdStillSet::AddFile(const koFile& file) {
  switch (file.Type) {
    case KO_FILE_DVDA_ASVS_IFO: return AssignFile(file);
    // The still video objects are held as this set's menus, which is where UpdateIfo takes their
    // start from.
    case KO_FILE_DVDA_ASVS_VOB: return menus_.AddFile(file);
    default: return ReportIllegalType("DVD Audio Still Video Set");
  }
}

ResultCode RawAudioDvdStillSet::AdjustSize(uint64_t& size) const {
  if (owner_.dvdOptions().patchIfoFiles) size = dvd::kAudioStillSetIfoSize;
  return ResultCode::Ok;
}

void RawAudioDvdStillSet::UpdateIfo(MutableBytes piece) const {
  dvd::PatchManagementTable<dvd::AudioStillSetTable>(piece, dvd::kAudioStillSetSignature,
                                                     [&](auto& table) { table.objects = RelativeStartOf(menus_); });
}

// ---- Audio title set

ResultCode RawAudioDvdTitleSet::AddFile(const koFile& file) {
  switch (file.Type) {
    case KO_FILE_DVDA_ATS_IFO: return AssignFile(file);
    case KO_FILE_DVDA_ATS_AOB: return titles_.AddFile(file);
    default: return ReportIllegalType("DVD Audio Title Set");
  }
}

void RawAudioDvdTitleSet::UpdateIfo(MutableBytes piece) const {
  dvd::PatchManagementTable<dvd::AudioTitleSetTable>(piece, dvd::kAudioTitleSetSignature, [&](auto& table) {
    table.header.lastSectorOfSet = GetLastSectorOfSet();
    // Without audio objects of its own, the set refers to those of a video title set.
    if (!titles_.HasSources()) return PointToVideoObjects(table);
    table.videoTitleSet = 0;
    table.objects = RelativeStartOf(titles_);
  });
}

// The video title set is the one in which players with video find the first of this set's titles.
void RawAudioDvdTitleSet::PointToVideoObjects(dvd::AudioTitleSetTable& table) const {
  // The two lists are matched by position. If this is set 2 and the audio-only titles belong to
  // sets 1, 2, 2, the index is 1, and entry 1 of the other list names the video title set.
  const RawAudioDvdMgr* const manager = owner_.audioManager();
  if (!manager) return;
  const auto& titles = manager->audioOnlyTitlePointers();
  const auto own = std::ranges::find_if(titles, [&](const auto& it) { return it.IsAudio() && it.titleSet == number_; });
  const auto index = static_cast<size_t>(own - titles.begin());
  // Leaves both fields as the source has them, whereas a video title set that is absent or has no
  // title files sets them to 0 below.
  if (own == titles.end() || index >= manager->titlePointers().size()) return;

  const RawDvdFileSet* const video = owner_.FindTitleSet(manager->titlePointers()[index].titleSet);
  const bool known = video && video->titles().HasSources();
  // The two fields count from different starts. With the manager at sector 1000, the video title
  // set at 5000 and its titles at 5200, they become 4000 and 200.
  table.videoTitleSet = known ? video->GetSectorAddress() - manager->GetSectorAddress() : 0;
  table.objects = known ? video->titles().GetFirstSector() - video->GetSectorAddress() : 0;
}

}  // namespace ko
