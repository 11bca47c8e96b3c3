// Adding host files and directories to a volume.
#include <string_view>
#include <utility>
#include <vector>

#include "filesys/directory.h"
#include "runtime/report.h"
#include "volume/compound_container.h"
#include "volume/ko_volume.h"
#include "volume/listing_ahead.h"
#include "volume/names_ahead.h"

namespace ko {
namespace {

// Which message stands for which kind of failure. There is one set for sources and one for listed
// directories, so that CheckSource() can serve both.
struct FileMessages {
  MsgId notFound;
  MsgId noMemory;
  MsgId denied;
  MsgId other;
};
constexpr FileMessages kSourceMessages{MsgId::SourceNotFound, MsgId::SourceNoMemory, MsgId::SourceDenied,
                                       MsgId::SourceFailed};
constexpr FileMessages kDirectoryMessages{MsgId::DirectoryNotFound, MsgId::DirectoryNoMemory, MsgId::DirectoryDenied,
                                          MsgId::DirectoryFailed};

// Turns a host error into a result and reports it once. The three kinds of failure with a message
// of their own get the raw error code. Whatever else MapFileError() yields goes to
// ReportFileError() with the error itself. The caller gets the mapped result and need not report
// again.
ResultCode CheckSource(FileError error, const FileMessages& messages, const HostPath& path) {
  if (!Failed(error)) return ResultCode::Ok;
  const ResultCode result = MapFileError(error);
  const MsgId id = result == ResultCode::FileNotFound   ? messages.notFound
                   : result == ResultCode::NoMemory     ? messages.noMemory
                   : result == ResultCode::AccessDenied ? messages.denied
                                                        : messages.other;
  if (id == messages.other) {
    ReportFileError(id, path, error);
  } else {
    ReportFileMessage(id, path, Raw(error));
  }
  return result;
}

// Fills `source` and makes sure that it is of the expected kind. A file where a directory was
// asked for, or the reverse, gives FileNotFound, and only the message tells the two cases apart.
ResultCode ExamineSource(const HostPath& path, EntryKind expected, HostFindData& source) {
  KO_TRY(CheckSource(DosDirGetFileInformation(path, source), kSourceMessages, path));
  if (source.IsDirectory() != (expected == EntryKind::Directory)) {
    ReportFileMessage(source.IsDirectory() ? MsgId::SourceIsDirectory : MsgId::SourceIsFile, path);
    return ResultCode::FileNotFound;
  }
  // On a directory this mark is handed down to everything below it by VolFsAddDirContents(), so
  // the disk is asked about only once for a whole tree.
  if (!IsFixedDisk512(path)) source.attributes |= FileAttributes::Offline;
  return ResultCode::Ok;
}

// What precedes the last name of a folder, separator included: empty above the top.
HostPath ParentOf(const HostPath& folder) {
  // Trailing separators go first, or the folder would be its own parent: "/a/b/" becomes "/a/b"
  // and then "/a/", while "/" becomes empty and ends the walk.
  std::string_view text = folder.text();
  while (!text.empty() && IsHostSeparator(text.back())) text.remove_suffix(1);
  return HostPath(text).Directory();
}

// A link to a folder on its own path would be walked again and again, until a path or a file system's depth ran out.
ResultCode CheckLinkLeadsOut(const HostPath& link) {
  // Compares the identity of the link's target with that of each folder on the link's path, from
  // the innermost outwards. For a link /a/b/x that leads to /a, the folder /a/b/ differs and /a/
  // matches, so the link is refused. A target whose identity cannot be had has nothing to compare
  // and passes.
  FileIdentity target;
  if (Failed(DosGetFileIdentity(link, target))) return ResultCode::Ok;
  HostPath folder = link.Directory();
  for (HostPath above; !folder.empty(); folder = std::move(above)) {
    FileIdentity holder;
    if (!Failed(DosGetFileIdentity(folder, holder)) && holder == target) {
      ReportFileMessage(MsgId::LinkLoop, link);
      return ResultCode::FileNotFound;
    }
    // The next folder is worked out before the loop moves on, because a path that is its own
    // parent would otherwise keep the loop running for ever.
    above = ParentOf(folder);
    if (above == folder) break;
  }
  return ResultCode::Ok;
}

// Of a whole tree, the result alone does not tell the host which object was refused.
// `holder` is read once `result` is there, which notes it.
ResultCode ReportTakenName(ResultCode result, const HostPath& path, const std::u16string& holder) {
  if (result == ResultCode::ObjectExists) MsgPrint(MsgSeverity::Error, MsgId::NameTaken, {path, holder});
  return result;
}

// An empty name means that the object is named after its source.
ResultCode ChooseName(std::u16string_view given, const HostPath& path, const HostFindData& source, VolFsName& name) {
  return given.empty() ? name.SetFromSource(path, source) : name.SetName(given);
}

}  // namespace

// The tree, the source and the destination are checked before anything is created, so a refusal by
// one of them leaves the volume as it was. The warning about a slash looks at the name that the
// caller gave, and is reached only when the file was added.
ResultCode KoVolume::AddFileSub(const HostPath& source, std::u16string_view directory, std::u16string_view name,
                                AddAction action, FileKind kind) {
  KO_TRY(CheckTreeIsEditable());
  HostFindData file;
  KO_TRY(ExamineSource(source, EntryKind::File, file));
  VolDirEntry* parent = nullptr;
  KO_TRY(FindDestination(directory, parent));
  KO_TRY(parent->CheckFileSets(fileSetMask()));

  VolFsName objectName;
  KO_TRY(ChooseName(name, source, file, objectName));
  KO_TRY(AddHostFile(objectName, source, file, kind, *parent, action));
  WarnOfSlash(name);
  return ResultCode::Ok;
}

// Adds either a new directory with everything below it, or only the contents of the source to the
// destination itself. In the second case `name` plays no part.
ResultCode KoVolume::AddDirSub(const HostPath& source, std::u16string_view directory, std::u16string_view name,
                               AddAction action, AddScope scope) {
  KO_TRY(CheckTreeIsEditable());
  HostFindData folder;
  KO_TRY(ExamineSource(source, EntryKind::Directory, folder));
  // The root of a drive has no name.
  const bool contentsOnly = scope == AddScope::ContentsOnly || folder.name.empty();

  VolDirEntry* parent = nullptr;
  KO_TRY(FindDestination(directory, parent));
  // This may put another entry in the place of `parent`, so it must come before the check of the
  // file sets, which would otherwise judge the entry that was not yet joined.
  if (contentsOnly && ContinuesSession()) JoinDestination(source, folder, parent);
  KO_TRY(parent->CheckFileSets(fileSetMask()));

  // A separator and a name must still fit.
  if (!source.Fits(kHostPathSize - 1)) {
    ReportFileNames(source);
    return ResultCode::NameTooLong;
  }
  // One object for the whole walk, passed down through every level, so that what is queued in one
  // folder can be used when its subfolders are reached.
  ListingAhead listings;
  if (contentsOnly) return VolFsAddDirContents(source, folder, *parent, action, listings);

  VolFsName objectName;
  KO_TRY(ChooseName(name, source, folder, objectName));
  KO_TRY(AddHostDirectory(objectName, source, folder, *parent, action, listings));
  WarnOfSlash(name);
  return ResultCode::Ok;
}

// An imported directory may have one record in UDF and another under its shortened ISO 9660 name. The name of the host
// directory that it was once made from tells which belong together.
void KoVolume::JoinDestination(const HostPath& path, const HostFindData& source, VolDirEntry*& destination) const {
  // Nothing to join when the destination is in every file set already, or when the source is the
  // root of a drive and has no name to look for. With ISO 9660 and UDF in the volume, a
  // destination found only in UDF goes on from here.
  if (HasAll(destination->fileSets(), fileSetMask()) || source.name.empty()) return;
  VolDirEntry* parent = nullptr;
  if (Failed(destination->GetParent(parent)) || !HasAll(parent->fileSets(), fileSetMask())) return;

  VolFsName name;
  // A failure is no error here: the caller's CheckFileSets() still decides whether the destination
  // will do.
  if (!Failed(name.SetFromSource(path, source))) Ignore(JoinNamesakes(name, *parent, destination));
}

ResultCode KoVolume::CreateDirSub(std::u16string_view name, std::u16string_view directory, AddAction action) {
  KO_TRY(CheckTreeIsEditable());
  VolDirEntry* parent = nullptr;
  KO_TRY(FindDestination(directory, parent));
  KO_TRY(parent->CheckFileSets(fileSetMask()));

  VolFsName objectName;
  KO_TRY(objectName.SetName(name));
  VolDirEntry* created = nullptr;
  // No host folder stands behind this directory, hence the empty path and the null source.
  KO_TRY(VolFsCreateNewDirObject(objectName, {}, nullptr, *parent, action, created));
  WarnOfSlash(name);
  return ResultCode::Ok;
}

ResultCode KoVolume::AppendFile(std::u16string_view path, const HostPath& source) {
  KO_TRY(CheckTreeIsEditable());
  HostFindData file;
  KO_TRY(ExamineSource(source, EntryKind::File, file));
  VolDirEntry* object = nullptr;
  KO_TRY(FindObjectOfKind(path, ObjectKind::File, object));

  DataContainer* container = object->container();
  if (!container) return ReportBadRequest("File has no container in KoVolume::AppendFile()");
  // Checks the sum, since the parts end up as one file: 3 GiB with 2 GiB appended is too big for
  // ISO 9660, though each would fit alone. A plain container skips this, because its AppendFile()
  // refuses every file anyway.
  if (container->IsCompound()) KO_TRY(CheckFileSize(container->size() + file.size, object->fileSets(), source));
  return container->AppendFile(source, DescribeSource(file));
}

ResultCode KoVolume::AddHostFile(VolFsName& name, const HostPath& path, const FileInformation& source, FileKind kind,
                                 const VolDirEntry& parent, AddAction action) {
  const koObjectInfo info = DescribeSource(source);
  // Both branches become a pointer to the base class. A compound file starts out with this one
  // source, and AppendFile() adds the others behind it.
  auto container = kind == FileKind::Compound ? std::make_unique<DataCompContainer>(records_)
                                              : std::make_unique<DataContainer>(records_);
  KO_TRY(container->SetInfo(path, info));
  VolDirEntry* created = nullptr;
  return VolFsCreateNewFileObject(name, path, std::move(container), info.Attributes, parent, action, created);
}

// Calls VolFsAddDirContents(), which calls this again for each subfolder, so the recursion is as
// deep as the tree. Creation can succeed and still leave `directory` null; the contents are then
// passed over without an error.
ResultCode KoVolume::AddHostDirectory(VolFsName& name, const HostPath& path, const FileInformation& source,
                                      const VolDirEntry& parent, AddAction action, ListingAhead& listings) {
  VolDirEntry* directory = nullptr;
  KO_TRY(ReportTakenName(VolFsCreateNewDirObject(name, path, &source, parent, action, directory), path, namesake_));
  return directory ? VolFsAddDirContents(path, source, *directory, action, listings) : ResultCode::Ok;
}

// The listing has examined every entry: no source is looked at again until it is recorded. While its entries are
// added, the threads list the subfolders that come next.
ResultCode KoVolume::VolFsAddDirContents(const HostPath& path, const FileInformation& source,
                                         const VolDirEntry& directory, AddAction action, ListingAhead& listings) {
  std::vector<HostFindData> entries;
  KO_TRY(CheckSource(listings.List(path, entries), kDirectoryMessages, path));
  listings.Queue(path, entries);
  // Room is made only in the file sets that the volume and this directory have in common.
  for (const FileSetType type : TypesIn(fileSetMask() & directory.fileSets())) {
    directory.directory(type)->ReserveChildren(entries.size());
  }
  // The entries come from the listing and never pass through ExamineSource(), so they take the
  // mark from their folder. It reaches deeper levels because each entry is the `source` of the
  // next call.
  for (HostFindData& entry : entries) entry.attributes |= source.attributes & FileAttributes::Offline;

  NamesAhead ahead(path, entries, directory, fileSetMask());
  VolFsName own;
  for (size_t index = 0; index < entries.size(); ++index) {
    const HostFindData& entry = entries[index];
    VolFsName* const made = ahead.Take(index);
    // Following "." would add the folder to itself, and ".." would climb out of the tree.
    if (entry.name.empty() || entry.name == "." || entry.name == "..") continue;
    const HostPath entryPath = path.Join(entry.name);
    if (!entryPath.Fits()) {
      ReportFileNames(path, path.Decode(entry.name));
      return ResultCode::NameTooLong;
    }
    // An error that the listing met with this entry is reported only now, with the messages for a
    // source, and ends the walk.
    KO_TRY(CheckSource(entry.error, kSourceMessages, entryPath));
    VolFsName& name = made ? *made : own;
    // Without a name made ahead, it is made here, in one object that is used again for later
    // entries.
    if (!made) KO_TRY(name.SetFromSource(path, entry));

    if (entry.IsDirectory()) {
      // Comes before the directory is created, so that a refused link leaves no empty directory
      // behind.
      if (entry.isLink) KO_TRY(CheckLinkLeadsOut(entryPath));
      KO_TRY(AddHostDirectory(name, entryPath, entry, directory, action, listings));
    } else {
      KO_TRY(ReportTakenName(AddHostFile(name, entryPath, entry, FileKind::Plain, directory, action), entryPath,
                             namesake_));
    }
  }
  // The counterpart of ReserveChildren(), for the same file sets, once the last entry and
  // everything below it is in.
  for (const FileSetType type : TypesIn(fileSetMask() & directory.fileSets())) {
    directory.directory(type)->EndAddingChildren();
  }
  return ResultCode::Ok;
}

}  // namespace ko
