// Discs made by other people's programs that a further session must not take at their word.
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/sector.h"
#include "filesys/iso/structures.h"
#include "support/recorder_file.h"
#include "support/run_tool.h"
#include "support/sessions.h"

namespace ko::test {
namespace {

constexpr uint32_t kFarSector = 900'000;
// Large enough that the far sector lies on the disc, and sparse on the host.
constexpr uint32_t kLargeDisc = 1'000'000;
constexpr uint32_t kPrimaryDescriptor = kIsoSystemAreaSectors;
constexpr uint32_t kJolietDescriptor = kPrimaryDescriptor + 1;  // where genisoimage puts it
constexpr size_t kFingerprintBytes = 4 * kMiB;

// What shows that the recorder's file was not written: its size, its time and its first bytes, which hold the table
// of contents and the session.
struct Fingerprint {
  explicit Fingerprint(const std::string& path) : head(ReadFileBytes(path, 0, kFingerprintBytes)) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0);
    size = status.st_size;
    modified = status.st_mtim.tv_sec * 1'000'000'000LL + status.st_mtim.tv_nsec;
  }
  bool operator==(const Fingerprint&) const = default;

  ByteVector head;
  off_t size;
  long long modified;
};

// Mounts the disc, expects AddSession to refuse it with `message`, and that nothing reached the disc.
void ExpectRefused(const Recorder& recorder, ResultCode result, const std::string& message) {
  const Fingerprint before(recorder.path());
  EXPECT_EQ(ExpectSessionRefused(recorder, result, message).Write(KO_CLOSE_SESSION), ResultCode::BadRequest);
  EXPECT_TRUE(Fingerprint(recorder.path()) == before);
}

void PointRootAt(ByteVector& image, uint32_t descriptor, uint32_t sector) {
  const MutableBytes block = MutableBytes(image).subspan(size_t{descriptor} * kDataSectorSize, kDataSectorSize);
  auto record = *LoadAt<IsoDescriptorRecord>(block);
  record.root.record.extent = sector;
  CopyBytes(block, AsBytes(record));
}

