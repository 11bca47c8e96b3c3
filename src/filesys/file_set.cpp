/*
 * Turns names into identifiers and identifiers into the keys under which directories index them.
 * An identifier is made in one pass without a suffix and, where the replacement mode calls for it,
 * in a second pass with a hash or a number; the derived class or a prepared NumberedIds does the
 * conversion. Keys are made from folded names, so they depend on the case setting, and changing it
 * means giving each entry below the root a new key.
 */
#include "filesys/file_set.h"

#include <algorithm>

#include "base/crc16.h"
#include "base/endian.h"
#include "filesys/directory.h"
#include "platform/text.h"
#include "runtime/report.h"

namespace ko {
namespace {

constexpr uint32_t kMaxHashDigits = 4;
constexpr size_t kHashedIsoCharacters = 128;
// Two dots of 16 bits behind a compression identifier.
constexpr size_t kLongestDots = 5;

std::string_view NameStorePrefix(FileSetType type) {
  if (type == FileSetType::Udf) return "UFN";
  return type == FileSetType::Joliet ? "JFN" : "IFN";
}

}  // namespace

std::string_view FileSetTitle(FileSetType type) {
  switch (type) {
    case FileSetType::Iso9660: return "ISO 9660";
    case FileSetType::Joliet: return "Joliet";
    case FileSetType::Udf: return "UDF";
  }
  return "UDF";
}

// `make` makes the identifier with a suffix, and notes in `changed` what it has to alter.
template <class Make>
ResultCode FileSet::MakeObjectIdWith(EntryKind kind, std::u16string_view name, Strictness strictness, ObjectId& id,
                                     Make make) const {
  if (name.empty()) {
    return ReportFailure(type_ == FileSetType::Udf ? "Empty name specified in UdfFileSet::MakeIdFromObjectName()"
                                                   : "Empty name specified in IsoFileSet::MakeIdFromObjectName()",
                         ResultCode::BadIdentifier);
  }
  bool changed = false;
  // This pass shows whether the rules alter the name at all. It already writes `id`, so `id` may
  // hold an altered identifier even when BadIdentifier is returned below.
  KO_TRY(make(NameSuffix{}, changed));

  const bool strict = strictness == Strictness::Strict;
  if (changed && rules_.mode == ReplacementMode::Refuse && strict) return ResultCode::BadIdentifier;
  if (changed && rules_.mode == ReplacementMode::ReplaceWithHash) {
    // The hash comes from the original name, so names that the rules reduce to the same characters
    // mostly still get different identifiers.
    KO_TRY(make(HashSuffix(kind, name), changed));
  } else if (changed && rules_.mode == ReplacementMode::Replace && !strict && SpellsDots(id)) {
    // Nothing but the separator is left of the name, and that is taken by the directory itself.
    KO_TRY(make(NameSuffix{.value = 1, .digits = 1}, changed));
  }
  // Also refuses a name that was "." or ".." from the start, which no pass altered, and a strict
  // one of which Replace left only dots.
  return SpellsDots(id) ? ResultCode::BadIdentifier : ResultCode::Ok;
}

ResultCode FileSet::MakeObjectId(EntryKind kind, std::u16string_view name, Strictness strictness, ObjectId& id) const {
  return MakeObjectIdWith(kind, name, strictness, id, [&](NameSuffix suffix, bool& changed) {
    return MakeIdFromObjectName(kind, name, suffix, id, changed);
  });
}

ResultCode FileSet::MakeObjectId(EntryKind kind, std::u16string_view name, Strictness strictness, ObjectId& id,
                                 const NumberedIds& numbered) const {
  // `numbered` must have been prepared for this same kind and name: the identifiers come from it,
  // but the hash still comes from `name`.
  return MakeObjectIdWith(kind, name, strictness, id,
                          [&](NameSuffix suffix, bool& changed) { return numbered.Make(suffix, id, changed); });
}

std::unique_ptr<NumberedIds> FileSet::PrepareNumbering(EntryKind kind, std::u16string_view name) const {
  // The plain form, which converts the name again for each suffix. It holds a reference and a
  // view, so the file set and the characters of `name` must outlive it.
  class EachAnew final : public NumberedIds {
   public:
    EachAnew(const FileSet& fileSet, EntryKind kind, std::u16string_view name)
        : fileSet_(fileSet), kind_(kind), name_(name) {}

    ResultCode Make(NameSuffix suffix, ObjectId& id, bool& changed) const override {
      return fileSet_.MakeIdFromObjectName(kind_, name_, suffix, id, changed);
    }

   private:
    const FileSet& fileSet_;
    EntryKind kind_;
    std::u16string_view name_;
  };
  return std::make_unique<EachAnew>(*this, kind, name);
}

bool FileSet::SpellsDots(const ObjectId& id) const {
  return id.size() <= kLongestDots && IsDotName(GetStringFromId(id).view());
}

// The CRC-16 of the folded name, in as many digits as leave half of the name part to the name.
NameSuffix FileSet::HashSuffix(EntryKind kind, std::u16string_view name) const {
  EntryName folded(type_ == FileSetType::Udf ? name : name.substr(0, kHashedIsoCharacters));
  FoldCase(folded);
  uint16_t hash = 0;
  // Each unit goes in as little-endian bytes, so that a name has the same hash on every host.
  for (const char16_t unit : folded) hash = Crc16(AsBytes(Le16(unit)), hash);

  // The limit is in bytes, the digits in characters. With a limit of 6, ISO 9660 has 6 characters
  // and gets 3 digits; Joliet has 3 characters and gets 1.
  const uint32_t characters = rules_.lengths(kind).name / characterSize();
  return {hash, std::min(characters / 2, kMaxHashDigits)};
}

void FileSet::FoldCase(std::span<char16_t> name) const {
  if (!caseSensitive_) MakeUpperCase(name);
}

EntryName FileSet::GetFoldedName(std::span<const uint8_t> id) const {
  EntryName name = GetStringFromId(id);
  FoldCase(name);
  return name;
}

uint32_t FileSet::KeyOf(std::span<const uint8_t> id) const { return NameIndex::KeyOf(GetFoldedName(id).view()); }

uint32_t FileSet::NameKeyOf(std::span<const uint8_t> id, const EntryName* folded) const {
  // Compares the bytes as they stand, so another spelling in case misses and is folded anew. The
  // method is const but writes the kept pair without a lock; threads running beside changes to the
  // tree need KeyOf instead.
  if (std::ranges::equal(id, keyedId_)) return keyOfKeyedId_;
  keyOfKeyedId_ = NameIndex::KeyOf(folded ? folded->view() : GetFoldedName(id).view());
  keyedId_.Resize(0);
  keyedId_.Append(id);
  return keyOfKeyedId_;
}

ResultCode FileSet::ResolvePath(std::u16string_view path, DirEntry*& entry, bool* exact) {
  return root().ResolvePath(path, entry, exact);
}

ResultCode FileSet::CreateNameStore(const HostPath& tempDirectory) {
  return names_.AssignTempDirAndPrefix(tempDirectory, NameStorePrefix(type_));
}

ResultCode FileSet::SetCaseSensitive(bool caseSensitive) {
  if (caseSensitive == caseSensitive_) return ResultCode::Ok;
  caseSensitive_ = caseSensitive;
  // The kept key was made with the old folding. It has to go before the walk, where it could
  // otherwise be handed to an entry as its new key.
  keyedId_.Resize(0);
  return root().ForEachDescendant([](DirEntry& entry) {
    ObjectId id;
    KO_TRY(entry.GetObjectId(id));
    entry.SetNameKey(id);
    return ResultCode::Ok;
  });
}

}  // namespace ko
