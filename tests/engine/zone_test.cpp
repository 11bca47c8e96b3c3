/*
 * Checks how a zone sorts its items and gives them offsets, and how a volume derives its texts
 * from its time. Adding an item only sorts it in; offsets and the zone's length are checked after
 * Update, whose second argument is the lowest offset for new items. The tests therefore build a
 * zone, call Update and then compare the list order, the offsets or the result code. Several go on
 * to change an item in place and call Update again, so their later steps depend on the earlier
 * ones.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "engine/items.h"
#include "support/message_log.h"

namespace ko::test {
namespace {

using testing::ElementsAre;

std::vector<const FsVolumeZoneData*> ItemsOf(const FsVolumeZone& zone) {
  std::vector<const FsVolumeZoneData*> items;
  for (const FsVolumeZoneData* item = zone.GetFirstData(); item; item = zone.GetNextData(*item)) items.push_back(item);
  return items;
}

// An item may start exactly where the one before it ends, and priorities may repeat but not fall.
// An item that Update left without the Placed flag fails as well, whatever its offset.
testing::AssertionResult LieInOrder(const FsVolumeZone& zone) {
  uint64_t end = 0;
  DataPriority priority = 0;
  for (const FsVolumeZoneData* item : ItemsOf(zone)) {
    if (item->offset() < end || item->priority() < priority || !item->Has(ZoneDataFlags::Placed)) {
      return testing::AssertionFailure() << "the item at " << item->offset();
    }
    end = item->GetEndOffset();
    priority = item->priority();
  }
  return testing::AssertionSuccess();
}

TEST(Zone, KeepsItemsByUnsignedPriorityAndThenByArrival) {
  FsVolumeZone zone;
  const auto& five = AddBytes(zone, 1, 5);
  auto& standard = AddBytes(zone, 1);
  const auto& three = AddBytes(zone, 1, 3);
  const auto& last = AddBytes(zone, 1, PriorityFromEnd(1));
  auto* const laterFive = &AddBytes(zone, 1, 5);
  EXPECT_THAT(ItemsOf(zone), ElementsAre(&three, &five, laterFive, &standard, &last));

  // The hook would refuse the item, yet adding it again succeeds: an item that is already in the
  // zone is only sorted anew, here behind the earlier item of priority 5.
  standard.onPrepare = [] { return ResultCode::BadRequest; };
  delete laterFive;
  standard.SetDataPriority(5);
  EXPECT_OK(zone.AddData(standard));
  EXPECT_THAT(ItemsOf(zone), ElementsAre(&three, &five, &standard, &last));

  standard.SetFlags(ZoneDataFlags::Recorded);
  // The recorded item also has priority 5 and comes later, but the search passes over it.
  EXPECT_EQ(zone.FindLastDataAtOrBelow(kDefaultPriority), &five);
  EXPECT_EQ(zone.FindLastDataAtOrBelow(2), nullptr);

  for (const DataPriority priority : {114, 114, 1, 2, 4, 6}) zone.AddPriorityMarker(priority);
  // Four items were left, and six calls bring the zone to eight, so a call for a marker does not
  // necessarily add an item.
  EXPECT_EQ(ItemsOf(zone).size(), 8U);
}

TEST(Zone, ARefusedModeOrItemChangesNothing) {
  const MessageLog log;
  FsVolumeZone zone;
  ASSERT_OK(zone.AdoptZoneMode(ZoneMode::XaForm2));
  EXPECT_EQ(zone.mode(), ZoneMode::Xa);
  EXPECT_EQ(zone.AdoptZoneMode(ZoneMode::Mode1Raw), ResultCode::Internal);

  BytesItem& item = AddBytes(zone, 4096);
  item.SetFlags(ZoneDataFlags::UserBytes);
  // 4096 bytes are two sectors of 2048, and with 2336 bytes for each of them the raw size is 4672.
  EXPECT_EQ(item.GetRawSize(), 4672U);
  item.SetUnit(kMode2SectorSize);
  EXPECT_EQ(zone.AdoptZoneMode(ZoneMode::Mode1), ResultCode::BadRequest);
  EXPECT_EQ(zone.mode(), ZoneMode::Xa);

  BytesItem misaligned({});
  misaligned.SetUnit(kSector);
  EXPECT_EQ(zone.AddData(misaligned), ResultCode::Internal);
  // The refused item lives on the stack, so the zone must not keep a pointer to it.
  EXPECT_EQ(misaligned.zone(), nullptr);
}

TEST(Zone, MetaItemsMoveIntoTheMetaZoneAndBack) {
  FsVolumeZone zone;
  BytesItem& plain = AddBytes(zone, 1, 2);
  BytesItem& meta = AddBytes(zone, 1, 1);
  meta.SetFlags(ZoneDataFlags::Meta);
  ASSERT_OK(zone.MakeMetaZone());
  EXPECT_THAT(ItemsOf(*zone.metaZone()), ElementsAre(&meta));
  zone.DeleteMetaZone();
  // The item comes back to its place by priority, 1 before 2, not to the end of the list.
  EXPECT_THAT(ItemsOf(zone), ElementsAre(&meta, &plain));
  ASSERT_OK(zone.MakeMetaZone());  // and is freed with its items
}

TEST(ZoneLayout, LaterItemsFillTheHoleBeforeAFixedOne) {
  FsVolumeZone zone;
  const auto& first = AddBytes(zone, 3000);
  const auto& fixed = FixAt(4 * kSector, AddBytes(zone, 100));
  const auto& tooLarge = AddBytes(zone, 3 * kSector);
  auto& growing = AddBytes(zone, 1);
  // The item is tried in the hole at one byte and grows to three sectors while it is being placed.
  // The hole has only sectors 2 and 3, so it has to move behind the fixed item.
  growing.onPlace = [&] { return growing.SetSize(3 * kSector), ResultCode::Ok; };
  const auto& filler = AddBytes(zone, kSector);

  ASSERT_OK(zone.Update(nullptr, 0));
  // The filler takes sector 2, the fixed item sector 4, the grown item 5 to 7 and the large one 8
  // to 10. That makes a length of 11 with sector 3 left free.
  EXPECT_THAT(ItemsOf(zone), ElementsAre(&first, &filler, &fixed, &growing, &tooLarge));
  EXPECT_EQ(filler.offset(), 2 * kSector);
  EXPECT_EQ(tooLarge.offset(), 8 * kSector);
  EXPECT_EQ(zone.length(), 11U);
  EXPECT_EQ(zone.GetFreeSectors(kDefaultPriority), 1U);
}

TEST(ZoneLayout, AFixedItemDisplacesOnlyMovableOnesOfItsPriority) {
  for (const bool samePriority : {true, false}) {
    FsVolumeZone zone;
    auto& movable = AddBytes(zone, kSector, 1);
    // With priority 1 the fixed item takes sector 0 and the movable one moves to sector 1. With
    // priority 2 it would have to lie behind the movable one, which its fixed offset rules out.
    FixAt(0, AddBytes(zone, kSector, samePriority ? 1 : 2));
    ASSERT_EQ(zone.Update(nullptr, 0), samePriority ? ResultCode::Ok : ResultCode::NoSpace);
    if (!samePriority) continue;
    EXPECT_EQ(movable.offset(), kSector);

    // An empty fixed item can share sector 0 with the one already there; the movable item, one
    // sector long, cannot once it is fixed there too.
    FixAt(0, AddBytes(zone, 0, 1));
    EXPECT_OK(zone.Update(nullptr, 0));
    FixAt(0, movable);
    EXPECT_EQ(zone.Update(nullptr, 0), ResultCode::NoSpace);
  }
}

TEST(ZoneLayout, OnlyRecordedItemsLieBelowTheLimit) {
  FsVolumeZone zone;
  const auto& fresh = AddBytes(zone, 1);
  auto& old = FixAt(4 * kSector, AddBytes(zone, 1), ZoneDataFlags::Recorded);
  ASSERT_OK(zone.Update(nullptr, 10 * kSector));
  EXPECT_EQ(fresh.offset(), 10 * kSector);
  EXPECT_TRUE(zone.Has(ZoneFlags::HoldsRecorded));
  EXPECT_EQ(zone.GetSectorsToWrite(false), 1U);

  // Without the flag the item counts as new, and its fixed sector 4 lies below the limit of 10.
  old.ClearFlags(ZoneDataFlags::Recorded);
  EXPECT_EQ(zone.Update(nullptr, 10 * kSector), ResultCode::NoSpace);
}

TEST(ZoneLayout, RefusesWhatCannotBePlaced) {
  const MessageLog log;
  FsVolumeZone zone;
  auto& gap = AddGap(zone, 0);
  auto& separator = Add(zone, std::make_unique<FsVolumeZoneSeparator>());
  separator.SetWindow(2 * kSector, 4 * kSector);
  ASSERT_OK(zone.Update(nullptr, 0));
  EXPECT_EQ(separator.offset(), 2 * kSector);

  // A gap of five sectors pushes the separator past the end of its window at sector 4.
  gap.SetSize(5 * kSector);
  EXPECT_EQ(zone.Update(nullptr, 0), ResultCode::NoSpace);
  // The item keeps 48 bits: what lies beyond them must be refused too, not wrapped to a small size.
  for (const uint64_t size : {uint64_t{1} << 40, uint64_t{1} << 48, (uint64_t{1} << 48) + kSector, UINT64_MAX}) {
    gap.SetSize(size);
    // Cut to 48 bits, a size of 2^48 would become 0 and the next one a single sector, and both
    // would then fit.
    EXPECT_GE(gap.size(), uint64_t{1} << 40);
    EXPECT_EQ(zone.Update(nullptr, 0), ResultCode::Internal) << size;
  }
  EXPECT_TRUE(log.Contains("Offset field overflow"));

  // The gap is emptied first, so that the refusal below comes from the extent and not from the
  // gap's size.
  gap.SetSize(0);
  zone.SetExtent(UINT32_MAX - 1, 0);
  EXPECT_EQ(zone.Update(nullptr, 0), ResultCode::Internal);
  EXPECT_EQ(zone.length(), 0U);
}

TEST(ZoneLayout, PacksItemsTowardsTheEndAroundFixedOnes) {
  FsVolumeZone zone;
  zone.SetFlags(ZoneFlags::PackToEnd);
  const auto& front = AddBytes(zone, kSector, 1);
  const auto& small = AddBytes(zone, 100);
  const auto& large = AddBytes(zone, 5 * kSector);
  const auto& fixed = FixAt(16 * kSector, AddBytes(zone, kSector));
  const auto& end = FixAt(20 * kSector, AddBytes(zone, kSector, PriorityFromEnd(1)));

  ASSERT_OK(zone.Update(nullptr, 0));
  // The small item goes right before the end item, at sector 19. Only sectors 17 and 18 remain
  // behind the fixed item, too few for five, so the large one ends at sector 16 and starts at 11.
  EXPECT_THAT(ItemsOf(zone), ElementsAre(&front, &large, &fixed, &small, &end));
  EXPECT_EQ(front.offset(), 0U);
  EXPECT_EQ(large.offset(), 11 * kSector);
  EXPECT_EQ(small.offset(), 19 * kSector);
}

TEST(ZoneLayout, ShuffledFixedItemsByTheHundredThousandTakeLinearWork) {
  constexpr size_t kFixed = 100'000;
  std::vector<uint64_t> places(kFixed);
  std::iota(places.begin(), places.end(), 0);
  std::mt19937 random(1);
  std::shuffle(places.begin(), places.end(), random);

  FsVolumeZone zone;
  size_t placings = 0;
  for (const uint64_t place : places) {
    auto& movable = Add(zone, std::make_unique<BytesItem>(ByteVector()));
    // Fixed items of one sector, three apart, leave holes of two. Movable items of one or two
    // sectors can fill them, while those of three or four have to go behind the last fixed one.
    // The size is set without bytes, which keeps the memory small.
    movable.SetSize((1 + random() % 4) * kSector);
    movable.onPlace = [&] { return ++placings, ResultCode::Ok; };
    FixAt(place * 3 * kSector, AddGap(zone, kSector));
  }
  ASSERT_OK(zone.Update(nullptr, 0));
  EXPECT_TRUE(LieInOrder(zone));
  // Counts the calls of the placing hook instead of the time, so the bound does not depend on the
  // machine: on average three attempts for a movable item.
  EXPECT_LE(placings, 3 * kFixed);
}

TEST(Volume, MakesItsTextsFromItsTime) {
  TestVolume volume;
  TestVolume twin;
  const FileTime made = volume.volumeTime();
  const koVolumeTimes times{sizeof(koVolumeTimes), ToKoFileTime(*CsSystemTimeToFileTime({2024, 3, 5, 14, 7, 9}))};
  volume.ApplyTimeStamps(&times);
  twin.ApplyTimeStamps(&times);
  EXPECT_EQ(volume.creationTimeText(), u"2024/03/05 14:07");
  EXPECT_EQ(volume.uniqueText().substr(0, 8), u"586570E4");
  // Both volumes were given the same times, so the time alone must not determine this text.
  EXPECT_NE(volume.uniqueText(), twin.uniqueText());

  volume.SetCreationTime(*CsSystemTimeToFileTime({12345, 3, 5, 14, 7, 9}));
  // The text keeps 16 characters, so a year of five digits costs the last digit of the minute.
  EXPECT_EQ(volume.creationTimeText(), u"12345/03/05 14:0");
  volume.SetCreationTime(kNoFileTime);
  EXPECT_EQ(volume.creationTimeText(), volume.uniqueText());
  // Without times the volume goes back to the time it had when it was constructed.
  volume.ApplyTimeStamps(nullptr);
  EXPECT_EQ(volume.volumeTime(), made);
}

}  // namespace
}  // namespace ko::test
