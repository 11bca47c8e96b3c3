// KoVolume is the base of every volume that a host builds: a recordable FsVolume with a mounted medium, identifiers,
// and one tree of objects kept in up to three file systems at once. Each public operation is the volume's half of one
// exported function; a virtual one that a format does not override is refused as not allowed for this format.
#pragma once

#include <kodeon/cdtext.h>
#include <kodeon/video.h>
#include <kodeon/volume.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/function_ref.h"
#include "base/result.h"
#include "device/dev_session.h"
#include "engine/fs_volume.h"
#include "filesys/find_context.h"
#include "runtime/api_names.h"
#include "runtime/medium_type.h"
#include "runtime/temp_file.h"
#include "volume/object_handle.h"
#include "volume/vol_dir_entry.h"
#include "volume/vol_fs_name.h"

namespace ko {

class IsoFileSet;
class IsoVolume;
class ListingAhead;
class UdfFileSet;
class UdfVolume;
struct CopyDescriptorRecord;
struct DevReadTracksParam;

// How a recording ends; the values are those of koLiaLoaType.
enum class CloseMode : uint32_t { LeaveOpen = 0, CloseDisc = KO_CLOSE_DISC, CloseSession = KO_CLOSE_SESSION };

inline CloseType CloseTypeOf(CloseMode mode) {
  if (mode == CloseMode::LeaveOpen) return CloseType::None;
  return mode == CloseMode::CloseDisc ? CloseType::Disc : CloseType::Session;
}

// What becomes of a file whose name a new object wants. A directory is never replaced, and is reused by a directory.
enum class AddAction : uint32_t { Fail = KO_ACTION_FAIL, Replace = KO_ACTION_REPLACE, Keep = KO_ACTION_KEEP };

// The numbers are stored in project files.
enum class ObjectKind : uint32_t { Any = 0, File = 1, Directory = 2 };

enum class FileKind { Plain, Compound };
enum class AddScope { Directory, ContentsOnly };

struct VolumeParams {
  static constexpr size_t kMaxSetIdLength = 128;
  static constexpr size_t kMaxVolumeIdLength = 32;

  uint32_t setSize = 1;
  uint32_t sequenceNumber = 1;
  std::u16string setId{};
  std::u16string volumeId{};
  std::string catalogNumber{};  // 13 digits, or empty
};

class KoVolume : public FsVolume {
 public:
  KoVolume();
  ~KoVolume() override;

  // ---- Life cycle

  // An empty directory stands for the system's. Busy once the old one is in use.
  ResultCode SetTmpPath(const HostPath& directory);
  // Once, after SetTmpPath. A format checks and takes its options, and builds its zones and file systems.
  virtual ResultCode Create(Window window, const koVolOptionsW& options);
  // Busy, with a message, while a direct recording or direct access runs.
  virtual ResultCode IsLocked() const { return ResultCode::Ok; }
  // Before the host looks into the tree or changes it: gives the entries to files that a format names but makes only
  // when they are needed.
  virtual ResultCode MakeDeferredEntries() { return ResultCode::Ok; }

  // KO_FORMAT_...
  uint32_t format() const { return format_; }
  const HostPath& tmpPath() const { return tmpPath_; }

  // ---- Media

  virtual ResultCode MountDev(Window window, DevObject& device);
  virtual ResultCode UnmountDev(Window window);
  virtual ResultCode GetSpaceAndTimeInfo(Window window, SpaceRecord& space);
  virtual ResultCode GetUsedImageSpace(Window window, const koImageOptions& options, SpaceRecord& space);
  virtual ResultCode WriteToDisc(Window window, CloseMode closeMode);
  virtual ResultCode WriteToImage(Window window, const HostPath& path, const koImageOptions& options);
  ResultCode ReadSectors(Window window, const SectorReadRequest& request, uint32_t* sectorsRead) final;

  // Null while nothing is mounted.
  FsVolumeMedia* medium() const { return medium_.get(); }
  // As of the last refresh; Unknown without a medium.
  MediumType GetMediaType() const;

  // ---- Attributes. Their records are in the UTF-16 form.

  virtual ResultCode SetFileSetAttribute(const koAttribute& attribute);
  // Title 0 is the volume.
  virtual ResultCode SetAttribute(Window window, uint32_t title, const koAttribute& attribute);
  ResultCode AddDefaultBootImage(const HostPath& path, const koBootImageParam& param);
  ResultCode GetVolumeInfo(koVolumeInfoW& info) const;

  const VolumeParams& params() const { return params_; }

  // ---- Files and directories. An empty `name` keeps the source's own.

