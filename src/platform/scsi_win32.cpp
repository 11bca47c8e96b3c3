/*
 * Reaches optical drives through SCSI pass-through on their drive letters. Scan looks for the
 * letters, Open yields a device with its own file and transfer buffer, and Execute moves all data
 * through that buffer. One device can therefore run just one command at a time.
 */
#include "platform/device_win32.h"
// These two need windows.h.
#include <ntddscsi.h>
#include <winioctl.h>

#include <cstddef>

#include "base/lasting.h"
#include "base/result.h"
#include "platform/os.h"
#include "platform/scsi.h"

namespace ko {
namespace {

// Header and sense travel in one buffer, since SenseInfoOffset counts from the start of the
// header.
struct PassThroughRequest {
  SCSI_PASS_THROUGH_DIRECT header;
  uint8_t sense[32];
};

class PassThroughDevice final : public ScsiDevice {
 public:
  ScsiError Open(const std::string& path) { return file_.Open(path, GENERIC_READ | GENERIC_WRITE); }

  ScsiResult Execute(const ScsiCommand& command) override {
    const size_t size = std::max(command.in.size(), command.out.size());
    // The data has to fit transfer_, so a larger command is refused before anything is sent.
    if (size > kMaxTransfer) return {ScsiError::BufferTooSmall};
    CopyBytes(transfer_, command.out);

    PassThroughRequest request{};
    SCSI_PASS_THROUGH_DIRECT& header = request.header;
    header.Length = sizeof(header);
    header.CdbLength = static_cast<UCHAR>(CopyBytes(header.Cdb, command.cdb));
    header.DataIn = size == 0            ? SCSI_IOCTL_DATA_UNSPECIFIED
                    : command.in.empty() ? SCSI_IOCTL_DATA_OUT
                                         : SCSI_IOCTL_DATA_IN;
    header.DataBuffer = transfer_;
    header.DataTransferLength = static_cast<ULONG>(size);
    header.SenseInfoOffset = offsetof(PassThroughRequest, sense);
    header.SenseInfoLength = sizeof(request.sense);
    header.TimeOutValue = command.timeoutSeconds;
    // The same structure is input and output: the driver writes status, sense and the length moved
    // back into it. Failure here means that there is no drive status to read.
    if (!file_.Control(IOCTL_SCSI_PASS_THROUGH_DIRECT, &request, sizeof(request), &request, sizeof(request))) {
      return {LastDeviceError()};
    }

    // DataTransferLength now holds what was really moved; the minimum keeps the copy within the
    // requested size.
    const size_t transferred = std::min<size_t>(size, header.DataTransferLength);
    CopyBytes(command.in, Bytes(transfer_, transferred));
    switch (static_cast<ScsiStatus>(header.ScsiStatus)) {
      case ScsiStatus::Good: return {ScsiError::Ok, {}, transferred};
      case ScsiStatus::CheckCondition: return {ScsiError::CheckCondition, ScsiSense::Parse(request.sense), transferred};
      case ScsiStatus::Busy: return {ScsiError::Busy};
      default: return {ScsiError::Transport};
    }
  }

  ScsiError SetExclusive(bool on) override {
    if (!on) {
      // So that the file system reads the disc anew.
      file_.Control(FSCTL_DISMOUNT_VOLUME);
      file_.Control(FSCTL_UNLOCK_VOLUME);
      return ScsiError::Ok;
    }
    // An empty drive has no volume to lock; only another user's open files are an obstacle.
    const bool inUse = !file_.Control(FSCTL_LOCK_VOLUME) && GetLastError() == ERROR_ACCESS_DENIED;
    return inUse ? ScsiError::Busy : ScsiError::Ok;
  }

 private:
  DeviceFile file_;
  alignas(kPageSize) uint8_t transfer_[kMaxTransfer];  // adapters refuse a buffer that is not aligned to their liking
};

class PassThroughBus final : public ScsiBus {
 public:
  std::vector<ScsiPort> Scan() override {
    std::vector<ScsiPort> ports;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      const std::string drive{letter, ':'};
      // GetDriveType wants the root with its backslash, "D:\", while the port's path goes without
      // one, as it must name the device and not its root folder.
      if (GetDriveTypeA((drive + "\\").c_str()) != DRIVE_CDROM) continue;
      ScsiPort& port = ports.emplace_back(ScsiPort{.path = "\\\\.\\" + drive, .driveLetter = letter});
      FindAddress(port);
    }
    return ports;
  }

  ScsiError Open(const ScsiPort& port, std::unique_ptr<ScsiDevice>& device) override {
    auto opened = std::make_unique<PassThroughDevice>();
    KO_TRY(opened->Open(port.path));
    // Handed over only once the drive is open, so the caller's pointer is unchanged on failure.
    device = std::move(opened);
    return ScsiError::Ok;
  }

 private:
  // A drive on USB has no address; its letter then tells it from the others.
  static void FindAddress(ScsiPort& port) {
    DeviceFile file;
    // The letter is preset as the port number and stays if the query fails: drive E: then has
    // adapter 69, target 0 and lun 0.
    SCSI_ADDRESS address{.Length = sizeof(address), .PortNumber = static_cast<UCHAR>(port.driveLetter)};
    // Access 0 is enough to ask for the address and needs no right to read the drive.
    if (!Failed(file.Open(port.path, 0))) file.Control(IOCTL_SCSI_GET_ADDRESS, nullptr, 0, &address, sizeof(address));
    port.adapter = address.PortNumber;
    port.target = address.TargetId;
    port.lun = address.Lun;
  }
};

}  // namespace

ScsiBus& SystemScsiBus() {
  static Lasting<PassThroughBus> bus;
  return *bus;
}

}  // namespace ko
