// Drives as a Linux kernel presents them, through its sr and sg drivers, with every command sent by SG_IO: tgt's DVD+R
// writers and QEMU's read-only drive. The discs are read back through the kernel too, and its isofs and udf mount them.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "kernel/guest.h"
#include "platform/scsi.h"
#include "support/cd_text_samples.h"
#include "support/message_log.h"
#include "support/recorder.h"
#include "support/recorder_file.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "support/test_bus.h"

namespace ko::test {
namespace {

constexpr uint32_t kAllFileSystems = KO_FS_ISO9660 | KO_FS_JOLIET | KO_FS_UDF;

// A failed call marks the test but does not end it, so the structure is returned and the caller's
// comparisons run too.
koDiscInfo DiscInfo(const OpenDrive& device) {
  auto info = Sized<koDiscInfo>();
  EXPECT_OK(device.Call(KoDevGetDiscInfo, &info));
  return info;
}

koTrackInfo TrackInfo(const OpenDrive& device, uint32_t track) {
  auto info = Sized<koTrackInfo>();
  EXPECT_OK(device.Call(KoDevGetTrackInfo, track, &info));
  return info;
}

// The first tree is taken by value, so the caller's own stays as it was and can still be matched
// alone.
SourceTree Joined(SourceTree first, const SourceTree& second) {
  first.entries.insert(second.entries.begin(), second.entries.end());
  return first;
}

class Guest : public testing::Test {
 protected:
  // Every track of the disc, as "<base>NN.IMG".
  ResultCode ReadTracks(const OpenDrive& device, const std::string& base, koCopyDesc* description = nullptr) const {
    koCopyParam all{sizeof(all), {1}};
    // KO_TRY returns here if the reading cannot begin, so the call that ends it is made only for
    // one that began.
    KO_TRY(device.Call(KoDevBeginReadTracks, nullptr));
    // Kept rather than returned at once: the reading must be ended even when a track failed.
    // FirstFailure then puts the error of the tracks before that of ending.
    const ResultCode result = device.Call(KoDevReadTracks, base.c_str(), 0, &all, description);
    return FirstFailure(result, device.Call(KoDevEndReadTracks));
  }

  // What the kernel's file system of this type finds on the device, mounted read-only.
  SourceTree Mounted(const std::string& type, const std::string& device, const std::string& options = "ro") const {
    const std::string folder = temp.MakeDirectory("mounted");
    RunTool({"mount", "-t", type, "-o", options, device, folder});
    // The tree is read before the unmounting, so the result no longer needs the mount, and the
    // device is free again when the method returns. RediscoveredBlockDevice depends on that.
    SourceTree found = SourceTree::ReadFrom(folder);
    RunTool({"umount", folder});
    return found;
  }

