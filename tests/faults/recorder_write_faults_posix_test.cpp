// Writes of the image recorder's file that fail while a track is recorded: at its first sector, in its middle, as it
// is closed, and as the session and the table of contents are. The recording fails with the file's result, and the
// disc, opened again, lists only sectors that hold what was recorded.
#include <cerrno>
#include <functional>

#include "base/sector.h"
#include "faults/system_faults.h"
#include "interop/disc_readers.h"
#include "support/host.h"
#include "support/message_log.h"
#include "support/recorder.h"
#include "support/recorder_file.h"
#include "support/sessions.h"

namespace ko::test {
namespace {

// Not a whole number of the recorder's pieces, of an ECC block or of a packet.
constexpr uint32_t kTrackSectors = 1410;
constexpr int kFillLevels = 7;
constexpr uint32_t kSectorsPerRead = 256;

struct Medium {
  const char* name;
  uint32_t type;
};

void PrintTo(const Medium& medium, std::ostream* out) { *out << medium.name; }

bool IsOverwritable(uint32_t type) { return IsOneOf(type, KO_MEDIUM_DVD_PLUS_RW, KO_MEDIUM_DVD_RAM, KO_MEDIUM_BD_RE); }

// The sector begins as it should and holds zeros from there on.
bool IsCutShort(Bytes stored, Bytes expected) {
  size_t same = 0;
  while (same < stored.size() && stored[same] == expected[same]) ++same;
  return std::all_of(stored.begin() + static_cast<ptrdiff_t>(same), stored.end(),
                     [](uint8_t byte) { return byte == 0; });
}

class RecorderWriteFault : public testing::TestWithParam<Medium> {
 protected:
  RecorderWriteFault() { source_ = sources_.Write("track.img", sectors_); }

  uint32_t type() const { return GetParam().type; }
  bool IsCd() const { return IsOneOf(type(), KO_MEDIUM_CD_R, KO_MEDIUM_CD_RW); }
  bool IsOverwritable() const { return test::IsOverwritable(type()); }

  // One data track of the source's sectors, and the session closed.
  ResultCode RecordTrack(const Recorder& disc) const {
    const Volume volume(OptionsFor(IsCd() ? KO_FORMAT_TRACKS_CD : KO_FORMAT_TRACKS));
    auto param = Sized<koTrackParam>();
    param.TrackMode = IsCd() ? KO_TRACK_MODE_MODE1 : KO_TRACK_MODE_BLOCK_2048;
    param.SectorSize = kDataSectorSize;
    param.TrackLength = param.Source.Data.SectorCount = kTrackSectors;
    KO_TRY(volume.Call(KoVolAddTrack, 0, Marked(source_).c_str(), &param));
    KO_TRY(volume.Mount(disc));
    return volume.Write(KO_CLOSE_SESSION);
  }

  // The writes of the image file that a recording makes, by where each ends.
  std::vector<uint64_t> WritesOfRecording() const {
    const Recorder disc(type(), kCapacity);
    WriteWatch::Watch(disc.path());
    EXPECT_OK(RecordTrack(disc));
    WriteWatch::Forget();
    return WriteWatch::writeEnds();
  }

