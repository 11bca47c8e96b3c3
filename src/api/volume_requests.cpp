#include "api/volume_requests.h"

#include "base/file_time.h"
#include "base/numbers.h"
#include "runtime/report.h"
#include "volume/volume_params.h"

namespace ko {
namespace {

ResultCode Require(bool condition) { return condition ? ResultCode::Ok : ResultCode::BadParameter; }

template <class Record>
Attribute WithRecord(uint32_t type) {
  return {type, Record{.StructLength = sizeof(Record)}};
}

ResultCode CheckValue(uint32_t /*number*/) { return ResultCode::Ok; }
ResultCode CheckValue(const koIso9660Rules& /*rules*/) { return ResultCode::Ok; }
ResultCode CheckValue(const koJolietRules& /*rules*/) { return ResultCode::Ok; }
ResultCode CheckValue(const std::string& text) { return Require(ko_mbtwc(text).size() <= kMaxPlvText); }
ResultCode CheckValue(const koVolumeAttrW& volume) { return Require(IsTerminated(volume.VolumeId)); }
ResultCode CheckValue(const koIso9660OptW& texts) { return Require(AreIsoTextsTerminated(texts)); }
ResultCode CheckValue(const koUdfOptW& texts) { return Require(AreUdfTextsTerminated(texts)); }

ResultCode CheckValue(const koVolumeSetAttrW& set) {
  KO_TRY(Require(IsTerminated(set.VolumeSetId)));
  return CheckVolumeSet(set.VolumeSetSize, set.VolumeSequenceNo);
}

ResultCode CheckValue(const koVolumeTimes& times) {
  if (ToFileTime(times.CreationTime) == 0) return ReportBadParameter("koVolumeTimes::CreationTime");
  return ResultCode::Ok;
}

ResultCode CheckValue(const koFileTimes& times) {
  if (times.Mode > KO_FILE_TIMES_GIVEN) return ReportBadParameter("koFileTimes::Mode");
  if (times.Mode == KO_FILE_TIMES_GIVEN && ToFileTime(times.Time) == 0) return ReportBadParameter("koFileTimes::Time");
  return ResultCode::Ok;
}

ResultCode CheckValue(const koUdfRules& rules) {
  if (!IsUdfRulesLength(rules.StructLength)) return ReportBadParameter("koUdfRules::StructLength");
  const auto revision = static_cast<int32_t>(rules.Revision);
  KO_TRY(Require(IsOneOf(revision, 0, KO_UDF_1_02, KO_UDF_1_50, KO_UDF_2_00, KO_UDF_2_01, KO_UDF_2_50, KO_UDF_2_60)));
  return Require(rules.PartitionKind >= 0 && rules.PartitionKind <= KO_UDF_PARTITION_WRITE_ONCE);
}

const void* AddressOf(const std::string& text) { return text.c_str(); }
const void* AddressOf(const auto& record) { return &record; }

}  // namespace

OptionsGroup GroupOfFormat(uint32_t format) {
  switch (format) {
    case KO_FORMAT_VCD_11:
    case KO_FORMAT_VCD_20:
    case KO_FORMAT_VCD_20_RELAXED:
    case KO_FORMAT_VCD_RAW:
    case KO_FORMAT_SVCD:
    case KO_FORMAT_SVCD_RELAXED:
    case KO_FORMAT_SVCD_RAW: return OptionsGroup::VideoCd;
    case KO_FORMAT_STUB_DVD:
    case KO_FORMAT_DVD_VIDEO:
    case KO_FORMAT_DVD_VIDEO_RAW:
    case KO_FORMAT_DVD_VIDEO_EDIT:
    case KO_FORMAT_DVD_AUDIO_RAW: return OptionsGroup::Dvd;
    case KO_FORMAT_HDDVD_VIDEO_RAW:
    case KO_FORMAT_HDDVD_VIDEO_EDIT: return OptionsGroup::HdDvd;
    case KO_FORMAT_DATA_CD:
    case KO_FORMAT_DATA:
    case KO_FORMAT_DATA_OR_SESSION_CD:
    case KO_FORMAT_DATA_OR_SESSION: return OptionsGroup::Data;
    case KO_FORMAT_TRACKS_CD:
    case KO_FORMAT_TRACKS: return OptionsGroup::Tracks;
    case KO_FORMAT_SESSION_CD:
    case KO_FORMAT_SESSION: return OptionsGroup::Session;
    default: return OptionsGroup::None;
  }
}

ResultCode CheckAddAction(int32_t action, uint32_t options, std::string_view structName) {
  if (!IsOneOf(action, KO_ACTION_FAIL, KO_ACTION_REPLACE, KO_ACTION_KEEP)) {
    return ReportBadParameter(std::string(structName) + "::Action");
  }
  return options == 0 ? ResultCode::Ok : ReportBadParameter(std::string(structName) + "::Options");
}

std::optional<Attribute> Attribute::OfType(uint32_t type) {
  switch (type) {
    case KO_ATTR_VOLUME_ID: return WithRecord<koVolumeAttrW>(type);
    case KO_ATTR_VOLUME_SET: return WithRecord<koVolumeSetAttrW>(type);
    case KO_ATTR_VOLUME_TIMES: return WithRecord<koVolumeTimes>(type);
    case KO_ATTR_FILE_TIMES: return WithRecord<koFileTimes>(type);
    case KO_ATTR_ISO9660_RULES: return WithRecord<koIso9660Rules>(type);
    case KO_ATTR_JOLIET_RULES: return WithRecord<koJolietRules>(type);
    case KO_ATTR_ISO9660_OPT:
    case KO_ATTR_JOLIET_OPT: return WithRecord<koIso9660OptW>(type);
    case KO_ATTR_UDF_RULES: return WithRecord<koUdfRules>(type);
    case KO_ATTR_UDF_OPT: return WithRecord<koUdfOptW>(type);
    case KO_ATTR_TITLE_STILL_TIME:
    case KO_ATTR_TITLE_REPEAT:
    case KO_ATTR_DVD_FORMAT_DISC:
    case KO_ATTR_MENU_BUTTONS: return Attribute{type, uint32_t{0}};
    case KO_ATTR_PLV_TEXT: return Attribute{type, std::string()};
    default: return std::nullopt;
  }
}

koAttribute Attribute::ToPublic() const {
  return {sizeof(koAttribute), type, std::visit([](const auto& held) { return AddressOf(held); }, value)};
}

ResultCode CheckAttributeLevel(uint32_t title, const Attribute& attribute) {
  if (title != 0 && !attribute.IsForTitles()) return ReportBadParameter("TitleNo");
  return ResultCode::Ok;
}

ResultCode CheckAttributeValue(const Attribute& attribute) {
  return std::visit([](const auto& value) { return CheckValue(value); }, attribute.value);
}

bool IsUdfRulesLength(uint32_t length) {
  return IsOneOf(length, offsetof(koUdfRules, Revision), offsetof(koUdfRules, PartitionKind), sizeof(koUdfRules));
}

}  // namespace ko
