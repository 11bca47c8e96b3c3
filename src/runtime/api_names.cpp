#include "runtime/api_names.h"

#include <algorithm>
#include <iterator>

namespace ko {
namespace {

struct ApiNames {
  ApiId id;
  const char* name;
  const char* twin = nullptr;
};

constexpr ApiNames kUnknown{{}, "Unknown API function"};

constexpr ApiNames kApiNames[] = {
    {ApiId::GetInitError, "KoGetInitError"},
    {ApiId::RegisterMsgCbFunc, "KoRegisterMsgCbFunc", "KoRegisterMsgCbFuncW"},
    {ApiId::RegisterStatCbFunc, "KoRegisterStatCbFunc"},
    {ApiId::GetModuleInfo, "KoGetModuleInfo", "KoGetModuleInfoW"},
    {ApiId::DevSetAccessToken, "KoDevSetAccessToken"},
    {ApiId::DevSetExclusiveMode, "KoDevSetExclusiveMode"},
    {ApiId::DevSetSecurityInfo, "KoDevSetSecurityInfo"},
    {ApiId::DevGetSecurityInfo, "KoDevGetSecurityInfo"},
    {ApiId::DevUpdateDevList, "KoDevUpdateDevList"},
    {ApiId::DevGetDevList, "KoDevGetDevList", "KoDevGetDevListW"},
    {ApiId::DevGetDevCapa, "KoDevGetDevCapa"},
    {ApiId::DevGetDevSerialNo, "KoDevGetDevSerialNo"},
    {ApiId::DevControl, "KoDevControl"},
    {ApiId::DevCreateImage, "KoDevCreateImage", "KoDevCreateImageW"},
    {ApiId::DevOpenImage, "KoDevOpenImage", "KoDevOpenImageW"},
    {ApiId::DevOpen, "KoDevOpen"},
    {ApiId::DevGetDevInfo, "KoDevGetDevInfo", "KoDevGetDevInfoW"},
    {ApiId::DevGetDiscInfo, "KoDevGetDiscInfo"},
    {ApiId::DevGetTrackInfo, "KoDevGetTrackInfo"},
    {ApiId::DevGetSpecialInfo, "KoDevGetSpecialInfo"},
    {ApiId::DevGetSpeeds, "KoDevGetSpeeds"},
    {ApiId::DevSetSpeedAndMode, "KoDevSetSpeedAndMode"},
    {ApiId::DevGetCacheInfo, "KoDevGetCacheInfo"},
    {ApiId::DevSetCacheOptions, "KoDevSetCacheOptions"},
    {ApiId::DevGetVolumeInfo, "KoDevGetVolumeInfo", "KoDevGetVolumeInfoW"},
    {ApiId::DevErase, "KoDevErase"},
    {ApiId::DevGetDefectsInfo, "KoDevGetDefectsInfo"},
    {ApiId::DevFinalise, "KoDevFinalise"},
    {ApiId::DevCheckCompatibility, "KoDevCheckCompatibility"},
    {ApiId::DevBeginReadTracks, "KoDevBeginReadTracks"},
    {ApiId::DevReadTrackParam, "KoDevReadTrackParam"},
    {ApiId::DevReadPacketInfo, "KoDevReadPacketInfo"},
    {ApiId::DevReadCatalogIsrcInfo, "KoDevReadCatalogIsrcInfo"},
    {ApiId::DevReadTracks, "KoDevReadTracks", "KoDevReadTracksW"},
    {ApiId::DevReadPlayTracks, "KoDevReadPlayTracks"},
    {ApiId::DevReadCheckQuality, "KoDevReadCheckQuality"},
    {ApiId::DevReadDetermineErrorRate, "KoDevReadDetermineErrorRate"},
    {ApiId::DevEndReadTracks, "KoDevEndReadTracks"},
    {ApiId::DevFindFirst, "KoDevFindFirst", "KoDevFindFirstW"},
    {ApiId::DevFindNext, "KoDevFindNext", "KoDevFindNextW"},
    {ApiId::DevFindClose, "KoDevFindClose"},
    {ApiId::DevClose, "KoDevClose"},
    {ApiId::HdGetNoOfDrives, "KoHdGetNoOfDrives"},
    {ApiId::HdGetDriveInfo, "KoHdGetDriveInfo"},
    {ApiId::HdGetDiskInfo, "KoHdGetDiskInfo"},
    {ApiId::VolCreate, "KoVolCreate", "KoVolCreateW"},
    {ApiId::VolCreateFromOptions, "KoVolCreateFromOptions", "KoVolCreateFromOptionsW"},
    {ApiId::VolCreateFromFile, "KoVolCreateFromFile", "KoVolCreateFromFileW"},
    {ApiId::VolCreateFromFileAndMountDev, "KoVolCreateFromFileAndMountDev", "KoVolCreateFromFileAndMountDevW"},
    {ApiId::VolSaveToFile, "KoVolSaveToFile", "KoVolSaveToFileW"},
    {ApiId::VolSetTmpPath, "KoVolSetTmpPath", "KoVolSetTmpPathW"},
    {ApiId::VolSetRecOptions, "KoVolSetRecOptions"},
    {ApiId::VolMountDev, "KoVolMountDev"},
    {ApiId::VolUnmountDev, "KoVolUnmountDev"},
    {ApiId::VolGetUsedSpace, "KoVolGetUsedSpace"},
    {ApiId::VolGetSpaceAndTimeInfo, "KoVolGetSpaceAndTimeInfo"},
    {ApiId::VolGetVolumeInfo, "KoVolGetVolumeInfo", "KoVolGetVolumeInfoW"},
    {ApiId::VolSetVolAttribute, "KoVolSetVolAttribute", "KoVolSetVolAttributeW"},
    {ApiId::VolGetVolAttribute, "KoVolGetVolAttribute", "KoVolGetVolAttributeW"},
    {ApiId::VolSetTitleAttribute, "KoVolSetTitleAttribute", "KoVolSetTitleAttributeW"},
    {ApiId::VolMenuAddFile, "KoVolMenuAddFile", "KoVolMenuAddFileW"},
    {ApiId::VolMenuCreatePlayList, "KoVolMenuCreatePlayList"},
    {ApiId::VolMenuCreateNavigationObject, "KoVolMenuCreateNavigationObject"},
    {ApiId::VolTitleAddFile, "KoVolTitleAddFile", "KoVolTitleAddFileW"},
    {ApiId::VolTitleAddFileByHandle, "KoVolTitleAddFileByHandle"},
    {ApiId::VolTitleDefineEntries, "KoVolTitleDefineEntries"},
    {ApiId::VolTitleAddFileSet, "KoVolTitleAddFileSet", "KoVolTitleAddFileSetW"},
    {ApiId::VolTitleReplaceFileSet, "KoVolTitleReplaceFileSet", "KoVolTitleReplaceFileSetW"},
    {ApiId::VolTitleDeleteFileSet, "KoVolTitleDeleteFileSet"},
    {ApiId::VolTitleDirectRecCheck, "KoVolTitleDirectRecCheck"},
    {ApiId::VolTitleDirectRecBegin, "KoVolTitleDirectRecBegin"},
    {ApiId::VolTitleDirectRecInfo, "KoVolTitleDirectRecInfo"},
    {ApiId::VolTitleDirectRecWrite, "KoVolTitleDirectRecWrite"},
    {ApiId::VolTitleDirectRecEnd, "KoVolTitleDirectRecEnd"},
    {ApiId::VolTitleDirectRecRetrieveFile, "KoVolTitleDirectRecRetrieveFile"},
    {ApiId::VolTitleDirectRecRetrieveFileSection, "KoVolTitleDirectRecRetrieveFileSection"},
    {ApiId::VolTitleDirectRecRecoverFile, "KoVolTitleDirectRecRecoverFile"},
    {ApiId::VolTitleDirectRecDeleteFile, "KoVolTitleDirectRecDeleteFile"},
    {ApiId::VolAddCdiApplication, "KoVolAddCdiApplication", "KoVolAddCdiApplicationW"},
    {ApiId::VolCreateDirSub, "KoVolCreateDirSub", "KoVolCreateDirSubW"},
    {ApiId::VolAddFileSub, "KoVolAddFileSub", "KoVolAddFileSubW"},
    {ApiId::VolAddDirSub, "KoVolAddDirSub", "KoVolAddDirSubW"},
    {ApiId::VolAddDirContentsSub, "KoVolAddDirContentsSub", "KoVolAddDirContentsSubW"},
    {ApiId::VolAddSessionSub, "KoVolAddSessionSub", "KoVolAddSessionSubW"},
    {ApiId::VolAddCompoundFile, "KoVolAddCompoundFile", "KoVolAddCompoundFileW"},
    {ApiId::VolAppendCompoundFile, "KoVolAppendCompoundFile", "KoVolAppendCompoundFileW"},
    {ApiId::VolDeleteFile, "KoVolDeleteFile", "KoVolDeleteFileW"},
    {ApiId::VolDeleteDir, "KoVolDeleteDir", "KoVolDeleteDirW"},
    {ApiId::VolRenameFile, "KoVolRenameFile", "KoVolRenameFileW"},
    {ApiId::VolRenameDir, "KoVolRenameDir", "KoVolRenameDirW"},
    {ApiId::VolGetObjectInfo, "KoVolGetObjectInfo", "KoVolGetObjectInfoW"},
    {ApiId::VolAddBootDefaultImage, "KoVolAddBootDefaultImage", "KoVolAddBootDefaultImageW"},
    {ApiId::VolDetermineTrackParam, "KoVolDetermineTrackParam", "KoVolDetermineTrackParamW"},
    {ApiId::VolAddTrack, "KoVolAddTrack", "KoVolAddTrackW"},
    {ApiId::VolFindFirst, "KoVolFindFirst", "KoVolFindFirstW"},
    {ApiId::VolFindNext, "KoVolFindNext", "KoVolFindNextW"},
    {ApiId::VolFindClose, "KoVolFindClose"},
    {ApiId::VolWriteToDisc, "KoVolWriteToDisc"},
    {ApiId::VolWriteTracksToDisc, "KoVolWriteTracksToDisc", "KoVolWriteTracksToDiscW"},
    {ApiId::VolWriteDiscToDisc, "KoVolWriteDiscToDisc"},
    {ApiId::VolGetUsedImageSpace, "KoVolGetUsedImageSpace"},
    {ApiId::VolWriteToImage, "KoVolWriteToImage", "KoVolWriteToImageW"},
    {ApiId::VolDirectRecCheck, "KoVolDirectRecCheck"},
    {ApiId::VolDirectRecBegin, "KoVolDirectRecBegin"},
    {ApiId::VolDirectRecInfo, "KoVolDirectRecInfo"},
    {ApiId::VolDirectRecWrite, "KoVolDirectRecWrite"},
    {ApiId::VolDirectRecEnd, "KoVolDirectRecEnd"},
    {ApiId::VolDirectRecRetrieveFile, "KoVolDirectRecRetrieveFile"},
    {ApiId::VolDirectRecRecoverFile, "KoVolDirectRecRecoverFile"},
    {ApiId::VolDirectRecDeleteFile, "KoVolDirectRecDeleteFile"},
    {ApiId::VolAddDirectRecFileSub, "KoVolAddDirectRecFileSub", "KoVolAddDirectRecFileSubW"},
    {ApiId::VolBeginDirectAccess, "KoVolBeginDirectAccess"},
    {ApiId::VolGetDirectAccessInfo, "KoVolGetDirectAccessInfo"},
    {ApiId::VolDirectAccessRead, "KoVolDirectAccessRead"},
    {ApiId::VolDirectAccessWrite, "KoVolDirectAccessWrite"},
    {ApiId::VolDirectAccessFlush, "KoVolDirectAccessFlush"},
    {ApiId::VolEndDirectAccess, "KoVolEndDirectAccess"},
    {ApiId::VolDestroy, "KoVolDestroy"},
    {ApiId::VolGetCdTextToc1, "KoVolGetCdTextToc1"},
    {ApiId::VolAddCdTextFromPacks, "KoVolAddCdTextFromPacks"},
    {ApiId::CdTextGetFromPacks, "KoCdTextGetFromPacks"},
    {ApiId::CdTextGetFromGroup, "KoCdTextGetFromGroup"},
    {ApiId::CdTextGetLanguageName, "KoCdTextGetLanguageName"},
};
static_assert(std::ranges::is_sorted(kApiNames, {}, &ApiNames::id));

const ApiNames& NamesOf(ApiId id) {
  const auto* row = std::ranges::lower_bound(kApiNames, id, {}, &ApiNames::id);
  return row != std::end(kApiNames) && row->id == id ? *row : kUnknown;
}

}  // namespace

const char* GetApiName(ApiId id) { return NamesOf(id).name; }

const char* GetApiNameW(ApiId id) {
  const ApiNames& names = NamesOf(id);
  return names.twin ? names.twin : names.name;
}

}  // namespace ko
