// Further sessions that are cut off: by a killed process, by a cancel, or by a full disk. Whatever the moment, the disc
// shows its earlier session alone or the new one whole, and takes another session.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "base/sector.h"
#include "faults/system_faults.h"
#include "interop/disc_readers.h"
#include "support/message_log.h"
#include "support/sessions.h"

namespace ko::test {
namespace {

// Records an earlier session on a disc image, cuts off the recording of a second one, then checks
// what the disc shows and whether it takes a third. The fixture records the first session once;
// the cuts are made on copies of it, while the failed commit is tried on that disc itself. An
// uncut trial run tells where the writes fall, and the kills and file size limits are placed by
// it. Those two run in child processes, since they would otherwise strike the test process, and
// the outcome of each child decides how strictly its disc is checked.
constexpr int kKills = 20;
constexpr int kFirstStatusCalls = 6;
constexpr int kFillLevels = 4;
constexpr int kAddedFiles = 100;

// How a child that records ends.
enum Outcome : int { kRecorded = 0, kFailed = 1, kCancelled = 2, kDiskFull = 3, kNotStarted = 4 };

// An exit status keeps only eight bits, so the library's results are mapped to small numbers that
// stay clear of 128 + a signal, which is 137 for SIGKILL.
Outcome OutcomeOf(ResultCode result) {
  switch (result) {
    case ResultCode::Ok: return kRecorded;
    case ResultCode::Cancelled: return kCancelled;
    case ResultCode::ImageDiskFull: return kDiskFull;
    default: return kFailed;
  }
}

struct Medium {
  const char* name;
  uint32_t type;
};

// GoogleTest finds this by its name and signature. The suite's test names are made from it, so a
// medium's name may hold only letters and digits.
void PrintTo(const Medium& medium, std::ostream* out) { *out << medium.name; }

// Small files and larger ones, so that a session takes a few dozen writes.
SourceTree FilesOfSession(int session, int count) {
  SourceTree tree;
  for (int n = 0; n < count; ++n) {
    // The remainder is taken before the one is added, so sizes run from 1 to 120,000 bytes and no
    // file is empty: file 0 has 1 byte, file 15 has 118,786 and file 16 has 6,705. The session
    // number in the path keeps the trees of different sessions from sharing a path.
    tree.AddFile(Format("session %d/folder %d/file %d", session, n % 7, n), size_t{1} + n * 7919 % 120'000);
  }
  return tree;
}

SourceTree Joined(SourceTree tree, const SourceTree& more) {
  tree.entries.insert(more.entries.begin(), more.entries.end());
  return tree;
}

// Runs `record` in a child for each recorder, a few at a time, and answers how each ended: an Outcome, or 128 + the
// signal.
std::vector<int> RecordInChildren(const std::vector<std::unique_ptr<Recorder>>& discs,
                                  const std::function<Outcome(Recorder&, size_t)>& record) {
  // The 20 killed recordings thus run as four batches of five, and each batch is waited for before
  // the next one starts.
  constexpr size_t kChildrenAtOnce = 5;
  std::vector<int> outcomes;
  for (size_t first = 0; first < discs.size(); first += kChildrenAtOnce) {
    std::vector<pid_t> children;
    for (size_t n = first; n < std::min(discs.size(), first + kChildrenAtOnce); ++n) {
      const pid_t child = fork();
      // The child opens the disc itself and leaves by _exit, so that it runs none of the
      // destructors that it shares with the parent, such as the one of the folder of sources. Only
      // the exit status comes back: an expectation that fails in a child does not fail the test.
      if (child == 0) _exit(discs[n]->Reopen() == KO_OK ? record(*discs[n], n) : kNotStarted);
      children.push_back(child);
    }
    for (const pid_t child : children) {
      int status = 0;
      // Children are waited for in the order of their start, not of their end, so that outcomes[n]
      // belongs to discs[n].
      waitpid(child, &status, 0);
      outcomes.push_back(WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status));
    }
  }
  return outcomes;
}

class CutSession : public testing::TestWithParam<Medium> {
 protected:
  void SetUp() override {
    earlier_.WriteTo(sources_ / "1");
    added_.WriteTo(sources_ / "2");
    third_.WriteTo(sources_ / "3");
    ASSERT_OK(RecordSession(original_, 1));
    // The disc is closed before it is copied, so each test that uses it or a copy has to call
    // Reopen first.
    original_.Close();
  }

  // Returns the result instead of asserting it, because most callers expect a cut and a child can
  // only pass on a code. The session number also names the folder of sources that SetUp wrote.
  ResultCode RecordSession(const Recorder& disc, int session) const {
    const Volume volume(session == 1 ? DataOptions(kAllFileSystems) : OptionsFor(KO_FORMAT_SESSION));
    KO_TRY(volume.Mount(disc));
    if (session != 1) KO_TRY(volume.AddSession());
    AskForEndAnchor(volume, kAllFileSystems);
    KO_TRY(volume.AddContents(sources_ / std::to_string(session)));
    return volume.Write(KO_CLOSE_SESSION);
  }

