/*
 * Takes the host's calls for an authored DVD, checks the title number, and hands the work to the
 * manager or a title set. Title 0 means the manager or the disc as a whole, and title sets count
 * from 1 without gaps. Files are analysed as they are added, while the manager's buttons wait for
 * Update, as they depend on the title sets that exist then.
 */
#include "formats/dvd/authored/video_dvd_volume.h"

#include "formats/dvd/authored/nav_pack.h"
#include "runtime/report.h"

namespace ko {
namespace {

constexpr uint32_t kMaxAuthoredTitleSets = 98;

ResultCode ReportNoSuchTitleSet() { return ReportBadRequest("Addressed title set does not exist"); }

ResultCode AnalyseFile(Window window, const koFile& file, std::unique_ptr<VideoDvdVob>& object) {
  object = std::make_unique<VideoDvdVob>();
  return object->Create(window, HostPath(TextOf(file.Path)));
}

// A value that is left out counts as 1.
uint32_t NumberOf(const koAttribute& attribute) {
  // The value is read through a pointer as 32 bits, so the host must supply that many.
  return attribute.Value ? *static_cast<const uint32_t*>(attribute.Value) : 1;
}

// Endless has a code of its own, so long finite times stop just below it: 300 seconds become 254,
// and UINT32_MAX becomes 255.
uint8_t StillTimeOf(uint32_t seconds) {
  constexpr uint8_t kEndless = VideoDvdPgci::kEndlessStill;
  return seconds == UINT32_MAX ? kEndless : static_cast<uint8_t>(std::min<uint32_t>(seconds, kEndless - 1));
}

}  // namespace

ResultCode VideoDvdVolume::Create(Window window, const koVolOptionsW& options) {
  KO_TRY(BaseAvDvdVolume::Create(window, options));
  return manager_.CreateFiles();
}

ResultCode VideoDvdVolume::TitleAddFile(Window window, uint32_t title, const koFile& file, KoFileHandle*& /*handle*/) {
  // With two title sets, title 2 gets another object, title 3 begins a new set, and title 4 is
  // refused.
  if (title == 0 || title > GetNoOfTitleSets() + 1)
    return ReportBadRequest("Title sets must be added in ascending order");
  if (title > kMaxAuthoredTitleSets) return ReportBadRequest("Too many title sets");

  std::unique_ptr<VideoDvdVob> object;
  // The analysis comes before any title set is touched, so an unreadable file adds none.
  KO_TRY(AnalyseFile(window, file, object));
  if (title <= GetNoOfTitleSets()) return titleSet(title).AddTitleVob(std::move(object));

  auto added = std::make_unique<VideoDvdVts>(*this);
  // The files must exist before the object is added, because they are the room that it is checked
  // against. The set joins the list only after both steps have succeeded.
  KO_TRY(added->CreateFiles(title));
  KO_TRY(added->AddTitleVob(std::move(object)));
  titleSets_.push_back(std::move(added));
  return ResultCode::Ok;
}

ResultCode VideoDvdVolume::MenuAddFile(Window window, uint32_t title, const koFile& file, KoFileHandle*& /*handle*/) {
  if (title > GetNoOfTitleSets()) return ReportNoSuchTitleSet();
  std::unique_ptr<VideoDvdVob> object;
  KO_TRY(AnalyseFile(window, file, object));
  if (title == 0) return manager_.AddMenuVob(std::move(object));

  KO_TRY(titleSet(title).AddMenuVob(std::move(object)));
  // A new page changes how the buttons fall on the pages of this menu, so they are dealt out
  // again.
  titleSet(title).DistributeButtons();
  return ResultCode::Ok;
}

ResultCode VideoDvdVolume::TitleDefineEntries(Window /*window*/, uint32_t title, std::span<const uint32_t> entries) {
  if (title == 0 || title > GetNoOfTitleSets()) return ReportNoSuchTitleSet();
  return titleSet(title).DefineEntries(entries);
}

ResultCode VideoDvdVolume::SetAttribute(Window /*window*/, uint32_t title, const koAttribute& attribute) {
  // Title 0 passes here, since texts and buttons also apply to the disc; SetPlayback refuses it
  // itself.
  if (title > GetNoOfTitleSets()) return ReportBadRequest("Addressed title does not exist");
  switch (attribute.Type) {
    case KO_ATTR_TITLE_STILL_TIME:
    case KO_ATTR_TITLE_REPEAT: return SetPlayback(title, attribute);
    case KO_ATTR_PLV_TEXT: return SetContentText(title, static_cast<const char*>(attribute.Value));
    case KO_ATTR_MENU_BUTTONS: return SetButtons(title, NumberOf(attribute));
    default: return ReportBadRequest("This attribute is not supported for this format");
  }
}

ResultCode VideoDvdVolume::SetPlayback(uint32_t title, const koAttribute& attribute) {
  if (title == 0) return ReportBadRequest("This attribute is not supported on volume level");
  if (attribute.Type == KO_ATTR_TITLE_REPEAT) {
    // Any value but 0 turns repeating on, and so does one that is left out.
    titleSet(title).SetRepeat(NumberOf(attribute) != 0);
  } else {
    titleSet(title).SetStillTime(StillTimeOf(NumberOf(attribute)));
  }
  return ResultCode::Ok;
}

ResultCode VideoDvdVolume::SetContentText(uint32_t title, const char* text) {
  // CONTENT.PLV comes into being with the first text, so a disc without texts has none. The file
  // is kept only once Create has succeeded; after a failure the next text tries again.
  if (!contentFile_) {
    auto file = std::make_unique<VideoDvdPlvFile>(*this);
    KO_TRY(file->Create());
    contentFile_ = std::move(file);
  }
  // A null text counts as empty and replaces an earlier one.
  contentFile_->AssignText(title, text ? text : "");
  return ResultCode::Ok;
}

ResultCode VideoDvdVolume::SetButtons(uint32_t title, uint32_t perPage) {
  if (perPage == 0 || perPage > dvd::kMaxButtons) {
    ReportBadRequest("Number of buttons is illegal");
    return ResultCode::BadParameter;
  }
  title == 0 ? manager_.SetButtons(perPage) : titleSet(title).SetButtons(perPage);
  return ResultCode::Ok;
}

ResultCode VideoDvdVolume::Update(Window window, LayoutFor purpose, CloseMode closeMode, SpaceRecord* space) {
  // Only recording needs a title: without a menu, the first-play chain jumps to title 1. A layout
  // for another purpose may be made before there is one.
  if (purpose == LayoutFor::Writing && titleSets_.empty()) {
    return ReportBadRequest("DVD Video volume must contain at least one video title");
  }
  // Done before each layout, so that titles and menus added since the last one get their buttons
  // and the right targets.
  manager_.DistributeButtons();
  return BaseAvDvdVolume::Update(window, purpose, closeMode, space);
}

}  // namespace ko
