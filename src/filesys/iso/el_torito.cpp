/*
 * Makes a volume bootable by a chain of addresses: the boot record holds the block address of the
 * catalog, and the catalog that of the image. EtBootRecord::Create examines the image file and
 * puts the catalog, both sites of the image and the record itself into the zone. During placing,
 * the early site decides which of the two sites takes the data. The Write methods read the
 * addresses, so they need placing to be finished.
 */
#include "filesys/iso/el_torito.h"

#include <algorithm>
#include <array>
#include <bit>

#include "base/numbers.h"
#include "engine/zone.h"
#include "filesys/iso/priorities.h"
#include "filesys/iso/structures.h"
#include "platform/file.h"
#include "runtime/report.h"

namespace ko {
namespace {

// Ends both a master boot record and the validation entry.
constexpr uint16_t kBootSignature = 0xAA55;

// El Torito 2.0
struct BootRecordDescriptor {
  IsoDescriptorHeader header = IsoDescriptorHeader::Of(IsoDescriptorType::BootRecord);
  char bootSystemId[32] = "EL TORITO SPECIFICATION";
  char bootId[32] = {};
  // The last 4 of the 75 bytes, so it starts at byte 71, where El Torito expects the pointer to
  // the catalog.
  Le32 catalog;
};
static_assert(sizeof(BootRecordDescriptor) == 75);

// El Torito 2.1
struct ValidationEntry {
  uint8_t headerId = 1;
  uint8_t platformId = 0;
  Le16 reserved = 0;
  char idString[24] = {};
  Le16 checksum = 0;  // makes the words of the entry sum to zero
  Le16 key = kBootSignature;
};
static_assert(sizeof(ValidationEntry) == 32);

// El Torito 2.2
struct DefaultEntry {
  // Any other entry that a caller declares not bootable gets 0 here.
  static constexpr uint8_t kBootable = 0x88;

  uint8_t bootIndicator;
  uint8_t mediaType;
  Le16 loadSegment;
  uint8_t systemType;
  uint8_t unused;
  Le16 sectorCount;
  Le32 loadAddress;
};
static_assert(sizeof(DefaultEntry) == 12);

struct BootCatalog {
  ValidationEntry validation;
  DefaultEntry initial;
};

// Read only to learn the type of the first partition: 446 bytes of code, 4 partitions of 16 bytes
// and the signature make 512.
struct MasterBootRecord {
  struct Partition {
    uint8_t status;
    std::array<uint8_t, 3> firstSector;
    uint8_t type;
    std::array<uint8_t, 11> extent;
  };