  std::vector<std::unique_ptr<Recorder>> Copies(int count) const {
    std::vector<std::unique_ptr<Recorder>> copies;
    for (int n = 0; n < count; ++n) copies.push_back(CopyOf(original_));
    return copies;
  }

  // The ends of the writes to the image file that the added session makes.
  std::vector<uint64_t> WritesOfAddedSession() const {
    // The trial runs on a copy, so the original still holds only its first session when the discs
    // to be cut are copied from it.
    const std::unique_ptr<Recorder> disc = CopyOf(original_);
    EXPECT_EQ(disc->Reopen(), KO_OK);
    WriteWatch::Watch(disc->path());
    EXPECT_OK(RecordSession(*disc, 2));
    WriteWatch::Forget();
    return WriteWatch::writeEnds();
  }

  // Mounting tells a host when the disc must be finalised first, and how.
  void MountOrFinalise(const Recorder& disc) const {
    const MessageLog log;
    const Volume volume(OptionsFor(KO_FORMAT_SESSION));
    if (!Failed(volume.Mount(disc))) return;
    EXPECT_TRUE(log.Contains("KoDevFinalise")) << log.text();
    ASSERT_OK(Call(KoDevFinalise, disc.handle(), KO_CLOSE_SESSION));
  }

  // Each file system shows one of the trees whole. A cut while the session is published may leave one showing the
  // new session and another the earlier one.
  void ExpectEachShowsOneOf(const Recorder& disc, const std::vector<SourceTree>& trees) const {
    const TempDir temp;
    const std::string image = WriteLastSession(disc, kAllFileSystems, temp);
    for (const uint32_t fileSystem : {KO_FS_UDF, KO_FS_JOLIET, KO_FS_ISO9660}) {
      // Starts as a failure, so that an empty list of trees cannot pass. If no tree matches, the
      // message is that of the last one tried.
      testing::AssertionResult shown = testing::AssertionFailure();
      for (const SourceTree& tree : trees) {
        shown = ImageHolds(image, fileSystem, tree);
        if (shown) break;
      }
      EXPECT_TRUE(shown) << "file system " << fileSystem << ": " << shown.message();
    }
  }

  // The disc shows the first session, or both whole, and takes a third one.
  void ExpectTruthfulAndContinuable(Recorder& disc, int outcome) const {
    SCOPED_TRACE(testing::Message() << "outcome " << outcome);
    ASSERT_EQ(disc.Reopen(), KO_OK);
    ASSERT_NO_FATAL_FAILURE(MountOrFinalise(disc));
    const SourceTree both = Joined(earlier_, added_);
    // A recording that reported success must show both sessions in all file systems. After any
    // other outcome each file system is judged by itself, so UDF may show both sessions while ISO
    // 9660 still shows the first.
    if (outcome == kRecorded) {
      EXPECT_TRUE(DiscHolds(disc, kAllFileSystems, both));
    } else {
      ExpectEachShowsOneOf(disc, {earlier_, both});
    }
    ASSERT_OK(RecordSession(disc, 3));
    // The third session may continue either state, so both unions are accepted.
    ExpectEachShowsOneOf(disc, {Joined(earlier_, third_), Joined(both, third_)});
  }