  ResultCode AddFileSub(const HostPath& source, std::u16string_view directory, std::u16string_view name,
                        AddAction action, FileKind kind);
  ResultCode AddDirSub(const HostPath& source, std::u16string_view directory, std::u16string_view name,
                       AddAction action, AddScope scope);
  ResultCode CreateDirSub(std::u16string_view name, std::u16string_view directory, AddAction action);
  ResultCode AppendFile(std::u16string_view path, const HostPath& source);
  ResultCode DeleteFileDir(std::u16string_view path, ObjectKind kind);
  ResultCode RenameFileDir(std::u16string_view oldPath, std::u16string_view newPath, ObjectKind kind);
  ResultCode GetObjectInfo(std::u16string_view path, ObjectKind kind, koObjectInfo& info);
  // Only positions `find`: its FindNext delivers the matches, and its Reset ends it.
  ResultCode FindFirst(std::u16string_view pattern, DirDetail detail, KoFindContext& find);
  virtual ResultCode AddSessionSub(Window window);

  // ---- Tracks and copies

  virtual ResultCode AddTrack(Window window, uint32_t number, const HostPath& path, const koTrackParam& param);
  virtual ResultCode AddCdTextFromPacks(Window window, const koCdTextPacks& packs);
  virtual ResultCode WriteTracksToDisc(Window window, const HostPath& basePath, const CopyDescriptorRecord& disc);
  virtual ResultCode WriteDiscToDisc(Window window, DevObject& source, const CopyDescriptorRecord& disc,
                                     const DevReadTracksParam& param);

  // ---- Titles and menus

  virtual ResultCode AddCdiApplication(Window window, const HostPath& first, const HostPath& second);
  virtual ResultCode TitleAddFile(Window window, uint32_t title, const koFile& file, KoFileHandle*& handle);
  virtual ResultCode TitleAddFileByHandle(Window window, uint32_t title, const koFile& file, KoFileHandle*& handle);
  virtual ResultCode TitleAddFileSet(Window window, uint32_t title, std::span<const koFile> files);
  virtual ResultCode TitleReplaceFileSet(Window window, uint32_t title, std::span<const koFile> files);
  virtual ResultCode TitleDeleteFileSet(Window window, uint32_t title);
  virtual ResultCode TitleDefineEntries(Window window, uint32_t title, std::span<const uint32_t> entries);
  virtual ResultCode MenuAddFile(Window window, uint32_t title, const koFile& file, KoFileHandle*& handle);
  virtual ResultCode MenuCreatePlayList(Window window, uint32_t number, const koPlayList& list, KoListHandle*& handle);
  virtual ResultCode MenuCreateNavigationObject(Window window, uint32_t number, const koNavObject& object,
                                                KoNavHandle*& handle);

  // ---- Direct access and direct recording. The buffers hold whole sectors.

  virtual ResultCode BeginDirectAccess(Window window, koDirectAccessInfo& info);
  virtual ResultCode DirectAccessRead(Window window, uint32_t sector, MutableBytes sectors);
  virtual ResultCode DirectAccessWrite(Window window, uint32_t sector, Bytes sectors);
  virtual ResultCode DirectAccessFlush(Window window);
  virtual ResultCode EndDirectAccess(Window window);

  virtual ResultCode DirectRecCheck(Window window, uint32_t title, const koDirectRecParam& param,
                                    koDirectRecInfo& info);
  virtual ResultCode DirectRecBegin(Window window, uint32_t title, const koDirectRecParam& param,
                                    koDirectRecInfo& info);
  virtual ResultCode DirectRecWrite(Window window, Bytes sectors, koDirectRecInfo& info);
  virtual ResultCode DirectRecEnd(Window window);
  virtual ResultCode DirectRecRetrieveFile(Window window, uint32_t section, koDirectRecInfo& info);
  virtual ResultCode DirectRecRecoverFile(Window window, uint32_t sectorCount);
  virtual ResultCode DirectRecDeleteFile(Window window);
  virtual ResultCode AddDirectRecFileSub(Window window, std::u16string_view name, std::u16string_view directory,
                                         AddAction action, const koObjectInfo* info);

  // ---- The file systems, for the formats and the objects that they are made of

  // These are null, or empty, until the format has created them.
  FsVolumeZone* GetDataZone() const { return dataZone_; }
  FileSetMask fileSetMask() const { return fileSets_.present(); }
  FileSet* fileSet(FileSetType type) const { return fileSets_[type]; }
  IsoFileSet* isoFileSet(FileSetType type = FileSetType::Iso9660) const;
  IsoFileSet* jolietFileSet() const { return isoFileSet(FileSetType::Joliet); }
  UdfFileSet* udfFileSet() const;
  IsoVolume* isoVolume() const { return isoVolume_.get(); }
  UdfVolume* udfVolume() const { return udfVolume_.get(); }
  uint32_t GetUdfEndSectors() const;

