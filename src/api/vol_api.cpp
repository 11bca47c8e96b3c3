#include "api/vol_api.h"

#include "api/project/layouts.h"
#include "formats/volume_factory.h"
#include "runtime/report.h"

namespace ko {
namespace {

std::u16string_view ViewOf(const std::optional<std::u16string>& text) { return text ? *text : std::u16string_view(); }

AddAction ActionOf(const AddRequest& request) { return static_cast<AddAction>(request.action); }

// Only these three calls can have more data than a record holds.
std::string_view MethodOfOversized(RecordType type) {
  switch (type) {
    case RecordType::TitleAddFileSet: return "KoVolAPI::TitleAddFileSet()";
    case RecordType::TitleReplaceFileSet: return "KoVolAPI::TitleReplaceFileSet()";
    default: return "KoVolAPI::TitleDefineEntries()";
  }
}

}  // namespace

template <class... Values>
ResultCode KoVolAPI::Log(RecordType type, const CallArguments& arguments, const Values&... values) {
  if (!logging_) return ResultCode::Ok;
  FieldWriter data;
  (Layout(data, values), ...);
  if (data.bytes().size() > kMaxDataRecord) return ReportNoMemory(MethodOfOversized(type));
  return log_.Append(type, arguments, data.bytes());
}

// The calls of this kind have no record in a project log, and never will: the volume has done the work, but a log
// without the call could not repeat it, so the call fails with this text, which hosts know word for word.
ResultCode KoVolAPI::RefuseLogging(RecordType type) const {
  if (!logging_) return ResultCode::Ok;
  return ReportInternalError(Format("Logging of 0x%8.8x not yet implemented", Raw(type)));
}

ResultCode KoVolAPI::CreateFromOptions(Window window, const koVolOptionsW& options, const HostPath& tmpDir) {
  volume_.reset();
  generalComment_.clear();
  applicationComment_.clear();
  if (logging_) KO_TRY(log_.Start(tmpDir));

  std::unique_ptr<KoVolume> volume;
  KO_TRY(CreateVolume(window, options, tmpDir, volume));
  if (logging_ && GroupOfFormat(options.Format) == OptionsGroup::None) return ResultCode::BadRequest;
  KO_TRY(Log(RecordType::Create, {options.Format}, options));
  volume_ = std::move(volume);
  return ResultCode::Ok;
}

ResultCode KoVolAPI::SaveToFile(const HostPath& path) {
  if (!logging_) return ReportBadRequest("Logging has not been enabled");
  return log_.SaveTo(path);
}

ByteVector* KoVolAPI::FindComment(uint32_t type) {
  switch (type) {
    case KO_COMMENT_GENERAL: return &generalComment_;
    case KO_COMMENT_APPLICATION: return &applicationComment_;
    default: return nullptr;
  }
}

ResultCode KoVolAPI::SetComment(uint32_t type, Bytes comment) {
  ByteVector* stored = FindComment(type);
  if (stored == nullptr || comment.size() > KO_MAX_COMMENT) return ResultCode::BadParameter;
  stored->assign(comment.begin(), comment.end());
  return Log(RecordType::SetComment, {type}, comment);
}

ResultCode KoVolAPI::GetComment(uint32_t type, Bytes& comment) {
  const ByteVector* stored = FindComment(type);
  if (stored == nullptr) return ResultCode::BadParameter;
  comment = *stored;
  return ResultCode::Ok;
}

ResultCode KoVolAPI::SetAttribute(Window window, uint32_t title, const Attribute& attribute) {
  KO_TRY(attribute.IsForFileSets() ? volume_->SetFileSetAttribute(attribute.ToPublic())
                                   : volume_->SetAttribute(window, title, attribute.ToPublic()));
  return Log(RecordType::SetAttribute, {title, attribute.type}, attribute);
}

ResultCode KoVolAPI::SetRecOptions(const koRecOptions& options) {
  KO_TRY(volume_->SetRecOptions(&options));
  return Log(RecordType::SetRecOptions, {}, options);
}

ResultCode KoVolAPI::AddFileSub(const AddRequest& request, FileKind kind) {
  KO_TRY(
      volume_->AddFileSub(*request.source, ViewOf(request.directory), ViewOf(request.name), ActionOf(request), kind));
  return Log(kind == FileKind::Compound ? RecordType::AddCompoundFile : RecordType::AddFile, {kNoSession}, request);
}

ResultCode KoVolAPI::AddDirSub(const AddRequest& request, AddScope scope) {
  KO_TRY(
      volume_->AddDirSub(*request.source, ViewOf(request.directory), ViewOf(request.name), ActionOf(request), scope));
  return Log(scope == AddScope::ContentsOnly ? RecordType::AddDirContents : RecordType::AddDir, {kNoSession}, request);
}

ResultCode KoVolAPI::CreateDirSub(const AddRequest& request) {
  KO_TRY(volume_->CreateDirSub(ViewOf(request.name), ViewOf(request.directory), ActionOf(request)));
  return Log(RecordType::CreateDir, {kNoSession}, request);
}

// The options of the volume choose the session; the arguments are only noted.
ResultCode KoVolAPI::AddSessionSub(Window window, uint32_t session, const AddRequest& request) {
  KO_TRY(volume_->AddSessionSub(window));
  return Log(RecordType::AddSession, {session}, request);
}

ResultCode KoVolAPI::AppendCompoundFile(const std::u16string& path, const HostPath& source) {
  KO_TRY(volume_->AppendFile(path, source));
  return Log(RecordType::AppendCompoundFile, {kNoSession}, AddRequest{.source = source, .directory = path});
}

ResultCode KoVolAPI::DeleteFileDir(const std::u16string& path, ObjectKind kind) {
  KO_TRY(volume_->DeleteFileDir(path, kind));
  return Log(RecordType::Delete, {}, static_cast<uint32_t>(kind), path);
}

ResultCode KoVolAPI::RenameFileDir(const std::u16string& oldPath, const std::u16string& newPath, ObjectKind kind) {
  KO_TRY(volume_->RenameFileDir(oldPath, newPath, kind));
  return Log(RecordType::Rename, {}, static_cast<uint32_t>(kind), oldPath, newPath);
}

ResultCode KoVolAPI::AddDefaultBootImage(const HostPath& image, const koBootImageParam& param) {
  KO_TRY(volume_->AddDefaultBootImage(image, param));
  return Log(RecordType::AddBootImage, {}, image, param);
}

ResultCode KoVolAPI::AddTrack(Window window, uint32_t track, const HostPath& path, const koTrackParam& param) {
  KO_TRY(volume_->AddTrack(window, track, path, param));
  return Log(RecordType::AddTrack, {track}, path, param);
}

ResultCode KoVolAPI::AddCdTextFromPacks(Window window, const koCdTextPacks& packs) {
  KO_TRY(volume_->AddCdTextFromPacks(window, packs));
  return Log(RecordType::AddCdText, {}, Bytes(packs.Data, packs.nData));
}

ResultCode KoVolAPI::TitleAddFile(Window window, uint32_t title, const koFile& file, KoFileHandle*& handle) {
  KO_TRY(volume_->TitleAddFile(window, title, file, handle));
  return Log(RecordType::TitleAddFile, {title}, file);
}

ResultCode KoVolAPI::MenuAddFile(Window window, uint32_t title, const koFile& file, KoFileHandle*& handle) {
  KO_TRY(volume_->MenuAddFile(window, title, file, handle));
  return Log(RecordType::MenuAddFile, {title}, file);
}

ResultCode KoVolAPI::TitleDefineEntries(Window window, uint32_t title, std::span<const uint32_t> entries) {
  KO_TRY(volume_->TitleDefineEntries(window, title, entries));
  return Log(RecordType::TitleDefineEntries, {title}, entries);
}

ResultCode KoVolAPI::TitleAddFileSet(Window window, uint32_t title, std::span<const koFile> files) {
  KO_TRY(volume_->TitleAddFileSet(window, title, files));
  return Log(RecordType::TitleAddFileSet, {title, static_cast<uint32_t>(files.size())}, files);
}

ResultCode KoVolAPI::TitleReplaceFileSet(Window window, uint32_t title, std::span<const koFile> files) {
  KO_TRY(volume_->TitleReplaceFileSet(window, title, files));
  return Log(RecordType::TitleReplaceFileSet, {title, static_cast<uint32_t>(files.size())}, files);
}

ResultCode KoVolAPI::TitleDeleteFileSet(Window window, uint32_t title) {
  KO_TRY(volume_->TitleDeleteFileSet(window, title));
  return Log(RecordType::TitleDeleteFileSet, {title});
}

ResultCode KoVolAPI::AddCdiApplication(Window window, const HostPath& first, const HostPath& second) {
  KO_TRY(volume_->AddCdiApplication(window, first, second));
  return RefuseLogging(RecordType::AddCdiApplication);
}

ResultCode KoVolAPI::TitleAddFileByHandle(Window window, uint32_t title, const koFile& file, KoFileHandle*& handle) {
  KO_TRY(volume_->TitleAddFileByHandle(window, title, file, handle));
  return RefuseLogging(RecordType::TitleAddFileByHandle);
}

ResultCode KoVolAPI::MenuCreatePlayList(Window window, uint32_t number, const koPlayList& list, KoListHandle*& handle) {
  KO_TRY(volume_->MenuCreatePlayList(window, number, list, handle));
  return RefuseLogging(RecordType::MenuCreatePlayList);
}

ResultCode KoVolAPI::MenuCreateNavigationObject(Window window, uint32_t number, const koNavObject& object,
                                                KoNavHandle*& handle) {
  KO_TRY(volume_->MenuCreateNavigationObject(window, number, object, handle));
  return RefuseLogging(RecordType::MenuCreateNavigationObject);
}

}  // namespace ko
