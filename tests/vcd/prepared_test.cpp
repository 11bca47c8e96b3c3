// Video CDs from prepared files.
#include <gmock/gmock.h>

#include "support/join_bytes.h"
#include "support/message_log.h"
#include "vcd/video_cd.h"

namespace ko::test {
namespace {

using testing::ElementsAre;

// Real-time video sectors of file 9, filled with their number.
ByteVector Sectors(uint32_t count, size_t headerSize = 0) {
  // The eight subheader bytes are one group of four written twice, and headerSize puts that many
  // zero bytes in front of them. The fill is the sector's index modulo 256, so a test can tell
  // which sector it reads back.
  ByteVector sectors;
  for (uint32_t i = 0; i < count; ++i) {
    AppendBytes(sectors, Join({ByteVector(headerSize), ByteVector{9, 1, 0x62, 0x0F, 9, 1, 0x62, 0x0F},
                               ByteVector(kMode2SectorSize - kSubheaderSize, static_cast<uint8_t>(i))}));
  }
  return sectors;
}

// The stated RIFF size is 24 more than the sectors: 4 bytes of form, 12 of first chunk and 8 of
// data chunk header. The first chunk's body is four bytes whatever firstChunkSize says, so 4 is
// exact, 3 leaves a pad byte, and 0xFFFFFFF8 points far beyond the file.
ByteVector Riff(std::string_view form, uint32_t firstChunkSize, Bytes sectors) {
  const auto size = static_cast<uint32_t>(sectors.size());
  return Join({TextBytes("RIFF"), AsBytes(Le32(size + 24)), TextBytes(form), TextBytes("fmt "),
               AsBytes(Le32(firstChunkSize)), ByteVector(4), TextBytes("data"), AsBytes(Le32(size)), sectors});
}

// Gives each start a track of its own, counted from 2, so starts[8] belongs to track 10 and is
// written as 0x10. The count has one byte here, which limits the table to 255 starts.
ByteVector Entries(const std::vector<uint32_t>& starts) {
  ByteVector table = Join({TextBytes("ENTRYVCD"), ByteVector{2, 0, 0, static_cast<uint8_t>(starts.size())}});
  for (uint32_t i = 0; i < starts.size(); ++i) {
    table.push_back(ToBcd(i + 2));
    Append(table, Msf::FromSector(starts[i]).EncodeBcd());
  }
  return table;
}

class Prepared : public testing::Test {
 protected:
  // Each call writes a file with a new name, so a source added earlier is never overwritten on
  // disk.
  ResultCode Add(uint32_t title, uint32_t type, Bytes contents) {
    return volume.AddFileSet(title, {FileOf(dir.Write(Format("file%d", ++files), contents), type)});
  }

