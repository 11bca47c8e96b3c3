/*
 * Answers SCSI commands as an optical drive would, with a SimulatedDisc as the medium. Execute
 * checks the form of a command, Carry handles what needs no disc, and CarryOnDisc passes the rest
 * to a method for each command. Parameters are taken out with Field and replies built with Answer,
 * both big-endian. A refusal by the drive or by the disc's own rules is thrown as a ScsiSense,
 * which Execute turns into a check condition. Faults that a test has set up are met along the same
 * path.
 */
#include "support/simulated_drive.h"

#include <utility>

#include "base/numbers.h"

namespace ko::test {
namespace {

using Track = SimulatedDisc::Track;

// What a BD gives up of its capacity when it is formatted with spare areas.
constexpr uint32_t kSpareBlocks = 4096;

// Zeroed at first. Set writes big-endian and returns the reply itself, so that calls can be
// chained: Set(4, 4, 2048) stores 00 00 08 00. A field beyond the end makes `at` throw.
struct Answer : ByteVector {
  explicit Answer(size_t size) : ByteVector(size) {}

  Answer& Set(size_t offset, size_t size, uint32_t value) {
    for (size_t i = 0; i < size; ++i) at(offset + i) = static_cast<uint8_t>(value >> 8 * (size - 1 - i));
    return *this;
  }
  Answer& Text(size_t offset, std::string_view text) {
    CopyBytes(MutableBytes(*this).subspan(offset), TextBytes(text));
    return *this;
  }
  // The length at its start counts what follows it.
  Answer& WithLength(size_t size = 2) { return Set(0, size, static_cast<uint32_t>(this->size() - size)); }
};

}  // namespace

// The reverse of Answer::Set: the bytes 01 02 give 258. With more than four bytes the highest ones
// would be lost.
uint32_t Field(Bytes bytes, size_t offset, size_t size) {
  uint32_t value = 0;
  for (const uint8_t byte : bytes.subspan(offset, size)) value = value << 8 | byte;
  return value;
}

// Drops what belonged to the previous disc and raises a notice of a changed medium. The first
// command that gets as far as the notice check in Carry receives it as its error.
void SimulatedDrive::Insert(SimulatedDisc other) {
  disc = std::move(other);
  notice_ = {6, 0x28, 0x00};
  writeSpeed = 0;
  atOnce_.reset();
  writtenTrack_.reset();
  beforeTest_.reset();
}

// With `nth` 1 the next command of that opcode triggers the fault. The counter lives in the
// mutable lambda, and a further call replaces the fault set before.
void SimulatedDrive::OnCommand(uint8_t opcode, unsigned nth, std::function<void()> fault) {
  fault_ = [=](uint8_t given) mutable {
    if (given == opcode && --nth == 0) fault();
  };
}

void SimulatedDrive::FailCommand(uint8_t opcode, unsigned nth, ScsiSense sense) {
  OnCommand(opcode, nth, [sense] { throw sense; });
}

ScsiResult SimulatedDrive::Execute(const ScsiCommand& command) {
  constexpr size_t kCdbSizeOfGroup[] = {6, 10, 10, 0, 16, 12, 0, 0};
  const Bytes cdb = command.cdb;
  ++commands;
  // The top three bits of the opcode select the length: 0x28 is in group 1 and takes 10 bytes,
  // 0xBE in group 5 and takes 12. Opcodes of a group with 0 fail here.
  if (cdb.size() != kCdbSizeOfGroup[cdb[0] >> 5] || command.in.size() + command.out.size() > kMaxTransfer) {
    return {ScsiError::Transport};
  }
  try {
    // Comes before Carry, so a command whose fault throws is not carried out.
    if (fault_) fault_(cdb[0]);
    Require(!unknownCommands.contains(cdb[0]), sense::kUnknownCommand);
    const ByteVector answer = Carry(cdb, command.out);
    const bool sectors = cdb[0] == 0x28 || cdb[0] == 0xBE;
    // A sector read has to fill the buffer exactly. Other replies may differ from it in size
    // without an error.
    if (sectors && answer.size() != command.in.size()) return {ScsiError::Transport};
    return {.transferred = command.out.size() + CopyBytes(command.in, answer)};
  } catch (const ScsiSense& sense) {
    return {ScsiError::CheckCondition, sense};
  }
}

ByteVector SimulatedDrive::Carry(Bytes cdb, Bytes data) {
  // Inquiry and configuration come before the busy and notice checks, so they succeed in those
  // states and do not use them up.
  if (cdb[0] == 0x12) return Answer(36).Set(0, 1, 5).Text(8, "ORVEL   Simulated drive 1.0 ");
  if (cdb[0] == 0x46) return Configuration();
  if (busyPolls_ != 0) {
    --busyPolls_;
    throw ScsiSense{2, 0x04, 0x07};
  }
  // The exchange clears the notice before the throw, so it is told once.
  if (notice_) throw *std::exchange(notice_, std::nullopt);

  switch (cdb[0]) {
    case 0x1B:
      Require(!trayLocked || cdb[4] != 2, {5, 0x53, 0x02});
      // exchange yields the old position while `trayOpen` already holds the new one, so the
      // condition is met when an open tray is closed. Inserting a copy of the same disc raises the
      // notice again and resets the speed.
      if (std::exchange(trayOpen, cdb[4] == 2) && !trayOpen && disc) Insert(*disc);
      return {};
    case 0x1E: trayLocked = cdb[4] & 1; return {};
    case 0x55: ModeSelect(data); return {};
    case 0x5A: return ModeSense(cdb[2]);
    case 0x5C: return Answer(12).Set(4, 4, 2 * kMiB).WithLength();
    default:
      // CarryOnDisc and the methods behind it use `disc` without a check of their own and rely on
      // this one.
      Require(disc && !trayOpen, sense::kNoMedium);
      Require(ready, sense::kNotReady);
      return CarryOnDisc(cdb, data);
  }
}

ByteVector SimulatedDrive::CarryOnDisc(Bytes cdb, Bytes data) {
  switch (cdb[0]) {
    case 0x00: break;
    case 0x04: FormatUnit(data); break;
    case 0x23: return FormatCapacities();
    case 0x25: return Capacity();
    case 0x28: return ReadBlocks(Field(cdb, 2, 4), Field(cdb, 7, 2));
    case 0x2A: Write(Field(cdb, 2, 4), Field(cdb, 7, 2), data); break;
    case 0x35: SynchronizeCache(); break;
    case 0x37: return Answer(4).Set(2, 2, cdb[2] & 0x10 ? 4 * 5 : 4 * 2);
    case 0x42: return SubChannel(cdb[3], cdb[6]);
    case 0x43: return Toc(cdb[2]);
    case 0x51: return DiscInformation();
    case 0x52: return TrackInformation(Field(cdb, 2, 4));
    case 0x53: ReserveTrack(Field(cdb, 5, 4)); break;
    case 0x5B: Close(cdb[2], Field(cdb, 4, 2)); break;
    case 0x5D: SendCueSheet(data); break;
    case 0xA1: Blank(); break;
    case 0xAC: return Performance();
    case 0xAD: return DiscStructure(cdb[1] == 1, cdb[7]);
    // Kilobytes over milliseconds: 11,080 in 500 gives 22,160 per second.
    case 0xB6: writeSpeed = Field(data, 20, 4) * 1000 / Field(data, 24, 4); break;
    case 0xBB: writeSpeed = Field(cdb, 4, 2); break;
    case 0xBE: return ReadCd(Field(cdb, 2, 4), Field(cdb, 6, 3), cdb[9], cdb[10]);
    case 0xBF:
      // The layer break can be set once, and only while the disc has no tracks.
      Require(disc->kind == DiscKind::DvdPlusRDl && cdb[7] == 0x20 && !disc->layerBreak && disc->tracks.empty(),
              sense::kBadField);
      Require(Field(data, 8, 4) % 16 == 0 && Field(data, 8, 4) <= disc->capacity / 2, sense::kBadParameter);
      disc->layerBreak = Field(data, 8, 4);
      break;
    default: throw sense::kUnknownCommand;
  }
  return {};
}

// ---- The drive

ByteVector SimulatedDrive::Configuration() const {
  Answer answer(8);
  // Puts a four-byte header before the data of a feature: its code, whether it is current, and the
  // length of the data.
  const auto add = [&](uint16_t code, const ByteVector& data, bool current = false) {
    AppendBytes(answer, Answer(4).Set(0, 2, code).Set(2, 1, current).Set(3, 1, static_cast<uint32_t>(data.size())));
    AppendBytes(answer, data);
  };
  ByteVector profiles;
  for (const uint16_t profile :
       {0x43, 0x42, 0x41, 0x40, 0x2B, 0x1B, 0x1A, 0x14, 0x13, 0x12, 0x11, 0x10, 0x0A, 0x09, 0x08}) {
    AppendBytes(profiles, Answer(4).Set(0, 2, profile));
  }
  add(0x0000, profiles);
  add(0x0001, {0, 0, 0, 7});
  add(0x0003, {0x29, 0, 0, 0});
  // Left out when a test makes the drive reject the command, so that the feature list agrees with
  // what the drive does.
  if (!unknownCommands.contains(0xBE)) add(0x001E, {0x03, 0, 0, 0});
  for (const uint16_t plus : {0x002A, 0x002B, 0x003B}) add(plus, {records, 0, 0, 0});
  if (records) {
    for (const uint16_t code : {0x0020, 0x0021, 0x002C, 0x0041}) add(code, ByteVector(4));
    add(0x0024, ByteVector(4), disc && disc->spareAreas);
    add(0x002D, {0x46, 0, 0, 0});
    add(0x002E, {0x67, 0, 0, 0});
    add(0x002F, {0x46, 0, 0, 0});
  }
  add(0x0108, Answer(12).Text(0, " SIM0001    "));
  return answer.Set(6, 2, disc && !trayOpen ? static_cast<uint16_t>(disc->kind) : 0).WithLength(4);
}

std::vector<uint32_t> SimulatedDrive::Speeds() const {
  if (!disc || disc->IsCd()) return {8467, 4234, 1411};  // 48, 24, 8
  return disc->IsBd() ? std::vector<uint32_t>{53940, 35960, 26970}
                      : std::vector<uint32_t>{22160, 11080, 5540};  // 12, 8, 6; 16, 8, 4
}

ByteVector SimulatedDrive::ModeSense(uint8_t page) const {
  Require(page == 0x05 || page == 0x2A, sense::kBadField);
  Answer answer(8);
  if (page == 0x05) {
    AppendBytes(answer, parameters_);
  } else {
    // A `writeSpeed` of 0 stands for none chosen, and the first and fastest of the speeds is
    // reported.
    AppendBytes(answer, Answer(32).Set(4, 2, 0x7173).Set(10, 2, 256).Set(28, 2, writeSpeed ? writeSpeed : Speeds()[0]));
  }
  // The page length leaves out the 8 bytes of the mode header and the first 2 of the page: for
  // page 0x2A it is 40 - 10 = 30.
  return answer.Set(8, 1, page).Set(9, 1, static_cast<uint32_t>(answer.size() - 10)).WithLength();
}

ByteVector SimulatedDrive::Performance() const {
  Answer answer(8);
  for (const uint32_t speed : Speeds()) {
    AppendBytes(answer, Answer(16).Set(4, 4, disc->capacity - 1).Set(8, 4, speed).Set(12, 4, speed));
  }
  return answer.WithLength(4);
}

// ---- The disc

ByteVector SimulatedDrive::DiscInformation() const {
  // The low two bits give the state of the disc and the next two that of its last session: 0x0E is
  // complete in both, 0x05 appendable with an incomplete session, 1 appendable with an empty one,
  // and 0 blank.
  uint32_t state = disc->finalised ? 0x0E : disc->HasOpenSession() ? 0x05 : !disc->tracks.empty();
  if (disc->IsInPlace()) state = disc->formatted != 0 ? 0x0F : 0;
  // The unused space counts as a track, so two tracks with room behind them give 3. Set cuts the
  // number to its low byte, and byte 11 takes the high one.
  const auto lastTrack = static_cast<uint32_t>(disc->tracks.size() + disc->HasUnusedSpace());
  Answer answer(34);
  answer.Set(2, 1, state).Set(3, 1, 1).Set(4, 1, disc->sessions).Set(6, 1, lastTrack).Set(11, 1, lastTrack >> 8);
  return answer.Set(7, 1, disc->backgroundFormat).Set(17, 3, 97 << 16 | 26 << 8 | 66).WithLength();
}

ByteVector SimulatedDrive::TrackInformation(uint32_t number) const {
  const std::vector<Track>& tracks = disc->tracks;
  Require(number >= 1 && number <= tracks.size() + disc->HasUnusedSpace(), sense::kBadField);
  // Describes the unused space, whose number is one above that of the last track.
  const Track unused{.session = disc->sessions, .dataMode = 0x0F, .start = disc->nextStart, .next = disc->nextStart};
  const Track& track = number <= tracks.size() ? tracks[number - 1] : unused;
  const uint32_t end = track.size != 0 ? track.end() : disc->capacity;
  // A CD's table of contents knows only where the tracks and the lead-out begin.
  const bool followed =
      disc->IsCd() && track.closed && number < tracks.size() && tracks[number].session == track.session;
  // A closed CD track of 300 sectors from 0 is 452 long when another follows in its session at the
  // usual gap of 152. As the last one it is 302 long, with its run-out of 2.
  const uint32_t size = followed ? tracks[number].start - track.start : end - track.start + track.runOut * track.closed;
  const bool blank = !track.closed && track.next == track.start;

  Answer answer(36);
  answer.Set(2, 1, number).Set(3, 1, track.session).Set(5, 1, track.control).Set(8, 4, track.start).Set(24, 4, size);
  // For the unused space this gives 0x40 | 0x0F = 0x4F.
  answer.Set(6, 1, (track.size != 0) << 7 | blank << 6 | track.packets << 5 | track.dataMode);
  if (!track.closed) answer.Set(7, 1, 1).Set(12, 4, track.next).Set(16, 4, Remainder(end, track.next));
  return answer.WithLength();
}

ByteVector SimulatedDrive::FormatCapacities() const {
  const uint32_t whole = disc->capacity;
  Answer answer(4);
  const auto add = [&](uint32_t blocks, uint32_t type) {
    AppendBytes(answer, Answer(8).Set(0, 4, blocks).Set(4, 1, type));
  };
  // The first descriptor tells the present state: type 2 with the formatted size, or type 1 with
  // the size that formatting could give.
  disc->formatted != 0 ? add(disc->formatted, 2) : add(whole, 1);
  if (disc->kind == DiscKind::DvdRam) add(whole, 0x00);
  // The format type sits in the upper six bits of its byte, hence the shift by 2.
  if (disc->kind == DiscKind::DvdRw || disc->kind == DiscKind::DvdRwOverwrite) add(whole - 608, 0x10 << 2);
  if (disc->kind == DiscKind::DvdRwOverwrite) add(whole - 608 - disc->formatted, 0x11 << 2);
  if (disc->kind == DiscKind::DvdPlusRw) add(whole, 0x26 << 2);
  if (disc->kind == DiscKind::BdRe) add(whole - kSpareBlocks, 0x30 << 2);
  if (disc->kind == DiscKind::BdRe) add(whole, 0x31 << 2);
  if (disc->kind == DiscKind::BdR && disc->tracks.empty() && !disc->spareAreas) add(whole - kSpareBlocks, 0x32 << 2);
  // Counts the descriptors without the header: two of 8 bytes give 16.
  return answer.Set(3, 1, static_cast<uint32_t>(answer.size() - 4));
}

ByteVector SimulatedDrive::DiscStructure(bool bluRay, uint8_t format) const {
  Require(!disc->IsCd() && bluRay == disc->IsBd(), sense::kIncompatibleMedium);
  Answer data(2048);
  const bool twoLayers = disc->kind == DiscKind::DvdPlusRDl;
  const uint32_t layer0 = disc->layerBreak.value_or(disc->capacity / 2);
  if (bluRay && format == 0x00) {
    data.Text(0, "DI")
        .Set(3, 1, 1 << 3)
        .Set(32, 2, 6 * 492)
        .Text(100, "ORVEL BD1")
        .Set(109, 3, 2024 << 12 | 7 << 8 | 2);
  } else if (bluRay && format == 0x0A) {
    data.Set(4, 4, kSpareBlocks - 3 * 32).Set(8, 4, kSpareBlocks);
  } else if (format == 0x00) {
    // Physical sectors begin at 0x30000, so a capacity of 200,000 ends at 196,607 + 200,000 =
    // 396,607. The last of the three numbers is where layer 0 ends.
    data.Set(2, 1, twoLayers ? 0x30 : 0)
        .Set(4, 4, 0x30000)
        .Set(8, 4, 0x2FFFF + disc->capacity)
        .Set(12, 4, 0x2FFFF + layer0);
    data.Text(549, "Orvel Media\r   ").Text(597, "Lot 7  ");
  } else if (format == 0x0E && disc->IsDvdMinus()) {
    data.Set(6, 1, 0x40).Text(17, "ORVEL ").Text(25, "R16   ");
  } else if (format == 0x11 && !disc->IsDvdMinus()) {
    data.Text(19, "ORVELPLSR16");
  } else if (format == 0x20 && twoLayers) {
    data.Set(0, 1, disc->layerBreak ? 0x80 : 0).Set(4, 4, layer0);
  } else {
    // Format 0x01 is answered with zeros; any other that got this far is refused.
    Require(format == 0x01, sense::kBadField);
  }
  Answer answer(4);
  AppendBytes(answer, data);
  return answer.WithLength();
}

ByteVector SimulatedDrive::Toc(uint8_t format) const {
  const std::vector<Track>& tracks = disc->tracks;
  if (format == 0) {
    // Every medium has one, made up where it is not a CD.
    const auto entry = [](uint32_t number, uint8_t control, uint32_t start) {
      return Answer(8).Set(1, 1, 0x10 | control).Set(2, 1, number).Set(4, 4, start);
    };
    Answer answer(4);
    uint32_t listed = 0;
    // Stops at the first open track, so a closed one behind it is not listed.
    for (; listed < tracks.size() && tracks[listed].closed; ++listed) {
      AppendBytes(answer, entry(listed + 1, tracks[listed].control, tracks[listed].start));
    }
    Require(listed != 0, sense::kIncompatibleMedium);
    const Track& last = tracks[listed - 1];
    // The lead-out begins behind the run-out of the last listed track.
    AppendBytes(answer, entry(0xAA, last.control, last.end() + last.runOut));
    return answer.Set(2, 1, 1).Set(3, 1, listed).WithLength();
  }
  Require(disc->IsCd() && (format == 4 || format == 5), sense::kBadField);
  if (format == 4) return Answer(28).Set(8, 3, 97 << 16 | 26 << 8 | 66).WithLength();
  Answer answer(4);
  AppendBytes(answer, disc->cdText);
  // A pack has 18 bytes with its checksum in the last two. Behind the 4-byte header the first
  // checksum is at 20 and the next at 38.
  for (size_t crc = 4 + 16; omitsCdTextCrc && crc < answer.size(); crc += 18) answer.Set(crc, 2, 0);
  return answer.WithLength();
}

// The last block of a CD's last track is that of its run-out.
ByteVector SimulatedDrive::Capacity() const {
  const Track* const last = disc->tracks.empty() ? nullptr : &disc->tracks.back();
  // An address, not a count: a track of 300 sectors from 0 with a run-out of 2 gives 301.
  return Answer(8).Set(0, 4, last ? last->end() + last->runOut - 1 : 0).Set(4, 4, 2048);
}

ByteVector SimulatedDrive::SubChannel(uint8_t format, uint8_t track) const {
  Require(disc->IsCd() && (format == 2 || (format == 3 && track >= 1 && track <= disc->tracks.size())),
          sense::kBadField);
  const std::string& code = format == 2 ? disc->catalogNumber : disc->tracks[track - 1].isrc;
  // The top bit of byte 8 tells whether there is a code; without one the reply stays zero behind
  // its length.
  return Answer(24).Set(8, 1, code.empty() ? 0 : 0x80).Text(9, code);
}

ByteVector SimulatedDrive::ReadSector(uint32_t address) {
  Require(!atOnce_ && !writtenTrack_, sense::kOutOfSequence);
  // The number is how often the sector will still fail: with 2, the third read gets past this
  // check.
  if (const auto bad = failedReads.find(address); bad != failedReads.end() && bad->second != 0) {
    --bad->second;
    throw sense::kReadError;
  }
  return disc->Read(address);
}

ByteVector SimulatedDrive::ReadBlocks(uint32_t address, uint32_t count) {
  ByteVector blocks;
  for (; count != 0; --count) {
    const ByteVector sector = ReadSector(address++);
    const bool xa = sector.size() == 2336;
    // Bit 0x20 in the third subheader byte of an XA sector marks Form 2, which has no block of
    // 2,048 bytes to give. For Form 1 the 8 bytes of subheader are skipped.
    Require(sector.size() == 2048 || (xa && !(sector[2] & 0x20)), sense::kIllegalMode);
    AppendBytes(blocks, Bytes(sector).subspan(xa ? 8 : 0, 2048));
  }
  return blocks;
}

ByteVector SimulatedDrive::ReadCd(uint32_t address, uint32_t count, uint8_t fields, uint8_t subChannel) {
  Require(disc->IsCd(), sense::kIncompatibleMedium);
  ByteVector answer;
  for (; count != 0; --count, ++address) {
    const ByteVector sector = ReadSector(address);
    const uint8_t wanted = fields & 0xF8;
    // Audio comes back whole for any choice of fields. Data sectors need the choice that fits what
    // is stored: subheader, user data and error correction for 2,336 bytes, user data alone for
    // 2,048.
    Require(sector.size() == 2352 || wanted == (sector.size() == 2336 ? 0x58 : 0x10), sense::kIllegalMode);
    AppendBytes(answer, sector);
    if (fields & 0x02) {
      const unsigned errors = c2Errors.contains(address) ? c2Errors[address] : 0;
      // Each 0x10 has one bit set, so the number of set bits is the number of errors.
      AppendBytes(answer, Answer(294).Text(0, std::string(errors, '\x10')));
    }
    if (subChannel == 2) {
      // Signed, as a pre-gap can reach below 0: a track at 0 with a pre-gap of 150 begins at -150.
      // The count of tracks begun by this address is the number of the current one.
      const auto begun = [&](const Track& track) { return int32_t(track.start - track.preGap) <= int32_t(address); };
      const auto track = static_cast<uint32_t>(std::ranges::count_if(disc->tracks, begun));
      // Every so often a frame holds the catalogue number.
      AppendBytes(answer,
                  address % 97 == 40 ? Answer(16).Set(0, 1, 2) : Answer(16).Set(0, 1, 1).Set(1, 1, ToBcd(track)));
    }
  }
  return answer;
}

}  // namespace ko::test
