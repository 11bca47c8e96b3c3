/*
 * Keeps one title as a list of cells and programs beside the video objects that supply them, and
 * turns both into the tables of the title set's IFO file. AddTitleVob and DefineEntries change the
 * two together, so cell numbers in the program chain keep matching the objects. A program is a
 * chapter here, and the menu buttons are dealt out from the number of programs. BuildIfo only
 * reads this state.
 */
#include "formats/dvd/authored/video_dvd_vts.h"

#include "formats/dvd/authored/video_dvd_volume.h"
#include "runtime/report.h"

namespace ko {
namespace {

constexpr uint32_t kChoosingButtons = 0x00020000;
constexpr uint16_t kOnlyProgramChain = 1;

// One map without entries: players search by the pointers in the navigation packs.
ByteVector BuildTmapt() {
  const ByteVector maps[] = {ByteVector(sizeof(dvd::TimeMapHeader))};
  return dvd::MakeIndexedTable(maps);
}

}  // namespace

// The cell limit is tested before ownership passes on, and title_ changes only once AddVob has
// succeeded. Later objects add cells but no program, so a title built by this method alone has one
// chapter.
ResultCode VideoDvdVts::AddTitleVob(std::unique_ptr<VideoDvdVob> object) {
  const VideoDvdVob& added = *object;
  if (title_.cells.size() + added.cellCount() > dvd::kMaxCells) {
    return ReportFailure("Total number of cells in VOBs exceeds 255", ResultCode::BadRequest);
  }
  KO_TRY(titleObjects_.AddVob(std::move(object)));
  title_.AppendCells(added);
  if (title_.programs.empty()) title_.programs = {1};
  return ResultCode::Ok;
}

ResultCode VideoDvdVts::DefineEntries(std::span<const uint32_t> times) {
  if (titleObjects_.objects().size() != 1) {
    return ReportBadRequest("Definition of entries not allowed for VOBS with multiple VOBs");
  }
  // The start of the title counts as a chapter even if the caller leaves it out: {300, 600} and
  // {0, 300, 600} both count as three.
  const bool addsFirstChapter = times.empty() || times.front() != 0;
  if (times.size() + (addsFirstChapter ? 1 : 0) > VideoDvdPgci::kMaxPrograms)
    return ReportBadRequest("Illegal number of entries");

  VideoDvdVob& object = *titleObjects_.objects().front();
  object.DefineCells(times);
  // The chain is rebuilt from the new cells with one program for each, so three cells give
  // programs 1, 2 and 3. The buttons follow last because they depend on chapterCount().
  title_ = {};
  title_.AppendCells(object);
  for (size_t cell = 1; cell <= object.cellCount(); ++cell) title_.programs.push_back(static_cast<uint8_t>(cell));
  DistributeButtons();
  return ResultCode::Ok;
}

void VideoDvdVts::SetButtons(uint32_t perPage) {
  if (titleObjects_.objects().size() != 1) return;
  buttonsPerPage_ = perPage;
  menuObjects().DistributeButtons(perPage, chapterCount(),
                                  [](uint8_t chapter) { return dvd::vm::JumpToChapter(chapter); });
}

ResultCode VideoDvdVts::BuildIfo(ByteVector& file) const {
  dvd::IfoBuilder builder;
  dvd::TitleSetTable table{.endAddress = dvd::EndAddressOf(kDataSectorSize),
                           .menuObjects = RelativeSectorOf(menuObjects()),
                           .titleObjects = RelativeSectorOf(titleObjects_),
                           .attributes = GetAttributes()};
  table.chapterPointers = builder.Add(BuildPttSrpt());
  table.programChains = builder.Add(BuildPgcit());
  table.menuLanguageUnits = AddMenuPgciUt(builder);
  table.timeMaps = builder.Add(BuildTmapt());
  table.menuAddresses = AddAddressTables(builder, menuObjects(), " of menu");
  table.titleAddresses = AddAddressTables(builder, titleObjects_, "");
  // The header is made from the builder after the tables have been added to it.
  table.header = MakeHeader(dvd::kTitleSetIdentifier, builder);
  return builder.Finish(AsBytes(table), file);
}

ByteVector VideoDvdVts::BuildPttSrpt() const {
  ByteVector titles[1];
  for (uint16_t chapter = 1; chapter <= chapterCount(); ++chapter)
    Append(titles[0], dvd::ChapterPointer{kOnlyProgramChain, chapter});
  return dvd::MakeIndexedTable(titles);
}

ByteVector VideoDvdVts::BuildPgcit() const {
  // Works on a copy, so the settings below stay out of title_. The still time goes on the last
  // cell, which means the title must have at least one.
  VideoDvdPgci title = title_;
  title.prohibitedOperations = kChoosingButtons;
  title.cells.back().stillSeconds = stillSeconds_;
  title.postCommand = CommandAfterTitle();
  const ByteVector chains[] = {title.StoreObject()};
  return dvd::MakeIndexedTable(chains, [](size_t /*index*/, Be32 offset) {
    return dvd::ProgramChainPointer{.entryId = VideoDvdPgci::kEntryChain | dvd::vm::kOnlyTitle, .offset = offset};
  });
}

std::optional<dvd::VmCommand> VideoDvdVts::CommandAfterTitle() const {
  // Repeating wins over both menus, and the manager's menu over the title set's own. Without any
  // of them the chain gets no post command.
  if (repeat_) return dvd::vm::LinkProgram(1);
  if (volume().manager().HasMenu()) return dvd::vm::CallTitleMenu();
  if (HasMenu()) return dvd::vm::CallChapterMenu();
  return std::nullopt;
}

}  // namespace ko
