// The answer of every operation that a format does not offer.
#include "runtime/report.h"
#include "volume/ko_volume.h"

namespace ko {

// Turns an operation's id into a bad-request report and hands the resulting ResultCode back to the
// caller. Each body below passes its own ApiId here and does nothing else, so the text differs
// only in the leading API name. The parameters are left unnamed because none is read: a refusal
// doesn't depend on the arguments, changes no volume state and leaves output references as the
// caller passed them. The name goes into a std::string first so that + appends the literal as
// text.
ResultCode KoVolume::ReportNotAllowed(ApiId function) {
  return ReportBadRequest(std::string(GetApiName(function)) + " not allowed for this format");
}

ResultCode KoVolume::MountDev(Window, DevObject&) { return ReportNotAllowed(ApiId::VolMountDev); }

// The record isn't cleared on refusal, so a caller has to look at the result before using its
// numbers.
ResultCode KoVolume::GetSpaceAndTimeInfo(Window, SpaceRecord&) {
  return ReportNotAllowed(ApiId::VolGetSpaceAndTimeInfo);
}

ResultCode KoVolume::GetUsedImageSpace(Window, const koImageOptions&, SpaceRecord&) {
  return ReportNotAllowed(ApiId::VolGetUsedImageSpace);
}

ResultCode KoVolume::WriteToDisc(Window, CloseMode) { return ReportNotAllowed(ApiId::VolWriteToDisc); }

ResultCode KoVolume::WriteToImage(Window, const HostPath&, const koImageOptions&) {
  return ReportNotAllowed(ApiId::VolWriteToImage);
}

// The id is VolSetVolAttribute, not the method's name with Vol in front as in the other refusals,
// so the reported name differs from the method's too.
ResultCode KoVolume::SetAttribute(Window, uint32_t, const koAttribute&) {
  return ReportNotAllowed(ApiId::VolSetVolAttribute);
}

ResultCode KoVolume::AddSessionSub(Window) { return ReportNotAllowed(ApiId::VolAddSessionSub); }

ResultCode KoVolume::AddTrack(Window, uint32_t, const HostPath&, const koTrackParam&) {
  return ReportNotAllowed(ApiId::VolAddTrack);
}

ResultCode KoVolume::AddCdTextFromPacks(Window, const koCdTextPacks&) {
  return ReportNotAllowed(ApiId::VolAddCdTextFromPacks);
}

ResultCode KoVolume::WriteTracksToDisc(Window, const HostPath&, const CopyDescriptorRecord&) {
  return ReportNotAllowed(ApiId::VolWriteTracksToDisc);
}

ResultCode KoVolume::WriteDiscToDisc(Window, DevObject&, const CopyDescriptorRecord&, const DevReadTracksParam&) {
  return ReportNotAllowed(ApiId::VolWriteDiscToDisc);
}

ResultCode KoVolume::AddCdiApplication(Window, const HostPath&, const HostPath&) {
  return ReportNotAllowed(ApiId::VolAddCdiApplication);
}

// The handle reference is neither set nor nulled. A pointer that held an old handle before the
// call still holds it afterwards.
ResultCode KoVolume::TitleAddFile(Window, uint32_t, const koFile&, KoFileHandle*&) {
  return ReportNotAllowed(ApiId::VolTitleAddFile);
}

ResultCode KoVolume::TitleAddFileByHandle(Window, uint32_t, const koFile&, KoFileHandle*&) {
  return ReportNotAllowed(ApiId::VolTitleAddFileByHandle);
}

// The span's length isn't looked at, so an empty set is refused like a full one instead of
// counting as nothing to do.
ResultCode KoVolume::TitleAddFileSet(Window, uint32_t, std::span<const koFile>) {
  return ReportNotAllowed(ApiId::VolTitleAddFileSet);
}

ResultCode KoVolume::TitleReplaceFileSet(Window, uint32_t, std::span<const koFile>) {
  return ReportNotAllowed(ApiId::VolTitleReplaceFileSet);
}

ResultCode KoVolume::TitleDeleteFileSet(Window, uint32_t) { return ReportNotAllowed(ApiId::VolTitleDeleteFileSet); }

ResultCode KoVolume::TitleDefineEntries(Window, uint32_t, std::span<const uint32_t>) {
  return ReportNotAllowed(ApiId::VolTitleDefineEntries);
}

ResultCode KoVolume::MenuAddFile(Window, uint32_t, const koFile&, KoFileHandle*&) {
  return ReportNotAllowed(ApiId::VolMenuAddFile);
}

ResultCode KoVolume::MenuCreatePlayList(Window, uint32_t, const koPlayList&, KoListHandle*&) {
  return ReportNotAllowed(ApiId::VolMenuCreatePlayList);
}

ResultCode KoVolume::MenuCreateNavigationObject(Window, uint32_t, const koNavObject&, KoNavHandle*&) {
  return ReportNotAllowed(ApiId::VolMenuCreateNavigationObject);
}

ResultCode KoVolume::BeginDirectAccess(Window, koDirectAccessInfo&) {
  return ReportNotAllowed(ApiId::VolBeginDirectAccess);
}

// The buffer keeps its earlier contents, and a request for zero bytes fails as well.
ResultCode KoVolume::DirectAccessRead(Window, uint32_t, MutableBytes) {
  return ReportNotAllowed(ApiId::VolDirectAccessRead);
}

ResultCode KoVolume::DirectAccessWrite(Window, uint32_t, Bytes) {
  return ReportNotAllowed(ApiId::VolDirectAccessWrite);
}

// Refused even when nothing was written before; a flush here is not a silent success.
ResultCode KoVolume::DirectAccessFlush(Window) { return ReportNotAllowed(ApiId::VolDirectAccessFlush); }

// No state links this to BeginDirectAccess. A caller that still ends the access after a refused
// begin gets a second report, under this operation's own id.
ResultCode KoVolume::EndDirectAccess(Window) { return ReportNotAllowed(ApiId::VolEndDirectAccess); }

// The check itself is refused, so a caller learns this from the result code and not from the info
// record, which stays unfilled.
ResultCode KoVolume::DirectRecCheck(Window, uint32_t, const koDirectRecParam&, koDirectRecInfo&) {
  return ReportNotAllowed(ApiId::VolDirectRecCheck);
}

ResultCode KoVolume::DirectRecBegin(Window, uint32_t, const koDirectRecParam&, koDirectRecInfo&) {
  return ReportNotAllowed(ApiId::VolDirectRecBegin);
}

ResultCode KoVolume::DirectRecWrite(Window, Bytes, koDirectRecInfo&) {
  return ReportNotAllowed(ApiId::VolDirectRecWrite);
}

ResultCode KoVolume::DirectRecEnd(Window) { return ReportNotAllowed(ApiId::VolDirectRecEnd); }

ResultCode KoVolume::DirectRecRetrieveFile(Window, uint32_t, koDirectRecInfo&) {
  return ReportNotAllowed(ApiId::VolDirectRecRetrieveFile);
}

ResultCode KoVolume::DirectRecRecoverFile(Window, uint32_t) { return ReportNotAllowed(ApiId::VolDirectRecRecoverFile); }

ResultCode KoVolume::DirectRecDeleteFile(Window) { return ReportNotAllowed(ApiId::VolDirectRecDeleteFile); }

// The object info pointer is never dereferenced, so null gets the same answer as a valid record.
ResultCode KoVolume::AddDirectRecFileSub(Window, std::u16string_view, std::u16string_view, AddAction,
                                         const koObjectInfo*) {
  return ReportNotAllowed(ApiId::VolAddDirectRecFileSub);
}

}  // namespace ko
