/*
 * Collects prepared files and lays them out at the addresses that their own control files give.
 * TitleAddFileSet sorts them into control files, segment items and titles, and a source is opened
 * and examined before it replaces an earlier one. LayOut then reads the addresses from the stored
 * first sectors of ENTRIES and INFO, stretches tracks to fit, and compares the resulting starts
 * with ENTRIES. An address of 0 stands for "not given" throughout, and such tracks and items
 * simply follow what comes before them.
 */
#include "formats/vcd/raw_volume.h"

#include <algorithm>
#include <iterator>

#include "formats/vcd/control_records.h"
#include "runtime/report.h"

namespace ko {
namespace {

constexpr uint32_t kSectorsBetweenTracks = kCdRunOut + kPreGapSectors;

// AddRawDataFile turns a file type into a code by subtraction, which holds only while both
// enumerations run in step.
static_assert(KO_FILE_VCD_TRACKS - KO_FILE_VCD_INFO == Raw(VideoCdFileCode::Tracks));

}  // namespace

ResultCode VideoCdRawVolume::TitleAddFileSet(Window, uint32_t title, std::span<const koFile> files) {
  if (title > kMaxVideoCdTitles) return ReportBadRequest("Too many titles");
  for (const koFile& file : files) KO_TRY(title == 0 ? AddRawDataFile(file) : AddRawAvFile(title, file));
  return ResultCode::Ok;
}

ResultCode VideoCdRawVolume::AddRawDataFile(const koFile& file) {
  const HostPath path(TextOf(file.Path));
  const uint32_t lastControlFile = videoCdFormat().IsSuperVideoCd() ? KO_FILE_VCD_TRACKS : KO_FILE_VCD_PSD;
  if (file.Type >= KO_FILE_VCD_INFO && file.Type <= lastControlFile) {
    return AddControlFile(static_cast<VideoCdFileCode>(file.Type - KO_FILE_VCD_INFO), path);
  }
  // The base value itself is no item, so numbers start at 1: KO_FILE_VCD_SEGMENT + 3 is item 3.
  if (file.Type > KO_FILE_VCD_SEGMENT && file.Type <= KO_FILE_VCD_SEGMENT + KO_MAX_VCD_SEGMENTS) {
    return AddSegmentItem(file.Type - KO_FILE_VCD_SEGMENT, path);
  }
  return ReportBadRequest("Files of this type cannot be added to raw volumes");
}

ResultCode VideoCdRawVolume::AddControlFile(VideoCdFileCode code, const HostPath& path) {
  PreparedData source;
  KO_TRY(OpenPreparedData(path, source));
  std::unique_ptr<VideoCdRawDataFile>& file = controlFiles_[Raw(code)];
  if (!file) {
    auto added = std::make_unique<VideoCdRawDataFile>(*this, code);
    KO_TRY(added->Create());
    // The slot is filled only after Create has succeeded; after a failure it is still empty, and a
    // later call tries again.
    file = std::move(added);
  }
  file->SetSourceFile(std::move(source));
  return ResultCode::Ok;
}

ResultCode VideoCdRawVolume::AddSegmentItem(uint32_t item, const HostPath& path) {
  PreparedSectors source;
  KO_TRY(OpenPreparedSectors(path, source));
  if (!segments_.contains(item)) {
    auto added = std::make_unique<VideoCdRawSegmentFile>(*this, item);
    KO_TRY(added->Create());
    segments_[item] = std::move(added);
  }
  segments_[item]->SetSource(std::move(source));
  return ResultCode::Ok;
}

// Titles that are left out stay as empty tracks.
ResultCode VideoCdRawVolume::AddRawAvFile(uint32_t title, const koFile& file) {
  if (file.Type != KO_FILE_AV) return ReportBadRequest("Files of this type cannot be added to raw titles");
  PreparedSectors source;
  KO_TRY(OpenPreparedSectors(HostPath(TextOf(file.Path)), source));

  // New tracks join titles_ only when all of them have been created. With two titles present,
  // adding title 5 creates 3, 4 and 5, and only 5 gets a source. For a title that exists the loop
  // does not run, and its source is replaced.
  std::vector<std::unique_ptr<VideoCdRawAvFile>> added;
  for (auto next = static_cast<uint32_t>(titles_.size() + 1); next <= title; ++next) {
    KO_TRY(added.emplace_back(std::make_unique<VideoCdRawAvFile>(*this, next))->Create());
  }
  std::ranges::move(added, std::back_inserter(titles_));
  titles_[title - 1]->SetSource(std::move(source));
  return ResultCode::Ok;
}

// Gives nothing when the control file was not added. Only the first sector is kept in memory, so a
// record must lie within it.
template <class Record>
std::optional<Record> VideoCdRawVolume::LoadControlFile(VideoCdFileCode code) const {
  const auto& file = controlFiles_[Raw(code)];
  return file ? LoadAt<Record>(file->source().firstSector) : std::nullopt;
}

uint32_t VideoCdRawVolume::GetSegmentAreaStart() const {
  const auto info = LoadControlFile<InfoRecord>(VideoCdFileCode::Info);
  if (!info ||
      !IsOneOf(info->header.signatureText(), kVideoCdSignature, kSuperVideoCdSignature, kHighQualitySignature)) {
    return 0;
  }
  return SectorOfAddress(info->firstSegment);
}

// Title 1 is track 2, because the data track comes first. The search relies on entries in
// ascending track order: the first one that reaches the track decides, and further entries of the
// same track are ignored. With entries for tracks 2, 2 and 4, title 1 gets the first address and
// title 2 gets 0.
uint32_t VideoCdRawVolume::GetTitleStart(size_t title) const {
  const auto record = LoadControlFile<EntriesRecord>(VideoCdFileCode::Entries);
  if (!record || record->header.signatureText() != kEntriesSignature) return 0;
  const size_t track = title + 1;
  for (const EntriesRecord::Entry& entry : Slice<const EntriesRecord::Entry>(record->entries, 0, record->count)) {
    if (FromBcd(entry.track) >= track) return FromBcd(entry.track) == track ? SectorOfAddress(entry.address) : 0;
  }
  return 0;
}

// The order matters: overlaps are refused before anything is placed, the map hands the segments
// over by ascending item number, and the starts can be compared only after Update has laid out the
// tracks. When the post-gaps are absorbed, the lengths change and a second Update is needed.
ResultCode VideoCdRawVolume::LayOut(Window window, LayoutFor purpose, SpaceRecord* space) {
  KO_TRY(CheckSegmentsApart());
  // The zone keeps items of one priority in the order in which they were last added.
  for (const auto& [item, segment] : segments_) KO_TRY(GetDataZone()->AddData(*segment));

  DevSessionParam session = MakeSession();
  FitTracksToEntries(session);
  KO_TRY(Update(window, session, purpose, space));
  if (session.atOnce()) {
    AbsorbPostGaps(session);
    KO_TRY(Update(window, session, purpose, space));
  }
  return CheckTrackStarts(session);
}

ResultCode VideoCdRawVolume::CheckSegmentsApart() const {
  uint32_t firstFree = 0;
  for (const auto& [item, segment] : segments_) {
    if (item < firstFree)
      return ReportFailure("Overlapping Segment Play Item files cannot be recorded", ResultCode::BadRequest);
    // Ascending items need comparing only with the one before: if item 1 fills three segments, the
    // first free one is 4, so item 3 is refused and item 4 accepted.
    firstFree = item + segment->sectors() / kSegmentSectors;
  }
  return ResultCode::Ok;
}

// Makes each track as long as it takes to reach the next, as far as the addresses ascend. Index 0 is the data track.
void VideoCdRawVolume::FitTracksToEntries(DevSessionParam& session) {
  // Lengths from an earlier layout would otherwise remain on the tracks that the loop does not
  // reach.
  for (const auto& title : titles_) title->SetTrackLength(0);
  uint32_t start = 0;
  for (size_t index = 0; index < session.tracks.size(); ++index) {
    const uint32_t nextStart = GetTitleStart(index + 1);
    // Also ends the loop when the next start is unknown, that is 0, and keeps the subtraction
    // below from wrapping. If the gap is 152 sectors, a track at 1,000 followed by one at 5,000
    // gets a length of 3,848.
    if (nextStart <= start + kSectorsBetweenTracks) return;
    const uint32_t length = nextStart - start - kSectorsBetweenTracks;
    session.tracks[index].length = length;
    if (index != 0) titles_[index - 1]->SetTrackLength(length);
    start = nextStart;
  }
}

// A session written at once has no run-out: those sectors are the title's to write.
void VideoCdRawVolume::AbsorbPostGaps(DevSessionParam& session) {
  for (size_t title = 1; title <= titles_.size(); ++title) {
    DevSessionTrack& track = session.tracks[title];
    // The last title loses its post-gap without growing, since no track follows whose start has to
    // be kept. For the others, length and post-gap keep their sum: 3,848 + 2 becomes 3,850 + 0.
    const uint32_t postGap = std::exchange(track.postGap, 0);
    if (title == titles_.size()) return;
    track.length += postGap;
    titles_[title - 1]->SetTrackLength(track.length);
  }
}

ResultCode VideoCdRawVolume::CheckTrackStarts(const DevSessionParam& session) const {
  for (size_t title = 1; title <= titles_.size(); ++title) {
    const uint32_t start = GetTitleStart(title);
    // A title without an entry may start anywhere.
    if (start != 0 && start != session.tracks[title].start) {
      return ReportFailure("Unable to place A/V track at address specified in ENTRIES", ResultCode::BadRequest);
    }
  }
  return ResultCode::Ok;
}

}  // namespace ko
