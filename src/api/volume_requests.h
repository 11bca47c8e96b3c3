// The arguments of the calls that shape a volume, in the library's own memory, and the rules for their values. A host
// and a project file are held to the same rules.
#pragma once

#include <kodeon/video.h>

#include <optional>
#include <string>
#include <variant>

#include "base/result.h"
#include "platform/host_path.h"

namespace ko {

// The member of koVolOptions::For that a format reads.
enum class OptionsGroup { None, VideoCd, Dvd, HdDvd, Data, Tracks, Session };
OptionsGroup GroupOfFormat(uint32_t format);

// What a koAddObject asks for. A project file tells a missing text from an empty one.
struct AddRequest {
  std::optional<HostPath> source;
  std::optional<std::u16string> directory;
  std::optional<std::u16string> name;
  int32_t action = KO_ACTION_FAIL;
  uint32_t options = 0;
};

// `structName` names the host's structure in the message.
ResultCode CheckAddAction(int32_t action, uint32_t options, std::string_view structName);

// A koAttribute with its value: records in their UTF-16 form, the CONTENT.PLV text in 8-bit.
struct Attribute {
  using Value = std::variant<uint32_t, std::string, koVolumeAttrW, koVolumeSetAttrW, koVolumeTimes, koFileTimes,
                             koIso9660Rules, koIso9660OptW, koJolietRules, koUdfRules, koUdfOptW>;

  // With an empty value of the type's kind; nothing for an unknown type.
  static std::optional<Attribute> OfType(uint32_t type);

  bool IsForFileSets() const { return type <= KO_ATTR_UDF_OPT; }
  bool IsForTitles() const { return !IsForFileSets() && type != KO_ATTR_DVD_FORMAT_DISC; }
  // Points into this object.
  koAttribute ToPublic() const;

  uint32_t type;
  Value value;
};

inline constexpr size_t kMaxPlvText = 1024;

ResultCode CheckAttributeLevel(uint32_t title, const Attribute& attribute);
ResultCode CheckAttributeValue(const Attribute& attribute);

bool IsUdfRulesLength(uint32_t length);

// Whether the texts of a koIso9660Opt or koUdfOpt of either width end within their fields.
template <class Texts>
bool AreIsoTextsTerminated(const Texts& texts) {
  if (!IsTerminated(texts.SystemId) || !IsTerminated(texts.PublisherId) || !IsTerminated(texts.ApplicationId))
    return false;
  return texts.StructLength < sizeof(Texts) ||
         (IsTerminated(texts.DataPreparerId) && IsTerminated(texts.CopyrightFileId) &&
          IsTerminated(texts.AbstractFileId) && IsTerminated(texts.BibliographicFileId));
}

template <class Texts>
bool AreUdfTextsTerminated(const Texts& texts) {
  return IsTerminated(texts.ImplementationUse) && IsTerminated(texts.CopyrightFileId) &&
         IsTerminated(texts.AbstractFileId);
}

}  // namespace ko