  // GoogleTest builds a new fixture for each test and each parameter, so the files of one are not
  // in the way of the next.
  TempDir temp;
  MessageLog log;
};

TEST_F(Guest, ListsEveryDriveWithWhatItRecords) {
  constexpr uint32_t kDrives = 9;
  // With no buffer to fill, the return value is what counts: one for each enumerator of
  // GuestDrive, 1 to 9.
  EXPECT_EQ(Get(KoDevGetDevList, nullptr, nullptr, 0), kDrives);
  struct Expected {
    GuestDrive drive;
    bool records;
  };
  for (const auto [drive, records] : {Expected{GuestDrive::Writer, true}, Expected{GuestDrive::CopyTarget, true},
                                      Expected{GuestDrive::PressedByLibrary, false}}) {
    SCOPED_TRACE(static_cast<int>(drive));
    const uint32_t number = DeviceNumberOf(drive);
    auto capabilities = Sized<koDevCapaInfo>();
    // The same question is put in two ways: here by number, before the drive is opened, and below
    // through the open handle. Both answers must agree on whether the drive records.
    ASSERT_OK(Call(KoDevGetDevCapa, number, &capabilities)) << log.text();
    EXPECT_EQ(capabilities.WriteMedia[0], records ? uint32_t{KO_MEDIUM_DVD_PLUS_R} : 0U);
    const OpenDrive device(number);
    auto info = Sized<koDevInfo>();
    ASSERT_OK(device.Call(KoDevGetDevInfo, &info));
    EXPECT_EQ((info.Capabilities & KO_RECORDS_DVD_PLUS_R) != 0, records);
    EXPECT_EQ((info.Capabilities & KO_CAN_WRITE) != 0, records);
  }
}

// tgt's writer closes the disc with its first session (see below), so a further session goes onto an image recorder.
TEST_F(Guest, TgtsWriterRecordsATrackThatIsReadAndCopied) {
  FirstSessionFiles().WriteTo(temp / "first");
  // Declared outside the blocks because it links them: ReadTracks fills it from the writer, and
  // KoVolWriteTracksToDisc records the second disc from it after the writer has been closed.
  const auto description = NewStruct<koCopyDesc>();
  {
    // The block closes the drive at its end. RediscoveredBlockDevice further down needs that, as
    // nobody may have the drive open then.
    const OpenDrive writer(DeviceNumberOf(GuestDrive::Writer));
    koDiscInfo disc = DiscInfo(writer);
    EXPECT_EQ(std::tuple(disc.MediaType, disc.SessionKind, disc.OpenSession),
              std::tuple(KO_MEDIUM_DVD_PLUS_R, KO_DISC_BLANK, 1U));
    {
      const Volume first(DataOptions());
      ASSERT_OK(first.AddContents(temp / "first"));
      ASSERT_OK(first.Mount(writer)) << log.text();
      ASSERT_OK(first.WriteAndVerify(KO_CLOSE_SESSION)) << log.text();
    }
    // The disc that it reports closed takes no further session, and none is reported recorded.
    SecondSessionFiles().WriteTo(temp / "second");
    const Volume second(OptionsFor(KO_FORMAT_SESSION));
    // KO_TRY leaves at the first step that fails, so the expectation below holds whichever step
    // refuses the session, as long as the refusal is CannotRecord.
    const auto further = [&] {
      KO_TRY(second.Mount(writer));
      KO_TRY(second.AddSession());
      KO_TRY(second.AddContents(temp / "second"));
      return second.Write(KO_CLOSE_SESSION);
    };
    EXPECT_EQ(further(), ResultCode::CannotRecord) << log.text();
    // Asked again, since the earlier answer describes the blank disc. One session with track 1 as
    // both first and last shows that the refused session left nothing behind.
    disc = DiscInfo(writer);
    EXPECT_EQ(std::tuple(disc.SessionKind, disc.FirstTrack, disc.LastTrack, disc.FileSystems),
              std::tuple(KO_DISC_SINGLE_SESSION, 1U, 1U, kAllFileSystems));
    const koTrackInfo track = TrackInfo(writer, 1);
    EXPECT_EQ(std::tuple(track.SessionNo, track.TrackMode, track.TrackState, track.StartBlock),
              std::tuple(1U, KO_TRACK_MODE_BLOCK_2048, KO_TRACK_STATE_CLOSED, 0U));
    // Besides the track files this fills the description, so it has to come before the copy below.
    ASSERT_OK(ReadTracks(writer, temp / "writer", description.get())) << log.text();
  }
  {
    const OpenDrive target(DeviceNumberOf(GuestDrive::TracksTarget));
    const Volume copy(OptionsFor(KO_FORMAT_TRACKS));
    ASSERT_OK(copy.Mount(target)) << log.text();
    ASSERT_OK(copy.Call(KoVolWriteTracksToDisc, description.get())) << log.text();
    ASSERT_OK(ReadTracks(target, temp / "copy")) << log.text();
  }
  // TrackFileData leaves out the header of each file, so the recorded sectors alone are compared.
  const ByteVector track = TrackFileData(temp / "writer01.IMG");
  EXPECT_TRUE(SameBytes(track, TrackFileData(temp / "copy01.IMG")));

  // The kernel reads the same, and its file systems find every file, on both discs.
  for (const GuestDrive drive : {GuestDrive::Writer, GuestDrive::TracksTarget}) {
    SCOPED_TRACE(static_cast<int>(drive));
    const std::string device = RediscoveredBlockDevice(drive);
    // Reads just as many bytes as the track has, so whatever the device may hold behind the track
    // plays no part.
    EXPECT_TRUE(SameBytes(track, ReadBlockDevice(device, track.size())));
    EXPECT_TRUE(FirstSessionFiles().Matches(Mounted("iso9660", device)));
    EXPECT_TRUE(FirstSessionFiles().Matches(Mounted("udf", device)));
  }
}

// ---- tgt's writer, by its replies to commands sent through SG_IO with nothing between

constexpr uint8_t kTestUnitReady = 0x00;
constexpr uint8_t kWrite10 = 0x2A;
constexpr uint8_t kGetConfiguration = 0x46;
constexpr uint8_t kReadDiscInformation = 0x51;
constexpr uint8_t kReadTrackInformation = 0x52;
constexpr uint8_t kCloseTrackSession = 0x5B;
constexpr uint16_t kDvdPlusRProfile = 0x1B;
constexpr uint16_t kDvdRomProfile = 0x10;
// Key 5 is ILLEGAL REQUEST, and 30h/05h is CANNOT WRITE MEDIUM - INCOMPATIBLE FORMAT: the drive
// understands the WRITE but cannot carry it out on this disc.
constexpr ScsiSense kIncompatibleFormat{5, 0x30, 0x05};

// READ DISC INFORMATION's (MMC-6 6.22.3.1.2).
struct DiscStatus {
  // Zero stands for empty in both fields. The values for complete differ, 2 for a disc and 3 for a
  // session, so the two must not be exchanged.
  static constexpr uint8_t kEmpty = 0;
  static constexpr uint8_t kDiscComplete = 2;
  static constexpr uint8_t kSessionComplete = 3;