  // Every sector that the disc lists as written holds the source's sector there, or zeros behind the source. Seen by
  // the library, through the exported functions and its reads, and by a reader of the file of our own. A disc that is
  // overwritten in place may also still hold the zeros of its formatting where the write failed, after the part of a
  // sector that reached the file before the disk was full.
  void ExpectTruthful(Recorder& disc) const {
    ASSERT_EQ(disc.Reopen(), KO_OK);
    auto info = Sized<koDiscInfo>();
    ASSERT_OK(Call(KoDevGetDiscInfo, disc.handle(), &info));
    const RecorderFile file(disc.path());
    ASSERT_EQ(file.tracks.size(), info.FirstTrack == 0 ? 0 : info.LastTrack - info.FirstTrack + 1);
    for (const RecorderFile::Track& track : file.tracks) {
      SCOPED_TRACE(testing::Message() << "track " << track.number);
      auto listed = Sized<koTrackInfo>();
      ASSERT_OK(Call(KoDevGetTrackInfo, disc.handle(), track.number, &listed));
      EXPECT_EQ(listed.StartBlock, track.start);
      if (track.complete) {
        EXPECT_GE(track.recorded, kTrackSectors);
      }
      const uint32_t count = track.recorded > track.firstWritten ? track.recorded - track.firstWritten : 0;
      const ByteVector stored = file.Read(track, track.firstWritten, count);
      for (uint32_t first = 0; first < count; first += kSectorsPerRead) {
        const uint32_t sectors = std::min(kSectorsPerRead, count - first);
        ASSERT_TRUE(
            EqualBytes(disc.ReadSectors(track.start + track.firstWritten + first, sectors),
                       Bytes(stored).subspan(size_t{first} * kDataSectorSize, size_t{sectors} * kDataSectorSize)));
      }
      for (uint32_t n = 0; n < count; ++n) {
        const uint32_t sector = track.firstWritten + n;
        const Bytes expected = sector < kTrackSectors
                                   ? Bytes(sectors_).subspan(size_t{sector} * kDataSectorSize, kDataSectorSize)
                                   : Bytes(zeros_);
        const Bytes held = Bytes(stored).subspan(size_t{n} * kDataSectorSize, kDataSectorSize);
        ASSERT_TRUE(EqualBytes(held, expected) || (IsOverwritable() && IsCutShort(held, expected)))
            << "sector " << sector;
      }
    }
  }

  // After the fault, a disc with room for the track takes it again, and holds it.
  void ExpectRecordable(Recorder& disc) const {
    ASSERT_EQ(disc.Reopen(), KO_OK);
    auto info = Sized<koDiscInfo>();
    ASSERT_OK(Call(KoDevGetDiscInfo, disc.handle(), &info));
    if (info.FreeBlocks < kTrackSectors && !IsOverwritable()) return;
    const MessageLog log;
    ASSERT_OK(RecordTrack(disc)) << log.text();
    ASSERT_NO_FATAL_FAILURE(ExpectTruthful(disc));
    const RecorderFile file(disc.path());
    ASSERT_FALSE(file.tracks.empty());
    EXPECT_TRUE(file.tracks.back().complete);
  }

  void RecordWithFault(const std::function<void()>& arm, ResultCode expected) const {
    Recorder disc(type(), kCapacity);
    const MessageLog log;
    WriteWatch::Watch(disc.path());
    arm();
    const ResultCode result = RecordTrack(disc);
    WriteWatch::Forget();
    EXPECT_EQ(result, expected) << log.text();
    EXPECT_TRUE(log.Contains("disc.img")) << log.text();
    ASSERT_NO_FATAL_FAILURE(ExpectTruthful(disc));
    ASSERT_NO_FATAL_FAILURE(ExpectRecordable(disc));
  }

