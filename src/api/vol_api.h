// KoVolAPI owns the volume behind a handle. The calls that shape the volume go through its methods, which note each
// successful one in the project log; the others go straight to volume(). When only the noting fails, the call reports
// that failure although the volume has changed.
#pragma once

#include <kodeon/cdtext.h>
#include <kodeon/video.h>

#include <memory>

#include "api/project/project_log.h"
#include "api/volume_requests.h"
#include "volume/ko_volume.h"

namespace ko {

class KoVolAPI {
 public:
  explicit KoVolAPI(bool logging) : logging_(logging) {}

  // Replaces the volume, the comments and the log.
  ResultCode CreateFromOptions(Window window, const koVolOptionsW& options, const HostPath& tmpDir);

  // False after replaying a project file without a call. Everything below needs a volume.
  bool HasVolume() const { return volume_ != nullptr; }
  KoVolume& volume() { return *volume_; }

  ResultCode SaveToFile(const HostPath& path);
  ResultCode SetComment(uint32_t type, Bytes comment);
  ResultCode GetComment(uint32_t type, Bytes& comment);

  ResultCode SetAttribute(Window window, uint32_t title, const Attribute& attribute);
  ResultCode SetRecOptions(const koRecOptions& options);

  ResultCode AddFileSub(const AddRequest& request, FileKind kind);
  ResultCode AddDirSub(const AddRequest& request, AddScope scope);
  ResultCode CreateDirSub(const AddRequest& request);
  ResultCode AddSessionSub(Window window, uint32_t session, const AddRequest& request);
  ResultCode AppendCompoundFile(const std::u16string& path, const HostPath& source);
  ResultCode DeleteFileDir(const std::u16string& path, ObjectKind kind);
  ResultCode RenameFileDir(const std::u16string& oldPath, const std::u16string& newPath, ObjectKind kind);
  ResultCode AddDefaultBootImage(const HostPath& image, const koBootImageParam& param);

  ResultCode AddTrack(Window window, uint32_t track, const HostPath& path, const koTrackParam& param);
  ResultCode AddCdTextFromPacks(Window window, const koCdTextPacks& packs);

  ResultCode TitleAddFile(Window window, uint32_t title, const koFile& file, KoFileHandle*& handle);
  ResultCode MenuAddFile(Window window, uint32_t title, const koFile& file, KoFileHandle*& handle);
  ResultCode TitleDefineEntries(Window window, uint32_t title, std::span<const uint32_t> entries);
  ResultCode TitleAddFileSet(Window window, uint32_t title, std::span<const koFile> files);
  ResultCode TitleReplaceFileSet(Window window, uint32_t title, std::span<const koFile> files);
  ResultCode TitleDeleteFileSet(Window window, uint32_t title);

  // A project file has no record for these, so with logging even their success is an error.
  ResultCode AddCdiApplication(Window window, const HostPath& first, const HostPath& second);
  ResultCode TitleAddFileByHandle(Window window, uint32_t title, const koFile& file, KoFileHandle*& handle);
  ResultCode MenuCreatePlayList(Window window, uint32_t number, const koPlayList& list, KoListHandle*& handle);
  ResultCode MenuCreateNavigationObject(Window window, uint32_t number, const koNavObject& object,
                                        KoNavHandle*& handle);

 private:
  template <class... Values>
  ResultCode Log(RecordType type, const CallArguments& arguments, const Values&... values);
  ResultCode RefuseLogging(RecordType type) const;
  ByteVector* FindComment(uint32_t type);

  std::unique_ptr<KoVolume> volume_;
  bool logging_;
  ProjectLog log_;
  ByteVector generalComment_;
  ByteVector applicationComment_;
};

}  // namespace ko
