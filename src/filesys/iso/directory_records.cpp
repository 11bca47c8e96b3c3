/*
 * Turns directory entries into the bytes that stand for them in a directory. SizeOf tells how much
 * room a record takes and Write fills room of just that size, so both must count the same parts:
 * fixed part, identifier, version, padding and system use fields. WriteDots makes the two records
 * that open a directory, and shares MakeFixedPart and WriteSystemUse with Write. The version, the
 * XA choice, the CGMS field and the file set's date are settled once, in the constructor.
 */
#include "filesys/iso/directory_records.h"

#include "base/numbers.h"
#include "filesys/iso/iso_file_set.h"
#include "filesys/iso/iso_volume.h"
#include "runtime/report.h"

namespace ko {
namespace {

// The same two characters as single bytes and as 16-bit units, high byte first, to match the
// coding of the identifier they follow.
constexpr uint8_t kVersion[] = {';', '1'};
constexpr uint8_t kWideVersion[] = {0, ';', 0, '1'};

// An item outside a zone has no block address to record, so it counts as no extent at all: address
// 0 and length 0.
const FsVolumeZoneData* ExtentOf(const IsoDirEntry& entry) {
  const FsVolumeZoneData* item = entry.dataItem();
  return item && item->zone() ? item : nullptr;
}

uint64_t DataLengthOf(const IsoDirEntry& entry) {
  const FsVolumeZoneData* extent = ExtentOf(entry);
  return extent ? extent->GetDataSize() : 0;
}

XaAttributes XaAttributesOf(const IsoDirEntry& entry) {
  if (entry.IsDirectory()) return XaAttributes::Directory;
  switch (entry.fileType()) {
    case IsoFileType::Form2: return XaAttributes::Form2;
    case IsoFileType::Audio: return XaAttributes::Audio;
    default: return XaAttributes::Form1;
  }
}

}  // namespace

DirectoryRecords::DirectoryRecords(const IsoFileSet& fileSet)
    : fileSet_(fileSet), isXa_(fileSet.IsXa()), fileSetDate_(fileSet.fileSetDate().StoreShort()) {
  if (Has(fileSet.rules().flags, NameFlags::Version)) {
    version_ = fileSet.type() == FileSetType::Joliet ? Bytes(kWideVersion) : Bytes(kVersion);
  }
  if (const DvdCgmsInfo& cgms = fileSet.volume().cgmsInfo(); cgms.present()) cgms_ = cgms.Encode();
}

ResultCode DirectoryRecords::CheckDataLength(const IsoDirEntry& entry) {
  // An entry without an extent has length 0 and passes the first test below, so dataItem() is not
  // null where the second asks for its flags.
  const uint64_t length = DataLengthOf(entry);
  // Another writer may have used the last few bytes that the field can count.
  if (length <= kMaxIsoFileSize || (length <= UINT32_MAX && entry.dataItem()->Has(ZoneDataFlags::Recorded))) {
    return ResultCode::Ok;
  }
  ReportBadRequest("Source file is too big for ISO 9660 or Joliet volumes");
  return ResultCode::BadParameter;
}

uint32_t DirectoryRecords::SizeOf(const IsoDirEntry& entry) const {
  // Write must not be called for such an entry; the directory skips it by this 0.
  if (entry.fileType() == IsoFileType::OptionalData && DataLengthOf(entry) == 0) return 0;
  const size_t named = sizeof(DirectoryRecord) + entry.idLength() + VersionOf(entry).size();
  // An even size puts the system use fields at an even offset: 43 bytes of fixed part, identifier
  // and version take 44.
  return static_cast<uint32_t>(RoundUp(named, 2)) + SystemUseSize();
}

DotRecord DirectoryRecords::MakeDot(const IsoDirEntry& directory, DotId id) const {
  return {MakeFixedPart(directory, sizeof(DotRecord), sizeof(id)), id};
}

void DirectoryRecords::WriteDots(const IsoDirEntry& directory, MutableBytes sector) const {
  for (const DotId id : {DotId::Self, DotId::Parent}) {
    // Takes for granted that parent() is never null, for the root either.
    const IsoDirEntry& described = id == DotId::Self ? directory : IsoDirEntry::From(directory.parent()->entry());
    DotRecord dot = MakeDot(described, id);
    // MakeDot counts no system use fields, so the length is raised to cover those that follow.
    dot.record.length = static_cast<uint8_t>(dotSize());
    StoreAt(sector, 0, dot);
    WriteSystemUse(described, sector.subspan(sizeof(dot)));
    sector = sector.subspan(dotSize());
  }
}

ResultCode DirectoryRecords::Write(const IsoDirEntry& entry, MutableBytes record) const {
  KO_TRY(CheckDataLength(entry));
  ObjectId id;
  KO_TRY(entry.GetObjectId(id));
  // The recorded identifier length includes the version, so this comes before the fixed part is
  // made.
  id.Append(VersionOf(entry));

  DirectoryRecord fixed = MakeFixedPart(entry, record.size(), id.size());
  // Directories, and files without a source object, keep the file set's date that MakeFixedPart
  // put in.
  if (!entry.IsDirectory() && entry.object() &&
      IsOneOf(fileSet_.fileTimeMode(), FileTimeMode::SourceWriteTime, FileTimeMode::SourceTimes)) {
    koObjectInfo info;
    KO_TRY(entry.GetObjectInfo(info));
    fixed.recorded = RecordedAt(ToFileTime(info.LastWriteTime));
  }
  StoreAt(record, 0, fixed);
  CopyBytes(record.subspan(sizeof(fixed)), id);
  // Taken from the end, which steps over a padding byte behind the identifier.
  WriteSystemUse(entry, record.last(SystemUseSize()));
  return ResultCode::Ok;
}

// A short time keeps whole seconds alone.
IsoShortTime DirectoryRecords::RecordedAt(FileTime time) const {
  const IsoTimeStamp stamp(time, fileSet_.fileZoneOffset());
  if (!stamp.HasLegalOffset()) return stamp.StoreShort();
  // An empty optional differs from every value, so the first call always stores. These members
  // change in a const method, so one object must not serve two threads at once.
  if (time / kTicksPerSecond != lastSecond_) {
    lastRecorded_ = stamp.StoreShort();
    lastSecond_ = time / kTicksPerSecond;
  }
  return lastRecorded_;
}

Bytes DirectoryRecords::VersionOf(const IsoDirEntry& entry) const { return entry.IsDirectory() ? Bytes() : version_; }

uint32_t DirectoryRecords::SystemUseSize() const {
  return (isXa_ ? sizeof(XaSystemUse) : 0) + (cgms_ ? sizeof(CgmsField) : 0);
}

DirectoryRecord DirectoryRecords::MakeFixedPart(const IsoDirEntry& entry, size_t size, size_t idLength) const {
  const FsVolumeZoneData* extent = ExtentOf(entry);
  IsoFileFlags flags = IsoFileFlags::None;
  SetFlag(flags, IsoFileFlags::Directory, entry.IsDirectory());
  SetFlag(flags, IsoFileFlags::Hidden, entry.IsHidden());
  return {.length = static_cast<uint8_t>(size),
          .extent = extent ? extent->GetBlockAddress() : 0,
          .dataLength = static_cast<uint32_t>(DataLengthOf(entry)),
          .recorded = fileSetDate_,
          .flags = flags,
          .volumeSequenceNumber = 1,
          .identifierLength = static_cast<uint8_t>(idLength)};
}

void DirectoryRecords::WriteSystemUse(const IsoDirEntry& entry, MutableBytes area) const {
  if (isXa_) {
    StoreAt(area, 0,
            XaSystemUse{
                .attributes = Raw(XaAttributesOf(entry)), .signature = {'X', 'A'}, .fileNumber = entry.fileNumber()});
    // The CGMS field lies behind the XA entry, or at the start of the area when there is none.
    area = area.subspan(sizeof(XaSystemUse));
  }
  // SystemUseSize() counts this field for directories too; their room for it keeps the caller's
  // zeros.
  if (cgms_ && !entry.IsDirectory()) StoreAt(area, 0, *cgms_);
}

}  // namespace ko
