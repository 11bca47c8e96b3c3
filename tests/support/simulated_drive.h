// An MMC recorder behind the SCSI seam, as strict as hardware is: it refuses a write at the wrong address or in the
// wrong form, a bad cue sheet, and whatever the state of the disc forbids. It takes commands apart byte by byte, with
// none of the library's structures.
#pragma once

#include <functional>
#include <set>

#include "support/simulated_disc.h"

namespace ko::test {

inline constexpr uint8_t kScsiWrite = 0x2A;
inline constexpr uint8_t kScsiSynchronizeCache = 0x35;
inline constexpr uint8_t kScsiClose = 0x5B;

class SimulatedDrive : public ScsiDevice {
 public:
  SimulatedDrive() = default;
  explicit SimulatedDrive(DiscKind kind) { Insert(SimulatedDisc(kind)); }

  ScsiResult Execute(const ScsiCommand& command) override;
  ScsiError SetExclusive(bool on) override { return on && usedByOtherProcess ? ScsiError::Busy : ScsiError::Ok; }

  // Heeds no lock, like a paper clip.
  void Insert(SimulatedDisc other);
  // The nth command from now on with this operation code runs `fault` first, which may throw a sense.
  void OnCommand(uint8_t opcode, unsigned nth, std::function<void()> fault);
  void FailCommand(uint8_t opcode, unsigned nth, ScsiSense sense);

  std::optional<SimulatedDisc> disc;
  bool records = true;
  bool ready = true;
  bool trayOpen = false;
  bool trayLocked = false;
  bool usedByOtherProcess = false;
  bool ignoresTestWrite = false;
  bool omitsCdTextCrc = false;
  // Commands that MMC does not ask of every drive, which this one does not know. Without READ CD it does not claim
  // to read CDs by more than their sectors either.
  std::set<uint8_t> unknownCommands;
  uint32_t writeSpeed = 0;                   // 0: the fastest
  std::map<uint32_t, unsigned> failedReads;  // how often each of these sectors fails to be read
  std::map<uint32_t, unsigned> c2Errors;     // bytes
  unsigned commands = 0;

 private:
  // A stretch of a session that is recorded at once.
  struct Stretch {
    int32_t start;
    uint32_t sectorSize;
  };

  struct SessionAtOnce {
    std::vector<Stretch> stretches;
    std::vector<SimulatedDisc::Track> tracks;
    int32_t next = 0;
    int32_t end = 0;
    ByteVector leadIn;
  };

  ByteVector Carry(Bytes cdb, Bytes data);
  ByteVector CarryOnDisc(Bytes cdb, Bytes data);

  // simulated_drive.cpp
  std::vector<uint32_t> Speeds() const;
  ByteVector Configuration() const;
  ByteVector ModeSense(uint8_t page) const;
  ByteVector Performance() const;
  ByteVector DiscInformation() const;
  ByteVector TrackInformation(uint32_t number) const;
  ByteVector FormatCapacities() const;
  ByteVector DiscStructure(bool bluRay, uint8_t format) const;
  ByteVector Toc(uint8_t format) const;
  ByteVector Capacity() const;
  ByteVector SubChannel(uint8_t format, uint8_t track) const;
  ByteVector ReadSector(uint32_t address);
  ByteVector ReadBlocks(uint32_t address, uint32_t count);
  ByteVector ReadCd(uint32_t address, uint32_t count, uint8_t fields, uint8_t subChannel);

  // simulated_recording.cpp
  uint8_t writeType() const { return parameters_[2] & 0x0F; }
  SimulatedDisc::Track TrackOfParameters() const;
  void BeginRecording();
  void ModeSelect(Bytes list);
  void SendCueSheet(Bytes sheet);
  void ReserveTrack(uint32_t size);
  void Write(uint32_t address, uint32_t count, Bytes data);
  void WriteAtOnce(int32_t address, uint32_t count, Bytes data);
  void SynchronizeCache();
  void EndSessionAtOnce();
  void Close(uint8_t function, uint32_t track);
  void Blank();
  void FormatUnit(Bytes list);

  std::optional<ScsiSense> notice_;
  unsigned busyPolls_ = 0;
  unsigned writes_ = 0;
  std::function<void(uint8_t opcode)> fault_;
  ByteVector parameters_ = ByteVector(52);  // mode page 5
  std::optional<SessionAtOnce> atOnce_;
  std::optional<size_t> writtenTrack_;
  std::optional<SimulatedDisc> beforeTest_;
};

// A big-endian field of a command or its data.
uint32_t Field(Bytes bytes, size_t offset, size_t size);

}  // namespace ko::test
