// Discs that a cut left behind, as the guest's kernel reads them. They are made on this side before the guest boots,
// where the kills are quick, and go into its data folder with a list of what each must show. In the guest, isofs
// mounts each through its ISO 9660 tree and through Joliet, and udf mounts it, all at the start of the disc's last
// session; every view must show the same tree, and one that the disc may show.
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "base/sector.h"
#include "device/session_layout.h"
#include "faults/system_faults.h"
#include "interop/disc_readers.h"
#include "kernel/guest.h"
#include "support/message_log.h"
#include "support/recorder_file.h"
#include "support/run_tool.h"
#include "support/sessions.h"

namespace ko::test {
namespace {

// One line for each disc: its name, the sector at which its last session starts, the trees that it may show (one
// name or several joined by "|"), the size of its image and the pieces of the image that hold data, as
// "offset:length,...". The data file of that name holds those pieces one after the other.
constexpr const char* kList = "cuts.txt";

// The pass that makes a session current takes the last few writes; these cover it with room to spare.
constexpr int64_t kLateWrites = 8;

// ---- The trees, the same on both sides. Their names are ones that ISO 9660 keeps (isofs shows them in lower case),
// so that every view can be compared with the same tree.

SourceTree Joined(SourceTree tree, const SourceTree& more) {
  for (const auto& [path, contents] : more.entries) tree.entries[path] = contents;
  return tree;
}

SourceTree EarlierSession() {
  SourceTree tree;
  for (int n = 0; n < 12; ++n) tree.AddFile(Format("old/file_%02d.bin", n), size_t{1} + n * 5003 % 7000);
  return tree.AddFile("replaced.bin", 30'000).AddFile("deleted.bin", 20'000);
}

// Adds files, replaces one and deletes another.
SourceTree AddedFiles() {
  SourceTree tree;
  for (int n = 0; n < 40; ++n) tree.AddFile(Format("new/dir_%d/file_%02d.bin", n % 5, n), size_t{1} + n * 7919 % 9000);
  return tree.AddFile("replaced.bin", 45'000);
}

SourceTree LaterSession() {
  SourceTree tree = Joined(EarlierSession(), AddedFiles());
  tree.entries.erase("deleted.bin");
  return tree;
}

SourceTree ThirdFiles() { return SourceTree().AddFile("third/file.txt", 10'000); }

SourceTree DataVolumeFiles() { return SourceTree().AddFile("a.txt", 5000).AddFile("folder/b.bin", 70'000); }

constexpr uint32_t kStreamSectors = 3 * kDvdEccBlock;

ByteVector Stream() { return RandomBytes(size_t{kStreamSectors} * kDataSectorSize, 29); }

// "earlier", "later", either with "+third"; "volume", or "volume+N" with the first N sectors of the stream recovered.
SourceTree TreeNamed(const std::string& name) {
  const size_t plus = name.find('+');
  const std::string base = name.substr(0, plus);
  const std::string more = plus == std::string::npos ? "" : name.substr(plus + 1);
  if (base == "volume") {
    SourceTree tree = DataVolumeFiles();
    if (more.empty()) return tree;
    const ByteVector stream = Stream();
    return tree.AddFile("stream.bin", ByteVector(stream.begin(), stream.begin() + std::stol(more) * kDataSectorSize));
  }
  EXPECT_TRUE(base == "earlier" || base == "later") << name;
  const SourceTree session = base == "earlier" ? EarlierSession() : LaterSession();
  return more == "third" ? Joined(session, ThirdFiles()) : session;
}

// ---- This side: the cuts

// Puts the disc as plain sectors into the guest's data folder, and lists it.
void Keep(const Recorder& disc, const std::string& name, const std::string& shows) {
  const TempDir temp;
  const RecorderFile file(disc.path());
  const std::string flat = temp / "flat.iso";
  file.WriteFlatImage(flat);
  // Of the last session with a complete track.
  uint32_t start = 0;
  for (const RecorderFile::Track& track : file.tracks) {
    if (track.complete) start = std::ranges::find(file.tracks, track.session, &RecorderFile::Track::session)->start;
  }
  // Only the sectors that hold data go over.
  const ByteVector image = ReadFileBytes(flat);
  const ByteVector zeros(kDataSectorSize);
  const auto blank = [&](size_t offset) { return std::memcmp(&image[offset], zeros.data(), kDataSectorSize) == 0; };
  std::ofstream data(GuestData(name), std::ios::binary);
  std::string pieces;
  for (size_t offset = 0; offset < image.size(); offset += kDataSectorSize) {
    if (blank(offset)) continue;
    size_t end = offset;
    while (end < image.size() && !blank(end)) end += kDataSectorSize;
    data.write(reinterpret_cast<const char*>(&image[offset]), static_cast<std::streamsize>(end - offset));
    pieces += Format("%s%zu:%zu", pieces.empty() ? "" : ",", offset, end - offset);
    offset = end;
  }
  std::ofstream(GuestData(kList), std::ios::app)
      << name << ' ' << start << ' ' << shows << ' ' << image.size() << ' ' << (pieces.empty() ? "-" : pieces) << '\n';
}

struct Medium {
  const char* name;
  uint32_t type;
  uint32_t udfRevision = 0;  // the default
  uint32_t udfOptions = 0;
};

// A further session on an overwritable disc, cut while it is made current.
class Publishing {
 public:
  explicit Publishing(const Medium& medium) : medium_(medium) {
    EarlierSession().WriteTo(sources_ / "1");
    AddedFiles().WriteTo(sources_ / "2");
    ThirdFiles().WriteTo(sources_ / "3");
  }

  // With its first session.
  std::unique_ptr<Recorder> Disc() const {
    auto disc = std::make_unique<Recorder>(medium_.type, ReadableCapacity(medium_.type));
    const Volume volume(DataOptions(kAllFileSystems));
    EXPECT_OK(volume.Mount(*disc));
    AskForEndAnchor(volume, kAllFileSystems, medium_.udfRevision, medium_.udfOptions);
    EXPECT_OK(volume.AddContents(sources_ / "1"));
    EXPECT_OK(volume.Write(KO_CLOSE_SESSION));
    return disc;
  }

  // The second session adds, replaces and deletes; the third adds.
  ResultCode Record(const Recorder& disc, int session) const {
    const Volume volume(OptionsFor(KO_FORMAT_SESSION));
    KO_TRY(volume.Mount(disc));
    KO_TRY(volume.AddSession());
    AskForEndAnchor(volume, kAllFileSystems, medium_.udfRevision, medium_.udfOptions);
    if (session == 2) {
      KO_TRY(volume.Call(KoVolDeleteFile, "deleted.bin"));
      KO_TRY(volume.Call(KoVolDeleteFile, "replaced.bin"));
    }
    KO_TRY(volume.AddContents(sources_ / std::to_string(session)));
    return volume.Write(KO_CLOSE_SESSION);
  }

  std::string Name(const char* cut, int64_t at, int64_t of) const {
    return Format("%s-%s-%lld-of-%lld", medium_.name, cut, static_cast<long long>(at), static_cast<long long>(of));
  }

 private:
  const Medium medium_;
  const TempDir sources_;
};

TEST(BeforeBoot, CutsFurtherSessionsOnOverwritableDiscsWhileTheyArePublished) {
  for (const Medium& medium :
       {Medium{"dvd+rw", KO_MEDIUM_DVD_PLUS_RW}, Medium{"dvd-ram", KO_MEDIUM_DVD_RAM}, Medium{"bd-re", KO_MEDIUM_BD_RE},
        Medium{"dvd+rw-udf250", KO_MEDIUM_DVD_PLUS_RW, KO_UDF_2_50},
        Medium{"bd-re-udf250-mirrored", KO_MEDIUM_BD_RE, KO_UDF_2_50, KO_UDF_OPTION_METADATA_MIRROR}}) {
    SCOPED_TRACE(medium.name);
    const Publishing publishing(medium);
    int64_t writes = 0;
    int calls = 0;
    {
      const std::unique_ptr<Recorder> disc = publishing.Disc();
      WriteWatch::Watch(disc->path());
      const ProgressLog progress([&](const koStatInfo&) { return ++calls, false; });
      ASSERT_OK(publishing.Record(*disc, 2));
      WriteWatch::Forget();
      writes = WriteWatch::writes();
    }
    ASSERT_GT(writes, kLateWrites);

    // Killed before a write: at once one session or the other.
    for (int64_t write = writes - kLateWrites; write < writes; ++write) {
      const std::unique_ptr<Recorder> disc = publishing.Disc();
      EXPECT_EXIT(
          {
            WriteWatch::Watch(disc->path(), write);
            Ignore(publishing.Record(*disc, 2));
            _exit(0);
          },
          testing::KilledBySignal(SIGKILL), "");
      ASSERT_EQ(disc->Reopen(), KO_OK);
      Keep(*disc, publishing.Name("killed-before-write", write, writes), "earlier|later");
    }

    // Torn half-way: one session or the other, at the latest once the next session is recorded.
    for (int64_t write = writes - kLateWrites; write < writes; ++write) {
      const std::unique_ptr<Recorder> disc = publishing.Disc();
      EXPECT_EXIT(
          {
            WriteWatch::Watch(disc->path());
            WriteWatch::TearWrite(write);
            Ignore(publishing.Record(*disc, 2));
            _exit(0);
          },
          testing::KilledBySignal(SIGKILL), "");
      ASSERT_EQ(disc->Reopen(), KO_OK);
      ASSERT_OK(publishing.Record(*disc, 3));
      Keep(*disc, publishing.Name("torn-write", write, writes) + "-then-a-third-session", "earlier+third|later+third");
    }

    // Cancelled at any status call: a call that answers KO_ERR_CANCELLED leaves the earlier session, one that answers
    // KO_OK the new one.
    for (int call = 1; call <= calls; ++call) {
      const std::unique_ptr<Recorder> disc = publishing.Disc();
      int seen = 0;
      ResultCode result = ResultCode::Ok;
      {
        const ProgressLog progress([&](const koStatInfo&) { return ++seen == call; });
        result = publishing.Record(*disc, 2);
      }
      ASSERT_TRUE(result == ResultCode::Ok || result == ResultCode::Cancelled) << testing::PrintToString(result);
      ASSERT_EQ(disc->Reopen(), KO_OK);
      Keep(*disc,
           publishing.Name("cancelled-at-status-call", call, calls) +
               Format("-answering-%u", static_cast<unsigned>(result)),
           result == ResultCode::Cancelled ? "earlier" : "later");
    }
  }
}

// A direct recording on a blank write-once disc, killed at each of its first writes. Mounting a data volume either
// works or names the way out, which is taken; what can be recovered of the stream is, and the volume is recorded.
TEST(BeforeBoot, CutsDirectRecordingsOnWriteOnceDiscs) {
  const TempDir sources;
  DataVolumeFiles().WriteTo(sources.path());
  const ByteVector stream = Stream();
  for (const Medium& medium : {Medium{"cd-r", KO_MEDIUM_CD_R}, Medium{"dvd-r", KO_MEDIUM_DVD_R}}) {
    SCOPED_TRACE(medium.name);
    // Killed before the image file's write number `kill`, or at the end when none is due.
    const auto recordAndDie = [&](const Recorder& disc, int64_t kill) {
      const Volume volume(DataOptions(kAllFileSystems));
      if (Failed(volume.AddContents(sources.path())) || Failed(volume.Mount(disc))) _exit(1);
      WriteWatch::Watch(disc.path(), kill);
      const koDirectRecParam param = DataFileParam();
      KoResult result = KO_OK;
      KoRecHandle* const recording = KoVolDirectRecBegin(nullptr, &result, volume.handle(), &param);
      if (!recording || Failed(WriteInPieces(recording, stream, kDvdEccBlock))) _exit(1);
      raise(SIGKILL);
    };
    int64_t writes = 0;
    {
      const Recorder disc(medium.type);
      const Volume volume(DataOptions(kAllFileSystems));
      ASSERT_OK(volume.Mount(disc));
      WriteWatch::Watch(disc.path());
      const koDirectRecParam param = DataFileParam();
      ASSERT_OK(WriteInPieces(volume.Get(KoVolDirectRecBegin, &param), stream, kDvdEccBlock));
      WriteWatch::Forget();
      writes = WriteWatch::writes();
    }
    ASSERT_GT(writes, 0);

    for (int64_t kill = 0; kill <= writes; ++kill) {
      SCOPED_TRACE(kill);
      Recorder disc(medium.type);
      EXPECT_EXIT(recordAndDie(disc, kill), testing::KilledBySignal(SIGKILL), "");
      ASSERT_EQ(disc.Reopen(), KO_OK);
      const MessageLog log;
      const Volume volume(DataOptions(kAllFileSystems));
      if (Failed(volume.Mount(disc))) {
        ASSERT_TRUE(log.Contains("KoDevFinalise with KO_CLOSE_SESSION")) << log.text();
        ASSERT_OK(Call(KoDevFinalise, disc.handle(), KO_CLOSE_SESSION)) << log.text();
        ASSERT_OK(volume.Mount(disc)) << log.text();
      }
      std::string shows = "volume";
      auto found = Sized<koDirectRecInfo>();
      if (volume.Call(KoVolTitleDirectRecRetrieveFileSection, 1, &found) == ResultCode::Ok) {
        ASSERT_OK(volume.Call(KoVolDirectRecRecoverFile, kStreamSectors)) << log.text();
        ASSERT_OK(AddRecordedFile(volume, "stream.bin")) << log.text();
        shows += "+" + std::to_string(RetrieveSection(volume).RecordedSectors);
      }
      ASSERT_OK(volume.AddContents(sources.path()));
      ASSERT_OK(volume.Write(KO_CLOSE_SESSION)) << log.text();
      Keep(disc,
           Format("%s-direct-recording-killed-before-write-%lld-of-%lld", medium.name, static_cast<long long>(kill),
                  static_cast<long long>(writes)),
           shows);
    }
  }
}

// A further session on a write-once disc, killed before each of its writes. Mounting either works or says what
// finalising does with the open session, and once finalised the disc shows what it said.
TEST(BeforeBoot, CutsFurtherSessionsOnWriteOnceDiscs) {
  const TempDir sources;
  EarlierSession().WriteTo(sources / "1");
  AddedFiles().WriteTo(sources / "2");
  const auto record = [&](const Recorder& disc, int session) -> ResultCode {
    const Volume volume(session == 1 ? DataOptions(kAllFileSystems) : OptionsFor(KO_FORMAT_SESSION));
    KO_TRY(volume.Mount(disc));
    if (session == 2) {
      KO_TRY(volume.AddSession());
      KO_TRY(volume.Call(KoVolDeleteFile, "deleted.bin"));
      KO_TRY(volume.Call(KoVolDeleteFile, "replaced.bin"));
    }
    KO_TRY(volume.AddContents(sources / std::to_string(session)));
    return volume.Write(KO_CLOSE_SESSION);
  };
  const Medium medium{"cd-r", KO_MEDIUM_CD_R};
  int64_t writes = 0;
  {
    const Recorder disc(medium.type);
    ASSERT_OK(record(disc, 1));
    WriteWatch::Watch(disc.path());
    ASSERT_OK(record(disc, 2));
    WriteWatch::Forget();
    writes = WriteWatch::writes();
  }
  ASSERT_GT(writes, 0);
  std::set<std::string> said;
  for (int64_t kill = 0; kill < writes; ++kill) {
    SCOPED_TRACE(kill);
    Recorder disc(medium.type);
    ASSERT_OK(record(disc, 1));
    EXPECT_EXIT(
        {
          WriteWatch::Watch(disc.path(), kill);
          Ignore(record(disc, 2));
          _exit(0);
        },
        testing::KilledBySignal(SIGKILL), "");
    ASSERT_EQ(disc.Reopen(), KO_OK);
    std::string shows = "earlier|later";
    {
      const MessageLog log;
      const Volume volume(OptionsFor(KO_FORMAT_SESSION));
      if (Failed(volume.Mount(disc))) {
        ASSERT_TRUE(log.Contains("KoDevFinalise with KO_CLOSE_SESSION")) << log.text();
        shows = log.Contains("leaves that out") ? "earlier" : "later";
        said.insert(shows);
        ASSERT_OK(Call(KoDevFinalise, disc.handle(), KO_CLOSE_SESSION)) << log.text();
      }
    }
    Keep(disc,
         Format("%s-further-session-killed-before-write-%lld-of-%lld", medium.name, static_cast<long long>(kill),
                static_cast<long long>(writes)),
         shows);
  }
  // A session closed whole is mounted at its own start, past the first session.
  EXPECT_TRUE(said.contains("later"));
}

// ---- In the guest

class CutDisc : public testing::Test {
 protected:
  struct Listed {
    std::string name;
    std::string start;
    std::vector<std::string> shows;
    uint64_t size = 0;
    std::string pieces;
  };

  static std::vector<Listed> List() {
    std::vector<Listed> list;
    std::ifstream file(GuestData(kList));
    for (std::string line; std::getline(file, line);) {
      std::istringstream fields(line);
      Listed disc;
      std::string shows;
      fields >> disc.name >> disc.start >> shows >> disc.size >> disc.pieces;
      std::istringstream names(shows);
      for (std::string name; std::getline(names, name, '|');) disc.shows.push_back(name);
      list.push_back(disc);
    }
    return list;
  }

  // The image with its holes again.
  std::string Unpacked(const Listed& disc) const {
    const std::string image = temp / "disc.iso";
    ResizeFile(image, 0);
    ResizeFile(image, disc.size);
    const ByteVector data = ReadFileBytes(GuestData(disc.name));
    size_t taken = 0;
    std::istringstream pieces(disc.pieces == "-" ? "" : disc.pieces);
    for (std::string piece; std::getline(pieces, piece, ',');) {
      const size_t colon = piece.find(':');
      const uint64_t offset = std::stoull(piece.substr(0, colon));
      const size_t length = std::stoull(piece.substr(colon + 1));
      PatchFile(image, offset, Bytes(data).subspan(taken, length));
      taken += length;
    }
    EXPECT_EQ(taken, data.size()) << disc.name;
    return image;
  }

  const TempDir temp;
};

TEST_F(CutDisc, ShowsTheSameSessionInEveryViewOfTheKernel) {
  const std::vector<Listed> list = List();
  EXPECT_FALSE(list.empty());
  std::map<std::string, SourceTree> known;
  for (const Listed& disc : list) {
    SCOPED_TRACE(disc.name);
    const std::string image = Unpacked(disc);
    // Each view is named by the tree that it shows, which need not be one that the disc may show.
    std::vector<std::string> names = disc.shows;
    if (!names.front().starts_with("volume")) names = {"earlier", "later", "earlier+third", "later+third"};
    std::vector<const SourceTree*> trees;
    for (const std::string& name : names) {
      if (!known.contains(name)) known[name] = TreeNamed(name);
      trees.push_back(&known[name]);
    }
    const struct {
      const char* view;
      const char* type;
      std::string options;
    } views[] = {{"ISO 9660", "iso9660", "norock,nojoliet,sbsector=" + disc.start},
                 {"Joliet", "iso9660", "sbsector=" + disc.start},
                 {"UDF", "udf", "session=" + disc.start}};
    // All at once: each program that the guest starts takes a while.
    std::string mount = "set -e";
    std::vector<std::string> umount{"umount"};
    for (const auto& [view, type, options] : views) {
      umount.push_back(temp.MakeDirectory(view));
      mount +=
          Format("; mount -t %s -o loop,ro,%s %s '%s'", type, options.c_str(), image.c_str(), umount.back().c_str());
    }
    RunTool({"sh", "-c", mount});
    std::string seen;
    std::set<std::string> shown;
    for (const auto& [view, type, options] : views) {
      const SourceTree found = SourceTree::ReadFrom(temp / view);
      std::string name = "another tree";
      for (size_t n = 0; n < trees.size(); ++n) {
        if (trees[n]->Matches(found)) name = names[n];
      }
      seen += Format("%s%s: %s", seen.empty() ? "" : ", ", view, name.c_str());
      shown.insert(name);
    }
    RunTool(umount);
    std::printf("kernel: %s: %s\n", disc.name.c_str(), seen.c_str());
    EXPECT_TRUE(shown.size() == 1 && std::ranges::find(disc.shows, *shown.begin()) != disc.shows.end())
        << seen << "; the disc may show " << testing::PrintToString(disc.shows);
  }
}

}  // namespace
}  // namespace ko::test
