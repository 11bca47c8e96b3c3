/*
 * Builds track files in memory or with genisoimage, mkudffs and ffmpeg, and checks what
 * imgd_determine_track_param reads from them. The free functions wrap sectors and chunks around
 * the contents; the fixture writes the result to a temporary file and keeps the answer in param_,
 * which the next detection overwrites. The last test goes further and records a container on an
 * emulated CD-R, then compares the sectors on the disc with those in the file.
 */
#include "device/detect/track_param.h"

#include <gtest/gtest.h>

#include "base/endian.h"
#include "base/sector.h"
#include "support/host.h"
#include "support/join_bytes.h"
#include "support/message_log.h"
#include "support/recorder.h"
#include "support/recorder_file.h"
#include "support/results.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace ko::test {
namespace {

using namespace std::string_view_literals;

// Size sets the byte order of the length field, which counts the data without the padding. Three
// bytes of data give a length of 3 and one zero byte after them, so that the next chunk starts at
// an even offset.
template <class Size = Le32>
ByteVector Chunk(std::string_view id, Bytes data) {
  return Join({TextBytes(id), AsBytes(Size(static_cast<uint32_t>(data.size()))), data, ByteVector(data.size() % 2)});
}

// An image of 2,048-byte sectors in another sector form.
ByteVector Reframe(Bytes image, uint32_t sectorSize, uint8_t mode) {
  ByteVector framed;
  for (uint32_t sector = 0; sector < image.size() / kDataSectorSize; ++sector) {
    if (sectorSize == kRawSectorSize) {
      AppendBytes(framed, TextBytes("\0\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\0"sv));
      Append(framed, Msf::FromSector(sector).EncodeBcd());
      framed.push_back(mode);
    }
    // The user data starts at byte 24 of a raw Mode 2 sector (12 of sync, 3 of address, 1 of mode,
    // 8 of subheader), at byte 16 of a raw Mode 1 sector and at byte 8 of a Mode 2 sector of 2,336
    // or 2,056 bytes. The sv suffix keeps the zero bytes in the literals.
    if (mode == 2 && sectorSize != kDataSectorSize) AppendBytes(framed, TextBytes("\0\0\x08\0\0\0\x08\0"sv));
    AppendBytes(framed, image.subspan(size_t{sector} * kDataSectorSize, kDataSectorSize));
    // Fills the rest of the sector with zeros, error correction included, so that the next one
    // starts at a multiple of sectorSize.
    framed.resize(size_t{sector + 1} * sectorSize);
  }
  return framed;
}

// Pre-emphasis, no copying, a pre-gap of 225 in the file, a post-gap of 10, and more indexes than there is room for.
ByteVector TrackChunk(uint8_t kind, uint32_t minimumLength) {
  // The chunk ends with a table of 98 indexes of four bytes from offset 66, so the last entry is
  // at 66 + 97 * 4 = 454 and the size is 458. The count of 200 is more than the table holds, and
  // detection has to cut it to 98.
  ByteVector data(458);
  data[16] = kind;
  data[17] = 200;
  data[22] = data[23] = 1;
  StoreAt(data, 38, Le32(minimumLength));
  StoreAt(data, 42, "DEORV2400001");
  StoreAt(data, 56, Le16(5));
  StoreAt(data, 58, Le16(10));
  StoreAt(data, 454, Le32(777));
  return Chunk("cdti", data);
}

// The JUNK chunk brings the sectors to offset 1024: 12 bytes of RIFF header, 8 + 458 of track
// chunk, 8 + 530 of JUNK and 8 of data header.
ByteVector Container(std::string_view form, uint8_t kind, uint32_t minimumLength, Bytes sectors) {
  return Chunk("RIFF", Join({TextBytes(form), TrackChunk(kind, minimumLength), Chunk("JUNK", ByteVector(530)),
                             Chunk("data", sectors)}));
}

// The integer types must match the id: little-endian for RIFF, big-endian for RIFX. The samples
// run 4 bytes, one stereo frame, past 30 sectors, so that the length has to be rounded up.
template <class U16, class U32>
ByteVector Wave(std::string_view id, Bytes moreChunks) {
  const ByteVector format = Join(
      {AsBytes(U16(1)), AsBytes(U16(2)), AsBytes(U32(44100)), AsBytes(U32(176400)), AsBytes(U16(4)), AsBytes(U16(16))});
  return Chunk<U32>(id, Join({TextBytes("WAVE"), Chunk<U32>("odd ", ByteVector(3)), Chunk<U32>("fmt ", format),
                              Chunk<U32>("data", ByteVector(30 * kRawSectorSize + 4)), moreChunks}));
}

class TrackDetection : public testing::Test {
 protected:
  ResultCode Detect(Bytes contents, uint32_t mode = 0) {
    // Assigning the whole structure clears what an earlier detection left in it. Mode 0 accepts a
    // track of any mode.
    param_ = {.StructLength = sizeof param_, .TrackMode = mode};
    return imgd_determine_track_param(ToHostPath(dir_.Write("track", contents)), param_);
  }

