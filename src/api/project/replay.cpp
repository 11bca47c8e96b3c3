/*
 * Drives the volume API from the records of a project file. ReplayProject looks at the medium,
 * opens the reader and hands one call at a time to Replay, which decodes the data record into the
 * matching option structures, checks the values and makes the API call. The first failure ends the
 * run. Create has to come before other calls, which are refused while the API object has no
 * volume, and the state of the medium has to be known before Create, which may choose the format
 * by it.
 */
#include "api/project/replay.h"

#include <vector>

#include "api/arguments.h"
#include "api/project/layouts.h"
#include "api/project/project_reader.h"
#include "base/scope_exit.h"
#include "device/dev_object.h"
#include "runtime/dev_status.h"
#include "runtime/report.h"

namespace ko {
namespace {

// A type, a length and a terminator.
constexpr size_t kSmallestFileEntry = 2 * sizeof(Le32) + 1;

// The values, in order, must be the whole of the data record.
template <class... Values>
ResultCode Decode(const LoggedCall& call, Values&&... values) {
  // The comma fold lays out the values from left to right, for Rename the kind, then the old path,
  // then the new one. A record that is too short or too long fails the one check at the end.
  FieldReader reader(call.data);
  (Layout(reader, values), ...);
  return reader.IsComplete() ? ResultCode::Ok : ReportIllegalSize();
}

// What would be a bad parameter from a host is damage in a file.
ResultCode RequireLegal(bool legal) {
  if (!legal) return ReportFailure("Illegal value found in project file", ResultCode::BadFile);
  return ResultCode::Ok;
}

bool IsLegalKind(uint32_t kind) { return IsOneOf(kind, Raw(ObjectKind::File), Raw(ObjectKind::Directory)); }

// Whether the last session is closed and begins with a data track.
bool TakesFurtherDataSession(const DevMedium& medium) {
  const uint8_t lastSession = medium.lastTrack().session;
  // A session count that does not exceed the last track's session means that this session is still
  // open. With the last track in session 2, the count must be at least 3.
  if (!medium.info.hasTracks() || medium.info.sessions <= lastSession) return false;
  // Stops at the first track of the last session: if tracks 1 to 3 lie in sessions 1, 2 and 2,
  // that is track 2.
  size_t first = medium.info.firstTrack;
  while (first < medium.info.lastTrack && medium.tracks[first].session != lastSession) ++first;
  return Has(medium.tracks[first].control, TrackControl::Data);
}

class Replay {
 public:
  Replay(Window window, const HostPath& tmpDir, DevObject* device, KoVolAPI& api)
      : window_(window), tmpDir_(tmpDir), device_(device), api_(api) {}

  ResultCode ExamineMedium();
  ResultCode ReplayRecord(const LoggedCall& call);

 private:
  ResultCode Create(const LoggedCall& call);
  ResultCode SetAttribute(const LoggedCall& call);
  ResultCode SetRecOptions(const LoggedCall& call);
  ResultCode AddBootImage(const LoggedCall& call);
  ResultCode AddTrack(const LoggedCall& call);
  ResultCode AddCdText(const LoggedCall& call);
  ResultCode AddObject(const LoggedCall& call);
  ResultCode Delete(const LoggedCall& call);
  ResultCode Rename(const LoggedCall& call);
  ResultCode AddVideoFile(const LoggedCall& call);
  ResultCode DefineEntries(const LoggedCall& call);
  ResultCode ChangeFileSet(const LoggedCall& call);

