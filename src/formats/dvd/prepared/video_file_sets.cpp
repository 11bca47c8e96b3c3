/*
 * Builds the managers and title sets of DVD-Video and HD DVD-Video out of prepared files. AddFile
 * goes by a file's type code: the IFO goes to AssignFile, object files go to the member that holds
 * their kind, and a type that fits nothing is refused. UpdateIfo patches the management table in a
 * piece of the IFO, so that it tells where the set ends and where its objects begin. These numbers
 * come from the layout of the volume, which therefore has to be settled by the time UpdateIfo
 * runs.
 */
#include "formats/dvd/prepared/video_file_sets.h"

#include "formats/dvd/ifo_structures.h"
#include "formats/dvd/prepared/ifo_patching.h"
#include "formats/dvd/prepared/raw_av_dvd_volume.h"
#include "runtime/report.h"

namespace ko {
namespace {

constexpr dvd::IfoSignature kManagerSignature{dvd::kManagerIdentifier};
constexpr dvd::IfoSignature kHdManagerSignature{"HVDVD-VMG100", 1159};

// What AddFile and UpdateIfo of a title set need to know about a format, so that one class serves
// both. The directory and the file names are not here: the constructor and GetFiles choose those
// by asking the volume.
struct TitleSetFormat {
  dvd::IfoSignature signature;
  uint32_t ifoType;
  uint32_t menuType;
  uint32_t titleType;
  std::string_view refusal;
};

constexpr TitleSetFormat kTitleSet{{dvd::kTitleSetIdentifier},
                                   KO_FILE_DVD_VTS_IFO,
                                   KO_FILE_DVD_VTS_MENU_VOB,
                                   KO_FILE_DVD_VTS_TITLE_VOB,
                                   "Illegal file type for a DVD Video Title Set"};
constexpr TitleSetFormat kHdTitleSet{{"STANDARD-VTS", 1151},
                                     KO_FILE_HDDVD_VTS_IFO,
                                     KO_FILE_HDDVD_VTS_MENU_EVO,
                                     KO_FILE_HDDVD_VTS_TITLE_EVO,
                                     "Illegal file type for a HD DVD Video Title Set"};

const TitleSetFormat& TitleSetFormatOf(const BaseAvDvdVolume& volume) {
  return volume.IsHdDvd() ? kHdTitleSet : kTitleSet;
}

ResultCode ReportIllegalManagerFile() {
  return ReportFailure("Illegal file type for a DVD Video Manager", ResultCode::BadRequest);
}

// A title whose set the volume does not have keeps its address.
template <class Pointer>
void PatchTitlePointers(MutableBytes table, const RawAvDvdVolume& volume, uint32_t managerSector) {
  dvd::ForEachEntry<dvd::TableHeader, Pointer>(table, [&](Pointer& title) {
    // Title pointers count sectors from the manager, not from the start of the volume: with the
    // manager at sector 300 and the title set's IFO at 5,000, the entry gets 4,700.
    if (const auto sector = volume.GetTitleSetIfoSector(title.titleSet)) title.titleSetSector = *sector - managerSector;
  });
}

}  // namespace

// ---- DVD-Video manager

RawVideoDvdMgr::RawVideoDvdMgr(RawAvDvdVolume& volume) : RawDvdFileSet(volume, dvd::kVideoDirectory), owner_(volume) {}

ResultCode RawVideoDvdMgr::AddFile(const koFile& file) {
  switch (file.Type) {
    case KO_FILE_DVD_VMG_IFO: return AssignFile(file);
    case KO_FILE_DVD_VMG_VOB: return menus_.AddFile(file);
    default: return ReportIllegalManagerFile();
  }
}

void RawVideoDvdMgr::UpdateIfo(MutableBytes piece) const {
  dvd::PatchManagementTable<dvd::ManagerTable>(piece, kManagerSignature, [&](dvd::ManagerTable& table) {
    table.header.lastSectorOfSet = GetLastSectorOfSet();
    table.menuObjects = RelativeStartOf(menus_);
    // The title pointers are looked up in the same piece, at the place that the management table
    // itself gives.
    PatchTitlePointers<dvd::TitlePointer>(dvd::TableAt(piece, table.titlePointers), owner_, GetSectorAddress());
  });
}

// ---- HD DVD-Video manager

RawHdDvdMgr::RawHdDvdMgr(RawAvDvdVolume& volume) : RawDvdFileSet(volume, dvd::kHdVideoDirectory), owner_(volume) {}

ResultCode RawHdDvdMgr::AddFile(const koFile& file) {
  switch (file.Type) {
    case KO_FILE_HDDVD_VMG_IFO: return AssignFile(file);
    case KO_FILE_HDDVD_VMG_FIRST_EVO: return firstMenu_.AddFile(file);
    case KO_FILE_HDDVD_VMG_MENU_EVO: return menus_.AddFile(file);
    default: return ReportIllegalManagerFile();
  }
}

void RawHdDvdMgr::UpdateIfo(MutableBytes piece) const {
  dvd::PatchManagementTable<dvd::HdManagerTable>(piece, kHdManagerSignature, [&](dvd::HdManagerTable& table) {
    table.header.lastSectorOfSet = GetLastSectorOfSet();
    table.firstMenuObjects = RelativeStartOf(firstMenu_);
    table.menuObjects = RelativeStartOf(menus_);
    PatchTitlePointers<dvd::HdTitlePointer>(dvd::TableAt(piece, table.titlePointers), owner_, GetSectorAddress());
  });
}

// ---- Title sets

RawDvdTitleSet::RawDvdTitleSet(BaseAvDvdVolume& volume, uint32_t number)
    : RawDvdFileSet(volume, volume.IsHdDvd() ? dvd::kHdVideoDirectory : dvd::kVideoDirectory), number_(number) {}

// Number 0 would yield the manager's files, since the managers ask the same two functions with 0.
dvd::FileSetFiles RawDvdTitleSet::GetFiles() const {
  return volume().IsHdDvd() ? dvd::HdVideoFiles(number_) : dvd::VideoFiles(number_);
}

ResultCode RawDvdTitleSet::AddFile(const koFile& file) {
  uint32_t type = file.Type;
  // The type may be the id of a recorded section instead of a file type. `type` then becomes the
  // recorded file's own type, while file.Type keeps the id. Below, the test for titles alone looks
  // at `type`, so a recorded file can come in only as a title.
  if (const uint32_t section = KoDirectVolume::VdrGetSectionFromId(type)) KO_TRY(FindRecordedType(section, type));

  const TitleSetFormat& format = TitleSetFormatOf(volume());
  if (type == format.titleType) return titles_.AddFile(file);
  if (file.Type == format.menuType) return menus_.AddFile(file);
  if (file.Type == format.ifoType) return AssignFile(file);
  return ReportBadRequest(format.refusal);
}

ResultCode RawDvdTitleSet::FindRecordedType(uint32_t section, uint32_t& type) const {
  koDirectRecInfo info{};
  KO_TRY(volume().VdrRetrieveFile(section, info));
  if (info.Dirty) return ReportBadRequest("Recorded file is dirty and has to be recovered first");
  if (info.TitleNo != number_) return ReportBadRequest("Title number of recorded file does not match");
  // Set last, so the caller's type stays as it was when the file is dirty or belongs to another
  // title.
  type = info.FileType;
  return ResultCode::Ok;
}

void RawDvdTitleSet::UpdateIfo(MutableBytes piece) const {
  const dvd::IfoSignature& signature = TitleSetFormatOf(volume()).signature;
  dvd::PatchManagementTable<dvd::TitleSetTable>(piece, signature, [&](dvd::TitleSetTable& table) {
    table.header.lastSectorOfSet = GetLastSectorOfSet();
    table.menuObjects = RelativeStartOf(menus_);
    table.titleObjects = RelativeStartOf(titles_);
  });
}

}  // namespace ko
