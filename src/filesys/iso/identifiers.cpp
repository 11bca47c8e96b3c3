/*
 * Converts names from UTF-16 to the identifiers of ISO 9660 and Joliet and back, and orders those
 * identifiers. IdParts splits a name into name part, separator and extension, each an EncodedText
 * that filters, encodes and cuts its own piece. MakeIsoId goes through all this for a single
 * suffix, while IsoNumberedIds keeps the cut parts and joins one suffix after another to them;
 * both ways must lead to the same bytes. The `changed` flag is only ever raised, so whoever passes
 * it in clears it first.
 */
#include "filesys/iso/identifiers.h"

#include <algorithm>

#include "base/numbers.h"
#include "filesys/iso/structures.h"
#include "platform/text.h"
#include "runtime/names.h"
#include "runtime/report.h"

namespace ko {
namespace {

constexpr char kReplacement = '_';
constexpr char16_t kFirstNonAscii = 0x80;

char16_t BigEndianUnit(const uint8_t* bytes) { return static_cast<char16_t>(bytes[0] << 8 | bytes[1]); }

// Which characters the rules let through.
class CharacterFilter {
 public:
  CharacterFilter(NameFlags flags, IsoCharacters characters)
      : relaxed_(Has(flags, NameFlags::Relaxed)), dropsSemicolon_(characters == IsoCharacters::FileIdentifier) {
    // Strict rules name the classes to keep, relaxed ones collect the classes to drop. Keeps()
    // turns its test round accordingly.
    if (!relaxed_) {
      classes_ = characters == IsoCharacters::A ? CharClass::ACharacter : CharClass::DCharacter;
      return;
    }
    SetFlag(classes_, CharClass::Control, !Has(flags, NameFlags::KeepControls));
    // Under relaxed rules a-characters lose nothing but controls; blanks and punctuation pass
    // whatever the flags say.
    if (characters == IsoCharacters::A) return;
    SetFlag(classes_, CharClass::Blank, !Has(flags, NameFlags::KeepBlanks));
    SetFlag(classes_, CharClass::NotInHostNames, !Has(flags, NameFlags::KeepHostReserved));
    SetFlag(classes_, CharClass::Further, !Has(flags, NameFlags::KeepPunctuation));
  }

  bool Keeps(char16_t unit) const {
    // The comparison with relaxed_ serves both meanings of classes_: a unit in one of the classes
    // is kept by strict rules and dropped by relaxed ones. The semicolon is tested apart, so that
    // no flag can let it into a file identifier.
    return Has(CharClassOf(unit), classes_) != relaxed_ && !(dropsSemicolon_ && unit == u';');
  }

 private:
  bool relaxed_;
  bool dropsSemicolon_;
  CharClass classes_ = CharClass::None;  // dropped when relaxed, else the only ones kept
};

// A piece of an identifier in the coding of its file set, which notes in `changed` whatever it has to alter.
class EncodedText {
 public:
  EncodedText(const FileSet& fileSet, bool& changed)
      : flags_(fileSet.rules().flags), wide_(fileSet.type() == FileSetType::Joliet), changed_(changed) {}

  const ObjectId& bytes() const { return bytes_; }
  uint32_t size() const { return static_cast<uint32_t>(bytes_.size()); }

  void Convert(std::u16string_view text, IsoCharacters characters) {
    EntryName kept = Filter(text, CharacterFilter(flags_, characters));
    // A change of case alone does not raise changed_.
    if (!Has(flags_, NameFlags::KeepCase)) MakeUpperCase(kept);
    // Such text goes over unit by unit. Only the rest needs the OEM code page, where one character
    // may take more than one byte.
    if (wide_ || std::all_of(kept.begin(), kept.end(), [](char16_t unit) { return unit < kFirstNonAscii; })) {
      Append(kept.view());
    } else {
      AppendOem(kept.view());
    }
    // Filter limits the number of units, not of bytes, and a wide text takes two bytes for each.
    Cut(kMaxIsoIdLength);
  }