  static constexpr uint32_t kCapacity = 16'384;
  const TempDir sources_;
  const ByteVector sectors_ = RandomBytes(size_t{kTrackSectors} * kDataSectorSize);
  const ByteVector zeros_ = ByteVector(kDataSectorSize);
  std::string source_;
};

TEST_P(RecorderWriteFault, OfAnyOneWriteFailsTheRecordingAndLeavesATruthfulDisc) {
  const InstantRetries instant;
  const int64_t writes = static_cast<int64_t>(WritesOfRecording().size());
  ASSERT_GT(writes, 5);
  for (int64_t write = 0; write < writes; ++write) {
    SCOPED_TRACE(testing::Message() << "write " << write << " of " << writes);
    ASSERT_NO_FATAL_FAILURE(RecordWithFault([&] { WriteWatch::FailWrite(write, EIO); }, ResultCode::ImageIo));
  }
}

TEST_P(RecorderWriteFault, OfAFullDiskFailsTheRecordingAndLeavesATruthfulDisc) {
  const InstantRetries instant;
  const std::vector<uint64_t> ends = WritesOfRecording();
  const uint64_t end = *std::max_element(ends.begin(), ends.end());
  for (int level = 1; level <= kFillLevels; ++level) {
    // Inside a sector, so that a write stops short.
    const uint64_t full = end * level / (kFillLevels + 1) + kDataSectorSize / 3;
    SCOPED_TRACE(testing::Message() << "full at " << full << " of " << end);
    ASSERT_NO_FATAL_FAILURE(RecordWithFault([&] { WriteWatch::FillAt(full); }, ResultCode::ImageDiskFull));
  }
}

INSTANTIATE_TEST_SUITE_P(On, RecorderWriteFault,
                         testing::Values(Medium{"CdR", KO_MEDIUM_CD_R}, Medium{"CdRw", KO_MEDIUM_CD_RW},
                                         Medium{"DvdR", KO_MEDIUM_DVD_R}, Medium{"DvdPlusR", KO_MEDIUM_DVD_PLUS_R},
                                         Medium{"DvdPlusRw", KO_MEDIUM_DVD_PLUS_RW},
                                         Medium{"DvdRam", KO_MEDIUM_DVD_RAM}, Medium{"BdR", KO_MEDIUM_BD_R},
                                         Medium{"BdRe", KO_MEDIUM_BD_RE}),
                         testing::PrintToStringParamName());

// A data volume whose recording fails at one write: the disc shows, to other people's readers, nothing or the files
// whole, and takes the volume again.
class DataVolumeWriteFault : public testing::TestWithParam<Medium> {
 protected:
  DataVolumeWriteFault() { tree_.WriteTo(sources_.path()); }

  uint32_t type() const { return GetParam().type; }

  ResultCode Record(const Recorder& disc) const {
    const Volume volume(DataOptions(kAllFileSystems));
    AskForEndAnchor(volume, kAllFileSystems);
    KO_TRY(volume.AddContents(sources_.path()));
    KO_TRY(volume.Mount(disc));
    return volume.Write(KO_CLOSE_SESSION);
  }

  int64_t WritesOfRecording() const {
    const Recorder disc(type(), ReadableCapacity(type()));
    WriteWatch::Watch(disc.path());
    EXPECT_OK(Record(disc));
    WriteWatch::Forget();
    return WriteWatch::writes();
  }

  const TempDir sources_;
  const SourceTree tree_ =
      SourceTree().AddFile("small.txt", 300).AddFile("folder/large.bin", 700'000).AddFile("folder/medium.bin", 90'000);
};

TEST_P(DataVolumeWriteFault, LeavesADiscThatShowsNothingOrTheFilesWholeAndTakesThemAgain) {
  const InstantRetries instant;
  const int64_t writes = WritesOfRecording();
  for (int64_t write = 0; write < writes; ++write) {
    SCOPED_TRACE(testing::Message() << "write " << write);
    Recorder disc(type(), ReadableCapacity(type()));
    WriteWatch::Watch(disc.path());
    WriteWatch::FailWrite(write, EIO);
    EXPECT_EQ(Record(disc), ResultCode::ImageIo);
    WriteWatch::Forget();

    ASSERT_EQ(disc.Reopen(), KO_OK);
    const RecorderFile file(disc.path());
    if (std::ranges::any_of(file.tracks, &RecorderFile::Track::complete) && !IsOverwritable(type())) {
      EXPECT_TRUE(DiscHolds(disc, kAllFileSystems, tree_));
    }
    // A disc that holds the files takes further sessions, as the tests of cut sessions show.
    auto info = Sized<koDiscInfo>();
    ASSERT_OK(Call(KoDevGetDiscInfo, disc.handle(), &info));
    if (info.LastTrack != 0 && !IsOverwritable(type())) continue;
    ASSERT_OK(Record(disc));
    EXPECT_TRUE(DiscHolds(disc, kAllFileSystems, tree_));
  }
}

INSTANTIATE_TEST_SUITE_P(On, DataVolumeWriteFault,
                         testing::Values(Medium{"CdR", KO_MEDIUM_CD_R}, Medium{"DvdPlusR", KO_MEDIUM_DVD_PLUS_R},
                                         Medium{"DvdPlusRw", KO_MEDIUM_DVD_PLUS_RW}, Medium{"BdR", KO_MEDIUM_BD_R}),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace ko::test
