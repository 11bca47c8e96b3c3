/*
 * Measures the tracks of a disc and reads them through MMC commands. MeasureTrack finds a track's
 * extent from the table of contents and the drive's track information, and for a CD takes off
 * pre-gaps and run-outs. ReadTracks turns the selected tracks into spans and has SpanReader read
 * them piece by piece; each piece goes to the callback, which may end the reading or jump
 * elsewhere. This path and the simpler ReadSectors both go from large transfers to single sectors
 * after a failure, so that good sectors ahead of a defect are still delivered.
 */
#include "device/drive/track_reader.h"

#include <kodeon/copy.h>

#include <bit>
#include <numeric>

#include "device/drive/medium_reader.h"
#include "device/session_layout.h"
#include "device/status_text.h"

namespace ko {
namespace {

constexpr DevStatus kRecoveredWithRetries = SenseStatus(SenseKey::RecoveredError, 0x17, 0x01);

// How the sectors of a track are asked for. Without fields: by the plain READ.
struct ReadForm {
  CdFields fields = CdFields::None;
  uint32_t size = kDataSectorSize;
};

constexpr ReadForm kUserData{CdFields::UserData, kDataSectorSize};
constexpr ReadForm kSamples{CdFields::UserData, kRawSectorSize};
constexpr ReadForm kBehindHeader{CdFields::Subheader | CdFields::UserData | CdFields::ErrorCorrection,
                                 kMode2SectorSize};
constexpr ReadForm kRaw{CdFields::Raw, kRawSectorSize};

// Mode 1 is never cut out of raw sectors, as a drive does not correct those.
ReadForm FormOf(SectorMode mode) {
  if (IsBlockMode(mode)) return {};
  if (IsAudio(mode)) return kSamples;
  return SectorModeKind(mode) == SectorKind::Mode2 ? kBehindHeader : kUserData;
}

DevStatus ReadAs(Mmc& mmc, ReadForm form, uint32_t address, uint32_t count, MutableBytes buffer) {
  buffer = buffer.first(size_t{count} * form.size);
  if (form.fields == CdFields::None) return mmc.Read(address, count, buffer);
  const DevStatus status = mmc.ReadCd(address, count, form.fields, buffer);
  // READ CD is optional; the plain READ delivers the user data of Mode 1 as well.
  const bool userData = form.fields == kUserData.fields && form.size == kUserData.size;
  // Samples have the same field but 2352 bytes, so the size is compared too. With C2 pointers
  // added nothing matches, and the refusal is returned.
  return status == kNoStandardCommand && userData ? mmc.Read(address, count, buffer) : status;
}

// A failure that is the sector's, as opposed to the drive's.
bool ConcernsSector(DevStatus status) {
  return IsOneOf(SenseKeyOf(status), SenseKey::MediumError, SenseKey::IllegalRequest, SenseKey::BlankCheck);
}

const DevTrackEntry* TrackAt(const DevMedium& medium, uint32_t sector) {
  // Backwards, so the first hit is the last track that starts at or before the sector. A sector in
  // a pre-gap thus counts to the track before; one ahead of all tracks gives null.
  for (uint32_t number = medium.info.lastTrack; medium.info.HasTrack(number); --number) {
    if (sector >= medium.tracks[number].start) return &medium.tracks[number];
  }
  return nullptr;
}

// ---- The extent of a CD's track

// Nothing where the sub-channel cannot be read.
std::optional<uint32_t> TrackNumberAt(Mmc& mmc, uint32_t sector) {
  // Every hundredth frame or so holds a code in place of the position.
  for (const uint32_t address : {sector, sector - 1}) {
    SubChannelQ q;
    if (Failed(mmc.ReadSubChannelQ(address, q))) break;
    if (q.HoldsPosition()) return FromBcd(q.track);
  }
  return std::nullopt;
}

uint32_t PreGapOf(Mmc& mmc, const DevMedium& medium, uint8_t number, bool readSubChannel) {
  const DevTrackEntry& track = medium.tracks[number];
  // Address 0 comes after the first pre-gap, so whatever lies between it and the start is added.
  if (number == medium.info.firstTrack) return SaturatingSum(track.start, kPreGapSectors);
  const DevTrackEntry& previous = medium.tracks[number - 1];
  // Only between two audio tracks is the length free.
  if (!readSubChannel || previous.session != track.session || !IsAudio(previous.mode) || !IsAudio(track.mode)) {
    return kPreGapSectors;
  }

  uint32_t before = previous.start;
  uint32_t first = track.start;
  // `before` stays in the previous track and `first` in this one, whose number the sub-channel
  // already gives within the pre-gap. With a previous start of 100 and a start of 108, sector 104
  // belongs to the previous track, 106 to this one and 105 to the previous: `first` ends at 106,
  // and the pre-gap is 2. The middle lies strictly between the two, so the search ends.
  while (first > before + 1) {
    const uint32_t middle = std::midpoint(before, first);
    const std::optional<uint32_t> found = TrackNumberAt(mmc, middle);
    if (!found) return kPreGapSectors;
    (*found == number ? first : before) = middle;
  }
  return track.start - first;
}

// The table of contents does not tell a track that was written at once, and so ends in two blocks that hold nothing.
DevStatus DropRunOut(Mmc& mmc, const DevTrackEntry& track, uint32_t& length) {
  if (length <= kCdRunOut) return DevStatus::Ok;
  uint8_t sector[kRawSectorSize];
  for (uint32_t offset = length - kCdRunOut; offset < length; ++offset) {
    const DevStatus status = ReadAs(mmc, FormOf(track.mode), track.start + offset, 1, sector);
    // A good sector leaves here as well, with Ok and the length unchanged: the run-out is dropped
    // only if all of its sectors fail.
    if (!ConcernsSector(status)) return status;
  }
  length -= kCdRunOut;
  return DevStatus::Ok;
}

bool HasDataInLaterSession(const DevMedium& medium, uint8_t session) {
  return std::ranges::any_of(medium.tracks, [&](const DevTrackEntry& track) {
    return track.session > session && Has(track.control, TrackControl::Data);
  });
}

DevStatus MeasureCdTrack(Mmc& mmc, const DevMedium& medium, uint8_t number, bool readSubChannel,
                         DevCopyTrackInfo& info) {
  const DevTrackEntry& track = medium.tracks[number];
  const SectorKind kind = SectorModeKind(track.mode);
  info.mode = kind == SectorKind::Audio   ? CopyTrackMode::Audio
              : kind == SectorKind::Mode2 ? CopyTrackMode::Mode2
                                          : CopyTrackMode::Mode1;
  info.preGap = Saturate<uint16_t>(PreGapOf(mmc, medium, number, readSubChannel));
  // An open track keeps the length that MeasureTrack has set.
  if (track.state != TrackState::Closed) return DevStatus::Ok;

  info.length = track.length;
  // The listed length runs up to the next start and so includes that track's pre-gap: 20000
  // sectors before a pre-gap of 150 leave 19850. Two sectors of run-out then make 19848, with a
  // `postGap` of 2 if data follow in a later session.
  if (medium.info.HasTrack(number + 1U) && medium.tracks[number + 1].session == track.session) {
    info.length = Remainder(info.length, PreGapOf(mmc, medium, number + 1, readSubChannel));
  }
  const uint32_t withRunOut = info.length;
  KO_TRY(DropRunOut(mmc, track, info.length));
  // Such a disc is copied session at once, without run-outs, and yet its later data must keep their addresses.
  if (HasDataInLaterSession(medium, track.session)) info.postGap = static_cast<uint16_t>(withRunOut - info.length);
  return DevStatus::Ok;
}

// ---- Reading

struct TrackSpan {
  uint8_t number;
  uint32_t first;  // of the pre-gap, where that is read too
  uint32_t start;
  // The first sector behind the track.
  uint32_t end;
  ReadForm form;
  bool hasLinks;
};

// Reads a span piece by piece. The data of a report lie in `buffer_`, so they hold only until the
// next Read.
class SpanReader {
 public:
  SpanReader(Mmc& mmc, const DevReadTracksParam& param, bool withMarks)
      : mmc_(mmc), param_(param), withMarks_(withMarks), buffer_(ScsiDevice::kMaxTransfer) {}

