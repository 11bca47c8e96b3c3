/*
 * Builds volumes in memory, records them to an image file and reads them back. The add functions
 * put entries into a directory tree, and AddTree() fills the primary and the Joliet tree alike.
 * Record() writes the image and loads it into `image`, from which both Block() and the importer,
 * through ReadSectors(), take their data. Import() walks one hierarchy from its root and collects
 * contents in a SourceTree and object information in `imported`.
 */
#include "test_volume.h"

#include <stdexcept>

#include "device/dev_requests.h"
#include "support/test_volume.h"

namespace ko::test {
namespace {

// For constructors and functions that return a reference, where ASSERT_OK cannot be used; the
// exception fails the running test.
void Require(ResultCode result) {
  if (Failed(result)) throw std::runtime_error(testing::PrintToString(result));
}

}  // namespace

MemoryFile::MemoryFile(ByteVector contents) : contents_(std::move(contents)) {
  SetFlags(ZoneDataFlags::UserBytes);
  SetSize(contents_.size());
}

ResultCode MemoryFile::Write(Window window) {
  // Each round sends one sector, which starts out zeroed, so the last one is padded: 3000 bytes in
  // Mode 1 give 2048, then 952 and 1096 zeros. Mode 2 sectors keep room for the subheader in
  // front. Empty contents send nothing.
  for (size_t done = 0; done < contents_.size(); done += zone()->userBytes()) {
    ByteVector sector(zone()->sectorSize());
    const size_t start = sector.size() == kMode2SectorSize ? kSubheaderSize : 0;
    CopyBytes(MutableBytes(sector).subspan(start, zone()->userBytes()), Bytes(contents_).subspan(done));
    KO_TRY(zone()->SendRecData(window, sector));
  }
  return ResultCode::Ok;
}

ResultCode MemoryFile::CompleteObjectInfo(FileTimeMode, koObjectInfo& info, HostPath*) const {
  info.LastWriteTime = ToKoFileTime(writeTime);
  return ResultCode::Ok;
}

IsoTestVolume::IsoTestVolume(ZoneMode mode) {
  Require(zone.AdoptZoneMode(mode));
  Require(InsertZone(zone));
  // primary() and joliet() dereference their file sets unchecked, so both must exist before the
  // constructor ends.
  Require(iso.Create(zone, temp.Host()));
  Require(iso.CreateSupplFileSet(temp.Host()));
}

ResultCode IsoTestVolume::TryAdd(Directory& parent, EntryKind kind, std::u16string_view name, MemoryFile* file,
                                 DirEntry** added) {
  ObjectId id;
  KO_TRY(parent.MakeUniqueObjectId(kind, name, Strictness::Lenient, id));
  std::unique_ptr<DirEntry> entry;
  KO_TRY(parent.CreateEntry(kind, id, entry));
  if (file) entry->SetObject(file);
  // Taken before AddEntry() because the entry is moved away there. On failure the pointer must not
  // be used.
  if (added) *added = entry.get();
  return parent.AddEntry(std::move(entry));
}

Directory& IsoTestVolume::AddDirectory(Directory& parent, std::u16string_view name) {
  DirEntry* added = nullptr;
  Require(TryAdd(parent, EntryKind::Directory, name, nullptr, &added));
  return *added->AsDirectory();
}

IsoDirEntry& IsoTestVolume::AddFile(Directory& parent, std::u16string_view name, MemoryFile* file) {
  DirEntry* added = nullptr;
  Require(TryAdd(parent, EntryKind::File, name, file, &added));
  return IsoDirEntry::From(*added);
}

IsoDirEntry& IsoTestVolume::AddFormatFile(Directory& parent, std::u16string_view name, FsVolumeZoneData* item,
                                          IsoFileType type) {
  ObjectId id;
  Require(parent.MakeUniqueObjectId(EntryKind::File, name, Strictness::Lenient, id));
  // Built directly instead of through CreateEntry(), because it carries a zone item, possibly
  // null, in place of a volume object.
  auto entry = std::make_unique<IsoItemEntry>(IsoDirEntry::From(parent.entry()).isoFileSet(), item, type);
  Require(entry->SetObjectId(id));
  IsoDirEntry& added = *entry;
  Require(parent.AddEntry(std::move(entry)));
  return added;
}

MemoryFile* IsoTestVolume::NewFile(ByteVector contents) {
  // The vector holds pointers, so the address of a file stays valid when the vector grows.
  return files_.emplace_back(std::make_unique<MemoryFile>(std::move(contents))).get();
}

void IsoTestVolume::AddTree(const SourceTree& tree) {
  std::map<std::string, std::array<Directory*, 2>> directories{{"", {&primary().root(), &joliet().root()}}};
  for (const auto& [path, contents] : tree.entries) {
    const bool isDirectory = path.ends_with('/');
    const size_t nameEnd = path.size() - isDirectory;
    // For "a/b/" nameEnd is 3 and the search from index 2 finds the slash at 1, which gives the
    // name "b" in "a/". Without a slash npos + 1 is 0, and the parent is "", the root.
    const size_t nameStart = path.rfind('/', nameEnd - 1) + 1;
    const std::u16string name = ConvertUtf8ToUtf16(path.substr(nameStart, nameEnd - nameStart));
    // A directory must precede its contents in the entries; at() throws for an unknown parent.
    const auto [first, second] = directories.at(path.substr(0, nameStart));
    if (isDirectory) {
      directories[path] = {&AddDirectory(*first, name), &AddDirectory(*second, name)};
    } else {
      // Both trees refer to the same object, so the contents are recorded once.
      MemoryFile* file = NewFile(contents);
      AddFile(*first, name, file);
      AddFile(*second, name, file);
    }
  }
}

ResultCode IsoTestVolume::Record() {
  KO_TRY(WriteImage(*this, imagePath()));
  image = ReadFileBytes(imagePath());
  return ResultCode::Ok;
}

void IsoTestVolume::LoadImage() {
  image = ReadFileBytes(imagePath());
  zone.SetExtent(zone.start(), static_cast<uint32_t>(image.size() / zone.sectorSize()));
}

MutableBytes IsoTestVolume::Block(uint32_t block) {
  const size_t subheader = zone.sectorSize() == kMode2SectorSize ? kSubheaderSize : 0;
  // Widened to 64 bits because a damaged extent can be near 2^32. A block behind the end comes
  // back short or empty, which ReadSectors() and ImportDirectory() rely on.
  return Slice(MutableBytes(image), uint64_t{block} * zone.sectorSize() + subheader, zone.userBytes());
}

IsoDescriptorRecord IsoTestVolume::Descriptor(uint32_t block) {
  return LoadAt<IsoDescriptorRecord>(Block(block)).value();
}

ResultCode IsoTestVolume::ReadSectors(Window, const SectorReadRequest& request, uint32_t*) {
  return CopyBytes(request.buffer, Block(request.sector)) == zone.userBytes() ? ResultCode::Ok : ResultCode::Blank;
}

ResultCode IsoTestVolume::Import(FileSetType type, SourceTree& tree) {
  // Cleared first, so that after a failure both hold just what this import could still read.
  imported.clear();
  tree = {};
  IsoVolumeImport importer{SessionSource(zone)};
  KO_TRY(importer.Create(nullptr, type));
  koObjectInfo root;
  KO_TRY(importer.GetRootInfo(root));
  return ImportDirectory(importer, type, root, "", tree);
}

ResultCode IsoTestVolume::ImportDirectory(IsoVolumeImport& importer, FileSetType type, const koObjectInfo& directory,
                                          const std::string& path, SourceTree& tree) {
  std::unique_ptr<IsoDirImport> reader;
  KO_TRY(importer.OpenDirectory(directory, reader));
  ObjectId id;
  koObjectInfo info;
  ResultCode result;
  while (!Failed(result = reader->ReadEntry(nullptr, id, info))) {
    const std::string name = path + ConvertUtf16ToUtf8(IsoDecodeId(type, id).view());
    imported[name] = info;
    if (info.Attributes & KO_OBJECT_DIRECTORY) {
      tree.entries[name + "/"];
      KO_TRY(ImportDirectory(importer, type, info, name + "/", tree));
      continue;
    }
    ByteVector& contents = tree.entries[name];
    // Contents are taken straight from the image, not through the importer. The loop also ends at
    // an empty block, so a file on a cut image comes back shorter than its recorded size.
    for (uint32_t block = info.StartSector; contents.size() < info.Size && !Block(block).empty(); ++block) {
      AppendBytes(contents, Slice(Block(block), 0, info.Size - contents.size()));
    }
  }
  // ObjectNotFound is how the reader reports the end of a directory; other failures go up to the
  // caller.
  return result == ResultCode::ObjectNotFound ? ResultCode::Ok : result;
}

std::u16string NameOf(const DirEntry& entry) {
  EntryName name;
  Require(entry.GetName(name));
  return std::u16string(name.view());
}

std::vector<std::u16string> NamesIn(const Directory& directory) {
  std::vector<std::u16string> names;
  for (const DirEntry& child : directory.children()) names.push_back(NameOf(child));
  return names;
}

}  // namespace ko::test
