// KoDevGetSpecialInfo: single items of a disc, from its codes to its maker's identification.
#include <kodeon/cdtext.h>
#include <kodeon/device.h>

#include <algorithm>

#include "api/arguments.h"
#include "api/dev_call.h"
#include "base/bytes.h"
#include "base/endian.h"
#include "device/bd_disc_information.h"
#include "runtime/report.h"

namespace ko {
namespace {

// Reads the items of one disc.
struct ItemReader {
  template <Plain T>
  ResultCode Read(DiscItem item, T& data) const {
    return Read(item, AsMutableBytes(data), track);
  }

  ResultCode Read(DiscItem item, MutableBytes data, uint32_t parameter) const {
    FillBytes(data);
    return FsMapError(device.GetDmdi(window, item, data, parameter, 0));
  }

  Window window;
  DevObject& device;
  uint32_t track;
};

// Into a field of zeros that is larger than the text; drops what the text ends with, in the order given.
template <size_t kSize>
void PutText(char (&field)[kSize], Bytes text, std::string_view padding = {}) {
  CopyBytes(AsMutableBytes(field), text);
  size_t end = TextOf(field).size();
  for (const char filler : padding) {
    while (end > 0 && field[end - 1] == filler) field[--end] = '\0';
  }
}

ResultCode ReadAtip(const ItemReader& disc, koAtipInfo& info) {
  KO_TRY(disc.Read(DiscItem::Atip, info.Data));
  const uint16_t length = *LoadAt<Be16>(info.Data);
  info.nData = length == 0 ? 0 : sizeof(Be16) + length;
  return ResultCode::Ok;
}

ResultCode ReadCatalog(const ItemReader& disc, koCodeInfo& info) {
  return disc.Read(DiscItem::CatalogNumber, AsMutableBytes(info.Code).first(kCatalogNumberLength + 1), 0);
}

ResultCode ReadIsrc(const ItemReader& disc, koCodeInfo& info) {
  return disc.Read(DiscItem::Isrc, AsMutableBytes(info.Code).first(kIsrcLength + 1), disc.track);
}

ResultCode ReadCdText(const ItemReader& disc, koCdTextPacks& text) {
  constexpr size_t kHeaderSize = 4;
  constexpr uint32_t kWithHeader = 1;
  ByteVector answer(kHeaderSize + KO_CDTEXT_MAX_PACKS * KO_CDTEXT_PACK_SIZE);
  KO_TRY(disc.Read(DiscItem::CdText, answer, kWithHeader));
  const size_t size = sizeof(Be16) + *LoadAt<Be16>(answer);
  if (size > answer.size()) return ResultCode::NoCdText;
  text.nData = static_cast<uint32_t>(CopyBytes(text.Data, Slice(Bytes(answer).first(size), kHeaderSize)));
  return ResultCode::Ok;
}

ResultCode ReadLayers(const ItemReader& disc, koLayerInfo& info) {
  DevLayerInfo layers;
  KO_TRY(disc.Read(DiscItem::Layers, layers));
  info.Layers = layers.layers;
  if (layers.layers > 1) info.TrackPath = layers.oppositeTrackPath ? KO_PATH_OPPOSITE : KO_PATH_PARALLEL;
  info.MinLayer0Blocks = layers.lowestLayerEnd;
  info.Layer0Blocks = layers.layerEnd;
  return ResultCode::Ok;
}

// ECMA-359 27.3
ResultCode ReadPrePitId(const ItemReader& disc, koPrePitId& id) {
  constexpr size_t kFirstIdField = 2;
  constexpr size_t kVersionByte = 5;
  struct Field {
    uint8_t id;
    uint8_t bytes[6];
    uint8_t reserved;
  } fields[8];
  KO_TRY(disc.Read(DiscItem::PreRecorded, fields));

  // The first edition of the format has a longer name, and records it backwards.
  const bool firstEdition = fields[0].bytes[kVersionByte] == 0;
  ByteVector text;
  for (const Field& field : std::span(fields).subspan(kFirstIdField, firstEdition ? 3 : 2)) Append(text, field.bytes);
  if (firstEdition) std::ranges::reverse(text);
  PutText(id.ManufacturerId, text, " ");
  return ResultCode::Ok;
}

// ECMA-349 14.4.2
ResultCode ReadAdipId(const ItemReader& disc, koAdipId& id) {
  struct {
    uint8_t general[19];
    uint8_t manufacturer[8];
    uint8_t mediaType[3];
    uint8_t rest[226];
  } adip;
  static_assert(sizeof(adip) == 256);
  KO_TRY(disc.Read(DiscItem::Adip, adip));
  PutText(id.ManufacturerId, adip.manufacturer);
  PutText(id.MediaTypeId, adip.mediaType);
  return ResultCode::Ok;
}

// ECMA-330 17.2.4
ResultCode ReadRamId(const ItemReader& disc, koRamId& id) {
  struct {
    uint8_t general[549];
    uint8_t manufacturer[48];
    uint8_t supplement[16];
    uint8_t rest[1435];
  } format;
  static_assert(sizeof(format) == kDataSectorSize);
  KO_TRY(disc.Read(DiscItem::PhysicalFormat, format));
  PutText(id.Manufacturer, format.manufacturer, " \r");
  PutText(id.Supplement, format.supplement, " \r");
  return ResultCode::Ok;
}

ResultCode ReadBdId(const ItemReader& disc, koBdId& id) {
  constexpr int kMonthBits = 4;
  BdDiscInformationUnit unit;
  KO_TRY(disc.Read(DiscItem::BdDiscInformation, unit));
  PutText(id.ManufacturerId, unit.manufacturer, " ");
  PutText(id.MediaTypeId, unit.mediaType, " ");
  id.Year = unit.yearAndMonth >> kMonthBits;
  id.Month = unit.yearAndMonth % (1 << kMonthBits);
  id.Revision = unit.revision;
  return ResultCode::Ok;
}

ResultCode CheckParameters(Window window, DevObject& device, const koSpecialInfo& request) {
  const bool namesTrack = request.Type == KO_INFO_ISRC;
  if (namesTrack && request.Param1 != 0) return ReportBadParameter("koSpecialInfo::Param1");
  if (!namesTrack && (request.Param0 != 0 || request.Param1 != 0)) return ReportBadParameter("koSpecialInfo::Param0/1");
  if (request.Type < KO_INFO_CATALOG || request.Type > KO_INFO_CD_TEXT) return ResultCode::Ok;

  KO_TRY(RefreshMedium(window, device));
  if (!device.info().hasTracks()) return ResultCode::NoTrack;
  if (namesTrack && !device.info().HasTrack(request.Param0)) return ReportBadParameter("koSpecialInfo::Param0");
  return ResultCode::Ok;
}

template <class Answer>
ResultCode Query(const ItemReader& disc, const koSpecialInfo& request, ResultCode (*read)(const ItemReader&, Answer&)) {
  if (ResIsBadStructLenWritePtr(request.pInfo)) return ResultCode::BadPointer;
  const OutputStruct output(request.pInfo, {sizeof(Answer)});
  if (output.length() == 0) return ReportBadParameter("koSpecialInfo::pInfo->StructLength");
  KO_TRY(CheckParameters(disc.window, disc.device, request));

  const auto answer = std::make_unique<Answer>();
  KO_TRY(read(disc, *answer));
  output.Store(*answer);
  return ResultCode::Ok;
}

ResultCode GetSpecialInfo(Window window, DevObject& device, const koSpecialInfo& request) {
  const ItemReader disc{window, device, request.Param0};
  switch (request.Type) {
    case KO_INFO_ATIP: return Query(disc, request, ReadAtip);
    case KO_INFO_CATALOG: return Query(disc, request, ReadCatalog);
    case KO_INFO_ISRC: return Query(disc, request, ReadIsrc);
    case KO_INFO_CD_TEXT: return Query(disc, request, ReadCdText);
    case KO_INFO_LAYERS: return Query(disc, request, ReadLayers);
    case KO_INFO_DVD_R_ID:
    case KO_INFO_HD_DVD_R_ID: return Query(disc, request, ReadPrePitId);
    case KO_INFO_DVD_PLUS_ID: return Query(disc, request, ReadAdipId);
    case KO_INFO_DVD_RAM_ID:
    case KO_INFO_HD_DVD_RAM_ID: return Query(disc, request, ReadRamId);
    case KO_INFO_BD_ID: return Query(disc, request, ReadBdId);
    default: return ReportBadParameter("koSpecialInfo::Type");
  }
}

}  // namespace
}  // namespace ko

using namespace ko;

KoBool KoDevGetSpecialInfo(KoWindow caller, KoResult* result, KoDevHandle* device, const koSpecialInfo* info) {
  return WithDevice(GetApiName(ApiId::DevGetSpecialInfo), caller, result, device,
                    [&](Window window, DevHandle& handle) {
                      KO_TRY(CheckInput(info, "koSpecialInfo"));
                      return GetSpecialInfo(window, handle.device(), ZeroExtended(info));
                    });
}
