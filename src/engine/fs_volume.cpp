/*
 * Keeps a volume's zones in order and carries them through layout and recording. Update refreshes
 * the medium, enters write mode if the layout is for writing, and has VolumeLayout place the
 * zones; Write needs that mode and hands the work to RecordingRun. Both set writeMedium_ for their
 * own duration and clear it on the way out, so the blocking factor and the layer end depend on
 * being used inside them. Options, CD-Text and time texts are kept beside the zones.
 */
#include "engine/fs_volume.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>

#include "base/scope_exit.h"
#include "engine/medium.h"
#include "engine/recording_run.h"
#include "engine/volume_layout.h"
#include "platform/text.h"
#include "runtime/report.h"

namespace ko {
namespace {

constexpr size_t kTimeTextLength = 16;

constexpr koRecOptions kDefaultRecOptions{.StructLength = sizeof(koRecOptions),
                                          .VerifyMode = KO_VERIFY_NONE,
                                          .Option1 = 0,
                                          .Option2 = 0,
                                          .Option3 = 1,
                                          .Option4 = 1,
                                          .Option5 = 1};

// Spread over all the bits, so that a later tick count does not undo the difference.
uint32_t NextIdentity() {
  // The multiplier is odd, so modulo 2^32 it maps different counts to different values, and the
  // atomic increment gives two threads different counts. Identities repeat only after 2^32
  // volumes.
  constexpr uint32_t kGoldenRatio = 0x9E3779B1;
  static std::atomic<uint32_t> volumesMade = 0;
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&volumesMade)) + ++volumesMade * kGoldenRatio;
}

// Packs the date into the upper 16 bits and the time into the lower, with the seconds halved to
// fit five bits. 2024-03-05 14:07:30 gives 0x5865 and 0x70EF, so 0x586570EF.
uint32_t ToDosDateAndTime(const CalendarTime& time) {
  constexpr uint32_t kFirstYear = 1980;
  const uint32_t date = (time.year - kFirstYear) << 9 | uint32_t{time.month} << 5 | time.day;
  return date << 16 | uint32_t{time.hour} << 11 | uint32_t{time.minute} << 5 | time.second / 2U;
}

}  // namespace

FsVolume::FsVolume()
    : constructionTime_(CsGetSystemTimeAsFileTime()), identity_(NextIdentity()), recOptions_(kDefaultRecOptions) {
  SetCreationTime(constructionTime_);
}

FsVolume::~FsVolume() {
  // RemoveZone must unlink the zone, or the loop would get the same one again. Zones without Owned
  // live on with no volume.
  while (FsVolumeZone* const zone = GetLastZone()) {
    RemoveZone(*zone);
    if (zone->Has(ZoneFlags::Owned)) delete zone;
  }
}

FsVolumeZone* FsVolume::GetFirstZoneToRecord() const {
  FsVolumeZone* zone = GetFirstZone();
  while (zone && zone->Has(ZoneFlags::Protected)) zone = GetNextZone(*zone);
  return zone;
}

FsVolumeZone* FsVolume::FindZoneBySector(uint32_t sector) const {
  for (FsVolumeZone& zone : zones_) {
    // Testing the start first keeps the subtraction from wrapping, and subtracting avoids a start
    // + length beyond 32 bits. With start 100 and length 50, sector 149 matches and 150 does not.
    if (zone.Has(ZoneFlags::LaidOut) && sector >= zone.start() && sector - zone.start() < zone.length()) return &zone;
  }
  return nullptr;
}

ResultCode FsVolume::InsertZone(FsVolumeZone& zone, FsVolumeZone* after) {
  if (&zone == after) return ResultCode::Internal;
  // Unlinking comes before the search for the successor: a zone that already stood right behind
  // the reference would be its own successor, and InsertZoneBefore would refuse it.
  RemoveZone(zone);
  return InsertZoneBefore(zone, after ? GetNextZone(*after) : nullptr);
}

ResultCode FsVolume::InsertZoneBefore(FsVolumeZone& zone, FsVolumeZone* before) {
  if (&zone == before) return ResultCode::Internal;
  zones_.InsertBefore(before, zone);
  zone.SetVolume(this);
  return ResultCode::Ok;
}

void FsVolume::RemoveZone(FsVolumeZone& zone) {
  zone.SetVolume(nullptr);
  zone.Unlink();
}

// The caller's pointer owns the zone until it is inserted. Then it has to be released, because
// Owned makes the volume's destructor delete the zone. On failure the pointer is null.
ResultCode FsVolume::GetCompatibleZone(const DevTrackEntry& track, std::unique_ptr<FsVolumeZone>& zone) {
  zone.reset();
  auto made = std::make_unique<FsVolumeZone>();
  KO_TRY(made->AdoptZoneMode(track.mode));
  made->LayOverTrack(track);
  made->SetFlags(ZoneFlags::Owned | ZoneFlags::Protected | ZoneFlags::HoldsRecorded);
  zone = std::move(made);
  return ResultCode::Ok;
}

