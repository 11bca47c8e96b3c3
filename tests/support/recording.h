// Sessions recorded straight through a device object, without a volume.
#pragma once

#include <vector>

#include "base/bytes.h"
#include "device/dev_object.h"

namespace ko::test {

// With the standard pre-gap, which media other than CD drop.
inline DevSessionTrack TrackOf(SectorMode mode, uint32_t length) {
  return {.mode = mode, .preGap = kPreGapSectors, .length = length};
}

inline DevSessionParam SessionOf(std::vector<DevSessionTrack> tracks, CloseType closeType = CloseType::Disc,
                                 RecordingMode mode = RecordingMode::TrackAtOnce) {
  return {.recordingMode = mode, .closeType = closeType, .tracks = std::move(tracks)};
}

// Sends the bytes in pieces of many sizes that pay no heed to sectors.
inline DevStatus WriteInPieces(DevObject& device, Bytes bytes) {
  constexpr uint32_t kSizes[] = {1, 70'001, 2047, 300'000, 4096};
  for (size_t i = 0; !bytes.empty(); ++i) {
    const Bytes piece = Slice(bytes, 0, kSizes[i % std::size(kSizes)]);
    uint32_t written = 0;
    KO_TRY(device.Write(nullptr, piece.data(), static_cast<uint32_t>(piece.size()), written));
    if (written != piece.size()) return DevStatus::IoError;
    bytes = bytes.subspan(written);
  }
  return DevStatus::Ok;
}

// Fills each track with its contents and zeros behind them. `session` comes back as it was laid out.
inline DevStatus RecordSession(DevObject& device, DevSessionParam& session, const std::vector<ByteVector>& contents,
                               Bytes cdText = {}) {
  KO_TRY(device.BeginWriteMode(nullptr));
  KO_TRY(device.WrSetSession(nullptr, session));
  if (!cdText.empty()) KO_TRY(device.WrSetSessionLiaRw(nullptr, {cdText}));
  for (const ByteVector& bytes : contents) {
    KO_TRY(WriteInPieces(device, bytes));
    KO_TRY(device.SeekEnd(nullptr));
    KO_TRY(device.CloseTrack(nullptr));
  }
  return device.EndWriteMode(nullptr);
}

// A session of one track that is as long as the bytes.
inline DevStatus RecordTrack(DevObject& device, SectorMode mode, const ByteVector& bytes,
                             CloseType closeType = CloseType::Session) {
  const auto length = static_cast<uint32_t>(DivideRoundingUp(bytes.size(), SectorModeSize(mode)));
  DevSessionParam session = SessionOf({TrackOf(mode, length)}, closeType);
  return RecordSession(device, session, {bytes});
}

// Each 2,048 bytes as a Form 1 sector of SectorMode::Xa.
inline ByteVector WithSubheaders(Bytes data) {
  constexpr uint8_t kSubheader[kSubheaderSize] = {0, 0, 0x08, 0, 0, 0, 0x08, 0};
  ByteVector sectors;
  for (size_t offset = 0; offset < data.size(); offset += kDataSectorSize) {
    Append(sectors, kSubheader);
    AppendBytes(sectors, Slice(data, offset, kDataSectorSize));
    sectors.resize(RoundUp(sectors.size(), kMode2SectorSize));
  }
  return sectors;
}

}  // namespace ko::test
