/*
 * Begin opens a track on the mounted medium and learns where unwritten space starts; from then on
 * sectors are read and written by address until the matching End. Write sends whole packets
 * straight to the device and merges smaller pieces into one buffered packet. That packet reaches
 * the device once it is filled, when another packet takes the buffer, or before a read or flush.
 * Two flags carry the state between calls: packetWaits_ for data still in the buffer, needsSync_
 * for data the drive may still hold in its cache.
 */
#include "volume/direct_access.h"

#include <algorithm>

#include "base/scope_exit.h"
#include "engine/medium.h"
#include "volume/ko_volume.h"

namespace ko {
namespace {

// In sectors, and a multiple of every packet size.
constexpr uint32_t kLongestCdTransfer = 64;
constexpr uint32_t kLongestTransfer = 512;

bool HasFixedPackets(MediumType type) {
  return (IsSequential(type) && !IsCd(type)) || IsOneOf(type, MediumType::DvdRwOverwrite, MediumType::BdRRandom);
}

}  // namespace

DevObject& VolDirectAccess::device() const { return *owner_.medium()->GetDevice(); }

// ---- Beginning and ending

ResultCode VolDirectAccess::Begin(Window window) {
  if (active()) {
    ++nesting_;
    return ResultCode::Ok;
  }
  FsVolumeMedia* const medium = owner_.medium();
  if (!medium || !medium->GetDevice()) return ResultCode::NotMounted;
  const MediumType type = medium->mediaType();
  if (!IsSequential(type) && !IsOverwritableDisc(type) && type != MediumType::BdRRandom) return ResultCode::WrongMedium;

  // From here on a failure runs Close, which undoes whatever was opened; nesting_ is still 0, so
  // the access stays idle.
  ScopeExit undo([&] { Close(window); });
  info_ = {.StructLength = sizeof(info_),
           .SectorSize = medium->info().blockSize,
           .Capacity = medium->GetWritableCapacity(window),
           .PacketSize = medium->blockingFactor(),
           .FixedPackets = HasFixedPackets(type)};
  packet_.resize(SizeOf(info_.PacketSize));
  if (!medium->IsWriting()) KO_TRY(medium->BeginWrite(window));
  KO_TRY(IsSequential(type) ? OpenSequentialTrack(window) : OpenOnlyTrack(window));
  undo.Dismiss();
  nesting_ = 1;
  return ResultCode::Ok;
}

ResultCode VolDirectAccess::OpenSequentialTrack(Window window) {
  DevIncParam track;
  KO_TRY(FsMapError(device().IncOpenTrack(window, kNextTrack)));
  KO_TRY(FsMapError(device().IncGetParam(window, track)));
  // A track number beyond the last one the device knows is formatted as a new track; otherwise the
  // open track is carried on.
  const bool isNew = track.track > device().info().lastTrack;
  const DevIncFormatRequest request{.action = isNew ? FormatAction::OpenInvisibleTrack : FormatAction::ChangeOpenTrack,
                                    .mode = IsCd(owner_.GetMediaType()) ? SectorMode::Mode1 : track.mode,
                                    .writeCode = WriteCode::Managed};
  KO_TRY(FsMapError(device().IncFormat(window, request)));
  KO_TRY(FsMapError(device().IncGetParam(window, track)));
  writtenEnd_ = track.nextWritable;
  return ResultCode::Ok;
}

ResultCode VolDirectAccess::OpenOnlyTrack(Window window) {
  KO_TRY(FsMapError(device().IncOpenTrack(window, 1)));
  if (!IsOneOf(owner_.GetMediaType(), MediumType::DvdPlusRw, MediumType::DvdRwOverwrite)) {
    return FsMapError(device().IncFormatCode(window, WriteCode::ManagedAndVerified));
  }
  // These two are formatted as they are written.
  DevIncParam track;
  KO_TRY(FsMapError(device().IncGetParam(window, track)));
  // A track with 1000 of its 5000 sectors written, starting at 0, gives 1000; a fully written one
  // leaves kNoAddress.
  if (track.writtenLength < track.length) writtenEnd_ = track.start + track.writtenLength;
  return FsMapError(device().IncFormatCode(window, WriteCode::Plain));
}

ResultCode VolDirectAccess::End(Window window) {
  // An inner End only counts down. Without a Begin it does nothing and answers Ok, so cleanup code
  // may call it after a failed Begin.
  if (nesting_ != 1) {
    if (active()) --nesting_;
    return ResultCode::Ok;
  }
  const ScopeExit close([&] { Close(window); });
  KO_TRY(Flush(window));
  return FsMapError(device().IncCloseTrack(window));
}

void VolDirectAccess::Close(Window window) {
  if (device().incTrackOpen()) Ignore(device().IncCloseTrack(window));
  if (device().inWriteMode()) Ignore(device().EndWriteMode(window));
  nesting_ = 0;
  writtenEnd_ = bufferedPacket_ = kNoAddress;
  needsSync_ = packetWaits_ = false;
}

// ---- Reading

ResultCode VolDirectAccess::Read(Window window, uint32_t sector, MutableBytes sectors) {
  KO_TRY(Flush(window));
  return ReadMedium(window, sector, sectors);
}

// Nothing may be waiting in the packet buffer.
ResultCode VolDirectAccess::ReadMedium(Window window, uint32_t sector, MutableBytes sectors) {
  // With writtenEnd_ at 100, eight sectors from 96 give four that are read and four that are
  // filled with zeros.
  const uint32_t written = std::min(CountOf(sectors), Remainder(writtenEnd_, sector));
  FillBytes(sectors.subspan(SizeOf(written)));
  // Synchronises the drive before reading back. WriteIntoPacket gets here with its old packet
  // already written, so this does not write packet_ while it is being refilled.
  if (written != 0) KO_TRY(Flush(window));
  for (uint32_t done = 0; done < written; done += kLongestTransfer) {
    const uint32_t count = std::min(written - done, kLongestTransfer);
    uint32_t read = 0;
    KO_TRY(owner_.ReadSectors(window, {sector + done, count, sectors.subspan(SizeOf(done), SizeOf(count))}, &read));
    if (read != count) return ResultCode::Medium;
  }
  return ResultCode::Ok;
}

// ---- Writing

ResultCode VolDirectAccess::Write(Window window, uint32_t sector, Bytes sectors) {
  if (!active()) return ResultCode::BadRequest;
  const uint32_t packetSize = info_.PacketSize;
  const uint32_t longest = packetSize == 1 ? kLongestCdTransfer : kLongestTransfer;
  // With packets of 16, 40 sectors from 20 go as 12 that fill the packet at 16, then 16 as a whole
  // packet at 32, then 12 that stay buffered for the packet at 48.
  while (const uint32_t left = CountOf(sectors)) {
    const bool wholePackets = sector % packetSize == 0 && left >= packetSize;
    const uint32_t count = wholePackets ? std::min(RoundDown(left, packetSize), longest)
                                        : std::min(left, packetSize - sector % packetSize);
    const Bytes piece = sectors.first(SizeOf(count));
    if (wholePackets) {
      KO_TRY(WriteBufferedPacket(window));
      bufferedPacket_ = kNoAddress;  // it may be among those written now
    }
    KO_TRY(wholePackets ? WriteMedium(window, sector, piece) : WriteIntoPacket(window, sector, piece));
    sector += count;
    sectors = sectors.subspan(piece.size());
  }
  return ResultCode::Ok;
}

ResultCode VolDirectAccess::WriteIntoPacket(Window window, uint32_t sector, Bytes sectors) {
  const uint32_t packet = RoundDown(sector, info_.PacketSize);
  if (packet != bufferedPacket_) {
    KO_TRY(WriteBufferedPacket(window));
    bufferedPacket_ = kNoAddress;
    // The rest of the packet must come from the medium, since only whole packets are written.
    // bufferedPacket_ names it only after the read succeeds, so a failed read leaves no
    // half-filled buffer in use.
    KO_TRY(ReadMedium(window, packet, packet_));
    bufferedPacket_ = packet;
  }
  CopyBytes(MutableBytes(packet_).subspan(SizeOf(sector - packet)), sectors);
  packetWaits_ = true;
  // A full packet need not wait.
  return sector + CountOf(sectors) == packet + info_.PacketSize ? WriteBufferedPacket(window) : ResultCode::Ok;
}

ResultCode VolDirectAccess::WriteBufferedPacket(Window window) {
  if (!packetWaits_) return ResultCode::Ok;
  KO_TRY(WriteMedium(window, bufferedPacket_, packet_));
  // Cleared only on success, so a failed packet keeps waiting and is tried again. bufferedPacket_
  // stays set, so later sectors of the same packet merge without a new read.
  packetWaits_ = false;
  return ResultCode::Ok;
}

ResultCode VolDirectAccess::WriteThrough(Window window) {
  if (!active()) return ResultCode::BadRequest;
  return WriteBufferedPacket(window);
}

ResultCode VolDirectAccess::WriteMedium(Window window, uint32_t sector, Bytes packets) {
  // Set before the write, because a failed one may still have left data in the drive's cache.
  needsSync_ = true;
  const auto size = static_cast<uint32_t>(packets.size());
  uint32_t address = sector;
  uint32_t written = 0;
  const DevStatus status = device().IncWrite(window, address, packets.data(), size, written);
  KO_TRY(CheckWritten(status, written, size));
  writtenEnd_ = std::max(writtenEnd_, sector + CountOf(packets));
  return ResultCode::Ok;
}

ResultCode VolDirectAccess::Flush(Window window) {
  if (!active()) return ResultCode::BadRequest;
  KO_TRY(WriteBufferedPacket(window));
  if (needsSync_) KO_TRY(FsMapError(device().IncFlush(window, FlushKind::Synchronise)));
  needsSync_ = false;
  return ResultCode::Ok;
}

}  // namespace ko
