// The image recorder's file when it is damaged, forged or shared.
#include <gtest/gtest.h>

#include "base/endian.h"
#include "base/md5.h"
#include "support/message_log.h"
#include "support/recorder.h"
#include "support/recorder_file.h"
#include "support/recording.h"
#include "support/results.h"

namespace ko::test {
namespace {

// Each table of contents has a slot of 32 KiB, of which the digest usually covers the first
// kTocSize bytes. The sectors themselves follow the CD extension at 0x40000.
constexpr uint64_t kFirstToc = 0x10000;
constexpr uint64_t kSecondToc = 0x18000;
constexpr uint64_t kCdExtension = 0x20000;
constexpr size_t kTocSize = 8192;
constexpr size_t kTrack1 = 668 + 64;

class RecorderImage : public testing::Test {
 protected:
  void SetUp() override { ASSERT_OK(RecordTrack(recorder_.device(), SectorMode::Mode1, data_)); }

  // The patch falls behind byte 128, where the digest's range begins, and leaves the digest as it
  // was, so the block no longer matches it.
  void Damage(uint64_t block) const { PatchFile(recorder_.path(), block + 600, TextBytes("damage")); }

  // Changes a block and gives it a digest that holds.
  void Forge(uint64_t block, size_t size, size_t offset, Bytes value) const {
    ByteVector bytes = ReadFileBytes(recorder_.path(), block, size);
    CopyBytes(MutableBytes(bytes).subspan(offset), value);
    // The digest at byte 32 covers byte 128 to the end of what was read, so `size` sets its reach.
    // The new value has to be in place first.
    StoreAt(bytes, 32, Md5Buffer(Bytes(bytes).subspan(128)));
    PatchFile(recorder_.path(), block, bytes);
  }

