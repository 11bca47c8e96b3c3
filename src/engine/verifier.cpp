/*
 * Reads a recorded zone back, either comparing it with the bytes that were sent or only checking
 * that it can be read. Start has to come first. VerifyData then takes the zone's data in ascending
 * order, fetches the sector for each position and compares the part of it that the mode allows.
 * Buffers are released once their last sector is used up, so that the reader can move on.
 */
#include "engine/verifier.h"

#include <algorithm>

#include "device/subheader.h"
#include "engine/recording_progress.h"
#include "runtime/report.h"

namespace ko {

ResultCode FsVolumeVerify::Start(Window window, bool byAddress) {
  using enum SectorMode;
  // Reading by address is limited to block modes, Mode1 and XaForm1.
  if (byAddress && !IsBlockMode(zone_.mode()) && !IsOneOf(zone_.mode(), Mode1, XaForm1)) {
    return ReportInternalError("Illegal mode in FsVolumeVerify::VerifyZone()");
  }
  return reader_.Start(window, byAddress);
}

// Null data stands for zeros. Offsets may jump forward, leaving the gap uncompared, but must not
// go back.
ResultCode FsVolumeVerify::VerifyData(Window window, uint64_t offset, const uint8_t* data, size_t length) {
  if (offset < verified_) return ReportInternalError("Illegal alignement in FsVolumeVerify::VerifySkipToOffset()");
  const uint32_t sectorSize = zone_.sectorSize();
  // Padding beyond the zone's end is not compared.
  const uint64_t end = std::min(offset + length, uint64_t{zone_.length()} * sectorSize);

  for (verified_ = offset; verified_ < end;) {
    const auto index = static_cast<uint32_t>(verified_ / sectorSize);
    const uint32_t sector = zone_.start() + index;
    const DevReadReport* buffer = nullptr;
    KO_TRY(reader_.Fetch(window, sector, buffer));
    Bytes part;
    KO_TRY(ComparedPart(*buffer, sector, part));

    const uint64_t inSector = verified_ % sectorSize;
    // Each step stays within one sector: at offset 5,000 with sectors of 2,048, it starts 904
    // bytes into the third and covers at most 1,144.
    const uint64_t step = std::min(sectorSize - inSector, end - verified_);
    const Bytes recorded = Slice(part, inSector, step);
    // The recorded slice can be shorter than the step, or empty, where the mode leaves bytes out;
    // those count as verified without being compared.
    if (!(data ? EqualBytes(recorded, {data + (verified_ - offset), recorded.size()}) : IsAllZero(recorded))) {
      MsgPrint(MsgSeverity::Error, MsgId::VerifyDiffers, {index, zone_.trackNumber()});
      return ResultCode::Verify;
    }
    verified_ += step;
    if (inSector + step == sectorSize) ReleaseWhenUsedUp(*buffer, sector + 1);
  }
  return ResultCode::Ok;
}

ResultCode FsVolumeVerify::ReadZone(Window window, RecordingProgress& progress) {
  for (uint32_t sector = zone_.start(); sector < zone_.end();) {
    const DevReadReport* buffer = nullptr;
    KO_TRY(reader_.Fetch(window, sector, buffer));
    // A buffer may reach past the zone: one covering 100 to 131, entered at 110 in a zone that
    // ends at 120, counts 10 sectors.
    const uint32_t count = std::min(buffer->firstSector + buffer->sectors, zone_.end()) - sector;
    sector += count;
    ReleaseWhenUsedUp(*buffer, sector);
    KO_TRY(progress.Step(window, uint64_t{count} * zone_.sectorSize()));
  }
  return ResultCode::Ok;
}

ResultCode FsVolumeVerify::ComparedPart(const DevReadReport& buffer, uint32_t sector, Bytes& part) const {
  const size_t size = buffer.data.size() / buffer.sectors;
  part = buffer.data.subspan((sector - buffer.firstSector) * size, size);
  // The device made the subheader of such a zone, and a track is read with it.
  if (zone_.mode() == SectorMode::XaForm1 && size == kMode2SectorSize)
    part = part.subspan(kSubheaderSize, kDataSectorSize);
  if (part.size() != zone_.sectorSize()) {
    return ReportInternalError("Illegal number of bytes in FsVolumeVerify::VerifyData()");
  }

  // The error correction behind the user bytes is the drive's own.
  if (zone_.mode() == SectorMode::Mode1WithEcc) part = part.first(kDataSectorSize);
  if (IsOneOf(zone_.mode(), SectorMode::XaForm2, SectorMode::XaWithEcc, SectorMode::Xa)) {
    const bool form2 = Has(LoadAt<Subheader>(part)->submode, Submode::Form2);
    // Form 2 sectors give an empty part unless they are to be compared, and an empty part matches
    // anything.
    part = part.first(!form2 ? kSubheaderSize + kDataSectorSize : compareForm2_ ? kSubheaderSize + kForm2DataSize : 0);
  }
  return ResultCode::Ok;
}

void FsVolumeVerify::ReleaseWhenUsedUp(const DevReadReport& buffer, uint32_t nextSector) {
  // Nothing is released at the end of the zone, since no sector follows that would be needed.
  if (nextSector == buffer.firstSector + buffer.sectors && nextSector < zone_.end()) reader_.Release(nextSector);
}

}  // namespace ko
