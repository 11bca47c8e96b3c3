// Setting the attributes of a volume and of its titles.
#include <kodeon/volume.h>

#include "api/arguments.h"
#include "api/vol_handle.h"
#include "runtime/report.h"
#include "volume/volume_params.h"

namespace ko {
namespace {

// Checks come before the copy, since AsForm reads the StructLength and as many bytes as it says.
// Unless the caller lists older lengths, only the full size of Record is accepted. The copy keeps
// the StructLength that the host gave, by which a caller can still tell a short form from a long
// one.
template <class Record>
ResultCode ReadRecord(const void* value, std::string_view name, Record& record,
                      StructLengths lengths = {sizeof(Record)}) {
  KO_TRY(CheckInput(value, name, lengths));
  record = AsForm<Record>(value);
  return ResultCode::Ok;
}

// Reads what koAttribute::Value points to in the UTF-16 functions.
struct WideValueReader {
  // The 1 is the answer for the two types that may come without a value: a null pointer then means
  // "on". Every other type goes on to the memory check. The number is fetched with memcpy, so the
  // host's pointer need not be aligned.
  ResultCode operator()(uint32_t& number) const {
    number = 1;
    if (value == nullptr && (type == KO_ATTR_TITLE_REPEAT || type == KO_ATTR_DVD_FORMAT_DISC)) return ResultCode::Ok;
    KO_TRY(CheckReadable(value, sizeof(number)));
    std::memcpy(&number, value, sizeof(number));
    return ResultCode::Ok;
  }

  // The text is checked up to kMaxPlvText before the conversion, which gets no limit of its own.
  ResultCode operator()(std::string& text) const {
    const auto* given = static_cast<const char16_t*>(value);
    KO_TRY(CheckText(given, kMaxPlvText));
    text = ko_wctmb(given);
    return ResultCode::Ok;
  }

  ResultCode operator()(koVolumeAttrW& volume) const { return ReadRecord(value, "koVolumeAttrW", volume); }
  ResultCode operator()(koVolumeSetAttrW& set) const { return ReadRecord(value, "koVolumeSetAttrW", set); }
  ResultCode operator()(koVolumeTimes& times) const { return ReadRecord(value, "koVolumeTimes", times); }
  ResultCode operator()(koFileTimes& times) const { return ReadRecord(value, "koFileTimes", times); }
  ResultCode operator()(koIso9660Rules& rules) const { return ReadRecord(value, "koIso9660Rules", rules); }
  ResultCode operator()(koJolietRules& rules) const { return ReadRecord(value, "koJolietRules", rules); }
  ResultCode operator()(koUdfOptW& texts) const { return ReadRecord(value, "koUdfOptW", texts); }

  // Three lengths are accepted: up to Revision, up to PartitionKind, and the whole structure. A
  // host that gives the first has Revision and all that follows read as zero, while one that gives
  // the second has its own Revision taken over and zeros from PartitionKind on.
  ResultCode operator()(koUdfRules& rules) const {
    return ReadRecord(value, "koUdfRules", rules,
                      {offsetof(koUdfRules, Revision), offsetof(koUdfRules, PartitionKind), sizeof(rules)});
  }

  // With the short length, the texts behind it arrive as zeros and so are empty.
  ResultCode operator()(koIso9660OptW& texts) const {
    return ReadRecord(value, "koIso9660OptW", texts, {KO_ISO9660_OPTW_SHORT_LENGTH, sizeof(texts)});
  }

  // Only the reader of numbers looks at the type. The other overloads are chosen by the kind of
  // value that the attribute holds.
  uint32_t type;
  const void* value;
};

// The same in the 8-bit functions, where the records with texts are widened.
struct NarrowValueReader : WideValueReader {
  using WideValueReader::operator();

  // Takes the place of the inherited overload for the same parameter and copies the bytes without
  // converting them. The using declaration above keeps the other inherited overloads visible,
  // which these declarations would otherwise hide.
  ResultCode operator()(std::string& text) const {
    const auto* given = static_cast<const char*>(value);
    KO_TRY(CheckText(given, kMaxPlvText));
    text = given;
    return ResultCode::Ok;
  }

  // Termination is tested on the private copy before TextOf looks for the end of the text. Only
  // VolumeId is written, so the wide record's StructLength stays as the attribute was made with
  // it.
  ResultCode operator()(koVolumeAttrW& volume) const {
    koVolumeAttr given;
    KO_TRY(ReadRecord(value, "koVolumeAttr", given));
    if (!IsTerminated(given.VolumeId)) return ReportVolumeIdTooLong();
    CopyText(volume.VolumeId, TextOf(given.VolumeId));
    return ResultCode::Ok;
  }

  ResultCode operator()(koVolumeSetAttrW& set) const {
    koVolumeSetAttr given;
    KO_TRY(ReadRecord(value, "koVolumeSetAttr", given));
    // The numbers are checked before the text, so if both are bad, the host gets the result for
    // the numbers.
    KO_TRY(CheckVolumeSet(given.VolumeSetSize, given.VolumeSequenceNo));
    if (!IsTerminated(given.VolumeSetId)) return ReportVolumeSetIdTooLong();
    set.VolumeSetSize = given.VolumeSetSize;
    set.VolumeSequenceNo = given.VolumeSequenceNo;
    CopyText(set.VolumeSetId, TextOf(given.VolumeSetId));
    return ResultCode::Ok;
  }

