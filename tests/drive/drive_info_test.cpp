// Listing drives, and what the exported functions tell about one and its disc.
#include "device/drive/speed_limit.h"
#include "drive/drive_fixture.h"
#include "platform/device_security.h"

namespace ko::test {
namespace {

using testing::Contains;
using testing::Not;

class Drives : public DriveTest {
 protected:
  template <class Answer>
  ResultCode Ask(uint32_t type, Answer& answer, uint32_t param0 = 0, uint32_t param1 = 0) {
    // Fills in the length from the type of the answer, which lets the library refuse a struct that
    // does not fit the item. The handle lasts for this one request, so each question meets the
    // disc that is in the drive by then.
    answer.StructLength = sizeof(answer);
    const koSpecialInfo request{sizeof(request), type, param0, param1, &answer};
    return OpenDrive().Call(KoDevGetSpecialInfo, &request);
  }

  static koSpeeds Speeds(const OpenDrive& device) {
    auto speeds = Sized<koSpeeds>();
    EXPECT_OK(device.Call(KoDevGetSpeeds, &speeds));
    return speeds;
  }
};

TEST_F(Drives, AreListedOnceUntilTheListIsUpdated) {
  other.records = false;
  // The first entry alone gets a StructLength; it stands for the whole array. That leaves list[2]
  // with length 0, which is why it is refused further down when passed as the start of a list.
  koDevInfo list[3] = {Sized<koDevInfo>()};
  koModuleInfo module;
  ASSERT_EQ(Get(KoDevGetDevList, &module, list, 3), 2U);
  EXPECT_STREQ(module.ProductName, "Orvel Kodeon");
  EXPECT_STREQ(list[0].Product, "Simulated drive");
  EXPECT_EQ(list[0].Capabilities, 0x50272F00U);
  // A drive that can't record is listed with no capabilities at all.
  EXPECT_EQ(std::tuple(list[1].DriveLetter, list[1].Target, list[1].Capabilities), std::tuple('E', 1, 0U));
  koDevInfoW wide = Sized<koDevInfoW>();
  ASSERT_EQ(Get(KoDevGetDevListW, nullptr, &wide, 1), 1U);
  EXPECT_EQ(TextOf(wide.Vendor), u"ORVEL");
  EXPECT_EQ(Get(KoDevGetDevList, nullptr, list, 0), 0U);
  EXPECT_EQ(Call(KoDevGetDevList, nullptr, &list[2], 1), ResultCode::BadParameter);
  EXPECT_EQ(Call(KoDevGetDevList, nullptr, list, UINT32_MAX), ResultCode::BadPointer);

  // The drive is gone from the bus, but the list was made before and still counts two.
  bus.drives.pop_back();
  EXPECT_EQ(Get(KoDevGetDevList, nullptr, nullptr, 0), 2U);
  {
    // While a handle is open, the calls that would change the list or the way drives are reached
    // are refused. The block ends before the update below, which needs the handle closed.
    const OpenDrive device;
    uint32_t count = 0;
    EXPECT_EQ(Call(KoDevUpdateDevList), ResultCode::Busy);
    EXPECT_EQ(Call(KoDevSetExclusiveMode, 0), ResultCode::Busy);
    EXPECT_EQ(Call(KoDevSetAccessToken, KO_NO_ACCESS_TOKEN), ResultCode::Busy);
    EXPECT_EQ(Call(KoHdGetNoOfDrives, &count), ResultCode::Busy);
  }
  ASSERT_OK(Call(KoDevUpdateDevList));
  // After the update number 1 is past the end of the list.
  EXPECT_EQ(Call(KoDevOpen, 1), ResultCode::BadParameter);
  EXPECT_TRUE(log.Contains("\"DevNo\""));
}

TEST_F(Drives, OpenOnlyWithAReadyDiscThatNoOtherProcessHolds) {
  other.disc.reset();
  EXPECT_EQ(Call(KoDevOpen, 1), ResultCode::NoMedium);
  drive.ready = false;
  EXPECT_EQ(Call(KoDevOpen, 0), ResultCode::NotReady);
  // The drive is ready again, so that Busy can come from the other process alone.
  drive.ready = drive.usedByOtherProcess = true;
  EXPECT_EQ(Call(KoDevOpen, 0), ResultCode::Busy);
  // Without exclusive mode the drive opens although another process uses it. The setting belongs
  // to no handle and would outlast this test, so it is switched back at the end, once the handle
  // is closed.
  ASSERT_OK(Call(KoDevSetExclusiveMode, 0));
  OpenDrive().Close();
  EXPECT_OK(Call(KoDevSetExclusiveMode, 1));
}

TEST_F(Drives, TellTheirAbilitiesWithoutADisc) {
  // These calls take the number of the drive and not a handle, as a drive without a disc can't be
  // opened.
  drive.disc.reset();
  auto capa = Sized<koDevCapaInfo>();
  ASSERT_OK(Call(KoDevGetDevCapa, 0, &capa));
  EXPECT_EQ(std::tuple(capa.Interface, capa.Loader, capa.LoaderFlags, capa.VolumeLevels),
            std::tuple(KO_INTERFACE_SERIAL_ATAPI, KO_LOADER_TRAY, KO_LOADER_LOCKS | KO_LOADER_EJECTS, 256));
  EXPECT_THAT(capa.ReadMedia, Contains(KO_MEDIUM_BD_ROM));
  EXPECT_THAT(capa.WriteMedia, testing::AllOf(Contains(KO_MEDIUM_BD_RE), Not(Contains(KO_MEDIUM_BD_ROM))));
  EXPECT_EQ(capa.WriteFlags, 0xFFU & ~KO_WRITES_RAW);
  EXPECT_EQ(capa.AudioFlags, KO_AUDIO_EXTRACTS | KO_AUDIO_ACCURATE | KO_AUDIO_C2_POINTERS | KO_AUDIO_PLAYS);
  auto serial = Sized<koDevSerialNo>();
  ASSERT_OK(Call(KoDevGetDevSerialNo, 0, &serial));
  EXPECT_STREQ(serial.SerialNo, "SIM0001");
}

TEST_F(Drives, MoveAndLockTheirTray) {
  // Gives back the flags along with the result, because a refused eject tells its reason there.
  const auto control = [](int32_t request) {
    auto data = Sized<koCtrlData>();
    const ResultCode result = Call(KoDevControl, 0, request, &data);
    return std::pair(result, data.Flags);
  };
  EXPECT_EQ(control(5).first, ResultCode::BadParameter);
  ASSERT_OK(control(KO_CONTROL_LOCK).first);
  // Recording must not undo the host's lock: the eject that follows is still refused, with the
  // flag that says why.
  ASSERT_OK(RecordFirstSession(OpenDrive().handle()));
  EXPECT_EQ(control(KO_CONTROL_EJECT), std::pair(ResultCode::BadRequest, KO_CTRL_LOCKED));
  ASSERT_OK(control(KO_CONTROL_UNLOCK).first);
  ASSERT_OK(control(KO_CONTROL_EJECT).first);
  log.Clear();
  EXPECT_EQ(control(KO_CONTROL_TEST_READY), std::pair(ResultCode::NotReady, 0U));
  // Asking whether a drive is ready is an ordinary question, so the answer no leaves no message in
  // the log.
  EXPECT_TRUE(log.empty());
  ASSERT_OK(control(KO_CONTROL_LOAD).first);
  // Loading the disc counts as a change, and the first test afterwards tells of it.
  EXPECT_EQ(control(KO_CONTROL_TEST_READY), std::pair(ResultCode::Ok, KO_CTRL_READY | KO_CTRL_CHANGED));
}

TEST_F(Drives, DescribeTheDiscAsItChanges) {
  const OpenDrive device;
  koDiscInfo disc = DiscInfo(device.handle());
  EXPECT_EQ(std::tuple(disc.SessionKind, disc.LastTrack, disc.FreeBlocks, disc.SpeedMask, disc.TimeSeconds),
            std::tuple(KO_DISC_BLANK, 0, 200'000, 0x80800080, 48));
  auto info = Sized<koDevInfoW>();
  ASSERT_OK(device.Call(KoDevGetDevInfoW, &info));
  EXPECT_EQ(info.Capabilities & 0xFF, KO_CAN_SIMULATE | KO_CAN_WRITE | KO_CAN_PREVENT_UNDERRUNS | KO_CAN_WRITE_CD_TEXT);
  auto volume = Sized<koVolumeInfoW>();
  // A blank disc has no volume to describe. The same call succeeds after the recording.
  EXPECT_EQ(device.Call(KoDevGetVolumeInfoW, &volume), ResultCode::UnsupportedMedium);

  ASSERT_OK(RecordFirstSession(device.handle()));
  ASSERT_OK(device.Call(KoDevGetVolumeInfoW, &volume));
  EXPECT_EQ(std::pair(TextOf(volume.VolumeSetId), TextOf(volume.VolumeId)), std::pair(TextOf(u"SET"), TextOf(u"TEST")));
  auto track = Sized<koTrackInfoV1>();
  EXPECT_EQ(device.Call(KoDevGetTrackInfo, 0, nullptr), ResultCode::BadParameter);
  // The older, shorter struct goes through the same function, which has to go by StructLength and
  // not write past its end.
  ASSERT_OK(device.Call(KoDevGetTrackInfo, 1, reinterpret_cast<koTrackInfo*>(&track)));
  // Second is 2 because block 0 of a CD has the time 00:02:00, behind a pre-gap of 150 blocks.
  EXPECT_EQ(std::tuple(track.TrackMode, track.Control, track.Second),
            std::tuple(KO_TRACK_MODE_MODE1, KO_TRACK_DATA, 2));

  // Asking again without a refresh costs next to nothing.
  const unsigned commands = drive.commands;
  ASSERT_OK(DeviceOf(device.handle()).GetInfo(nullptr, false));
  EXPECT_LE(drive.commands - commands, 3U);

  // The disc is changed under the open handle, which must drop what it knew of the CD.
  drive.Insert(SimulatedDisc(DiscKind::BdRe));
  disc = DiscInfo(device.handle());
  EXPECT_EQ(std::tuple(disc.MediaType, disc.Capacity, disc.FreeBlocks), std::tuple(KO_MEDIUM_BD_RE, 195'904, 195'904));
  ASSERT_OK(device.Call(KoDevGetDevInfoW, &info));
  EXPECT_EQ(info.Capabilities & 0xFF, KO_CAN_WRITE | KO_CAN_ERASE | KO_CAN_FORMAT | KO_CAN_MANAGE_DEFECTS);
}

TEST_F(Drives, ShareTheirSettingsAmongHandlesUntilTheLastIsClosed) {
  drive.Insert(SimulatedDisc(DiscKind::DvdR));
  {
    const OpenDrive first;
    const OpenDrive second;
    // Entry 1 of the list of speeds is chosen, and Current must later come back as that index.
    koSpeed speed = Speeds(first).Speeds[1];
    ASSERT_OK(SetMode(first.handle(), {.pSpeed = &speed, .Simulate = 1}));
    EXPECT_EQ(drive.writeSpeed, 11'080U);
    // Set through the first handle and seen through the second: the settings belong to the drive.
    EXPECT_EQ(DiscInfo(second.handle()).SimulateState, 1U);
    EXPECT_EQ(Speeds(second).Current, 1U);

    const koCacheOptions options{sizeof(options), 1};
    auto cache = Sized<koCacheInfo>();
    ASSERT_OK(first.Call(KoDevSetCacheOptions, &options));
    ASSERT_OK(first.Call(KoDevGetCacheInfo, &cache));
    EXPECT_EQ(std::pair(cache.DriveBufferSize, cache.CacheSize), std::pair(2 * kMiB, 32 * kKiB));

    // Simulating and formatting exclude each other, so the two together are refused.
    EXPECT_EQ(SetMode(first.handle(), {.Simulate = 1, .FormatDisc = 1}), ResultCode::BadParameter);
    // Spoils a speed that was just accepted, so the refusal can be due to RotCtrl alone; the log
    // must name that field.
    speed.RotCtrl = 3;
    EXPECT_EQ(SetMode(first.handle(), {.pSpeed = &speed}), ResultCode::BadParameter);
    EXPECT_TRUE(log.Contains("koSpeedAndMode::pSpeed->RotCtrl"));
    const koSpeedAndModeV1 tooSlow{sizeof(tooSlow), 2};
    EXPECT_EQ(first.Call(KoDevSetSpeedAndMode, reinterpret_cast<const koSpeedAndMode*>(&tooSlow)),
              ResultCode::BadParameter);
  }
  // Both handles closed with the block, so a new one finds simulation off.
  EXPECT_EQ(DiscInfo(OpenDrive().handle()).SimulateState, 0U);
}

TEST_F(Drives, AreHeldToTheSpeedThatABdVouchesFor) {
  drive.Insert(SimulatedDisc(DiscKind::BdR));
  const OpenDrive device;
  DevHandle& handle = HandleOf(device.handle());
  // Applies the limit directly, without recording anything. The drive is set to 6 times 4495, or
  // 26,970, at once, and the list of speeds shrinks to that one entry.
  handle.writeSpeedLimit = LimitWriteSpeed(nullptr, handle.device());
  EXPECT_EQ(drive.writeSpeed, 6 * 4495U);
  const koSpeeds speeds = Speeds(device);
  EXPECT_EQ(std::tuple(speeds.nSpeeds, speeds.Current, speeds.Speeds[0].Speed), std::tuple(1, 0, 6 * 4495));
  const koSpeed fastest{sizeof(fastest), 12 * 4495};
  // Asking for 12 times 4495, or 53,940, is no error: the call succeeds and the drive stays at
  // 26,970.
  ASSERT_OK(SetMode(device.handle(), {.pSpeed = &fastest}));
  EXPECT_EQ(drive.writeSpeed, 6 * 4495U);
}

TEST_F(Drives, ReadTheItemsOfEachMedium) {
  koCodeInfo code;
  koAtipInfo atip;
  EXPECT_EQ(Ask(KO_INFO_CATALOG, code), ResultCode::NoTrack);
  // The item exists, but the struct for a code does not fit it. With its own struct the same item
  // is read below.
  EXPECT_EQ(Ask(KO_INFO_ATIP, code), ResultCode::BadParameter);
  EXPECT_EQ(Ask(7, code), ResultCode::BadParameter);
  ASSERT_OK(Ask(KO_INFO_ATIP, atip));
  EXPECT_EQ(std::pair(atip.nData, atip.Data[8]), std::pair(28U, uint8_t{97}));

  ASSERT_OK(RecordAlbum(OpenDrive().handle(), true));
  ASSERT_OK(Ask(KO_INFO_CATALOG, code));
  EXPECT_STREQ(code.Code, kCatalog);
  ASSERT_OK(Ask(KO_INFO_ISRC, code, 2));
  EXPECT_STREQ(code.Code, "DEORV2400002");
  EXPECT_EQ(Ask(KO_INFO_ISRC, code, 6), ResultCode::BadParameter);
  const auto text = NewStruct<koCdTextPacks>();
  ASSERT_OK(Ask(KO_INFO_CD_TEXT, *text));
  EXPECT_EQ(ByteVector(text->Data, text->Data + text->nData), drive.disc->cdText);
  // One byte more than 3640 packs of 18 bytes. Texts that long are reported as missing and not cut
  // short.
  drive.disc->cdText.resize(65'521);
  EXPECT_EQ(Ask(KO_INFO_CD_TEXT, *text), ResultCode::NoCdText);

  koPrePitId prePit;
  drive.Insert(SimulatedDisc(DiscKind::DvdR));
  ASSERT_OK(Ask(KO_INFO_DVD_R_ID, prePit));
  EXPECT_STREQ(prePit.ManufacturerId, "ORVEL R16");

  koAdipId adip;
  koLayerInfo layers;
  drive.Insert(SimulatedDisc(DiscKind::DvdPlusRDl, 4'173'824));
  ASSERT_OK(Ask(KO_INFO_DVD_PLUS_ID, adip));
  EXPECT_EQ(std::string(adip.ManufacturerId) + "/" + adip.MediaTypeId, "ORVELPLS/R16");
  ASSERT_OK(Ask(KO_INFO_LAYERS, layers));
  // Half of the 4,173,824 blocks, 2,086,912, lie on the first layer, and 262,144 is the least it
  // may be cut down to.
  EXPECT_EQ(std::tuple(layers.Layers, layers.TrackPath, layers.MinLayer0Blocks, layers.Layer0Blocks),
            std::tuple(2, KO_PATH_OPPOSITE, 262'144, 2'086'912));
  ASSERT_OK(RecordFirstSession(OpenDrive().handle(), KO_CLOSE_DISC)) << log.text();
  // The small session needs far less than one layer, so closing the disc moves the break down to
  // that least size.
  EXPECT_EQ(drive.disc->layerBreak, 262'144U);

  koRamId ram;
  auto defects = Sized<koDefectsInfo>();
  // A DVD+R keeps no list of defects to ask for. The same call succeeds on the DVD-RAM below,
  // where 5 primary and 2 grown defects make 7.
  EXPECT_EQ(OpenDrive().Call(KoDevGetDefectsInfo, &defects), ResultCode::BadParameter);
  drive.Insert(SimulatedDisc(DiscKind::DvdRam));
  ASSERT_OK(Ask(KO_INFO_DVD_RAM_ID, ram));
  EXPECT_EQ(std::string(ram.Manufacturer) + "/" + ram.Supplement, "Orvel Media/Lot 7");
  ASSERT_OK(OpenDrive().Call(KoDevGetDefectsInfo, &defects));
  EXPECT_EQ(std::tuple(defects.Defects, defects.PrimaryDefects, defects.GrownDefects), std::tuple(7, 5, 2));

  koBdId bd;
  EXPECT_EQ(Ask(KO_INFO_BD_ID, bd), ResultCode::UnsupportedMedium);
  drive.Insert(SimulatedDisc(DiscKind::BdRe));
  drive.disc->spareAreas = true;
  ASSERT_OK(Ask(KO_INFO_BD_ID, bd));
  EXPECT_EQ(Format("%s/%s %u-%u r%u", bd.ManufacturerId, bd.MediaTypeId, bd.Year, bd.Month, bd.Revision),
            "ORVEL/BD1 2024-7 r2");
  ASSERT_OK(OpenDrive().Call(KoDevGetDefectsInfo, &defects));
  EXPECT_EQ(defects.GrownDefects, 3U);
}

TEST_F(Drives, HaveSecurityDescriptorsOnlyOnWindows) {
  // Self-relative, with no parts; then with an access list that would lie outside.
  uint8_t descriptor[20] = {1, 0, 0x00, 0x80};
  koSecurityInfo info{sizeof(info), 0, descriptor, sizeof(descriptor)};
  const bool windows = SystemHasSecurityDescriptors();
  EXPECT_EQ(Call(KoDevSetSecurityInfo, KO_DEV_CLASSES, &info), windows ? ResultCode::Ok : ResultCode::BadRequest);
  // Byte 16 is the low byte of the offset to the access list. 200 lies far outside the 20 bytes
  // given, so the descriptor must be refused before anything is read from there.
  descriptor[16] = 200;
  EXPECT_EQ(Call(KoDevSetSecurityInfo, 0, &info), windows ? ResultCode::BadParameter : ResultCode::BadRequest);
  // The simulated drive has no device file.
  EXPECT_EQ(Call(KoDevGetSecurityInfo, 0, &info), windows ? ResultCode::NoDevice : ResultCode::BadRequest);
  // The failed call leaves the length at 0. Asking again without setting it is a bad parameter,
  // and on every system, so the length is looked at before the system's support.
  EXPECT_EQ(info.nDesc, 0U);
  EXPECT_EQ(Call(KoDevGetSecurityInfo, 0, &info), ResultCode::BadParameter);

  // A value that is no token of this process is refused by the call itself and not at some later
  // access to a drive.
  EXPECT_EQ(Call(KoDevSetAccessToken, reinterpret_cast<void*>(0x7FFFF0)), ResultCode::BadHandle);
  EXPECT_OK(Call(KoDevSetAccessToken, KO_NO_ACCESS_TOKEN));
}

TEST(ScsiSense, IsReadInBothFormats) {
  const auto parse = [](const ByteVector& data) {
    const ScsiSense sense = ScsiSense::Parse(data);
    return std::tuple(sense.key, sense.code, sense.qualifier);
  };
  // In the fixed format the key is the low half of byte 2, so 0x23 gives 3, and code and qualifier
  // are bytes 12 and 13. The first byte may be 0xF0 as well as 0x70, as its top bit is not part of
  // the format.
  EXPECT_EQ(parse({0xF0, 0, 0x23, 1, 2, 3, 4, 10, 0, 0, 0, 0, 0x0C, 9, 0, 0, 0, 0}), std::tuple(3, 0x0C, 9));
  // In the descriptor format key, code and qualifier follow one another in bytes 1 to 3.
  EXPECT_EQ(parse({0x72, 5, 0x21, 2, 0, 0, 0, 0}), std::tuple(5, 0x21, 2));
  // Data that ends before byte 12 still gives its key; code and qualifier are then 0.
  EXPECT_EQ(parse({0x70, 0, 6}), std::tuple(6, 0, 0));
}

TEST(HardDisks, AreListedByName) {
  // The disks are those of the machine that runs the test, so no number is expected, and none at
  // all is fine. The start value shows whether the call sets the count.
  uint32_t count = UINT32_MAX;
  ASSERT_OK(Call(KoHdGetNoOfDrives, &count));
  auto disk = Sized<koHardDriveInfo>();
  for (uint32_t index = 0; index < count; ++index) {
    ASSERT_OK(Call(KoHdGetDriveInfo, index, &disk));
    EXPECT_STRNE(disk.Name, "");
    koHardDiskInfo profile{sizeof(profile), 1};
    ASSERT_OK(Call(KoHdGetDiskInfo, disk.DiskNo, &profile));
    EXPECT_EQ(profile.Profiled, 0U);
  }
  // Indexes run from 0, so the count itself is the first one refused.
  EXPECT_EQ(Call(KoHdGetDriveInfo, count, &disk), ResultCode::BadParameter);
  EXPECT_EQ(Call(KoHdGetDiskInfo, KO_MAX_HARD_DISKS, nullptr), ResultCode::BadParameter);
}

}  // namespace
}  // namespace ko::test
