// A boot image that a host hands over, whose partition table is read under hard-disk emulation. The image is a sparse
// input; the variant chooses the emulation, whether the system type is left to the image, and the file systems.
#include "base/sector.h"
#include "fuzz/samples.h"

namespace ko::test {
namespace {

constexpr size_t kDiskSectorSize = 512;
constexpr uint8_t kEmulations[] = {KO_BOOT_HARD_DISK, KO_BOOT_NO_EMULATION, KO_BOOT_FLOPPY_1200, KO_BOOT_FLOPPY_1440,
                                   KO_BOOT_FLOPPY_2880};
constexpr uint32_t kFileSystems[] = {KO_FS_ISO9660, KO_FS_ISO9660 | KO_FS_JOLIET | KO_FS_UDF, KO_FS_JOLIET};

void RunBootImage(const Input& input) {
  constexpr uint8_t kFat16 = 0x06;
  const uint32_t emulation = input.variant % std::size(kEmulations);
  const uint32_t fileSystems = input.variant / std::size(kEmulations) / 2 % std::size(kFileSystems);
  koBootImageParam param = Sized<koBootImageParam>();
  param.Bootable = 1;
  param.MediaType = kEmulations[emulation];
  param.SystemType = input.variant / std::size(kEmulations) % 2 != 0 ? kFat16 : 0;
  param.SectorCount = 4;
  CopyText(param.IdString, "ORVEL");

  const std::string image = WriteSparseFile("boot.img", input);
  const Volume volume = SampleVolume(kFileSystems[fileSystems]);
  if (Failed(volume.Call(KoVolAddBootDefaultImage, image.c_str(), &param))) return;
  Ignore(volume.WriteImage(Scratch() / "boot.iso"));
}

// A disk's first sector: a partition table whose first entry has this type, and the signature.
ByteVector MasterBootRecord(uint8_t type) {
  constexpr size_t kTable = 446;
  constexpr size_t kEntrySize = 16;
  constexpr size_t kTypeInEntry = 4;
  ByteVector sector(kDiskSectorSize);
  sector[0] = 0xEB;
  sector[kTable] = 0x80;
  sector[kTable + kTypeInEntry] = type;
  sector[kTable + kEntrySize + kTypeInEntry] = 0x83;
  StoreAt(sector, kDiskSectorSize - sizeof(Le16), Le16(0xAA55));
  return sector;
}

Inputs BootImageSeeds() {
  constexpr uint32_t kFloppy1440 = 1440 * kKiB;
  Inputs seeds;
  const auto add = [&](Bytes first, uint32_t size, uint32_t variant) {
    ByteVector image(size);
    CopyBytes(image, first);
    seeds.push_back(SparseInput(image));
    seeds.back().variant = variant;
  };
  constexpr uint32_t kSystemGiven = std::size(kEmulations);
  constexpr uint32_t kAllFileSystems = 2 * std::size(kEmulations);
  add(MasterBootRecord(0x0C), 64 * kDiskSectorSize, 0);
  add(MasterBootRecord(0x0C), 64 * kDiskSectorSize, kAllFileSystems);
  add(MasterBootRecord(0x07), kDiskSectorSize, kSystemGiven);
  add(MasterBootRecord(0x0B), kDiskSectorSize - 1, 0);
  add(MasterBootRecord(0), 4 * kDataSectorSize, 1);
  add(MasterBootRecord(0x01), kFloppy1440, 3 + kAllFileSystems);
  return seeds;
}

const Target kBootImage("boot_image", RunBootImage, BootImageSeeds);

}  // namespace
}  // namespace ko::test
