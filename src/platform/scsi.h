// The one way to a drive: a SCSI command goes in, data and sense come out. The system's bus uses SG_IO on Linux and
// SCSI pass-through on Windows; tests put emulated drives behind the same two interfaces.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/bytes.h"

namespace ko {

enum class [[nodiscard]] ScsiError{
    Ok,
    CheckCondition,  // the drive refused or failed; the sense says why
    Busy,
    AccessDenied,
    NoDevice,
    Unsupported,
    BufferTooSmall,
    Transport,  // the command was lost on the way, or timed out
};

// The status with which a command ends (SAM-3 5.3.1).
enum class ScsiStatus : uint8_t { Good = 0x00, CheckCondition = 0x02, Busy = 0x08 };

struct ScsiSense {
  uint8_t key = 0;
  uint8_t code = 0;
  uint8_t qualifier = 0;

  // From sense data in the fixed or the descriptor format (SPC-3 4.5).
  static ScsiSense Parse(Bytes data);
};

// Data flow in one direction at most.
struct ScsiCommand {
  Bytes cdb;
  Bytes out;
  MutableBytes in;
  uint32_t timeoutSeconds = 0;
};

struct ScsiResult {
  ScsiError error = ScsiError::Ok;
  ScsiSense sense;
  size_t transferred = 0;
};

class ScsiDevice {
 public:
  // Every adapter manages this much in one command.
  static constexpr size_t kMaxTransfer = 64 * 1024;

  virtual ~ScsiDevice() = default;

  virtual ScsiResult Execute(const ScsiCommand& command) = 0;
  // Keeps other processes from the drive. Busy when one has it, or has mounted its disc.
  virtual ScsiError SetExclusive(bool on) = 0;
};

// Where an optical drive is attached.
struct ScsiPort {
  std::string path;
  uint8_t adapter = 0;
  uint8_t target = 0;
  uint8_t lun = 0;
  char driveLetter = 0;
};

class ScsiBus {
 public:
  static constexpr size_t kMaxDrives = 192;

  virtual ~ScsiBus() = default;

  virtual std::vector<ScsiPort> Scan() = 0;
  virtual ScsiError Open(const ScsiPort& port, std::unique_ptr<ScsiDevice>& device) = 0;
};

ScsiBus& SystemScsiBus();

// The access token with which the system's bus opens drives, or KO_NO_ACCESS_TOKEN for the thread's own. False when it
// is none of the two.
bool SetScsiAccessToken(void* token);

}  // namespace ko
