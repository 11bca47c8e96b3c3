#include "api/volume_options.h"

#include "api/arguments.h"
#include "api/volume_requests.h"
#include "base/bytes.h"
#include "runtime/report.h"
#include "volume/volume_params.h"

namespace ko {
namespace {

// The structure grew by a word at a time.
constexpr size_t kOldestLength = offsetof(koVolOptions, For.VideoCd.JolietFileSet);
constexpr size_t kWord = sizeof(uint32_t);

ResultCode ConvertIds(const auto& from, auto& to) {
  KO_TRY(CheckVolumeSet(from.VolumeSetSize, from.VolumeSequenceNo));
  if (!IsTerminated(from.VolumeSetId)) return ReportVolumeSetIdTooLong();
  if (!IsTerminated(from.VolumeId)) return ReportVolumeIdTooLong();
  to.VolumeSetSize = from.VolumeSetSize;
  to.VolumeSequenceNo = from.VolumeSequenceNo;
  CopyText(to.VolumeSetId, TextOf(from.VolumeSetId));
  CopyText(to.VolumeId, TextOf(from.VolumeId));
  return ResultCode::Ok;
}

ResultCode ConvertCatalogueNo(const auto& from, auto& to) {
  KO_TRY(CheckCatalogNumber(TextOf(from.CatalogueNo)));
  CopyText(to.CatalogueNo, TextOf(from.CatalogueNo));
  return ResultCode::Ok;
}

ResultCode Convert(const koVideoCdOptions& from, koVideoCdOptionsW& to) {
  to.StartListId2 = from.StartListId2;
  to.StartTrack3 = from.StartTrack3;
  to.JolietFileSet = from.JolietFileSet;
  KO_TRY(ConvertIds(from, to));
  return ConvertCatalogueNo(from, to);
}

ResultCode Convert(const koDvdOptions& from, bool hasFlags, koDvdOptionsW& to) {
  if (hasFlags) {
    to.DvdFlag1 = from.DvdFlag1;
    to.DvdFlag2 = from.DvdFlag2;
    to.JolietFileSet = from.JolietFileSet;
    to.DvdFlag4 = from.DvdFlag4;
  }
  KO_TRY(ConvertIds(from, to));
  return ConvertCatalogueNo(from, to);
}

ResultCode Convert(const koHdDvdOptions& from, koHdDvdOptionsW& to) {
  to.HdDvdFlag1 = from.HdDvdFlag1;
  to.HdDvdFlag2 = from.HdDvdFlag2;
  to.HdDvdFlag3 = from.HdDvdFlag3;
  to.HdDvdFlag4 = from.HdDvdFlag4;
  to.HdDvdFlag5 = from.HdDvdFlag5;
  return ConvertIds(from, to);
}

ResultCode Convert(const koDataOptions& from, koDataOptionsW& to) {
  to.FileSystems = from.FileSystems;
  to.DataMode = from.DataMode;
  KO_TRY(ConvertIds(from, to));
  return ConvertCatalogueNo(from, to);
}

}  // namespace

ResultCode CheckVolOptions(const koVolOptions* options) {
  return CheckInput(options, "koVolOptions",
                    {kOldestLength, kOldestLength + kWord, kOldestLength + 2 * kWord, sizeof(*options)});
}

ResultCode CheckVolOptions(const koVolOptionsW* options) {
  return CheckInput(options, "koVolOptionsW", {offsetof(koVolOptionsW, For.Data.DataMode), sizeof(*options)});
}

ResultCode ConvertVolOptions(const koVolOptions* options, koVolOptionsW& converted) {
  const koVolOptions from = ZeroExtended(options);
  FillBytes(AsMutableBytes(converted));
  converted.StructLength = sizeof(converted);
  converted.Format = from.Format;
  switch (GroupOfFormat(from.Format)) {
    case OptionsGroup::VideoCd: return Convert(from.For.VideoCd, converted.For.VideoCd);
    case OptionsGroup::Dvd: return Convert(from.For.Dvd, from.StructLength > kOldestLength, converted.For.Dvd);
    case OptionsGroup::HdDvd: return Convert(from.For.HdDvd, converted.For.HdDvd);
    case OptionsGroup::Data: return Convert(from.For.Data, converted.For.Data);
    case OptionsGroup::Tracks: return ConvertCatalogueNo(from.For.Tracks, converted.For.Tracks);
    case OptionsGroup::Session: converted.For.Session = from.For.Session; return ResultCode::Ok;
    case OptionsGroup::None: break;
  }
  // Hosts know these two refusals word for word: each names the Format of the other width's options.
  return ReportBadParameter("koVolOptionsW::Format");
}

ResultCode ConvertVolOptions(const koVolOptionsW* options, koVolOptionsW& converted) {
  converted = ZeroExtended(options);
  converted.StructLength = sizeof(converted);
  if (converted.Format > KO_FORMAT_DATA_OR_SESSION) return ReportBadParameter("koVolOptions::Format");
  return ResultCode::Ok;
}

}  // namespace ko
