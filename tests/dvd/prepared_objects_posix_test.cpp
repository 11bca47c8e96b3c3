// How prepared objects are cut into files and laid over the two layers, and what a file set refuses.
#include <cstdio>

#include "dvd/prepared_disc.h"

namespace ko::test {
namespace {

constexpr uint32_t kFullFile = 0x7FFFF;

class PreparedObjects : public PreparedDisc {
 protected:
  // Holes, but for a marker in the first sector and in the given ones.
  koFile Sparse(const char* name, uint64_t sectors, const std::vector<uint32_t>& marked = {}) {
    const std::string path = dir.Write(name, Format("%s 0", name));
    ResizeFile(path, sectors * kSector);
    for (const uint32_t sector : marked) PatchFile(path, sector * kSector, TextBytes(Format("%s %u", name, sector)));
    return FileOf(path, KO_FILE_DVD_VTS_TITLE_VOB);
  }

  const Volume volume{OptionsFor(KO_FORMAT_DVD_VIDEO_RAW)};
};

TEST_F(PreparedObjects, FilesAreSplitAtTheLimitAndTheFirstLayerEndsBetweenSources) {
  constexpr uint32_t kFirst = 256000;
  constexpr uint32_t kCut = kFullFile - kFirst;
  ASSERT_OK(volume.AddFileSet(1, {Sparse("first", kFirst), Sparse("second", kCut + 100, {kCut - 1, kCut})}));
  const koImageOptions oneLayer = ImageOptions();
  const uint32_t lowestBreak = RoundUp(volume.Get(KoVolGetUsedImageSpace, &oneLayer) / 2, 16);
  // Only a recording may move the layer break.
  const koImageOptions twoLayers = ImageOptions(KO_MEDIUM_DVD_PLUS_R_DL);
  EXPECT_EQ(volume.Call(KoVolGetUsedImageSpace, &twoLayers), ResultCode::BadRequest);
  ASSERT_OK(volume.WriteImage(image, twoLayers));

  const uint32_t start = VideoSector("VTS_01_1.VOB");
  EXPECT_EQ(VideoSector("VTS_01_2.VOB"), start + kFullFile);
  EXPECT_EQ(VideoSector("VTS_01_3.VOB"), 0U);
  EXPECT_EQ(MarkerAt(start + kFullFile - 1), Format("second %u", kCut - 1));
  EXPECT_EQ(MarkerAt(start + kFullFile), Format("second %u", kCut));

  // The set has moved until its second source begins the second half of the disc.
  const uint32_t layerBreak = start + kFirst;
  EXPECT_EQ(MarkerAt(layerBreak), "second 0");
  EXPECT_GT(layerBreak, lowestBreak);
  EXPECT_EQ(layerBreak, RoundUp(FileSize(image) / kSector / 2, 16));
}

TEST_F(PreparedObjects, AFixedLayerBreakGetsTheLastSourceBoundaryOnABlock) {
  constexpr uint32_t kLayer = 2048;
  const std::vector<koFile> sources = {Sparse("a", 800), Sparse("b", 401), Sparse("c", 1000)};
  for (const bool aligned : {true, false}) {
    koVolOptions options = OptionsFor(KO_FORMAT_DVD_VIDEO_RAW);
    options.For.Dvd.DvdFlag4 = !aligned;
    const Volume small(options);
    ASSERT_OK(small.AddFileSet(1, sources));
    ASSERT_OK(small.WriteImage(image, ImageOptions(KO_MEDIUM_DVD_R_DL, 2 * kLayer)));
    EXPECT_EQ(MarkerAt(kLayer), aligned ? "b 0" : "");
    EXPECT_EQ(MarkerAt(VideoSector("VTS_01_1.VOB") + 1201), "c 0");
    std::remove(image.c_str());
  }
}

TEST_F(PreparedObjects, RaggedSourcesArePaddedAndShrunkenOnesFail) {
  const ByteVector ragged = RandomBytes(300'001);
  ASSERT_OK(volume.AddFileSet(1, {Prepare(KO_FILE_DVD_VTS_TITLE_VOB, ragged), Sparse("next", 2)}));
  ASSERT_OK(volume.WriteImage(image));
  ByteVector expected = ragged;
  expected.resize(RoundUp(ragged.size(), kSector));
  AppendBytes(expected, ReadFileBytes(dir / "next"));
  EXPECT_TRUE(ExtractDvd(image).entries.at("VIDEO_TS/VTS_01_1.VOB") == expected);

  ResizeFile(dir / "next", 2 * kSector - 1);
  EXPECT_EQ(volume.WriteImage(dir / "second.iso"), ResultCode::FileRead);
}

TEST_F(PreparedObjects, ARefusalLeavesTheSetAsItWas) {
  const koFile ifo = Prepare(KO_FILE_DVD_VTS_IFO, TextBytes("kept"));
  const koFile objects = Objects(KO_FILE_DVD_VTS_TITLE_VOB, "title", 1);
  ASSERT_OK(volume.AddFileSet(1, {ifo, objects}));
  koFile hugeIfo = Sparse("huge", uint64_t{1} << 21);
  hugeIfo.Type = KO_FILE_DVD_VTS_IFO;

  const std::tuple<uint32_t, koFile, const char*> cases[] = {
      {1, Sparse("full", 9 * kFullFile), "Size of object set exceeds limit of 9437166 KB"},
      {1, hugeIfo, "File size exceeds capacity of DVD Video volumes"},
      {1, Prepare(KO_FILE_HDDVD_VTS_IFO, {}), "Illegal file type for a DVD Video Title Set"},
      {KO_TITLE_VMG, objects, "Illegal file type for a DVD Video Manager"},
      {100, ifo, "Illegal title number"}};
  for (const auto& [title, file, message] : cases) {
    EXPECT_EQ(volume.AddFileSet(title, {file}), ResultCode::BadRequest);
    EXPECT_TRUE(messages.Contains(message));
  }
  EXPECT_EQ(volume.AddFileSet(1, {FileOf(dir / "missing", KO_FILE_DVD_VTS_IFO)}), ResultCode::FileNotFound);
  EXPECT_OK(volume.AddFileSet(2, {FileOf(dir / "full", KO_FILE_DVD_VTS_TITLE_VOB)}));
  EXPECT_OK(volume.Call(KoVolTitleDeleteFileSet, 2));
  EXPECT_OK(volume.Call(KoVolTitleDeleteFileSet, 700));

  ASSERT_OK(volume.WriteImage(image));
  SourceTree expected;
  expected.AddFile("VIDEO_TS/VTS_01_0.IFO", {'k', 'e', 'p', 't'})
      .AddFile("VIDEO_TS/VTS_01_0.BUP", {'k', 'e', 'p', 't'});
  expected.AddFile("VIDEO_TS/VTS_01_1.VOB", EmptyIfo("title 0", kSector));
  EXPECT_TRUE(expected.Matches(ExtractDvd(image)));
}

// The files of a set have no object of the host's behind them: whether they hold data or are left out empty, a host
// file is refused under their names, whatever the action, and the set is refused under a name of the host's.
TEST_F(PreparedObjects, AFileOfTheHostNeverSharesANameWithAFileOfASet) {
  const std::string host = dir.Write("host.bin", "host");
  ASSERT_OK(volume.AddFile(host, "VIDEO_TS", "VTS_02_0.IFO"));
  EXPECT_EQ(volume.AddFileSet(2, {Objects(KO_FILE_DVD_VTS_IFO, "second", 1)}), ResultCode::ObjectExists);

  ASSERT_OK(
      volume.AddFileSet(1, {Objects(KO_FILE_DVD_VTS_IFO, "ifo", 1), Objects(KO_FILE_DVD_VTS_TITLE_VOB, "title", 1)}));
  for (const char* name : {"VTS_01_0.IFO", "VTS_01_1.VOB", "VTS_01_2.VOB", "VTS_01_0.BUP"}) {
    for (const int32_t action : {KO_ACTION_FAIL, KO_ACTION_REPLACE, KO_ACTION_KEEP}) {
      EXPECT_EQ(volume.AddFile(host, "VIDEO_TS", name, action), ResultCode::NotADirectory) << name << " " << action;
    }
  }
  ASSERT_OK(volume.WriteImage(image));
  SourceTree expected;
  expected.AddFile("VIDEO_TS/VTS_01_0.IFO", EmptyIfo("ifo 0", kSector))
      .AddFile("VIDEO_TS/VTS_01_0.BUP", EmptyIfo("ifo 0", kSector))
      .AddFile("VIDEO_TS/VTS_01_1.VOB", EmptyIfo("title 0", kSector))
      .AddFile("VIDEO_TS/VTS_02_0.IFO", {'h', 'o', 's', 't'});
  EXPECT_TRUE(expected.Matches(ExtractDvd(image)));
}

TEST_F(PreparedObjects, ABackupNeverSharesABlockWithItsOriginal) {
  koVolOptions options = OptionsFor(KO_FORMAT_DVD_VIDEO_RAW);
  options.For.Dvd.DvdFlag1 = 1;
  const Volume packed(options);
  for (const uint32_t title : {1, 2}) ASSERT_OK(packed.AddFileSet(title, {Objects(KO_FILE_DVD_VTS_IFO, "ifo", 1)}));
  ASSERT_OK(packed.WriteImage(image));
  EXPECT_EQ(VideoSector("VTS_02_0.IFO"), VideoSector("VTS_01_0.BUP") + 1);
  EXPECT_EQ(VideoSector("VTS_02_0.BUP"), VideoSector("VTS_01_0.BUP") + 16);
}

TEST_F(PreparedObjects, ATitleTableIsPatchedOnlyAsFarAsItLiesInsideTheFile) {
  struct Case {
    uint32_t sector;
    uint32_t endAddress;
    size_t size;
    uint32_t patched;  // entries
  };
  ASSERT_OK(volume.AddFileSet(1, {Objects(KO_FILE_DVD_VTS_IFO, "set", 1)}));
  for (const Case& given : {Case{1, 31, 4096, 2}, Case{1, UINT32_MAX, 2048 + 8 + 35, 2}, Case{1, 3, 4096, 0},
                            Case{1, 100, 2048 + 7, 0}, Case{0x200001, 100, 4096, 0}, Case{UINT32_MAX, 100, 4096, 0}}) {
    ByteVector ifo = EmptyIfo("DVDVIDEO-VMG", given.size);
    SetField(ifo, kTitleField, given.sector);
    SetField(ifo, kSector, 0xFFFF0000);
    SetField(ifo, kSector + 4, given.endAddress);
    for (size_t offset = kSector + 14; offset < ifo.size(); offset += 12) ifo[offset] = 1;
    ASSERT_OK(volume.AddFileSet(0, {Prepare(KO_FILE_DVD_VMG_IFO, ifo)}));
    ASSERT_OK(volume.WriteImage(image));

    SetField(ifo, kLastSectorField, 17);
    for (uint32_t entry = 0; entry < given.patched; ++entry) SetField(ifo, kSector + 16 + 12 * entry, 32);
    EXPECT_TRUE(ExtractDvd(image).entries.at("VIDEO_TS/VIDEO_TS.IFO") == ifo) << given.sector << " " << given.size;
    std::remove(image.c_str());
  }
}

// An object set names all its files at once, though the disc has only those with contents: the host sees every name,
// cannot take one for a file of its own, and cannot make a set where it has taken one.
TEST_F(PreparedObjects, TheNamesOfEmptyObjectFilesAreListedAndHeld) {
  struct Case {
    uint32_t format;
    uint32_t objects;
    const char* directory;
    size_t names;  // of the set
    const char* first;
    const char* empty;
    const char* ofSecondSet;
  };
  const Case cases[] = {{KO_FORMAT_DVD_VIDEO_RAW, KO_FILE_DVD_VTS_TITLE_VOB, "VIDEO_TS", 12, "VTS_01_1.VOB",
                         "VTS_01_5.VOB", "VTS_02_9.VOB"},
                        {KO_FORMAT_HDDVD_VIDEO_RAW, KO_FILE_HDDVD_VTS_TITLE_EVO, "HVDVD_TS", 200, "HV001T01.EVO",
                         "HV001M42.EVO", "HV002T99.EVO"}};
  const std::string host = dir.Write("host", "host");
  for (const Case& c : cases) {
    const Volume disc(OptionsFor(c.format));
    ASSERT_OK(disc.AddFileSet(1, {Objects(c.objects, "title", 2)}));
    const auto listed = disc.List(c.directory);
    EXPECT_EQ(listed.size(), c.names);
    ASSERT_TRUE(listed.contains(c.empty));
    EXPECT_EQ(listed.at(c.empty).size(), 0U);
    EXPECT_EQ(listed.at(c.first).size(), 2 * kSector);

    for (const char* name : {c.first, c.empty}) {
      for (const int32_t action : {KO_ACTION_FAIL, KO_ACTION_REPLACE}) {
        EXPECT_EQ(disc.AddFile(host, c.directory, name, action), ResultCode::NotADirectory) << name;
      }
    }
    ASSERT_OK(disc.AddFile(host, c.directory, c.ofSecondSet));
    EXPECT_EQ(disc.AddFileSet(2, {Objects(c.objects, "second", 1)}), ResultCode::ObjectExists);
    EXPECT_OK(disc.AddFileSet(1, {Objects(c.objects, "more", 1)}));
    EXPECT_EQ(disc.List(c.directory).at(c.first).size(), 3 * kSector);
  }
}

// The names in the order in which the host's listing gives them.
std::vector<std::string> ListInOrder(const Volume& volume, const std::string& directory) {
  std::vector<std::string> names;
  koFindDataW data;
  KoResult result = KO_OK;
  const HostHandle<KoFindHandle, KoVolFindClose> find(KoVolFindFirstW(nullptr, &result, volume.handle(),
                                                                      ConvertUtf8ToUtf16(directory + "\\*").c_str(),
                                                                      KO_DIR_ALL_NAMES, &data, nullptr));
  for (; result == KO_OK; KoVolFindNextW(nullptr, &result, find.handle(), &data, nullptr)) {
    names.push_back(ConvertUtf16ToUtf8(data.cFileName));
  }
  return names;
}

// The identifier of a volume set begins with the time at which the image was written: the image without it, with the
// primary volume descriptors of UDF (ECMA-167 3/10.1) cleared, each known by its tag's identifier and location, and
// the field of those of ISO 9660 and Joliet (ECMA-119 8.4.19).
ByteVector WithoutVolumeSetTimes(ByteVector image) {
  constexpr uint16_t kPrimaryVolumeDescriptor = 1;
  constexpr size_t kTagLocation = 12;
  constexpr std::string_view kIsoIdentifier = "CD001";
  constexpr size_t kIsoVolumeSetId = 190;
  constexpr size_t kIsoVolumeSetIdSize = 128;
  for (size_t at = 0; at + kSector <= image.size(); at += kSector) {
    const MutableBytes sector = Slice(MutableBytes(image), at, kSector);
    if (LoadAt<Le16>(sector).value() == kPrimaryVolumeDescriptor &&
        LoadAt<Le32>(sector, kTagLocation).value() == at / kSector) {
      FillBytes(sector);
    } else if (AsText(Slice(Bytes(sector), 1, kIsoIdentifier.size())) == kIsoIdentifier) {
      FillBytes(Slice(sector, kIsoVolumeSetId, kIsoVolumeSetIdSize));
    }
  }
  return image;
}

// Whether the host looks into the tree at once or only after the image, it sees the names of a set's empty files in
// the same places, and the image is the same: a host file that sorts between two object files, a set, an image, a
// second source that gives the next file contents, and a second image.
TEST_F(PreparedObjects, EmptyObjectFilesStandWhereTheyWouldHadTheyBeenMadeAtOnce) {
  struct Case {
    uint32_t format;
    uint32_t objects;
    const char* directory;
    const char* between;  // the first and the second object file
  };
  const Case cases[] = {{KO_FORMAT_DVD_VIDEO_RAW, KO_FILE_DVD_VTS_TITLE_VOB, "VIDEO_TS", "VTS_01_1.VOC"},
                        {KO_FORMAT_HDDVD_VIDEO_RAW, KO_FILE_HDDVD_VTS_TITLE_EVO, "HVDVD_TS", "HV001T01.EVP"}};
  const std::string host = dir.Write("host", "host");
  const koVolumeTimes times{.StructLength = sizeof(times), .CreationTime = {0, 0x01DA0000}};
  for (const Case& c : cases) {
    std::vector<std::string> listings[2][2];
    ByteVector images[2][2];
    for (const bool looksAtOnce : {false, true}) {
      koVolOptions options = OptionsFor(c.format);
      if (c.format == KO_FORMAT_HDDVD_VIDEO_RAW) options.For.HdDvd.HdDvdFlag3 = 1;  // a file for each source
      const Volume disc(options);
      ASSERT_OK(disc.SetAttribute(KO_ATTR_VOLUME_TIMES, &times));
      ASSERT_OK(disc.AddFile(host, c.directory, c.between));
      ASSERT_OK(disc.AddFileSet(1, {Objects(c.objects, "title", 2)}));
      for (int pass = 0; pass < 2; ++pass) {
        if (looksAtOnce) {
          EXPECT_FALSE(ListInOrder(disc, c.directory).empty());
        }
        ASSERT_OK(disc.WriteImage(image));
        images[looksAtOnce][pass] = WithoutVolumeSetTimes(ReadFileBytes(image));
        listings[looksAtOnce][pass] = ListInOrder(disc, c.directory);
        ASSERT_OK(disc.AddFileSet(1, {Objects(c.objects, "more", 1)}));
      }
    }
    for (int pass = 0; pass < 2; ++pass) {
      EXPECT_EQ(listings[false][pass], listings[true][pass]) << c.directory << " " << pass;
      EXPECT_TRUE(images[false][pass] == images[true][pass]) << c.directory << " " << pass;
    }
  }
}

}  // namespace
}  // namespace ko::test
