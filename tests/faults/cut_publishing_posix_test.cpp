// A further session on an overwritable disc, cut off while it is made current: by a kill before a write, by a write
// that only half reaches the disc, or by a cancel. Every file system of the disc, and a continuing volume, show the
// same session: the earlier one or the whole new one. A torn write may leave them apart until the next recording.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "base/sector.h"
#include "faults/system_faults.h"
#include "interop/disc_readers.h"
#include "support/message_log.h"
#include "support/recorder_file.h"
#include "support/run_tool.h"
#include "support/sessions.h"

namespace ko::test {
namespace {

// The pass that makes a session current takes a few writes at the end; these cover it with room to spare.
constexpr int64_t kLateWrites = 8;
constexpr const char* kLeftUndone = "The recording is complete, but the disk that holds the image became full";

struct Medium {
  const char* name;
  uint32_t type;
  uint32_t udfRevision = 0;  // the default
  uint32_t udfOptions = 0;
};

void PrintTo(const Medium& medium, std::ostream* out) { *out << medium.name; }

// Runs `record` in a child that ends by a signal or with 0 for a recorded session, 1 for any other result.
int RecordInChild(Recorder& disc, const std::function<ResultCode(Recorder&)>& record) {
  const pid_t child = fork();
  if (child == 0) _exit(disc.Reopen() == KO_OK && record(disc) == ResultCode::Ok ? 0 : 1);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

SourceTree Without(SourceTree tree, const std::string& path) {
  tree.entries.erase(path);
  return tree;
}

SourceTree Joined(SourceTree tree, const SourceTree& more) {
  for (const auto& [path, contents] : more.entries) tree.entries[path] = contents;
  return tree;
}

class CutPublishing : public testing::TestWithParam<Medium> {
 protected:
  void SetUp() override {
    for (int n = 0; n < 12; ++n) earlier_.AddFile(Format("old/file %d", n), size_t{1} + n * 5003 % 70'000);
    earlier_.AddFile("replaced.bin", 30'000).AddFile("deleted.bin", 20'000);
    for (int n = 0; n < 40; ++n)
      added_.AddFile(Format("new/folder %d/file %d", n % 5, n), size_t{1} + n * 7919 % 90'000);
    added_.AddFile("replaced.bin", 45'000);
    third_.AddFile("third/file", 10'000);
    later_ = Joined(Without(earlier_, "deleted.bin"), added_);
    earlier_.WriteTo(sources_ / "1");
    added_.WriteTo(sources_ / "2");
    third_.WriteTo(sources_ / "3");

    const Volume volume(DataOptions(kAllFileSystems));
    ASSERT_OK(volume.Mount(original_));
    AskForEndAnchor(volume, kAllFileSystems, GetParam().udfRevision, GetParam().udfOptions);
    ASSERT_OK(volume.AddContents(sources_ / "1"));
    ASSERT_OK(volume.Write(KO_CLOSE_SESSION));
    original_.Close();
  }

  // Adds, replaces and deletes; with `verified`, the recording is read back and compared.
  ResultCode RecordLater(const Recorder& disc, bool verified = false) const {
    const Volume volume(OptionsFor(KO_FORMAT_SESSION));
    KO_TRY(volume.Mount(disc));
    KO_TRY(volume.AddSession());
    AskForEndAnchor(volume, kAllFileSystems, GetParam().udfRevision, GetParam().udfOptions);
    KO_TRY(volume.Call(KoVolDeleteFile, "deleted.bin"));
    KO_TRY(volume.Call(KoVolDeleteFile, "replaced.bin"));
    KO_TRY(volume.AddContents(sources_ / "2"));
    return verified ? volume.WriteAndVerify(KO_CLOSE_SESSION) : volume.Write(KO_CLOSE_SESSION);
  }

  // A call that answers KO_ERR_CANCELLED leaves the earlier session; once the new one is current it answers KO_OK. A
  // read-back that is cancelled still ends, and says that the recording was not verified.
  void CancelAtEachStatusCall(bool verified) const {
    int calls = 0;
    int verifying = 0;
    {
      const std::unique_ptr<Recorder> disc = CopyOf(original_);
      ASSERT_EQ(disc->Reopen(), KO_OK);
      const ProgressLog progress([&](const koStatInfo& status) {
        ++calls;
        if (status.Kind == KO_STAT_KIND_VERIFYING) ++verifying;
        return false;
      });
      ASSERT_OK(RecordLater(*disc, verified));
    }
    ASSERT_GT(calls, 0);
    EXPECT_EQ(verifying > 0, verified);
    int stoppedVerifications = 0;
    for (int call = 1; call <= calls; ++call) {
      const std::unique_ptr<Recorder> disc = CopyOf(original_);
      ASSERT_EQ(disc->Reopen(), KO_OK);
      int seen = 0;
      bool duringVerification = false;
      ResultCode result = ResultCode::Ok;
      const MessageLog log;
      {
        const ProgressLog progress([&](const koStatInfo& status) {
          if (++seen != call) return false;
          duringVerification = status.Kind == KO_STAT_KIND_VERIFYING;
          return true;
        });
        result = RecordLater(*disc, verified);
      }
      EXPECT_TRUE(result == ResultCode::Ok || result == ResultCode::Cancelled) << testing::PrintToString(result);
      if (duringVerification) {
        EXPECT_OK(result);
      }
      // The last reports come once the read-back is over.
      if (log.Contains("The recording is complete, but it was not verified: the verification was cancelled")) {
        EXPECT_TRUE(duringVerification);
        ++stoppedVerifications;
      }
      disc->Close();
      ASSERT_NO_FATAL_FAILURE(
          ExpectOneView(*disc,
                        Format("cancelled at status call %d of %d%s, answering %u", call, calls,
                               duringVerification ? " (verifying)" : "", static_cast<unsigned>(result)),
                        true, result == ResultCode::Cancelled ? 0 : 1));
    }
    EXPECT_EQ(stoppedVerifications > 0, verified);
  }

  void FillDuringPublishing(bool holdsRoom) const {
    const int64_t publishing = WriteOfPrimaryDescriptor().first;
    const int64_t writes = WriteWatch::writes();
    ASSERT_GT(publishing, 0);
    for (int64_t write = publishing - 1; write < writes; ++write) {
      const std::unique_ptr<Recorder> disc = CopyOf(original_);
      ASSERT_EQ(disc->Reopen(), KO_OK);
      const MessageLog log;
      WriteWatch::Watch(disc->path());
      WriteWatch::FillFrom(write, holdsRoom);
      const ResultCode result = RecordLater(*disc);
      const bool refused = WriteWatch::refusedRoom();
      WriteWatch::Forget();
      if (result == ResultCode::Ok) {
        EXPECT_EQ(refused, log.Contains(kLeftUndone)) << log.text();
      } else {
        EXPECT_EQ(result, ResultCode::ImageDiskFull) << log.text();
        EXPECT_TRUE(log.Contains("\": the disk is full.")) << log.text();
      }
      disc->Close();
      const bool torn = !holdsRoom && write == publishing;
      ASSERT_NO_FATAL_FAILURE(ExpectOneView(
          *disc,
          Format("disk full from write %d of %d%s, answering %u", static_cast<int>(write), static_cast<int>(writes),
                 holdsRoom ? "" : " (no room held)", static_cast<unsigned>(result)),
          !torn, result == ResultCode::Ok ? 1 : 0));
    }
  }

  ResultCode RecordThird(const Recorder& disc) const {
    const Volume volume(OptionsFor(KO_FORMAT_SESSION));
    KO_TRY(volume.Mount(disc));
    KO_TRY(volume.AddSession());
    AskForEndAnchor(volume, kAllFileSystems, GetParam().udfRevision, GetParam().udfOptions);
    KO_TRY(volume.AddContents(sources_ / "3"));
    return volume.Write(KO_CLOSE_SESSION);
  }

  // The starts of the writes to the image file that the later session makes.
  std::vector<uint64_t> WritesOfLaterSession() const {
    const std::unique_ptr<Recorder> disc = CopyOf(original_);
    EXPECT_EQ(disc->Reopen(), KO_OK);
    WriteWatch::Watch(disc->path());
    EXPECT_OK(RecordLater(*disc));
    WriteWatch::Forget();
    return WriteWatch::writeStarts();
  }

  // The write of the later session that holds its primary volume descriptor (ECMA-119 8.4, at sector 16), and its
  // length in sectors.
  std::pair<int64_t, uint32_t> WriteOfPrimaryDescriptor() const {
    const RecorderFile file(original_.path());
    const uint64_t offset = file.tracks.at(0).fileOffset + 16 * kDataSectorSize;
    WritesOfLaterSession();
    const std::vector<uint64_t>& starts = WriteWatch::writeStarts();
    const std::vector<uint64_t>& ends = WriteWatch::writeEnds();
    for (auto write = static_cast<int64_t>(starts.size()) - 1; write >= 0; --write) {
      if (starts[write] <= offset && offset < ends[write]) {
        return {write, static_cast<uint32_t>((ends[write] - starts[write]) / kDataSectorSize)};
      }
    }
    ADD_FAILURE() << "no write holds sector 16";
    return {-1, 0};
  }

  // What a host that continues the disc finds in it, as paths and sizes.
  static std::map<std::string, uint64_t> Imported(const Recorder& disc) {
    std::map<std::string, uint64_t> found;
    const Volume volume = ContinueSession(disc);
    for (const auto& [path, entry] : volume.ListTree()) found[path] = entry.size();
    return found;
  }

  static std::map<std::string, uint64_t> Listed(const SourceTree& tree) {
    std::map<std::string, uint64_t> listed;
    for (const auto& [path, contents] : tree.entries) listed[path] = contents.size();
    return listed;
  }

  // The files and the folders, the root among them, as an integrity descriptor counts them (ECMA-167 3/10.10).
  static std::pair<size_t, size_t> Counted(const SourceTree& tree) {
    const auto folders = static_cast<size_t>(
        std::ranges::count_if(tree.entries, [](const auto& entry) { return entry.first.ends_with('/'); }));
    return {tree.entries.size() - folders, folders + 1};
  }

  // Which of the trees the file systems and the import show, when all of them show the same one. `counted` tells
  // whether udfinfo, where it takes the disc, finds the files and folders of the tree that UDF shows counted in the
  // integrity descriptor.
  static std::optional<size_t> ShownByAll(const Recorder& disc, const std::vector<SourceTree>& trees,
                                          std::string& views, bool& counted) {
    const TempDir temp;
    const std::string image = WriteLastSession(disc, kAllFileSystems, temp);
    std::optional<size_t> shown;
    std::optional<size_t> shownByUdf;
    bool agree = true;
    const auto see = [&](const char* view, const std::function<bool(const SourceTree&)>& holds) {
      std::optional<size_t> seen;
      for (size_t n = 0; n < trees.size() && !seen; ++n) {
        if (holds(trees[n])) seen = n;
      }
      views += Format("%s: %s; ", view, seen ? std::to_string(*seen).c_str() : "none");
      if (!shown && agree) shown = seen;
      agree = agree && seen && seen == shown;
      return seen;
    };
    shownByUdf = see("UDF", [&](const SourceTree& tree) { return bool(ImageHolds(image, KO_FS_UDF, tree)); });
    see("Joliet", [&](const SourceTree& tree) { return bool(ImageHolds(image, KO_FS_JOLIET, tree)); });
    see("ISO 9660", [&](const SourceTree& tree) { return bool(ImageHolds(image, KO_FS_ISO9660, tree)); });
    const std::map<std::string, uint64_t> imported = Imported(disc);
    see("import", [&](const SourceTree& tree) { return imported == Listed(tree); });
    // udftools follows the anchor to the integrity descriptor and the file set, and takes nothing less than whole.
    const ToolRun udfinfo = TryTool({"udfinfo", image});
    const bool sound = udfinfo.exitCode == 0;
    views += Format("udfinfo: %s", sound ? "whole" : "refuses; ");
    counted = true;
    if (sound) {
      const auto [files, folders] = shownByUdf ? Counted(trees[*shownByUdf]) : std::pair<size_t, size_t>{};
      const std::string counts = Format("numfiles=%zu\nnumdirs=%zu\n", files, folders);
      counted = !shownByUdf || udfinfo.Says(counts);
      views += counted ? ", counting them; " : ", counting others; ";
    }
    return agree && sound ? shown : std::nullopt;
  }

  // After the cut all views agree (only at once when `atOnce`), and after a third session as well.
  void ExpectOneView(Recorder& disc, const std::string& cut, bool atOnce, std::optional<size_t> expected = {}) const {
    SCOPED_TRACE(cut);
    ASSERT_EQ(disc.Reopen(), KO_OK);
    const std::vector<SourceTree> trees{earlier_, later_};
    std::string views;
    bool counted = false;
    const std::optional<size_t> shown = ShownByAll(disc, trees, views, counted);
    // Whenever UDF shows a session, its integrity descriptor counts that session.
    EXPECT_TRUE(counted) << views;
    if (atOnce) {
      EXPECT_TRUE(shown) << views;
    }
    if (expected && shown) {
      EXPECT_EQ(shown, expected) << views;
    }
    std::cout << "[ " << GetParam().name << " ] " << cut << ": " << views << "\n";

    ASSERT_OK(RecordThird(disc));
    std::string third;
    EXPECT_TRUE(ShownByAll(disc, {Joined(earlier_, third_), Joined(later_, third_)}, third, counted)) << third;
    EXPECT_TRUE(counted) << third;
    std::cout << "[ " << GetParam().name << " ] " << cut << ", then a third session: " << third << "\n";
  }

  const TempDir sources_;
  SourceTree earlier_;
  SourceTree added_;
  SourceTree third_;
  SourceTree later_;
  Recorder original_{GetParam().type, ReadableCapacity(GetParam().type)};
};

TEST_P(CutPublishing, ByAKillBeforeALateWriteShowsOneSession) {
  const int64_t writes = static_cast<int64_t>(WritesOfLaterSession().size());
  ASSERT_GT(writes, kLateWrites);
  for (int64_t write = writes - kLateWrites; write <= writes; ++write) {
    const std::unique_ptr<Recorder> disc = CopyOf(original_);
    const int outcome = RecordInChild(*disc, [&](Recorder& child) {
      WriteWatch::Watch(child.path(), write);
      return RecordLater(child);
    });
    EXPECT_EQ(outcome, write < writes ? 128 + SIGKILL : 0);
    ASSERT_NO_FATAL_FAILURE(
        ExpectOneView(*disc, Format("killed before write %d of %d", static_cast<int>(write), static_cast<int>(writes)),
                      true, write < writes ? std::nullopt : std::optional<size_t>(1)));
  }
}

TEST_P(CutPublishing, ByATornLateWriteShowsOneSessionAfterTheNextRecording) {
  const int64_t writes = static_cast<int64_t>(WritesOfLaterSession().size());
  ASSERT_GT(writes, kLateWrites);
  for (int64_t write = writes - kLateWrites; write < writes; ++write) {
    const std::unique_ptr<Recorder> disc = CopyOf(original_);
    const int outcome = RecordInChild(*disc, [&](Recorder& child) {
      WriteWatch::Watch(child.path());
      WriteWatch::TearWrite(write);
      return RecordLater(child);
    });
    EXPECT_EQ(outcome, 128 + SIGKILL);
    ASSERT_NO_FATAL_FAILURE(
        ExpectOneView(*disc, Format("write %d of %d torn", static_cast<int>(write), static_cast<int>(writes)), false));
  }
}

// However much of the write that makes the session current reaches the disc, the next recording leaves one view.
TEST_P(CutPublishing, ByAPublishingWriteTornAtAnySectorShowsOneSessionAfterTheNextRecording) {
  const auto [write, sectors] = WriteOfPrimaryDescriptor();
  ASSERT_GT(sectors, 1U);
  for (uint32_t reached = 1; reached < sectors; ++reached) {
    const std::unique_ptr<Recorder> disc = CopyOf(original_);
    const int outcome = RecordInChild(*disc, [&](Recorder& child) {
      WriteWatch::Watch(child.path());
      WriteWatch::TearWrite(write, int64_t{reached} * kDataSectorSize);
      return RecordLater(child);
    });
    EXPECT_EQ(outcome, 128 + SIGKILL);
    ASSERT_NO_FATAL_FAILURE(ExpectOneView(
        *disc, Format("write %d torn after %u of %u sectors", static_cast<int>(write), reached, sectors), false));
  }
}

// A disk that fills at any write of the pass that makes the session current, or just before it: a call that fails
// leaves the earlier session shown, and once the new one is current the call succeeds and says what it left undone.
TEST_P(CutPublishing, ByADiskThatFillsDuringThePublishingPassAnswersWhatTheDiscShows) { FillDuringPublishing(true); }

// Where the file system cannot give room beforehand, a disk that fills inside the write that makes the session current
// tears it as a kill does; at every other write the answer is the same.
TEST_P(CutPublishing, ByADiskThatFillsWithoutRoomHeldBeforehandAnswersWhatTheDiscShows) { FillDuringPublishing(false); }

TEST_P(CutPublishing, ByACancelAtAnyStatusCallAnswersWhatTheDiscShows) { CancelAtEachStatusCall(false); }

TEST_P(CutPublishing, ByACancelAtAnyStatusCallOfAVerifiedRecordingAnswersWhatTheDiscShows) {
  CancelAtEachStatusCall(true);
}

INSTANTIATE_TEST_SUITE_P(On, CutPublishing,
                         testing::Values(Medium{"DvdPlusRw", KO_MEDIUM_DVD_PLUS_RW},
                                         Medium{"DvdRam", KO_MEDIUM_DVD_RAM}, Medium{"BdRe", KO_MEDIUM_BD_RE},
                                         // With a metadata partition.
                                         Medium{"DvdPlusRwUdf250", KO_MEDIUM_DVD_PLUS_RW, KO_UDF_2_50},
                                         Medium{"DvdRamUdf250", KO_MEDIUM_DVD_RAM, KO_UDF_2_50},
                                         Medium{"BdReUdf250", KO_MEDIUM_BD_RE, KO_UDF_2_50},
                                         Medium{"BdReUdf250Mirrored", KO_MEDIUM_BD_RE, KO_UDF_2_50,
                                                KO_UDF_OPTION_METADATA_MIRROR},
                                         Medium{"BdReUdf260", KO_MEDIUM_BD_RE, KO_UDF_2_60}),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace ko::test
