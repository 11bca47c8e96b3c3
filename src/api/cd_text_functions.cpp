// The exported conversions of CD-Text. They work on the host's memory alone and take no lock.
#include <kodeon/cdtext.h>

#include <cstddef>
#include <string>

#include "api/arguments.h"
#include "device/cd_text.h"
#include "runtime/api_call.h"
#include "runtime/report.h"

// These sizes and offsets are part of the binary interface: a host fills or reads the structures
// in its own memory. A member that is added, widened or moved stops the build here.
static_assert(sizeof(koCdTextPacks) == 65544);
static_assert(sizeof(koCdTextGroup) == 130128 && offsetof(koCdTextGroup, Blocks) == 16);
static_assert(sizeof(koCdTextBlock) == 10120 && offsetof(koCdTextBlock, Title) == 48);
static_assert(offsetof(koCdTextBlock, GenreCode) == 6464 && offsetof(koCdTextBlock, TocTimes) == 6492);
static_assert(offsetof(koCdTextBlock, Toc2) == 6792);
static_assert(sizeof(koCdTextLang) == 136);
static_assert(sizeof(koCdTextToc1) == 312);

namespace ko {
namespace {

// Without a group only the packs' structure and nData are checked. The packs are not parsed, so
// bad contents go unnoticed and the result is Ok.
ResultCode GetFromPacks(const koCdTextPacks* packs, koCdTextGroup* group) {
  KO_TRY(CheckInput(packs, "koCdTextPacks"));
  // Read once, so the size that is checked is also the size that is parsed. A value equal to the
  // size of Data is still accepted.
  const uint32_t size = packs->nData;
  if (size > sizeof packs->Data) return ReportBadParameter("koCdTextPacks::nData");
  // The temporary has done its work by the end of this line: it clears a usable group, and the
  // parser then writes straight into the host's memory.
  KO_TRY(OutputStruct(group, {sizeof *group}).Check("koCdTextGroup"));
  if (group && !CdTextParsePacks({packs->Data, size}, *group)) return ReportBadParameter("koCdTextPacks::Data");
  return ResultCode::Ok;
}

// The encoder lays the block size information, which tells a reader how the other packs are shared out, into
// every block, so a block that does not ask for it cannot be encoded.
Reported RefuseBlockWithoutSizeInfo(size_t block) {
  // The index counts from 0 as in the host's array, so a stop at the third block names Blocks[2].
  return ReportFailure("Value of parameter or field \"koCdTextGroup::Blocks[" + std::to_string(block) +
                           "].Flags\" is bad: it lacks KO_CDTEXT_SIZE_INFO, which every block to be encoded needs",
                       ResultCode::BadParameter);
}

// Checks nBlocks before anything walks through the blocks. Without packs it ends after the checks
// of the structures, and what the blocks hold is not examined.
ResultCode GetFromGroup(const koCdTextGroup* group, koCdTextPacks* packs) {
  KO_TRY(CheckInput(group, "koCdTextGroup"));
  if (group->nBlocks > KO_CDTEXT_MAX_BLOCKS) return ReportBadParameter("koCdTextGroup::nBlocks");
  KO_TRY(OutputStruct(packs, {sizeof *packs}).Check("koCdTextPacks"));
  if (!packs) return ResultCode::Ok;
  CdTextEncodingStop stop;
  const ResultCode result = CdTextGroupToPacks(*group, *packs, stop);
  // Only BadParameter is explained further, with the help of what the encoder left in `stop`.
  // Other results, success included, go back as they are.
  if (result != ResultCode::BadParameter) return result;
  if (stop.lacksSizeInfo) return RefuseBlockWithoutSizeInfo(stop.block);
  return ReportBadParameter("koCdTextPacks::Data");
}

// The answer was cleared by the check, so only the code and its name are left to fill in. Without
// a structure the call succeeds and does nothing.
ResultCode GetLanguageName(uint8_t code, koCdTextLang* language) {
  KO_TRY(OutputStruct(language, {sizeof *language}).Check("koCdTextLang"));
  if (language) {
    language->Code = code;
    CopyText(language->Name, CdTextLanguageName(code));
  }
  return ResultCode::Ok;
}

}  // namespace
}  // namespace ko

using ko::ApiCall;
using ko::ApiId;

// GetApiName is found through its argument, as ApiId belongs to namespace ko, so it needs no using
// declaration of its own.
KoBool KoCdTextGetFromPacks(KoWindow window, KoResult* result, const koCdTextPacks* packs, koCdTextGroup* group) {
  ApiCall call(GetApiName(ApiId::CdTextGetFromPacks), window, result);
  return call.Run([&] { return ko::GetFromPacks(packs, group); });
}

KoBool KoCdTextGetFromGroup(KoWindow window, KoResult* result, const koCdTextGroup* group, koCdTextPacks* packs) {
  ApiCall call(GetApiName(ApiId::CdTextGetFromGroup), window, result);
  return call.Run([&] { return ko::GetFromGroup(group, packs); });
}

KoBool KoCdTextGetLanguageName(KoWindow window, KoResult* result, uint8_t code, koCdTextLang* language) {
  ApiCall call(GetApiName(ApiId::CdTextGetLanguageName), window, result);
  return call.Run([&] { return ko::GetLanguageName(code, language); });
}