  // ObjectNotFound when no file set knows the path. The empty path is the root.
  ResultCode VolFsFindObject(std::u16string_view path, VolDirEntry*& object) const;
  // The same, and ObjectNotFound for a file.
  ResultCode VolFsFindDirectory(std::u16string_view path, VolDirEntry*& directory) const;
  static ResultCode VolFsResolveName(const VolDirEntry& directory, std::u16string_view name, VolDirEntry*& object);
  // A directory in the root.
  ResultCode VolFsFindOrCreateDirectory(std::u16string_view name, VolDirEntry*& directory);
  // With everything below it.
  static void VolFsDeleteObject(VolDirEntry& object) { delete &object; }

 protected:
  // Paths inside a volume are separated by "\". A "/" where a path names nothing was meant as a separator, so it is
  // refused, ObjectNotFound, with a message that says so; Ok without one.
  static bool HoldsSlash(std::u16string_view text);
  static ResultCode RefuseSlash(std::u16string_view path);
  // A name that a host gives is one name, whose "/" the name rules treat as any character that a file system does not
  // take. The host hears so, once the object has its name.
  static void WarnOfSlash(std::u16string_view name);
  // As FindObjectOfKind for the folder that receives a new object, and says so whenever there is none.
  ResultCode FindDestination(std::u16string_view path, VolDirEntry*& folder);
  // "Bad request: <function> not allowed for this format"
  static ResultCode ReportNotAllowed(ApiId function);
  // "Bad request: ISO images are not supported for this type of volume"
  static ResultCode ReportNoImages();
  // Ok for a format that records image files; otherwise ReportNoImages.
  ResultCode CheckWritesImages() const;

  // ---- Creation

  void SetFormat(uint32_t format) { format_ = format; }
  // A failure leaves the defaults.
  ResultCode SetVolumeParams(const VolumeParams& params, size_t setIdLimit = VolumeParams::kMaxSetIdLength,
                             size_t volumeIdLimit = VolumeParams::kMaxVolumeIdLength);
  // Appends the zone that holds the file systems, with its priority markers. The volume owns it.
  ResultCode CreateDataZone(ZoneMode mode);
  void SetPriorityMarkers();
  // Empty file systems on the data zone, in the place of any that were there. They carry the volume's identifiers, and
  // their roots are one object. UDF's volume set always begins with the unique text; `isoSetPrefix` says whether those
  // of ISO 9660 and Joliet do.
  ResultCode CreateFileSystems(FileSetMask mask, UniquePrefix isoSetPrefix = UniquePrefix::No);
  // Deletes every entry still in the trees: a format takes out those that it owns before.
  void DestroyFileSystems();
  // Hides an empty file set, which must not be the only one; its structures are still recorded.
  void WithdrawFileSet(FileSetType type);
  // Takes the identifiers of the leading file set as the volume's.
  void VolFsGetVolumeIds();

  // ---- Recording

  ResultCode MountMedium(Window window, DevObject& device);
  // An image file; without a path it serves for layouts only.
  ResultCode MountMedium(Window window, const HostPath* path, const koImageOptions& options);
  ResultCode RefreshMedium(Window window);
  // The common end of every format's layout. `space` may be null.
  ResultCode Update(Window window, DevSessionParam& session, LayoutFor purpose, SpaceRecord* space);
  // Records what was laid out for writing. Tracks copied from a disc come from `source`.
  ResultCode WriteMedium(Window window, DevObject* source = nullptr);
  // Unmounts however `work` ends. A failure of the work comes before one of the unmounting.
  ResultCode RunAndUnmount(Window window, FunctionRef<ResultCode()> work);
  // Mounts an image file, has `write` record it, and unmounts. The image replaces a file at `path` only once `write`
  // has succeeded; a failure or a cancel leaves that file as it was.
  ResultCode RecordImageFile(Window window, const HostPath& path, const koImageOptions& options,
                             FunctionRef<ResultCode()> write);

  // ---- Objects

  // Whether the format is one that adds to an imported session.
  bool ContinuesSession() const;
  TempFile& records() { return records_; }
  // BadRequest without file sets, else IsLocked.
  ResultCode CheckTreeIsEditable() const;

  // Warns of each file system whose rules record less of `given` than it is. Nothing for an empty text.
  void WarnOfChangedVolumeId(std::u16string_view given) const;

