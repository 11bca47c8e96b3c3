#include "platform/device_win32.h"
// setupapi.h needs windows.h before it.
#include <kodeon/drive.h>
#include <setupapi.h>

#include <string_view>

#include "base/scope_exit.h"
#include "platform/device_security.h"
#include "platform/message.h"
#include "platform/os.h"

namespace ko {
namespace {

constexpr GUID StorageInterface(DWORD number) {
  return {number, 0xB6BF, 0x11D0, {0x94, 0xF2, 0x00, 0xA0, 0xC9, 0x1E, 0xFB, 0x8B}};
}

constexpr GUID SetupClass(DWORD number) {
  return {number, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
}

constexpr GUID kStoragePorts{0x2ACCFE60, 0xC130, 0x11D2, {0xB0, 0x82, 0x00, 0xA0, 0xC9, 0x1E, 0xFB, 0x8B}};
constexpr GUID kScsiAdapters = SetupClass(0x4D36E97B);
constexpr std::string_view kAtapiChannelPrefix = "PCIIDE\\IDECHANNEL\\";
constexpr uint32_t kDriveClasses = KO_CLASS_CD_ROM | KO_CLASS_DISK | KO_CLASS_WRITE_ONCE_DISK;

struct DeviceClass {
  uint32_t bit;
  GUID guid;
  DWORD flags;
  const char* name;
};

constexpr DeviceClass kDeviceClasses[] = {
    {KO_CLASS_CD_ROM, StorageInterface(0x53F56308), DIGCF_DEVICEINTERFACE, "CdRom"},
    {KO_CLASS_DISK, StorageInterface(0x53F56307), DIGCF_DEVICEINTERFACE, "(optical) disk"},
    {KO_CLASS_WRITE_ONCE_DISK, StorageInterface(0x53F5630C), DIGCF_DEVICEINTERFACE, "write-once disk"},
    {KO_CLASS_SCSI_ADAPTER, kStoragePorts, DIGCF_DEVICEINTERFACE, "SCSI HBA"},
    {KO_CLASS_ATAPI_CHANNEL, SetupClass(0x4D36E96A), 0, "ATAPI HBA"},
};

ResultCode ReportSystemError(DWORD error, const std::string& what, ResultCode result) {
  MsgPrint(MsgSeverity::Error, MsgId::Plain, {Format("%s due to system error %lu", what.c_str(), error)});
  return result;
}

ResultCode AddDevices(HDEVINFO list, uint32_t classes) {
  for (const DeviceClass& wanted : kDeviceClasses) {
    if (!(classes & wanted.bit)) continue;
    if (SetupDiGetClassDevsExA(&wanted.guid, nullptr, nullptr, wanted.flags, list, nullptr, nullptr) ==
        INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      return ReportSystemError(error, Format("Failed to get devices of class %s", wanted.name), ResultCode::NoMemory);
    }
  }
  return ResultCode::Ok;
}

// The lists of the two adapter classes hold other devices too.
bool BelongsTo(HDEVINFO list, SP_DEVINFO_DATA& device, uint32_t classes) {
  if (classes == KO_CLASS_SCSI_ADAPTER) return device.ClassGuid == kScsiAdapters;
  if (classes != KO_CLASS_ATAPI_CHANNEL) return true;
  char id[MAX_PATH]{};
  return SetupDiGetDeviceInstanceIdA(list, &device, id, sizeof(id), nullptr) &&
         TextOf(id).starts_with(kAtapiChannelPrefix);
}

bool SetSecurity(HDEVINFO list, SP_DEVINFO_DATA& device, Bytes descriptor) {
  const BYTE* const bytes = descriptor.empty() ? nullptr : descriptor.data();
  if (SetupDiSetDeviceRegistryPropertyA(list, &device, SPDRP_SECURITY, bytes, static_cast<DWORD>(descriptor.size()))) {
    return true;
  }
  if (bytes || GetLastError() != ERROR_INVALID_DATA) return false;
  // Removing a descriptor that is not there is no failure.
  DWORD size = 0;
  return !SetupDiGetDeviceRegistryPropertyA(list, &device, SPDRP_SECURITY, nullptr, nullptr, 0, &size) &&
         GetLastError() == ERROR_INVALID_DATA && size == 0;
}

ResultCode SetDevClassSecurity(uint32_t classes, Bytes descriptor) {
  const HDEVINFO list = SetupDiCreateDeviceInfoList(nullptr, nullptr);
  if (list == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return ReportSystemError(error, "Failed to get device information list", ResultCode::NoMemory);
  }
  const ScopeExit destroy([&] { SetupDiDestroyDeviceInfoList(list); });
  KO_TRY(AddDevices(list, classes));

  SP_DEVINFO_DATA device{.cbSize = sizeof(device)};
  bool refused = false;
  for (DWORD index = 0; !refused && SetupDiEnumDeviceInfo(list, index, &device); ++index) {
    refused = BelongsTo(list, device, classes) && !SetSecurity(list, device, descriptor);
  }
  const DWORD error = GetLastError();
  if (!refused && (error == ERROR_NO_MORE_ITEMS || error == ERROR_SUCCESS)) return ResultCode::Ok;
  return ReportSystemError(error, "Failed to set new device security descriptor", ResultCode::DeviceAccess);
}

// A descriptor's offsets are not to be trusted before they have been compared with its size.
bool HoldsSid(Bytes descriptor, DWORD offset) {
  if (offset == 0) return true;
  constexpr size_t kHeaderSize = offsetof(SID, SubAuthority);
  return Contains(descriptor, offset, kHeaderSize) &&
         Contains(descriptor, offset, GetSidLengthRequired(descriptor[offset + offsetof(SID, SubAuthorityCount)]));
}

bool HoldsAcl(Bytes descriptor, DWORD offset) {
  if (offset == 0) return true;
  const auto list = LoadAt<ACL>(descriptor, offset);
  return list && Contains(descriptor, offset, list->AclSize);
}

}  // namespace

bool SystemHasSecurityDescriptors() { return Has(CsOsFlags(), OsFlags::Nt50); }

bool IsSecurityDescriptor(Bytes descriptor) {
  const auto header = LoadAt<SECURITY_DESCRIPTOR_RELATIVE>(descriptor);
  return header && (header->Control & SE_SELF_RELATIVE) && HoldsSid(descriptor, header->Owner) &&
         HoldsSid(descriptor, header->Group) && HoldsAcl(descriptor, header->Sacl) &&
         HoldsAcl(descriptor, header->Dacl) && IsValidSecurityDescriptor(const_cast<uint8_t*>(descriptor.data()));
}

ScsiError GetDriveSecurity(const ScsiPort& port, MutableBytes descriptor, uint32_t& size) {
  constexpr SECURITY_INFORMATION kParts =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  DeviceFile drive;
  KO_TRY(drive.Open(port.path, READ_CONTROL));
  DWORD used = 0;
  if (!GetKernelObjectSecurity(drive.handle(), kParts, descriptor.data(), static_cast<DWORD>(descriptor.size()),
                               &used)) {
    return LastDeviceError();
  }
  size = GetSecurityDescriptorLength(descriptor.data());
  return ScsiError::Ok;
}

ScsiError SetDriveSecurity(const ScsiPort& port, Bytes descriptor) {
  // To a single drive the system cannot give back its default, and an absent list would let everybody in.
  if (descriptor.empty()) return ScsiError::Unsupported;
  DeviceFile drive;
  KO_TRY(drive.Open(port.path, READ_CONTROL | WRITE_DAC));
  const bool set =
      SetKernelObjectSecurity(drive.handle(), DACL_SECURITY_INFORMATION, const_cast<uint8_t*>(descriptor.data()));
  return set ? ScsiError::Ok : LastDeviceError();
}

ResultCode SetDevClassSecurityInfo(uint32_t classes, Bytes descriptor) {
  for (const uint32_t group : {kDriveClasses, KO_CLASS_SCSI_ADAPTER, KO_CLASS_ATAPI_CHANNEL}) {
    if (classes & group) KO_TRY(SetDevClassSecurity(classes & group, descriptor));
  }
  return ResultCode::Ok;
}

}  // namespace ko
