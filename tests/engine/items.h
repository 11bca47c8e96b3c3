// Items for the engine's tests, and a volume that keeps a plain model of what they should give.
#pragma once

#include <functional>
#include <memory>

#include "engine/device_medium.h"
#include "support/results.h"
#include "support/temp_dir.h"
#include "support/test_volume.h"

namespace ko::test {

// Being 64 bits wide, it keeps products such as 3'000'000 * kSector from overflowing.
inline constexpr uint64_t kSector = kDataSectorSize;

// Sends its bytes, padded to whole units, in transfers of at most `transfer` bytes.
class BytesItem : public FsVolumeZoneData {
 public:
  // The size is taken from the member, since contents has been moved from by then.
  explicit BytesItem(ByteVector contents) : bytes(std::move(contents)) { SetSize(bytes.size()); }

  ByteVector bytes;
  size_t transfer = SIZE_MAX;
  // Hooks run at the start of the matching step, and an empty one is skipped. A result other than
  // Ok becomes the result of that step.
  std::function<ResultCode()> onPrepare, onPlace, onWrite;

 private:
  ResultCode Prepare() override { return onPrepare ? onPrepare() : ResultCode::Ok; }
  ResultCode Place(Window) override { return onPlace ? onPlace() : ResultCode::Ok; }

  ResultCode Write(Window window) override {
    if (onWrite) KO_TRY(onWrite());
    ByteVector padded = bytes;
    // Padding goes into a copy, so that bytes stays the model a test compares with. The unit
    // depends on the zone's mode.
    padded.resize(RoundUp(bytes.size(), zone()->unit()));
    // A transfer of 0 would never shorten the rest and so loop forever. Empty contents send
    // nothing.
    for (Bytes rest = padded; !rest.empty(); rest = Slice(rest, transfer)) {
      KO_TRY(zone()->SendRecData(window, Slice(rest, 0, transfer)));
    }
    return ResultCode::Ok;
  }
};

// Whatever its Write does.
class CustomItem : public FsVolumeZoneData {
 public:
  // The size is just what the item claims; nothing here holds the function to it.
  CustomItem(uint64_t size, std::function<ResultCode(CustomItem&)> write) : write_(std::move(write)) { SetSize(size); }

  using FsVolumeZoneData::SendRecDataFromFile;

 private:
  ResultCode Write(Window) override { return write_(*this); }

  std::function<ResultCode(CustomItem&)> write_;
};

template <class Item>
Item& Add(FsVolumeZone& zone, std::unique_ptr<Item> item, DataPriority priority = kDefaultPriority) {
  // Taken before the move, the reference stays good for as long as the zone keeps the item.
  Item& added = *item;
  added.SetDataPriority(priority);
  EXPECT_OK(zone.AddData(std::move(item)));
  return added;
}

inline BytesItem& AddBytes(FsVolumeZone& zone, size_t size, DataPriority priority = kDefaultPriority) {
  // Counting up gives each item its own contents, so two swapped items show up in a comparison.
  static uint64_t seed = 0;
  return Add(zone, std::make_unique<BytesItem>(RandomBytes(size, ++seed)), priority);
}

inline FsVolumeZoneGap& AddGap(FsVolumeZone& zone, uint64_t size, DataPriority priority = kDefaultPriority) {
  auto gap = std::make_unique<FsVolumeZoneGap>();
  gap->SetSize(size);
  return Add(zone, std::move(gap), priority);
}

template <class Item>
Item& FixAt(uint64_t offset, Item& item, ZoneDataFlags more = ZoneDataFlags::None) {
  item.SetOffset(offset);
  item.SetFlags(ZoneDataFlags::Fixed | more);
  return item;
}

inline void Verify(FsVolume& volume, int32_t mode, bool skipForm2 = true) {
  // The values are positional and must follow the order of the fields in koRecOptions.
  const koRecOptions options{sizeof(koRecOptions), mode, 0, 0, 1, skipForm2, 1};
  EXPECT_OK(volume.SetRecOptions(&options));
}

inline ResultCode Record(FsVolume& volume, DevObject& device, DevSessionParam session, DevObject* source = nullptr) {
  FsVolumeDevice medium;
  // The steps build on each other, and the first to fail gives the result; EndWrite is reached
  // only after a complete Write.
  KO_TRY(medium.Mount(nullptr, device));
  KO_TRY(volume.Update(nullptr, &medium, session, LayoutFor::Writing, nullptr));
  KO_TRY(volume.Write(nullptr, &medium, source));
  return medium.EndWrite(nullptr);
}

// Says where they differ, in place of printing megabytes.
inline testing::AssertionResult SameBytes(Bytes actual, Bytes expected) {
  if (EqualBytes(actual, expected)) return testing::AssertionSuccess();
  // The search stops at the end of the shorter range, so for a cut-off file the offset equals its
  // size.
  const size_t offset = std::ranges::mismatch(actual, expected).in1 - actual.begin();
  return testing::AssertionFailure() << actual.size() << " bytes for " << expected.size() << ", differing at "
                                     << offset;
}

}  // namespace ko::test
