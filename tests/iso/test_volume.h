// The least volume that can record and import ISO 9660: one zone, files whose contents are in memory, an image file.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/fs_volume.h"
#include "filesys/iso/iso_file_set.h"
#include "filesys/iso/iso_import.h"
#include "filesys/iso/iso_volume.h"
#include "support/results.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"

namespace ko::test {

// 2024-01-02 03:04:05 UTC
inline constexpr FileTime kFileTime = kUnixEpoch + 1'704'164'645 * kTicksPerSecond;

class MemoryFile final : public FsVolumeZoneData, public VolumeObject {
 public:
  explicit MemoryFile(ByteVector contents);

  FileTime writeTime = kFileTime;

 private:
  ResultCode Write(Window window) override;
  ResultCode CompleteObjectInfo(FileTimeMode mode, koObjectInfo& info, HostPath* sourcePath) const override;
  FsVolumeZoneData* contents() const override { return const_cast<MemoryFile*>(this); }
  void Detach(DirEntry&) override {}

  ByteVector contents_;
};

class IsoTestVolume : public FsVolume {
 public:
  explicit IsoTestVolume(ZoneMode mode = ZoneMode::Mode1);

  IsoFileSet& primary() const { return *iso.primary(); }
  IsoFileSet& joliet() const { return *iso.joliet(); }

  // In one tree, with a numeric suffix where the identifier is taken.
  static ResultCode TryAdd(Directory& parent, EntryKind kind, std::u16string_view name, MemoryFile* file = nullptr,
                           DirEntry** added = nullptr);
  static Directory& AddDirectory(Directory& parent, std::u16string_view name);
  static IsoDirEntry& AddFile(Directory& parent, std::u16string_view name, MemoryFile* file = nullptr);
  // A file as a format makes it, without a volume object.
  static IsoDirEntry& AddFormatFile(Directory& parent, std::u16string_view name, FsVolumeZoneData* item,
                                    IsoFileType type);
  MemoryFile* NewFile(ByteVector contents = {});
  // In both trees.
  void AddTree(const SourceTree& tree);

  // Lays the volume out and records it to imagePath(), and into `image`.
  ResultCode Record();
  std::string imagePath() const { return temp / "image.iso"; }
  // Takes into `image` what another program wrote to imagePath(), with the zone laid over all of it.
  void LoadImage();
  // The user data of a block of `image`.
  MutableBytes Block(uint32_t block);
  IsoDescriptorRecord Descriptor(uint32_t block = kIsoSystemAreaSectors);

  // Reads a hierarchy of `image` back.
  ResultCode Import(FileSetType type, SourceTree& tree);

  TempDir temp;
  FsVolumeZone zone;
  ByteVector image;
  // By path, as of the last import.
  std::map<std::string, koObjectInfo> imported;

 private:
  ResultCode ReadSectors(Window window, const SectorReadRequest& request, uint32_t* sectorsRead) override;
  ResultCode ImportDirectory(IsoVolumeImport& importer, FileSetType type, const koObjectInfo& directory,
                             const std::string& path, SourceTree& tree);

  std::vector<std::unique_ptr<MemoryFile>> files_;

 public:
  // Last, so that its entries go before the files that they refer to.
  IsoVolume iso;
};

std::u16string NameOf(const DirEntry& entry);
std::vector<std::u16string> NamesIn(const Directory& directory);

}  // namespace ko::test
