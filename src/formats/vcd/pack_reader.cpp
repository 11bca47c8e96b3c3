#include "formats/vcd/pack_reader.h"

#include <utility>

#include "base/sector.h"

namespace ko {
namespace {

using namespace mpeg;

constexpr size_t kWindowSize = kMode2SectorSize;

// A program end code may follow a full pack, in the place of the sector's optional check sum.
constexpr size_t kMaxPackSize = kForm2DataSize + kStartCodeSize;

ResultCode CheckSystemHeader(const Packet& header, Version version) {
  // The first stream of an MPEG-1 system header decides the subheader of its sector.
  const size_t needed = kSystemHeaderFieldsSize + (version == Version::Mpeg1 ? kStreamBoundSize : 0);
  if (header.body().size() < needed) return RefuseStream("Incomplete system header found in MPEG program stream");
  return ResultCode::Ok;
}

}  // namespace

ResultCode RefuseIncompletePacket() { return RefuseStream("Incomplete packet found in MPEG program stream"); }

ResultCode PackReader::Next(PacketVisitor visit, Bytes& pack) {
  pack = {};
  Bytes window;
  KO_TRY(SeekPack(window));
  if (window.empty()) return ResultCode::Ok;
  // Streams joined end to end keep the end codes of all but the last.
  if (std::exchange(sawEndCode_, false)) ++endCodesPassed_;
  if (version_ == Version::Unknown) KO_TRY(ReadFirstHeader(window));

  size_t size = 0;
  KO_TRY(WalkPackets(window, visit, size));
  if (size > kMaxPackSize) return RefuseStream("File contains pack of unsupported size in MPEG program stream");
  pack = window.first(size);
  stream_.Skip(size);
  return ResultCode::Ok;
}

// Multiplexers put zeros, even whole sectors of them, between packs. Anything else may only trail the last pack: the
// stream must not be cut short at a damaged place.
ResultCode PackReader::SeekPack(Bytes& window) {
  for (bool onlyZeros = true;;) {
    KO_TRY(stream_.Peek(kWindowSize, window));
    if (BeginsWithStartCode(window, kPackCode)) {
      return onlyZeros ? ResultCode::Ok : RefuseStream("File does not contain a supported MPEG program stream");
    }
    if (window.size() < kStartCodeSize) {
      window = {};
      return ResultCode::Ok;
    }
    const size_t mayBeginPack = std::max(FromStartCode(window, kPackCode).size(), kStartCodeSize - 1);
    const Bytes between = window.first(window.size() - mayBeginPack);
    onlyZeros = onlyZeros && IsAllZero(between);
    stream_.Skip(between.size());
  }
}

ResultCode PackReader::ReadFirstHeader(Bytes window) {
  version_ = VersionOfPack(window);
  if (version_ == Version::Unknown)
    return RefuseStream("File contains an MPEG program stream of an unsupported version");
  firstClockReference_ = ClockReferenceOfPack(window, version_);
  return ResultCode::Ok;
}

ResultCode PackReader::WalkPackets(Bytes window, PacketVisitor visit, size_t& size) {
  size = PackHeaderSize(window, version_);
  if (size > window.size()) return RefuseIncompletePacket();

  for (Bytes rest = window.subspan(size); BeginsWithStartCode(rest); rest = window.subspan(size)) {
    if (BeginsWithStartCode(rest, kPackCode)) break;
    if (BeginsWithStartCode(rest, kProgramEndCode)) {
      sawEndCode_ = true;
      size += kStartCodeSize;
      break;
    }
    const std::optional<Packet> packet = TakePacket(rest);
    if (!packet) return RefuseIncompletePacket();
    if (packet->id() == kSystemHeaderCode) KO_TRY(CheckSystemHeader(*packet, version_));
    KO_TRY(visit(*packet));
    size += packet->bytes.size();
  }
  return ResultCode::Ok;
}

}  // namespace ko