  // Fails only where the drive does; an unreadable sector is told in the report.
  DevStatus Read(const TrackSpan& span, uint32_t address, DevReadReport& report) {
    const bool inPreGap = address < span.start;
    ReadForm form = span.form;
    if (withMarks_) form = {form.fields | CdFields::C2Pointers, form.size + kC2PointersSize};
    const auto most = static_cast<uint32_t>(std::min<size_t>(buffer_.size() / form.size, KO_PLAY_MAX_BLOCKS));
    // Stops at the start of the track as well, so that no report is part pre-gap and part track:
    // from 995 with a start of 1000, at most 5 sectors are read.
    uint32_t count = std::min(most, (inPreGap ? span.start : span.end) - address);

    DevStatus status = DevStatus::Ok;
    if (!IsSuspect(address)) {
      status = ReadAs(mmc_, form, address, count, buffer_);
      if (Failed(status) && !ConcernsSector(status)) return status;
      // A transfer that fails is read again sector by sector: if 27 sectors from 5000 fail, this
      // call delivers 5000 alone, the next 26 calls one sector each, and 5027 begins a large
      // transfer again.
      if (Failed(status)) suspect_ = {address, count};
    }
    if (IsSuspect(address)) {
      count = 1;
      status = ReadOne(form, address, inPreGap);
      if (Failed(status) && status != kRecoveredWithRetries && !ConcernsSector(status)) return status;
      // A drive refuses the link between two packets, where it would fail at a defect.
      if (inPreGap || (span.hasLinks && IsIllegalRequest(status))) status = DevStatus::Ok;
    }

    if (withMarks_) SeparateMarks(span.form.size, count);
    errorText_ = DrvGetErrorText(status);
    report = {.track = span.number,
              .index = !inPreGap,
              .firstSector = address,
              .sectors = count,
              .data = Bytes(buffer_).first(size_t{count} * span.form.size),
              .sectorMarks = marks_,
              .status = status,
              .errorText = errorText_};
    return DevStatus::Ok;
  }