  uint8_t disc;
  uint8_t lastSession;
  bool operator==(const DiscStatus&) const = default;
};

// READ TRACK INFORMATION's of the first track (MMC-6 6.27.3).
struct FirstTrack {
  bool blank;
  // Whether the drive vouches for the next writable address in its reply. While this is set, the
  // track can still take data.
  bool nextWritableValid;
  // In sectors.
  uint32_t size;
};

// Sends single commands to one drive without the library's recording code between, so that each
// reply is the drive's own. Without a device every command yields NoDevice, and a test fails by
// its expectations instead of a null pointer.
class RawDrive {
 public:
  // The length of each Write, and so the address at which a second one continues. Both go into
  // single bytes of the command, so it has to stay below 256.
  static constexpr uint8_t kSectors = 16;

  // GoogleTest's fatal assertions return from the function and cannot be used in a constructor,
  // hence EXPECT and a device_ that may stay null.
  explicit RawDrive(GuestDrive drive) {
    for (const ScsiPort& port : SystemScsiBus().Scan()) {
      // The enumerators are the SCSI targets themselves, so the cast is all the lookup needs.
      if (port.target == static_cast<uint8_t>(drive)) {
        EXPECT_EQ(SystemScsiBus().Open(port, device_), ScsiError::Ok);
      }
    }
    EXPECT_NE(device_, nullptr) << "no drive has the target " << static_cast<int>(drive);
    // A unit attention may be waiting.
    if (device_ != nullptr) Ignore(Run({kTestUnitReady, 0, 0, 0, 0, 0}));
  }

  // What the drive returns goes to in, what it is sent comes from out. A command without data
  // leaves both empty, and one that sends data must pass an empty in first, as Write does.
  ScsiResult Run(std::initializer_list<uint8_t> cdb, MutableBytes in = {}, Bytes out = {}) const {
    const ByteVector bytes(cdb);
    return device_ == nullptr ? ScsiResult{ScsiError::NoDevice}
                              : device_->Execute({.cdb = bytes, .out = out, .in = in, .timeoutSeconds = kTimeout});
  }

  uint16_t Profile() const {
    uint8_t header[8]{};
    Expect(Run({kGetConfiguration, 0, 0, 0, 0, 0, 0, 0, sizeof(header), 0}, header));
    // The reply's header ends with the current profile, high byte first: 00h 1Bh gives 0 << 8 |
    // 1Bh, which is kDvdPlusRProfile. The allocation length in the command asks for these eight
    // bytes and no feature descriptors.
    return static_cast<uint16_t>(header[6] << 8 | header[7]);
  }

