/*
 * Produces an IFO file together with its backup, and the menu tables that go into it. Both copies
 * get their bytes from the owner's BuildIfo, once in Place to learn the size and again in Write
 * for the contents. AddMenuVob gathers the menu's objects and its program chain, which the
 * functions further down turn into tables and attributes.
 */
#include "formats/dvd/authored/video_dvd_ifo_file.h"

#include "formats/dvd/authored/video_dvd_volume.h"
#include "runtime/report.h"

namespace ko {
namespace {

using dvd::MenuKind;

constexpr size_t kMaxMenuCells = 99;
constexpr uint32_t kScanningAndPausing = 0x00080300;
constexpr uint16_t kAnyLanguage = 0xFFFF;

// Which menus a language unit has.
constexpr uint8_t kHasTitleOrRootMenu = 0x80;
constexpr uint8_t kHasChapterMenu = 0x08;

}  // namespace

ResultCode VideoDvdIfoFile::Copy::Place(Window /*window*/) {
  if (volume().dvdOptions().alignToBlocks) MoveToBlockBoundary();
  ByteVector file;
  // Only the size is used here. It must not depend on sector addresses, as Write builds the file
  // anew and has to arrive at the same length.
  KO_TRY(owner_.BuildIfo(file));
  SetSize(file.size());
  return ResultCode::Ok;
}

ResultCode VideoDvdIfoFile::Copy::Write(Window window) {
  ByteVector file;
  KO_TRY(owner_.BuildIfo(file));
  return zone()->SendRecData(window, file);
}

VideoDvdIfoFile::VideoDvdIfoFile(VideoDvdVolume& volume, MenuKind menuKind)
    : volume_(volume),
      ifo_(volume, *this),
      backup_(volume, *this),
      menu_{.menuKind = menuKind, .prohibitedOperations = kScanningAndPausing} {}

ResultCode VideoDvdIfoFile::CreateFiles(uint32_t titleSet, VideoDvdVobs* titleObjects) {
  const dvd::FileSetFiles files = dvd::VideoFiles(titleSet);
  VolDirEntry* directory = nullptr;
  KO_TRY(volume_.VolFsFindDirectory(dvd::kVideoDirectory, directory));
  KO_TRY(ifo_.AddEntry(*directory, files.ifo.names.front(), files.ifo.orderKey, WhenEmpty::Listed));
  KO_TRY(menuObjects_.CreateFiles(volume_, *directory, files.menus));
  // A null pointer means that there are no title objects to enter.
  if (titleObjects) KO_TRY(titleObjects->CreateFiles(volume_, *directory, files.titles));
  return backup_.AddEntry(*directory, files.backup.names.front(), files.backup.orderKey, WhenEmpty::Listed);
}

ResultCode VideoDvdIfoFile::AddMenuVob(std::unique_ptr<VideoDvdVob> object) {
  // Still used after the object is moved into menuObjects_, which has to keep it alive until then.
  const VideoDvdVob& page = *object;
  if (page.analysis().CountAudioStreams() > 1) {
    return mpeg::RefuseStream("Illegal number of audio streams in video object for menu");
  }
  // Checked before anything is changed, so a refused page leaves the menu as it was. With 98 cells
  // present, a page of one cell fits and a page of two does not.
  if (menu_.cells.size() + page.cellCount() > kMaxMenuCells) {
    return ReportFailure("Total number of cells in VOBs of menu exceeds 99", ResultCode::BadRequest);
  }
  KO_TRY(menuObjects_.AddVob(std::move(object)));
  // The number of the page's first cell, counted from 1: after a page of two cells, the next
  // program begins at 3. It has to be taken before AppendCells adds the page's own cells.
  menu_.programs.push_back(static_cast<uint8_t>(menu_.cells.size() + 1));
  menu_.AppendCells(page, VideoDvdPgci::kEndlessStill);
  return ResultCode::Ok;
}

dvd::IfoHeader VideoDvdIfoFile::MakeHeader(std::string_view identifier, const dvd::IfoBuilder& whole) const {
  // All tables must be in the builder by now, or both sector numbers come out too low.
  const uint32_t lastSector = whole.sectors() - 1;
  // The set reaches from the IFO file to the end of the backup, which has the same length. With
  // four sectors each, at 1000 and 5000, this is 5000 + 3 - 1000 = 4003.
  dvd::IfoHeader header{.lastSectorOfSet = backup_.GetSectorAddress() + lastSector - GetFirstSector(),
                        .lastSectorOfIfo = lastSector,
                        .version = dvd::kFormatVersion};
  CopyBytes(AsMutableBytes(header.identifier), TextBytes(identifier));
  return header;
}

uint32_t VideoDvdIfoFile::RelativeSectorOf(const VideoDvdVobs& objects) const {
  return objects.empty() ? 0 : objects.GetFirstSector() - GetFirstSector();
}

ByteVector VideoDvdIfoFile::BuildLanguageUnit() const {
  std::vector<VideoDvdPgci> chains = {menu_};
  // The player's menu key asks for the root menu, which leads straight on to the chapters.
  if (menu_.menuKind == MenuKind::Chapter) {
    // The root chain goes in front, which makes the chapter menu chain 2, the target of the link.
    chains.insert(chains.begin(), {.menuKind = MenuKind::Root, .postCommand = dvd::vm::LinkProgramChain(2)});
  }
  std::vector<ByteVector> members(chains.size());
  std::ranges::transform(chains, members.begin(), &VideoDvdPgci::StoreObject);
  return dvd::MakeIndexedTable(members, [&](size_t index, Be32 offset) {
    // Members keep the order of the chains, so one index serves for both the pointer and the menu
    // kind.
    return dvd::ProgramChainPointer{
        .entryId = static_cast<uint8_t>(VideoDvdPgci::kEntryChain | Raw(chains[index].menuKind)), .offset = offset};
  });
}

uint32_t VideoDvdIfoFile::AddMenuPgciUt(dvd::IfoBuilder& builder) const {
  if (!HasMenu()) return 0;
  const uint8_t menus = kHasTitleOrRootMenu | (menu_.menuKind == MenuKind::Chapter ? kHasChapterMenu : 0);
  const ByteVector units[] = {BuildLanguageUnit()};
  const ByteVector table = dvd::MakeIndexedTable(units, [&](size_t /*index*/, Be32 offset) {
    return dvd::LanguageUnitPointer{.language = kAnyLanguage, .menus = menus, .offset = offset};
  });
  return builder.Add(table, "language unit table of menu");
}

dvd::AddressTables VideoDvdIfoFile::AddAddressTables(dvd::IfoBuilder& builder, const VideoDvdVobs& objects,
                                                     const std::string& ofWhat) {
  if (objects.empty()) return {};
  // A braced list is evaluated from left to right, so the cell address table gets the lower
  // sector.
  return {builder.Add(objects.BuildCellAdt(), "cell address table" + ofWhat),
          builder.Add(objects.BuildVobuAdmap(), "VOBU address map" + ofWhat)};
}

dvd::StreamAttributes VideoDvdIfoFile::GetMenuAttributes() const {
  dvd::StreamAttributes attributes = menuObjects_.GetAttributes();
  if (HasMenu()) attributes.subPictureStreams = 1;
  return attributes;
}

}  // namespace ko
