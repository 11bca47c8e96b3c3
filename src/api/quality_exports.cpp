// The exported functions that judge a disc: by reading all of it, and by the error rates that a drive measures.
#include <kodeon/device.h>

#include "api/arguments.h"
#include "api/dev_call.h"
#include "api/disc_queries.h"
#include "api/read_session.h"
#include "base/bytes.h"
#include "runtime/report.h"

namespace ko {
namespace {

using enum MediumType;

bool IsCheckableDvd(MediumType type) { return IsDvd(type) && type != DvdRwDl; }

// ---- Quality

uint32_t QualityOf(DevStatus status) {
  // A recovered error means that the drive got the data after some recovery, so the blocks are
  // weak, not unreadable. A failure with neither of these two sense keys counts as unreadable.
  if (SenseKeyOf(status) == SenseKey::RecoveredError) return KO_QUALITY_WEAK;
  return SenseKeyOf(status) == SenseKey::BlankCheck ? KO_QUALITY_BLANK : KO_QUALITY_UNREADABLE;
}

// Turns the buffers that are read into ranges that follow one another without a gap.
class QualityReporter {
 public:
  QualityReporter(const CopyTrackTable& tracks, const koQualityParam& param, KoQualityCallback callback)
      : tracks_(tracks), report_{.UserData = param.UserData, .UserValue = param.UserValue}, callback_(callback) {}

  // Called for each buffer that VerifyTracks reads. Sectors between the last range and this buffer
  // are reported as skipped: with everything below 100 reported, a buffer at 110 first yields 100
  // to 109, already under the new buffer's track number.
  DevReadAnswer Take(const DevReadReport& buffer) {
    const BlockForm form = BlockFormOf(tracks_, buffer.track);
    report_.TrackNo = buffer.track;
    report_.BlockKind = form.kind;
    report_.BlockSize = form.rawSize;
    ReportUpTo(buffer.firstSector, KO_QUALITY_SKIPPED);
    if (Failed(buffer.status)) {
      ReportUpTo(buffer.firstSector + buffer.sectors, QualityOf(buffer.status));
    } else {
      ReportReadable(buffer);
    }
    return stopped_ ? DevReadAnswer::Stop : DevReadAnswer::Continue;
  }

  // Called after the reading to close the gap up to Capacity. Recorded blocks that no buffer
  // reached are skipped and keep the last buffer's track and form. The rest is blank and belongs
  // to no track, so those fields are cleared in between.
  void Finish(const koDiscInfo& disc) {
    ReportUpTo(Remainder(disc.Capacity, disc.FreeBlocks), KO_QUALITY_SKIPPED);
    report_.TrackNo = report_.BlockKind = report_.BlockSize = 0;
    ReportUpTo(disc.Capacity, KO_QUALITY_BLANK);
  }

 private:
  void ReportReadable(const DevReadReport& buffer) {
    // A nonzero mark makes one sector weak. For eight sectors from 100 with marks at index 2 and 3
    // the reports are 100 to 101 good, 102 weak, 103 weak and 104 to 107 good; neighbouring weak
    // sectors are not merged. Without marks the whole buffer is good.
    for (uint32_t index = 0; index < buffer.sectorMarks.size(); ++index) {
      if (buffer.sectorMarks[index] == 0) continue;
      ReportUpTo(buffer.firstSector + index, KO_QUALITY_GOOD);
      ReportUpTo(buffer.firstSector + index + 1, KO_QUALITY_WEAK);
    }
    ReportUpTo(buffer.firstSector + buffer.sectors, KO_QUALITY_GOOD);
  }

  void ReportUpTo(uint32_t end, uint32_t kind) {
    // An empty range, or one that has been reported already, makes no callback, so next_ only
    // moves forward and ranges never overlap. After a nonzero answer from the callback no further
    // calls are made.
    if (stopped_ || end <= next_) return;
    report_.Kind = kind;
    report_.FirstBlock = next_;
    report_.Blocks = end - next_;
    next_ = end;
    stopped_ = callback_(&report_) != 0;
  }

