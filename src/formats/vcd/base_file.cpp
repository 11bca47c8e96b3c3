/*
 * Enters a control file into its directory, sizes and places it in the data zone, and writes it
 * out as data sectors. The file's code picks a row of one table, which supplies names, priority
 * and sector. Create comes first; PlaceWithSize then stores the size during layout, and
 * SendSectors relies on that size to know how many sectors to write.
 */
#include "formats/vcd/base_file.h"

#include <array>

#include "base/sector.h"
#include "formats/vcd/base_volume.h"
#include "formats/vcd/sector_writer.h"
#include "runtime/report.h"

namespace ko {
namespace {

constexpr uint32_t kAnySector = 0;

struct FileTraits {
  std::u16string_view name;
  std::u16string_view superVideoCdName;
  DataPriority priority;
  uint32_t sector;
};

// By VideoCdFileCode.
constexpr FileTraits kFiles[kVideoCdFileCodes] = {
    {u"INFO.VCD", u"INFO.SVD", 1000, 150},
    {u"ENTRIES.VCD", u"ENTRIES.SVD", 1001, 151},
    {u"LOT.VCD", u"LOT.SVD", 1002, 152},
    {u"PSD.VCD", u"PSD.SVD", 1003, 184},
    {{}, u"SEARCH.DAT", 1004, kAnySector},
    {{}, u"TRACKS.SVD", 1005, kAnySector},
    {u"CONTENT.PLV", u"CONTENT.PLV", kDefaultPriority, kAnySector},
};

}  // namespace

ResultCode VideoCdBaseFile::Create() {
  const FileTraits& traits = kFiles[Raw(code_)];
  VolDirEntry* directory = nullptr;
  // The directory is looked up, not made, so the volume must have created it before.
  KO_TRY(volume().VolFsFindDirectory(code_ == VideoCdFileCode::Plv ? u"" : format().controlDirectory(), directory));
  SetDataPriority(traits.priority);
  return AddEntry(*directory, format().IsSuperVideoCd() ? traits.superVideoCdName : traits.name, IsoFileType::Data, 0);
}

ResultCode VideoCdBaseFile::PlaceWithSize(uint64_t userBytes) {
  SetFlags(ZoneDataFlags::UserBytes);
  SetSize(userBytes);
  const uint32_t sector = kFiles[Raw(code_)].sector;
  if (sector == kAnySector) return ResultCode::Ok;

  const uint64_t place = uint64_t{sector} * kMode2SectorSize;
  // A file can only move forward: when its offset is already past the fixed sector, earlier data
  // occupy that place.
  if (offset() > place) return ReportFailure("Unable to move object to desired location", ResultCode::NoSpace);
  SetOffset(place);
  return ResultCode::Ok;
}

ResultCode VideoCdBaseFile::SendSectors(Window window, SectorSource source) const {
  const Submode endOfFile = format().IsSuperVideoCd() ? Submode::Data | Submode::EndOfFile : kSubmodeEndOfFile;
  SectorWriter writer(window, *zone());
  for (uint64_t position = 0; position < size(); position += kDataSectorSize) {
    std::array<uint8_t, kDataSectorSize> data{};
    KO_TRY(source(position, data));
    // A size of 2049 takes two sectors: the second holds one byte, then zeros, and carries the
    // end-of-file mark. An empty file writes no sector and thus no mark.
    const bool last = position + kDataSectorSize >= size();
    KO_TRY(writer.Put({.submode = last ? endOfFile : Submode::Data}, data));
  }
  return writer.Flush();
}

}  // namespace ko
