/*
 * Records a 300-sector XA track to a disc image through a device that misbehaves on request, and
 * checks the result code. Each test passes its Faults to RecordXaTrack, which builds the volume,
 * sets the verify mode and calls Record. Write faults strike during recording, read faults while
 * VerifyTracks hands sectors to its callback.
 */
#include "device/recorder/virt_dev.h"
#include "engine/items.h"
#include "support/message_log.h"
#include "support/recorder.h"

namespace ko::test {
namespace {

struct Faults {
  uint32_t flippedSector = kNoAddress;
  size_t flippedByte = 0;
  uint32_t unreadableSector = kNoAddress;
  bool writesShort = false;
  DevStatus writeStatus = DevStatus::Ok;
};

// The image recorder, made to read its first track back as a drive does, and to fail on request.
class FaultyRecorder final : public VirtDev {
 public:
  FaultyRecorder(const HostPath& path, const Faults& faults) : VirtDev(path), path_(path), faults_(faults) {}

 private:
  DevStatus MakeCopyOfObject(Window, std::unique_ptr<DevObject>& copy) override {
    // The copy gets the same path and faults, so it misbehaves just as this device does.
    copy = std::make_unique<FaultyRecorder>(path_, faults_);
    return DevStatus::Ok;
  }

  DevStatus Write(Window window, const uint8_t* data, uint32_t size, uint32_t& written) override {
    KO_TRY(faults_.writeStatus);
    return VirtDev::Write(window, data, faults_.writesShort ? size - 1 : size, written);
  }

  ResultCode VerifyTracks(Window window, const DevReadTracksParam&, const DevReadCallback& callback) override {
    ByteVector sector(kMode2SectorSize);
    // The pre-gap comes first, and the run-out cannot be read.
    for (DevReadReport report{.firstSector = 0 - kPreGapSectors, .sectors = 1, .data = sector};; ++report.firstSector) {
      // Addresses are unsigned, so the pre-gap wraps to the top of the range: one of 150 sectors
      // would start at 4294967146, and sector 0 follows 4294967295. Pre-gap sectors are reported
      // without a read.
      if (report.firstSector < 0 - kPreGapSectors) {
        uint32_t count = 0;
        report.status = Read(window, {report.firstSector, 1, sector, SectorReadMode::AsRecorded}, count);
        if (report.firstSector == faults_.unreadableSector) report.status = DevStatus::IoError;
        // The flip follows the read and touches just the buffer, so the image keeps the right
        // byte.
        if (report.firstSector == faults_.flippedSector) sector[faults_.flippedByte] ^= 1;
      }
      // The loop has no end of its own; it runs until the callback stops asking for more.
      if (callback(report) != DevReadAnswer::Continue) return ResultCode::Ok;
    }
  }

  HostPath path_;
  Faults faults_;
};

// 300 Mode 2 sectors, the odd ones of Form 2.
ResultCode RecordXaTrack(const Faults& faults, int32_t verifyMode, bool skipForm2 = true) {
  Recorder disc(KO_MEDIUM_CD_R);
  disc.Close();
  FaultyRecorder device(ToHostPath(disc.path()), faults);

  TestVolume volume(ZoneMode::Xa);
  BytesItem& item = AddBytes(volume.zone(), size_t{300} * kMode2SectorSize);
  for (size_t sector = 0; sector < 300; ++sector) {
    // Bytes 2 and 6 hold the two copies of the submode: 0x20 marks Form 2, 0x08 data.
    item.bytes[sector * kMode2SectorSize + 2] = item.bytes[sector * kMode2SectorSize + 6] = sector % 2 ? 0x20 : 0x08;
  }
  Verify(volume, verifyMode, skipForm2);
  DevSessionParam session = SessionFor(volume);
  session.tracks[0].preGap = kPreGapSectors;
  return Record(volume, device, session);
}

TEST(TrackVerificationThread, ComparesTheUserBytesOfEachForm) {
  const MessageLog log;
  const struct {
    uint32_t sector;
    size_t byte;
    bool skipForm2, found;
  } cases[] = {{10, 2055, true, true},  {10, 2056, true, false},  {11, 100, true, false},
               {11, 2331, false, true}, {11, 2332, false, false}, {298, 8, true, true}};
  // Behind the 8-byte subheader lie 2048 user bytes in Form 1 and 2324 in Form 2, so 2055 and 2331
  // are the last bytes compared.
  for (const auto& [sector, byte, skipForm2, found] : cases) {
    EXPECT_EQ(RecordXaTrack({.flippedSector = sector, .flippedByte = byte}, KO_VERIFY_COMPARE, skipForm2),
              found ? ResultCode::Verify : ResultCode::Ok)
        << sector << " " << byte;
  }
}

TEST(TrackVerificationThread, ReadingAloneFindsOnlyUnreadableSectors) {
  const MessageLog log;
  EXPECT_OK(RecordXaTrack({.flippedSector = 10}, KO_VERIFY_READ));
  EXPECT_EQ(RecordXaTrack({.unreadableSector = 299}, KO_VERIFY_READ), ResultCode::Verify);
  EXPECT_TRUE(log.Contains("299"));
}

TEST(Recording, AShortOrFailedWriteIsAWriteError) {
  const MessageLog log;
  EXPECT_EQ(RecordXaTrack({.writesShort = true}, KO_VERIFY_NONE), ResultCode::Write);
  EXPECT_EQ(RecordXaTrack({.writeStatus = SenseStatus(SenseKey::MediumError, 0x11)}, KO_VERIFY_NONE),
            ResultCode::Write);
}

}  // namespace
}  // namespace ko::test
