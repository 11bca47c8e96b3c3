/*
 * Reaches optical drives through the kernel's /dev/sr nodes. Scan lists them from sysfs, Open
 * turns a port into a device that owns its descriptor, and Execute sends each command with SG_IO.
 * Failed system calls are translated by ErrorOf, which needs errno before another call changes it.
 */
#include <fcntl.h>
#include <kodeon/drive.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "base/lasting.h"
#include "platform/os.h"
#include "platform/scsi.h"

namespace ko {
namespace {

ScsiError ErrorOf(int error) {
  switch (error) {
    case EBUSY: return ScsiError::Busy;
    case EACCES:
    case EPERM:
    case EROFS: return ScsiError::AccessDenied;
    case ENOENT:
    case ENODEV:
    case ENXIO: return ScsiError::NoDevice;
    default: return ScsiError::Transport;
  }
}

// Without O_NONBLOCK the kernel would close the tray and insist on a readable disc.
int OpenNode(const std::string& path, int flags) { return open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC); }

class SgDevice final : public ScsiDevice {
 public:
  SgDevice(std::string path, int descriptor) : path_(std::move(path)), descriptor_(descriptor) {}
  SgDevice(const SgDevice&) = delete;
  SgDevice& operator=(const SgDevice&) = delete;

  ~SgDevice() override {
    if (claim_ >= 0) close(claim_);
    close(descriptor_);
  }

  ScsiResult Execute(const ScsiCommand& command) override {
    uint8_t sense[64]{};
    // Input wins if a command has both buffers; the direction below follows the same rule.
    const Bytes data = command.in.empty() ? command.out : Bytes(command.in);
    sg_io_hdr_t request{};
    request.interface_id = 'S';
    // The header's pointers are not const, though the command block and outgoing data are only
    // read.
    request.cmdp = const_cast<uint8_t*>(command.cdb.data());
    request.cmd_len = static_cast<uint8_t>(command.cdb.size());
    request.dxfer_direction = data.empty() ? SG_DXFER_NONE : command.in.empty() ? SG_DXFER_TO_DEV : SG_DXFER_FROM_DEV;
    request.dxferp = const_cast<uint8_t*>(data.data());
    request.dxfer_len = static_cast<unsigned>(data.size());
    request.sbp = sense;
    request.mx_sb_len = sizeof(sense);
    request.timeout = command.timeoutSeconds * kMillisecondsPerSecond;
    if (ioctl(descriptor_, SG_IO, &request) < 0) return {ErrorOf(errno)};

    // resid is what was not moved: 2048 requested with resid 48 gives 2000. A negative value
    // counts as 0.
    const size_t transferred = data.size() - std::min<size_t>(data.size(), std::max(request.resid, 0));
    const auto status = static_cast<ScsiStatus>(request.status);
    // Sense can arrive without the matching status, so its presence alone counts as a check
    // condition.
    if (status == ScsiStatus::CheckCondition || request.sb_len_wr > 0) {
      return {ScsiError::CheckCondition, ScsiSense::Parse(sense), transferred};
    }
    // Must precede the next test, because a busy status also clears SG_INFO_OK and would be
    // reported as Transport.
    if (status == ScsiStatus::Busy) return {ScsiError::Busy};
    if ((request.info & SG_INFO_OK_MASK) != SG_INFO_OK) return {ScsiError::Transport};
    return {ScsiError::Ok, {}, transferred};
  }

  ScsiError SetExclusive(bool on) override {
    // An earlier claim goes first, or the drive's own claim would make the new one fail with
    // EBUSY.
    if (claim_ >= 0) close(claim_);
    // On a block device, O_EXCL without O_CREAT fails while the device is mounted or claimed by
    // another exclusive open. Commands keep using descriptor_, so a failed claim does not disturb
    // them.
    claim_ = on ? OpenNode(path_, O_RDONLY | O_EXCL) : -1;
    return on && claim_ < 0 ? ErrorOf(errno) : ScsiError::Ok;
  }

 private:
  std::string path_;
  int descriptor_;
  int claim_ = -1;  // a second descriptor, opened with O_EXCL
};

class SgBus final : public ScsiBus {
 public:
  std::vector<ScsiPort> Scan() override {
    std::vector<ScsiPort> ports;
    for (unsigned number = 0; number < kMaxDrives; ++number) {
      const std::string name = "sr" + std::to_string(number);
      std::error_code error;
      // The link ends in "host:channel:target:lun".
      const auto address = std::filesystem::read_symlink("/sys/block/" + name + "/device", error).filename();
      // Numbers can have gaps after a drive is unplugged, so the search goes on to the end.
      if (error) continue;
      ScsiPort& port = ports.emplace_back(ScsiPort{.path = "/dev/" + name});
      // The channel is skipped: "4:0:1:0" gives adapter 4, target 1 and lun 0.
      std::sscanf(address.c_str(), "%hhu:%*u:%hhu:%hhu", &port.adapter, &port.target, &port.lun);
    }
    return ports;
  }

  ScsiError Open(const ScsiPort& port, std::unique_ptr<ScsiDevice>& device) override {
    int descriptor = OpenNode(port.path, O_RDWR);
    // The kernel then lets only the commands through that read.
    if (descriptor < 0 && ErrorOf(errno) == ScsiError::AccessDenied) descriptor = OpenNode(port.path, O_RDONLY);
    // errno belongs to the last attempt, read-only if that was made. `device` stays untouched on
    // failure.
    if (descriptor < 0) return ErrorOf(errno);
    device = std::make_unique<SgDevice>(port.path, descriptor);
    return ScsiError::Ok;
  }
};

}  // namespace

ScsiBus& SystemScsiBus() {
  static Lasting<SgBus> bus;
  return *bus;
}

// There are no access tokens here, so nothing is stored and just the thread's own is accepted.
bool SetScsiAccessToken(void* token) { return token == KO_NO_ACCESS_TOKEN; }

}  // namespace ko
