/*
 * Translates the ISO 9660, Joliet and UDF rule records into the lengths, flags, replacement mode
 * and path limits of a NameRules. Each record has its own ApplyRules, and all three take the
 * replacement mode from ModeOf, so the replace and hash flags mean the same everywhere. The ISO
 * one first has ApplyLevel choose the lengths and then builds the flags from nothing. The UDF one
 * reaches the rules through the file set, and passes tree options, revision and partition kind on
 * as well.
 */
#include "volume/name_rules.h"

#include <algorithm>

#include "filesys/udf/udf_file_set.h"
#include "filesys/udf/udf_volume.h"

namespace ko {
namespace {

// ECMA-119 6.8.2.1
constexpr uint32_t kDefaultIsoDepth = 8;
constexpr uint32_t kDefaultIsoPathLength = 255;
constexpr uint32_t kDefaultJolietPathLength = 240;  // in characters

// ECMA-119 10.1 and 7.5.1, 7.6.3
constexpr NameLengths kShortName{.name = 8, .extension = 3, .total = 12};
// For strict names, whose directories have no extension.
constexpr NameLengths kShortNameWithoutExtension{.name = 8, .extension = 0, .total = 8};
// The total counts the separator: a name of 30 characters and its dot fill all 31, while a name of
// 20 leaves 10 for the extension.
constexpr NameLengths kLongFileName{.name = 30, .extension = 30, .total = 31};
constexpr NameLengths kLongDirectoryName{.name = 31, .extension = 30, .total = 31};

constexpr NameFlags kNearlyAnyCharacter =
    NameFlags::Relaxed | NameFlags::KeepBlanks | NameFlags::KeepDots | NameFlags::KeepPunctuation;

// The hash flag counts only together with the replace flag; alone it still gives Refuse.
ReplacementMode ModeOf(uint32_t flags) {
  if ((flags & KO_RULE_REPLACE) == 0) return ReplacementMode::Refuse;
  return (flags & KO_RULE_HASH_SUFFIX) != 0 ? ReplacementMode::ReplaceWithHash : ReplacementMode::Replace;
}

// A level not listed here leaves the lengths in `rules` as they were. The custom lengths are taken
// as given, whatever the name mode.
void ApplyLevel(const koIso9660Rules& given, NameRules& rules) {
  const bool directoryExtensions = given.NameMode != KO_ISO_NAMES_STRICT;
  switch (given.Level) {
    case KO_ISO_LEVEL_1:
      rules.file = kShortName;
      rules.directory = directoryExtensions ? kShortName : kShortNameWithoutExtension;
      break;
    case KO_ISO_LEVEL_2:
    case KO_ISO_LEVEL_3:
      rules.file = kLongFileName;
      rules.directory = kLongDirectoryName;
      // Name and total stay at 31.
      if (!directoryExtensions) rules.directory.extension = 0;
      break;
    case KO_ISO_LEVEL_CUSTOM:
      rules.file = {given.MaxFileName, given.MaxFileExtension, given.MaxFileTotal};
      rules.directory = {given.MaxDirName, given.MaxDirExtension, given.MaxDirTotal};
      break;
    default: break;
  }
}

UdfRevision RevisionOf(uint32_t number) {
  switch (number) {
    case KO_UDF_1_50: return UdfRevision::V150;
    case KO_UDF_2_00: return UdfRevision::V200;
    case KO_UDF_2_01: return UdfRevision::V201;
    case KO_UDF_2_50: return UdfRevision::V250;
    case KO_UDF_2_60: return UdfRevision::V260;
    default: return UdfRevision::V102;
  }
}

}  // namespace

void ApplyRules(const koIso9660Rules& given, NameRules& rules) {
  const auto asks = [&](uint32_t flag) { return (given.Flags & flag) != 0; };
  ApplyLevel(given, rules);
  rules.mode = ModeOf(given.Flags);

  rules.flags = NameFlags::None;
  if (given.NameMode == KO_ISO_NAMES_DOS) rules.flags = NameFlags::Relaxed;
  if (given.NameMode == KO_ISO_NAMES_RELAXED) rules.flags = kNearlyAnyCharacter;
  // Only relaxed names can keep their case; the upper-case flag takes even that away.
  SetFlag(rules.flags, NameFlags::KeepCase, given.NameMode == KO_ISO_NAMES_RELAXED && !asks(KO_RULE_UPPER_CASE));
  // Level 1 has the alternate name even where the host did not ask for it.
  SetFlag(rules.flags, NameFlags::AlternateName, asks(KO_RULE_SHORT_NAMES) || given.Level == KO_ISO_LEVEL_1);
  SetFlag(rules.flags, NameFlags::AlwaysSeparator, !asks(KO_RULE_NO_SEPARATOR));
  SetFlag(rules.flags, NameFlags::Version, !asks(KO_RULE_NO_VERSION));

  // Zero stands for the default, here 8 levels.
  rules.maxDepth = given.MaxDepth != 0 ? given.MaxDepth : kDefaultIsoDepth;
  rules.maxPathLength = given.MaxPathLength != 0 ? given.MaxPathLength : kDefaultIsoPathLength;
}

void ApplyRules(const koJolietRules& given, NameRules& rules) {
  rules.mode = ModeOf(given.Flags);
  rules.flags = kNearlyAnyCharacter | NameFlags::Version;
  SetFlag(rules.flags, NameFlags::AlternateName, (given.Flags & KO_RULE_SHORT_NAMES) != 0);
  SetFlag(rules.flags, NameFlags::KeepCase, (given.Flags & KO_RULE_UPPER_CASE) == 0);
  // The host counts characters, the rules bytes: the default of 240 becomes 480. The product is
  // made in 64 bits so that a huge length cannot wrap around to a small one.
  const uint64_t characters = given.MaxPathLength != 0 ? given.MaxPathLength : kDefaultJolietPathLength;
  rules.maxPathLength = Saturate<uint32_t>(characters * sizeof(char16_t));
}

ResultCode ApplyRules(const koUdfRules& given, UdfFileSet& fileSet) {
  // A shorter record ends before the later fields, so nothing but StructLength may be read from
  // `given` itself. Fields it lacks are zero in `whole`, and what a longer one has beyond the
  // known size is ignored.
  koUdfRules whole{};
  CopyBytes(AsMutableBytes(whole), AsBytes(given).first(std::min<size_t>(given.StructLength, sizeof(whole))));

  NameRules& rules = fileSet.rules();
  rules.mode = ModeOf(whole.Flags);
  rules.flags = NameFlags::None;
  SetFlag(rules.flags, NameFlags::AlternateName, (whole.Flags & KO_RULE_SHORT_NAMES) != 0);
  // Case is lost only when upper case is asked for without case sensitivity; with both flags set
  // it is kept.
  SetFlag(rules.flags, NameFlags::KeepCase,
          (whole.Flags & (KO_RULE_UPPER_CASE | KO_RULE_CASE_SENSITIVE)) != KO_RULE_UPPER_CASE);
  KO_TRY(fileSet.SetTreeOptions(static_cast<UdfTreeOptions>(whole.Flags)));
  return fileSet.volume().SetRevisionAndOptions(RevisionOf(whole.Revision),
                                                static_cast<UdfPartitionKind>(whole.PartitionKind),
                                                static_cast<UdfVolumeOptions>(whole.OptionFlags));
}

}  // namespace ko