  const CopyTrackTable& tracks_;
  koQualityReport report_;
  KoQualityCallback callback_;
  uint32_t next_ = 0;
  bool stopped_ = false;
};

ResultCode CheckQuality(Window window, DevHandle& handle, KoQualityCallback callback, const koQualityParam* param) {
  if (ResIsBadCodePtr(callback)) return ResultCode::BadPointer;
  KO_TRY(CheckInput(param, "koQualityParam"));
  KO_TRY(ResumeReading(window, handle));
  DevObject& device = handle.device();
  DevCopyDiscInfo disc;
  KO_TRY(GetSourceDisc(window, device, disc));
  const bool blocksFit = disc.type >= Worm2048 && disc.type <= Mo4096;
  if (!IsCd(disc.type) && !IsCheckableDvd(disc.type) && !IsBluRay(disc.type) && !blocksFit) {
    return ResultCode::UnsupportedMedium;
  }
  CopyTrackTable tracks;
  KO_TRY(GetSourceTracks(window, device, disc, tracks));

  DevReadTracksParam reading = ReadParamOf(handle);
  reading.checkQuality = true;
  reading.withPreGap = false;
  QualityReporter reporter(tracks, *param, callback);
  KO_TRY(device.VerifyTracks(window, reading, [&](const DevReadReport& buffer) { return reporter.Take(buffer); }));
  koDiscInfo info;
  KO_TRY(QueryDiscInfo(window, device, info));
  reporter.Finish(info);
  return ResultCode::Ok;
}

// ---- Error rates

// DiscItem::ErrorRate: what is to be measured, and what comes back.
struct ErrorRateRequest {
  uint32_t reserved;
  uint32_t physicalAddress;
  uint32_t blocks;
  uint32_t unit;
};

struct ErrorRateAnswer {
  uint32_t second;
  uint32_t reserved1;
  uint32_t first;
  uint32_t reserved2;
};

// A second of a CD (ECMA-130 12.5), and eight ECC blocks of a DVD.
struct ErrorScale {
  uint32_t blocksPerSample;
  uint32_t unit;
  uint32_t firstLimit;
  uint32_t secondLimit;
  // Added to a block number to form the physical address, so block 16 with 0x30000 becomes
  // 0x30010.
  uint32_t addressOfBlock0;
};

// A second limit of 0 means that any nonzero second figure counts as above the limit.
constexpr ErrorScale kCdScale{kFramesPerSecond, kFramesPerSecond, 220, 0, 0x6000};
constexpr ErrorScale kDvdScale{128, 8, 280, 32, 0x30000};
constexpr ErrorScale kDvdRamScale{128, 8, 280, 32, 0x31000};

class ErrorRateMeter {
 public:
  ErrorRateMeter(DevObject& device, const ErrorScale& scale, uint32_t capacity, const koErrorRateParam& param,
                 KoErrorRateCallback callback)
      : device_(device),
        scale_(scale),
        report_{.UserData = param.UserData,
                .UserValue = param.UserValue,
                .BlocksPerSample = scale.blocksPerSample,
                .EndBlock = capacity,
                .First = {.Limit = scale.firstLimit},
                .Second = {.Limit = scale.secondLimit}},
        callback_(callback) {}

  ResultCode Measure(Window window, uint32_t start, uint32_t end) {
    KO_TRY(PassOver(start));
    while (next_ < end) {
      // The last sample may be shorter: 300 blocks at 128 per sample give 128, 128 and 44.
      const uint32_t blocks = std::min(scale_.blocksPerSample, end - next_);
      ErrorRateAnswer answer{};
      KO_TRY(Sample(window, blocks, answer));
      // Incremented before the figures are counted, because Count divides by Samples and takes the
      // value 1 as the first sample.
      ++report_.Samples;
      Count(answer.first, report_.First, firstSum_);
      Count(answer.second, report_.Second, secondSum_);
      KO_TRY(Report(blocks, false));
    }
    return ResultCode::Ok;
  }

  // Reports the blocks up to `end` as unmeasured, with both values at zero. The running sums are
  // left alone, so gaps don't lower the averages.
  ResultCode PassOver(uint32_t end) {
    report_.First.Value = report_.Second.Value = 0;
    return end > next_ ? Report(end - next_, true) : ResultCode::Ok;
  }

 private:
  ResultCode Sample(Window window, uint32_t blocks, ErrorRateAnswer& answer) {
    const ErrorRateRequest request{0, next_ + scale_.addressOfBlock0, blocks, scale_.unit};
    const ResultCode asked = FsMapError(device_.SetDmdi(window, DiscItem::ErrorRate, AsBytes(request), 0, 0));
    // ResumeReading uses BadRequest for a host that has begun no reading, so the same result from
    // the device is passed on as Device instead.
    if (Failed(asked)) return asked == ResultCode::BadRequest ? ResultCode::Device : asked;
    return FsMapError(device_.GetDmdi(window, DiscItem::ErrorRate, AsMutableBytes(answer), 0, 0));
  }

  // With a limit of 280 the values 10, 300 and 20 give AboveLimit 1, Lowest 10, Highest 300 and
  // Average 330 / 3 = 110. The first value seeds Lowest, which would otherwise stay at its initial
  // 0.
  void Count(uint32_t value, koErrorFigure& figure, uint64_t& sum) const {
    sum += value;
    figure.Value = value;
    figure.AboveLimit += value > figure.Limit;
    figure.Lowest = report_.Samples == 1 ? value : std::min(figure.Lowest, value);
    figure.Average = static_cast<uint32_t>(sum / report_.Samples);
    figure.Highest = std::max(figure.Highest, value);
  }

