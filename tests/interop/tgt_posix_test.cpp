// Recording in a DVD+R writer that we did not write: the one that tgt emulates, reached over iSCSI on the loopback.
#include <fcntl.h>
#include <iscsi/iscsi.h>
#include <iscsi/scsi-lowlevel.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "platform/os.h"
#include "support/message_log.h"
#include "support/run_tool.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"
#include "support/test_bus.h"

namespace ko::test {
namespace {

// Shared by the daemon's setup and the initiator's login, which have to name the same target.
constexpr char kTarget[] = "iqn.2024-01.test.kodeon:writer";
constexpr int kLun = 1;

std::string FreePortal() {
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  // The port is left out and so is zero, which makes bind pick a free one; getsockname then
  // overwrites the address with that choice, in network byte order.
  sockaddr_in address{.sin_family = AF_INET, .sin_addr = {htonl(INADDR_LOOPBACK)}};
  socklen_t size = sizeof(address);
  EXPECT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), size), 0);
  EXPECT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size), 0);
  close(probe);
  return "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

// The daemon, with a blank disc in the file `backing`. Its control socket is in `directory`, so it needs no privilege.
class TgtDaemon {
 public:
  // The order matters: the image exists before a unit is backed by it, the daemon answers before
  // it is configured, and target 1 exists before its unit and its binding refer to it.
  TgtDaemon(const TempDir& directory, const std::string& backing) : socket_("TGT_IPC_SOCKET=" + directory / "socket") {
    RunTool({"/usr/sbin/tgtimg", "--op", "new", "--device-type", "cd", "--type", "dvd+r", "--file", backing});
    const std::string portal = "portal=" + portal_;
    // This is the daemon's whole environment; nothing is inherited from the test. It is built
    // before the fork, so the child only has to use it.
    const char* const environment[] = {socket_.c_str(), nullptr};
    pid_ = fork();
    if (pid_ == 0) {
      // The destructor does not run if the test process crashes; this signal then ends the daemon
      // in its place.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      dup2(open("/dev/null", O_WRONLY), STDERR_FILENO);
      execle("/usr/sbin/tgtd", "tgtd", "--foreground", "--iscsi", portal.c_str(), nullptr, environment);
      // Reached only if the exec fails. Unlike exit, it does not run the parent's exit handlers or
      // flush its copied stdio buffers in the child.
      _exit(EXIT_FAILURE);
    }
    // Failures are expected until the control socket answers, hence TryTool. After 500 attempts
    // the loop simply ends, and the next command meets whatever state the daemon is in.
    for (int attempt = 0; attempt < 500 && TryTool(Admin({"--op", "show", "--mode", "sys"})).exitCode != 0; ++attempt) {
      CsSleep(20);
    }
    RunTool(Admin({"--op", "new", "--mode", "target", "--tid", "1", "--targetname", kTarget}));
    RunTool(Admin({"--op", "new", "--mode", "logicalunit", "--tid", "1", "--lun", std::to_string(kLun), "--device-type",
                   "cd", "--backing-store", backing}));
    RunTool(Admin({"--op", "bind", "--mode", "target", "--tid", "1", "--initiator-address", "127.0.0.1"}));
  }
  TgtDaemon(const TgtDaemon&) = delete;
  TgtDaemon& operator=(const TgtDaemon&) = delete;

  ~TgtDaemon() {
    // The check on pid_ is vital: after a failed fork it is -1, and kill(-1) would signal every
    // process the user may signal. Waiting reaps the child, so the daemon has ended when the
    // destructor returns.
    if (pid_ > 0 && kill(pid_, SIGKILL) == 0) waitpid(pid_, nullptr, 0);
  }

  const std::string& portal() const { return portal_; }

 private:
  // Prefixes env with the NAME=path assignment the daemon also received, so that tgtadm talks to
  // this daemon and not to one at the default socket.
  std::vector<std::string> Admin(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"env", socket_, "/usr/sbin/tgtadm", "--lld", "iscsi"});
    return arguments;
  }

  std::string socket_;
  std::string portal_ = FreePortal();
  pid_t pid_ = -1;
};

class IscsiDrive : public ScsiDevice {
 public:
  explicit IscsiDrive(const std::string& portal) {
    iscsi_set_targetname(session_.get(), kTarget);
    iscsi_set_session_type(session_.get(), ISCSI_SESSION_NORMAL);
    // A lost session then surfaces as a failed command, not as a silent new login by the library.
    iscsi_set_noautoreconnect(session_.get(), 1);
    EXPECT_EQ(iscsi_full_connect_sync(session_.get(), portal.c_str(), kLun), 0) << iscsi_get_error(session_.get());
  }

