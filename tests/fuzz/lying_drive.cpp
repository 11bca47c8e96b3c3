/*
 * Runs a job against a simulated drive whose replies the input's pieces replace, and records each
 * command under the same kind of key, so that what was heard can serve as pieces in turn.
 */
#include "fuzz/lying_drive.h"

#include "base/crc16.h"
#include "support/test_bus.h"

namespace ko::test {

LyingDrive::LyingDrive(const SimulatedDisc& disc, const Input& input) {
  drive_.Insert(disc);
  // Only views are kept, so the input must outlive the drive; of two pieces with one key the later
  // wins.
  for (const Piece& piece : input.pieces) replies_[piece.key] = piece.bytes;
}

ScsiResult LyingDrive::Execute(const ScsiCommand& command) {
  constexpr size_t kLongestKept = 2000;
  // One that is busy for ever is waited for by the clock.
  constexpr size_t kMostCommands = 600;
  if (heard.size() == kMostCommands) return {ScsiError::NoDevice};

  const uint16_t sum = Crc16(command.cdb);
  const uint32_t key = uint32_t{sum} << 16 | repeats_[sum]++;
  // Executed even if a piece replaces the reply, so the simulated drive's state follows the
  // commands.
  const ScsiResult result = drive_.Execute(command);
  const bool kept = result.transferred <= kLongestKept;
  heard.push_back({key});
  if (kept) AppendBytes(heard.back().bytes, Slice(command.in, 0, result.transferred));

  const Bytes reply = replies_[key];
  // An unknown key yields an empty entry, and the drive's own result stands.
  if (reply.empty()) return result;
  if (reply.size() <= sizeof(ScsiSense)) {
    ScsiSense sense;
    CopyBytes(AsMutableBytes(sense), reply);
    return {ScsiError::CheckCondition, sense};
  }
  return {.transferred = command.out.size() + CopyBytes(command.in, reply)};
}

std::vector<Piece> Converse(const SimulatedDisc& disc, const Input& input, void (*job)(KoDevHandle*)) {
  LyingDrive drive(disc, input);
  const TestBus bus({&drive});
  KoResult result;
  KoDevHandle* device = KoDevOpen(nullptr, &result, 0);
  if (device != nullptr) {
    job(device);
    Ignore(Call(KoDevClose, device));
  }
  return drive.heard;
}

}  // namespace ko::test
