// The one file set of a UDF volume: its tree, the rules for its identifiers and its File Set Descriptor. It also takes
// the texts that the volume records about itself.
#pragma once

#include <kodeon/volume.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "filesys/block_data.h"
#include "filesys/file_set.h"
#include "filesys/udf/cs0.h"
#include "filesys/udf/udf_directory.h"
#include "runtime/names.h"

namespace ko {

class UdfVolume;
class UdfVolumeImport;

enum class UdfTreeOptions : uint32_t {
  None = 0,
  CaseSensitive = KO_RULE_CASE_SENSITIVE,
  BdRomOrder = KO_RULE_BD_ORDER,
  BdRomFixedStreams = KO_RULE_BD_FIXED_STREAMS,  // the same order, and real-time files are not relocatable
  Writable = KO_RULE_WRITABLE,                   // File Entries grant writing and deleting
};
KO_FLAGS(UdfTreeOptions);

class UdfFileSet final : public FileSet {
 public:
  explicit UdfFileSet(UdfVolume& volume);
  ~UdfFileSet() override;

  // Opens the name store and puts the descriptor and the root into the volume's zone.
  ResultCode Create(const HostPath& tempDirectory);
  // Deletes the tree and clears the file set's texts.
  void Reset();

  UdfVolume& volume() const { return volume_; }
  UdfDirectory& root() override { return root_; }
  const FsVolumeZoneData& descriptor() const { return descriptor_; }
  FileTimeMode fileTimeMode() const override;
  FileTime fileTime() const override;

  UdfTreeOptions treeOptions() const { return treeOptions_; }
  // Takes koUdfRules::Flags as they are; the bits that it does not name have no effect.
  ResultCode SetTreeOptions(UdfTreeOptions options);

  ResultCode MakeIdFromObjectName(EntryKind kind, std::u16string_view name, NameSuffix suffix, ObjectId& id,
                                  bool& changed) const override;
  EntryName GetStringFromId(Bytes id) const override;

  // The setters answer BadIdentifier for a text that would have to change under ReplacementMode::Refuse.
  // Names the logical volume, the file set and the volume.
  ResultCode SetVolumeId(std::u16string_view text);
  // Records `text` behind the volume's unique text. A size or sequence number of 0 keeps the present one.
  ResultCode SetVolumeSet(std::u16string_view text, uint16_t setSize, uint16_t sequenceNumber);
  ResultCode SetOptions(const koUdfOptW& texts);

  // At most 32 characters of the logical volume identifier.
  std::u16string GetVolumeId() const;
  // Without the unique text.
  std::u16string GetVolumeSetId() const;
  uint16_t volumeSetSize() const;
  uint16_t volumeSequenceNumber() const;

  // Takes over texts and settings of a recorded volume. What is read from a device gets a further session, whose
  // partition starts where the old one does; what is read through a zone is laid out anew.
  ResultCode AdoptDescriptor(const UdfVolumeImport& imported);

  // Before a layout: moves the File Entries and directories to `priority` (0: their usual place) in the order of the
  // tree, and `withFiles` puts the contents of the files into that order too.
  ResultCode PlaceDirectories(DataPriority priority, bool withFiles);
  // Before a layout: a session that replaces an earlier one in place gets its File Set Descriptor among the new
  // files, written before the volume descriptors that point to it, so that the write that makes the session current
  // for ISO 9660 makes it current for UDF too. Otherwise it lies at the start of the partition, in the earlier one's
  // place.
  void PlaceDescriptorAmongFiles(bool amongFiles);

 private:
  friend class UdfDirectory;

  // The File Set Descriptor and the Terminating Descriptor behind it.
  class Descriptor final : public BlockData {
   public:
    explicit Descriptor(UdfFileSet& fileSet);

   private:
    ResultCode Prepare() override;
    ResultCode Write(Window window) override;

    UdfFileSet& fileSet_;
  };

  // The directory that was written last. One that spans several sections of the metadata file is asked for its bytes
  // once for each of them.
  struct LastFidStream {
    const UdfDirectory* directory = nullptr;
    ByteVector bytes;
  };

  EntryName KeepCharacters(std::u16string_view text, CharClass dropped) const;
  ObjectId MakeIdFromString(std::u16string_view text, size_t capacity, CharClass dropped, bool& changed) const;
  bool MakeNamePart(std::u16string_view text, CharClass dropped, EntryName& part, bool& changed) const;
  ResultCode MakeText(std::u16string_view text, size_t capacity, ObjectId& dChars) const;
  template <size_t kFieldSize>
  ResultCode SetText(std::u16string_view text, UdfDString<kFieldSize>& field) const;

  UdfVolume& volume_;
  UdfTreeOptions treeOptions_ = UdfTreeOptions::None;
  UdfDString<32> fileSetId_{};
  UdfDString<32> copyrightFileId_{};
  UdfDString<32> abstractFileId_{};
  LastFidStream lastFidStream_;
  Descriptor descriptor_;
  UdfDirectory root_;
};

}  // namespace ko