  ResultCode Report(uint32_t blocks, bool unmeasured) {
    report_.FirstBlock = next_;
    report_.Blocks = blocks;
    report_.Unmeasured = unmeasured;
    next_ += blocks;
    return callback_(&report_) == 0 ? ResultCode::Ok : ResultCode::Cancelled;
  }

  DevObject& device_;
  const ErrorScale& scale_;
  koErrorRateReport report_;
  KoErrorRateCallback callback_;
  uint32_t next_ = 0;
  uint64_t firstSum_ = 0;
  uint64_t secondSum_ = 0;
};

// Tracks of variable packets that follow one another in a session are one stretch of the recording. Leaves `number` at
// the last of them.
ResultCode FindEndOfStretch(Window window, DevObject& device, const CopyTrackTable& tracks, uint32_t& number,
                            uint32_t& end) {
  DevCopyPacketInfo packets;
  if (tracks[number].writtenInPackets) {
    KO_TRY(device.CopyGetPacketInfo(window, number, packets));
    // A packet size of 0 stands for variable packets, and `packets` describes tracks[number] at
    // each test. If tracks 1 to 3 qualify in one session, `number` ends at 3 and `end` is the end
    // of track 3 plus its link size. A following packet track of the same session is still
    // included if its own size is fixed, but then ends the stretch.
    for (; number + 1 < tracks.size() && packets.packetSize == 0; ++number) {
      if (!tracks[number + 1].writtenInPackets || tracks[number + 1].session != tracks[number].session) break;
      KO_TRY(device.CopyGetPacketInfo(window, number + 1, packets));
    }
  }
  end = SaturatingSum(SaturatingSum(tracks[number].start, tracks[number].length), packets.linkSize);
  return ResultCode::Ok;
}

ResultCode DetermineErrorRate(Window window, DevHandle& handle, KoErrorRateCallback callback,
                              const koErrorRateParam* param) {
  if (ResIsBadCodePtr(callback)) return ResultCode::BadPointer;
  KO_TRY(CheckInput(param, "koErrorRateParam"));
  if (param->Mode != 0) return ReportBadParameter("koErrorRateParam::Mode");
  DevObject& device = handle.device();
  koDiscInfo info;
  KO_TRY(QueryDiscInfo(window, device, info));
  KO_TRY(ResumeReading(window, handle));
  DevCopyDiscInfo disc;
  KO_TRY(GetSourceDisc(window, device, disc));
  if (!IsCd(disc.type) && !IsCheckableDvd(disc.type)) return ResultCode::UnsupportedMedium;
  CopyTrackTable tracks;
  KO_TRY(GetSourceTracks(window, device, disc, tracks));

  // Tests for a CD first, since the comparison with DvdRam only separates kinds of DVD and depends
  // on the order of the enumerators.
  const ErrorScale& scale = IsCd(disc.type) ? kCdScale : disc.type >= DvdRam ? kDvdRamScale : kDvdScale;
  ErrorRateMeter meter(device, scale, info.Capacity, *param, callback);
  for (uint32_t number = disc.firstTrack; number <= disc.lastTrack; ++number) {
    // Read before FindEndOfStretch moves `number` on to the last track of the stretch; the loop
    // then continues behind it.
    const uint32_t start = tracks[number].start;
    uint32_t end = 0;
    KO_TRY(FindEndOfStretch(window, device, tracks, number, end));
    KO_TRY(meter.Measure(window, start, end));
  }
  return meter.PassOver(info.Capacity);
}

}  // namespace
}  // namespace ko

using namespace ko;

// Needs a KoDevBeginReadTracks on the handle first; otherwise ResumeReading answers BadRequest.
KoBool KoDevReadCheckQuality(KoWindow caller, KoResult* result, KoDevHandle* device, KoQualityCallback callback,
                             const koQualityParam* param) {
  return WithDevice(GetApiName(ApiId::DevReadCheckQuality), caller, result, device,
                    [&](Window window, DevHandle& handle) { return CheckQuality(window, handle, callback, param); });
}

KoBool KoDevReadDetermineErrorRate(KoWindow caller, KoResult* result, KoDevHandle* device, KoErrorRateCallback callback,
                                   const koErrorRateParam* param) {
  return WithDevice(
      GetApiName(ApiId::DevReadDetermineErrorRate), caller, result, device,
      [&](Window window, DevHandle& handle) { return DetermineErrorRate(window, handle, callback, param); });
}
