/*
 * Keeps the state of one ISO 9660 or Joliet hierarchy and turns it into the volume descriptor that
 * is recorded. The texts and the volume set lie in label_, already in recorded form, and the dates
 * lie in their own time stamps; setters or an imported descriptor fill both. Create must run once
 * the volume has its zone, since it takes the default time from there and adds the descriptor, the
 * path tables and the root extent to it. PlaceDirectories then orders the tree's data before a
 * layout. At recording time MakeDescriptor copies label_ and adds the dates and the addresses that
 * the layout has given out.
 */
#include "filesys/iso/iso_file_set.h"

#include <algorithm>

#include "base/numbers.h"
#include "base/scope_exit.h"
#include "engine/fs_volume.h"
#include "filesys/iso/directory_records.h"
#include "filesys/iso/iso_import.h"
#include "filesys/iso/iso_volume.h"
#include "runtime/report.h"

namespace ko {
namespace {

// The texts of a descriptor.
template <class Record>
auto TextFields(Record& record) {
  using Field = std::span<std::remove_reference_t<decltype(record.systemId[0])>>;
  // The spans point into the record, which must outlive them, and are const for a const record.
  // The fixed order lets two records be paired field by field.
  return std::to_array<Field>({record.systemId, record.volumeId, record.volumeSetId, record.publisherId,
                               record.dataPreparerId, record.applicationId, record.copyrightFileId,
                               record.abstractFileId, record.bibliographicFileId});
}

// A time of 0 is none.
FileTime TimeOr(KoFileTime given, FileTime otherwise) { return ToFileTime(given) != 0 ? ToFileTime(given) : otherwise; }

}  // namespace

// The base must get its type first: the initialisers of descriptor_ and the path tables call
// priorities(), which asks type(). The tables also take a reference to root_, so root_ has to stay
// declared before them.
IsoFileSet::IsoFileSet(IsoVolume& volume, FileSetType type)
    : FileSet(type, DefaultIsoNameRules(type)), volume_(volume) {
  label_.volumeSetSize = 1;
  label_.volumeSequenceNumber = 1;
  ClearTexts();
  root_.BecomeRoot();
  root_.extent_.SetDataPriority(priorities().root);
}

IsoFileSet::~IsoFileSet() { DiscardNames(); }

ResultCode IsoFileSet::Create(const HostPath& tempDirectory) {
  KO_TRY(CreateNameStore(tempDirectory));
  KO_TRY(root_.SetObjectId(ObjectId(AsBytes(DotId::Self))));
  SetTimeStamps(nullptr);
  KO_TRY(zone().AddData(descriptor_));
  KO_TRY(zone().AddData(bigEndianTable_));
  KO_TRY(zone().AddData(littleEndianTable_));
  return zone().AddData(root_.extent_);
}

// The volume set size and sequence number stay as they are, for ClearTexts touches the text fields
// alone.
void IsoFileSet::Reset() {
  root_.DeleteChildren();
  ClearTexts();
  SetTimeStamps(nullptr);
}

FsVolumeZone& IsoFileSet::zone() const { return *volume_.zone(); }

const iso_priority::OfFileSet& IsoFileSet::priorities() const {
  return type() == FileSetType::Joliet ? iso_priority::kJoliet : iso_priority::kPrimary;
}

bool IsoFileSet::IsXa() const { return IsOneOf(zone().mode(), ZoneMode::XaForm1, ZoneMode::XaForm2, ZoneMode::Xa); }

ResultCode IsoFileSet::MakeIdFromObjectName(EntryKind kind, std::u16string_view name, NameSuffix suffix, ObjectId& id,
                                            bool& changed) const {
  return MakeIsoId(*this, kind, name, suffix, id, changed);
}

std::unique_ptr<NumberedIds> IsoFileSet::PrepareNumbering(EntryKind kind, std::u16string_view name) const {
  return PrepareIsoNumbering(*this, kind, name);
}

EntryName IsoFileSet::GetStringFromId(std::span<const uint8_t> id) const { return IsoDecodeId(type(), id); }

// ---- Texts ----

ResultCode IsoFileSet::SetText(std::u16string_view text, IsoCharacters characters, MutableBytes field) {
  // The conversion goes into a buffer of the field's size, so a refused text leaves the field as
  // it was. In the other replacement modes the converted text is stored even if characters had to
  // change.
  ByteVector converted(field.size());
  if (!IsoConvertChars(*this, text, characters, converted) && rules().mode == ReplacementMode::Refuse) {
    return ResultCode::BadIdentifier;
  }
  CopyBytes(field, converted);
  return ResultCode::Ok;
}

void IsoFileSet::ClearTexts() {
  for (const MutableBytes field : TextFields(label_)) IsoConvertChars(*this, {}, IsoCharacters::A, field);
}

ResultCode IsoFileSet::SetSystemId(std::u16string_view text) {
  return SetText(text, IsoCharacters::A, label_.systemId);
}

ResultCode IsoFileSet::SetVolumeId(std::u16string_view text) {
  return SetText(text, IsoCharacters::D, label_.volumeId);
}

ResultCode IsoFileSet::SetVolumeSet(std::u16string_view text, uint16_t setSize, uint16_t sequenceNumber,
                                    UniquePrefix prefix) {
  // Zeros are filled in before the range check, so that it sees the pair that would result. With
  // number 2 of 3 stored, a size of 1 and a number of 0 become 2 of 1, which is refused.
  if (setSize == 0) setSize = volumeSetSize();
  if (sequenceNumber == 0) sequenceNumber = volumeSequenceNumber();
  if (sequenceNumber > setSize) {
    return ReportFailure("Illegal parameter: volume set sequence number out of range", ResultCode::BadParameter);
  }
  std::u16string id(text);
  // The unique text stands in front, so that cutting to length takes from the end and the prefix
  // is the last to suffer.
  if (prefix == UniquePrefix::Yes) id = (zone().volume()->uniqueText() + id).substr(0, label_.volumeSetId.size());
  // The text goes first because it can still be refused; the size and the number follow once
  // nothing can fail.
  KO_TRY(SetText(id, IsoCharacters::D, label_.volumeSetId));
  label_.volumeSetSize = setSize;
  label_.volumeSequenceNumber = sequenceNumber;
  return ResultCode::Ok;
}

ResultCode IsoFileSet::SetOptions(const koIso9660OptW& texts) {
  // Each text is written to label_ as soon as it is converted. If a later one is refused, the
  // early return runs this guard, which puts the whole label back, so the options apply together
  // or not at all.
  ScopeExit restore([this, before = label_] { label_ = before; });
  KO_TRY(SetSystemId(TextOf(texts.SystemId)));
  KO_TRY(SetText(TextOf(texts.PublisherId), IsoCharacters::A, label_.publisherId));
  KO_TRY(SetText(TextOf(texts.ApplicationId), IsoCharacters::A, label_.applicationId));
  if (texts.StructLength != KO_ISO9660_OPTW_SHORT_LENGTH) {
    KO_TRY(SetText(TextOf(texts.DataPreparerId), IsoCharacters::A, label_.dataPreparerId));
    KO_TRY(SetText(TextOf(texts.CopyrightFileId), IsoCharacters::A, label_.copyrightFileId));
    KO_TRY(SetText(TextOf(texts.AbstractFileId), IsoCharacters::A, label_.abstractFileId));
    KO_TRY(SetText(TextOf(texts.BibliographicFileId), IsoCharacters::A, label_.bibliographicFileId));
  }
  restore.Dismiss();
  return ResultCode::Ok;
}

std::u16string IsoFileSet::GetVolumeId() const { return IsoDecodeField(type(), label_.volumeId); }

std::u16string IsoFileSet::GetVolumeSetId() const { return IsoDecodeField(type(), label_.volumeSetId); }

// ---- Dates ----

void IsoFileSet::SetTimeStamps(const koVolumeTimes* times) {
  const koVolumeTimes given = times ? *times : koVolumeTimes{};
  // Creation comes first because modification falls back on it: a given creation time with a
  // modification time of 0 yields two equal dates. Expiration and effective time fall back on
  // none.
  creation_.Set(TimeOr(given.CreationTime, zone().volume()->volumeTime()));
  modification_.Set(TimeOr(given.ModificationTime, creation_.time()));
  expiration_.Set(TimeOr(given.ExpirationTime, kNoFileTime));
  effective_.Set(TimeOr(given.EffectiveTime, kNoFileTime));
  if (!times) fileTimeMode_ = FileTimeMode::SourceWriteTime;
  // The date of the file set follows the creation time just set, unless the mode is GivenTime, in
  // which case the date given earlier stays.
  SetFileTimes(nullptr);
}

void IsoFileSet::SetFileTimes(const koFileTimes* times) {
  if (times) fileTimeMode_ = static_cast<FileTimeMode>(times->Mode);
  // In the other modes a time passed along is ignored. GivenTime with null changes nothing.
  if (fileTimeMode_ != FileTimeMode::GivenTime) {
    fileSetDate_.Set(creation_.time());
  } else if (times) {
    fileSetDate_.Set(ToFileTime(times->Time));
  }
}

// Without a descriptor it returns before anything has changed. The texts are copied as recorded
// bytes, without conversion, so the import must be of the same coding as this file set.
ResultCode IsoFileSet::AdoptDescriptor(const IsoVolumeImport& imported) {
  const IsoDescriptorRecord* recorded = imported.descriptor();
  if (!recorded) return ResultCode::BadRequest;
  const auto from = TextFields(*recorded);
  const auto to = TextFields(label_);
  for (size_t i = 0; i < to.size(); ++i) CopyBytes(to[i], from[i]);
  label_.volumeSetSize = recorded->volumeSetSize.value();
  label_.volumeSequenceNumber = recorded->volumeSequenceNumber.value();
  creation_ = IsoTimeStamp::ParseLong(recorded->creation);
  expiration_ = IsoTimeStamp::ParseLong(recorded->expiration);
  effective_ = IsoTimeStamp::ParseLong(recorded->effective);
  modification_.Set(CsGetSystemTimeAsFileTime());
  return ResultCode::Ok;
}

// ---- Layout and recording ----

ResultCode IsoFileSet::PlaceDirectories(DataPriority priority, bool withFiles) {
  // The root goes first, then the directories below it in the order of the walk. One whose extent
  // is in no zone is passed over.
  Requeue(root_.extent_, priority != 0 ? priority : priorities().root);
  KO_TRY(root_.ForEachDescendant([&](DirEntry& entry) {
    if (!entry.IsDirectory() || !entry.dataItem()->zone()) return ResultCode::Ok;
    Requeue(*entry.dataItem(), priority != 0 ? priority : priorities().directories);
    return ResultCode::Ok;
  }));
  if (!withFiles) return ResultCode::Ok;
  return root_.ForEachDescendant([](DirEntry& entry) {
    FsVolumeZoneData* contents = entry.IsDirectory() ? nullptr : entry.dataItem();
    // Contents that are already recorded keep their place, and an entry without an item in a zone
    // has nothing to move. The others keep their priority and change only their order within it.
    if (!contents || !contents->zone() || contents->Has(ZoneDataFlags::Recorded)) return ResultCode::Ok;
    Requeue(*contents, contents->priority());
    return ResultCode::Ok;
  });
}

IsoDescriptorRecord IsoFileSet::MakeDescriptor() const {
  const bool joliet = type() == FileSetType::Joliet;
  // Addresses and sizes are read afresh at each call, so this is of use only after the layout has
  // placed the path tables and the root.
  IsoDescriptorRecord record = label_;
  record.header = IsoDescriptorHeader::Of(joliet ? IsoDescriptorType::Supplementary : IsoDescriptorType::Primary);
  // The volume space covers the tracks behind the data zone too, for files may lie there.
  record.volumeSpaceSize = zone().volume()->GetLastZone()->end();
  if (joliet) record.escapeSequence = kUcs2Level3;
  record.logicalBlockSize = static_cast<uint16_t>(zone().userBytes());
  // One size stands for both tables, which list the same tree and differ in byte order.
  record.pathTableSize = littleEndianTable_.length();
  record.littleEndianPathTable = littleEndianTable_.GetBlockAddress();
  record.bigEndianPathTable = bigEndianTable_.GetBlockAddress();
  record.root = DirectoryRecords(*this).MakeDot(root_, DotId::Self);
  record.creation = creation_.StoreLong();
  record.modification = modification_.StoreLong();
  record.expiration = expiration_.StoreLong();
  record.effective = effective_.StoreLong();
  record.fileStructureVersion = kIsoFileStructureVersion;
  if (IsXa()) record.xaSignature = {'C', 'D', '-', 'X', 'A', '0', '0', '1'};
  return record;
}

// The offset is taken once for each layout, so that verification sends the same bytes even if the clocks change.
ResultCode IsoFileSet::Descriptor::Place(Window window) {
  fileSet_.fileZoneOffset_ = LocalZoneOffset();
  return IsoVolumeDescriptor::Place(window);
}

ResultCode IsoFileSet::Descriptor::Write(Window window) {
  // The dates come from stored time stamps and not from the clock, so that a repeated write of the
  // same layout does not differ in them.
  return SendDescriptor(window, AsBytes(fileSet_.MakeDescriptor()));
}

}  // namespace ko