  // Only ASCII, unless the coding is wide.
  void Append(std::u16string_view text) { AppendTo(bytes_, text); }
  void AppendTo(ObjectId& bytes, std::u16string_view text) const {
    const size_t width = wide_ ? sizeof(char16_t) : 1;
    const size_t start = bytes.size();
    // Takes only as many whole units as still fit, so the loop below stays within the bytes just
    // added.
    text = text.substr(0, (ObjectId::kCapacity - start) / width);
    bytes.Resize(start + text.size() * width);
    uint8_t* out = bytes.data() + start;
    for (const char16_t unit : text) {
      if (wide_) *out++ = static_cast<uint8_t>(unit >> 8);
      *out++ = static_cast<uint8_t>(unit);
    }
  }

  void ReplaceDots() {
    for (size_t last = wide_ ? 1 : 0; last < bytes_.size(); last += wide_ ? 2 : 1) {
      uint8_t* const low = bytes_.data() + last;
      // In wide coding the low byte alone does not make a dot: 0x01 0x2E is another character.
      // Where the high byte is 0, replacing the low one is enough.
      if (*low != '.' || (wide_ && low[-1] != 0)) continue;
      *low = kReplacement;
      changed_ = true;
    }
  }

  // Never within a character of 16 bits or a surrogate pair.
  void Cut(uint32_t limit) {
    if (size() <= limit) return;
    changed_ = true;
    bytes_.Resize(CutSize(limit));
  }
  // The size that Cut(limit) leaves.
  uint32_t CutSize(uint32_t limit) const {
    if (size() <= limit) return size();
    if (wide_) {
      // A wide limit of 7 becomes 6; if the unit in bytes 4 and 5 is the first half of a surrogate
      // pair, it becomes 4. With a limit of 0 there is no unit to look at.
      limit = RoundDown(limit, sizeof(char16_t));
      if (limit != 0 && IsUtf16HighSurrogate(BigEndianUnit(bytes_.data() + limit - 2))) limit -= 2;
    }
    return limit;
  }
  Bytes first(uint32_t count) const { return {bytes_.data(), count}; }

 private:
  EntryName Filter(std::u16string_view text, const CharacterFilter& filter) {
    EntryName kept;
    size_t count = 0;
    for (const char16_t unit : text) {
      // Units beyond the limit are dropped just like forbidden ones, and show up in the comparison
      // of the counts below.
      if (count < kMaxIsoIdLength && filter.Keeps(unit)) kept.data()[count++] = unit;
    }
    // Such a unit at the end has lost its second half, to the filter or to the limit, or never had
    // one.
    if (count != 0 && IsUtf16HighSurrogate(kept.data()[count - 1])) --count;
    kept.Resize(count);
    if (count != text.size()) changed_ = true;
    return kept;
  }

  void AppendOem(std::u16string_view text) {
    bool replaced = false;
    const std::string oem = CharSetHelp::ConvertToOem(text, kReplacement, replaced);
    // Characters of several bytes make the two sizes differ, which counts as a change even if
    // nothing was replaced.
    if (replaced || oem.size() != text.size()) changed_ = true;
    bytes_.Append(TextBytes(oem));
  }

  NameFlags flags_;
  bool wide_;
  bool& changed_;
  ObjectId bytes_;
};

// The three parts of an identifier, on the way from a name to what the limits allow.
class IdParts {
 public:
  IdParts(const FileSet& fileSet, EntryKind kind, bool& changed)
      : fileSet_(fileSet),
        kind_(kind),
        limits_(fileSet.rules().lengths(kind)),
        name_(fileSet, changed),
        separator_(fileSet, changed),
        extension_(fileSet, changed) {}