  // Gives `object` entries with the identifiers of `name` in those file sets of `mask` where it has none: all or none.
  static ResultCode VolFsCreateEntries(const VolFsName& name, const VolDirEntry& parent, FileSetMask mask,
                                       EntryKind kind, VolDirEntry& object);
  // Messages name `source`, or the object when that is empty. `created` is null when the old object was kept.
  ResultCode VolFsCreateNewFileObject(VolFsName& name, const HostPath& source, std::unique_ptr<DataContainer> container,
                                      uint32_t attributes, const VolDirEntry& parent, AddAction action,
                                      VolDirEntry*& created);
  // Makes or completes a directory; `source`, which may be null, gives its attributes. `directory` is null when a file
  // was kept in its place.
  ResultCode VolFsCreateNewDirObject(VolFsName& name, const HostPath& path, const FileInformation* source,
                                     const VolDirEntry& parent, AddAction action, VolDirEntry*& directory);

  // Read recorded file systems into the volume's empty ones: those of the session that begins with `track`, or those of
  // the track over which the data zone has been laid. The files keep their places.
  ResultCode VolFsImportSession(Window window, const DevTrackEntry& track);
  ResultCode VolFsImportFromZone(Window window);
  // Refuses a disc whose partition table lists a partition that reaches behind `sessionEnd`, in bytes from the data
  // zone's start.
  ResultCode CheckNoPartitionBehind(Window window, uint64_t sessionEnd);

  // An imported session arrives one tree after the other, so that one object may have several records at first.
  // Joins two of them, and those of their ancestors: `object` is deleted and becomes `other`.
  static ResultCode VolFsJoinObjects(VolDirEntry*& object, VolDirEntry& other);
  // Joins the directories and the empty files below `directory` in the tree `leading` with those of the same name in
  // the lesser trees.
  static ResultCode VolFsJoinByName(VolDirEntry& directory, FileSetType leading);

 private:
  class SessionImport;

  static constexpr uint32_t kNoFormat = UINT32_MAX;

  ResultCode CheckNothingMounted() const;
  ResultCode LayOut(Window window, DevSessionParam& session, LayoutFor purpose, SpaceRecord* space, bool& fits);
  // False when the volume has no UDF metadata partition.
  bool SplitUdfMetadata(bool split);
  ResultCode CreateUdf();
  ResultCode CreateIso(FileSetMask mask, UniquePrefix setPrefix);
  ResultCode JoinRoots();

  ResultCode ApplyVolumeId(std::u16string_view id);
  ResultCode ApplyVolumeSet(const koVolumeSetAttrW& set);
  void ApplyVolumeTimes(const koVolumeTimes& times);
  void ApplyFileTimes(const koFileTimes& times);

  // NotADirectory when the object is not of that kind. The host sees the tree complete.
  ResultCode LookUpObjectOfKind(std::u16string_view path, ObjectKind kind, VolDirEntry*& object);
  // The same, and says so where a path that is not there was written with "/".
  ResultCode FindObjectOfKind(std::u16string_view path, ObjectKind kind, VolDirEntry*& object);
  // ObjectExists, noting `holder` for the message of a tree, unless `action` keeps the holder.
  ResultCode AnswerForTakenName(AddAction action, const VolDirEntry& holder);
  ResultCode MakeMissingIds(VolFsName& name, const VolDirEntry& parent, VolDirEntry*& directory) const;
  ResultCode JoinNamesakes(VolFsName& name, const VolDirEntry& parent, VolDirEntry*& directory) const;
  void JoinDestination(const HostPath& path, const HostFindData& source, VolDirEntry*& destination) const;
  ResultCode AddHostFile(VolFsName& name, const HostPath& path, const FileInformation& source, FileKind kind,
                         const VolDirEntry& parent, AddAction action);
  // The folders of the tree come from `listings`, made ahead.
  ResultCode AddHostDirectory(VolFsName& name, const HostPath& path, const FileInformation& source,
                              const VolDirEntry& parent, AddAction action, ListingAhead& listings);
  ResultCode VolFsAddDirContents(const HostPath& path, const FileInformation& source, const VolDirEntry& directory,
                                 AddAction action, ListingAhead& listings);

  uint32_t format_ = kNoFormat;
  VolumeParams params_;
  std::unique_ptr<FsVolumeMedia> medium_;
  HostPath tmpPath_;
  TempFile records_{TempFile::kSmallCache};  // read in the order of the files

  FsVolumeZone* dataZone_ = nullptr;
  std::unique_ptr<IsoVolume> isoVolume_;
  std::unique_ptr<UdfVolume> udfVolume_;
  PerFileSet<FileSet*> fileSets_;
  std::u16string namesake_;  // what held the name that an object could not take, as "the file "\dir\name""
};

}  // namespace ko
