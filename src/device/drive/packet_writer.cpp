/*
 * Works out where a track can take data and streams sectors there in runs. ReadIncParam fills the
 * parameters, whose packet size decides between appending and writing in place. The first Write
 * with data opens a run at nextWritable, later ones extend it, and a move elsewhere or a flush
 * beyond the sector pads and drains it. StandAt keeps the address and the free space in step with
 * the run.
 */
#include "device/drive/packet_writer.h"

#include "device/drive/medium_reader.h"
#include "device/session_layout.h"

namespace ko {
namespace {

// Needs param.blockingFactor already set. The packet size chosen here is also the step to which
// MoveTo holds addresses.
void DescribeWholeDisc(const DevMedium& medium, DevIncParam& param) {
  const DevMediumInfo& info = medium.info;
  // For the other media the drive reads, changes and rewrites an ECC block by itself.
  const bool wholeBlocks = IsOneOf(info.type, MediumType::DvdRwOverwrite, MediumType::BdRRandom);
  param.track = 1;
  param.length = param.freeSectors = info.hasTracks() ? medium.lastTrack().length : info.capacity;
  param.writtenLength = medium.lastTrack().length;
  param.packetSize = wholeBlocks ? param.blockingFactor : 1;
}

// With start 1000, next writable 1500 and 3000 free blocks, 500 sectors are written and the length
// is 3500. A track that takes no more data gets kNoAddress, which MoveTo answers with NoSpace.
void DescribeTrack(const TrackInformation& track, DevIncParam& param) {
  param.start = track.start;
  param.packetSize = kVariablePackets;
  if (!track.IsWritable()) {
    param.length = param.writtenLength = track.size;
    param.nextWritable = kNoAddress;
    return;
  }
  param.nextWritable = track.nextWritable;
  param.freeSectors = track.freeBlocks;
  param.writtenLength = Remainder(track.nextWritable, track.start);
  param.length = SaturatingSum(param.writtenLength, param.freeSectors);
}

}  // namespace

DevStatus ReadIncParam(Mmc& mmc, const DevMedium& medium, uint32_t number, DevIncParam& param) {
  const DevMediumInfo& info = medium.info;
  const SectorMode newMode = IsCd(info.type) ? SectorMode::Mode1 : SectorMode::Block2048;
  // A track still to be made has no entry in medium.tracks, so it gets the default mode for the
  // medium.
  const SectorMode mode = info.HasTrack(number) ? medium.tracks[number].mode : newMode;
  const bool managed = Has(info.capabilities, MediumCapabilities::SpareAreas);
  param = {.track = static_cast<uint8_t>(number),
           .mode = IsXa(mode) ? SectorMode::XaForm1 : mode,
           .sectorSize = kDataSectorSize,
           .blockingFactor = BlockingFactorOf(info),
           .linkSize = LinkSizesOf(info.type).link(),
           .runOut = DistanceToNextTrack(info.type),
           .writeCode = managed ? WriteCode::ManagedAndVerified : WriteCode::Plain};
  if (IsWrittenInPlace(info.type)) {
    DescribeWholeDisc(medium, param);
    return DevStatus::Ok;
  }
  TrackInformation track;
  KO_TRY(mmc.ReadTrackInformation(number, track));
  DescribeTrack(track, param);
  return DevStatus::Ok;
}

// An open run counts by bytes, so a part of a sector is included: with start 1000, a run from 1500
// and 3000 bytes taken at 2048 a sector, the position is 1027000. Without a run it falls on a
// sector boundary, and a full track stands at its length.
uint64_t PacketWriter::position() const {
  if (run_) return uint64_t{runStart_ - param_.start} * param_.sectorSize + run_->bytesTaken();
  const uint32_t sectors = param_.nextWritable == kNoAddress ? param_.length : param_.nextWritable - param_.start;
  return uint64_t{sectors} * param_.sectorSize;
}

DevStatus PacketWriter::Reload() {
  DevIncParam param;
  KO_TRY(ReadIncParam(disc_.mmc(), disc_.medium(), param_.track, param));
  const DevIncParam before = std::exchange(param_, param);
  // The fresh parameters carry default choices, so the mode and write code in force before are put
  // back.
  return Change(before.mode, before.writeCode);
}

// A track not yet on the disc may take any permitted packet mode; an existing one must keep its
// kind. A code without the Valid flag leaves the write code as it was.
DevStatus PacketWriter::Change(SectorMode mode, WriteCode code) {
  const bool isNew = !disc_.info().HasTrack(param_.track);
  if (!CanBeWrittenInPackets(mode) || !Allows(disc_.info().trackAtOnceModes, mode) ||
      (!isNew && SectorModeKind(mode) != SectorModeKind(param_.mode))) {
    return DevStatus::BadParameter;
  }
  param_.mode = mode;
  param_.sectorSize = SectorModeSize(mode);
  if (Has(code, WriteCode::Valid)) param_.writeCode = code;
  return DevStatus::Ok;
}

void PacketWriter::StandAt(uint32_t address) {
  param_.nextWritable = address;
  param_.freeSectors = Remainder(param_.start + param_.length, address);
}

DevStatus PacketWriter::MoveTo(uint32_t& address) {
  if (param_.nextWritable == kNoAddress) return DevStatus::NoSpace;
  if (address != kNoAddress && address != param_.nextWritable) {
    // An address before the start wraps round to a huge offset, so the comparison with the length
    // refuses it too.
    const uint32_t offset = address - param_.start;
    if (IsAppendOnly() || offset >= param_.length || offset % param_.packetSize != 0) return DevStatus::BadParameter;
    // The old run must be drained before the address changes, as its sectors belong to the old
    // place.
    KO_TRY(EndRun());
    StandAt(address);
  }
  address = param_.nextWritable;
  return DevStatus::Ok;
}

DevStatus PacketWriter::Begin() {
  KO_TRY(disc_.SetUp(WriteType::Packets, {.closeType = CloseType::None}, {.mode = param_.mode}));
  runStart_ = param_.nextWritable;
  run_ = disc_.StreamAt(runStart_, WireFormat::Of(param_.mode, WriteType::Packets), callback_);
  cached_ = true;
  return DevStatus::Ok;
}

DevStatus PacketWriter::Write(const uint8_t* data, uint64_t size, uint64_t& written) {
  written = 0;
  // A full track leaves no room, so the call ends with Ok and nothing written, and Begin never
  // sees kNoAddress.
  size = std::min(size, uint64_t{param_.length} * param_.sectorSize - position());
  if (size == 0) return DevStatus::Ok;
  if (!run_) KO_TRY(Begin());
  KO_TRY(run_->Put(data, size));
  StandAt(run_->address());
  written = size;
  return DevStatus::Ok;
}

DevStatus PacketWriter::EndRun() {
  if (!run_) return DevStatus::Ok;
  // The run is taken out first, so that even when padding or draining fails, the next Write starts
  // a new one.
  SectorStream run = *std::exchange(run_, std::nullopt);
  KO_TRY(run.PadTo(IsAppendOnly() ? param_.blockingFactor : param_.packetSize));
  KO_TRY(run.Drain());
  StandAt(run.address());
  return DevStatus::Ok;
}

DevStatus PacketWriter::Flush(FlushKind kind) {
  if (kind == FlushKind::Sector) {
    if (!run_) return DevStatus::Ok;
    // Fills up the started sector but keeps the run open, so appending goes on without a link.
    KO_TRY(run_->PadTo(1));
    StandAt(run_->address());
    return DevStatus::Ok;
  }

  DevStatus status = EndRun();
  // When writing in place, other kinds of flush leave cached_ set, and a later Synchronise still
  // empties the drive's cache.
  if (cached_ && (kind == FlushKind::Synchronise || IsAppendOnly())) {
    cached_ = false;
    status = FirstFailure(status, disc_.mmc().SynchronizeCache());
    // Only the drive knows how long its link is.
    if (IsAppendOnly() && !disc_.simulating()) status = FirstFailure(status, Reload());
  }
  if (kind == FlushKind::Synchronise) callback_ = {};
  return status;
}

}  // namespace ko
