/*
 * Feeds the bytes of host files into a zone, padded with zeros to whole units. Contents that were
 * read ahead go out at once; otherwise a source is opened, large plain files are first offered to
 * the medium for copying, and the rest is read piece by piece. Offset and remaining size are
 * shared by copying and reading, so reading carries on where copying stopped. A tolerated error
 * closes the file, and from then on zeros are delivered for the size still expected.
 */
#include "engine/sized_source.h"

#include <algorithm>
#include <bit>

#include "device/subheader.h"
#include "engine/fs_volume.h"
#include "engine/read_ahead.h"
#include "runtime/report.h"

namespace ko {
namespace {

// The file is read straight to where it goes out from.
ResultCode SendPlainPiece(Window window, FsVolumeZone& zone, SizedSource& source) {
  MutableBytes space;
  KO_TRY(zone.GetSendSpace(space));
  size_t length = 0;
  KO_TRY(source.Read(space, length));
  // With units of 2,048 bytes, a last piece of 5,000 goes out as 6,144, of which 1,144 are zeros.
  // The fill also wipes any bytes that Read placed beyond the length.
  const MutableBytes units = space.first(RoundUp(length, zone.unit()));
  FillBytes(units.subspan(length));
  return zone.SendRecData(window, units);
}

ResultCode SendFramedPiece(Window window, FsVolumeZone& zone, SizedSource& source, uint8_t fileNumber) {
  MutableBytes buffer;
  KO_TRY(zone.GetReadBuffer(buffer));
  size_t length = 0;
  KO_TRY(source.Read(buffer, length));
  return SendUserData(window, zone, buffer.first(length), fileNumber);
}

// Contents that were read ahead.
ResultCode SendWhole(Window window, FsVolumeZone& zone, Bytes contents, uint8_t fileNumber) {
  if (zone.unit() > zone.userBytes()) return SendUserData(window, zone, contents, fileNumber);
  // Whole units go out without a copy and only the tail is copied for padding: of 5,000 bytes with
  // units of 2,048, 4,096 are sent directly and 904 are copied.
  const size_t whole = RoundDown(contents.size(), zone.unit());
  KO_TRY(zone.SendRecData(window, contents.first(whole)));
  if (whole == contents.size()) return ResultCode::Ok;
  MutableBytes space;
  KO_TRY(zone.GetSendSpace(space));
  const MutableBytes last = space.first(zone.unit());
  FillBytes(last.subspan(CopyBytes(last, contents.subspan(whole))));
  return zone.SendRecData(window, last);
}

}  // namespace

// A tolerated failure leaves the file closed and returns Ok, so the item is written as zeros at
// its full size.
ResultCode SizedSource::Open() { return Tolerate(CheckFile(file_.Open(path_, opened_), MsgId::FileOpen, path_)); }

// A file that is shorter or longer than when it was added fails, whatever the difference: its bytes may be anything.
// Asking for more than is left shows, mostly without a further call to the system, whether the file has grown. One
// that was written to while it was read may hold parts of two versions.
ResultCode SizedSource::Read(MutableBytes buffer, size_t& length) {
  length = std::min<uint64_t>(remaining_, buffer.size());
  // Lowered before reading, so the piece counts as delivered even if it ends up as zeros, and
  // loops on the remaining size come to an end.
  remaining_ -= length;
  if (file_.IsOpen()) {
    size_t count = 0;
    // The whole buffer is offered though only `length` bytes are needed; a count above that at the
    // end of the file means it has grown.
    FileError error = file_.ReadAtLeast(offset_, buffer, length, count);
    offset_ += length;
    // When the last piece fills the buffer exactly, there was no room for an extra byte to show
    // up, so one more is asked for.
    if (!Failed(error) && remaining_ == 0 && count == length && length == buffer.size()) {
      uint8_t beyond = 0;
      size_t more = 0;
      error = file_.ReadAt(offset_, MutableBytes(&beyond, 1), more);
      count += more;
    }
    const bool resized = count < length || (remaining_ == 0 && count > length);
    bool rewritten = false;
    if (!Failed(error) && !resized && remaining_ == 0) error = CheckVersion(rewritten);
    if (!Failed(error) && !resized && !rewritten) return ResultCode::Ok;
    if (Failed(error)) {
      ReportFileError(MsgId::FileRead, path_, error);
    } else {
      ReportFileMessage(resized ? MsgId::SourceChanged : MsgId::SourceRewritten, path_);
    }
    KO_TRY(Tolerate(ResultCode::FileRead));
  }
  // Reached when the file is closed, either earlier or by the error just tolerated. The whole
  // piece becomes zeros, including bytes that had been read correctly.
  FillBytes(buffer.first(length));
  return ResultCode::Ok;
}

FileError SizedSource::CheckVersion(bool& rewritten) const {
  FileVersion now;
  KO_TRY(file_.GetVersion(now));
  rewritten = now != opened_;
  return FileError::Ok;
}

ResultCode SizedSource::SendCopies(Window window, FsVolumeZone& zone) {
  if (!file_.IsOpen() || remaining_ < kSmallestCopiedFile) return ResultCode::Ok;
  MutableBytes space;
  KO_TRY(zone.GetSendSpace(space));
  const size_t piece = space.size();
  // The comparison is strict so that a last piece stays for Read: 8 MiB with a space of 1 MiB
  // gives seven copies at most. When the medium declines a piece, the offset stays put and Read
  // continues from there.
  for (bool sent = true; sent && remaining_ > piece;) {
    KO_TRY(zone.SendRecFileData(window, file_, offset_, piece, sent));
    if (sent) {
      offset_ += piece;
      remaining_ -= piece;
    }
  }
  return ResultCode::Ok;
}

ResultCode SizedSource::Tolerate(ResultCode result) {
  if (!Failed(result) || errors_ == SourceErrors::Fail) return result;
  volume_.MarkSourceError();
  // Closing is what switches Read over to zeros.
  Close();
  return ResultCode::Ok;
}

void SizedSource::Close() { Ignore(CheckFile(file_.Close(), MsgId::FileClose, path_)); }

ResultCode SendUserData(Window window, FsVolumeZone& zone, Bytes data, uint8_t fileNumber) {
  const auto subheader = DataSubheader(fileNumber);
  const Bytes header = zone.unit() == kMode2SectorSize ? Bytes(subheader) : Bytes();
  for (size_t offset = 0; offset < data.size(); offset += zone.userBytes()) {
    MutableBytes space;
    KO_TRY(zone.GetSendSpace(space));
    const MutableBytes sector = space.first(zone.unit());
    size_t filled = CopyBytes(sector, header);
    // The user bytes follow the subheader, if there is one, and what is left of the sector is
    // filled with zeros, in each sector and not only the last.
    filled += CopyBytes(sector.subspan(filled), Slice(data, offset, zone.userBytes()));
    FillBytes(sector.subspan(filled));
    KO_TRY(zone.SendRecData(window, sector));
  }
  return ResultCode::Ok;
}

ResultCode FsVolumeZoneData::SendRecDataFromFile(Window window, const HostPath& path, SourceErrors errors,
                                                 uint8_t fileNumber) {
  FsVolumeZone* zone = this->zone();
  if (!zone || !zone->volume()) return ResultCode::Internal;
  // Rounding to units relies on a power of two. The smaller figure is tested because a framed
  // sector is larger than its user bytes: 2,336 with 2,048 passes.
  if (!std::has_single_bit(std::min(zone->unit(), zone->userBytes()))) {
    return ReportInternalError("Illegal block size detected in FsVolumeZoneData::SendRecDataFromFile()");
  }
  if (size() == 0) return ResultCode::Ok;
  // The contents must live until SendWhole returns, as it sends straight from their memory.
  if (ReadAhead::Contents contents; zone->readAhead_ && zone->readAhead_->Take(*this, contents)) {
    return SendWhole(window, *zone, contents.bytes(), fileNumber);
  }

  SizedSource source(path, GetDataSize(), errors, *zone->volume());
  KO_TRY(source.Open());
  const bool framed = zone->unit() > zone->userBytes();
  // Framed sectors need other bytes between the user bytes, so their files cannot be copied as
  // they are.
  if (!framed) KO_TRY(source.SendCopies(window, *zone));
  while (source.remaining() != 0) {
    KO_TRY(framed ? SendFramedPiece(window, *zone, source, fileNumber) : SendPlainPiece(window, *zone, source));
  }
  return ResultCode::Ok;
}

}  // namespace ko