ResultCode FsVolume::ReadFromMedium(Window window, FsVolumeMedia* medium, const SectorReadRequest& request,
                                    uint32_t* sectorsRead) {
  if (!medium) return ResultCode::NotMounted;
  DevObject* const device = medium->GetDevice();
  if (!device) return FsMapError(DevStatus::NotPossible);
  uint32_t unwanted = 0;
  return FsMapError(device->ReadWithMessage(window, request, Quiet::Yes, sectorsRead ? *sectorsRead : unwanted));
}

ResultCode FsVolume::Update(Window window, FsVolumeMedia* medium, DevSessionParam& session, LayoutFor purpose,
                            SpaceRecord* space) {
  if (space) space->ClearFigures();
  layoutConflict_.clear();
  if (!medium) return ResultCode::NotMounted;
  if (!medium->IsMounted()) return ResultCode::BadRequest;
  writeMedium_ = medium;
  const ScopeExit forgetMedium([this] { writeMedium_ = nullptr; });
  KO_TRY(medium->Refresh(window));

  // Write mode comes before the layout, since SetLayerEndAddress refuses a medium that is not in
  // it. A failed layout leaves the mode if this call entered it; a medium that was already writing
  // stays so.
  const bool entersWriteMode = purpose == LayoutFor::Writing && !medium->IsWriting();
  if (entersWriteMode) KO_TRY(medium->BeginWrite(window));
  ScopeExit leaveWriteMode([&] {
    if (entersWriteMode) Ignore(medium->EndWrite(window));
  });

  VolumeLayout layout(*this, window, session, purpose);
  KO_TRY(layout.Run());
  if (space) layout.Describe(*space);
  leaveWriteMode.Dismiss();
  return ResultCode::Ok;
}

ResultCode FsVolume::Write(Window window, FsVolumeMedia* medium, DevObject* readDevice) {
  if (!medium) return ResultCode::NotMounted;
  if (!medium->IsMounted() || !medium->IsWriting()) return ResultCode::BadRequest;
  writeMedium_ = medium;
  readDevice_ = readDevice;
  const ScopeExit forgetRun([this] {
    writeMedium_ = nullptr;
    readDevice_ = nullptr;
    sourceError_ = false;
  });
  return RecordingRun(*this, window).Run();
}

uint32_t FsVolume::GetBlockingFactor() const { return writeMedium_ ? writeMedium_->blockingFactor() : 1; }

ResultCode FsVolume::SetLayerEndAddress(uint32_t sector) {
  // Only a recording chooses where the first layer ends; a layout for a query keeps the medium's own.
  if (!writeMedium_ || !writeMedium_->IsWriting()) return ResultCode::BadRequest;
  // Rounding in 64 bits keeps an address near the top of the range from wrapping to a small one
  // that would pass the limit. With a factor of 16, sector 1000 becomes 1008.
  const uint64_t end = std::max<uint64_t>(RoundUp<uint64_t>(sector, GetBlockingFactor()), layerInfo_.lowerLimit);
  if (end > layerInfo_.upperLimit) {
    ReportInternalError("Illegal address in FsVolume::SetLayerEndAddress()");
    return ResultCode::BadRequest;
  }
  layerInfo_.chosenEnd = static_cast<uint32_t>(end);
  return ResultCode::Ok;
}

ResultCode FsVolume::SetRecOptions(const koRecOptions* options) {
  if (!options) options = &kDefaultRecOptions;
  if (!IsOneOf(options->VerifyMode, KO_VERIFY_NONE, KO_VERIFY_READ, KO_VERIFY_COMPARE)) return ResultCode::BadParameter;
  recOptions_ = *options;
  recOptions_.StructLength = sizeof(koRecOptions);
  return ResultCode::Ok;
}

// Replaces the packs of an earlier call instead of adding to them.
void FsVolume::AddCdText(const koCdTextPacks& packs) {
  const Bytes data = Slice(Bytes(packs.Data), 0, packs.nData);
  cdText_.assign(data.begin(), data.end());
}

void FsVolume::SetCreationTime(FileTime time) {
  volumeTime_ = time;
  const auto ticks = static_cast<uint32_t>(CsGetMilliseconds());
  const std::optional<CalendarTime> calendar = CsFileTimeToSystemTime(time);
  if (!calendar) {
    // Without a calendar date both texts are the tick count and the identity in hexadecimal, so
    // the creation time text is no date then.
    creationTimeText_ = uniqueText_ = FormatW("%08X%08X", ticks, identity_);
    return;
  }
  const uint32_t stamp = ToDosDateAndTime(*calendar);
  // Volumes with the same stamp and tick count still differ in the second half, through the
  // identity.
  uniqueText_ = FormatW("%08X%08X", stamp, ticks ^ ~identity_ ^ stamp);
  creationTimeText_ = FormatW("%04d/%02d/%02d %02d:%02d", calendar->year, calendar->month, calendar->day,
                              calendar->hour, calendar->minute);
  creationTimeText_.resize(kTimeTextLength);
}

void FsVolume::ApplyTimeStamps(const koVolumeTimes* times) {
  const FileTime requested = times ? ToFileTime(times->CreationTime) : 0;
  SetCreationTime(requested != 0 ? requested : constructionTime_);
}

}  // namespace ko