  ScsiResult Execute(const ScsiCommand& command) override {
    // Expects at most one of the two buffers to be filled, so their sum is the transfer length:
    // 2048 bytes in and none out make a read of 2048.
    const int direction = !command.in.empty() ? SCSI_XFER_READ : command.out.empty() ? SCSI_XFER_NONE : SCSI_XFER_WRITE;
    const std::unique_ptr<scsi_task, void (*)(scsi_task*)> task(
        scsi_create_task(static_cast<int>(command.cdb.size()), const_cast<uint8_t*>(command.cdb.data()), direction,
                         static_cast<int>(command.in.size() + command.out.size())),
        scsi_free_scsi_task);
    iscsi_data out{command.out.size(), const_cast<uint8_t*>(command.out.data())};
    if (!iscsi_scsi_command_sync(session_.get(), kLun, task.get(), out.size != 0 ? &out : nullptr)) {
      return {ScsiError::Transport};
    }
    if (task->status == SCSI_STATUS_CHECK_CONDITION) {
      // The library packs both additional codes into one number: 0x3A00 splits into 0x3A and 0x00.
      return {ScsiError::CheckCondition,
              {uint8_t(task->sense.key), uint8_t(task->sense.ascq >> 8), uint8_t(task->sense.ascq)}};
    }
    if (task->status != SCSI_STATUS_GOOD) return {ScsiError::Transport};
    // The received data belongs to the task, which is freed on return, so it is copied into the
    // caller's buffer first.
    return {.transferred = out.size + CopyBytes(command.in, {task->datain.data, size_t(task->datain.size)})};
  }

  ScsiError SetExclusive(bool /*on*/) override { return ScsiError::Ok; }

 private:
  std::unique_ptr<iscsi_context, int (*)(iscsi_context*)> session_{iscsi_create_context("iqn.2024-01.test.kodeon:host"),
                                                                   iscsi_destroy_context};
};

// With `cancelVerification`, the host cancels as soon as the recording is being read back.
void RecordAndVerify(bool cancelVerification) {
  const TempDir temp;
  const MessageLog log;
  SourceTree tree;
  // Neither size is a multiple of 2048, so both files end in a partly filled sector.
  tree.AddFile("film.bin", 3'000'001).AddFile("docs/notes.txt", 99).WriteTo(temp / "source");
  {
    // Leaving this block destroys its objects in reverse order, the drive's session before the
    // daemon, so the image is extracted only after its writer has ended.
    const TgtDaemon daemon(temp, temp / "disc.iso");
    IscsiDrive writer(daemon.portal());
    const TestBus bus({&writer});
    auto listed = Sized<koDevInfo>();
    ASSERT_EQ(Get(KoDevGetDevList, nullptr, &listed, 1), 1U) << log.text();
    EXPECT_TRUE(listed.Capabilities & KO_RECORDS_DVD_PLUS_R);

    const OpenDrive device;
    const Volume volume(DataOptions());
    ASSERT_OK(volume.AddContents(temp / "source"));
    ASSERT_OK(volume.Mount(device)) << log.text();
    bool cancelled = false;
    const ProgressLog progress([&](const koStatInfo& status) {
      // Once set, the flag stays set, so every later call asks for cancellation too.
      cancelled = cancelled || (cancelVerification && status.Kind == KO_STAT_KIND_VERIFYING);
      return cancelled;
    });
    ASSERT_OK(volume.WriteAndVerify()) << log.text();
    // Shows that the verifying stage was reached; otherwise a run without one would go unnoticed.
    EXPECT_EQ(cancelled, cancelVerification);
    EXPECT_EQ(log.Contains("The recording is complete, but it was not verified: the verification was cancelled"),
              cancelVerification)
        << log.text();
    auto disc = Sized<koDiscInfo>();
    ASSERT_OK(device.Call(KoDevGetDiscInfo, &disc));
    EXPECT_EQ(disc.OpenSession, 0U);
    EXPECT_EQ(disc.FileSystems, KO_FS_ISO9660 | KO_FS_JOLIET | KO_FS_UDF);
  }
  // Naming the format keeps 7zz from choosing one itself, so each file system has to yield the
  // whole tree.
  for (const std::string type : {"udf", "iso"}) {
    RunTool({"7zz", "x", "-t" + type, "-o" + temp / type, temp / "disc.iso"});
    EXPECT_TRUE(tree.Matches(temp / type));
  }
}

TEST(TgtWriter, RecordsAVolumeThatExtractsFromItsBackingFile) { RecordAndVerify(false); }

// The disc is closed before it is read back, so that a host that stops the verification has its volume all the same.
TEST(TgtWriter, AnswersThatAVolumeIsRecordedWhoseVerificationIsCancelled) { RecordAndVerify(true); }

}  // namespace
}  // namespace ko::test