  DiscStatus Disc() const {
    uint8_t information[34]{};
    Expect(Run({kReadDiscInformation, 0, 0, 0, 0, 0, 0, 0, sizeof(information), 0}, information));
    constexpr uint8_t kMask = 0x03;
    // Byte 2 holds both states, the disc's in bits 0 and 1 and the last session's in bits 2 and 3.
    // For 0Eh, 1110b, the mask alone gives 2, a complete disc, and the shift before it gives 3, a
    // complete session.
    return {static_cast<uint8_t>(information[2] & kMask), static_cast<uint8_t>(information[2] >> 2 & kMask)};
  }

  FirstTrack Track() const {
    // Makes the four bytes that follow it in the command a track number, here 1, instead of a
    // sector address.
    constexpr uint8_t kByNumber = 1;
    constexpr uint8_t kBlank = 0x40;
    constexpr uint8_t kNextWritableValid = 0x01;
    uint8_t information[36]{};
    Expect(Run({kReadTrackInformation, kByNumber, 0, 0, 0, 1, 0, 0, sizeof(information), 0}, information));
    // The blank bit is in byte 6 and the validity of the next writable address in byte 7. The
    // track's size is in bytes 24 to 27, high byte first, so 00 00 00 10h is 16 sectors.
    return {
        (information[6] & kBlank) != 0, (information[7] & kNextWritableValid) != 0,
        static_cast<uint32_t>(information[24] << 24 | information[25] << 16 | information[26] << 8 | information[27])};
  }

  ScsiResult Write(uint8_t address) const {
    // Parentheses, not braces: this is 16 * 2048 = 32768 bytes of 5Ah, where braces would make a
    // vector of two bytes. The size has to agree with the sector count in the command.
    const ByteVector data(size_t{kSectors} * kSectorSize, 0x5A);
    // The address is the lowest of the four address bytes, and kSectors the lower of the two
    // length bytes, which is why one byte each is enough.
    return Run({kWrite10, 0, 0, 0, 0, address, 0, 0, kSectors, 0}, {}, data);
  }

 private:
  static constexpr uint32_t kTimeout = 60;
  static constexpr size_t kSectorSize = 2048;

  // Does not end the test. The sense is turned into int because a stream would print a uint8_t as
  // a character.
  static void Expect(const ScsiResult& result) {
    EXPECT_EQ(result.error, ScsiError::Ok) << "sense " << int{result.sense.key} << "/" << int{result.sense.code};
  }

