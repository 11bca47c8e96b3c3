/*
 * Lays out volumes and writes them to image files, then compares the files byte for byte with an
 * expected image built by hand. The Image fixture supplies a temporary directory, a message log
 * and a volume whose zone the tests fill with items before calling WriteImage or LayOutImage.
 * Other tests check error codes, space figures and the layer break. The verification tests damage
 * the draft from a progress callback, between writing and reading back.
 */
#include "engine/image_medium.h"
#include "engine/items.h"
#include "support/environment.h"
#include "support/message_log.h"

namespace ko::test {
namespace {

class Image : public testing::Test {
 protected:
  CustomItem& AddFile(const std::string& name, uint64_t size, SourceErrors errors = SourceErrors::Fail) {
    // The file is looked up by name when the item is written, not here, so a test may create or
    // change it after adding the item. The 7 turns up as the first byte of the subheader in Mode 2
    // sectors.
    auto& item = Add(zone, std::make_unique<CustomItem>(size, [this, name, errors](CustomItem& self) {
                       return self.SendRecDataFromFile(nullptr, directory.Host(name), errors, 7);
                     }));
    item.SetFlags(ZoneDataFlags::UserBytes);
    return item;
  }

  // Members are initialised in this order: path needs directory, and zone refers into volume.
  TempDir directory;
  std::string path = directory / "image.iso";
  MessageLog log;
  TestVolume volume;
  FsVolumeZone& zone = volume.zone();
};

TEST_F(Image, HoldsEveryItemInItsPlaceOnEveryMediumType) {
  const auto& first = AddBytes(zone, 100, 1);
  AddGap(zone, 3 * kSector, 2);
  auto& aligned = AddBytes(zone, 5000, 3);
  aligned.SetFlags(ZoneDataFlags::AlignToBlock);
  // Fixed items keep their place whatever the block size: this one fills sectors 40 to 239. The
  // 5000 bytes before it take 3 sectors and still fit when aligned to 32, in sectors 32 to 34.
  const auto& fixed = FixAt(40 * kSector, AddBytes(zone, 200 * kSector, 4));

  const struct {
    std::vector<uint32_t> types;
    uint32_t alignedSector;
    uint32_t sectors;
  } cases[] = {
      {{KO_MEDIUM_CD_ROM, KO_MEDIUM_CD_R, KO_MEDIUM_CD_RW}, 4, 300},
      {{KO_MEDIUM_DVD_ROM, KO_MEDIUM_DVD_R, KO_MEDIUM_DVD_RW, KO_MEDIUM_DVD_PLUS_R, KO_MEDIUM_DVD_PLUS_R_DL,
        KO_MEDIUM_DVD_R_DL},
       16,
       257},
      {{KO_MEDIUM_DVD_PLUS_RW, KO_MEDIUM_DVD_RW_OVERWRITE, KO_MEDIUM_DVD_RAM, KO_MEDIUM_DVD_RAM_WRITE_ONCE}, 16, 272},
      {{KO_MEDIUM_BD_R}, 32, 257},
      {{KO_MEDIUM_BD_ROM, KO_MEDIUM_BD_R_RANDOM, KO_MEDIUM_BD_RE, KO_MEDIUM_HD_DVD_ROM, KO_MEDIUM_HD_DVD_R,
        KO_MEDIUM_HD_DVD_RW},
       32,
       288},
  };
  // The gap follows the fixed item and ends the data at sector 257. CDs then fill up to the
  // shortest track of 300 sectors, and some media to a whole block: 272 is 17 blocks of 16, 288 is
  // 9 of 32.
  AddGap(zone, 17 * kSector, 5);
  for (const auto& [types, alignedSector, sectors] : cases) {
    ByteVector expected(sectors * kSector);
    CopyBytes(expected, first.bytes);
    CopyBytes(MutableBytes(expected).subspan(alignedSector * kSector), aligned.bytes);
    CopyBytes(MutableBytes(expected).subspan(40 * kSector), fixed.bytes);
    for (const uint32_t type : types) {
      ASSERT_OK(WriteImage(volume, path, ImageOptions(type))) << type;
      EXPECT_TRUE(SameBytes(ReadFileBytes(path), expected)) << type;
    }
  }
  EXPECT_EQ(log.text(), "");
  EXPECT_EQ(WriteImage(volume, path, ImageOptions(KO_MEDIUM_MO_2048)), ResultCode::BadParameter);
}

TEST_F(Image, AMetaItemContinuesInTheNextSection) {
  ASSERT_OK(zone.MakeMetaZone());
  FsVolumeMetaZone& meta = *zone.metaZone();
  const ByteVector head = RandomBytes(kSector, 1);
  const ByteVector tail = RandomBytes(2 * kSector, 2);
  // The item's 5 sectors are one of head, two of gap and two of tail. The lambda holds head and
  // tail by reference, so both must live until WriteImage has run.
  Add(meta, std::make_unique<CustomItem>(5 * kSector, [&](CustomItem&) {
        KO_TRY(meta.SendRecData(nullptr, head));
        KO_TRY(meta.SendRecGap(nullptr, 2 * kSector));
        return meta.SendRecData(nullptr, tail);
      }));
  const auto addSection = [&](uint64_t offset, uint64_t size) {
    // Offset and size are captured by value, because the item is written long after addSection has
    // returned.
    Add(zone, std::make_unique<CustomItem>(
                  size, [=, this, &meta](CustomItem&) { return meta.WriteSection(nullptr, zone, offset, size); }));
  };
  addSection(0, 4 * kSector);
  const auto& between = AddBytes(zone, kSector);
  // The first section ended after one sector of tail. This one takes up the other and has a sector
  // left over, which is expected as zeros.
  addSection(4 * kSector, 2 * kSector);
  addSection(0, 2 * kSector);  // a mirror begins again

  ByteVector expected = head;
  expected.resize(3 * kSector);
  AppendBytes(expected, Bytes(tail).first(kSector));
  AppendBytes(expected, between.bytes);
  AppendBytes(expected, Bytes(tail).last(kSector));
  expected.resize(7 * kSector);
  AppendBytes(expected, head);
  expected.resize(9 * kSector);
  ASSERT_OK(WriteImage(volume, path));
  EXPECT_TRUE(SameBytes(ReadFileBytes(path), expected));
}

TEST_F(Image, HoldsSourceFilesOfAnySizePaddedToSectors) {
  ByteVector expected;
  // The size serves as file name and as random seed, so each must occur once. The empty file takes
  // up no sector.
  for (const size_t size : {1, 0, 2048, 200'000, 100'000, 262'144, 700'001, 5}) {
    const ByteVector contents = RandomBytes(size, size);
    directory.Write(std::to_string(size), contents);
    AddFile(std::to_string(size), size);
    AppendBytes(expected, contents);
    expected.resize(RoundUp(expected.size(), kSector));
  }
  ASSERT_OK(WriteImage(volume, path));
  EXPECT_TRUE(SameBytes(ReadFileBytes(path), expected));
}

TEST_F(Image, GivesMode2SectorsASubheader) {
  ASSERT_OK(zone.AdoptZoneMode(ZoneMode::Xa));
  const ByteVector contents = RandomBytes(300'000);
  directory.Write("file", contents);
  AddFile("file", contents.size());

  ByteVector expected;
  // Each 2336-byte sector is a subheader, up to 2048 bytes of the file, and zeros. The 300,000
  // bytes make 147 sectors, the last with 992 bytes of the file.
  for (size_t offset = 0; offset < contents.size(); offset += kSector) {
    AppendBytes(expected, ByteVector{7, 0, 8, 0, 7, 0, 8, 0});
    AppendBytes(expected, Slice(Bytes(contents), offset, kSector));
    expected.resize(RoundUp(expected.size(), kMode2SectorSize));
  }
  ASSERT_OK(WriteImage(volume, path));
  EXPECT_TRUE(SameBytes(ReadFileBytes(path), expected));
}

TEST_F(Image, ASourceThatHasChangedItsSizeFailsTheRecording) {
  AddFile("file", 5000);
  EXPECT_EQ(WriteImage(volume, path), ResultCode::FileNotFound);
  // 4999, 5000 and 5001 bytes all take 3 sectors, so a check that counted sectors would miss the
  // change.
  for (const size_t size : {4999, 5001}) {
    directory.Write("file", RandomBytes(size));
    EXPECT_EQ(WriteImage(volume, path), ResultCode::FileRead) << size;
  }
}

TEST_F(Image, AnUnreliableSourceIsRecordedAsZerosAndStillFails) {
  directory.Write("short", RandomBytes(100));
  AddFile("short", kSector, SourceErrors::RecordZeros);
  AddFile("missing", kSector, SourceErrors::RecordZeros);
  // Both sectors are all zeros: even the 100 bytes that could be read are dropped. The good item
  // behind them keeps its place, and the image stays on disk although the result is an error.
  ByteVector expected(2 * kSector);
  AppendBytes(expected, AddBytes(zone, kSector).bytes);
  EXPECT_EQ(WriteImage(volume, path), ResultCode::FileRead);
  EXPECT_TRUE(SameBytes(ReadFileBytes(path), expected));
}

TEST_F(Image, AnItemThatSendsTooLittleFailsTheRecording) {
  // The item claims two sectors but its Write sends one.
  AddBytes(zone, kSector).SetSize(2 * kSector);
  EXPECT_EQ(WriteImage(volume, path), ResultCode::Internal);
}

TEST_F(Image, CancellingRemovesThePartialFile) {
  AddBytes(zone, 5000 * kSector);
  // Waiting for a position above 0 makes sure that recording has begun before it is cancelled.
  const ProgressLog progress([](const koStatInfo& status) { return status.Position > 0; });
  EXPECT_EQ(WriteImage(volume, path), ResultCode::Cancelled);
  EXPECT_FALSE(FileExists(path));
}

TEST_F(Image, ASpaceQueryTellsSpaceTimeAndTracks) {
  AddGap(zone, 100'000 * kSector);
  SpaceRecord space{.wantUsed = true, .wantFree = true, .wantTime = true, .wantTracks = true};
  ASSERT_OK(LayOutImage(volume, ImageOptions(KO_MEDIUM_CD_R), &space));
  EXPECT_EQ(space.capacity, 359'999U);
  EXPECT_EQ(space.endSector, 100'000U);
  EXPECT_EQ(space.sectorsToWrite, 100'000U);
  // What is free is the capacity less the end of the data: 359,999 - 100,000 = 259,999.
  EXPECT_EQ(space.freeSectors, 259'999U);
  EXPECT_EQ(space.seconds, 26U);
  ASSERT_EQ(space.tracks.size(), 1U);
  EXPECT_EQ(space.tracks[0].length, 100'000U);
}

TEST_F(Image, AnItemPlacesTheLayerBreakOnceTheSessionsSizeIsKnown) {
  BytesItem& item = AddBytes(zone, 1);
  AddGap(zone, 3'000'000 * kSector);
  item.onPlace = [&] {
    // Mark is set in the first pass and cleared in the repeated one, when the session's size is
    // known and the layer end can be chosen.
    item.SetFlags(ZoneDataFlags::Mark, !volume.IsRepeatedPass());
    return volume.IsRepeatedPass() ? volume.SetLayerEndAddress(1'600'001) : ResultCode::Ok;
  };
  // Only a recording moves the layer break.
  EXPECT_EQ(LayOutImage(volume, ImageOptions(KO_MEDIUM_DVD_PLUS_R_DL)), ResultCode::BadRequest);
  ASSERT_OK(WriteImage(volume, path, ImageOptions(KO_MEDIUM_DVD_PLUS_R_DL), /*layoutOnly=*/true));
  // The volume has 3,000,001 sectors, so the first layer must hold at least 1,500,001, rounded up
  // to a block of 16. The chosen 1,600,001 is rounded up likewise, to 1,600,016.
  EXPECT_EQ(volume.GetLayerInfo().lowerLimit, 1'500'016U);
  EXPECT_EQ(volume.GetLayerInfo().upperLimit, 2'086'912U);
  EXPECT_EQ(volume.GetLayerInfo().chosenEnd, 1'600'016U);

  // A Mark that is set again in every pass never lets the layout settle, which ends in an error.
  item.onPlace = [&] { return item.SetFlags(ZoneDataFlags::Mark), ResultCode::Ok; };
  EXPECT_EQ(LayOutImage(volume), ResultCode::Internal);
}

TEST(ImageMedium, FormattingChangesOnlyStandardCapacities) {
  const struct {
    uint32_t type, capacity, formatted;
  } cases[] = {{KO_MEDIUM_DVD_RW, 2'298'496, 2'297'888},
               {KO_MEDIUM_BD_RE, 12'219'392, 11'826'176},
               {KO_MEDIUM_DVD_RW, 1000, 1000},
               {KO_MEDIUM_DVD_R, 2'298'496, 2'298'496}};
  for (const auto& [type, capacity, formatted] : cases) {
    FsVolumeIsoImage image;
    ASSERT_OK(image.Mount(nullptr, ImageOptions(type, capacity)));
    image.SetFormatDisc(true);
    EXPECT_EQ(image.GetCapacity(nullptr), formatted);
    // Taking the request back must restore the full capacity, so formatting may not overwrite the
    // mounted figure.
    image.SetFormatDisc(false);
    EXPECT_EQ(image.GetCapacity(nullptr), capacity);
  }
}

using ImageVerificationThread = Image;

TEST_F(ImageVerificationThread, FindsOneFlippedByteAnywhere) {
  // The item takes 301 sectors, the gap sectors 301 to 500, and the last item sector 501.
  // Transfers of 3 sectors do not line up with power-of-two blocks.
  AddBytes(zone, 300 * kSector + 5).transfer = 3 * kSector;
  AddGap(zone, 200 * kSector);
  AddBytes(zone, kSector);
  // KO_VERIFY_COMPARE must come last: the volume keeps that mode for the loop below, and reading
  // alone would not notice a changed byte.
  for (const int32_t mode : {KO_VERIFY_READ, KO_VERIFY_COMPARE}) {
    Verify(volume, mode);
    EXPECT_OK(WriteImage(volume, path));
  }

  for (const uint64_t offset : {uint64_t{0}, 128 * kSector, 400 * kSector + 9, 502 * kSector - 1}) {
    bool flipped = false;
    const ProgressLog progress([&](const koStatInfo& status) {
      // The exchange lets the flip happen once per recording; a second one would put the right
      // byte back.
      if (std::string_view(status.Text1).starts_with("Verifying") && !std::exchange(flipped, true)) {
        PatchDraft(directory.path(), offset,
                   ByteVector{static_cast<uint8_t>(ReadDraft(directory.path(), offset, 1).at(0) ^ 1)});
      }
      return false;
    });
    log.Clear();
    EXPECT_EQ(WriteImage(volume, path), ResultCode::Verify) << offset;
    EXPECT_TRUE(log.Contains(std::to_string(offset / kSector)));
  }
}

TEST_F(ImageVerificationThread, EndsWhenTheImageIsShortOrTheHostCancels) {
  AddBytes(zone, 3000 * kSector);
  for (const int32_t mode : {KO_VERIFY_READ, KO_VERIFY_COMPARE}) {
    Verify(volume, mode);
    for (const bool cancel : {false, true}) {
      const ProgressLog progress([&](const koStatInfo& status) {
        if (!std::string_view(status.Text1).starts_with("Verifying")) return false;
        // Cutting the draft to 2999 sectors as verification starts leaves the last one, number
        // 2999 counted from 0, unreadable.
        if (!cancel && status.Position == 0) ResizeDraft(directory.path(), 2999 * kSector);
        return cancel && status.Position > 0;
      });
      log.Clear();
      EXPECT_EQ(WriteImage(volume, path), cancel ? ResultCode::Cancelled : ResultCode::Verify);
      EXPECT_TRUE(cancel || log.Contains("sector 2999 of track 1 cannot be read"));
    }
  }
}

}  // namespace
}  // namespace ko::test
