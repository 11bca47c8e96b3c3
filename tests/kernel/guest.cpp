/*
 * Gives the kernel tests their data paths, their drives and the file trees they share. A drive is
 * identified by its SCSI target number, which is matched against the library's device list and
 * against sysfs, and which names the drive's recorded image. Lookups that find nothing add a test
 * failure and still return a value, so callers run on after one. Detaching and rescanning a drive
 * happens in the background, so those steps are polled.
 */
#include "kernel/guest.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "device/detect/image_file.h"
#include "platform/os.h"
#include "support/temp_dir.h"

namespace ko::test {
namespace {

// An unset variable fails the test but yields an empty folder, since building a string from null
// is undefined.
std::string Folder(const char* variable) {
  const char* const folder = std::getenv(variable);
  EXPECT_NE(folder, nullptr) << variable << " is not set";
  return folder != nullptr ? folder : "";
}

uint8_t TargetOf(GuestDrive drive) { return static_cast<uint8_t>(drive); }

// The kernel attaches and detaches devices in the background.
bool Eventually(const std::function<bool()>& done) {
  // The condition is tested at once, then after each pause, up to 100 times in all.
  constexpr int kAttempts = 100;
  constexpr uint32_t kPause = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt, CsSleep(kPause)) {
    if (done()) return true;
  }
  return false;
}

// Empty when there is none.
std::string FindBlockDevice(GuestDrive drive) {
  for (const auto& block : std::filesystem::directory_iterator("/sys/block")) {
    const std::string name = block.path().filename();
    // Block devices without a "device" link give an empty address through the error code instead
    // of an exception, and so match nothing.
    std::error_code error;
    // The link ends in "host:channel:target:lun".
    const std::string address = std::filesystem::read_symlink(block.path() / "device", error).filename();
    unsigned target = 0;
    // For "3:0:2:0" this reads target 2; the skipped fields do not count towards the result of
    // sscanf.
    if (name.starts_with("sr") && std::sscanf(address.c_str(), "%*u:%*u:%u", &target) == 1 &&
        target == TargetOf(drive)) {
      return "/dev/" + name;
    }
  }
  return {};
}

}  // namespace

std::string GuestData(const std::string& name) { return Folder("KODEON_GUEST_DATA") + "/" + name; }

std::string RecordedDisc(GuestDrive drive) {
  return Folder("KODEON_RECORDED_DISCS") + "/" + std::to_string(TargetOf(drive)) + ".iso";
}

uint32_t DeviceNumberOf(GuestDrive drive) {
  constexpr size_t kMostDrives = 16;
  std::vector<koDevInfo> list(kMostDrives, Sized<koDevInfo>());
  const uint32_t count = Get(KoDevGetDevList, nullptr, list.data(), static_cast<uint32_t>(list.size()));
  for (uint32_t number = 0; number < count; ++number) {
    // The index in the list serves as the device number.
    if (list[number].Target == TargetOf(drive)) return number;
  }
  ADD_FAILURE() << "no drive has the target " << int{TargetOf(drive)};
  return UINT32_MAX;
}

std::string BlockDeviceOf(GuestDrive drive) {
  const std::string device = FindBlockDevice(drive);
  EXPECT_NE(device, "") << "no block device has the target " << int{TargetOf(drive)};
  return device;
}

std::string RediscoveredBlockDevice(GuestDrive drive) {
  const std::filesystem::path device = "/sys/block" / std::filesystem::path(BlockDeviceOf(drive)).filename() / "device";
  // The host number must be read before the delete, which takes the link away. stoi stops at the
  // first colon, so "3:0:2:0" gives 3.
  const std::string host = "host" + std::to_string(std::stoi(std::filesystem::read_symlink(device).filename()));
  // The temporary stream closes at the end of the statement, so the write has reached sysfs before
  // the polling starts.
  std::ofstream(device / "delete") << "1";
  EXPECT_TRUE(Eventually([&] { return FindBlockDevice(drive).empty(); })) << "the kernel kept the device";
  // The three dashes are wildcards for channel, target and lun.
  std::ofstream("/sys/class/scsi_host/" + host + "/scan") << "- - -";
  std::string found;
  // The drive may return under another name, and its node in /dev can appear later than its sysfs
  // entry, so it must also open.
  EXPECT_TRUE(Eventually([&] { return !(found = FindBlockDevice(drive)).empty() && std::ifstream(found).good(); }))
      << "the kernel did not find the target " << int{TargetOf(drive)} << " again";
  return found;
}

ByteVector ReadBlockDevice(const std::string& device, size_t size) {
  ByteVector bytes(size);
  std::ifstream stream(device, std::ios::binary);
  stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
  // A short read shrinks the result to the bytes that arrived.
  bytes.resize(static_cast<size_t>(stream.gcount()));
  return bytes;
}

ByteVector TrackFileData(const std::string& path) { return ReadFileBytes(path, sizeof(ImageContainerHeader)); }

testing::AssertionResult SameBytes(Bytes expected, Bytes actual) {
  // The comparison stops at the end of the shorter range, so both ends must be reached: with 10
  // bytes expected and the first 8 found, the difference is at 8.
  const auto [wanted, found] = std::ranges::mismatch(expected, actual);
  if (wanted == expected.end() && found == actual.end()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << expected.size() << " bytes expected, " << actual.size()
                                     << " found, the first difference at " << (wanted - expected.begin());
}

SourceTree PressedFiles() {
  // Covers a size that does not fill its last sector, names with spaces and an empty file.
  return SourceTree().AddFile("Pressed Film.bin", 1'500'001).AddFile("docs/Read Me.txt", 321).AddFile("docs/empty", 0);
}

SourceTree FirstSessionFiles() {
  return SourceTree().AddFile("First Session.bin", 900'000).AddFile("shared/notes.txt", 99);
}

SourceTree SecondSessionFiles() {
  // Shares only the folder "shared" with the first session, so the two trees can be joined without
  // replacing a file.
  return SourceTree().AddFile("Second Session.bin", 400'000).AddFile("shared/later.txt", 2048);
}

}  // namespace ko::test
