/*
 * Collects titles and menus from the host and keeps the control files that describe them. Titles
 * count from 1 while the vectors count from 0, and number 0 stands for the disc where it is
 * allowed. Some control files exist from Create on, others appear when a text or a menu first
 * calls for them. Each layout rebuilds the play sequence if there are menus, so playback settings
 * may change until then.
 */
#include "formats/vcd/video_cd_volume.h"

#include <cstring>

#include "runtime/report.h"

namespace ko {
namespace {

constexpr uint32_t kMaxDiscEntries = 500;

ResultCode ReportMissingTitle() { return ReportBadRequest("Addressed title does not exist"); }
ResultCode ReportTooManyEntries() { return ReportBadRequest("Total no. of entries exceeds 500"); }

// No value counts as 1.
uint32_t NumberOf(const koAttribute& attribute) {
  uint32_t number = 1;
  // The value is an untyped pointer, so the number is copied out and needs no alignment; the host
  // must supply four bytes.
  if (attribute.Value) std::memcpy(&number, attribute.Value, sizeof number);
  return number;
}

}  // namespace

ResultCode VideoCdVolume::Create(Window window, const koVolOptionsW& options) {
  KO_TRY(VideoCdBaseVolume::Create(window, options));
  // The start options apply to the later discs of a set; on the first they are ignored and both
  // flags stay false.
  if (params().sequenceNumber > 1) {
    startsWithList2_ = options.For.VideoCd.StartListId2 != 0;
    startsWithTrack3_ = options.For.VideoCd.StartTrack3 != 0;
  }
  KO_TRY(AddControlFile(VideoCdFileCode::Info));
  KO_TRY(AddControlFile(VideoCdFileCode::Entries));
  if (!videoCdFormat().IsSuperVideoCd()) return ResultCode::Ok;
  KO_TRY(AddControlFile(VideoCdFileCode::Search));
  return AddControlFile(VideoCdFileCode::Tracks);
}

ResultCode VideoCdVolume::AddControlFile(VideoCdFileCode code) {
  // Makes repeated calls harmless, which UpdatePsd relies on at each layout.
  if (controlFiles_[Raw(code)]) return ResultCode::Ok;
  auto file = std::make_unique<VideoCdControlFile>(*this, code);
  KO_TRY(file->Create());
  // Stored only after Create has succeeded, so a failed attempt leaves the slot empty and can be
  // repeated.
  controlFiles_[Raw(code)] = std::move(file);
  return ResultCode::Ok;
}

ResultCode VideoCdVolume::SetAttribute(Window, uint32_t title, const koAttribute& attribute) {
  // Title 0 passes here. The test also keeps the index into descriptions_ in range, because
  // TitleAddFile stops at kMaxVideoCdTitles and the array has one place more.
  if (title > titles_.size()) return ReportMissingTitle();
  switch (attribute.Type) {
    case KO_ATTR_TITLE_STILL_TIME:
    case KO_ATTR_TITLE_REPEAT: return SetTitleAttribute(title, attribute);
    case KO_ATTR_PLV_TEXT:
      // The file is made on the first text, so a disc without any has none. A null value clears
      // the text but still brings the file into being.
      KO_TRY(AddControlFile(VideoCdFileCode::Plv));
      descriptions_[title] = attribute.Value ? static_cast<const char*>(attribute.Value) : "";
      return ResultCode::Ok;
    // Accepted without effect.
    case KO_ATTR_MENU_BUTTONS: return ResultCode::Ok;
    default: return ReportBadRequest("Attribute not supported for this format");
  }
}

ResultCode VideoCdVolume::SetTitleAttribute(uint32_t title, const koAttribute& attribute) {
  if (title == 0) return ReportBadRequest("Attribute not supported on volume level");
  if (attribute.Type == KO_ATTR_TITLE_STILL_TIME) {
    titles_[title - 1]->SetWaitTime(NumberOf(attribute));
  } else {
    titles_[title - 1]->SetRepeat(NumberOf(attribute) != 0);
  }
  return ResultCode::Ok;
}

ResultCode VideoCdVolume::TitleAddFile(Window window, uint32_t title, const koFile& file, KoFileHandle*& handle) {
  // The number must be the next free one, so titles_[title - 1] is the title of that number
  // everywhere else.
  if (title != titles_.size() + 1) return ReportBadRequest("Titles must be added in ascending order");
  if (title > kMaxVideoCdTitles) return ReportBadRequest("Too many titles have been added");
  if (file.Type != KO_FILE_AV) return ReportBadRequest("Files of this type cannot be added to titles");

  auto added = std::make_unique<VideoCdVideoFile>(*this);
  KO_TRY(added->Create(window, HostPath(TextOf(file.Path)), title));
  // The new title is not in titles_ yet, so its entries are added by hand: with 500 in use, 500 +
  // 1 is refused. Refusal destroys the file, and the handle is set only once the volume owns it.
  if (CountEntries() + added->entryCount() > kMaxDiscEntries) return ReportTooManyEntries();
  handle = &titles_.emplace_back(std::move(added))->handle();
  return ResultCode::Ok;
}

ResultCode VideoCdVolume::TitleDefineEntries(Window, uint32_t title, std::span<const uint32_t> entries) {
  if (title == 0 || title > titles_.size()) return ReportMissingTitle();
  VideoCdVideoFile& file = *titles_[title - 1];
  KO_TRY(file.DefineEntries(entries));
  // The new entries are already part of the count. If the other titles have 489 and this one now
  // has 21, the sum of 510 is refused and this title falls back to its start alone; its former
  // entries are not restored.
  if (CountEntries() <= kMaxDiscEntries) return ResultCode::Ok;
  file.ResetEntries();
  return ReportTooManyEntries();
}

uint32_t VideoCdVolume::CountEntries() const {
  uint32_t count = 0;
  // Each title adds at least 1, for its start.
  for (const auto& title : titles_) count += title->entryCount();
  return count;
}

ResultCode VideoCdVolume::MenuAddFile(Window window, uint32_t title, const koFile& file, KoFileHandle*& handle) {
  if (videoCdFormat().IsVersion1()) return ReportBadRequest("Menus are not allowed on Video CD 1.x");
  if (title > titles_.size()) return ReportMissingTitle();
  if (file.Type != KO_FILE_AV) return ReportBadRequest("Files of this type cannot be added to menus");

  auto added = std::make_unique<VideoCdMenuFile>(*this);
  // Menus take consecutive segments: after a first menu of 2 segments the next begins at segment
  // 3.
  KO_TRY(added->Create(window, HostPath(TextOf(file.Path)), title, segmentsUsed_ + 1));
  VideoCdMenuFile& menu = *menus_.emplace_back(std::move(added));
  // Advanced only on success, so a refused file leaves no gap in the numbering.
  segmentsUsed_ += menu.segments();
  handle = &menu.handle();
  return ResultCode::Ok;
}

// A Video CD takes no play lists or navigation objects of the host's: both calls are refused, always, with the texts
// that hosts know word for word.
ResultCode VideoCdVolume::MenuCreatePlayList(Window, uint32_t, const koPlayList&, KoListHandle*&) {
  return ReportBadRequest("MenuCreatePlayList() not yet implemented");
}

ResultCode VideoCdVolume::MenuCreateNavigationObject(Window, uint32_t, const koNavObject&, KoNavHandle*&) {
  return ReportBadRequest("MenuCreateNavigationObject() not yet implemented");
}

ResultCode VideoCdVolume::LayOut(Window window, LayoutFor purpose, SpaceRecord* space) {
  // A layout for any other purpose may run before the first title is added.
  if (purpose == LayoutFor::Writing && titles_.empty()) {
    return ReportBadRequest("Video CD volume must contain at least one video track");
  }
  // Has to precede Update, because it may add control files that need room in the layout.
  if (!menus_.empty()) KO_TRY(UpdatePsd());
  DevSessionParam session = MakeSession();
  return Update(window, session, purpose, space);
}

ResultCode VideoCdVolume::UpdatePsd() {
  std::vector<TitlePlayback> titles;
  for (const auto& title : titles_) titles.push_back(title->playback());
  std::vector<MenuPlayback> menus;
  for (const auto& menu : menus_) menus.push_back(menu->playback());
  // 0 means that no disc follows: disc 2 of 3 gives 3, and disc 3 of 3 gives 0.
  const uint32_t nextVolume = params().sequenceNumber < params().setSize ? params().sequenceNumber + 1 : 0;
  // Built afresh from the current entries, wait times and repeat flags, even when both control
  // files exist already.
  playSequence_ = BuildPlaySequence(titles, menus, static_cast<uint8_t>(nextVolume));

  KO_TRY(AddControlFile(VideoCdFileCode::Lot));
  return AddControlFile(VideoCdFileCode::Psd);
}

}  // namespace ko