  std::unique_ptr<ScsiDevice> device_;
};

// Closing a session leaves a DVD+R appendable, and only finalising it closes the disc (MMC-6 6.3.3). tgt's writer
// does not tell the functions apart: with any, its disc turns into a DVD-ROM, which takes no further session. Before,
// written or not, the disc and its track read as blank.
TEST_F(Guest, TgtsWriterClosesTheDiscWhateverItIsAskedToClose) {
  struct Close {
    GuestDrive drive;
    uint8_t function;  // 001b the track, 010b the session, 101b and 110b finalising
  };
  // Each function gets a drive of its own, because the closed disc takes no more data and could
  // not serve the next one.
  for (const auto [drive, function] : {Close{GuestDrive::ClosedByTrack, 1}, Close{GuestDrive::ClosedBySession, 2},
                                       Close{GuestDrive::FinalisedCompatibly, 5}, Close{GuestDrive::Finalised, 6}}) {
    SCOPED_TRACE(static_cast<int>(function));
    const RawDrive tgt(drive);
    ASSERT_EQ(tgt.Write(0).error, ScsiError::Ok);
    EXPECT_EQ(tgt.Profile(), kDvdPlusRProfile);
    // Taken after a successful WRITE: this drive goes on reporting an empty disc until something
    // is closed.
    EXPECT_EQ(tgt.Disc(), (DiscStatus{DiscStatus::kEmpty, DiscStatus::kEmpty}));
    const FirstTrack written = tgt.Track();
    EXPECT_TRUE(written.blank && written.nextWritableValid);

    // Only function 1 names a track. The others act on the session or the disc and leave the field
    // at 0.
    const uint8_t track = function == 1 ? 1 : 0;
    ASSERT_EQ(tgt.Run({kCloseTrackSession, 0, function, 0, 0, track, 0, 0, 0, 0}).error, ScsiError::Ok);
    const uint16_t profile = tgt.Profile();
    const DiscStatus status = tgt.Disc();
    const FirstTrack closed = tgt.Track();
    // Sector 16 lies right behind the first write, where an appendable disc would take more data,
    // so the refusal comes from the disc's state and not from a gap.
    const ScsiSense refused = tgt.Write(RawDrive::kSectors).sense;
    // Printed before the comparisons, so the log of a run shows what the drive answered whether
    // they hold or not.
    std::printf(
        "kernel: tgt, CLOSE TRACK/SESSION function %u: profile %04Xh, disc status %u, last session %u, track "
        "1 of %u sectors%s, a further WRITE refused with %X/%02X/%02X\n",
        function, profile, status.disc, status.lastSession, closed.size,
        closed.nextWritableValid ? " with a next writable address" : "", refused.key, refused.code, refused.qualifier);
    EXPECT_EQ(profile, kDvdRomProfile);
    EXPECT_EQ(status, (DiscStatus{DiscStatus::kDiscComplete, DiscStatus::kSessionComplete}));
    // Once closed, the track is as long as the one write into it, 16 sectors.
    EXPECT_EQ(std::tuple(closed.blank, closed.nextWritableValid, closed.size),
              std::tuple(false, false, uint32_t{RawDrive::kSectors}));
    EXPECT_EQ(std::tuple(refused.key, refused.code, refused.qualifier),
              std::tuple(kIncompatibleFormat.key, kIncompatibleFormat.code, kIncompatibleFormat.qualifier));
  }
}

// Flattened, the disc of an image recorder is what a kernel would read through a drive.
TEST_F(Guest, AFurtherSessionIsMountedAtItsStart) {
  FirstSessionFiles().WriteTo(temp / "first");
  SecondSessionFiles().WriteTo(temp / "second");
  // Outlives both volumes, which mount it one after the other: the second finds the session that
  // the first recorded.
  const Recorder recorder(KO_MEDIUM_DVD_PLUS_R);
  {
    const Volume first(DataOptions());
    ASSERT_OK(first.AddContents(temp / "first"));
    ASSERT_OK(first.Call(KoVolMountDev, recorder.handle()));
    ASSERT_OK(first.Write(KO_CLOSE_SESSION)) << log.text();
  }
  {
    const Volume second(OptionsFor(KO_FORMAT_SESSION));
    ASSERT_OK(second.Call(KoVolMountDev, recorder.handle()));
    // Follows the mount, as the earlier session comes from the mounted disc. Its files belong to
    // the new session too, so the last mounts must show both trees.
    ASSERT_OK(second.AddSession()) << log.text();
    ASSERT_OK(second.AddContents(temp / "second"));
    ASSERT_OK(second.Write(KO_CLOSE_SESSION)) << log.text();
  }
  const RecorderFile file(recorder.path());
  // Fatal, because the start of the second track is read from tracks[1] below.
  ASSERT_EQ(file.tracks.size(), 2U);
  file.WriteFlatImage(temp / "flat.iso");
  const std::string start = std::to_string(file.tracks[1].start);
  const SourceTree both = Joined(FirstSessionFiles(), SecondSessionFiles());
  // A loop device has no sessions to report, so the start sector is given to the kernel: isofs
  // calls the option sbsector, udf calls it session. Without it they would look at the start of
  // the image, where the first session lies.
  EXPECT_TRUE(both.Matches(Mounted("iso9660", temp / "flat.iso", "loop,ro,sbsector=" + start)));
  EXPECT_TRUE(both.Matches(Mounted("udf", temp / "flat.iso", "loop,ro,session=" + start)));
}

// A further session on a DVD+RW that adds and deletes, cancelled at each status call or killed there: the kernel's
// isofs and udf mount the same session, the earlier one or the whole new one, and so they do after the next session.
TEST_F(Guest, ACutFurtherSessionOnARewritableDiscMountsAsOneSession) {
  constexpr uint32_t kSectors = 8192;  // the flat image of an overwritable disc is as large as the disc
  FirstSessionFiles().WriteTo(temp / "first");
  SecondSessionFiles().WriteTo(temp / "second");
  const SourceTree third = SourceTree().AddFile("third.txt", 3000);
  third.WriteTo(temp / "third");
  // The library's form of the path, with a backslash. The same file is shared/notes.txt in the
  // keys of a SourceTree, as erased below.
  const std::string deleted = "shared\\notes.txt";
  // What the finished second session must show: the files of both, less the deleted one.
  SourceTree later = Joined(FirstSessionFiles(), SecondSessionFiles());
  later.entries.erase("shared/notes.txt");

  const Recorder original(KO_MEDIUM_DVD_PLUS_RW, kSectors);
  {
    const Volume first(DataOptions());
    ASSERT_OK(first.AddContents(temp / "first"));
    ASSERT_OK(first.Call(KoVolMountDev, original.handle()));
    ASSERT_OK(first.Write(KO_CLOSE_SESSION)) << log.text();
  }
  // The disc after its first session. Every run below starts from these bytes, so no cut is
  // affected by the one before it.
  const ByteVector recorded = ReadFileBytes(original.path());
  // Records one further session and returns the first failure, a cancellation included. The third
  // session is recorded without deleting, since the file is already gone wherever the second was
  // completed.
  const auto record = [&](const Recorder& disc, const std::string& folder, bool deletes) {
    const Volume volume(OptionsFor(KO_FORMAT_SESSION));
    KO_TRY(volume.Call(KoVolMountDev, disc.handle()));
    KO_TRY(volume.AddSession());
    if (deletes) KO_TRY(volume.Call(KoVolDeleteFile, deleted.c_str()));
    KO_TRY(volume.AddContents(temp / folder));
    return volume.Write(KO_CLOSE_SESSION);
  };
  // Which of the trees both file systems show, or -1.
  const auto shownByBoth = [&](const Recorder& disc, const std::vector<SourceTree>& trees) {
    const RecorderFile file(disc.path());
    file.WriteFlatImage(temp / "cut.iso");
    const SourceTree iso = Mounted("iso9660", temp / "cut.iso", "loop,ro");
    const SourceTree udf = Mounted("udf", temp / "cut.iso", "loop,ro");
    for (size_t n = 0; n < trees.size(); ++n) {
      // One and the same tree has to match both mounts. If isofs showed the earlier session and
      // udf the new one, no tree would match both, and the result would be -1.
      if (trees[n].Matches(iso) && trees[n].Matches(udf)) return static_cast<int>(n);
    }
    return -1;
  };

  // Counted in a run that nothing interrupts. With 20 status calls the loop below makes 40 cuts,
  // two at each call.
  int calls = 0;
  {
    Recorder disc(KO_MEDIUM_DVD_PLUS_RW, kSectors);
    // The recorder lets go of its file before the recorded bytes replace it, and reads it anew on
    // Reopen.
    disc.Close();
    WriteFileBytes(disc.path(), recorded);
    ASSERT_EQ(disc.Reopen(), KO_OK);
    // The comma counts the call and then returns false, which lets the recording go on. Returning
    // true cancels it, as the cancelled runs below do.
    const ProgressLog progress([&](const koStatInfo&) { return ++calls, false; });
    ASSERT_OK(record(disc, "second", true));
  }
  // Starts at 1 because the handlers count a call before they compare it.
  for (int call = 1; call <= calls; ++call) {
    for (const bool kill : {false, true}) {
      SCOPED_TRACE(testing::Message() << (kill ? "killed" : "cancelled") << " at status call " << call);
      Recorder disc(KO_MEDIUM_DVD_PLUS_RW, kSectors);
      disc.Close();
      WriteFileBytes(disc.path(), recorded);
      ResultCode result = ResultCode::Ok;
      if (kill) {
        // The disc is still closed here, so the child opens the file for itself, and the parent
        // opens it only after the child has ended.
        const pid_t child = fork();
        if (child == 0) {
          int seen = 0;
          const ProgressLog progress([&](const koStatInfo&) {
            // SIGKILL cannot be caught, so no destructor and no clean-up runs, and the file stays
            // as the writes up to this call left it.
            if (++seen == call) raise(SIGKILL);
            return false;
          });
          // Reached only if the kill did not happen, and then WIFSIGNALED fails in the parent.
          // _exit skips the destructors and exit handlers that the child inherited, which would
          // act on things that belong to the parent, such as its temporary folder.
          _exit(disc.Reopen() == KO_OK && !Failed(record(disc, "second", true)) ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status));
      } else {
        ASSERT_EQ(disc.Reopen(), KO_OK);
        int seen = 0;
        const ProgressLog progress([&](const koStatInfo&) { return ++seen == call; });
        result = record(disc, "second", true);
      }
      ASSERT_EQ(disc.Reopen(), KO_OK);
      // The order gives the result its meaning: 0 is the earlier session, 1 the new one.
      const int shown = shownByBoth(disc, {FirstSessionFiles(), later});
      EXPECT_NE(shown, -1);
      // A killed child returns no result, so either session will do there. A cancelled run has
      // one, and it must tell the truth: Cancelled goes with the earlier session, and any other
      // result with the new one.
      if (!kill) {
        EXPECT_EQ(shown, result == ResultCode::Cancelled ? 0 : 1) << testing::PrintToString(result);
      }
      // The disc is used on just as the cut left it, with no repair between.
      ASSERT_OK(record(disc, "third", false)) << log.text();
      EXPECT_NE(shownByBoth(disc, {Joined(FirstSessionFiles(), third), Joined(later, third)}), -1);
    }
  }
}

class PressedDisc : public Guest, public testing::WithParamInterface<GuestDrive> {};

// QEMU's drive knows no READ TRACK INFORMATION, and reads only by the plain READ.
TEST_P(PressedDisc, IsOpenedDescribedAndReadWhole) {
  const std::string image = GuestData(GetParam() == GuestDrive::PressedByLibrary ? "library.iso" : "genisoimage.iso");
  // Sectors of 2048 bytes, so an image of 1 MiB must be reported as a track of 512 blocks.
  const auto blocks = static_cast<uint32_t>(FileSize(image) / 2048);
  const OpenDrive device(DeviceNumberOf(GetParam()));
  const koDiscInfo disc = DiscInfo(device);
  EXPECT_EQ(
      std::tuple(disc.MediaType, disc.SessionKind, disc.Sessions, disc.OpenSession, disc.FirstTrack, disc.LastTrack),
      std::tuple(KO_MEDIUM_CD_ROM, KO_DISC_SINGLE_SESSION, 1U, 0U, 1U, 1U));
  EXPECT_EQ(disc.FileSystems,
            GetParam() == GuestDrive::PressedByLibrary ? kAllFileSystems : KO_FS_ISO9660 | KO_FS_JOLIET);
  const koTrackInfo track = TrackInfo(device, 1);
  EXPECT_EQ(std::tuple(track.TrackMode, track.TrackState, track.SessionNo, track.StartBlock, track.Blocks),
            std::tuple(KO_TRACK_MODE_MODE1, KO_TRACK_STATE_CLOSED, 1U, 0U, blocks));
  auto missing = Sized<koTrackInfo>();
  EXPECT_EQ(device.Call(KoDevGetTrackInfo, 2, &missing), ResultCode::BadParameter);
  // Drops whatever the refused call for track 2 may have logged, so that the check for an empty
  // log below speaks of the reading alone.
  log.Clear();

  ASSERT_OK(ReadTracks(device, temp / "pressed")) << log.text();
  EXPECT_TRUE(log.empty()) << log.text();
  EXPECT_TRUE(SameBytes(ReadFileBytes(image), TrackFileData(temp / "pressed01.IMG")));
}

INSTANTIATE_TEST_SUITE_P(QemusDrive, PressedDisc,
                         testing::Values(GuestDrive::PressedByGenisoimage, GuestDrive::PressedByLibrary));

TEST_F(Guest, QemusDriveIsCopiedOntoTgtsWriter) {
  {
    // Both drives are open at once for the copy, and both are closed at the end of the block,
    // before the kernel has to rediscover the target.
    const OpenDrive source(DeviceNumberOf(GuestDrive::PressedByLibrary));
    const OpenDrive target(DeviceNumberOf(GuestDrive::CopyTarget));
    const Volume copy(OptionsFor(KO_FORMAT_TRACKS));
    ASSERT_OK(copy.Mount(target)) << log.text();
    koCopyParam all{sizeof(all), {1}};
    ASSERT_OK(copy.Call(KoVolWriteDiscToDisc, source.handle(), &all)) << log.text();
    ASSERT_OK(ReadTracks(target, temp / "copy")) << log.text();
  }
  // Compared with the image file that QEMU's drive presents, not with a reading of that drive, so
  // an error in reading the source would show here.
  EXPECT_TRUE(SameBytes(ReadFileBytes(GuestData("library.iso")), TrackFileData(temp / "copy01.IMG")));
  const std::string device = RediscoveredBlockDevice(GuestDrive::CopyTarget);
  EXPECT_TRUE(PressedFiles().Matches(Mounted("iso9660", device)));
  EXPECT_TRUE(PressedFiles().Matches(Mounted("udf", device)));
}

// ---- The kernel's file systems on the library's images

struct Image {
  const char* name;
  uint32_t fileSystems;
  // Zero leaves the library's UDF rules untouched, as the images without UDF need.
  uint32_t udfRevision = 0;
};

// GoogleTest finds this by its name and prints the image's name for a parameter, where it would
// otherwise print the bytes of the structure.
void PrintTo(const Image& image, std::ostream* out) { *out << image.name; }

class KernelMount : public Guest, public testing::WithParamInterface<Image> {};

TEST_P(KernelMount, FindsEveryFileOfTheImage) {
  const Image& kind = GetParam();
  // ISO 9660 alone keeps short upper-case names, which isofs shows in lower case.
  const SourceTree files = kind.fileSystems == KO_FS_ISO9660
                               ? SourceTree().AddFile("film.bin", 700'001).AddFile("docs/notes.txt", 99)
                               : PressedFiles();
  files.WriteTo(temp / "source");
  const Volume volume(DataOptions(kind.fileSystems));
  if (kind.udfRevision != 0) {
    const koUdfRules rules{.StructLength = sizeof(rules), .Flags = KO_RULE_REPLACE, .Revision = kind.udfRevision};
    ASSERT_OK(volume.SetAttribute(KO_ATTR_UDF_RULES, &rules));
  }
  ASSERT_OK(volume.AddContents(temp / "source"));
  ASSERT_OK(volume.WriteImage(temp / "image.iso")) << log.text();
  // Only an image with UDF alone is mounted as udf. With Joliet beside ISO 9660 the type is
  // iso9660, and isofs picks the names.
  const std::string type = kind.fileSystems == KO_FS_UDF ? "udf" : "iso9660";
  EXPECT_TRUE(files.Matches(Mounted(type, temp / "image.iso", "loop,ro")));
}

INSTANTIATE_TEST_SUITE_P(
    LibrarysImages, KernelMount,
    testing::Values(Image{"Iso9660", KO_FS_ISO9660}, Image{"Joliet", KO_FS_ISO9660 | KO_FS_JOLIET},
                    Image{"Udf102", KO_FS_UDF, KO_UDF_1_02}, Image{"Udf150", KO_FS_UDF, KO_UDF_1_50},
                    Image{"Udf200", KO_FS_UDF, KO_UDF_2_00}, Image{"Udf201", KO_FS_UDF, KO_UDF_2_01},
                    Image{"Udf250", KO_FS_UDF, KO_UDF_2_50}, Image{"Udf260", KO_FS_UDF, KO_UDF_2_60}));

}  // namespace
}  // namespace ko::test