  std::array<uint8_t, 446> code;
  std::array<Partition, 4> partitions;
  Le16 signature;
};
static_assert(sizeof(MasterBootRecord) == 512);

ValidationEntry MakeValidationEntry(const koBootImageParam& param) {
  ValidationEntry entry{.platformId = param.PlatformId};
  CopyBytes(AsMutableBytes(entry.idString), AsBytes(param.IdString));
  // Added up while the checksum is still 0, in 16 bits that wrap. With platform 0 and an idString
  // of zeros the words 0x0001 and 0xAA55 give 0xAA56, so the checksum becomes 0x55AA and the total
  // 0x10000, which is 0 in 16 bits.
  uint16_t sum = 0;
  for (const Le16 word : std::bit_cast<std::array<Le16, sizeof(entry) / sizeof(Le16)>>(entry)) sum += word;
  entry.checksum = static_cast<uint16_t>(-sum);
  return entry;
}

// Whether UDF's descriptor sequences, which follow `image`, would then reach beyond the anchor at sector 256. Each
// takes 16 sectors at most, and starts at a multiple of 16 sectors or of the blocking factor.
bool DisplacesUdfAnchor(const FsVolumeZoneData& image) {
  constexpr uint64_t kAnchorSector = 256;
  constexpr uint32_t kSequenceSectors = 16;

  const FsVolumeZone& zone = *image.zone();
  const uint32_t alignment = std::max(zone.GetBlockingFactor(), kSequenceSectors);
  // Needs the start and the full size of the image, so Place sets the size before it asks.
  uint64_t end = DivideRoundingUp(image.GetEndOffset(), zone.sectorSize());
  for (const FsVolumeZoneData* item = zone.GetNextData(image); item; item = zone.GetNextData(*item)) {
    // Items come in the order of their priorities, so the first one at or behind the anchor's ends
    // the search. If it is not the anchor, the zone has none to displace.
    if (item->priority() >= iso_priority::kUdfAnchor) {
      return item->priority() == iso_priority::kUdfAnchor && end > kAnchorSector;
    }
    // Each item before the anchor counts as a full sequence. With an alignment of 16 and an image
    // ending at sector 230, the first brings `end` to 240 + 16 = 256, which still fits; a second
    // brings it to 272, and the image has to move.
    end = RoundUp(end, alignment) + kSequenceSectors;
  }
  return false;
}

}  // namespace

// ---- The image ----

EtBootImage::EtBootImage()
    : early_(*this, iso_priority::kBootImage), late_(*this, iso_priority::kBootImageBehindAnchor) {}

ResultCode EtBootImage::SetImage(const HostPath& path, const koBootImageParam& param) {
  if (!path.Fits()) return ReportFailure("Illegal parameter: path name of image is too long", ResultCode::BadParameter);
  path_ = path;
  param_ = param;
  errors_ = IsFixedDisk512(path) ? SourceErrors::Fail : SourceErrors::RecordZeros;

  File file;
  KO_TRY(CheckFile(file.Open(path), MsgId::FileOpen, path));
  KO_TRY(CheckFile(file.GetSize(size_), MsgId::FileRead, path));
  // Only a hard disk image whose system type the caller left at 0 needs a look inside.
  if (param.MediaType != KO_BOOT_HARD_DISK || param.SystemType != 0) return ResultCode::Ok;

  MasterBootRecord first;
  size_t count = 0;
  KO_TRY(CheckFile(file.Read(AsMutableBytes(first), count), MsgId::FileRead, path));
  // A file shorter than 512 bytes, or one without the signature, is no failure; the system type
  // then stays 0.
  if (count == sizeof(first) && first.signature == kBootSignature) param_.SystemType = first.partitions[0].type;
  return ResultCode::Ok;
}

ResultCode EtBootImage::AddTo(FsVolumeZone& zone) {
  KO_TRY(zone.AddData(early_));
  return zone.AddData(late_);
}

// Settled only once the early site has been placed, since chosen_ may change until then.
uint32_t EtBootImage::GetBlockAddress() const { return chosen_->GetBlockAddress(); }

EtBootImage::Site::Site(EtBootImage& image, DataPriority priority) : image_(image) {
  SetDataPriority(priority);
  SetFlags(ZoneDataFlags::UserBytes);
}

// The early site comes first in every layout, and chooses for both.
ResultCode EtBootImage::Site::Place(Window) {
  SetSize(image_.size_);
  // Decided afresh whenever the early site is placed, so the choice can go either way if the
  // layout has changed.
  if (this == &image_.early_) image_.chosen_ = DisplacesUdfAnchor(*this) ? &image_.late_ : this;
  // The site not chosen gives up its size, which keeps the image from taking room twice.
  if (this != image_.chosen_) SetSize(0);
  return ResultCode::Ok;
}

ResultCode EtBootImage::Site::Write(Window window) {
  if (this != image_.chosen_) return ResultCode::Ok;
  if (Has(ZoneDataFlags::Recorded)) {
    return ReportInternalError("Writing requested for recorded object in EtBootImage::Command()");
  }
  return SendRecDataFromFile(window, image_.path_, image_.errors_);
}

// ---- The catalog ----

EtBootCatalog::EtBootCatalog(const EtBootImage& image) : image_(image) { SetDataPriority(iso_priority::kBootCatalog); }

ResultCode EtBootCatalog::Place(Window) {
  SetLogicalSectorCount(1);
  return ResultCode::Ok;
}

// The image lies behind the catalog and is placed after it, so its address cannot be taken any
// earlier than here.
ResultCode EtBootCatalog::Write(Window window) {
  const koBootImageParam& param = image_.param();
  const BootCatalog catalog{MakeValidationEntry(param),
                            {.bootIndicator = param.Bootable != 0 ? DefaultEntry::kBootable : uint8_t{0},
                             .mediaType = param.MediaType,
                             .loadSegment = param.LoadSegment,
                             .systemType = param.SystemType,
                             .sectorCount = param.SectorCount,
                             .loadAddress = image_.GetBlockAddress()}};
  return SendContents(window, AsBytes(catalog), kSubmodeEndOfRecord);
}

// ---- The boot record ----

EtBootRecord::EtBootRecord() : IsoVolumeDescriptor(iso_priority::kBootRecord) {}

ResultCode EtBootRecord::Create(FsVolumeZone& zone, const HostPath& path, const koBootImageParam& param) {
  // Comes first, so that a file that cannot be read fails before anything has joined the zone.
  // Later failures do not take back what was already added.
  KO_TRY(image_.SetImage(path, param));
  KO_TRY(zone.AddData(catalog_));
  KO_TRY(image_.AddTo(zone));
  return zone.AddData(*this);
}

ResultCode EtBootRecord::Write(Window window) {
  return SendDescriptor(window, AsBytes(BootRecordDescriptor{.catalog = catalog_.GetBlockAddress()}));
}

}  // namespace ko