  MessageLog messages;
  const TempDir dir;
  int files = 0;
  const Volume volume{VideoCdOptions(KO_FORMAT_VCD_RAW)};
  Disc disc;
};

TEST_F(Prepared, TracksBeginWhereTheEntriesFileSays) {
  std::vector<uint32_t> starts;
  for (uint32_t i = 0; i < 11; ++i) starts.push_back(600 + i * 500);
  ASSERT_OK(Add(11, KO_FILE_AV, Riff("CDXA", 3, Sectors(310, kSyncAndHeaderSize))));
  ASSERT_OK(Add(2, KO_FILE_AV, Sectors(10)));
  ASSERT_OK(Add(0, KO_FILE_VCD_ENTRIES, Entries({600, 2000, 2200})));
  // Three entries reach only as far as track 4, while title 11 belongs on track 12.
  EXPECT_EQ(Disc().Record(volume), ResultCode::BadRequest);
  EXPECT_TRUE(messages.Contains("Unable to place A/V track at address specified in ENTRIES"));

  // Adding the same type again replaces the first table.
  ASSERT_OK(Add(0, KO_FILE_VCD_ENTRIES, Entries(starts)));
  for (const Mode mode : {Mode::TrackAtOnce, Mode::SessionAtOnce}) {
    Disc disc;
    ASSERT_OK(disc.Record(volume, mode));
    for (size_t i = 0; i < starts.size(); ++i) EXPECT_EQ(disc.track(i + 2).start, starts[i]);
    // Title 2 has ten sectors from 1100, so 1109 is its last one, filled with 9. File number 9 has
    // become 2 in the subheader, and the next sector is already an empty one.
    EXPECT_THAT(Slice(Bytes(disc.Sectors(1109)), 0, 9), ElementsAre(2, 1, 0x62, 0x0F, 2, 1, 0x62, 0x0F, 9));
    EXPECT_THAT(Slice(Bytes(disc.Sectors(1110)), 0, 9), ElementsAre(2, 0, 0x60, 0, 2, 0, 0x60, 0, 0));
    EXPECT_EQ(disc.track(12).size, 310u);
    EXPECT_EQ(disc.Data(starts.back() + 200)[0], 200);
  }
}

TEST_F(Prepared, SegmentItemsMustFitWhereTheInfoFileSays) {
  ByteVector info = Join({TextBytes("HQ-VCD  "), ByteVector(40), AsBytes(Msf::FromSector(140).EncodeBcd())});
  ASSERT_OK(Add(0, KO_FILE_VCD_INFO, info));
  ASSERT_OK(Add(0, KO_FILE_VCD_SEGMENT + 2, Sectors(1)));
  // An item's place is 150 sectors long, so the 151st sector of item 1 would lie on item 2.
  ASSERT_OK(Add(0, KO_FILE_VCD_SEGMENT + 1, Sectors(151)));
  EXPECT_EQ(disc.Record(volume), ResultCode::BadRequest);
  EXPECT_TRUE(messages.Contains("Overlapping Segment Play Item files"));

  // Now the items fit beside each other, which leaves the stated area address, sector 140, as the
  // reason for refusal.
  ASSERT_OK(Add(0, KO_FILE_VCD_SEGMENT + 1, Sectors(150)));
  EXPECT_EQ(disc.Record(volume), ResultCode::BadRequest);
  EXPECT_TRUE(messages.Contains("Unable to place Segment Play Item Area"));
}

TEST_F(Prepared, ARefusedFileChangesNothing) {
  ASSERT_OK(Add(1, KO_FILE_AV, Sectors(320)));
  const ByteVector riff = Riff("CDXA", 4, Sectors(3, kSyncAndHeaderSize));
  // In order: a wrong form, a chunk that runs past the end, a last sector short of one byte, a
  // file that ends inside the 12-byte RIFF header, and a program stream instead of sectors.
  const ByteVector badSources[] = {Riff("WAVE", 4, {}), Riff("CDXA", 0xFFFFFFF8, {}),
                                   Join({Bytes(riff).first(riff.size() - 1)}), Join({Bytes(riff).first(11)}),
                                   Join({ByteVector{0, 0, 1, 0xBA}, ByteVector(5000)})};
  for (const ByteVector& source : badSources) {
    // Title 1 already has a file and title 3 has none; a refusal must neither replace the one nor
    // create the other.
    for (const uint32_t title : {1, 3}) EXPECT_EQ(Add(title, KO_FILE_AV, source), ResultCode::BadFile);
    EXPECT_EQ(Add(0, KO_FILE_VCD_SEGMENT + 1, source), ResultCode::BadFile);
  }
  // The contents are good here, so the result is BadRequest and not BadFile: title 0 takes no A/V
  // file, and segment items count from 1 to 1980.
  for (const uint32_t type : {KO_FILE_AV, KO_FILE_VCD_SEARCH, KO_FILE_VCD_SEGMENT, KO_FILE_VCD_SEGMENT + 1981}) {
    EXPECT_EQ(Add(0, type, Sectors(1)), ResultCode::BadRequest);
  }
  EXPECT_FALSE(volume.List().contains("SEGMENT"));
  ASSERT_OK(disc.Record(volume));
  ASSERT_EQ(disc.file().tracks.size(), 2u);
  EXPECT_EQ(disc.track(2).size, 320u);
}

}  // namespace
}  // namespace ko::test
