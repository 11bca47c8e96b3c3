/*
 * Records volumes to emulated discs and reads the sectors back. The overwriting tests fill a
 * rewritable medium, record a second volume over it and check which old bytes survive; a model
 * made along with the random items says what each sector may hold. The remaining tests cover a
 * volume that is too large, several tracks over two sessions, and formatting on request.
 */
#include "support/recorder.h"

#include <random>

#include "engine/items.h"
#include "support/message_log.h"
#include "support/recorder_file.h"

namespace ko::test {
namespace {

constexpr uint32_t kCapacity = 8192;
constexpr uint32_t kFilled = 2560;

// What a sector may hold after a recording.
struct Model {
  ByteVector bytes;
  std::vector<bool> mayKeepOld;  // a gap, which is either written or passed over
};

// Recorded items, new items and gaps, with and without holes between them.
Model AddRandomMix(FsVolumeZone& zone, Bytes old, uint32_t seed) {
  // Every sector starts out as a hole: zeros wanted, old bytes allowed. The items below then claim
  // their own sectors.
  Model model{ByteVector(old.size()), std::vector<bool>(kFilled, true)};
  std::mt19937 random(seed);
  // Three draws in four give 0 to 19 sectors, the fourth 0 to 199, so short and long runs both
  // occur.
  const auto someSectors = [&] { return random() % (random() % 4 == 0 ? 200 : 20); };

  // An item starts at sector 2359 at the latest and takes at most 200 sectors, so it ends within
  // the 2560 filled ones.
  for (uint64_t offset = someSectors() * kSector; offset < (kFilled - 200) * kSector;) {
    // About half the sizes lose up to one byte less than a sector, which leaves at least one byte.
    const uint64_t size = (someSectors() + 1) * kSector - random() % 2 * (random() % kSector);
    Bytes contents;
    switch (random() % 3) {
      case 0:
        // A recorded item is a gap over old data: it sends nothing new, and the old bytes must
        // still be there.
        FixAt(offset, AddGap(zone, size), ZoneDataFlags::Recorded);
        contents = old.subspan(offset, size);
        break;
      case 1: {
        BytesItem& item = FixAt(offset, AddBytes(zone, size));
        item.transfer = (1 + random() % 150) * kSector;
        contents = item.bytes;
        break;
      }
      // With contents left empty, the model stays at zeros or old bytes for these sectors.
      default: FixAt(offset, AddGap(zone, RoundUp(size, kSector)));
    }
    CopyBytes(MutableBytes(model.bytes).subspan(offset), contents);
    // The division rounds down, so just the full sectors lose the right to keep old bytes. For
    // 5000 bytes these are the first two; the third is left for Agrees to judge.
    std::fill_n(model.mayKeepOld.begin() + offset / kSector, contents.size() / kSector, false);
    offset = RoundUp(offset + size, kSector) + random() % 2 * someSectors() * kSector;
  }
  return model;
}

testing::AssertionResult Agrees(Bytes actual, Bytes old, const Model& model) {
  for (size_t sector = 0; sector < kFilled; ++sector) {
    const auto of = [&](Bytes bytes) { return bytes.subspan(sector * kSector, kSector); };
    if (EqualBytes(of(actual), of(model.bytes))) continue;
    // The last sector of a recorded item may keep its padding; that of a new item may not.
    const Bytes wanted = of(model.bytes);
    const auto [from, to] = std::ranges::mismatch(wanted, of(old));
    // Old bytes may stay if what is wanted equals them up to some point and is zero from there on.
    // This holds for a gap and for the tail of a recorded item, but the tail of a new item differs
    // from the old data before its padding begins.
    if (model.mayKeepOld[sector] && EqualBytes(of(actual), of(old)) && IsAllZero({from, wanted.end()})) continue;
    return testing::AssertionFailure() << "sector " << sector;
  }
  return testing::AssertionSuccess();
}

class OverwritingThread : public testing::TestWithParam<uint32_t> {};

TEST_P(OverwritingThread, KeepsRecordedBytesAndPutsNewOnesInPlace) {
  const MessageLog log;
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    const Recorder recorder(GetParam(), kCapacity);
    TestVolume filled;
    // The reference points into an item of filled, which must therefore outlive the comparison
    // below.
    const ByteVector& old = AddBytes(filled.zone(), kFilled * kSector).bytes;
    ASSERT_OK(Record(filled, recorder.device(), SessionFor(filled))) << log.text();

    TestVolume mixed;
    // Adding the medium type gives each medium its own mixes, and the printed seed is enough to
    // repeat one.
    const Model model = AddRandomMix(mixed.zone(), old, seed + GetParam() * 100);
    Verify(mixed, KO_VERIFY_COMPARE);
    ASSERT_OK(Record(mixed, recorder.device(), SessionFor(mixed))) << log.text();
    EXPECT_TRUE(Agrees(recorder.ReadSectors(0, kFilled), old, model)) << "seed " << seed;
  }
}

TEST_P(OverwritingThread, PassesOverLongGapsAndVerifiesWhatFollows) {
  const MessageLog log;
  const Recorder recorder(GetParam(), kCapacity);
  TestVolume filled;
  const ByteVector& old = AddBytes(filled.zone(), kFilled * kSector).bytes;
  ASSERT_OK(Record(filled, recorder.device(), SessionFor(filled))) << log.text();

  TestVolume volume;
  BytesItem& item = FixAt(2001 * kSector, AddBytes(volume.zone(), kSector));
  AddGap(volume.zone(), 500 * kSector);
  Verify(volume, KO_VERIFY_READ);
  ASSERT_OK(Record(volume, recorder.device(), SessionFor(volume))) << log.text();
  EXPECT_TRUE(IsAllZero(recorder.ReadSectors(0, 1024)));
  // The sectors up to 1983 were passed over and keep their old bytes. The check stops at 1984
  // because the sectors from there to 2000 share a block of 32 with the item at 2001.
  EXPECT_TRUE(SameBytes(recorder.ReadSectors(1024, 960), Bytes(old).subspan(1024 * kSector, 960 * kSector)));
  EXPECT_TRUE(SameBytes(recorder.ReadSectors(2001), item.bytes));

  Verify(volume, KO_VERIFY_COMPARE);
  // Each Write changes a byte before sending, so the data sent for the comparison no longer
  // matches what was recorded.
  item.onWrite = [&] { return ++item.bytes[100], ResultCode::Ok; };
  EXPECT_EQ(Record(volume, recorder.device(), SessionFor(volume)), ResultCode::Verify);
}

INSTANTIATE_TEST_SUITE_P(Media, OverwritingThread,
                         testing::Values(KO_MEDIUM_DVD_PLUS_RW, KO_MEDIUM_DVD_RAM, KO_MEDIUM_BD_RE));

TEST(Recording, AVolumeLargerThanTheMediumFindsNoRoom) {
  const MessageLog log;
  for (const uint32_t type : {KO_MEDIUM_DVD_PLUS_R, KO_MEDIUM_DVD_PLUS_RW}) {
    const Recorder recorder(type, kCapacity);
    TestVolume volume;
    // One sector more than the medium holds.
    AddGap(volume.zone(), (kCapacity + 1) * kSector);
    EXPECT_EQ(Record(volume, recorder.device(), SessionFor(volume)), ResultCode::NoSpace) << type;
  }
}

TEST(Recording, EachZoneBecomesATrackBehindThoseRecorded) {
  const MessageLog log;
  const Recorder recorder(KO_MEDIUM_CD_R);
  std::vector<ByteVector> expected;
  // Closing just the session first leaves the disc open for the second round, which then closes it
  // for good.
  for (const CloseType closeType : {CloseType::Session, CloseType::Disc}) {
    TestVolume volume(ZoneMode::Mode1);
    FsVolumeZone second({ZoneMode::Mode1});
    ASSERT_OK(volume.InsertZone(second));
    expected.push_back(AddBytes(volume.zone(), 400 * kSector).bytes);
    expected.push_back(AddBytes(second, 333 * kSector).bytes);

    DevSessionParam session = SessionFor(volume);
    session.closeType = closeType;
    for (DevSessionTrack& track : session.tracks) track.preGap = kPreGapSectors;
    ASSERT_OK(Record(volume, recorder.device(), session)) << log.text();
    // Each round adds two tracks, so the second zone becomes track 2 and then track 4.
    EXPECT_EQ(second.trackNumber(), expected.size());
    EXPECT_TRUE(SameBytes(recorder.ReadSectors(second.start(), 333), expected.back()));
  }

  const RecorderFile file(recorder.path());
  ASSERT_EQ(file.tracks.size(), 4U);
  EXPECT_FALSE(file.appendable);
  // Index 2 is the first track of the second round, found here through the disc file instead of
  // the device.
  EXPECT_TRUE(SameBytes(file.Read(file.tracks[2], 0, 400), expected[2]));
}

TEST(Recording, ADvdRwIsFormattedOnRequest) {
  const MessageLog log;
  const Recorder recorder(KO_MEDIUM_DVD_RW);
  // The request must be made before Record, which carries it out and so turns the medium into the
  // overwritable type.
  recorder.device().SetFormatDisc(true);
  TestVolume volume;
  const auto& item = AddBytes(volume.zone(), 100 * kSector);
  ASSERT_OK(Record(volume, recorder.device(), SessionFor(volume))) << log.text();
  EXPECT_EQ(recorder.Medium().info.type, MediumType::DvdRwOverwrite);
  EXPECT_TRUE(SameBytes(recorder.ReadSectors(0, 100), item.bytes));
}

}  // namespace
}  // namespace ko::test
