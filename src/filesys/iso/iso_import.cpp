/*
 * Finds the wanted descriptor in a recorded session, checks it, and lists directories from the
 * extents that their records name. IsoVolumeImport::Create must succeed first; GetRootInfo then
 * gives the start, and OpenDirectory makes a reader for it and for each directory found below. A
 * reader keeps a small buffer that Refill tops up block by block, TakeRecord cuts checked records
 * from it, and ReadEntry turns them into an identifier and an object description. Every record,
 * the root's included, passes IsoCheckDirRecord against the same end of the volume.
 */
#include "filesys/iso/iso_import.h"

#include <algorithm>
#include <string>

#include "base/numbers.h"
#include "filesys/iso/identifiers.h"
#include "filesys/iso/time_stamp.h"
#include "runtime/report.h"

namespace ko {
namespace {

// A record gives its length in one byte, so with this many bytes unread the next record is whole.
constexpr size_t kLongestRecord = UINT8_MAX;
constexpr std::string_view kIllegalAddress = "Illegal address found in Directory Record in ISO volume";

ResultCode Refuse(std::string_view text) { return ReportFailure(text, ResultCode::BadStructure); }

uint64_t BlockBehind(uint32_t firstBlock, uint64_t length, uint32_t blockSize) {
  // The sum is taken in 64 bits and cannot wrap. With blocks of 2048 bytes, 5000 bytes from block
  // 100 take 3 blocks and give 103; a length of 0 gives the first block itself.
  return firstBlock + DivideRoundingUp(length, blockSize);
}

// `end` is the first block behind the volume.
ResultCode IsoCheckDirRecord(const DirectoryRecord& record, size_t available, uint32_t blockSize, uint64_t end) {
  if (record.length > available || record.length < sizeof(DotRecord) || record.length % 2 != 0) {
    return Refuse("Illegal directory record found in ISO volume");
  }
  // Callers cut the identifier out by its own length, so it must lie within the record.
  if (record.length < sizeof(record) + record.identifierLength) {
    return Refuse("Illegal length specified for Directory Record in ISO volume");
  }
  if (record.extendedAttributeLength != 0 || record.fileUnitSize != 0 || record.interleaveGap != 0) {
    return Refuse("Illegal attributes specified in Directory Record in ISO volume");
  }
  // An empty file has no place, so wherever its record points is no fault.
  const uint64_t behind = BlockBehind(record.extent, record.dataLength, blockSize);
  if (behind > UINT32_MAX || (record.dataLength != 0 && behind > end)) return Refuse(kIllegalAddress);
  return ResultCode::Ok;
}

// A bad time zone offset is no reason to refuse the volume: it is reported as a warning, and the
// present time stands in.
FileTime RecordingTime(const DirectoryRecord& record) {
  const IsoTimeStamp stamp = IsoTimeStamp::ParseShort(record.recorded);
  if (stamp.HasLegalOffset()) return stamp.time();
  ReportMessage("Illegal time zone offset in IsoTimeStamp::Check()", MsgSeverity::Warning);
  return CsGetSystemTimeAsFileTime();
}

koObjectInfo InfoOf(const DirectoryRecord& record) {
  const KoFileTime time = ToKoFileTime(RecordingTime(record));
  return {.StructLength = sizeof(koObjectInfo),
          .Attributes = KO_OBJECT_RECORDED | (Has(record.flags, IsoFileFlags::Directory) ? KO_OBJECT_DIRECTORY : 0) |
                        (Has(record.flags, IsoFileFlags::Hidden) ? KO_OBJECT_HIDDEN : 0),
          .CreationTime = time,
          .LastAccessTime = time,
          .LastWriteTime = time,
          .StartSector = record.extent,
          .Size = record.dataLength};
}

bool IsDotRecord(const DirectoryRecord& record, Bytes identifier) {
  return Has(record.flags, IsoFileFlags::Directory) && identifier.size() == 1 &&
         IsOneOf(DotId{identifier[0]}, DotId::Self, DotId::Parent);
}

// The digits and the ";" are ASCII, so each is one unit of the coding.
Bytes WithoutVersion(Bytes identifier, size_t width) {
  // Walks back over digits to a ";": "FOO.TXT;1" becomes "FOO.TXT", while "README" and "123" stay
  // whole. In Joliet the high byte comes first and must be 0 for an ASCII unit. The size must be a
  // multiple of the width, or `end` would step past 0.
  for (size_t end = identifier.size(); end != 0; end -= width) {
    if (width != 1 && identifier[end - width] != 0) break;
    const uint8_t character = identifier[end - 1];
    if (character == ';') return identifier.first(end - width);
    if (character < '0' || character > '9') break;
  }
  return identifier;
}

ResultCode MakeId(FileSetType type, const DirectoryRecord& record, Bytes identifier, ObjectId& id) {
  const size_t width = type == FileSetType::Joliet ? sizeof(char16_t) : 1;
  // An odd last byte of a Joliet identifier is no whole unit and is dropped, so 7 bytes count as
  // 6. Directories have no version, so a ";1" at the end of theirs belongs to the name.
  identifier = identifier.first(RoundDown(identifier.size(), width));
  if (!Has(record.flags, IsoFileFlags::Directory)) identifier = WithoutVersion(identifier, width);

  const EntryName name = IsoDecodeId(type, identifier);
  if (identifier.size() > kMaxIsoIdLength || !IsSafeName(name.view())) {
    // The name, as far as it can be shown, tells the host which object it is.
    std::u16string shown(name.view());
    // Control characters are replaced for the message alone.
    std::ranges::replace_if(
        shown, [](char16_t unit) { return unit < u' '; }, u'?');
    MsgPrint(MsgSeverity::Error, MsgId::Plain,
             {u"Illegal identifier found in Directory Record in ISO volume: \"" + shown + u"\""});
    return ResultCode::BadStructure;
  }
  id = ObjectId(identifier);
  return ResultCode::Ok;
}

bool IsJoliet(const IsoDescriptorRecord& descriptor) {
  return descriptor.header.type == IsoDescriptorType::Supplementary &&
         IsOneOf(descriptor.escapeSequence, kUcs2Level1, kUcs2Level2, kUcs2Level3);
}

bool Describes(const IsoDescriptorRecord& descriptor, FileSetType type) {
  return type == FileSetType::Iso9660 ? descriptor.header.type == IsoDescriptorType::Primary : IsJoliet(descriptor);
}

// ECMA-119 (4th edition) 8.5: an Enhanced Volume Descriptor is a supplementary one of version 2. Whatever its version,
// a supplementary descriptor that is not Joliet is none that the import reads.
bool IsPassedOver(const IsoDescriptorRecord& descriptor) {
  // The version is left out of the test on purpose, so supplementary descriptors of other versions
  // are skipped too. A wrong standard identifier is not skipped and goes on to the validity check.
  const IsoDescriptorHeader& header = descriptor.header;
  return header.type == IsoDescriptorType::Supplementary &&
         header.standardIdentifier == IsoDescriptorHeader::Of(header.type).standardIdentifier && !IsJoliet(descriptor);
}

}  // namespace

// ---- A directory ----

IsoDirImport::IsoDirImport(const SessionSource& source, FileSetType type, uint64_t end, const koObjectInfo& directory)
    : source_(source), type_(type), end_(end), nextBlock_(directory.StartSector), left_(directory.Size) {}

ResultCode IsoDirImport::ReadEntry(Window window, ObjectId& id, koObjectInfo& info) {
  // Cleared first, so that no failure leaves the values of the entry before.
  id.Resize(0);
  info = {};
  DirectoryRecord record;
  Bytes identifier;
  do {
    KO_TRY(TakeRecord(window, record, identifier));
  } while (IsDotRecord(record, identifier));

  if (Has(record.flags, IsoFileFlags::MultiExtent)) {
    return Refuse("Session with a file of several extents cannot be continued");
  }
  if (Has(record.flags, IsoFileFlags::Associated | IsoFileFlags::RecordFormat)) {
    return Refuse("Unsupported file flags found in Directory Record in ISO volume");
  }
  KO_TRY(MakeId(type_, record, identifier, id));
  info = InfoOf(record);
  return ResultCode::Ok;
}

// `identifier` is good until the next call.
ResultCode IsoDirImport::TakeRecord(Window window, DirectoryRecord& record, Bytes& identifier) {
  // Zeros fill each sector behind its last record.
  for (Refill(window); !unread().empty() && unread().front() == 0; Refill(window)) {
    // The zeros may run to the end of the buffer, so the loop refills and looks again. No record
    // can begin with 0, since its first byte is its length.
    const Bytes rest = unread();
    position_ += std::find_if(rest.begin(), rest.end(), [](uint8_t byte) { return byte != 0; }) - rest.begin();
  }
  const Bytes rest = unread();
  // Too few bytes for even the shortest record mean the end of the directory, unless a failed read
  // caused it.
  if (rest.size() < sizeof(DotRecord)) return cutShort_ ? ResultCode::Medium : ResultCode::ObjectNotFound;
  record = *LoadAt<DirectoryRecord>(rest);
  // Must come before the check of the record, which would call one that a failed read has cut off
  // a bad structure.
  if (cutShort_ && record.length > rest.size()) return ResultCode::Medium;
  KO_TRY(IsoCheckDirRecord(record, rest.size(), source_.blockSize(), end_));
  // Only the record's own bytes, so that nothing of the next one is taken for it.
  identifier = rest.first(record.length).subspan(sizeof(record), record.identifierLength);
  position_ += record.length;
  return ResultCode::Ok;
}

// Until the next record is whole, if the directory goes that far.
void IsoDirImport::Refill(Window window) {
  while (unread().size() < kLongestRecord && left_ != 0 && !cutShort_) {
    // Dropping what has been consumed keeps the buffer below one longest record plus one block. It
    // also moves the bytes, which ends the life of identifiers handed out before.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<ptrdiff_t>(position_));
    position_ = 0;
    const size_t kept = buffer_.size();
    buffer_.resize(kept + source_.blockSize());
    // A failed read stops all further ones, but the records already in the buffer are still
    // delivered before Medium is answered.
    cutShort_ = Failed(source_.ReadSector(window, nextBlock_++, MutableBytes(buffer_).subspan(kept)));
    // Of the last block only the directory's own bytes count: with 3000 bytes and blocks of 2048,
    // first 2048 are kept, then 952.
    const uint64_t count = cutShort_ ? 0 : std::min<uint64_t>(left_, source_.blockSize());
    buffer_.resize(kept + count);
    left_ -= count;
  }
}

// ---- The volume ----

ResultCode IsoVolumeImport::Create(Window window, FileSetType type) {
  // The old result goes first and the new descriptor is stored last, so after any failure
  // descriptor() is null and directories cannot be opened.
  descriptor_.reset();
  openedExtents_.clear();
  if (source_.blockSize() == 0) return ResultCode::Internal;
  if (type == FileSetType::Udf) return ResultCode::BadRequest;
  type_ = type;

  IsoDescriptorRecord found;
  KO_TRY(FindDescriptor(window, found));
  if (found.fileStructureVersion != kIsoFileStructureVersion) {
    return Refuse("Illegal file structure version in ISO Primary Volume Descriptor");
  }
  if (found.logicalBlockSize != source_.blockSize()) {
    return Refuse("Illegal logical block size in ISO Primary Volume Descriptor");
  }
  // ECMA-119 8.4.8: every extent lies in the volume space, whose blocks are counted from the first block of the medium.
  // The size is counted here from the session's start, the more lenient bound, so that a writer that did so passes.
  end_ = std::min(source_.end(), uint64_t{source_.start()} + found.volumeSpaceSize);
  // Needs end_, which is therefore set above. The root record lies in a field of fixed size, and
  // its length may not exceed that.
  KO_TRY(IsoCheckDirRecord(found.root.record, sizeof(found.root), source_.blockSize(), end_));
  rootInfo_ = InfoOf(found.root.record);
  descriptor_ = found;
  return ResultCode::Ok;
}

ResultCode IsoVolumeImport::FindDescriptor(Window window, IsoDescriptorRecord& found) const {
  const uint32_t blockSize = source_.blockSize();
  // Descriptors are counted in sectors but read in blocks. With 512-byte blocks a sector takes 4,
  // so the search starts 64 blocks behind the session's start, after a system area of 16 sectors.
  const uint32_t blocksPerSector = DivideRoundingUp(kIsoSectorSize, blockSize);
  ByteVector sector(size_t{blocksPerSector} * blockSize);
  uint32_t block = source_.start() + kIsoSystemAreaSectors * blocksPerSector;
  do {
    for (size_t filled = 0; filled < sector.size(); filled += blockSize) {
      KO_TRY(source_.ReadSector(window, block++, MutableBytes(sector).subspan(filled, blockSize)));
    }
    found = *LoadAt<IsoDescriptorRecord>(sector);
    // `continue` goes to the loop's condition, which holds here because a descriptor passed over
    // is a supplementary one and no terminator.
    if (IsPassedOver(found)) continue;
    if (!found.header.IsValid()) return Refuse("Bad descriptor found in Volume Descriptor Sequence in ISO volume");
    if (Describes(found, type_)) return ResultCode::Ok;
  } while (found.header.type != IsoDescriptorType::Terminator);
  return Refuse("Primary Volume Descriptor not found in ISO volume");
}

ResultCode IsoVolumeImport::GetRootInfo(koObjectInfo& info) const {
  if (!descriptor_) return ResultCode::BadStructure;
  info = rootInfo_;
  return ResultCode::Ok;
}

ResultCode IsoVolumeImport::OpenDirectory(const koObjectInfo& info, std::unique_ptr<IsoDirImport>& directory) {
  directory.reset();
  if (!descriptor_) return ResultCode::Internal;
  if ((info.Attributes & KO_OBJECT_DIRECTORY) == 0) {
    ReportInternalError("Bad information structure given in IsoDirImport::Create()");
    return ResultCode::BadStructure;
  }
  // The claim outlasts the reader: a directory with contents cannot be opened again until Create
  // clears the list.
  if (!ClaimExtent(info)) return Refuse(kIllegalAddress);
  directory = std::make_unique<IsoDirImport>(source_, type_, end_, info);
  return ResultCode::Ok;
}

// No block may belong to two directories, so an import never reads more than the medium holds.
bool IsoVolumeImport::ClaimExtent(const koObjectInfo& directory) {
  // An empty directory takes no block and reads nothing, so it may be opened any number of times.
  if (directory.Size == 0) return true;
  const uint64_t end = BlockBehind(directory.StartSector, directory.Size, source_.blockSize());
  // Claimed extents never overlap, so only the first one that ends behind the new start needs a
  // look. If blocks 100 to 102 are claimed, under key 103, a directory at 102 finds that entry and
  // is refused, while one at 103 looks past it.
  const auto next = openedExtents_.upper_bound(directory.StartSector);
  if (next != openedExtents_.end() && next->second < end) return false;
  openedExtents_.emplace_hint(next, end, directory.StartSector);
  return true;
}

}  // namespace ko
