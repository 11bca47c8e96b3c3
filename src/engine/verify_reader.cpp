#include "engine/verify_reader.h"

#include <algorithm>
#include <new>
#include <string>
#include <utility>

#include "device/status_text.h"
#include "engine/medium.h"
#include "engine/zone.h"
#include "runtime/object_memory.h"
#include "runtime/report.h"

namespace ko {
namespace {

constexpr uint32_t kReaderPriority = 75;
constexpr uint32_t kRandomReadSize = 64 * kKiB;

uint8_t OrDeviceDefault(uint8_t setting) { return setting != 0 ? setting : DevReadTracksParam::kDeviceDefault; }

DevReadTracksParam ParamToReadBack(const FsVolumeZone& zone, const koRecOptions& options) {
  using enum SectorMode;
  DevReadTracksParam param;
  param.selection = TrackSelection::Only(static_cast<uint8_t>(zone.trackNumber()));
  param.withEcc = IsOneOf(zone.mode(), Mode1WithEcc, XaWithEcc, Mode2);
  param.raw = IsOneOf(zone.mode(), Mode1Raw, XaRaw, Mode2Raw);
  param.withPreGap = false;
  param.retries = OrDeviceDefault(options.Option1);
  param.speed = OrDeviceDefault(options.Option2);
  return param;
}

// Addresses in the first pre-gap of a CD are negative.
int32_t Distance(uint32_t from, uint32_t to) { return static_cast<int32_t>(to - from); }

}  // namespace

VerifyReader::VerifyReader(const FsVolumeZone& zone, FsVolumeMedia& medium, const koRecOptions& options)
    : medium_(medium),
      param_(ParamToReadBack(zone, options)),
      track_(zone.trackNumber()),
      end_(zone.end()),
      sectorSize_(zone.sectorSize()),
      wanted_(zone.start()) {}

VerifyReader::~VerifyReader() {
  stop_ = true;
  bufferConsumed_.Set();
  thread_.Join(window_);
}

ResultCode VerifyReader::Start(Window window, bool byAddress) {
  window_ = window;
  byAddress_ = byAddress;
  readerHeld_ = !kHelperThreads;
  if (!Failed(thread_.Start([this] { ReaderThread(); }))) {
    // Without helper threads the caller goes on once the reader's thread waits for it.
    if (!kHelperThreads && Failed(bufferReady_.Wait(window))) return ResultCode::Internal;
    return ResultCode::Ok;
  }
  ReportInternalError("Failed to create thread in FsVolumeVerify::VerifyZone()");
  return ResultCode::NoMemory;
}

ResultCode VerifyReader::Fetch(Window window, uint32_t sector, const DevReadReport*& buffer) {
  for (;; Release(sector)) {
    if (!callersTurn_ && std::exchange(readerHeld_, false)) bufferConsumed_.Set();
    if (!callersTurn_ && Failed(bufferReady_.Wait(window))) return ResultCode::Internal;
    callersTurn_ = true;
    if (!offered_) {
      // Without helper threads the reader's thread has ended, its exit too, before the caller goes on.
      if (!kHelperThreads) thread_.Join(window);
      // Without a failure of its own, the reader has found the medium shorter than the zone.
      return Failed(readerResult_) ? ReportReaderFailure() : ReportUnreadable(sector);
    }

    const int32_t index = Distance(offered_->firstSector, sector);
    if (Failed(offered_->status)) {
      // Reading ahead may have run into an area that was passed over.
      if (byAddress_ && index != 0) continue;
      return ReportUnreadable(offered_->firstSector, offered_->errorText);
    }
    if (index >= 0 && static_cast<uint32_t>(index) < offered_->sectors) {
      buffer = offered_;
      return ResultCode::Ok;
    }
    // The medium has passed over the sector.
    if (index < 0 && offered_->sectors != 0) return ReportUnreadable(sector);
  }
}

void VerifyReader::Release(uint32_t nextSector) {
  wanted_ = nextSector;
  callersTurn_ = false;
  // Without helper threads the reader goes on only when the caller next waits for a buffer, so that the two never run
  // at the same time.
  if (kHelperThreads) {
    bufferConsumed_.Set();
  } else {
    readerHeld_ = true;
  }
}

ResultCode VerifyReader::ReportUnreadable(uint32_t sector, std::string_view cause) const {
  if (cause.empty()) {
    MsgPrint(MsgSeverity::Error, MsgId::VerifyUnreadable, {sector, track_});
  } else {
    MsgPrint(MsgSeverity::Error, MsgId::VerifyUnreadableCause, {sector, track_, cause});
  }
  return ResultCode::Verify;
}

// A device that reads no track back says so by refusing the request.
ResultCode VerifyReader::ReportReaderFailure() const {
  if (readerResult_ == ResultCode::BadRequest) {
    ReportMessage("The recording is complete, but it was not verified: track " + std::to_string(track_) +
                  " cannot be read back from this medium");
  }
  return readerResult_;
}

void VerifyReader::ReaderThread() {
  // Without helper threads the reader says that it waits, and begins only when the caller first waits for a buffer.
  bool begins = true;
  if (!kHelperThreads) {
    bufferReady_.Set();
    begins = !Failed(bufferConsumed_.Wait(nullptr)) && !stop_;
  }
  Ignore(CsSetThreadPriority(kReaderPriority));
  const MutedMessages muted;  // the host's callback belongs to the host's threads
  try {
    if (begins) readerResult_ = byAddress_ ? ReadRandom() : ReadTrack();
  } catch (const std::bad_alloc&) {
    readerResult_ = ResultCode::NoMemory;
  }
  offered_ = nullptr;
  bufferReady_.Set();
}

ResultCode VerifyReader::ReadTrack() {
  return medium_.CpyVerifyTracks(nullptr, param_, [this](const DevReadReport& buffer) {
    return Offer(buffer) ? DevReadAnswer::Continue : DevReadAnswer::Stop;
  });
}

ResultCode VerifyReader::ReadRandom() {
  DevObject& device = *medium_.GetDevice();
  const DioBuffer memory(kRandomReadSize);
  uint32_t sectorsPerRead = kRandomReadSize / sectorSize_;
  if (medium_.blockingFactor() > 1) sectorsPerRead = std::min(sectorsPerRead, medium_.blockingFactor());

  while (wanted_ < end_) {
    DevReadReport buffer;
    buffer.firstSector = wanted_;
    const SectorReadRequest request{wanted_, std::min(sectorsPerRead, end_ - wanted_), memory.bytes(),
                                    SectorReadMode::AsRecorded};
    const DevStatus status = device.Read(nullptr, request, buffer.sectors);
    buffer.data = memory.bytes().first(size_t{buffer.sectors} * sectorSize_);

    // After a partial read the good sectors go first; the next read begins with the bad one.
    std::string errorText;
    if (buffer.sectors == 0) {
      if (!Failed(status)) break;
      errorText = DrvGetErrorText(status);
      buffer.status = status;
      buffer.errorText = errorText;
    }
    if (!Offer(buffer)) break;
  }
  return ResultCode::Ok;
}

bool VerifyReader::Offer(const DevReadReport& buffer) {
  if (stop_) return false;
  offered_ = &buffer;
  bufferReady_.Set();
  return !Failed(bufferConsumed_.Wait(nullptr)) && !stop_;
}

}  // namespace ko