  const TempDir sources_;
  const SourceTree earlier_ = FilesOfSession(1, 8);
  const SourceTree added_ = FilesOfSession(2, kAddedFiles);
  const SourceTree third_ = FilesOfSession(3, 3);
  Recorder original_{GetParam().type, ReadableCapacity(GetParam().type)};
};

TEST_P(CutSession, SucceedsOnlyOnceOnTheDisk) {
  const MessageLog log;
  ASSERT_EQ(original_.Reopen(), KO_OK);
  WriteWatch::Watch(original_.path());
  // The writes themselves go through and only the commit fails, so a recording that ignored the
  // commit's result would wrongly report success here.
  WriteWatch::FailNextCommit();
  EXPECT_TRUE(Failed(RecordSession(original_, 2)));
  EXPECT_TRUE(log.Contains("disc.img"));

  ASSERT_NO_FATAL_FAILURE(MountOrFinalise(original_));
  WriteWatch::Watch(original_.path());
  ASSERT_OK(RecordSession(original_, 3));
  WriteWatch::Forget();
  // Without any writes seen, the next check would hold for nothing. Together they demand that a
  // successful recording has committed its last write.
  EXPECT_GT(WriteWatch::writes(), 0);
  EXPECT_FALSE(WriteWatch::uncommitted());
}

TEST_P(CutSession, ByAKillLeavesATruthfulDisc) {
  const int64_t writes = static_cast<int64_t>(WritesOfAddedSession().size());
  // With more writes than kills, the kill points are all different and lie between the first write
  // and the last. For 21 writes they are 1, 2 and so on to 20; for 42 they are 2, 4 and so on to
  // 40.
  ASSERT_GT(writes, kKills);
  const auto discs = Copies(kKills);
  const std::vector<int> outcomes = RecordInChildren(discs, [&](Recorder& disc, size_t n) {
    WriteWatch::Watch(disc.path(), writes * static_cast<int64_t>(n + 1) / (kKills + 1));
    return OutcomeOf(RecordSession(disc, 2));
  });
  for (size_t n = 0; n < discs.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(outcomes[n], 128 + SIGKILL);
    ASSERT_NO_FATAL_FAILURE(ExpectTruthfulAndContinuable(*discs[n], outcomes[n]));
  }
}

TEST_P(CutSession, ByACancelLeavesATruthfulDisc) {
  for (int call = 1; call <= kFirstStatusCalls; ++call) {
    SCOPED_TRACE(call);
    const std::unique_ptr<Recorder> disc = CopyOf(original_);
    ASSERT_EQ(disc->Reopen(), KO_OK);
    int calls = 0;
    ResultCode result = ResultCode::Ok;
    {
      // The callback asks for the cancel at exactly one status call. The block ends its life
      // before the disc is checked, so the third session is recorded without it.
      const ProgressLog progress([&](const koStatInfo&) { return ++calls == call; });
      result = RecordSession(*disc, 2);
    }
    // The session ended before it made that many status calls, so nothing was cancelled, and a
    // higher number would not be reached either.
    if (calls < call) break;
    EXPECT_EQ(result, ResultCode::Cancelled);
    ASSERT_NO_FATAL_FAILURE(ExpectTruthfulAndContinuable(*disc, OutcomeOf(result)));
  }
}

TEST_P(CutSession, ByAFullDiskLeavesATruthfulDisc) {
  const std::vector<uint64_t> ends = WritesOfAddedSession();
  const auto discs = Copies(kFillLevels);
  const std::vector<int> outcomes = RecordInChildren(discs, [&](Recorder& disc, size_t n) {
    const size_t writes = ends.size() * (n + 1) / (kFillLevels + 1);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // Writes need not go forward through the file, so the limit is the furthest end among the
    // first writes, not the end of the last of them. With 50 writes the four children take the
    // first 10, 20, 30 and 40.
    limit.rlim_cur = *std::max_element(ends.begin(), ends.begin() + static_cast<ptrdiff_t>(writes));
    // Passing the limit raises SIGXFSZ, which by default kills the process. Once it is ignored,
    // the write fails with an error that the library can report.
    signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &limit);
    return OutcomeOf(RecordSession(disc, 2));
  });
  for (size_t n = 0; n < discs.size(); ++n) {
    SCOPED_TRACE(n);
    // A recording may also succeed, namely when no later write reaches beyond the furthest end
    // already allowed.
    EXPECT_TRUE(outcomes[n] == kDiskFull || outcomes[n] == kRecorded) << outcomes[n];
    ASSERT_NO_FATAL_FAILURE(ExpectTruthfulAndContinuable(*discs[n], outcomes[n]));
  }
}

// A session that fits only into the room of the files it replaces is recorded there, as before.
TEST(FullRewritableDisc, TakesASessionInTheRoomOfTheFilesThatItDeletes) {
  const TempDir sources;
  const Recorder disc(KO_MEDIUM_DVD_PLUS_RW, ReadableCapacity(KO_MEDIUM_DVD_PLUS_RW));
  const SourceTree replaced = SourceTree().AddFile("old.bin", 5000 * kDataSectorSize);
  ASSERT_OK(RecordFirstSession(disc, DataOptions(kAllFileSystems), replaced));

  const SourceTree added = SourceTree().AddFile("new.bin", 5000 * kDataSectorSize);
  const Volume volume = ContinueSession(disc);
  AskForEndAnchor(volume, kAllFileSystems);
  // The old file is deleted from the volume before the new one of equal size is added, so its room
  // can count as free when the session is written.
  ASSERT_OK(volume.Call(KoVolDeleteFile, "old.bin"));
  ASSERT_OK(AddTree(volume, added, sources));
  ASSERT_OK(volume.Write(KO_CLOSE_SESSION));
  EXPECT_TRUE(DiscHolds(disc, kAllFileSystems, added));
}

INSTANTIATE_TEST_SUITE_P(On, CutSession,
                         testing::Values(Medium{"CdR", KO_MEDIUM_CD_R}, Medium{"DvdPlusR", KO_MEDIUM_DVD_PLUS_R},
                                         Medium{"DvdPlusRw", KO_MEDIUM_DVD_PLUS_RW}, Medium{"BdR", KO_MEDIUM_BD_R},
                                         Medium{"BdRe", KO_MEDIUM_BD_RE}),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace ko::test