  ByteVector IsoImage(std::vector<std::string> options = {}) {
    dir_.Write("tree/a.txt", "text");
    // The program name has to come first and the tree last, with the caller's options between
    // them.
    options.insert(options.begin(), {"genisoimage", "-quiet", "-no-pad", "-o", dir_ / "iso"});
    options.push_back(dir_ / "tree");
    RunTool(options);
    return ReadFileBytes(dir_ / "iso");
  }

  ByteVector UdfImage() {
    RunTool({"mkudffs", "--new-file", "--blocksize=2048", "--media-type=hd", dir_ / "udf", "400"});
    return ReadFileBytes(dir_ / "udf");
  }

  ByteVector Audio(const std::string& name, const std::string& channels = "2") {
    RunTool({"ffmpeg", "-y", "-f", "lavfi", "-i", "sine=duration=1", "-ac", channels, dir_ / name});
    return ReadFileBytes(dir_ / name);
  }

  void ExpectImage(uint32_t mode, uint32_t sectorSize, uint32_t offset, size_t sectors, uint32_t fileSystems) {
    const koDataSource& data = param_.Source.Data;
    EXPECT_EQ(std::tuple(param_.TrackMode, param_.SectorSize, param_.DataOffset, data.SectorCount, data.FileSystems),
              std::tuple(mode, sectorSize, offset, sectors, fileSystems));
  }