SourceTree ManyFiles() {
  SourceTree tree;
  for (int i = 0; i < 60; ++i) tree.AddFile("folder/file " + std::to_string(i), 20'000 + i);
  return tree;
}

// The session ends where the disc's track does, and its ISO 9660 and Joliet volumes where their descriptors say.
TEST(ForeignSession, WithAnExtentBeyondItsEndIsRefusedUntouched) {
  const TempDir temp;
  ManyFiles().WriteTo(temp / "tree");
  RunTool({"genisoimage", "-quiet", "-J", "-o", temp / "iso.iso", temp / "tree"});
  RunTool({"genisoimage", "-quiet", "-J", "-udf", "-o", temp / "udf.iso", temp / "tree"});
  const ByteVector iso = ReadFileBytes(temp / "iso.iso");
  const ByteVector udf = ReadFileBytes(temp / "udf.iso");
  const auto cutInHalf = [](const ByteVector& image) {
    return ByteVector(image.begin(), image.begin() + RoundDown(image.size() / 2, kDataSectorSize));
  };
  ByteVector farPrimary = iso;
  PointRootAt(farPrimary, kPrimaryDescriptor, kFarSector);
  ByteVector farJoliet = iso;
  PointRootAt(farJoliet, kJolietDescriptor, kFarSector);
  ByteVector farBesideUdf = udf;
  PointRootAt(farBesideUdf, kPrimaryDescriptor, kFarSector);

  constexpr const char* kIsoAddress = "Illegal address found in Directory Record in ISO volume";
  constexpr const char* kUdfAddress = "Illegal address found in a descriptor in UDF volume";
  const struct {
    const char* name;
    ByteVector image;
    uint32_t medium;
    uint32_t capacity;
    const char* message;
  } cases[] = {
      {"ISO 9660 root far away on a large rewritable disc", farPrimary, KO_MEDIUM_DVD_PLUS_RW, kLargeDisc, kIsoAddress},
      {"ISO 9660 root far away on a recordable disc", farPrimary, KO_MEDIUM_DVD_PLUS_R, KO_IMAGE_DEFAULT, kIsoAddress},
      {"Joliet root far away", farJoliet, KO_MEDIUM_DVD_PLUS_RW, kLargeDisc, kIsoAddress},
      // Here the trees are compared before they are imported.
      {"ISO 9660 root far away beside UDF", farBesideUdf, KO_MEDIUM_DVD_PLUS_RW, kLargeDisc, kIsoAddress},
      {"files behind the end of a cut ISO 9660 image", cutInHalf(iso), KO_MEDIUM_DVD_PLUS_R, KO_IMAGE_DEFAULT,
       kIsoAddress},
      {"files behind the end of a cut UDF image", cutInHalf(udf), KO_MEDIUM_DVD_PLUS_R, KO_IMAGE_DEFAULT, kUdfAddress},
      {"files behind the end of a cut UDF image on a CD", cutInHalf(udf), KO_MEDIUM_CD_R, KO_IMAGE_DEFAULT,
       kUdfAddress},
  };
  for (const auto& [name, image, medium, capacity, message] : cases) {
    SCOPED_TRACE(name);
    WriteFileBytes(temp / "first.iso", image);
    const Recorder recorder(medium, capacity);
    ASSERT_NO_FATAL_FAILURE(RecordImage(recorder, temp / "first.iso"));
    ExpectRefused(recorder, ResultCode::BadStructure, message);
  }
}

// The recorder's file ends in the middle of the files, as a copy that was cut off would; reading goes no further.
TEST(ForeignSession, WhoseImageFileIsCutShortIsRefusedUntouched) {
  const TempDir temp;
  ManyFiles().WriteTo(temp / "tree");
  RunTool({"genisoimage", "-quiet", "-J", "-o", temp / "first.iso", temp / "tree"});
  const uint64_t imageSize = ReadFileBytes(temp / "first.iso").size();
  for (const uint32_t medium : {KO_MEDIUM_DVD_PLUS_R, KO_MEDIUM_DVD_PLUS_RW, KO_MEDIUM_CD_R}) {
    SCOPED_TRACE(medium);
    Recorder recorder(medium, medium == KO_MEDIUM_DVD_PLUS_RW ? 8192 : KO_IMAGE_DEFAULT);
    ASSERT_NO_FATAL_FAILURE(RecordImage(recorder, temp / "first.iso"));
    recorder.Close();
    const RecorderFile::Track track = RecorderFile(recorder.path()).tracks.at(0);
    const uint64_t cut =
        track.fileOffset + RoundDown(imageSize / 2, kDataSectorSize) / kDataSectorSize * track.sectorSize;
    ASSERT_EQ(truncate(recorder.path().c_str(), static_cast<off_t>(cut)), 0);
    ASSERT_EQ(recorder.Reopen(), KO_OK);
    ExpectRefused(recorder, ResultCode::BadStructure, "Illegal address found in Directory Record in ISO volume");
  }
}

// As xorriso appends one, listed by a master boot record or by a GUID partition table.
TEST(ForeignSession, WithAPartitionBehindItsFileSystemsKeepsIt) {
  const TempDir temp;
  ManyFiles().WriteTo(temp / "tree");
  constexpr uint32_t kPartitionSectors = 512;
  const ByteVector partition = RandomBytes(kPartitionSectors * kDataSectorSize);
  WriteFileBytes(temp / "partition.img", partition);
  for (const std::vector<std::string>& table : {std::vector<std::string>{}, {"-appended_part_as_gpt"}}) {
    SCOPED_TRACE(table.empty() ? "master boot record" : "GUID partition table");
    std::vector<std::string> make = {"xorriso", "-as", "mkisofs", "-quiet", "-J", "-o", temp / "first.iso"};
    make.insert(make.end(), table.begin(), table.end());
    make.insert(make.end(), {"-append_partition", "2", "0x83", temp / "partition.img", temp / "tree"});
    RunTool(make);
    const ByteVector image = ReadFileBytes(temp / "first.iso");
    const auto at = std::search(image.begin(), image.end(), partition.begin(), partition.end());
    ASSERT_NE(at, image.end());
    const auto first = static_cast<uint32_t>((at - image.begin()) / kDataSectorSize);

    // Rewritten in place, the new session would take the partition's sectors.
    {
      const Recorder recorder(KO_MEDIUM_DVD_PLUS_RW, 8192);
      ASSERT_NO_FATAL_FAILURE(RecordImage(recorder, temp / "first.iso"));
      ExpectRefused(recorder, ResultCode::UnsupportedMedium,
                    Format("Session cannot be continued in place: the partition table in the disc's first sectors "
                           "lists partition 2 at sectors %u to %u, behind the file systems, which a further session "
                           "would overwrite",
                           first, first + kPartitionSectors - 1));
    }
    // A further track leaves it where it is.
    {
      const Recorder recorder(KO_MEDIUM_DVD_PLUS_R);
      ASSERT_NO_FATAL_FAILURE(RecordImage(recorder, temp / "first.iso"));
      {
        const TempDir sources;
        const Volume volume = ContinueSession(recorder);
        ASSERT_OK(AddTree(volume, SourceTree().AddFile("second/file", 100'000), sources));
        ASSERT_OK(volume.Write(KO_CLOSE_SESSION));
      }
      EXPECT_EQ(recorder.ReadSectors(first, kPartitionSectors), partition);
    }
  }
}

// Without Joliet or UDF, only the ISO 9660 tree tells where the relocated folders are.
TEST(ForeignSession, WithRelocatedFoldersAndNoOtherTreeKeepsThemRelocated) {
  const TempDir temp;
  SourceTree().AddFile("a/b/c/d/e/f/g/h/i/deep.txt", 100).WriteTo(temp / "deep");
  RunTool({"genisoimage", "-quiet", "-R", "-o", temp / "first.iso", temp / "deep"});
  const Recorder recorder(KO_MEDIUM_DVD_PLUS_R);
  ASSERT_NO_FATAL_FAILURE(RecordImage(recorder, temp / "first.iso"));
  const Volume volume = ContinueSession(recorder);
  const auto tree = volume.ListTree();
  EXPECT_EQ(tree.at("RR_MOVED/H/I/DEEP.TXT").size(), 100u);
  // Rock Ridge leaves an empty file in the folder's place, which ISO 9660 shows as it is.
  ASSERT_TRUE(tree.contains("A/B/C/D/E/F/G/H"));
  EXPECT_EQ(tree.at("A/B/C/D/E/F/G/H").size(), 0u);
}

}  // namespace
}  // namespace ko::test