  Window window_;
  const HostPath& tmpDir_;
  DevObject* device_;
  KoVolAPI& api_;
  // Stays false without a device, so Create then never continues a session.
  bool takesFurtherSession_ = false;
};

ResultCode Replay::ExamineMedium() {
  if (device_ == nullptr) return ResultCode::Ok;
  KO_TRY(FsMapError(device_->GetInfo(window_, /*refresh=*/true)));
  takesFurtherSession_ = TakesFurtherDataSession(device_->medium());
  return ResultCode::Ok;
}

ResultCode Replay::ReplayRecord(const LoggedCall& call) {
  if (call.type == RecordType::Create) return Create(call);
  if (!api_.HasVolume()) return ResultCode::BadHandle;
  switch (call.type) {
    case RecordType::SetAttribute: return SetAttribute(call);
    case RecordType::SetRecOptions: return SetRecOptions(call);
    case RecordType::SetComment: return api_.SetComment(call.arguments[0], call.data);
    case RecordType::AddBootImage: return AddBootImage(call);
    case RecordType::AddTrack: return AddTrack(call);
    case RecordType::AddCdText: return AddCdText(call);
    case RecordType::Delete: return Delete(call);
    case RecordType::Rename: return Rename(call);
    case RecordType::TitleAddFile:
    case RecordType::MenuAddFile: return AddVideoFile(call);
    case RecordType::TitleDefineEntries: return DefineEntries(call);
    case RecordType::TitleAddFileSet:
    case RecordType::TitleReplaceFileSet:
    case RecordType::TitleDeleteFileSet: return ChangeFileSet(call);
    // AddFile, AddDir, AddDirContents, AddSession, CreateDir and the two compound file types.
    // ReadCall has already refused types that are no calls.
    default: return AddObject(call);
  }
}

ResultCode Replay::Create(const LoggedCall& call) {
  koVolOptionsW options{.StructLength = sizeof(options), .Format = call.arguments[0]};
  FillBytes(AsMutableBytes(options.For));
  // Asked before Decode, so a record with an unknown format is refused without its data being
  // interpreted.
  if (GroupOfFormat(options.Format) == OptionsGroup::None) {
    return ReportFailure("Unsupported volume format found in project file", ResultCode::BadRequest);
  }
  KO_TRY(Decode(call, options));

  const bool onCd = options.Format == KO_FORMAT_DATA_OR_SESSION_CD;
  // These two formats leave the choice to the medium at replay. DATA_OR_SESSION_CD becomes
  // SESSION_CD if the last session on the disc is closed and begins with data, and DATA_CD
  // otherwise; other formats stay as recorded.
  const bool mediumDecides = onCd || options.Format == KO_FORMAT_DATA_OR_SESSION;
  const bool continuesSession = mediumDecides && takesFurtherSession_;
  if (continuesSession) {
    options.Format = onCd ? KO_FORMAT_SESSION_CD : KO_FORMAT_SESSION;
    options.For.Session = {};
  } else if (mediumDecides) {
    options.Format = onCd ? KO_FORMAT_DATA_CD : KO_FORMAT_DATA;
  }

  KO_TRY(api_.CreateFromOptions(window_, options, tmpDir_));
  if (device_ != nullptr) KO_TRY(api_.volume().MountDev(window_, *device_));
  // continuesSession implies a device, so the volume has been mounted by the time the session is
  // added.
  return continuesSession ? api_.AddSessionSub(window_, 0, {}) : ResultCode::Ok;
}

ResultCode Replay::SetAttribute(const LoggedCall& call) {
  const auto [title, type] = call.arguments;
  std::optional<Attribute> attribute = Attribute::OfType(type);
  if (!attribute) return ReportFailure("Unsupported attribute found in project file", ResultCode::BadRequest);
  KO_TRY(Decode(call, *attribute));
  KO_TRY(RequireLegal(!Failed(CheckAttributeLevel(title, *attribute)) && !Failed(CheckAttributeValue(*attribute))));
  return api_.SetAttribute(window_, title, *attribute);
}

ResultCode Replay::SetRecOptions(const LoggedCall& call) {
  koRecOptions options{.StructLength = sizeof(options)};
  KO_TRY(Decode(call, options));
  return api_.SetRecOptions(options);
}

ResultCode Replay::AddBootImage(const LoggedCall& call) {
  HostPath image;
  koBootImageParam param{.StructLength = sizeof(param)};
  KO_TRY(Decode(call, image, param));
  return api_.AddDefaultBootImage(image, param);
}

ResultCode Replay::AddTrack(const LoggedCall& call) {
  HostPath path;
  koTrackParam param{.StructLength = sizeof(param)};
  KO_TRY(Decode(call, path, param));
  if (param.TrackMode < KO_TRACK_MODE_AUDIO || param.TrackMode > KO_TRACK_MODE_BLOCK_8192) return ResultCode::Internal;
  return api_.AddTrack(window_, call.arguments[0], path, param);
}

ResultCode Replay::AddCdText(const LoggedCall& call) {
  // Ensures that the largest data record fits, so the copy below drops nothing. Data is at least
  // 64 KiB, which is a reason to keep the packs on the heap rather than the stack.
  static_assert(kMaxDataRecord <= sizeof(koCdTextPacks::Data));
  const auto packs = std::make_unique<koCdTextPacks>();
  packs->StructLength = sizeof(koCdTextPacks);
  packs->nData = static_cast<uint32_t>(CopyBytes(packs->Data, call.data));
  return api_.AddCdTextFromPacks(window_, *packs);
}

ResultCode Replay::AddObject(const LoggedCall& call) {
  using enum RecordType;
  AddRequest request;
  KO_TRY(Decode(call, request));
  KO_TRY(RequireLegal(!Failed(CheckAddAction(request.action, request.options, "koAddObject"))));
  // A source must be present for the adding types and absent for AddSession and CreateDir. The
  // AppendCompoundFile case below relies on this when it dereferences source.
  KO_TRY(RequireLegal(request.source.has_value() != IsOneOf(call.type, AddSession, CreateDir)));
  KO_TRY(RequireLegal(call.type != AddDirContents || request.name.value_or(u"").empty()));
  switch (call.type) {
    case AddFile: return api_.AddFileSub(request, FileKind::Plain);
    case AddCompoundFile: return api_.AddFileSub(request, FileKind::Compound);
    case AppendCompoundFile: return api_.AppendCompoundFile(request.directory.value_or(u""), *request.source);
    case AddDir: return api_.AddDirSub(request, AddScope::Directory);
    case AddDirContents: return api_.AddDirSub(request, AddScope::ContentsOnly);
    case AddSession: return api_.AddSessionSub(window_, call.arguments[0], request);
    default: return api_.CreateDirSub(request);
  }
}

ResultCode Replay::Delete(const LoggedCall& call) {
  uint32_t kind = 0;
  std::u16string path;
  KO_TRY(Decode(call, kind, path));
  KO_TRY(RequireLegal(IsLegalKind(kind)));
  return api_.DeleteFileDir(path, static_cast<ObjectKind>(kind));
}

ResultCode Replay::Rename(const LoggedCall& call) {
  uint32_t kind = 0;
  std::u16string oldPath;
  std::u16string newPath;
  KO_TRY(Decode(call, kind, oldPath, newPath));
  KO_TRY(RequireLegal(IsLegalKind(kind)));
  return api_.RenameFileDir(oldPath, newPath, static_cast<ObjectKind>(kind));
}

ResultCode Replay::AddVideoFile(const LoggedCall& call) {
  koFile file{.StructLength = sizeof(file)};
  KO_TRY(Decode(call, file));
  // Taken by both API calls but dropped here, since a replay returns no handles.
  KoFileHandle* handle = nullptr;
  return call.type == RecordType::TitleAddFile ? api_.TitleAddFile(window_, call.arguments[0], file, handle)
                                               : api_.MenuAddFile(window_, call.arguments[0], file, handle);
}

ResultCode Replay::DefineEntries(const LoggedCall& call) {
  // Ten bytes give two entries; the two bytes left over make Decode refuse the record.
  std::vector<uint32_t> entries(call.data.size() / sizeof(Le32));
  KO_TRY(Decode(call, std::span(entries)));
  return api_.TitleDefineEntries(window_, call.arguments[0], entries);
}

ResultCode Replay::ChangeFileSet(const LoggedCall& call) {
  const auto [title, count] = call.arguments;
  const bool deletes = call.type == RecordType::TitleDeleteFileSet;
  // The count is bounded by the data before it sizes the vector: each entry takes at least 9
  // bytes, so 100 bytes allow 11 files and a count of 12 is refused without allocating.
  if (count > call.data.size() / kSmallestFileEntry || (deletes && count != 0)) return ReportIllegalSize();
  std::vector<koFile> files(count, koFile{.StructLength = sizeof(koFile)});
  // For a deletion the span is empty, so the data record must be empty too.
  KO_TRY(Decode(call, std::span(files)));
  if (deletes) return api_.TitleDeleteFileSet(window_, title);
  return call.type == RecordType::TitleAddFileSet ? api_.TitleAddFileSet(window_, title, files)
                                                  : api_.TitleReplaceFileSet(window_, title, files);
}

}  // namespace

ResultCode ReplayProject(Window window, const HostPath& path, const HostPath& tmpDir, DevObject* device,
                         KoVolAPI& api) {
  Replay replay(window, tmpDir, device, api);
  KO_TRY(replay.ExamineMedium());

  ProjectReader reader;
  // Closes the reader on every way out, including a failed Open.
  const ScopeExit close([&] { reader.Close(); });
  KO_TRY(reader.Open(path));
  for (std::optional<LoggedCall> call;;) {
    KO_TRY(reader.ReadCall(call));
    if (!call) return ResultCode::Ok;
    // The call has to be finished before the next read, since its data points into the reader's
    // buffer.
    KO_TRY(replay.ReplayRecord(*call));
  }
}

}  // namespace ko
