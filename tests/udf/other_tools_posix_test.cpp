// UDF as other people's programs read and write it.
#include <udfread/udfread.h>

#include "base/sector.h"
#include "filesys/iso/iso_file_set.h"
#include "filesys/iso/iso_volume.h"
#include "support/run_tool.h"
#include "udf_test_volume.h"

namespace ko::test {
namespace {

using enum UdfRevision;

// Unpacks the image with 7-Zip, whose reader is chosen by `format`, so a bridge volume can be read
// through either of its trees. A warning fails the test even when the files come out right.
SourceTree Extract(const UdfTestVolume& volume, const std::string& format) {
  const TempDir target;
  const ToolRun run = RunTool({"7zz", "x", "-t" + format, "-o" + target.path(), volume.imagePath()});
  EXPECT_FALSE(run.Says("WARNING")) << run.out;
  return SourceTree::ReadFrom(target.path());
}

void ExpectUdfinfoSays(const UdfTestVolume& volume, const std::vector<std::string>& lines) {
  const ToolRun run = RunTool({"udfinfo", volume.imagePath()});
  EXPECT_EQ(run.err, "");
  // The line breaks on both sides make the match cover a whole line: "numfiles=3" is not found in
  // "numfiles=30". The first line of the output has no break before it and could not be matched.
  for (const std::string& line : lines) EXPECT_TRUE(run.Says("\n" + line + "\n")) << line << " is not in\n" << run.out;
}

TEST(UdfReaders, GetTheTreeBackFromEveryRevision) {
  using enum UdfVolumeOptions;
  const SourceTree tree = MakeVariedTree();
  for (const UdfRevision revision : kRevisions) {
    for (const UdfVolumeOptions options : {None, MetadataMirror, MetadataMirror | EndAnchors}) {
      // The revision holds its number in hexadecimal digits: 0x0250 becomes "2.50".
      const std::string number = Format("%x.%02x", Raw(revision) >> 8, Raw(revision) & 0xFF);
      SCOPED_TRACE(number + " with options " + std::to_string(Raw(options)));
      UdfTestVolume volume(revision, options);
      ASSERT_OK(volume.fileSet().SetVolumeId(u"Архив"));
      volume.AddTree(tree);
      ASSERT_OK(volume.WriteImage());

      EXPECT_TRUE(tree.Matches(Extract(volume, "udf")));
      // The counts belong to the tree of MakeVariedTree() and change with it.
      ExpectUdfinfoSays(volume, {"label=Архив", "udfwriterev=" + number, "numfiles=157", "numdirs=13",
                                 "integrity=closed", "accesstype=readonly"});
    }
  }
}

TEST(UdfReaders, AgreeOnAnOverwritableVolume) {
  const SourceTree tree = MakeVariedTree();
  for (const UdfRevision revision : {V150, V250}) {
    UdfTestVolume volume(revision, UdfVolumeOptions::Overwritable | UdfVolumeOptions::MetadataMirror);
    volume.AddTree(tree);
    // 7-Zip looks for the last anchor only within about 2 MiB behind the files.
    ASSERT_OK(volume.WriteImage({KO_MEDIUM_BD_RE, 1280}));
    EXPECT_TRUE(tree.Matches(Extract(volume, "udf")));
    // The volume must fill the medium as given, so the number of blocks is that of the
    // WriteImage() call.
    ExpectUdfinfoSays(volume, {"accesstype=overwritable", "blocks=1280"});
  }
}

TEST(UdfReaders, ReadAFileAbove4GiBAcrossItsExtents) {
  // The length of an extent has 30 bits, so the longest one of whole sectors is 2,048 bytes short
  // of 1 GiB.
  constexpr uint64_t kExtent = (1 << 30) - kDataSectorSize;
  // Four full extents stay 8,192 bytes below 4 GiB; the fifth, of 1,000,000 bytes, lifts the size
  // above it.
  constexpr uint64_t kSize = 4 * kExtent + 1'000'000;
  for (const UdfRevision revision : {V102, V250}) {
    UdfTestVolume volume(revision);
    SparseData& data = volume.AddSparseFile(volume.root(), u"big", kSize).data;
    // Each piece begins one sector before the end of an extent and ends one sector behind it. The
    // index as seed makes the pieces differ, so extents in the wrong order are noticed.
    for (uint64_t i = 1; i <= 4; ++i) data.pieces[i * kExtent - kDataSectorSize] = RandomBytes(2 * kDataSectorSize, i);
    // The last, incomplete sector: 576 bytes, since the extents before it are whole sectors and
    // 1,000,000 leaves that remainder.
    data.pieces[kSize - kSize % kDataSectorSize] = RandomBytes(kSize % kDataSectorSize);
    ASSERT_OK(volume.WriteImage({KO_MEDIUM_BD_R}));

    const std::unique_ptr<udfread, decltype(&udfread_close)> reader(udfread_init(), udfread_close);
    ASSERT_GE(udfread_open(reader.get(), volume.imagePath().c_str()), 0);
    // Declared after the reader, the file is closed before it.
    const std::unique_ptr<UDFFILE, decltype(&udfread_file_close)> file(udfread_file_open(reader.get(), "/big"),
                                                                       udfread_file_close);
    ASSERT_EQ(udfread_file_size(file.get()), int64_t{kSize});
    // The pieces alone are compared, as reading more than 4 GiB would take long.
    for (const auto& [offset, expected] : data.pieces) {
      ByteVector actual(expected.size());
      udfread_file_seek(file.get(), static_cast<int64_t>(offset), UDF_SEEK_SET);
      EXPECT_EQ(udfread_file_read(file.get(), actual.data(), actual.size()), std::ssize(actual));
      EXPECT_EQ(actual, expected) << "at " << offset;
    }
  }
}

TEST(UdfReaders, FindTheSameDataThroughBothTreesOfABridgeVolume) {
  SourceTree tree;
  // Names in capitals with short extensions suit ISO 9660 as they are, so one source tree can be
  // compared with both file systems.
  tree.AddFile("EMPTY.TXT", 0).AddFile("FIRST.BIN", 5000).AddFile("SECOND.BIN", 2048);
  for (const UdfRevision revision : {V102, V250}) {
    UdfTestVolume volume(revision);
    IsoVolume iso;
    // The ISO volume shares the zone of the UDF volume. It has to live until WriteImage() is done,
    // since its structures are recorded there too.
    ASSERT_OK(iso.Create(volume.zone(), volume.temp.Host()));
    volume.AddTree(tree);
    for (const DirEntry& udfEntry : volume.root().children()) {
      // The ISO entry takes the data item of the UDF entry, so the contents lie in the image once
      // and both trees point to them.
      auto entry = std::make_unique<IsoItemEntry>(*iso.primary(), udfEntry.dataItem(), IsoFileType::Data);
      EntryName name;
      ASSERT_OK(udfEntry.GetName(name));
      ASSERT_OK(entry->SetObjectName(name.view()));
      ASSERT_OK(iso.primary()->root().AddEntry(std::move(entry)));
    }
    ASSERT_OK(volume.WriteImage());

    EXPECT_TRUE(tree.Matches(Extract(volume, "udf")));
    EXPECT_TRUE(tree.Matches(Extract(volume, "iso")));
    ExpectUdfinfoSays(volume, {"numfiles=3"});
  }
}

TEST(UdfWriters, AnImageOfGenisoimageIsImported) {
  SourceTree tree;
  tree.AddFile("empty", 0).AddFile("a/b/файл.txt", 5000).AddDirectory("void");
  // The sizes run from 0 to 149, which gives many short files and one more empty one, and a
  // directory of several blocks.
  for (int i = 0; i < 150; ++i) tree.AddFile("many/entry number " + std::to_string(i), i);
  UdfTestVolume volume;
  tree.WriteTo(volume.temp.MakeDirectory("source"));
  RunTool({"genisoimage", "-udf", "-input-charset", "utf-8", "-V", "THEIRS", "-o", volume.imagePath(),
           volume.temp / "source"});
  // The tool wrote to the path alone; the import works on the image in memory, which is loaded
  // here.
  volume.LoadImage();

  ASSERT_OK(volume.Import());
  EXPECT_TRUE(tree.Matches(volume.imported));
  // The import leaves the settings of the volume as they were; the label arrives with the
  // adoption.
  ASSERT_OK(volume.fileSet().AdoptDescriptor(*volume.importer));
  EXPECT_EQ(volume.fileSet().GetVolumeId(), u"THEIRS");
}

TEST(UdfWriters, AnImageOfMkudffsIsImported) {
  UdfTestVolume volume;
  // The size of the file decides that of the volume: mkudffs formats the 2,000 blocks it finds.
  ResizeFile(volume.imagePath(), 2000 * kDataSectorSize);
  RunTool({"mkudffs", "-b", "2048", "-m", "hd", "-r", "2.01", "--ad=short", "-l", "Theirs", volume.imagePath()});
  volume.LoadImage();

  ASSERT_OK(volume.Import());
  ASSERT_OK(volume.fileSet().AdoptDescriptor(*volume.importer));
  EXPECT_EQ(volume.fileSet().GetVolumeId(), u"Theirs");
  // The revision follows from "-r 2.01" and the overwritable partition from the hard disk chosen
  // with "-m hd".
  EXPECT_EQ(volume.udf.revision(), V201);
  EXPECT_EQ(volume.udf.options(), UdfVolumeOptions::Overwritable);
}

}  // namespace
}  // namespace ko::test
