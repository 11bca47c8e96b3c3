// One hierarchy of an ISO 9660 volume, the primary or the Joliet one: its tree, its path tables, and the descriptor
// that holds its texts and dates.
#pragma once

#include <kodeon/volume.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "filesys/file_set.h"
#include "filesys/iso/identifiers.h"
#include "filesys/iso/iso_directory.h"
#include "filesys/iso/path_table.h"
#include "filesys/iso/priorities.h"
#include "filesys/iso/structures.h"
#include "filesys/iso/time_stamp.h"

namespace ko {

class IsoVolume;
class IsoVolumeImport;

class IsoFileSet final : public FileSet {
 public:
  IsoFileSet(IsoVolume& volume, FileSetType type);
  ~IsoFileSet() override;

  // Opens the name store and puts the descriptor, the path tables and the root into the volume's zone.
  ResultCode Create(const HostPath& tempDirectory);
  // Deletes the tree and returns to the texts and dates of a new file set.
  void Reset();

  IsoVolume& volume() const { return volume_; }
  FsVolumeZone& zone() const;
  IsoDirectory& root() override { return root_; }
  FileTimeMode fileTimeMode() const override { return fileTimeMode_; }
  FileTime fileTime() const override { return fileSetDate_.time(); }

  ResultCode MakeIdFromObjectName(EntryKind kind, std::u16string_view name, NameSuffix suffix, ObjectId& id,
                                  bool& changed) const override;
  EntryName GetStringFromId(std::span<const uint8_t> id) const override;
  std::unique_ptr<NumberedIds> PrepareNumbering(EntryKind kind, std::u16string_view name) const override;

  // The setters change nothing, and answer BadIdentifier, for a text that would have to change under
  // ReplacementMode::Refuse. An empty text clears its field.
  ResultCode SetSystemId(std::u16string_view text);
  ResultCode SetVolumeId(std::u16string_view text);
  // A size or sequence number of 0 keeps the present one.
  ResultCode SetVolumeSet(std::u16string_view text, uint16_t setSize, uint16_t sequenceNumber,
                          UniquePrefix prefix = UniquePrefix::No);
  // Of the short form only the three texts that it has are read.
  ResultCode SetOptions(const koIso9660OptW& texts);

  std::u16string GetVolumeId() const;
  std::u16string GetVolumeSetId() const;
  uint16_t volumeSetSize() const { return label_.volumeSetSize; }
  uint16_t volumeSequenceNumber() const { return label_.volumeSequenceNumber; }

  // Null goes back to the volume's time, and to the default file-time mode.
  void SetTimeStamps(const koVolumeTimes* times);
  // Null keeps the mode.
  void SetFileTimes(const koFileTimes* times);

  // Takes over the texts, the volume set and the dates of a recorded volume, which counts as modified now.
  ResultCode AdoptDescriptor(const IsoVolumeImport& imported);

  // Before a layout: moves the directories to `priority` (0: their usual place) in the order of the tree, and
  // `withFiles` puts the contents of the files into that order too.
  ResultCode PlaceDirectories(DataPriority priority, bool withFiles);

  // The rest serves the structures of the file set.

  const iso_priority::OfFileSet& priorities() const;
  // Whether the zone is one of CD-ROM XA sectors.
  bool IsXa() const;
  // The date of every record that has none of its own, and the offset of those that have.
  const IsoTimeStamp& fileSetDate() const { return fileSetDate_; }
  ZoneOffset fileZoneOffset() const { return fileZoneOffset_; }

 private:
  class Descriptor final : public IsoVolumeDescriptor {
   public:
    explicit Descriptor(IsoFileSet& fileSet)
        : IsoVolumeDescriptor(fileSet.priorities().descriptor), fileSet_(fileSet) {}

   private:
    ResultCode Place(Window window) override;
    ResultCode Write(Window window) override;

    IsoFileSet& fileSet_;
  };

  ResultCode SetText(std::u16string_view text, IsoCharacters characters, MutableBytes field);
  void ClearTexts();
  IsoDescriptorRecord MakeDescriptor() const;

  IsoVolume& volume_;
  // Only its texts and its volume set are in use.
  IsoDescriptorRecord label_{};
  IsoTimeStamp creation_;
  IsoTimeStamp modification_;
  IsoTimeStamp expiration_;
  IsoTimeStamp effective_;
  FileTimeMode fileTimeMode_ = FileTimeMode::SourceWriteTime;
  IsoTimeStamp fileSetDate_;
  ZoneOffset fileZoneOffset_;

  Descriptor descriptor_{*this};
  IsoDirectory root_{*this};
  IsoPathTable littleEndianTable_{root_, std::endian::little, priorities().littleEndianPathTable};
  IsoPathTable bigEndianTable_{root_, std::endian::big, priorities().bigEndianPathTable};
};

}  // namespace ko
