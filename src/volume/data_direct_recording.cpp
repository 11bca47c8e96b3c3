// Direct recording on a data volume: the file goes behind all the others.
#include "engine/medium.h"
#include "runtime/report.h"
#include "volume/data_volume.h"

namespace ko {

// The request is checked in full before VdrFindRoom runs the layout below; a failed check ends the
// call there.
ResultCode DataVolume::VdrCheckVolume(Window window, uint32_t title, const koDirectRecParam& param, VdrInfo& info) {
  KO_TRY(CheckMediumIsReady(window));
  if (title != 0) return ReportBadRequest("Illegal title number for direct data recording");
  KO_TRY(VdrCheckMedium(window));
  if (param.FileType != KO_FILE_DATA) return ReportBadRequest("File type not supported for direct data recording");
  // A session volume has no file set until AddSessionSub has imported one, so until then there are
  // no files to go behind.
  if (fileSetMask() == FileSetMask::None) return ResultCode::BadRequest;

  constexpr DataPriority kEndMarkPriority = PriorityFromEnd(6);
  FsVolumeZoneSeparator endMark;
  const auto layOut = [&] {
    // The first layout tells where the zone starts.
    KO_TRY(Update(window, LayoutFor::Query, nullptr));
    FsVolumeZone& zone = *GetDataZone();
    // A byte offset from the zone's start. It is widened before the multiplication, so the product
    // is formed in 64 bits: 850 sectors of 2048 bytes give 1740800.
    const uint64_t end = uint64_t{Remainder(GetEndOfFiles(window), zone.start())} * zone.sectorSize();
    endMark.SetDataPriority(kEndMarkPriority);
    // Begin and end are equal, so the mark itself takes no room; the second layout then runs with
    // it in the zone.
    endMark.SetWindow(end, end);
    KO_TRY(zone.AddData(endMark));
    return Update(window, LayoutFor::Query, nullptr);
  };
  const FilePlacement placement{
      .title = 0, .behind = kDefaultPriority + 1, .moveThreshold = kDefaultPriority, .alignToBlocks = true};
  const ResultCode result = VdrFindRoom(param, placement, layOut, info);
  // This only adds the message; the caller still gets BadStructure.
  if (result == ResultCode::BadStructure) ReportBadRequest("Illegal volume structure for direct data recording");
  return result;
}

}  // namespace ko