  const MessageLog log_;
  const InstantRetries retries_;
  const ByteVector data_ = RandomBytes(300 * kDataSectorSize);
  Recorder recorder_;
};

TEST_F(RecorderImage, SurvivesOneDamagedTableOfContentsAndMendsIt) {
  Damage(kFirstToc);
  ASSERT_EQ(recorder_.Reopen(), KO_OK);
  EXPECT_EQ(retries_.milliseconds(), 5000U);
  EXPECT_TRUE(recorder_.ReadSectors(0, 300) == data_);
  ASSERT_OK(RecordTrack(recorder_.device(), SectorMode::Mode1, data_));

  // With the second table now damaged, finding track 2 proves that the recording above also
  // rewrote the first. Once both are bad, nothing is left to open.
  Damage(kSecondToc);
  ASSERT_EQ(recorder_.Reopen(), KO_OK);
  EXPECT_EQ(recorder_.Medium().info.lastTrack, 2);
  Damage(kFirstToc);
  EXPECT_EQ(recorder_.Reopen(), KO_ERR_IMAGE_DAMAGED);
}

TEST_F(RecorderImage, AcceptsADigestOverTheWholeSlot) {
  // 0x7000 lies beyond kTocSize, so only a digest over all 32 KiB covers it. Damaging the second
  // table leaves the first as the sole choice.
  Forge(kFirstToc, 0x8000, 0x7000, TextBytes("older"));
  Damage(kSecondToc);
  EXPECT_EQ(recorder_.Reopen(), KO_OK);
}

TEST_F(RecorderImage, RefusesHostileValuesUnderACorrectDigest) {
  const ByteVector kHuge = {0xFF, 0xFF, 0xFF, 0x7F};
  const ByteVector kHdDvdR = {static_cast<uint8_t>(MediumType::HdDvdR)};  // which no drive family records
  // An entry without a result expects damage. The last one fills the 16 bytes from 652 up to the
  // track records at 668, leaving no terminator, and must still open.
  const struct {
    const char* what;
    size_t offset;
    ByteVector value;
    KoResult result = KO_ERR_IMAGE_DAMAGED;
  } kCases[] = {{"last track", 513, {200}},
                {"first track", 512, {2}},
                {"no first track", 512, {0}},
                {"no session", 515, {0}},
                {"unknown medium type", 574, {99}, KO_ERR_NO_MEDIUM_FAMILY},
                {"medium type of no family", 574, kHdDvdR, KO_ERR_NO_MEDIUM_FAMILY},
                {"block size 0", 584, {0, 0}},
                {"large block size", 584, {0, 0x20}},
                {"track number", kTrack1 + 1, {255}},
                {"track state", kTrack1 + 3, {9}},
                {"sector mode", kTrack1 + 4, {36}},
                {"start", kTrack1 + 8, kHuge},
                {"pre-gap", kTrack1 + 16, kHuge},
                {"packet size", kTrack1 + 20, kHuge},
                {"size", kTrack1 + 24, kHuge},
                {"first written", kTrack1 + 28, kHuge},
                {"version", 128, {3}, KO_ERR_IMAGE_FORMAT},
                {"encoding", 124, {1}, KO_ERR_IMAGE_FORMAT},
                {"unterminated catalogue number", 652, ByteVector(16, '7'), KO_OK}};
  const ByteVector original = ReadFileBytes(recorder_.path(), kFirstToc, 0x10000);
  for (const auto& hostile : kCases) {
    // Both tables are forged, since one good copy would be enough to open the image. The patch
    // below restores the pair, so no case inherits the value before it.
    for (const uint64_t block : {kFirstToc, kSecondToc}) Forge(block, kTocSize, hostile.offset, hostile.value);
    EXPECT_EQ(recorder_.Reopen(), hostile.result) << hostile.what;
    PatchFile(recorder_.path(), kFirstToc, original);
  }

  // Times 18 this is 14 in 32 bits.
  Forge(kCdExtension, 0x20000, 516, AsBytes(Le32(0x0E38E38F)));
  // The wrapped product of 14 bytes would fit easily, so a check made after the multiplication in
  // 32 bits would let the count through.
  EXPECT_EQ(recorder_.Reopen(), KO_ERR_IMAGE_DAMAGED);
}

TEST_F(RecorderImage, DeliversWhatIsLeftOfATruncatedFile) {
  // Ten whole sectors and 5 bytes of the eleventh remain; the torn one must not count as read.
  ResizeFile(recorder_.path(), 0x40000 + 10 * kDataSectorSize + 5);
  ASSERT_EQ(recorder_.Reopen(), KO_OK);
  ByteVector buffer(20 * kDataSectorSize);
  uint32_t read = 0;
  EXPECT_EQ(recorder_.device().Read(nullptr, {0, 20, buffer}, read), DevStatus::AddressOutOfRange);
  EXPECT_EQ(read, 10U);

  // Cut inside the CD extension, the disc is still what its table of contents says; cut inside that, it is damaged.
  ResizeFile(recorder_.path(), 0x30000);
  EXPECT_EQ(recorder_.Reopen(), KO_OK);
  EXPECT_TRUE(log_.Contains("CD-Text and index points of the image are damaged"));
  // One byte is missing from the second slot. The first is whole, yet that does not save the file.
  ResizeFile(recorder_.path(), 0x1FFFF);
  EXPECT_EQ(recorder_.Reopen(), KO_ERR_IMAGE_DAMAGED);
}

TEST_F(RecorderImage, ASecondObjectOnABlankImageAppendsToWhatTheFirstRecorded) {
  const Recorder blank;
  DevObject& first = blank.device();
  std::unique_ptr<DevObject> second;
  ASSERT_OK(first.MakeCopyOfObject(nullptr, second));
  ASSERT_OK(second->Open(nullptr));
  ASSERT_OK(RecordTrack(first, SectorMode::Mode1, data_));

  // This object opened the image while it was blank. If it relied on what it read then, it would
  // record over track 1.
  ASSERT_OK(RecordTrack(*second, SectorMode::Mode1, RandomBytes(data_.size(), 2)));
  EXPECT_EQ(blank.Medium().info.lastTrack, 2);
  EXPECT_TRUE(blank.ReadSectors(0, 300) == data_);
}

TEST_F(RecorderImage, HasOneWriterAtATimeWhileReadersStayWelcome) {
  std::unique_ptr<DevObject> second;
  ASSERT_OK(recorder_.device().MakeCopyOfObject(nullptr, second));
  ASSERT_OK(second->BeginWriteMode(nullptr));
  // The refusal comes after 10 seconds of counted retries, and the refused object can go on
  // reading.
  EXPECT_EQ(FsMapError(recorder_.device().BeginWriteMode(nullptr)), ResultCode::ImageInUse);
  EXPECT_EQ(retries_.milliseconds(), 10'000U);
  EXPECT_TRUE(recorder_.ReadSectors(0, 300) == data_);

  ASSERT_OK(second->EndWriteMode(nullptr));
  EXPECT_OK(recorder_.device().BeginWriteMode(nullptr));
}

}  // namespace
}  // namespace ko::test
