/*
 * Records the discs that the drive tests begin with: data in one or two sessions, an album and a
 * Video CD. The constructor writes the source folders, and the recorders build a volume from them
 * or from generated samples, mount it on the caller's device and write it. Fixed times and
 * repeatable contents make for the same bytes on each run. A second session needs a disc that
 * already holds the first. Failures mostly come back as results, so a test can also expect one.
 */
#include "drive/drive_fixture.h"

#include "vcd/made_streams.h"

namespace ko::test {
namespace {

// Without a fixed creation time the volume would carry the time of the test run, and its bytes
// would differ from run to run.
void FixTimes(const Volume& volume) {
  const koVolumeTimes times{.StructLength = sizeof(times), .CreationTime = {0, 0x01DA0000}};
  EXPECT_OK(volume.SetAttribute(KO_ATTR_VOLUME_TIMES, &times));
}

ResultCode Write(const Volume& volume, koLiaLoaType closing, bool verify) {
  return verify ? volume.WriteAndVerify(closing) : volume.Write(closing);
}

}  // namespace

DriveTest::DriveTest() {
  // The first session fills whole ECC blocks, as the image recorder alone can begin the next in the middle of one.
  SourceTree().AddFile("large.bin", 924'577).AddFile("docs/small.txt", 17).WriteTo(temp / "first");
  SourceTree().AddFile("later.bin", 200'000).WriteTo(temp / "second");
}

Volume DriveTest::FirstSession(uint32_t fileSystems) const {
  koVolOptions options = DataOptions(fileSystems);
  CopyText(options.For.Data.VolumeSetId, "SET");
  Volume volume(options);
  FixTimes(volume);
  EXPECT_OK(volume.AddContents(temp / "first"));
  return volume;
}

ResultCode DriveTest::RecordFirstSession(KoDevHandle* device, koLiaLoaType closing, bool verify,
                                         uint32_t fileSystems) const {
  const Volume volume = FirstSession(fileSystems);
  KO_TRY(volume.Call(KoVolMountDev, device));
  return Write(volume, closing, verify);
}

ResultCode DriveTest::RecordSecondSession(KoDevHandle* device, koLiaLoaType closing, bool verify) const {
  const Volume volume(OptionsFor(KO_FORMAT_SESSION));
  KO_TRY(volume.Call(KoVolMountDev, device));
  // Takes up the recorded session and so needs the mounted disc. It comes before the new contents,
  // which are added to the tree it brings in.
  KO_TRY(volume.AddSession());
  FixTimes(volume);
  KO_TRY(volume.AddContents(temp / "second"));
  // The four are large.bin, docs and docs/small.txt from the first session and later.bin from this
  // one.
  EXPECT_EQ(volume.ListTree().size(), 4U);
  return Write(volume, closing, verify);
}

ResultCode DriveTest::RecordAlbum(KoDevHandle* device, bool atOnce) const {
  koVolOptions options = OptionsFor(KO_FORMAT_TRACKS_CD);
  CopyText(options.For.Tracks.CatalogueNo, kCatalog);
  const Volume volume(options);
  for (uint32_t track = 1; track <= 5; ++track) {
    auto param = Sized<koTrackParam>();
    param.TrackMode = KO_TRACK_MODE_AUDIO;
    // The odd gap of 41 sectors is kept to recording at once; otherwise track 3 has the usual 150,
    // which is two seconds.
    param.PreGapLength = atOnce && track == 3 ? 41 : 150;
    param.TrackLength = param.Source.Audio.FrameCount = UINT32_MAX;
    param.Source.Audio.KeepChannelOrder = 1;
    param.Source.Audio.PreEmphasis = !atOnce && track == 5;
    param.Source.Audio.IndexCount = 1;
    // The index point differs from track to track, from 76 in the first to 80 in the fifth, so
    // mixed-up tracks would show.
    param.Source.Audio.IndexTable[0] = 75 + track;
    CopyText(param.Isrc, Format("DEORV240000%u", track));
    KO_TRY(volume.Call(KoVolAddTrack, 0, Marked(temp.Write(Format("%u.raw", track), Song(track))).c_str(), &param));
  }
  if (atOnce) {
    const auto packs = NewStruct<koCdTextPacks>();
    KO_TRY(Call(KoCdTextGetFromGroup, TwoLanguageAlbum().get(), packs.get()));
    KO_TRY(volume.Call(KoVolAddCdTextFromPacks, packs.get()));
    // Sets the write mode on the device before the volume is mounted. It stays set after the
    // recording, so a caller that next wants single tracks has to reset it.
    KO_TRY(RecordSessionAtOnce(device));
  }
  KO_TRY(volume.Call(KoVolMountDev, device));
  return volume.Write();
}

ResultCode DriveTest::RecordVideoCd(KoDevHandle* device, bool atOnce, bool verify) const {
  koVolOptions options = OptionsFor(KO_FORMAT_VCD_20_RELAXED);
  CopyText(options.For.VideoCd.VolumeId, "TEST");
  CopyText(options.For.VideoCd.VolumeSetId, "SET");
  const Volume volume(options);
  FixTimes(volume);
  const koFileTimes times{.StructLength = sizeof(times), .Mode = KO_FILE_TIMES_VOLUME};
  KO_TRY(volume.SetAttribute(KO_ATTR_FILE_TIMES, &times));
  for (const uint32_t title : {1, 2})
    KO_TRY(volume.AddTitle(title, temp.Write(Format("%u.mpg", title), Film(200 * title))));
  // Set in both cases, so passing false also undoes a mode that an earlier recording left behind.
  KO_TRY(SetMode(device, {.WriteOption1 = atOnce}));
  KO_TRY(volume.Call(KoVolMountDev, device));
  return Write(volume, KO_CLOSE_DISC, verify);
}

koDiscInfo DriveTest::DiscInfo(KoDevHandle* device) {
  auto info = Sized<koDiscInfo>();
  EXPECT_OK(Call(KoDevGetDiscInfo, device, &info));
  return info;
}

koTrackInfo DriveTest::TrackInfo(KoDevHandle* device, uint32_t track) {
  auto info = Sized<koTrackInfo>();
  EXPECT_OK(Call(KoDevGetTrackInfo, device, track, &info));
  return info;
}

// Takes the mode by value and fills in the length, so callers name just the fields they care
// about. The others go out as zero and do not keep what was set before.
ResultCode DriveTest::SetMode(KoDevHandle* device, koSpeedAndMode mode) {
  mode.StructLength = sizeof(mode);
  return Call(KoDevSetSpeedAndMode, device, &mode);
}

}  // namespace ko::test