  // The short form becomes a long one with four empty texts.
  ResultCode operator()(koIso9660OptW& texts) const {
    koIso9660Opt given;
    KO_TRY(ReadRecord(value, "koIso9660Opt", given, {KO_ISO9660_OPT_SHORT_LENGTH, sizeof(given)}));
    // This also works for the short form: the texts it lacks are zero in the copy and count as
    // terminated.
    if (!AreIsoTextsTerminated(given)) return ResultCode::BadParameter;
    CopyText(texts.SystemId, TextOf(given.SystemId));
    CopyText(texts.PublisherId, TextOf(given.PublisherId));
    CopyText(texts.ApplicationId, TextOf(given.ApplicationId));
    // StructLength is still the host's value here. Returning now leaves the four later texts as
    // they were in the new attribute.
    if (given.StructLength == KO_ISO9660_OPT_SHORT_LENGTH) return ResultCode::Ok;
    CopyText(texts.DataPreparerId, TextOf(given.DataPreparerId));
    CopyText(texts.CopyrightFileId, TextOf(given.CopyrightFileId));
    CopyText(texts.AbstractFileId, TextOf(given.AbstractFileId));
    CopyText(texts.BibliographicFileId, TextOf(given.BibliographicFileId));
    return ResultCode::Ok;
  }

  ResultCode operator()(koUdfOptW& texts) const {
    koUdfOpt given;
    KO_TRY(ReadRecord(value, "koUdfOpt", given));
    if (!AreUdfTextsTerminated(given)) return ResultCode::BadParameter;
    CopyText(texts.ImplementationUse, TextOf(given.ImplementationUse));
    CopyText(texts.CopyrightFileId, TextOf(given.CopyrightFileId));
    CopyText(texts.AbstractFileId, TextOf(given.AbstractFileId));
    return ResultCode::Ok;
  }
};

// Without a title it is the volume's attribute.
template <class Char>
KoBool SetAttribute(ApiCall call, KoVolHandle* volume, std::optional<uint32_t> title, const koAttribute* given) {
  using ValueReader = std::conditional_t<std::is_same_v<Char, char>, NarrowValueReader, WideValueReader>;
  // The order matters: the type decides which kind of value the attribute holds, the level check
  // refuses a wrong target before Value is touched, and only a value that was read and checked
  // reaches the volume.
  return WithVolume(call, volume, [&](KoVolAPI& api) -> ResultCode {
    // Further down, 0 stands for the volume itself. A title call with number 0 would set the
    // volume's attribute if it were not refused here. An empty optional does not compare equal to
    // 0, so volume calls pass.
    if (title == 0U) return ResultCode::BadParameter;
    KO_TRY(CheckInput(given, "koAttribute"));
    std::optional<Attribute> attribute = Attribute::OfType(given->Type);
    if (!attribute) return ReportBadParameter("koAttribute::Type");
    KO_TRY(CheckAttributeLevel(title.value_or(0), *attribute));
    // The alternative that OfType put into the variant selects the overload, which fills it in
    // place. A new alternative therefore needs an overload in the wide reader, and one in the
    // narrow reader too if it holds text.
    KO_TRY(std::visit(ValueReader{given->Type, given->Value}, attribute->value));
    KO_TRY(CheckAttributeValue(*attribute));
    return api.SetAttribute(call.window(), title.value_or(0), *attribute);
  });
}

}  // namespace
}  // namespace ko

using namespace ko;

extern "C" {

// koAttribute is the same type in both forms, so Char cannot be deduced. It must be named, and it
// alone decides how texts behind Value are read.
KoBool KoVolSetVolAttribute(KoWindow window, KoResult* result, KoVolHandle* volume, const koAttribute* attribute) {
  return SetAttribute<char>({GetApiName(ApiId::VolSetVolAttribute), window, result}, volume, std::nullopt, attribute);
}

KoBool KoVolSetVolAttributeW(KoWindow window, KoResult* result, KoVolHandle* volume, const koAttribute* attribute) {
  return SetAttribute<char16_t>({GetApiNameW(ApiId::VolSetVolAttribute), window, result}, volume, std::nullopt,
                                attribute);
}

// The number is passed on even when it is 0, so it fills the optional and is refused rather than
// taken for the volume.
KoBool KoVolSetTitleAttribute(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t titleNo,
                              const koAttribute* attribute) {
  return SetAttribute<char>({GetApiName(ApiId::VolSetTitleAttribute), window, result}, volume, titleNo, attribute);
}

KoBool KoVolSetTitleAttributeW(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t titleNo,
                               const koAttribute* attribute) {
  return SetAttribute<char16_t>({GetApiNameW(ApiId::VolSetTitleAttribute), window, result}, volume, titleNo, attribute);
}

}  // extern "C"
