// Hosts are compiled against these sizes and offsets, so none of them may ever change.
#include <kodeon/video.h>
#include <kodeon/volume.h>

#include <cstddef>

static_assert(sizeof(koVolOptions) == 200 && offsetof(koVolOptions, For) == 8);
static_assert(offsetof(koVolOptions, For.VideoCd.StartListId2) == 164);
static_assert(offsetof(koVolOptions, For.VideoCd.JolietFileSet) == 188);
static_assert(offsetof(koVolOptions, For.Dvd.CatalogueNo) == 144 && offsetof(koVolOptions, For.Dvd.DvdFlag1) == 160);
static_assert(offsetof(koVolOptions, For.HdDvd.HdDvdFlag1) == 144);
static_assert(offsetof(koVolOptions, For.Data.CatalogueNo) == 182 && offsetof(koVolOptions, For.Data.DataMode) == 196);

static_assert(sizeof(koVolOptionsW) == 364 && offsetof(koVolOptionsW, For) == 8);
static_assert(offsetof(koVolOptionsW, For.VideoCd.StartListId2) == 308);
static_assert(offsetof(koVolOptionsW, For.VideoCd.JolietFileSet) == 332);
static_assert(offsetof(koVolOptionsW, For.Dvd.CatalogueNo) == 272 && offsetof(koVolOptionsW, For.Dvd.DvdFlag1) == 288);
static_assert(offsetof(koVolOptionsW, For.HdDvd.HdDvdFlag1) == 272);
static_assert(offsetof(koVolOptionsW, For.Data.CatalogueNo) == 344 &&
              offsetof(koVolOptionsW, For.Data.DataMode) == 360);

static_assert(sizeof(koSetComment) == 24 && offsetof(koSetComment, Length) == 16);
static_assert(sizeof(koGetComment) == 24 && offsetof(koGetComment, Length) == 16);

static_assert(sizeof(koAddObject) == 40 && sizeof(koAddObjectW) == 40 && offsetof(koAddObject, Action) == 32);
static_assert(sizeof(koAddObjectV1) == 32 && sizeof(koAddObjectV1W) == 32 && offsetof(koAddObjectV1, Action) == 24);
static_assert(sizeof(koObjectInfo) == 48 && offsetof(koObjectInfo, StartSector) == 32);
static_assert(sizeof(koFindData) == 320 && offsetof(koFindData, cFileName) == 44);
static_assert(sizeof(koFindDataW) == 592 && offsetof(koFindDataW, cFileName) == 44);
static_assert(sizeof(koBootImageParam) == 52 && offsetof(koBootImageParam, LoadSegment) == 20);
static_assert(offsetof(koBootImageParam, Reserved3) == 48);

static_assert(sizeof(koTrackParam) == 552 && offsetof(koTrackParam, SectorSize) == 32);
static_assert(offsetof(koTrackParam, Source) == 60 && offsetof(koTrackParam, Source.Audio.PreEmphasis) == 124);
static_assert(offsetof(koTrackParam, Source.Audio.IndexTable) == 156);
static_assert(offsetof(koTrackParam, Source.Audio.SourceFormat) == 548);
static_assert(sizeof(koTrackParamV1) == 540 && offsetof(koTrackParamV1, Source) == 52);

static_assert(sizeof(koAttribute) == 16);
static_assert(sizeof(koVolumeAttr) == 40 && sizeof(koVolumeAttrW) == 72);
static_assert(sizeof(koVolumeSetAttr) == 144 && sizeof(koVolumeSetAttrW) == 272);
static_assert(sizeof(koVolumeTimes) == 36 && offsetof(koVolumeTimes, CreationTime) == 4);
static_assert(sizeof(koFileTimes) == 16);
static_assert(sizeof(koIso9660Rules) == 48 && sizeof(koJolietRules) == 12 && sizeof(koUdfRules) == 24);
static_assert(sizeof(koIso9660Opt) == 540 && offsetof(koIso9660Opt, DataPreparerId) == 295);
static_assert(sizeof(koIso9660OptW) == 1072 && offsetof(koIso9660OptW, DataPreparerId) == 586);
static_assert(sizeof(koUdfOpt) == 196 && sizeof(koUdfOptW) == 384);

static_assert(sizeof(koRecOptions) == 24 && offsetof(koRecOptions, Option3) == 12);
static_assert(sizeof(koSpaceAndTimeInfo) == 24 && sizeof(koSpaceAndTimeInfoV1) == 16);

static_assert(sizeof(koDirectRecParam) == 24 && sizeof(koDirectAccessInfo) == 20);
static_assert(sizeof(koDirectRecInfo) == 40 && sizeof(koDirectRecInfoV1) == 32);

static_assert(sizeof(koFile) == 1032 && sizeof(koFileW) == 2056 && sizeof(koFileV1) == 1088);
static_assert(sizeof(koFileRange) == 1104 && sizeof(koPlayList) == 80 && sizeof(koNavObject) == 144);
