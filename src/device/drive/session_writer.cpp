/*
 * Records the tracks of a session in order: the first Write of a track opens its stream, further
 * ones feed it, and CloseTrack pads and flushes it, then moves on or ends the session. Track at
 * once sets the drive up for each track and asks it where to write. Session at once sets it up
 * before the first track only and takes its addresses from the layout. A failure of Write stays in
 * `failure_`, so that later writes are refused and CloseTrack gives the session up.
 */
#include "device/drive/session_writer.h"

#include "device/drive/cue_sheet.h"
#include "device/session_layout.h"

namespace ko {
namespace {

constexpr DevStatus kInvalidAddressForWrite = SenseStatus(SenseKey::IllegalRequest, 0x21, 0x02);

}  // namespace

// Counts only the part of the pre-gap that the caller sends; BeginTrack supplies the rest, which
// position() leaves out.
uint64_t SessionWriter::trackBytes() const {
  return (uint64_t{track().writtenPreGap()} + track().length + track().postGap) * SectorModeSize(track().mode);
}

DevStatus SessionWriter::Write(const uint8_t* data, uint64_t size, uint64_t& written) {
  written = 0;
  KO_TRY(failure_);
  if (finished()) return DevStatus::NotWritable;
  if (!stream_) KO_TRY(failure_ = BeginTrack());
  size = std::min(size, trackBytes() - position());
  KO_TRY(failure_ = stream_->Put(data, size));
  written = size;
  return DevStatus::Ok;
}

DevStatus SessionWriter::BeginTrack() {
  const WireFormat format = WireFormat::Of(track().mode, writeType());
  leadingBytes_ = 0;
  if (!session_.atOnce()) {
    uint32_t address = 0;
    KO_TRY(disc_.SetUp(writeType(), session_, track()));
    KO_TRY(FindAddress(address));
    stream_ = disc_.StreamAt(address, format);
    return DevStatus::Ok;
  }

  if (current_ == 0) KO_TRY(BeginSessionAtOnce());
  KO_TRY(WriteGapBefore());
  stream_ = disc_.StreamAt(track().start - track().preGap, format);
  // A pre-gap of 150 sectors, none of them the caller's, makes 150 * 2352 = 352800 leading bytes
  // for audio.
  leadingBytes_ = uint64_t{track().preGap - track().writtenPreGap()} * format.callerSize;
  return stream_->Put(nullptr, leadingBytes_);
}

DevStatus SessionWriter::FindAddress(uint32_t& address) {
  // Simulated tracks leave no trace, so the invisible track keeps the number of the first.
  const uint32_t number = disc_.simulating() ? session_.tracks.front().number : track().number;
  TrackInformation place;
  KO_TRY(disc_.mmc().ReadTrackInformation(number, place));
  if (!place.IsWritable()) return DevStatus::NoSpace;
  address = place.nextWritable;
  // Drives differ in the gaps that they leave around audio, which holds no addresses.
  const bool mayMove = IsAudio(track().mode) || disc_.simulating();
  return address == track().start || mayMove ? DevStatus::Ok : kInvalidAddressForWrite;
}

DevStatus SessionWriter::BeginSessionAtOnce() {
  KO_TRY(disc_.SetUp(WriteType::SessionAtOnce, session_, track()));
  if (!IsCd(disc_.info().type)) return disc_.mmc().ReserveTrack(RoundUp(track().length, kDvdEccBlock));
  KO_TRY(disc_.mmc().SendCueSheet(BuildCueSheet(session_, !cdText_.empty())));
  return cdText_.empty() ? DevStatus::Ok : WriteLeadIn();
}

// The packs are repeated over the whole lead-in.
DevStatus SessionWriter::WriteLeadIn() {
  // Its times run up to 99:59:74, which is followed by the first pre-gap.
  constexpr uint32_t kEndOfLeadIn = 100 * kSecondsPerMinute * kFramesPerSecond;
  constexpr uint32_t kEarliestLeadIn = 90 * kSecondsPerMinute * kFramesPerSecond;
  DiscInformation disc;
  KO_TRY(disc_.mmc().ReadDiscInformation(disc));
  const uint32_t start = disc.leadInStart.frames();
  if (start < kEarliestLeadIn || start >= kEndOfLeadIn) return kIncompatibleMedium;

  const uint32_t sectors = kEndOfLeadIn - start;
  // Addresses before 0 wrap around in 32 bits. A lead-in from 97:00:00, frame 436500, has 450000 -
  // 436500 = 13500 sectors, which end where the pre-gap begins.
  SectorStream leadIn = disc_.StreamAt(0 - kPreGapSectors - sectors, {kSubChannelSize, kSubChannelSize});
  for (const uint64_t size = uint64_t{sectors} * kSubChannelSize; leadIn.bytesTaken() < size;) {
    // The last copy of the packs is cut short, so that Drain finds whole sectors. Empty text would
    // never end the loop, hence the check in BeginSessionAtOnce.
    KO_TRY(leadIn.Put(cdText_.data(), std::min<uint64_t>(cdText_.size(), size - leadIn.bytesTaken())));
  }
  return leadIn.Drain();
}

// The gap can have another mode than its track, so it gets a stream of its own, drained before the
// track's is opened.
DevStatus SessionWriter::WriteGapBefore() {
  if (track().gapBefore == 0) return DevStatus::Ok;
  const WireFormat format = WireFormat::Of(ModeOfGapBefore(session_, current_), WriteType::SessionAtOnce);
  SectorStream gap = disc_.StreamAt(track().start - track().preGap - track().gapBefore, format);
  KO_TRY(gap.Put(nullptr, uint64_t{track().gapBefore} * format.callerSize));
  return gap.Drain();
}

DevStatus SessionWriter::CloseTrack() {
  if (finished()) return DevStatus::BadParameter;
  DevStatus status = failure_;
  // Completes a partial sector only. Of 10 sectors, 9.5 sent pass the check below as 10, but 8.5
  // become 9 and fail.
  if (!Failed(status)) status = stream_ ? stream_->PadTo(1) : DevStatus::BadParameter;
  // Filling it up would make a recording that has gone wrong look complete.
  if (!Failed(status) && position() != trackBytes()) status = DevStatus::IoError;
  if (!Failed(status)) status = EndTrack();
  if (Failed(status)) {
    Ignore(Abort());
    return status;
  }
  stream_.reset();
  ++current_;
  return finished() ? EndSession() : DevStatus::Ok;
}

DevStatus SessionWriter::EndTrack() {
  KO_TRY(stream_->PadTo(BlockingFactorOf(disc_.info())));
  KO_TRY(stream_->Drain());
  // The next track follows without a break, so flushing the cache waits for EndSession.
  if (session_.atOnce()) return DevStatus::Ok;
  KO_TRY(disc_.mmc().SynchronizeCache());
  return disc_.CloseTrack(track().number);
}

DevStatus SessionWriter::EndSession() {
  if (!session_.atOnce()) return disc_.CloseSession(session_.format, session_.closeType, session_.catalogNumber);
  // The drive goes on to write the lead-out.
  KO_TRY(disc_.mmc().SynchronizeCache());
  return disc_.mmc().WaitUntilReady(nullptr);
}

DevStatus SessionWriter::Abort() {
  if (finished()) return DevStatus::Ok;
  // A stream without failure is still ended as a proper track, even if short; otherwise nothing
  // more is sent to it. Either way `current_` goes to the end, so that finished() holds.
  const bool sound = stream_ && !Failed(stream_->status()) && !Failed(failure_);
  DevStatus status = sound ? EndTrack() : DevStatus::Ok;
  // Only this takes a drive out of its recording.
  if (!sound || session_.atOnce()) status = FirstFailure(status, disc_.mmc().SynchronizeCache());
  stream_.reset();
  current_ = session_.tracks.size();
  return status;
}

}  // namespace ko
