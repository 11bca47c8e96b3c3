// The binary layout of the public device structures, on which compiled hosts rely.
#include <kodeon/device.h>

#include <cstddef>

// A failed check stops the build before a changed layout can reach a host. Offsets are fixed
// besides sizes because padding can hide a moved member while the size stays the same.
static_assert(sizeof(koDevInfo) == 48 && offsetof(koDevInfo, Vendor) == 9 && offsetof(koDevInfo, Revision) == 35 &&
              offsetof(koDevInfo, Capabilities) == 44);
// From Vendor to Revision there are 52 bytes here and 26 in the 8-bit form, so the texts between
// them have the same number of units in both.
static_assert(sizeof(koDevInfoW) == 80 && offsetof(koDevInfoW, HostAdapter) == 6 &&
              offsetof(koDevInfoW, Vendor) == 10 && offsetof(koDevInfoW, Revision) == 62 &&
              offsetof(koDevInfoW, Capabilities) == 76);
static_assert(sizeof(koDevCapaInfo) == 300 && offsetof(koDevCapaInfo, WriteMedia) == 148 &&
              offsetof(koDevCapaInfo, ReadFlags) == 276);
// Where only a size is fixed, exchanging two members of equal size would pass, so their order
// needs care.
static_assert(sizeof(koDevSerialNo) == 36);
static_assert(sizeof(koCtrlData) == 8);
static_assert(sizeof(koSecurityInfo) == 24 && offsetof(koSecurityInfo, nDesc) == 16);

// Each older length ends exactly where the first member added after it begins. New members
// therefore belong at the end, or an older host's length would cut at the wrong place.
static_assert(sizeof(koDiscInfo) == 68 && offsetof(koDiscInfo, FileSystems) == KO_DISC_INFO_V1_LENGTH &&
              offsetof(koDiscInfo, ProtectionFlag) == KO_DISC_INFO_V2_LENGTH &&
              offsetof(koDiscInfo, MaxTracks) == KO_DISC_INFO_V3_LENGTH);
// The older form is a type of its own, 4 bytes shorter.
static_assert(sizeof(koTrackInfo) == 40 && sizeof(koTrackInfoV1) == 36);
static_assert(sizeof(koVolumeInfo) == 180 && offsetof(koVolumeInfo, VolumeId) == 141 &&
              offsetof(koVolumeInfo, FileSystems) == KO_VOLUME_INFO_V1_LENGTH);
static_assert(sizeof(koVolumeInfoW) == 340 && offsetof(koVolumeInfoW, VolumeId) == 270 &&
              offsetof(koVolumeInfoW, FileSystems) == KO_VOLUME_INFO_W_V1_LENGTH);
static_assert(sizeof(koDefectsInfo) == 20);
static_assert(sizeof(koSpecialInfo) == 24 && offsetof(koSpecialInfo, pInfo) == 16);
static_assert(sizeof(koAtipInfo) == 36 && sizeof(koCodeInfo) == 20 && sizeof(koLayerInfo) == 20);
static_assert(sizeof(koPrePitId) == 24);
// Offsets such as 13, 53 and 11 are odd, so a member there cannot get a type with a stricter
// alignment without moving.
static_assert(sizeof(koAdipId) == 20 && offsetof(koAdipId, MediaTypeId) == 13);
static_assert(sizeof(koRamId) == 72 && offsetof(koRamId, Supplement) == 53);
static_assert(sizeof(koBdId) == 20 && offsetof(koBdId, MediaTypeId) == 11 && offsetof(koBdId, Year) == 16);
static_assert(sizeof(koSpeed) == 20 && sizeof(koSpeeds) == 336);
// The second and third forms are prefixes of the present one, while the first has its own type
// below.
static_assert(sizeof(koSpeedAndMode) == 56 && offsetof(koSpeedAndMode, Simulate) == 16 &&
              offsetof(koSpeedAndMode, WriteOption6) == KO_SPEED_AND_MODE_V2_LENGTH &&
              offsetof(koSpeedAndMode, WriteOption8) == KO_SPEED_AND_MODE_V3_LENGTH);
static_assert(sizeof(koSpeedAndModeV1) == 20);
static_assert(sizeof(koCacheInfo) == 16 && sizeof(koCacheOptions) == 8 && sizeof(koCheckData) == 8);

static_assert(sizeof(koReadOptions) == 28 && offsetof(koReadOptions, Option4) == KO_READ_OPTIONS_V1_LENGTH);
static_assert(sizeof(koCopyParam) == 408);
// From Descriptor to the end there are 65536 bytes in both forms: 66836 - 1300 and 68116 - 2580.
// The 1280 bytes by which they differ all lie before it.
static_assert(sizeof(koCopyDesc) == 66836 && offsetof(koCopyDesc, Descriptor) == 1300);
static_assert(sizeof(koCopyDescW) == 68116 && offsetof(koCopyDescW, Descriptor) == 2580);
static_assert(sizeof(koPlayParam) == 432 && offsetof(koPlayParam, Tracks) == 24);
static_assert(sizeof(koPlayBuffer) == 72 && offsetof(koPlayBuffer, Minute) == 28 &&
              offsetof(koPlayBuffer, pData) == 48);
static_assert(sizeof(koQualityParam) == 24 && sizeof(koErrorRateParam) == 24);
static_assert(sizeof(koQualityReport) == 40 && offsetof(koQualityReport, BlockSize) == 32);
static_assert(sizeof(koErrorRateReport) == 88 && offsetof(koErrorRateReport, First) == 36 &&
              offsetof(koErrorRateReport, Second) == 60);
static_assert(sizeof(koCatalogIsrcInfo) == 56 && offsetof(koCatalogIsrcInfo, Catalog) == 24);

static_assert(sizeof(koHardDriveInfo) == 44 && sizeof(koHardDiskInfo) == 28);
