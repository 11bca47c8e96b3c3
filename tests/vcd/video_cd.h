// Video CD volumes on an image recorder, and the little that the tests need to know of the disc's layout.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "base/endian.h"
#include "base/sector.h"
#include "support/host.h"
#include "support/recorder.h"
#include "support/recorder_file.h"

namespace ko::test {

// In ticks of the 90 kHz clock that MPEG time stamps use.
inline constexpr uint32_t kSecond = 90000;
inline constexpr uint32_t kInfoSector = 150;
inline constexpr uint32_t kEntriesSector = 151;

enum class Mode { TrackAtOnce, SessionAtOnce };

inline koVolOptions VideoCdOptions(uint32_t format) {
  koVolOptions options = OptionsFor(format);
  CopyText(options.For.VideoCd.VolumeId, "HOLIDAY");
  options.For.VideoCd.JolietFileSet = 1;
  return options;
}

// The times are in ticks, as in kSecond, and need not be sorted.
inline ResultCode DefineEntries(const Volume& volume, uint32_t title, const std::vector<uint32_t>& times) {
  return volume.Call(KoVolTitleDefineEntries, title, times.data(), static_cast<uint32_t>(times.size()));
}

// Each Disc owns one recorder. The recorded file can be read only after a Record that succeeded;
// before that, file() and everything built on it throw.
class Disc {
 public:
  // A volume that could not be laid out is unmounted again.
  ResultCode Record(const Volume& volume, Mode mode = Mode::TrackAtOnce) {
    // The recording mode is set before the volume is mounted on the recorder.
    if (mode == Mode::SessionAtOnce) KO_TRY(RecordSessionAtOnce(recorder_.handle()));
    KO_TRY(volume.Mount(recorder_));
    const ResultCode result = volume.Write();
    // Unmounting comes after success and failure alike, so the same volume can be recorded again.
    // Its own result is dropped in favour of that of Write.
    Ignore(volume.Call(KoVolUnmountDev));
    if (!Failed(result)) file_.emplace(recorder_.path());
    return result;
  }

  const RecorderFile& file() const { return file_.value(); }
  // From 1.
  const RecorderFile::Track& track(size_t number) const { return file().tracks.at(number - 1); }

  // With their subheaders.
  ByteVector Sectors(uint32_t first, uint32_t count = 1) const {
    // Searches from the last track back to the one that contains the sector.
    size_t number = file().tracks.size();
    while (track(number).start > first) --number;
    return file().Read(track(number), first - track(number).start, count);
  }

  // Looks up the track anew for each sector and keeps 2048 bytes behind the subheader.
  ByteVector Data(uint32_t first, uint32_t count = 1) const {
    ByteVector data;
    for (uint32_t i = 0; i < count; ++i)
      AppendBytes(data, Slice(Bytes(Sectors(first + i)), kSubheaderSize, kDataSectorSize));
    return data;
  }

  // Addresses count from the start of the pre-gap: 00:04:00 is 300 frames, less 150 gives sector
  // 150.
  static uint32_t SectorAt(Bytes table, size_t offset) {
    return LoadAt<Msf>(table, offset)->DecodeBcd().frames() - kPreGapSectors;
  }

  std::vector<uint32_t> Entries() const {
    const ByteVector table = Data(kEntriesSector);
    std::vector<uint32_t> sectors;
    // An entry has four bytes from offset 12; the first, its track number, is passed over.
    for (size_t i = 0; i < *LoadAt<Be16>(table, 10); ++i) sectors.push_back(SectorAt(table, 13 + 4 * i));
    return sectors;
  }

 private:
  Recorder recorder_;
  std::optional<RecorderFile> file_;
};

}  // namespace ko::test
