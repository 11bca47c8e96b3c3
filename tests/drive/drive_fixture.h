// Two simulated drives, and the discs that the tests of this folder begin with.
#pragma once

#include <gmock/gmock.h>

#include "base/sector.h"
#include "support/cd_text_samples.h"
#include "support/message_log.h"
#include "support/recorder.h"
#include "support/recorder_file.h"
#include "support/simulated_drive.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"
#include "support/test_bus.h"

namespace ko::test {

inline constexpr char kCatalog[] = "4006381333931";
inline constexpr uint32_t kSongSectors = 310;

class DriveTest : public testing::Test {
 protected:
  DriveTest();

  // Volumes whose bytes are the same each time, unless they have UDF.
  Volume FirstSession(uint32_t fileSystems = KO_FS_ISO9660 | KO_FS_JOLIET) const;
  ResultCode RecordFirstSession(KoDevHandle* device, koLiaLoaType closing = KO_CLOSE_SESSION, bool verify = true,
                                uint32_t fileSystems = KO_FS_ISO9660 | KO_FS_JOLIET) const;
  ResultCode RecordSecondSession(KoDevHandle* device, koLiaLoaType closing = KO_CLOSE_DISC, bool verify = true) const;

  // Five songs with ISRCs and a catalogue number. At once, they also have index points, CD-Text and uneven pre-gaps.
  ResultCode RecordAlbum(KoDevHandle* device, bool atOnce) const;
  static ByteVector Song(uint32_t track) { return RandomBytes(kSongSectors * kRawSectorSize, track); }

  // Two titles.
  ResultCode RecordVideoCd(KoDevHandle* device, bool atOnce, bool verify) const;

  static koDiscInfo DiscInfo(KoDevHandle* device);
  static koTrackInfo TrackInfo(KoDevHandle* device, uint32_t track);
  static ResultCode SetMode(KoDevHandle* device, koSpeedAndMode mode);

  TempDir temp;
  MessageLog log;
  SimulatedDrive drive{DiscKind::CdR};
  SimulatedDrive other{DiscKind::CdR};
  TestBus bus{{&drive, &other}};
};

}  // namespace ko::test
