/*
 * Builds the information file of the video manager and gives its menu pages their buttons. The
 * title sets supply nearly all of the contents: BuildIfo collects their chapters, attributes and
 * sectors into tables, and puts the first-play chain right behind the manager table. Sector
 * addresses are read from the files as they are placed, so they hold only after the layout.
 */
#include "formats/dvd/authored/video_dvd_vmg.h"

#include "formats/dvd/authored/video_dvd_volume.h"

namespace ko {
namespace {

// The playback type of a title: it cannot be searched by time, and may have commands around it.
constexpr uint8_t kNoTimeSearch = 0x01;
constexpr uint8_t kHasNavigationCommands = 0x0C;

}  // namespace

// A button's number is also that of its title set. Whether it leads to a menu is decided here, so
// this must run again when a title set has gained one.
void VideoDvdVmg::DistributeButtons() {
  menuObjects().DistributeButtons(buttonsPerPage_, volume().GetNoOfTitleSets(), [&](uint8_t title) {
    return volume().titleSet(title).HasMenu() ? dvd::vm::JumpToChapterMenu(title) : dvd::vm::JumpToTitle(title);
  });
}

ResultCode VideoDvdVmg::BuildIfo(ByteVector& file) const {
  // Some players cannot start a disc that has no first-play chain.
  const VideoDvdPgci firstPlay{.postCommand = HasMenu() ? dvd::vm::JumpToTitleMenu() : dvd::vm::JumpToTitle(1)};
  // This chain has no cells, just its header and one command, so it needs no video to exist.
  const ByteVector firstPlayBytes = firstPlay.StoreObject();

  dvd::IfoBuilder builder;
  dvd::ManagerTable table{.volumeCount = static_cast<uint16_t>(volume().params().setSize),
                          .volumeNumber = static_cast<uint16_t>(volume().params().sequenceNumber),
                          .discSide = 1,
                          .titleSetCount = static_cast<uint16_t>(volume().GetNoOfTitleSets()),
                          .endAddress = dvd::EndAddressOf(sizeof table + firstPlayBytes.size()),
                          .firstPlayOffset = sizeof table,
                          .menuObjects = RelativeSectorOf(menuObjects()),
                          .menuAttributes = GetMenuAttributes()};
  table.titlePointers = builder.Add(BuildTitleSearchPointers());
  table.menuLanguageUnits = AddMenuPgciUt(builder);
  table.titleSetAttributes = builder.Add(BuildVtsAtrt());
  table.menuAddresses = AddAddressTables(builder, menuObjects(), " of menu");
  // The header is made from the whole builder, so it follows the last table added.
  table.header = MakeHeader(dvd::kManagerIdentifier, builder);

  // The table is copied only now, when its fields are filled in; a change to it after this would
  // be lost.
  ByteVector firstSector;
  Append(firstSector, table);
  AppendBytes(firstSector, firstPlayBytes);
  return builder.Finish(firstSector, file);
}

// Each title set holds one title, so the title number and the set number are the same. Its sector
// counts from the manager's own: a set at sector 5000 and a manager at 300 give 4700. A title with
// a menu gets the playback type 0x0D, one without gets 0x01.
ByteVector VideoDvdVmg::BuildTitleSearchPointers() const {
  ByteVector entries;
  for (uint32_t number = 1; number <= volume().GetNoOfTitleSets(); ++number) {
    const VideoDvdVts& titleSet = volume().titleSet(number);
    Append(entries,
           dvd::TitlePointer{
               .playbackType = titleSet.HasMenu() ? uint8_t{kNoTimeSearch | kHasNavigationCommands} : kNoTimeSearch,
               .angles = 1,
               .chapters = titleSet.chapterCount(),
               .titleSet = static_cast<uint8_t>(number),
               .titleInSet = dvd::vm::kOnlyTitle,
               .titleSetSector = titleSet.GetFirstSector() - GetFirstSector()});
  }
  return dvd::MakeTable(volume().GetNoOfTitleSets(), entries);
}

// One record for each title set, in order of number, as the index of the table goes by position.
ByteVector VideoDvdVmg::BuildVtsAtrt() const {
  std::vector<ByteVector> records;
  for (uint32_t number = 1; number <= volume().GetNoOfTitleSets(); ++number) {
    Append(records.emplace_back(),
           dvd::TitleSetAttributeRecord{.endAddress = dvd::EndAddressOf(sizeof(dvd::TitleSetAttributeRecord)),
                                        .attributes = volume().titleSet(number).GetAttributes()});
  }
  return dvd::MakeIndexedTable(records);
}

}  // namespace ko
