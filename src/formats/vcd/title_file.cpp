/*
 * Turns an MPEG file into a title or a menu of the disc. Both Create methods analyse the stream
 * first, check it for its role, pad it to the length that the role needs, and only then add it to
 * the volume. Entries are kept as pack numbers and become sector addresses on request, since the
 * addresses are known only after the layout.
 */
#include "formats/vcd/title_file.h"

#include <kodeon/video.h>

#include <algorithm>

#include "base/sector.h"
#include "engine/zone.h"
#include "formats/vcd/stream_rules.h"
#include "runtime/report.h"

namespace ko {
namespace {

constexpr uint32_t kMaxTitleEntries = 99;
constexpr mpeg::Ticks kScanInterval = mpeg::kTicksPerSecond / 2;

}  // namespace

ResultCode VideoCdVideoFile::Create(Window window, const HostPath& path, uint32_t title) {
  KO_TRY(Analyse(window, path, format().FileNumberOfTitle(title)));
  KO_TRY(CheckTitleStream(stream(), format()));
  // Padding comes before the file enters its track, so that a short stream still fills the minimum
  // track length.
  ExtendTo(kMinTrackSectors);
  return AddAsTrack(title);
}

ResultCode VideoCdVideoFile::DefineEntries(std::span<const uint32_t> times) {
  // Time stamps may jump back; the latest one so far does not, and can be searched.
  const std::vector<AccessPoint>& points = stream().accessPoints;
  // reached[0] stays 0, so the search below never lands before the first point and the index
  // cannot drop below 0. With point times 100, 200, 150, 300 this holds 0, 200, 200, 300; a time
  // of 120 means target 220 and picks index 2.
  std::vector<mpeg::Ticks> reached(points.size());
  for (size_t i = 1; i < points.size(); ++i) reached[i] = std::max(reached[i - 1], points[i].time);

  std::vector<bool> chosen(points.size());
  for (const uint32_t time : times) {
    const uint64_t target = uint64_t{points.front().time} + time;
    // Times that lead to the same point set the same flag and so yield one entry.
    chosen[std::ranges::upper_bound(reached, target) - reached.begin() - 1] = true;
  }

  ResetEntries();
  // Point 0 is left out because the start of the track is already counted as an entry. Walking the
  // flags also puts the pack numbers in ascending order, whatever the order of the times.
  for (size_t i = 1; i < points.size(); ++i) {
    if (chosen[i]) laterEntries_.push_back(points[i].pack);
  }
  if (entryCount() <= kMaxTitleEntries) return ResultCode::Ok;
  ResetEntries();
  return ReportBadRequest("Number of entries exceeds 99");
}

std::vector<uint32_t> VideoCdVideoFile::GetEntries() const {
  std::vector<uint32_t> sectors = {zone()->start()};
  for (const uint32_t pack : laterEntries_) sectors.push_back(SectorOfPack(pack));
  return sectors;
}

// Rounds down: a last stretch shorter than half a second gets no scan point.
uint64_t VideoCdVideoFile::GetScanPointCount() const { return stream().duration / kScanInterval; }

// For each half second the nearest access point, and of two that are equally near the earlier.
std::vector<uint32_t> VideoCdVideoFile::GetScanPoints() const {
  const std::vector<AccessPoint>& points = stream().accessPoints;
  std::vector<uint32_t> sectors(GetScanPointCount());
  size_t current = 0;
  int64_t time = points.front().time;
  for (uint32_t& sector : sectors) {
    // The wanted time only grows, so `current` never has to go back. With points at 0 and 80, a
    // time of 60 moves on to 80 (20 < 60), but 40 stays at 0 because the distances are equal.
    while (current + 1 < points.size() && points[current].time < time &&
           points[current + 1].time - time < time - points[current].time) {
      ++current;
    }
    sector = SectorOfPack(points[current].pack);
    time += kScanInterval;
  }
  return sectors;
}

ResultCode VideoCdMenuFile::Create(Window window, const HostPath& path, uint32_t title, uint32_t firstSegment) {
  KO_TRY(Analyse(window, path, kSegmentFileNumber));
  KO_TRY(CheckMenuStream(stream(), format()));
  // Fills the last segment, so that segments() divides without a remainder.
  ExtendTo(RoundUp(sectors(), kSegmentSectors));
  // Segments count from 1, hence the - 1: a menu of 2 segments that begins at 3 ends at 2 + 2 = 4.
  if (firstSegment - 1 + segments() > KO_MAX_VCD_SEGMENTS) {
    return ReportBadRequest("Too many segments occupied by menu files");
  }
  playback_ = {title, firstSegment};
  return AddAsSegmentItem(firstSegment);
}

// Segments begin on a whole second.
ResultCode VideoCdMenuFile::Place(Window window) {
  // The offset counts bytes, and has to be aligned before the base class places the file there.
  SetOffset(RoundUp(offset(), uint64_t{kFramesPerSecond} * kMode2SectorSize));
  return VideoCdAvObject::Place(window);
}

}  // namespace ko
