// A simulated drive whose replies an input replaces, command by command.
#pragma once

#include <map>

#include "fuzz/target.h"
#include "support/simulated_drive.h"

namespace ko::test {

// A piece's key is the CRC-16 of a command's descriptor block in the high half and how often that block has been sent
// before in the low one. A piece no longer than the sense data stands for a failure with that sense, and a longer one
// for the data that the drive sends.
class LyingDrive : public ScsiDevice {
 public:
  LyingDrive(const SimulatedDisc& disc, const Input& input);

  ScsiResult Execute(const ScsiCommand& command) override;
  ScsiError SetExclusive(bool) override { return ScsiError::Ok; }

  SimulatedDrive& drive() { return drive_; }

  // Each command under its key, with the data that it brought back when they were short.
  std::vector<Piece> heard;

 private:
  SimulatedDrive drive_;
  std::map<uint32_t, Bytes> replies_;
  std::map<uint16_t, uint16_t> repeats_;
};

// Opens the drive with `disc` in it as a host does, and runs the job. Returns what the drive heard.
std::vector<Piece> Converse(const SimulatedDisc& disc, const Input& input, void (*job)(KoDevHandle*));

}  // namespace ko::test
