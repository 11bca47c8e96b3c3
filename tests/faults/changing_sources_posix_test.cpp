// Sources that are rewritten in place, at the same size, while they are recorded: the write fails as for a source whose
// size changed, names the file, and puts no image in place. A source that changes outside its read is recorded whole as
// it then was.
#include <fcntl.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <functional>
#include <memory>

#include "base/sector.h"
#include "faults/system_faults.h"
#include "interop/disc_readers.h"
#include "support/host.h"
#include "support/message_log.h"
#include "support/recorder.h"
#include "support/simulated_drive.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"
#include "support/test_bus.h"

namespace ko::test {
namespace {

constexpr size_t kBigFile = 32 * kMiB;
constexpr char kRewritten[] = "was changed while it was being read";

// New bytes over the whole file, its size kept, as a program that saves in place writes them.
void RewriteInPlace(const std::string& path, size_t size) {
  const ByteVector bytes = RandomBytes(size, 7);
  const int file = open(path.c_str(), O_WRONLY);
  ASSERT_GE(file, 0);
  EXPECT_EQ(pwrite(file, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  close(file);
}

// Where the volume goes.
enum class Target { kImage, kCopiedImage, kVerifiedImage, kRecorder, kDrive };

// When the source is rewritten: at a status report, counting from 1, or at one of these.
constexpr int kFirstOfVerifying = 0;
constexpr int kFirstUnderway = -1;  // the first with a position past the start, for a drive that reports seldom

struct Rewrite {
  const char* what;
  Target target;
  int statusCall;
  ResultCode expected = ResultCode::FileRead;
  const char* named = kRewritten;  // in the messages
};

bool IsDue(int statusCall, const koStatInfo& status, int& calls) {
  switch (statusCall) {
    case kFirstOfVerifying: return status.Kind == KO_STAT_KIND_VERIFYING && calls++ == 0;
    case kFirstUnderway: return status.Position > 0 && calls++ == 0;
    default: return ++calls == statusCall;
  }
}

void PrintTo(const Rewrite& rewrite, std::ostream* out) { *out << rewrite.what; }

class RewrittenSource : public testing::TestWithParam<Rewrite> {
 protected:
  void SetUp() override { tree_.WriteTo(sources_.path()); }

  ResultCode Record(Target target, const std::function<bool(const koStatInfo&)>& listener) {
    const ProgressLog progress(listener);
    const Volume volume(DataOptions());
    if (target == Target::kVerifiedImage) {
      const koRecOptions options{.StructLength = sizeof(options), .VerifyMode = KO_VERIFY_COMPARE};
      KO_TRY(volume.Call(KoVolSetRecOptions, &options));
    }
    KO_TRY(volume.AddContents(sources_.path()));
    switch (target) {
      case Target::kImage:
      case Target::kVerifiedImage: return volume.WriteImage(image_);
      case Target::kCopiedImage: {
        const CopyingFileSystem copying;
        const ResultCode result = volume.WriteImage(image_);
        EXPECT_GT(CopyingFileSystem::copies(), 0);
        return result;
      }
      case Target::kRecorder: {
        KO_TRY(volume.Mount(recorder_));
        return volume.Write(KO_CLOSE_SESSION);
      }
      case Target::kDrive: {
        const OpenDrive device;
        KO_TRY(volume.Mount(device));
        return volume.Write(KO_CLOSE_SESSION);
      }
    }
    return ResultCode::Internal;
  }

  const TempDir sources_;
  const TempDir images_;
  const std::string image_ = images_ / "image.iso";
  const std::string big_ = sources_ / "folder/big.bin";
  const SourceTree tree_ = SourceTree().AddFile("a.txt", 3000).AddFile("folder/big.bin", kBigFile).AddFile("z", 7);
  const Recorder recorder_{KO_MEDIUM_DVD_PLUS_RW};
  SimulatedDrive drive_{DiscKind::DvdPlusRw};
  const TestBus bus_{{&drive_}};
};

TEST_P(RewrittenSource, FailsAsAChangedSourceAndPutsNoImageInPlace) {
  const Rewrite& rewrite = GetParam();
  int calls = 0;
  const auto atTheCall = [&](const koStatInfo& status) {
    if (IsDue(rewrite.statusCall, status, calls)) RewriteInPlace(big_, kBigFile);
    return false;
  };
  const MessageLog log;
  EXPECT_EQ(Record(rewrite.target, atTheCall), rewrite.expected);
  ASSERT_GE(calls, std::max(rewrite.statusCall, 1));
  if (rewrite.expected == ResultCode::FileRead) {
    EXPECT_TRUE(log.Contains(big_));
  }
  EXPECT_TRUE(log.Contains(rewrite.named));
  EXPECT_THAT(images_.List(), testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Recordings, RewrittenSource,
                         testing::Values(Rewrite{"image at the 4th report", Target::kImage, 4},
                                         Rewrite{"image at the 8th report", Target::kImage, 8},
                                         Rewrite{"image at the 16th report", Target::kImage, 16},
                                         Rewrite{"image by the system's copy", Target::kCopiedImage, 8},
                                         // The source no longer holds what was recorded.
                                         Rewrite{"image while it is verified", Target::kVerifiedImage,
                                                 kFirstOfVerifying, ResultCode::Verify,
                                                 "differs from what was recorded"},
                                         Rewrite{"image recorder", Target::kRecorder, 8},
                                         Rewrite{"simulated drive", Target::kDrive, kFirstUnderway}));

// A source rewritten before it is opened, or after its last byte was read, is recorded as it then was.
TEST_F(RewrittenSource, RecordsAWholeVersionOfASourceRewrittenOutsideItsRead) {
  int calls = 0;
  const std::string small = sources_ / "z";
  EXPECT_OK(Record(Target::kImage, [&](const koStatInfo&) {
    if (++calls == 1) WriteFileBytes(small, TextBytes("changed"));
    return false;
  }));
  SourceTree changed = tree_;
  changed.entries["z"] = ByteVector(TextBytes("changed").begin(), TextBytes("changed").end());
  EXPECT_TRUE(ImageHolds(image_, KO_FS_UDF, tree_) || ImageHolds(image_, KO_FS_UDF, changed));
}

// A track's file is read whole the same way.
TEST_F(RewrittenSource, AnAudioTrackRewrittenWhileItIsRecordedFails) {
  constexpr size_t kSongSectors = 12'000;
  const Recorder cd(KO_MEDIUM_CD_R);
  const std::string song = sources_.Write("song.raw", RandomBytes(kSongSectors * kRawSectorSize));
  const Volume volume(OptionsFor(KO_FORMAT_TRACKS_CD));
  auto param = Sized<koTrackParam>();
  param.TrackMode = KO_TRACK_MODE_AUDIO;
  param.TrackLength = param.Source.Audio.FrameCount = UINT32_MAX;
  ASSERT_OK(volume.Call(KoVolAddTrack, 0, song.c_str(), &param));
  ASSERT_OK(volume.Mount(cd));

  int calls = 0;
  const ProgressLog progress([&](const koStatInfo& status) {
    if (IsDue(4, status, calls)) RewriteInPlace(song, kSongSectors * kRawSectorSize);
    return false;
  });
  const MessageLog log;
  EXPECT_EQ(volume.Write(KO_CLOSE_SESSION), ResultCode::FileRead);
  ASSERT_GE(calls, 4);
  EXPECT_TRUE(log.Contains(song));
  EXPECT_TRUE(log.Contains(kRewritten));
}

// The threads that read small files ahead leave one that changed while they read it to its item, which reads it anew.
TEST_F(RewrittenSource, ASmallFileChangedWhileItIsReadAheadIsRecordedAsItThenIs) {
  const std::string small = sources_ / "a.txt";
  const ByteVector now = RandomBytes(tree_.entries.at("a.txt").size(), 11);
  SplitFirstRead(small, [&] { WriteFileBytes(small, now); });
  EXPECT_OK(Record(Target::kImage, {}));
  SourceTree changed = tree_;
  changed.entries["a.txt"] = now;
  EXPECT_TRUE(ImageHolds(image_, KO_FS_UDF, changed));
}

}  // namespace
}  // namespace ko::test