  TempDir dir_;
  MessageLog log_;
  koTrackParam param_{};
};

TEST_F(TrackDetection, FindsEveryFileSystemInEverySectorForm) {
  const std::pair<ByteVector, uint32_t> images[] = {
      {IsoImage(), KO_FS_ISO9660}, {IsoImage({"-udf"}), KO_FS_ISO9660 | KO_FS_UDF}, {UdfImage(), KO_FS_UDF}};
  const std::pair<uint32_t, uint8_t> forms[] = {{2048, 1}, {2336, 1}, {2336, 2}, {2352, 1}, {2352, 2}};
  for (const auto& [image, fileSystems] : images) {
    for (const auto& [sectorSize, mode] : forms) {
      SCOPED_TRACE(testing::Message() << fileSystems << " in " << sectorSize << " bytes of mode " << int{mode});
      const ByteVector framed = Reframe(image, sectorSize, mode);
      const uint32_t trackMode = mode == 1 ? KO_TRACK_MODE_MODE1 : KO_TRACK_MODE_MODE2;
      ASSERT_OK(Detect(framed));
      ExpectImage(trackMode, sectorSize, 0, image.size() / kDataSectorSize, fileSystems);
      EXPECT_EQ(param_.TrackLength, image.size() / kDataSectorSize);
      // Naming the right mode changes nothing, while the other mode is refused although the file
      // system is readable.
      EXPECT_OK(Detect(framed, trackMode));
      EXPECT_EQ(Detect(framed, mode == 1 ? KO_TRACK_MODE_MODE2 : KO_TRACK_MODE_MODE1), ResultCode::BadFile);
      EXPECT_EQ(Detect(Bytes(framed).first(framed.size() - 100)), ResultCode::BadFile);
    }
  }
}

TEST_F(TrackDetection, TakesXaImagesAsMode2AndSkipsAPreGap) {
  const ByteVector image = IsoImage({"-XA"});
  const size_t sectors = image.size() / kDataSectorSize;
  for (const uint32_t sectorSize : {2048, 2056, 2336, 2352}) {
    // With 2,048 bytes a sector there is no subheader to show the mode, so it has to come from the
    // XA mark in the image itself.
    ASSERT_OK(Detect(Reframe(image, sectorSize, 2)));
    ExpectImage(KO_TRACK_MODE_MODE2, sectorSize, 0, sectors, KO_FS_ISO9660);
  }
  for (const uint32_t sectorSize : {2048, 2352}) {
    // The pre-gap moves DataOffset, to 150 * 2048 = 307,200 for the smaller form, but is not part
    // of the sector count.
    ASSERT_OK(Detect(Join({ByteVector(150 * sectorSize), Reframe(image, sectorSize, 2)})));
    ExpectImage(KO_TRACK_MODE_MODE2, sectorSize, 150 * sectorSize, sectors, KO_FS_ISO9660);
  }
}

TEST_F(TrackDetection, KnowsHighSierraCdIAndHfs) {
  const auto imageWith = [](std::initializer_list<std::pair<size_t, std::string_view>> marks) {
    ByteVector image(size_t{40} * kDataSectorSize);
    for (const auto& [offset, text] : marks) CopyBytes(MutableBytes(image).subspan(offset), TextBytes(text));
    return image;
  };
  // The marks lie in sectors 16 and 17: 34825 is 17 * 2048 + 9, as High Sierra has its identifier
  // at byte 9 of a descriptor, while CD-I has it at byte 1, like ISO 9660. High Sierra sets no
  // file system flag.
  ASSERT_OK(Detect(imageWith({{32768, "\x10\0\0\0\0\0\0\x10\1CDROM"sv}, {34825, "CDROM"}})));
  ExpectImage(KO_TRACK_MODE_MODE1, 2048, 0, 40, 0);
  ASSERT_OK(Detect(Reframe(imageWith({{32768, "\1CD-I "}, {34817, "CD-I "}}), 2336, 2)));
  ExpectImage(KO_TRACK_MODE_MODE2, 2336, 0, 40, KO_FS_ISO9660);
  for (const uint32_t sectorSize : {2048, 2352}) {
    ASSERT_OK(Detect(Reframe(imageWith({{0, "ER\2"}, {512, "PM"}, {560, "Apple_partition_map"}}), sectorSize, 1)));
    ExpectImage(KO_TRACK_MODE_MODE1, sectorSize, 0, 40, 0);
  }
}

TEST_F(TrackDetection, ReadsContainersAndNrgFooters) {
  const ByteVector image = IsoImage();
  const auto sectors = static_cast<uint32_t>(image.size() / kDataSectorSize);
  const ByteVector container = Container("imgd", 1, sectors - 9, image);
  ASSERT_OK(Detect(Join({container, ByteVector(5000)})));
  ExpectImage(KO_TRACK_MODE_MODE1, 2048, 1024, sectors, KO_FS_ISO9660);
  // The chunk asks for 5 sectors of pre-gap, sectors - 9 of track and 10 of post-gap, which is 6
  // more than the file holds. The 5,000 bytes behind the container do not count.
  EXPECT_EQ(std::tuple(param_.TrackLength, param_.PostGapLength, param_.Source.Data.MissingSectors),
            std::tuple(sectors - 9, 10, 6));
  EXPECT_EQ(Detect(Bytes(container).first(container.size() - 1)), ResultCode::BadFile);
  // Both kinds hold Mode 2 sectors with their subheaders.
  for (const uint8_t kind : {3, 6}) {
    ASSERT_OK(Detect(Container("imgh", kind, UINT32_MAX, ByteVector(size_t{7} * kMode2SectorSize))));
    ExpectImage(KO_TRACK_MODE_MODE2, 2336, 1024, 7, 0);
  }
  EXPECT_EQ(Detect(Container("imgd", 16, 0, image)), ResultCode::BadFile);

  const auto withFooter = [&](size_t cueSize, uint64_t offset) {
    // The footer ends with the offset of its first chunk, which is where the image ends. An offset
    // 50 bytes further on points into the middle of the footer and is refused.
    return Join({image, Chunk<Be32>("CUEX", ByteVector(cueSize)), TextBytes("NER5"), AsBytes(Be64(offset))});
  };
  ASSERT_OK(Detect(withFooter(32, image.size())));
  ExpectImage(KO_TRACK_MODE_MODE1, 2048, 0, sectors, KO_FS_ISO9660);
  // Earlier refusals may have logged too, so the message must come from the next call.
  log_.Clear();
  // A footer that describes more than one track.
  EXPECT_EQ(Detect(withFooter(48, image.size())), ResultCode::BadFile);
  EXPECT_TRUE(log_.Contains("\" is not recognised as the image of one data track (any mode)")) << log_.text();
  EXPECT_EQ(Detect(withFooter(32, image.size() + 50)), ResultCode::BadFile);
}

TEST_F(TrackDetection, FindsTheSamplesOfWaveAndAiffFiles) {
  for (const std::string name : {"a.wav", "a.aiff"}) {
    const ByteVector file = Audio(name);
    ASSERT_OK(Detect(file, KO_TRACK_MODE_AUDIO));
    const koAudioSource& audio = param_.Source.Audio;
    // One second of 16-bit stereo is 44,100 frames of 4 bytes, 176,400 bytes at the end of the
    // file, and 44,100 / 588 = 75 sectors.
    EXPECT_EQ(std::tuple(param_.DataOffset, audio.FrameCount, param_.TrackLength, param_.PreGapLength),
              std::tuple(file.size() - 176400, 44100, 75, 150));
    EXPECT_EQ(audio.BigEndianSamples, name == "a.aiff");
    // The cuts leave no chunk at all, one byte of a chunk header, a few bytes more, and samples
    // that lack their last byte.
    for (const size_t size : {size_t{12}, size_t{13}, size_t{30}, file.size() - 1}) {
      EXPECT_EQ(Detect(Bytes(file).first(size), KO_TRACK_MODE_AUDIO), ResultCode::BadFile)
          << name << " cut to " << size;
    }
    EXPECT_EQ(Detect(Audio(name, "1"), KO_TRACK_MODE_AUDIO), ResultCode::AccessDenied);
  }
  ASSERT_OK(Detect(Wave<Be16, Be32>("RIFX", {}), KO_TRACK_MODE_AUDIO));
  EXPECT_TRUE(param_.Source.Audio.BigEndianSamples);
}

TEST_F(TrackDetection, TakesTheFactsOfTheDiscFromAWaveFile) {
  const ByteVector track = TrackChunk(16, UINT32_MAX);
  ASSERT_OK(Detect(Wave<Le16, Le32>("RIFF", track), KO_TRACK_MODE_AUDIO));
  const koAudioSource& audio = param_.Source.Audio;
  EXPECT_STREQ(param_.Isrc, "DEORV2400001");
  // The samples take 31 sectors when rounded up; less 5 of pre-gap and 10 of post-gap, 16 remain.
  // A minimum length of UINT32_MAX leaves the length to the file.
  EXPECT_EQ(std::tuple(param_.TrackLength, param_.PreGapLength, param_.PreGapInFile, param_.CopyProhibited),
            std::tuple(16, 5, 1, 1));
  EXPECT_EQ(std::tuple(audio.PreEmphasis, audio.IndexCount, audio.IndexTable[97]), std::tuple(1, 98, 777));

  // Behind a long walk over short chunks, whose headers straddle the stretches in which the file is read.
  ByteVector shortChunks;
  // The chunks take 8, 10 and 10 bytes in turn, 186,666 in all, so headers start at ever-changing
  // distances from any block boundary.
  for (int i = 0; i < 20'000; ++i) AppendBytes(shortChunks, Chunk("pad ", ByteVector(i % 3)));
  ASSERT_OK(Detect(Wave<Le16, Le32>("RIFF", Join({shortChunks, track})), KO_TRACK_MODE_AUDIO));
  EXPECT_EQ(std::tuple(param_.TrackLength, audio.IndexTable[97]), std::tuple(16, 777));

  // A second track chunk is refused even if it equals the first, and so is one that ends before
  // its index table.
  EXPECT_EQ(Detect(Wave<Le16, Le32>("RIFF", Join({track, track})), KO_TRACK_MODE_AUDIO), ResultCode::BadFile);
  EXPECT_EQ(Detect(Wave<Le16, Le32>("RIFF", Chunk("cdti", ByteVector(60))), KO_TRACK_MODE_AUDIO), ResultCode::BadFile);
}

TEST(TrackContainer, OfMode2SectorsIsRecordedSectorForSector) {
  constexpr uint8_t kDataSubheader[kSubheaderSize] = {0, 0, 8, 0, 0, 0, 8, 0};
  constexpr uint32_t kSectors = 600;
  // The chunk puts a pre-gap of five sectors into the file.
  constexpr uint32_t kPreGapInFile = 5;
  const TempDir dir;
  ByteVector sectors;
  for (uint32_t i = 0; i < kSectors; ++i) {
    AppendBytes(sectors, kDataSubheader);
    // The seed differs by sector, so a lost, repeated or swapped sector shows up in the
    // comparison.
    AppendBytes(sectors, RandomBytes(kMode2SectorSize - kSubheaderSize, i));
  }
  const std::string path = dir.Write("track", Container("imgh", 3, UINT32_MAX, sectors));

  Recorder recorder(KO_MEDIUM_CD_R);
  {
    const Volume volume(OptionsFor(KO_FORMAT_TRACKS_CD));
    ASSERT_OK(volume.AddTrack(path, KO_TRACK_MODE_UNKNOWN));
    ASSERT_OK(volume.Mount(recorder));
    ASSERT_OK(volume.Write(KO_CLOSE_SESSION));
  }
  // The volume is gone by now, and the recorder is closed before its file is read.
  recorder.Close();
  const RecorderFile disc(recorder.path());
  // The five sectors of pre-gap come before the start of the track, so they are taken off the
  // expected bytes, 5 * 2336 = 11,680, and 595 sectors are left to compare.
  sectors.erase(sectors.begin(), sectors.begin() + ptrdiff_t{kPreGapInFile} * kMode2SectorSize);
  EXPECT_TRUE(disc.Read(disc.tracks.at(0), 0, kSectors - kPreGapInFile) == sectors);
}

}  // namespace
}  // namespace ko::test
