// Recording a section of a file straight onto the medium, between two information blocks. The opening one says that
// the file is dirty; the closing one follows the section on a sequential medium, and replaces the first on the others.
#include <algorithm>

#include "base/scope_exit.h"
#include "device/session_layout.h"
#include "engine/medium_preparation.h"
#include "runtime/report.h"
#include "volume/direct_volume.h"

namespace ko {
namespace {

constexpr uint32_t kZeroSectorsPerWrite = 512;

// SectionCount counts what is in `sections` already: for a first section VdrCheck reports number 1
// of 0, and VdrBegin number 1 of 1. Sections numbered below currentNumber report no free sectors,
// as the room lies behind the file's end.
koDirectRecInfo Describe(const VdrInfo& file, uint32_t number, const VdrSection& section) {
  return {.StructLength = sizeof(koDirectRecInfo),
          .TitleNo = section.title,
          .SectionNo = number,
          .SectionCount = static_cast<uint32_t>(file.sections.size()),
          .FileType = section.fileType,
          .Dirty = file.dirty,
          .SectorSize = file.sectorSize,
          .FileStart = section.start,
          .RecordedSectors = section.length,
          .FreeSectors = number >= file.currentNumber ? file.freeSectors : 0};
}

koDirectRecInfo DescribeCurrent(const VdrInfo& file) { return Describe(file, file.currentNumber, file.current); }

// The sectors between a track and the next.
uint32_t GapBehindTrack(MediumType type) {
  if (IsCd(type)) return kCdRunOut + kPreGapSectors;
  return IsOneOf(type, MediumType::BdR, MediumType::HdDvdR) ? 0 : kDvdEccBlock;
}

// Closes the track even when the reservation fails, and returns the earlier failure. The refresh
// comes last, because the tracks have changed.
ResultCode ReserveTrack(Window window, FsVolumeMedia& medium, uint32_t length) {
  DevObject& device = *medium.GetDevice();
  KO_TRY(FsMapError(device.IncOpenTrack(window, kNextTrack)));
  const SectorMode mode = IsCd(medium.mediaType()) ? SectorMode::Mode1 : SectorMode::Block2048;
  const ResultCode reserved = FsMapError(device.IncFormat(window, {FormatAction::ReservePacketTrack, mode, length}));
  KO_TRY(FirstFailure(reserved, FsMapError(device.IncCloseTrack(window))));
  return medium.Refresh(window);
}

}  // namespace

ResultCode KoDirectVolume::VdrRetrieveFile(uint32_t section, koDirectRecInfo& info) const {
  if (!file_) return ResultCode::ObjectNotFound;
  if (section == 0 || section > file_->sections.size()) return ResultCode::BadParameter;
  info = Describe(*file_, section, file_->sections[section - 1]);
  return ResultCode::Ok;
}

// ---- Beginning

ResultCode KoDirectVolume::VdrCheck(Window window, uint32_t title, const koDirectRecParam& param,
                                    koDirectRecInfo& info) {
  VdrInfo file;
  KO_TRY(PlanSection(window, title, param, file));
  info = DescribeCurrent(file);
  return ResultCode::Ok;
}

// `file` is the one on the medium, or a new one, with the section to come as its current one.
ResultCode KoDirectVolume::PlanSection(Window window, uint32_t title, const koDirectRecParam& param, VdrInfo& file) {
  KO_TRY(IsLocked());
  if (!file_) return VdrCheckVolume(window, title, param, file);

  if (file_->dirty) return ResultCode::NotADirectory;
  if (file_->currentNumber > kMaxFileSections) {
    return ReportBadRequest("Max. number of file sections has already been recorded");
  }
  const VdrSection& last = file_->sections.back();
  if (param.FileType != last.fileType) return ReportBadRequest("File type not supported for direct recording");
  if (title != last.title && title != last.title + 1) return ResultCode::BadParameter;
  // Works on a copy, so VdrCheck leaves file_ as it was; VdrBegin is what installs the plan.
  file = *file_;
  file.current.title = title;
  return ResultCode::Ok;
}

ResultCode KoDirectVolume::VdrBegin(Window window, uint32_t title, const koDirectRecParam& param,
                                    koDirectRecInfo& info) {
  VdrInfo planned;
  KO_TRY(PlanSection(window, title, param, planned));
  if (medium()->info().simulating) return ReportBadRequest("Direct recording cannot be simulated");

  // A file that could not be continued is still there, and must not be written over.
  std::optional<VdrInfo> earlier = std::exchange(file_, std::move(planned));
  // The access ends first, since that may still write to the medium; it does nothing if the access
  // was never begun. Putting `earlier` back also drops the section that VdrWriteBegin has
  // appended.
  ScopeExit undo([&] {
    Ignore(access_.End(window));
    if (medium()->IsWriting()) Ignore(medium()->EndWrite(window));
    file_ = std::move(earlier);
  });
  KO_TRY(StartRecording(window));
  undo.Dismiss();
  recording_ = true;
  info = DescribeCurrent(*file_);
  return ResultCode::Ok;
}

ResultCode KoDirectVolume::StartRecording(Window window) {
  // writeEnd_ is where unwritten space begins; at kNoAddress WriteZerosUpTo finds nothing to fill.
  writeEnd_ = kNoAddress;
  closeType_ = CloseType::None;
  KO_TRY(medium()->BeginWrite(window));
  medium()->GetDevice()->MarkWrittenDirectly();
  if (file_->sections.empty()) KO_TRY(PrepareMedium(window));
  KO_TRY(access_.Begin(window));
  // The smaller value keeps the 0 that PrepareMedium sets for a medium to be formatted. For a
  // continued file the next line raises it to the end of the last section, so that zeros do not
  // fall on what is recorded.
  writeEnd_ = std::min(writeEnd_, access_.writtenEnd());
  if (!file_->sections.empty()) writeEnd_ = std::max(writeEnd_, file_->sections.back().end());
  return VdrWriteBegin(window);
}

// For the first section. A sequential medium gets a reserved track in front of the file, for the data zone.
ResultCode KoDirectVolume::PrepareMedium(Window window) {
  const FsVolumeZone& zone = *GetDataZone();
  if (GetMediaType() == MediumType::DvdPlusRw) closeType_ = CloseType::Disc;
  if (medium()->GetFormatDisc() && IsOneOf(GetMediaType(), MediumType::DvdPlusRw, MediumType::DvdRwOverwrite)) {
    writeEnd_ = 0;
  }
  if (const std::optional<uint32_t> track = TrackToFormat(*medium())) {
    KO_TRY(FormatTrack(window, *medium(), *track, zone.end(), closeType_));
  }

  const MediumType type = file_->mediumType = GetMediaType();
  blockSector_ = NewBlockSector();
  if (!IsSequential(type)) return ResultCode::Ok;
  // The track ends a gap and one packet short of the file. With the file at 20000, packets of 16,
  // a gap of 16 and the zone at 0 it gets 19968 sectors, and the information block lies at 19984.
  return ReserveTrack(window, *medium(),
                      file_->current.start - file_->blockingFactor - GapBehindTrack(type) - zone.start());
}

// Appends the coming section and writes the opening block with dirty set, so that a recording cut
// short is found marked. Media written in place are flushed before data follows. In memory dirty
// is cleared at the end, because VdrWrite refuses a dirty file.
ResultCode KoDirectVolume::VdrWriteBegin(Window window) {
  VdrInfo& file = *file_;
  const bool sequential = IsSequential(GetMediaType());
  file.sections.push_back(file.current);
  file.dirty = true;
  KO_TRY(WriteInfoBlock(window, sequential ? file.current.start - file.blockingFactor : blockSector_));
  KO_TRY(WriteZerosUpTo(window, file.current.start));
  if (!sequential) KO_TRY(access_.Flush(window));
  file.dirty = false;
  return ResultCode::Ok;
}

// The block has a packet to itself.
ResultCode KoDirectVolume::WriteInfoBlock(Window window, uint32_t sector) {
  KO_TRY(WriteZerosUpTo(window, sector));
  ByteVector packet(size_t{file_->blockingFactor} * file_->sectorSize);
  VdrBuildInfo(*file_, packet);
  return WriteSectors(window, sector, packet);
}

// Only where nothing has ever been written.
ResultCode KoDirectVolume::WriteZerosUpTo(Window window, uint32_t end) {
  // From 1000 to 2100 it writes 512, 512 and 76 sectors out of one buffer. WriteSectors moves
  // writeEnd_ on, which ends the loop.
  const ByteVector zeros(size_t{std::min(Remainder(end, writeEnd_), kZeroSectorsPerWrite)} * file_->sectorSize);
  while (writeEnd_ < end) {
    KO_TRY(WriteSectors(window, writeEnd_, Slice(Bytes(zeros), 0, uint64_t{end - writeEnd_} * file_->sectorSize)));
  }
  return ResultCode::Ok;
}

ResultCode KoDirectVolume::WriteSectors(Window window, uint32_t sector, Bytes sectors) {
  KO_TRY(access_.Write(window, sector, sectors));
  // Rewriting a block further down must not pull the end back.
  writeEnd_ = std::max(writeEnd_, sector + static_cast<uint32_t>(sectors.size() / file_->sectorSize));
  return ResultCode::Ok;
}

// ---- Writing

ResultCode KoDirectVolume::VdrWrite(Window window, Bytes sectors, koDirectRecInfo& info) {
  if (!recording_) return ResultCode::BadRequest;
  VdrInfo& file = *file_;
  if (file.dirty) return ResultCode::Write;
  if (file.freeSectors == 0) return ResultCode::NoSpace;

  // From here on `info` is filled on every return, failures included; the refusals above leave it
  // untouched.
  const ScopeExit describe([&] { info = DescribeCurrent(file); });
  // With 10 sectors free and 16 given, 10 are written and counted, and the answer is NoSpace.
  const Bytes fitting = Slice(sectors, 0, uint64_t{file.freeSectors} * file.sectorSize);
  // Stays set if a step below fails: later calls then answer Write, and the closing block records
  // the file as dirty.
  file.dirty = true;
  KO_TRY(WriteSectors(window, file.current.end(), fitting));
  // What the host has been told is written must be found after a crash; a write-once packet waits until it is full.
  if (!IsSequential(GetMediaType())) KO_TRY(access_.WriteThrough(window));
  file.dirty = false;

  const auto count = static_cast<uint32_t>(fitting.size() / file.sectorSize);
  file.current.length += count;
  file.freeSectors -= count;
  // The information block is built from `sections`, not from `current`, so the two must be kept
  // equal.
  file.sections.back() = file.current;
  return fitting.size() == sectors.size() ? ResultCode::Ok : ResultCode::NoSpace;
}

// ---- Ending

ResultCode KoDirectVolume::VdrEnd(Window window) {
  if (!recording_) return ResultCode::Ok;
  // A failure from here on leaves recording off and has the medium unmounted; errors of the
  // cleanup itself are dropped.
  ScopeExit giveUp([&] {
    Ignore(access_.End(window));
    recording_ = false;
    Ignore(UnmountDev(window));
  });
  KO_TRY(VdrWriteEnd(window));
  // Flushes the closing block and ends write mode, which is why FinaliseMedium begins writing
  // anew.
  KO_TRY(access_.End(window));
  recording_ = false;
  if (closeType_ != CloseType::None) KO_TRY(FinaliseMedium(window));
  // Otherwise PrepareMedium would take the medium for one still to be formatted and fill it from
  // sector 0.
  medium()->SetFormatDisc(false);
  KO_TRY(VdrImportFile(window));
  giveUp.Dismiss();
  return ResultCode::Ok;
}

ResultCode KoDirectVolume::VdrWriteEnd(Window window) {
  // A section ending at 20105 with packets of 16 gets its block at 20112; WriteInfoBlock fills the
  // seven sectors between with zeros.
  if (IsSequential(GetMediaType())) return WriteInfoBlock(window, RoundUp(file_->current.end(), file_->blockingFactor));
  // The block must not say that the section is complete before it is.
  KO_TRY(access_.Flush(window));
  return WriteInfoBlock(window, blockSector_);
}

ResultCode KoDirectVolume::FinaliseMedium(Window window) {
  KO_TRY(medium()->BeginWrite(window));
  // Writing is ended even if finalising fails, and the earlier failure is returned.
  const ResultCode finalised =
      FsMapError(medium()->GetDevice()->FinaliseSession(window, SessionFormat::Automatic, closeType_, {}));
  return FirstFailure(finalised, medium()->EndWrite(window));
}

}  // namespace ko