  void Split(std::u16string_view name) {
    const NameFlags flags = fileSet_.rules().flags;
    const bool isFile = kind_ == EntryKind::File;
    const IsoCharacters characters = isFile ? IsoCharacters::FileIdentifier : IsoCharacters::D;
    // The last dot splits, so "a.b.txt" gives "a.b" and "txt". Where the limits leave no
    // extension, the name stays whole and its dots are left to ReplaceDots.
    const size_t dot = limits_.extension == 0 ? name.npos : name.rfind(u'.');
    name_.Convert(name.substr(0, dot), characters);
    if (dot != name.npos) extension_.Convert(name.substr(dot + 1), characters);
    // Appended without the filter, which might drop the dot. With AlwaysSeparator a file gets it
    // even when the name has none.
    if (dot != name.npos || (isFile && Has(flags, NameFlags::AlwaysSeparator))) separator_.Append(u".");
    // The extension needs no such step: it begins behind the last dot.
    if (!Has(flags, NameFlags::KeepDots)) name_.ReplaceDots();
  }

  // The extension has the first claim to the room.
  void CutToLimits() {
    // Each cut depends on the sizes left by the ones before, so the order matters. A directory
    // limited to 8 bytes in all and 3 for the extension turns "folder12.old" into "fold.old": 1
    // byte for the separator, 3 for the extension and 4 for the name.
    separator_.Cut(limits_.total);
    extension_.Cut(std::min(limits_.extension, Room()));
    name_.Cut(std::min(limits_.name, Room() - extension_.size()));
  }

  // The name part gives way to the suffix before the extension does; the extension only yields what the name part
  // cannot hold beside it.
  void AddSuffix(NameSuffix suffix) {
    const EntryName text = SuffixText(suffix);
    if (text.empty()) return;
    // The room is worked out from the extension as it stands, so this comes before the extension
    // is cut. In a file name of 8 + 1 + 3 bytes, a suffix of 2 characters leaves 6 bytes of the
    // name.
    name_.Cut(SuffixedNameRoom(suffix) - static_cast<uint32_t>(text.size()) * fileSet_.characterSize());
    name_.Append(text.view());
    extension_.Cut(Room() - name_.size());
  }

  ResultCode Join(ObjectId& id) const {
    id.Resize(0);
    if (name_.size() + separator_.size() + extension_.size() > kMaxIsoIdLength) return ReportTooLong();
    for (const EncodedText* part : {&name_, &separator_, &extension_}) id.Append(part->bytes());
    // Empty when the filter dropped every character and there was no separator to add; that is the
    // name's fault, not an internal error.
    return id.empty() ? ResultCode::BadIdentifier : ResultCode::Ok;
  }

  // AddSuffix and Join, leaving the parts as they are.
  ResultCode JoinWithSuffix(NameSuffix suffix, ObjectId& id) const {
    const EntryName text = SuffixText(suffix);
    if (text.empty()) return Join(id);
    // Must follow the same sums as AddSuffix. CutSize only tells where the cut would fall, so the
    // parts serve the next suffix unharmed.
    const uint32_t nameSize =
        name_.CutSize(SuffixedNameRoom(suffix) - static_cast<uint32_t>(text.size()) * fileSet_.characterSize());
    ObjectId suffixed;
    suffixed.Append(name_.first(nameSize));
    name_.AppendTo(suffixed, text.view());
    // Both views point into `suffixed`, which must not change until Join has copied them.
    const Bytes stem(suffixed.data(), nameSize);
    const Bytes mark(suffixed.data() + nameSize, suffixed.size() - nameSize);
    const uint32_t extensionSize = extension_.CutSize(Room() - static_cast<uint32_t>(suffixed.size()));
    return Join(id, stem, mark, separator_.bytes(), extension_.first(extensionSize));
  }

 private:
  // For the name part and the extension together.
  uint32_t Room() const { return limits_.total - separator_.size(); }

