// One recording of a laid-out volume onto its write medium: preparing the medium, writing the zones,
// finalising, and verifying.
#pragma once

#include <cstdint>
#include <string>

#include "engine/fs_volume.h"
#include "engine/medium.h"
#include "engine/recording_progress.h"
#include "engine/verifier.h"
#include "engine/zone_writer.h"

namespace ko {

class RecordingRun {
 public:
  RecordingRun(FsVolume& volume, Window window) : volume_(volume), medium_(*volume.writeMedium()), window_(window) {}

  ResultCode Run();

 private:
  ResultCode Record();
  ResultCode TakeOverSession();
  ResultCode WriteAndFinalise();
  // A failure once the session is current.
  ResultCode AfterSessionMadeCurrent(ResultCode result);
  ResultCode RecordZone(FsVolumeZone& zone, RecordingProgress& progress);
  // After the zone, or after a failure, with its result.
  ResultCode EndTrack(ResultCode result);
  // Whether a track of the medium that could not be written whole is given up rather than closed.
  bool GivesUpCutTracks() const;
  ResultCode GiveUpTrack();
  ResultCode SendZone(FsVolumeZone& zone, RecordingProgress& progress, FsVolumeVerify* verifier);

  ResultCode BeginZone(const FsVolumeZone& zone);
  ResultCode SetUpSequentialTrack(const FsVolumeZone& zone);
  ResultCode SetUpTrackInPlace(const FsVolumeZone& zone);
  ResultCode CloseTrack();
  ResultCode EndReservation();

  ResultCode Verify();
  ResultCode VerifyZones(RecordingProgress& progress);
  ResultCode VerifyZone(FsVolumeZone& zone, RecordingProgress& progress);
  RecordingProgress CreateProgressBar(BarKind kind) const;
  DevObject& device() const { return *medium_.GetDevice(); }

  FsVolume& volume_;
  FsVolumeMedia& medium_;
  Window window_;
  SendBuffers buffers_;
  DevSessionParam session_;
  CloseType closeType_ = CloseType::None;  // what is left for the run to finalise
  SessionFormat sessionFormat_ = SessionFormat::Automatic;
  std::string catalogNumber_;
  uint32_t skipLimit_ = 0;
  bool verifies_ = false;
  bool verifiesByAddress_ = false;
};

}  // namespace ko
