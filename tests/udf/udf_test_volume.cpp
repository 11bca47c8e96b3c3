/*
 * Builds a UDF volume from entries held in memory, writes it to an image file and reads that image
 * back through the importer. The Add methods fill the directory tree, Record lays the volume out,
 * writes it and loads the bytes into `image`, and Import then walks them. Descriptor searches, the
 * importer's sector reads and the file contents gathered on import go through Block, so `image`
 * has to be loaded first. Set-up helpers throw on a failing result, while writing and importing
 * return it.
 */
#include "udf_test_volume.h"

#include <stdexcept>

#include "base/numbers.h"
#include "base/sector.h"
#include "engine/image_medium.h"
#include "platform/text.h"

namespace ko::test {
namespace {

void Require(ResultCode result) {
  if (Failed(result)) throw std::runtime_error(testing::PrintToString(result));
}

class FormattedImage final : public FsVolumeIsoImage {
 public:
  explicit FormattedImage(uint32_t writableCapacity) : writableCapacity_(writableCapacity) {}

  uint32_t GetWritableCapacity(Window) override { return writableCapacity_; }

 private:
  uint32_t writableCapacity_;
};

// The id is unique within the parent, but the entry is not in the parent yet: the caller has to
// pass it to AddEntry.
std::unique_ptr<DirEntry> NewEntry(Directory& parent, EntryKind kind, std::u16string_view name) {
  ObjectId id;
  Require(parent.MakeUniqueObjectId(kind, name, Strictness::Lenient, id));
  std::unique_ptr<DirEntry> entry;
  Require(parent.CreateEntry(kind, id, entry));
  return entry;
}

}  // namespace

// Walks the pieces by rising offset and fills the gaps with zeros; `sent` counts the sectors
// already sent. With 2048-byte blocks, a piece of 3000 bytes at offset 4096 gives two zero
// sectors, then two blocks, and `sent` becomes 4. Pieces must not overlap, because `sector - sent`
// is unsigned and would wrap.
ResultCode SparseData::Write(Window window) {
  uint64_t sent = 0;
  const auto sendZerosUpTo = [&](uint64_t sector) {
    return zone()->SendRecZeros(window, (sector - sent) * zone()->sectorSize());
  };
  for (const auto& [offset, bytes] : pieces) {
    KO_TRY(sendZerosUpTo(offset / blockSize()));
    const auto blocks = static_cast<uint32_t>(DivideRoundingUp(bytes.size(), blockSize()));
    KO_TRY(SendBlocks(window, bytes, blocks));
    sent = offset / blockSize() + blocks;
  }
  return sendZerosUpTo(GetSectorCount());
}

UdfTestVolume::UdfTestVolume(UdfRevision revision, UdfVolumeOptions options, ZoneMode mode) : TestVolume(mode) {
  Require(udf.Create(zone(), temp.Host()));
  Require(udf.SetRevisionAndOptions(revision, UdfPartitionKind::Default, options));
}

Directory& UdfTestVolume::AddDirectory(Directory& parent, std::u16string_view name) {
  std::unique_ptr<DirEntry> entry = NewEntry(parent, EntryKind::Directory, name);
  // Taken before the move empties `entry`; moving the pointer leaves the object itself where it
  // is, so the reference can be returned.
  Directory& directory = *entry->AsDirectory();
  Require(parent.AddEntry(std::move(entry)));
  return directory;
}

TestFile& UdfTestVolume::AddSparseFile(Directory& parent, std::u16string_view name, uint64_t size) {
  // Held by pointer, so references to a file stay valid when the vector grows.
  TestFile& file = *files.emplace_back(std::make_unique<TestFile>(fileSet(), size));
  AddName(parent, name, file);
  return file;
}

TestFile& UdfTestVolume::AddFile(Directory& parent, std::u16string_view name, const ByteVector& contents) {
  TestFile& file = AddSparseFile(parent, name, contents.size());
  file.data.pieces[0] = contents;
  return file;
}

// Makes a new entry that points at the file's existing ICB, so a second call for the same file
// gives it a second name instead of a copy.
void UdfTestVolume::AddName(Directory& parent, std::u16string_view name, UdfLinkedFEICB& file) {
  ObjectId id;
  Require(parent.MakeUniqueObjectId(EntryKind::File, name, Strictness::Lenient, id));
  auto entry = std::make_unique<UdfLinkedEntry>(UdfDirEntry::From(parent.entry()).udfFileSet());
  Require(entry->SetObjectId(id));
  Require(entry->SetIcb(file));
  Require(parent.AddEntry(std::move(entry)));
}

void UdfTestVolume::AddTree(const SourceTree& tree) {
  // Keys keep their trailing slash and the root is the empty string. A directory has to come
  // before what it holds, or `at` throws.
  std::map<std::string, Directory*> directories{{"", &root()}};
  for (const auto& [path, contents] : tree.entries) {
    const bool isDirectory = path.ends_with('/');
    const std::string_view whole(path.data(), path.size() - isDirectory);
    // For "a/b/" this gives the parent "a/" and the name "b". Without a slash, rfind returns npos
    // and adding 1 wraps to 0, which selects the root.
    const size_t cut = whole.rfind('/') + 1;
    Directory& parent = *directories.at(path.substr(0, cut));
    const std::u16string name = ConvertUtf8ToUtf16(whole.substr(cut));
    if (isDirectory) {
      directories[path] = &AddDirectory(parent, name);
    } else {
      AddFile(parent, name, contents);
    }
  }
}

ResultCode UdfTestVolume::WriteImage(const TestMedium& given) {
  const HostPath path = ToHostPath(imagePath());
  FormattedImage medium(given.writableCapacity);
  const uint32_t capacity = given.writableCapacity != 0 ? given.writableCapacity : KO_IMAGE_DEFAULT;
  KO_TRY(medium.Mount(&path, ImageOptions(given.type, capacity)));
  DevSessionParam session = SessionFor(*this);
  KO_TRY(Update(nullptr, &medium, session, LayoutFor::Writing, nullptr));
  // Close runs even when the write has failed, and both results go into the returned one.
  const ResultCode written = medium.Publish(Write(nullptr, &medium));
  return FirstFailure(written, medium.Close(nullptr));
}

ResultCode UdfTestVolume::Record(const TestMedium& medium) {
  KO_TRY(WriteImage(medium));
  image = ReadFileBytes(imagePath());
  return ResultCode::Ok;
}

void UdfTestVolume::LoadImage() {
  image = ReadFileBytes(imagePath());
  zone().SetExtent(zone().start(), static_cast<uint32_t>(image.size() / zone().sectorSize()));
}

// Skips the subheader that Mode 2 sectors carry in front of their user data. The loops in
// SectorsOf and ImportDirectory end on the empty result past the end of the image.
MutableBytes UdfTestVolume::Block(uint32_t sector) {
  const size_t subheader = zone().sectorSize() == kMode2SectorSize ? kSubheaderSize : 0;
  return Slice(MutableBytes(image), uint64_t{sector} * zone().sectorSize() + subheader, zone().userBytes());
}

std::vector<uint32_t> UdfTestVolume::SectorsOf(TagId id) {
  std::vector<uint32_t> sectors;
  for (uint32_t sector = 0; !Block(sector).empty(); ++sector) {
    if (const TAG tag = TAG::Read(Block(sector)); tag.id() == id && tag.HasKnownVersion()) sectors.push_back(sector);
  }
  return sectors;
}

ResultCode UdfTestVolume::ReadSectors(Window, const SectorReadRequest& request, uint32_t*) {
  return CopyBytes(request.buffer, Block(request.sector)) == zone().userBytes() ? ResultCode::Ok : ResultCode::Blank;
}

ResultCode UdfTestVolume::Import() {
  imported = {};
  importedInfo.clear();
  importer = std::make_unique<UdfVolumeImport>(SessionSource(zone()));
  KO_TRY(importer->Create(nullptr));
  koObjectInfo info;
  UdfAdList extents;
  KO_TRY(importer->GetRootInfo(info, extents));
  return ImportDirectory(info, extents, "");
}

ResultCode UdfTestVolume::ImportDirectory(const koObjectInfo& directory, UdfAdList extents, const std::string& path) {
  std::unique_ptr<UdfDirImport> reader;
  KO_TRY(importer->OpenDirectory(directory, extents, reader));
  ObjectId id;
  koObjectInfo info;
  ResultCode result;
  // `extents` has served to open this directory and is now overwritten for each entry; the
  // recursive call gets its own copy. ObjectNotFound marks the end of the directory and is turned
  // into Ok below.
  while (!Failed(result = reader->ReadEntry(nullptr, id, info, extents))) {
    const std::string name = path + ConvertUtf16ToUtf8(fileSet().GetStringFromId(id).view());
    importedInfo[name] = info;
    if (info.Attributes & KO_OBJECT_DIRECTORY) {
      // The lookup alone creates the entry, so an empty directory is kept too.
      imported.entries[name + "/"];
      KO_TRY(ImportDirectory(info, extents, name + "/"));
      continue;
    }
    ByteVector& contents = imported.entries[name];
    // Reads consecutive sectors from StartSector and trims the last: 5000 bytes in 2048-byte
    // blocks arrive as 2048, 2048 and 904. An image that ends early leaves the contents short.
    for (uint32_t sector = info.StartSector; contents.size() < info.Size && !Block(sector).empty(); ++sector) {
      AppendBytes(contents, Slice(Block(sector), 0, info.Size - contents.size()));
    }
  }
  return result == ResultCode::ObjectNotFound ? ResultCode::Ok : result;
}

SourceTree MakeVariedTree() {
  SourceTree tree;
  tree.AddFile("empty", 0).AddFile("one block", 2048).AddFile("a/b/c/d/e/f/g/h/i/deep.bin", 5000).AddDirectory("void");
  // The long name has 254 characters, which with the compression byte of a UDF name makes 255
  // bytes. The next one reaches 255 as well: 127 characters of two bytes each, plus one.
  tree.AddFile("Größe.txt", 1).AddFile("файлы/日本語 😀.txt", 2049).AddFile(std::string(250, 'n') + ".txt", 10);
  tree.AddFile(std::string(125, 'w') + "яя", 20);
  for (int i = 0; i < 150; ++i) tree.AddFile("many/entry number " + std::to_string(i), i);
  return tree;
}

std::vector<std::u16string> NamesIn(const Directory& directory) {
  std::vector<std::u16string> names;
  for (const DirEntry& child : directory.children()) {
    EntryName name;
    Require(child.GetName(name));
    names.emplace_back(name.view());
  }
  return names;
}

}  // namespace ko::test
