// The part of UdfFileSet that turns texts and the names of objects into d-characters.
#include <algorithm>

#include "engine/fs_volume.h"
#include "filesys/udf/udf_file_set.h"
#include "filesys/udf/udf_volume.h"
#include "platform/text.h"
#include "runtime/report.h"

namespace ko {
namespace {

// GetVolumeSetId() drops this many characters, as the part that SetVolumeSet() puts in front.
constexpr size_t kUniqueTextLength = 16;
constexpr size_t kMaxVolumeIdLength = 32;

// Cutting counts as a change only where it costs half a surrogate pair besides.
void Cut(EntryName& text, size_t limit, bool& changed) {
  if (text.size() <= limit) return;
  text.Resize(limit);
  if (!text.empty() && IsUtf16HighSurrogate(text.back())) {
    text.Resize(limit - 1);
    changed = true;
  }
}

}  // namespace

EntryName UdfFileSet::KeepCharacters(std::u16string_view text, CharClass dropped) const {
  // Controls go even where the caller drops nothing: a volume identifier with a tab loses it, and
  // MakeIdFromString() then sees a change.
  if (!Has(rules().flags, NameFlags::KeepControls)) dropped |= CharClass::Control;
  const bool keepCase = Has(rules().flags, NameFlags::KeepCase);
  EntryName kept;
  for (const char16_t unit : text) {
    if (!Has(CharClassOf(unit), dropped)) kept.Append(keepCase ? unit : CsCharUpper(unit));
  }
  return kept;
}

ObjectId UdfFileSet::MakeIdFromString(std::u16string_view text, size_t capacity, CharClass dropped,
                                      bool& changed) const {
  ObjectId dChars = PutDChars(KeepCharacters(text, dropped).view(), capacity);
  // Compares numbers of characters, so dropped ones and those beyond `capacity` count as a change,
  // while mere uppercasing does not.
  changed |= CountDChars(dChars) != text.size();
  return dChars;
}

// The characters of a part of a name that its identifier holds, which its d-characters would decode to; true when
// they need the wide compression.
bool UdfFileSet::MakeNamePart(std::u16string_view text, CharClass dropped, EntryName& part, bool& changed) const {
  part = KeepCharacters(text, dropped);
  const DCharsFit fit = FitDChars(part.view(), ObjectId::kCapacity);
  part.Resize(fit.count);
  changed |= fit.count != text.size();
  return fit.count != 0 && fit.compression == Compression::Wide;
}

ResultCode UdfFileSet::MakeIdFromObjectName(EntryKind kind, std::u16string_view name, NameSuffix suffix, ObjectId& id,
                                            bool& changed) const {
  const CharClass dropped =
      Has(rules().flags, NameFlags::KeepHostReserved) ? CharClass::None : CharClass::NotInHostNames;
  NameLengths limits = rules().lengths(kind);
  // Without a dot rfind() gives npos, which min() turns into the whole length, so there is no
  // extension. A name such as ".profile" is all extension, with an empty stem.
  const size_t dot = limits.extension == 0 ? name.size() : std::min(name.rfind(u'.'), name.size());
  EntryName whole;
  EntryName extension;
  const bool wideStem = MakeNamePart(name.substr(0, dot), dropped, whole, changed);
  const bool wideExtension = MakeNamePart(name.substr(dot), dropped, extension, changed);
  // An identifier has one compression for all its characters, so one wide part halves the room of
  // both: 127 characters of two bytes and the compression id fill the 255 bytes.
  if (wideStem || wideExtension) limits = {limits.name / 2, limits.extension / 2, limits.total / 2};

  // The suffix has the first claim on the room, then the extension with its dot.
  const EntryName suffixText = suffix.Text(u'~', std::min(limits.name, limits.total));
  // With 254 in total, a suffix of 2 characters and ".txt", the room is 252 and the stem may keep
  // min(252, 248) = 248. The sizes are unsigned, so none may exceed what it is subtracted from;
  // that is why the extension is cut to `room` before the stem's share is worked out.
  const size_t room = limits.total - suffixText.size();
  Cut(extension, std::min<size_t>(limits.extension + 1, room), changed);
  Cut(whole, std::min<size_t>(limits.name - suffixText.size(), room - extension.size()), changed);
  changed |= !suffixText.empty();
  whole.Append(suffixText);
  whole.Append(extension);

  id = PutDChars(whole.view(), ObjectId::kCapacity);
  // A name of which no character is left has no identifier, whatever the replacement mode.
  return id.empty() ? ResultCode::BadIdentifier : ResultCode::Ok;
}

EntryName UdfFileSet::GetStringFromId(Bytes id) const {
  if (const std::optional<EntryName> name = GetDChars(id)) return *name;
  ReportMessage("Unsupported compression ID in UdfFileSet::GetStringFromId()");
  return {};
}

ResultCode UdfFileSet::MakeText(std::u16string_view text, size_t capacity, ObjectId& dChars) const {
  bool changed = false;
  dChars = MakeIdFromString(text, capacity, CharClass::None, changed);
  // `dChars` is filled in either case; in the other modes the shortened text is accepted silently.
  return changed && rules().mode == ReplacementMode::Refuse ? ResultCode::BadIdentifier : ResultCode::Ok;
}

template <size_t kFieldSize>
ResultCode UdfFileSet::SetText(std::u16string_view text, UdfDString<kFieldSize>& field) const {
  ObjectId dChars;
  KO_TRY(MakeText(text, field.kCapacity, dChars));
  field.SetBytes(dChars);
  return ResultCode::Ok;
}

ResultCode UdfFileSet::SetVolumeId(std::u16string_view text) {
  UdfVolumeLabel& label = volume_.label();
  ObjectId dChars;
  KO_TRY(MakeText(text, label.logicalVolumeId.kCapacity, dChars));
  if (dChars.empty()) {
    return ReportFailure("An empty volume identifier is not allowed on a UDF volume", ResultCode::BadRequest);
  }
  // The checks are done by now, so a refused or empty text leaves the label and the file set as
  // they were.
  label.logicalVolumeId.SetBytes(dChars);
  bool cut = false;  // which these shorter fields may be under any rules
  fileSetId_.SetBytes(MakeIdFromString(text, fileSetId_.kCapacity, CharClass::None, cut));
  label.volumeId = fileSetId_;
  return ResultCode::Ok;
}

ResultCode UdfFileSet::SetVolumeSet(std::u16string_view text, uint16_t setSize, uint16_t sequenceNumber) {
  UdfVolumeLabel& label = volume_.label();
  // The present values are filled in before the check: where the label has sequence number 3, a
  // set size of 2 with sequence number 0 is refused.
  if (setSize == 0) setSize = label.setSize;
  if (sequenceNumber == 0) sequenceNumber = label.sequenceNumber;
  if (sequenceNumber > setSize) {
    return ReportFailure("Illegal parameter: volume set sequence number out of range", ResultCode::BadParameter);
  }
  // UDF 2.2.2.5
  KO_TRY(SetText(volume_.zone()->volume()->uniqueText() + std::u16string(text), label.volumeSetId));
  // Set after the text was accepted, so that a refused text leaves the numbers unchanged as well.
  label.setSize = setSize;
  label.sequenceNumber = sequenceNumber;
  return ResultCode::Ok;
}

ResultCode UdfFileSet::SetOptions(const koUdfOptW& texts) {
  // Each text is stored as soon as it is accepted, so a refused one leaves those before it in
  // place.
  KO_TRY(SetText(TextOf(texts.ImplementationUse), volume_.label().implementationUse));
  KO_TRY(SetText(TextOf(texts.CopyrightFileId), copyrightFileId_));
  return SetText(TextOf(texts.AbstractFileId), abstractFileId_);
}

std::u16string UdfFileSet::GetVolumeId() const { return volume_.label().logicalVolumeId.GetText(kMaxVolumeIdLength); }

std::u16string UdfFileSet::GetVolumeSetId() const {
  // A recorded text shorter than that comes back empty.
  return volume_.label().volumeSetId.GetText().erase(0, kUniqueTextLength);
}

uint16_t UdfFileSet::volumeSetSize() const { return volume_.label().setSize; }

uint16_t UdfFileSet::volumeSequenceNumber() const { return volume_.label().sequenceNumber; }

}  // namespace ko
