// One directory hierarchy of a volume: what ISO 9660, Joliet and UDF have in common. A derived class supplies the
// root and the coding of identifiers; Directory and DirEntry do the rest alike for all three.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "base/file_time.h"
#include "base/result.h"
#include "filesys/name_rules.h"
#include "filesys/object_id.h"
#include "filesys/place_index.h"
#include "filesys/volume_object.h"
#include "runtime/numbered.h"
#include "runtime/temp_file.h"

namespace ko {

class Directory;

enum class FileSetType : uint8_t { Iso9660, Joliet, Udf };

// As messages name it: "ISO 9660", "Joliet" or "UDF".
std::string_view FileSetTitle(FileSetType type);

// The identifiers of one name with one numeric suffix after the other, for which the name is converted only once.
class NumberedIds {
 public:
  virtual ~NumberedIds() = default;
  // As MakeIdFromObjectName makes it, `changed` too.
  virtual ResultCode Make(NameSuffix suffix, ObjectId& id, bool& changed) const = 0;
  ResultCode Make(NameSuffix suffix, ObjectId& id) const {
    bool changed = false;
    return Make(suffix, id, changed);
  }
};

// A strict name is the one the host sees: where the rules refuse changes it is refused, and it never gets a numeric
// suffix.
enum class Strictness : uint8_t { Lenient, Strict };

// Whether a volume set identifier begins with the volume's unique text, which tells one volume from another.
enum class UniquePrefix : bool { No, Yes };

// Its entries keep its number.
class FileSet : public Numbered<FileSet> {
 public:
  FileSet(const FileSet&) = delete;
  FileSet& operator=(const FileSet&) = delete;
  virtual ~FileSet() = default;

  FileSetType type() const { return type_; }
  NameRules& rules() { return rules_; }
  const NameRules& rules() const { return rules_; }
  // The bytes that the limits of the rules count for a separator, and at least for any other character.
  uint32_t characterSize() const { return type_ == FileSetType::Joliet ? sizeof(char16_t) : 1; }
  bool caseSensitive() const { return caseSensitive_; }

  virtual Directory& root() = 0;
  virtual FileTimeMode fileTimeMode() const = 0;
  // The time of every object that does not bring its own.
  virtual FileTime fileTime() const = 0;

  // The identifier that the rules give `name`, without regard to what exists; BadIdentifier when they refuse it.
  ResultCode MakeObjectId(EntryKind kind, std::u16string_view name, Strictness strictness, ObjectId& id) const;
  // The same from PrepareNumbering of the kind and the name, which spares converting the name again.
  ResultCode MakeObjectId(EntryKind kind, std::u16string_view name, Strictness strictness, ObjectId& id,
                          const NumberedIds& numbered) const;
  // One step of the above. Sets `changed` when the identifier does not spell the name, and never clears it.
  virtual ResultCode MakeIdFromObjectName(EntryKind kind, std::u16string_view name, NameSuffix suffix, ObjectId& id,
                                          bool& changed) const = 0;
  virtual EntryName GetStringFromId(std::span<const uint8_t> id) const = 0;
  // For a name that is taken: its identifiers with a suffix, as MakeIdFromObjectName would make them.
  virtual std::unique_ptr<NumberedIds> PrepareNumbering(EntryKind kind, std::u16string_view name) const;

  // The form in which names are compared: upper case, unless the file set is case-sensitive.
  void FoldCase(std::span<char16_t> name) const;
  // The key under which a directory indexes `id`. It keeps nothing, so that any thread may ask while the tree changes.
  uint32_t KeyOf(std::span<const uint8_t> id) const;

  // See Directory::ResolvePath.
  ResultCode ResolvePath(std::u16string_view path, DirEntry*& entry, bool* exact = nullptr);

 protected:
  // UDF lists a directory's children in their order, so that its names are mostly read as they were written; ISO 9660
  // and Joliet sort them.
  FileSet(FileSetType type, const NameRules& rules)
      : type_(type), rules_(rules), names_(type == FileSetType::Udf ? TempFile::kSmallCache : TempFile::kLargeCache) {}

  // Must come before the first identifier is stored.
  ResultCode CreateNameStore(const HostPath& tempDirectory);
  // Indexes the existing entries anew when the setting changes.
  ResultCode SetCaseSensitive(bool caseSensitive);
  // For the destructor of a derived class, before its tree goes: the entries need not give their identifiers back one
  // by one.
  void DiscardNames() { names_.Close(); }

 private:
  friend class DirEntry;
  friend class Directory;

  EntryName GetFoldedName(std::span<const uint8_t> id) const;
  // The index key of an identifier. The last one is kept, for an identifier is mostly looked up just before an entry
  // takes it.
  uint32_t NameKeyOf(std::span<const uint8_t> id) const { return NameKeyOf(id, nullptr); }
  // The same where the folded name is at hand.
  uint32_t NameKeyOf(std::span<const uint8_t> id, const EntryName* folded) const;
  NameSuffix HashSuffix(EntryKind kind, std::u16string_view name) const;
  bool SpellsDots(const ObjectId& id) const;
  template <class Make>
  ResultCode MakeObjectIdWith(EntryKind kind, std::u16string_view name, Strictness strictness, ObjectId& id,
                              Make make) const;

  FileSetType type_;
  bool caseSensitive_ = false;
  NameRules rules_;
  TempFile names_;  // the identifiers of the entries
  mutable ObjectId keyedId_;
  mutable uint32_t keyOfKeyedId_ = 0;
  PlaceIndex places_;
};

}  // namespace ko
