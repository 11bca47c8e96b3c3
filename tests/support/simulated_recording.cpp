// The commands with which a simulated drive changes its disc.
#include <utility>

#include "base/numbers.h"
#include "support/simulated_drive.h"

namespace ko::test {
namespace {

using Track = SimulatedDisc::Track;

constexpr uint8_t kPackets = 0;
constexpr uint8_t kTrackAtOnce = 1;
constexpr uint8_t kSessionAtOnce = 2;
// Times from minute 90 up lie before address 0, so the address is the time in sectors less
// 450,150: (97 * 60 + 26) * 75 + 66 = 438,516, which gives -11,634.
constexpr int32_t kLeadInStart = -11'634;  // 97:26:66

// The top bit of the byte at the offset says whether the code is valid; the text begins one byte
// later. With the bit clear the result is empty.
std::string CodeAt(Bytes page, size_t offset, size_t length) {
  return std::string(page[offset] & 0x80 ? AsText(page.subspan(offset + 1, length)) : "");
}

// The packs that the lead-in repeats: up to the second coming of the first.
ByteVector PacksOf(Bytes symbols) {
  ByteVector packs;
  for (size_t at = 0; at < symbols.size() && (at == 0 || !EqualBytes(symbols.subspan(at, 24), symbols.first(24)));) {
    for (const size_t end = at + 24; at < end; at += 4) {
      // Four symbols of six bits make three bytes, so 24 symbols become a pack of 18: 0x20, 0, 0,
      // 0 gives 0x80, 0, 0.
      const uint32_t bits = symbols[at] << 18 | symbols[at + 1] << 12 | symbols[at + 2] << 6 | symbols[at + 3];
      packs.insert(packs.end(), {uint8_t(bits >> 16), uint8_t(bits >> 8), uint8_t(bits)});
    }
  }
  return packs;
}

}  // namespace

void SimulatedDrive::ModeSelect(Bytes list) {
  // An 8-byte header and the 52-byte page, 60 bytes in all. The size is tested first, which keeps
  // the two reads after it inside the list.
  Require(list.size() == 8 + parameters_.size() && list[8] == 5 && list[9] == 50, sense::kBadParameter);
  // EndSessionAtOnce reads the page again to finish the session, so it must not change until
  // SynchronizeCache has cleared both of these.
  Require(!atOnce_ && !writtenTrack_, sense::kOutOfSequence);
  CopyBytes(parameters_, list.subspan(8));
  if (ignoresTestWrite) parameters_[2] &= ~0x10;
}

Track SimulatedDrive::TrackOfParameters() const {
  if (disc->IsDvdMinus()) {
    // The mask leaves out the multi-session bits, which Close evaluates. What remains must be
    // track mode 5 with fixed packets, here of 16 sectors.
    Require(writeType() == kPackets && (parameters_[3] & 0x2F) == 0x25 && Field(parameters_, 10, 4) == 16,
            sense::kIllegalMode);
  }
  if (!disc->IsCd()) return {.control = 7, .packets = true};

  const uint8_t control = parameters_[3] & 0x0F;
  const uint8_t blockType = parameters_[4];
  const bool packets = writeType() == kPackets;
  Require(packets || writeType() == kTrackAtOnce, sense::kIllegalMode);
  if (control & 4) {
    // Bit 0 of a data track's control means incremental recording, so it must agree with the write
    // type: 4 goes with track-at-once, 5 with packets.
    Require((blockType == 8 || (blockType == 13 && parameters_[8] != 0)) && packets == (control & 1),
            sense::kIllegalMode);
  } else {
    Require(blockType == 0 && !packets && Field(parameters_, 14, 2) == 150, sense::kIllegalMode);
  }
  return {.control = control,
          .dataMode = uint8_t(blockType == 13 ? 2 : 1),
          .preGap = 150,
          .packets = packets,
          .isrc = CodeAt(parameters_, 32, 12)};
}

// Only CD and DVD-R media have a test mode; on all others the laser burns whatever the page says.
void SimulatedDrive::BeginRecording() {
  Require(records && !disc->finalised, sense::kIncompatibleMedium);
  // The copy is taken once per test. A later write must not replace it with a disc that already
  // bears test data, since SynchronizeCache goes back to this copy.
  if ((parameters_[2] & 0x10) && (disc->IsCd() || disc->IsDvdMinus()) && !beforeTest_) beforeTest_ = disc;
}

void SimulatedDrive::SendCueSheet(Bytes sheet) {
  Require(disc->IsCd() && writeType() == kSessionAtOnce && !atOnce_ && !disc->HasOpenSession(), sense::kOutOfSequence);
  Require(sheet.size() % 8 == 0, sense::kBadParameter);
  SessionAtOnce session{.next = int32_t(disc->nextStart) - 150};
  std::string catalog;
  std::string isrc;
  std::optional<int32_t> gapStart;
  bool leadIn = false;
  for (; !sheet.empty() && session.end == 0; sheet = sheet.subspan(8)) {
    const uint8_t kind = sheet[0] & 0x0F, control = sheet[0] >> 4, number = sheet[1], index = sheet[2], form = sheet[3];
    // 00:02:00 is address 0, so 00:00:00 gives -150.
    const int32_t address = (sheet[5] * 60 + sheet[6]) * 75 + sheet[7] - 150;
    if (kind == 2 || kind == 3) {
      kind == 2 ? catalog += AsText(sheet.subspan(1, 7)) : isrc += AsText(sheet.subspan(2, 6));
      continue;
    }
    // The first position entry must be the lead-in, number 0, and no later one may be. A control
    // that says data needs a data form, and audio an audio form.
    Require(kind == 1 && (number == 0) == !leadIn && ((control & 4) != 0) == ((form & 0x30) != 0),
            sense::kBadParameter);
    if (!std::exchange(leadIn, true)) {
      if (form & 0x40) session.stretches.push_back({kLeadInStart, 96});
      continue;
    }
    const bool first = session.tracks.empty() && !gapStart;
    // The session opens with the pre-gap of its first track, exactly 150 sectors before the next
    // start; from there on the addresses must rise.
    Require(first ? address == session.next && index == 0 : address > session.stretches.back().start,
            sense::kBadParameter);
    // The previous track ends where the gap begins, or at index 1 if there is no index 0. With
    // index 0 of track 2 at 1000 and index 1 at 1150, track 1 ends at 1000 and track 2 has a
    // pre-gap of 150.
    if (index <= 1 && !gapStart) {
      gapStart = address;
      if (!session.tracks.empty()) session.tracks.back().size = address - session.tracks.back().start;
    }
    if (number == 0xAA) {
      session.end = address;
      continue;
    }
    Require(IsOneOf(form, 0x00, 0x10, 0x20), sense::kBadParameter);
    const Track track{.control = control, .dataMode = uint8_t(form == 0x20 ? 2 : 1), .start = uint32_t(address)};
    session.stretches.push_back({address, track.sectorSize()});
    if (index == 1) {
      session.tracks.push_back(track);
      session.tracks.back().preGap = address - *std::exchange(gapStart, std::nullopt);
      session.tracks.back().isrc = std::exchange(isrc, {});
    } else if (index > 1) {
      Require(index == session.tracks.back().indexPoints.size() + 2, sense::kBadParameter);
      session.tracks.back().indexPoints.push_back(address - session.tracks.back().start);
    }
    // Numbers run on from the tracks already on the disc. At index 0 the track is not in the list
    // yet, hence the one more: after two old tracks, index 0 needs 2 + 0 + 1 and index 1 needs 2 +
    // 1 + 0, both 3.
    Require(number == disc->tracks.size() + session.tracks.size() + (index == 0), sense::kBadParameter);
  }
  // The loop stops at the lead-out, so anything left in the sheet came after it.
  Require(sheet.empty() && session.end > 0 && uint32_t(session.end) <= disc->capacity, sense::kBadParameter);
  // 300 sectors are four seconds, the shortest track a CD may have.
  for (const Track& track : session.tracks) Require(track.size >= 300, sense::kBadParameter);

  // This comes before the catalog number is set, so that the copy for a test write does not
  // contain it.
  BeginRecording();
  if (!catalog.empty()) disc->catalogNumber = catalog.substr(0, 13);
  // Writing starts at -11,634 if the lead-in carries text, otherwise at the pre-gap.
  session.next = session.stretches.front().start;
  atOnce_ = session;
}

void SimulatedDrive::ReserveTrack(uint32_t size) {
  Require(records && !disc->IsInPlace() && !atOnce_, sense::kOutOfSequence);
  if (disc->IsDvdMinus() && writeType() == kSessionAtOnce) {
    Require(disc->tracks.empty() && size % 16 == 0 && size <= disc->capacity, sense::kBadField);
    BeginRecording();
    // One stretch from 0 to the reserved size; from here on Write hands its data to WriteAtOnce,
    // which insists on gapless order.
    atOnce_ = {.stretches = {{0, 2048}}, .tracks = {{.size = size}}, .end = int32_t(size)};
    return;
  }
  Track track = TrackOfParameters();
  track.size = size;
  disc->Reserve(track);
}

void SimulatedDrive::WriteAtOnce(int32_t address, uint32_t count, Bytes data) {
  Require(address == atOnce_->next, sense::kBadWriteAddress);
  Require(address + int32_t(count) <= atOnce_->end, sense::kOutOfRange);
  for (; count != 0; --count, ++address) {
    uint32_t size = 0;
    // The last stretch that starts at or before the address decides the sector size, which may
    // therefore change within a single command.
    for (const Stretch& stretch : atOnce_->stretches) size = stretch.start <= address ? stretch.sectorSize : size;
    Require(data.size() >= size, sense::kBadField);
    if (size == 96) AppendBytes(atOnce_->leadIn, data.first(size));
    // Sectors before address 0 are checked for their size but not stored.
    if (address >= 0) disc->sectors[address].assign(data.begin(), data.begin() + size);
    data = data.subspan(size);
  }
  Require(data.empty(), sense::kBadField);
  atOnce_->next = address;
}

void SimulatedDrive::Write(uint32_t address, uint32_t count, Bytes data) {
  // The buffer is full now and then.
  Require(++writes_ % 50 != 0, {2, 0x04, 0x08});
  // The refusal above comes before any change, so the same write can be repeated; it then counts
  // as number 51 and passes.
  if (atOnce_) return WriteAtOnce(int32_t(address), count, data);
  BeginRecording();
  uint32_t storedSize = 2048;
  if (disc->IsInPlace()) {
    Require(disc->formatted != 0, {5, 0x30, 0x10});
    // Subtracting after the first comparison keeps a large count from wrapping round.
    Require(address <= disc->formatted && count <= disc->formatted - address, sense::kOutOfRange);
    Require(disc->kind != DiscKind::DvdRwOverwrite || (address % 16 == 0 && count % 16 == 0), sense::kBadWriteAddress);
  } else {
    Track& track = disc->TrackToWrite(address, TrackOfParameters());
    Require(address + count <= (track.reserved ? track.end() : disc->capacity), {5, 0x63, 0x00});
    track.next += count;
    storedSize = track.sectorSize();
    // Until SynchronizeCache links this track, ModeSelect and Close are refused.
    writtenTrack_ = &track - disc->tracks.data();
  }
  // For a sector of 2336 bytes the host sends 2332, without the last 4.
  const size_t size = storedSize == 2336 ? 2332 : storedSize;
  Require(data.size() == count * size, sense::kBadField);
  for (; !data.empty(); data = data.subspan(size))
    CopyBytes(disc->sectors[address++] = ByteVector(storedSize), data.first(size));
}

void SimulatedDrive::EndSessionAtOnce() {
  // Emptied before the test below, so that a session broken off also frees the drive for other
  // commands.
  const SessionAtOnce session = *std::exchange(atOnce_, std::nullopt);
  // Broken off, the recording has no table of contents.
  if (session.next != session.end) return;
  for (Track track : session.tracks) {
    track.session = disc->sessions;
    track.closed = true;
    disc->tracks.push_back(track);
  }
  if (!session.leadIn.empty()) disc->cdText = PacksOf(session.leadIn);
  disc->sessionFormat = parameters_[8];
  // On a CD the argument is false if the multi-session field, the top two bits, is 3; for other
  // discs it is true.
  disc->CloseSession(!disc->IsCd() || parameters_[3] >> 6 != 3);
}

void SimulatedDrive::SynchronizeCache() {
  if (atOnce_) EndSessionAtOnce();
  if (writtenTrack_) disc->Link(disc->tracks[*std::exchange(writtenTrack_, std::nullopt)]);
  // Last, because the steps above work on the disc as written; going back then undoes the sectors,
  // tracks and closed session of a test together.
  if (beforeTest_) disc = std::exchange(beforeTest_, std::nullopt);
}

void SimulatedDrive::Close(uint8_t function, uint32_t track) {
  Require(records && !atOnce_ && !writtenTrack_, sense::kOutOfSequence);
  if (disc->IsInPlace()) {
    Require(disc->kind == DiscKind::DvdPlusRw && function == 2, sense::kBadField);
    disc->backgroundFormat = 1;
  } else if (function == 1) {
    Require(track >= 1 && track <= disc->tracks.size(), sense::kBadField);
    disc->CloseTrack(disc->tracks[track - 1]);
  } else if (disc->IsCd() || disc->IsDvdMinus()) {
    Require(function == 2, sense::kBadField);
    if (parameters_[16] & 0x80) disc->catalogNumber = CodeAt(parameters_, 16, 13);
    disc->sessionFormat = parameters_[8];
    disc->CloseSession(parameters_[3] >> 6 != 3);
  } else {
    Require(function == 2 || function == 6 || (function == 5 && !disc->IsBd()), sense::kBadField);
    disc->CloseSession(function != 2);
  }
}

void SimulatedDrive::Blank() {
  Require(records && IsOneOf(disc->kind, DiscKind::CdRw, DiscKind::DvdRw, DiscKind::DvdRwOverwrite),
          sense::kIncompatibleMedium);
  // A DVD-RW in overwrite format comes back as a plain DVD-RW; the capacity carries over.
  Insert(SimulatedDisc(disc->IsCd() ? DiscKind::CdRw : DiscKind::DvdRw, disc->capacity));
  busyPolls_ = 2;
}

void SimulatedDrive::FormatUnit(Bytes list) {
  Require(records && list.size() == 12 && Field(list, 2, 2) == 8, sense::kBadParameter);
  // The type is in the upper six bits: 0x98 >> 2 is 0x26.
  const uint8_t type = list[8] >> 2;
  const uint32_t blocks = Field(list, 4, 4);
  const ByteVector offers = FormatCapacities();
  uint32_t offered = 0;
  // The descriptors on offer start after a 4-byte header and the 8-byte current one. If the type
  // is not among them, offered stays 0 and the command is refused.
  for (size_t at = 12; at < offers.size(); at += 8)
    offered = offers[at + 4] >> 2 == type ? Field(offers, at, 4) : offered;
  const bool sized = type == 0x10 || type == 0x11;
  Require(offered != 0 && (sized ? blocks <= offered && blocks % 16 == 0 : blocks == offered || blocks == UINT32_MAX),
          sense::kBadParameter);

  // Type 0x11 extends the formatted area and 0x26 with its restart bit resumes a format, so both
  // keep the contents; the others start from a new disc.
  const bool goesOn = type == 0x11 || (type == 0x26 && (list[11] & 1));
  if (!goesOn) disc = SimulatedDisc(type == 0x10 ? DiscKind::DvdRwOverwrite : disc->kind, disc->capacity);
  disc->spareAreas = IsOneOf(type, 0x00, 0x30, 0x32);
  if (type == 0x26) disc->backgroundFormat = 2;
  if (type == 0x32) {
    Require((list[8] & 3) == 1, sense::kBadParameter);  // it has no pseudo-overwrite
    disc->capacity = offered;
  } else {
    // Growing adds to what is there: 1600 formatted blocks and 160 more make 1760.
    disc->formatted = type == 0x11 ? disc->formatted + blocks : sized ? blocks : offered;
  }
  busyPolls_ = 2;
}

}  // namespace ko::test