  EntryName SuffixText(NameSuffix suffix) const {
    const char16_t mark = Has(fileSet_.rules().flags, NameFlags::Relaxed) ? u'~' : u'_';
    // Tells the suffix how many characters the room holds. The callers subtract the size of the
    // text from that same room without a check, so it must not be longer.
    return suffix.Text(mark, SuffixedNameRoom(suffix) / fileSet_.characterSize());
  }
  // The name part and the suffix together.
  uint32_t SuffixedNameRoom(NameSuffix suffix) const {
    // The mark and the digits. With 7 bytes of room and an extension of 3, five digits want 6
    // bytes where 4 are left; the 6 win, and the extension is cut to 1.
    const uint32_t wanted = (1 + suffix.digits) * fileSet_.characterSize();
    return std::min({limits_.name, Room(), std::max(Room() - extension_.size(), wanted)});
  }

  static ResultCode Join(ObjectId& id, Bytes name, Bytes suffix, Bytes separator, Bytes extension) {
    id.Resize(0);
    if (name.size() + suffix.size() + separator.size() + extension.size() > kMaxIsoIdLength) return ReportTooLong();
    for (const Bytes part : {name, suffix, separator, extension}) id.Append(part);
    return id.empty() ? ResultCode::BadIdentifier : ResultCode::Ok;
  }
  static ResultCode ReportTooLong() {
    return ReportInternalError("Illegal length of identifier in IsoFileSet::MakeIdFromObjectName()");
  }

  // Held by reference, so the file set must outlive the parts, and with them any prepared
  // numbering.
  const FileSet& fileSet_;
  EntryKind kind_;
  const NameLengths& limits_;
  EncodedText name_;
  EncodedText separator_;
  EncodedText extension_;
};

// The parts split and cut once; each suffix is joined to them as they stand.
class IsoNumberedIds final : public NumberedIds {
 public:
  // The name is converted into the parts right here and need not outlive the constructor.
  IsoNumberedIds(const FileSet& fileSet, EntryKind kind, std::u16string_view name) : parts_(fileSet, kind, changed_) {
    parts_.Split(name);
    parts_.CutToLimits();
  }

  ResultCode Make(NameSuffix suffix, ObjectId& id, bool& changed) const override {
    if (changed_ || suffix.digits != 0) changed = true;
    return parts_.JoinWithSuffix(suffix, id);
  }

