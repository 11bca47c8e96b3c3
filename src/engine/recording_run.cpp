/*
 * Takes a volume through one recording: session set-up, preparation, a track for each zone,
 * finalising and, if wanted, reading back. Each stage runs only when the one before it succeeded,
 * and the clean-up after a failure depends on whether the medium is sequential, incremental or an
 * image file. Preparation and track set-up leave behind the skip limit and the way of reading
 * back, which the later stages use. A full image disk after the session became current can still
 * turn verification off, so that flag is read again after writing.
 */
#include "engine/recording_run.h"

#include <algorithm>
#include <utility>

#include "base/scope_exit.h"
#include "engine/medium_preparation.h"
#include "runtime/report.h"

namespace ko {
namespace {

const char* SummaryOfRecording(ResultCode result) {
  switch (result) {
    case ResultCode::Ok: return "Recording successfully completed";
    case ResultCode::Write: return "Recording failed due to write error on disc";
    case ResultCode::FileRead: return "Recording failed due to read error in source file";
    default: return "Recording failed, refer to previous error messages for more information";
  }
}

}  // namespace

ResultCode RecordingRun::Run() {
  verifies_ = volume_.recOptions().VerifyMode != KO_VERIFY_NONE && !medium_.info().simulating;
  Announce(medium_, "Recording volume ...");
  ResultCode result = Record();
  // The caller and the summary see a medium failure as a write error.
  if (result == ResultCode::Medium) result = ResultCode::Write;
  Announce(medium_, SummaryOfRecording(result));
  return Failed(result) || !verifies_ ? result : Verify();
}

ResultCode RecordingRun::Record() {
  if (!medium_.TakesVolumes()) return medium_.RefuseVolumes();
  KO_TRY(TakeOverSession());
  MediumPreparation preparation(volume_, window_, session_, closeType_);
  KO_TRY(preparation.Run());
  skipLimit_ = preparation.skipLimit();

  const ResultCode result = WriteAndFinalise();
  // The write ends here only after a failure or ahead of a verification. The flag must be read
  // after WriteAndFinalise, which can clear it.
  if (!Failed(result) && !verifies_) return result;
  return FirstFailure(result, medium_.EndWrite(window_));
}

// A device that writes a session in sequence closes it too. Any other session is closed by the run,
// once all its tracks are written.
ResultCode RecordingRun::TakeOverSession() {
  KO_TRY(medium_.WrGetSession(window_, session_));
  // Returning here leaves closeType_ at None, which makes WriteAndFinalise skip its finalising
  // step.
  if (session_.atOnce() || (IsSequential(medium_.mediaType()) && !medium_.IsIncremental())) return ResultCode::Ok;
  // The device gets the session with no close type, while the wanted one is kept for
  // FinaliseSession after the last track.
  closeType_ = std::exchange(session_.closeType, CloseType::None);
  sessionFormat_ = session_.format;
  catalogNumber_ = session_.catalogNumber;
  return medium_.WrSetSession(window_, session_);
}

ResultCode RecordingRun::WriteAndFinalise() {
  RecordingProgress progress = CreateProgressBar(BarKind::Recording);
  Announce(medium_, "Recording -> writing data ...");
  for (FsVolumeZone* zone = volume_.GetFirstZoneToRecord(); zone; zone = volume_.GetNextZone(*zone)) {
    const ResultCode recorded = RecordZone(*zone, progress);
    // The track has been ended by now, so only the result is left to decide. Before the session is
    // current, the failure goes back unchanged and nothing is finalised.
    if (Failed(recorded)) return progress.madeSessionCurrent() ? AfterSessionMadeCurrent(recorded) : recorded;
  }
  progress.Fill();

  if (closeType_ != CloseType::None) {
    Announce(medium_, "Recording -> finalising disc ...");
    KO_TRY(FsMapError(device().FinaliseSession(window_, sessionFormat_, closeType_, catalogNumber_)));
  }
  // Source errors that were tolerated do not stop the zones, so the disc is finalised first and
  // the failure is reported afterwards.
  return volume_.hadSourceError() ? ResultCode::FileRead : ResultCode::Ok;
}

// Every file system shows the session already, so that failing the call would have the host record it again. What
// the disk had no room for is renewed by the next recording.
ResultCode RecordingRun::AfterSessionMadeCurrent(ResultCode result) {
  // Only a full image disk is turned into success; other failures keep their result even though
  // the session is current.
  if (result != ResultCode::ImageDiskFull) return result;
  ReportMessage(verifies_
                    ? "The recording is complete, but the disk that holds the image became full before the "
                      "anchors and the reserve copy of its volume descriptors were renewed, and it was not verified"
                    : "The recording is complete, but the disk that holds the image became full before the "
                      "anchors and the reserve copy of its volume descriptors were renewed",
                MsgSeverity::Warning);
  verifies_ = false;
  return ResultCode::Ok;
}

RecordingProgress RecordingRun::CreateProgressBar(BarKind kind) const {
  // Gaps are left out of the range only on an overwritable medium without a skip limit. Call this
  // after preparation has set the limit; the bar for verifying is made anew with the limit that
  // the tracks left.
  return {kind, volume_, medium_, IsOverwritable(medium_.mediaType()) && skipLimit_ == kNoSkipLimit};
}

ResultCode RecordingRun::RecordZone(FsVolumeZone& zone, RecordingProgress& progress) {
  // A cancel as the zone begins ends the session as one inside it does.
  if (const ResultCode begun = progress.BeginZone(zone); Failed(begun)) return FirstFailure(begun, EndTrack(begun));
  // A failure here returns without EndTrack, because BeginZone closes a track whose set-up failed.
  KO_TRY(BeginZone(zone));
  ResultCode result = SendZone(zone, progress, nullptr);
  // This can still report a cancel after the last byte was sent, and EndTrack then treats the
  // track as one that was cut off.
  if (!Failed(result)) result = progress.EndZone(zone);
  return FirstFailure(result, EndTrack(result));
}

// Picks the way to end a track from the result and the medium. A failed or cancelled track is
// given up where cut tracks must not be closed; otherwise an incremental medium closes its track,
// and any other aborts on a cancel and closes on everything else.
ResultCode RecordingRun::EndTrack(ResultCode result) {
  if (Failed(result) && GivesUpCutTracks()) return GiveUpTrack();
  if (medium_.IsIncremental()) return CloseTrack();
  const ResultCode closed = result == ResultCode::Cancelled ? medium_.AbortWrite(window_) : medium_.CloseTrack(window_);
  // The last sectors of a track may fail as it is closed.
  if (Failed(closed) && result != ResultCode::Cancelled && GivesUpCutTracks()) Ignore(GiveUpTrack());
  // The result of closing is what counts, so a failure while giving up the track does not replace
  // it.
  return closed;
}

// Closing a write-once track that was cut off would make its directories part of the disc without the data that they
// list.
bool RecordingRun::GivesUpCutTracks() const {
  return IsSequential(medium_.mediaType()) && medium_.kind() != MediumKind::ImageFile;
}

ResultCode RecordingRun::GiveUpTrack() {
  const ResultCode result = FsMapError(device().AbandonWrite(window_));
  // Abandoning the write may leave the track open or not. It is closed only if still open, and a
  // failure of the abandoning takes precedence over one of the closing.
  if (!device().incTrackOpen()) return result;
  const DevStatus closed = device().IncCloseTrack(window_);
  return Failed(result) ? result : FsMapError(closed);
}

// Recording passes no verifier and comparing passes one. Both go through the same Write of the
// zone, so the items produce their bytes in the same way for each.
ResultCode RecordingRun::SendZone(FsVolumeZone& zone, RecordingProgress& progress, FsVolumeVerify* verifier) {
  ZoneWriter writer(zone, medium_, buffers_, progress, skipLimit_, verifier);
  return zone.Write(window_, writer);
}

ResultCode RecordingRun::BeginZone(const FsVolumeZone& zone) {
  if (!medium_.IsIncremental()) return ResultCode::Ok;
  const bool sequential = IsSequential(medium_.mediaType());
  if (!sequential && !IsOverwritable(medium_.mediaType())) return ResultCode::Internal;

  // The track must be open before its parameters are read or its format is set.
  KO_TRY(FsMapError(device().IncOpenTrack(window_, zone.trackNumber())));
  const ResultCode result = sequential ? SetUpSequentialTrack(zone) : SetUpTrackInPlace(zone);
  // The set-up's failure is the one to report, so the result of closing is ignored.
  if (Failed(result)) Ignore(device().IncCloseTrack(window_));
  return result;
}

ResultCode RecordingRun::SetUpSequentialTrack(const FsVolumeZone& zone) {
  DevIncParam track;
  KO_TRY(FsMapError(device().IncGetParam(window_, track)));
  if (zone.trackNumber() != kNextTrack) {
    KO_TRY(FsMapError(device().IncFormatCode(window_, WriteCode::Managed)));
  } else {
    KO_TRY(FsMapError(device().IncFormat(window_, {.action = FormatAction::OpenInvisibleTrack,
                                                   .mode = IsCd(medium_.mediaType()) ? SectorMode::Mode1 : track.mode,
                                                   .writeCode = WriteCode::Managed})));
  }
  // The parameters are read again because opening or formatting the track may have changed them,
  // and the limit must come from the current ones.
  KO_TRY(FsMapError(device().IncGetParam(window_, track)));
  // A track at 1,000 with 500 sectors and its next writable sector at 1,200 gives 1,200; the limit
  // cannot pass the track's end at 1,500.
  skipLimit_ = std::min(track.nextWritable, track.start + track.length);
  return ResultCode::Ok;
}

ResultCode RecordingRun::SetUpTrackInPlace(const FsVolumeZone& zone) {
  // Verify and VerifyZone take this flag to read by address, without opening the device for
  // copying.
  verifiesByAddress_ = true;
  const bool managed = Has(medium_.info().capabilities, MediumCapabilities::SpareAreas);
  KO_TRY(FsMapError(device().IncFormatCode(window_, managed ? WriteCode::ManagedAndVerified : WriteCode::Plain)));

  DevIncParam track;
  KO_TRY(FsMapError(device().IncGetParam(window_, track)));
  // A quickly formatted DVD-RW cannot have holes behind what has been written.
  if (medium_.mediaType() == MediumType::DvdRwOverwrite && skipLimit_ != 0 && track.writtenLength < track.length) {
    skipLimit_ = track.start + track.writtenLength;
  }
  // A zone that does not fit is refused before any of its data is sent.
  return zone.length() > track.length ? FsMapError(DevStatus::NoSpace) : ResultCode::Ok;
}

ResultCode RecordingRun::CloseTrack() {
  // A cancel as the zone begins arrives here before a track was opened, which is no failure.
  if (!device().incTrackOpen()) return ResultCode::Ok;
  ResultCode result = FsMapError(device().IncFlush(window_, FlushKind::Synchronise));
  // GiveUpTrack closes the track itself, so the steps below must not follow it.
  if (Failed(result) && GivesUpCutTracks()) return FirstFailure(result, GiveUpTrack());
  // The reservation ends only after the flush has succeeded, and while the track is still open.
  // The track is then closed even if this fails, and the earlier failure is kept.
  if (!Failed(result) && IsSequential(medium_.mediaType())) result = EndReservation();
  const DevStatus closed = device().IncCloseTrack(window_);
  return Failed(result) ? result : FsMapError(closed);
}

ResultCode RecordingRun::EndReservation() {
  DevIncParam track;
  KO_TRY(FsMapError(device().IncGetParam(window_, track)));
  KO_TRY(FsMapError(device().IncFormat(window_, {.action = FormatAction::CloseTrack, .mode = track.mode})));
  // Only the status of this call is used; the parameters it reads are dropped.
  return FsMapError(device().IncGetParam(window_, track));
}

ResultCode RecordingRun::Verify() {
  RecordingProgress progress = CreateProgressBar(BarKind::Verifying);
  if (!verifiesByAddress_) KO_TRY(medium_.CpyOpenDev(window_));
  // Set up after the open has succeeded, so a failed open is not followed by a close, while each
  // later return is.
  const ScopeExit endReading([this] {
    if (!verifiesByAddress_) Ignore(medium_.CpyCloseDev(window_));
  });

  Announce(medium_, "Verifying volume ...");
  const ResultCode result = VerifyZones(progress);
  progress.Fill();
  // A disc shows the session as soon as it is recorded, so that stopping the read-back undoes nothing; an image file
  // is published only once it has been read back.
  if (result == ResultCode::Cancelled && medium_.kind() != MediumKind::ImageFile) {
    ReportMessage("The recording is complete, but it was not verified: the verification was cancelled",
                  MsgSeverity::Warning);
    return ResultCode::Ok;
  }
  Announce(medium_, Failed(result) ? "Verification failed, refer to previous error messages for more information"
                                   : "Verification successfully completed");
  return result;
}

ResultCode RecordingRun::VerifyZones(RecordingProgress& progress) {
  for (FsVolumeZone* zone = volume_.GetFirstZoneToRecord(); zone; zone = volume_.GetNextZone(*zone)) {
    // A cancel comes back from any of these three calls as a result and ends the loop, leaving the
    // remaining zones unread.
    KO_TRY(progress.BeginZone(*zone));
    KO_TRY(VerifyZone(*zone, progress));
    KO_TRY(progress.EndZone(*zone));
  }
  return ResultCode::Ok;
}

ResultCode RecordingRun::VerifyZone(FsVolumeZone& zone, RecordingProgress& progress) {
  const koRecOptions& options = volume_.recOptions();
  // Drives do not read audio back to the sample, so it is never compared.
  const bool audio = IsAudio(zone.mode());
  if (audio && options.Option3 != 0) return ResultCode::Ok;

  FsVolumeVerify verifier(zone, medium_, options);
  KO_TRY(verifier.Start(window_, verifiesByAddress_));
  // Comparing sends the zone's data again, now with the verifier. Audio that is not skipped, and
  // other verify modes, are only read.
  if (options.VerifyMode == KO_VERIFY_COMPARE && !audio) return SendZone(zone, progress, &verifier);
  return verifier.ReadZone(window_, progress);
}

}  // namespace ko