 private:
  // Unsigned wrap-around makes one comparison enough: for 10 sectors from 100, address 99 gives a
  // huge difference, 109 gives 9 and 110 gives 10. A count of 0 matches nothing.
  bool IsSuspect(uint32_t address) const { return address - suspect_.first < suspect_.count; }

  DevStatus ReadOne(ReadForm form, uint32_t address, bool inPreGap) {
    constexpr unsigned kDefaultRetries = 2;
    const unsigned retries = param_.retries == DevReadTracksParam::kDeviceDefault ? kDefaultRetries : param_.retries;
    DevStatus status = ReadAs(mmc_, form, address, 1, buffer_);
    // Only a medium error gets another try, and none in a pre-gap. The first read does not count,
    // so 2 retries mean up to 3 reads.
    for (unsigned retry = 0; retry < retries && !inPreGap && SenseKeyOf(status) == SenseKey::MediumError; ++retry) {
      status = ReadAs(mmc_, form, address, 1, buffer_);
      // The data are good here, but a quality check has to learn that one read was not enough.
      if (!Failed(status) && param_.checkQuality) return kRecoveredWithRetries;
    }
    // Keeps the remains of an earlier read out of the report.
    if (Failed(status)) FillBytes(MutableBytes(buffer_).first(form.size));
    return status;
  }

  // The drive puts the error bits of each sector behind it.
  void SeparateMarks(uint32_t sectorSize, uint32_t count) {
    const MutableBytes buffer(buffer_);
    marks_.assign(count, 0);
    for (size_t index = 0; index < count; ++index) {
      const Bytes sector = buffer.subspan(index * (sectorSize + kC2PointersSize), sectorSize + kC2PointersSize);
      for (const uint8_t bits : sector.subspan(sectorSize)) marks_[index] += static_cast<uint16_t>(std::popcount(bits));
      // Closes up the sectors. Going upwards, each lands at or below its old place and ends before
      // the next one begins: with 294 bytes of marks, the second 2352-byte sector moves from 2646
      // to 2352.
      CopyBytes(buffer.subspan(index * sectorSize), sector.first(sectorSize));
    }
  }