 private:
  mutable bool changed_ = false;  // a suffix always changes the name
  IdParts parts_;
};

// Compares as if the shorter text were filled up with `padding`: with a space, "AB" equals "AB ".
// At most one of the two loops has bytes to look at, and a byte below the padding puts the longer
// text first.
int ComparePadded(Bytes a, Bytes b, uint8_t padding) {
  const size_t common = std::min(a.size(), b.size());
  if (const int order = AsText(a.first(common)).compare(AsText(b.first(common)))) return order;
  for (const uint8_t byte : a.subspan(common)) {
    if (byte != padding) return byte - padding;
  }
  for (const uint8_t byte : b.subspan(common)) {
    if (byte != padding) return padding - byte;
  }
  return 0;
}

}  // namespace

NameRules DefaultIsoNameRules(FileSetType type) {
  constexpr NameFlags kCommon =
      NameFlags::Version | NameFlags::KeepCase | NameFlags::Relaxed | NameFlags::KeepPunctuation;
  if (type == FileSetType::Joliet) {
    // Lengths count bytes, so 128 stands for 64 characters of Joliet; 126 for the extension leaves
    // the 2 of the separator.
    return {.flags = kCommon | NameFlags::KeepBlanks | NameFlags::KeepDots,
            .file = {.name = 128, .extension = 126, .total = 128},
            .directory = {.name = 128, .extension = 126, .total = 128},
            .maxPathLength = 480};
  }
  // A file's total is 8 + 1 + 3 bytes. The version is not part of it; DirectoryRecords appends
  // that when it writes.
  return {.flags = kCommon | NameFlags::AlwaysSeparator,
          .maxDepth = 8,
          .file = {.name = 8, .extension = 3, .total = 12},
          .directory = {.name = 8, .extension = 3, .total = 8},
          .maxPathLength = 255};
}

bool IsoConvertChars(const FileSet& fileSet, std::u16string_view text, IsoCharacters characters, MutableBytes field) {
  bool changed = false;
  EncodedText encoded(fileSet, changed);
  encoded.Convert(text, characters);
  encoded.Cut(static_cast<uint32_t>(field.size()));

  const size_t width = fileSet.characterSize();
  FillBytes(field);
  // Puts a space into the low byte of each whole character. A wide field of 5 bytes gets them at 1
  // and 3, and its odd last byte stays as FillBytes left it.
  for (size_t low = width - 1; low < field.size(); low += width) field[low] = ' ';
  CopyBytes(field, encoded.bytes());
  return !changed;
}

ResultCode MakeIsoId(const FileSet& fileSet, EntryKind kind, std::u16string_view name, NameSuffix suffix, ObjectId& id,
                     bool& changed) {
  IdParts parts(fileSet, kind, changed);
  parts.Split(name);
  parts.CutToLimits();
  if (suffix.digits != 0) {
    parts.AddSuffix(suffix);
    changed = true;
  }
  return parts.Join(id);
}

std::unique_ptr<NumberedIds> PrepareIsoNumbering(const FileSet& fileSet, EntryKind kind, std::u16string_view name) {
  return std::make_unique<IsoNumberedIds>(fileSet, kind, name);
}

EntryName IsoDecodeId(FileSetType type, Bytes id) {
  EntryName name;
  if (type == FileSetType::Joliet) {
    // An odd byte at the end is ignored: 5 bytes give 2 characters.
    name.Resize(id.size() / sizeof(char16_t));
    for (size_t i = 0; i < name.size(); ++i) name.data()[i] = BigEndianUnit(&id[i * sizeof(char16_t)]);
  } else if (std::all_of(id.begin(), id.end(), [](uint8_t byte) { return byte < kFirstNonAscii; })) {
    name.Resize(id.size());
    std::copy_n(id.begin(), name.size(), name.begin());
  } else {
    name.Append(CharSetHelp::ConvertFromOem(AsText(id)));
  }
  return name;
}

std::u16string IsoDecodeField(FileSetType type, Bytes field) {
  const EntryName decoded = IsoDecodeId(type, field);
  // Some writers end a text with zeros.
  const std::u16string_view text = decoded.view().substr(0, decoded.view().find(u'\0'));
  // When nothing but spaces is left, the search returns npos, and npos + 1 wraps to 0, which gives
  // an empty text.
  return std::u16string(text.substr(0, text.find_last_not_of(u' ') + 1));
}

IsoSortKey::IsoSortKey(FileSetType type, Bytes id)
    : id_(id.data()),
      nameLength_(static_cast<uint8_t>(id.size())),
      extensionStart_(nameLength_),
      length_(nameLength_),
      padding_(type == FileSetType::Joliet ? 0 : ' ') {
  // Splits at the first dot, unlike IdParts: where dots are kept, "a.b.txt" is ordered by "a" and
  // then by "b.txt". Without a dot the extension stays empty. Positions are held in single bytes,
  // so an identifier may have 255 bytes at most.
  const size_t width = type == FileSetType::Joliet ? sizeof(char16_t) : 1;
  for (size_t at = 0; at + width <= id.size(); at += width) {
    if ((width == 1 ? id[at] : BigEndianUnit(&id[at])) != u'.') continue;
    nameLength_ = static_cast<uint8_t>(at);
    extensionStart_ = static_cast<uint8_t>(at + width);
    break;
  }
}

bool IsoSortKey::operator<(const IsoSortKey& other) const {
  const int order = ComparePadded(name(), other.name(), padding_);
  return (order != 0 ? order : ComparePadded(extension(), other.extension(), padding_)) < 0;
}

}  // namespace ko