  Mmc& mmc_;
  const DevReadTracksParam& param_;
  bool withMarks_;
  ByteVector buffer_;
  std::vector<uint16_t> marks_;
  std::string errorText_;
  // The sectors of the last read that failed, which are read one by one.
  struct {
    uint32_t first = 0;
    uint32_t count = 0;
  } suspect_;
};

DevStatus ListSpans(Mmc& mmc, const DevMedium& medium, const DevReadTracksParam& param, std::vector<TrackSpan>& spans) {
  for (uint32_t number = medium.info.firstTrack; medium.info.HasTrack(number); ++number) {
    const DevTrackEntry& track = medium.tracks[number];
    if (!param.selection.Contains(track.number)) continue;
    DevCopyTrackInfo info;
    KO_TRY(MeasureTrack(mmc, medium, track.number, param.readSubChannel, info));
    if (info.length == 0) continue;

    const bool cd = IsCd(medium.info.type);
    const bool audio = IsAudio(track.mode);
    // Raw goes before `withEcc` and holds for audio too; off a CD neither has an effect.
    const ReadForm form = cd && param.raw ? kRaw : cd && param.withEcc && !audio ? kBehindHeader : FormOf(track.mode);
    const uint32_t first = audio && param.withPreGap ? Remainder(info.start, info.preGap) : info.start;
    spans.push_back(
        {track.number, first, info.start, SaturatingSum(info.start, info.length), form, cd && info.writtenInPackets});
  }
  return DevStatus::Ok;
}

bool DeliversMarks(Mmc& mmc, const DevMedium& medium) {
  MmcFeatures features;
  // A drive that does not answer counts as one without marks, and the reading goes on without
  // them.
  return IsCd(medium.info.type) && !Failed(mmc.GetConfiguration(features)) && features.Has(kCdC2Pointers);
}

ResultCode ResultOfUnreadable(DevStatus status) {
  return SenseKeyOf(status) == SenseKey::BlankCheck ? ResultCode::Blank : ResultCode::Medium;
}

}  // namespace

DevStatus ReadSectors(Mmc& mmc, const DevMedium& medium, const SectorReadRequest& request, uint32_t& count) {
  count = 0;
  const DevTrackEntry* const track = TrackAt(medium, request.sector);
  const ReadForm form = track && request.mode == SectorReadMode::AsRecorded ? FormOf(track->mode) : ReadForm{};
  if (request.buffer.size() / form.size < request.count) return DevStatus::BadParameter;

  // `count` stays right on failure: of 10 sectors with the seventh bad, the whole transfer fails,
  // six single reads succeed, and the seventh ends the call with a count of 6. Once it is 1, the
  // step stays so for the rest of the request.
  for (auto step = static_cast<uint32_t>(ScsiDevice::kMaxTransfer / form.size); count < request.count;) {
    const uint32_t sectors = std::min(step, request.count - count);
    const DevStatus status =
        ReadAs(mmc, form, request.sector + count, sectors, request.buffer.subspan(size_t{count} * form.size));
    if (!Failed(status)) {
      count += sectors;
    } else if (sectors > 1 && ConcernsSector(status)) {
      step = 1;
    } else {
      return status;
    }
  }
  return DevStatus::Ok;
}

DevStatus MeasureTrack(Mmc& mmc, const DevMedium& medium, uint8_t number, bool readSubChannel, DevCopyTrackInfo& info) {
  const DevTrackEntry& track = medium.tracks[number];
  const MediumType type = medium.info.type;
  info = {.mode = CopyTrackMode::Block2048,
          .control = track.control,
          .session = track.session,
          .start = track.start,
          .length = track.length};
  if (IsWrittenInPlace(type)) return DevStatus::Ok;

  TrackInformation recorded;
  KO_TRY(mmc.ReadTrackInformation(number, recorded));
  info.writtenInPackets = Has(recorded.flags, TrackFlags::Packets);
  info.length = recorded.size;
  if (recorded.IsWritable()) {
    // For a link of 7 sectors, a start of 1000 and a next writable address of 1507 give 507 - 7 =
    // 500.
    info.length = Remainder(Remainder(recorded.nextWritable, track.start), LinkSizesOf(type).link());
  }
  if (IsCd(type)) return MeasureCdTrack(mmc, medium, number, readSubChannel, info);

  // The size of a DVD-R's track may include its link. Other media need not count padding as recorded.
  if (LinkSizesOf(type).link() != 0 && Has(recorded.addresses, TrackAddresses::LastRecordedValid)) {
    // Rounded up to whole ECC blocks, but not beyond the track: with a start of 1000 and a last
    // recorded sector of 1039, 40 sectors become 48 in blocks of 16.
    info.length = std::min(info.length, RoundUp(Remainder(recorded.lastRecorded + 1, track.start), kDvdEccBlock));
  }
  return DevStatus::Ok;
}

ResultCode ReadTracks(Mmc& mmc, const DevMedium& medium, const DevReadTracksParam& param, bool withSectorMarks,
                      const DevPlayCallback& callback) {
  std::vector<TrackSpan> spans;
  KO_TRY(FsMapError(ReportDriveError(ListSpans(mmc, medium, param, spans))));
  SpanReader reader(mmc, param, withSectorMarks && DeliversMarks(mmc, medium));

  auto span = spans.begin();
  for (uint32_t address = 0; span != spans.end();) {
    // An address between two spans moves up to the next one; within a span it stays.
    address = std::max(address, span->first);
    DevReadReport report;
    KO_TRY(FsMapError(ReportDriveError(reader.Read(*span, address, report))));
    address += report.sectors;
    report.last = address == span->end && span + 1 == spans.end();

    uint32_t wanted = kNoAddress;
    const DevReadAnswer answer = callback(report, wanted);
    if (answer != DevReadAnswer::Continue) return ResultOfAnswer(answer);
    // Comes after the callback, which thus sees the failed sector too, and whose own wish to end
    // goes first.
    if (Failed(report.status) && !param.ignoreReadErrors && !param.checkQuality) {
      return ResultOfUnreadable(report.status);
    }
    if (wanted != kNoAddress) {
      address = wanted;
      // The spans ascend, so the first that ends beyond the address either holds it or follows it.
      // Beyond the last one the reading ends with Ok.
      span = std::ranges::find_if(spans, [&](const TrackSpan& candidate) { return address < candidate.end; });
    } else if (address == span->end) {
      ++span;
    }
  }
  return ResultCode::Ok;
}

}  // namespace ko
