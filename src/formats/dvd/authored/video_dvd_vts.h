// A video title set (VTS) of an authored DVD: one title with its chapters, and perhaps a menu of those chapters.
#pragma once

#include "formats/dvd/authored/video_dvd_ifo_file.h"

namespace ko {

class VideoDvdVts final : public VideoDvdIfoFile {
 public:
  explicit VideoDvdVts(VideoDvdVolume& volume) : VideoDvdIfoFile(volume, dvd::MenuKind::Chapter) {}

  ResultCode CreateFiles(uint32_t number) { return VideoDvdIfoFile::CreateFiles(number, &titleObjects_); }

  // A failure of these changes nothing.
  ResultCode AddTitleVob(std::unique_ptr<VideoDvdVob> object);
  ResultCode DefineEntries(std::span<const uint32_t> times);

  // These two do nothing for a title of several objects, which has no chapters to choose from.
  void SetButtons(uint32_t perPage);
  void DistributeButtons() { SetButtons(buttonsPerPage_); }

  void SetStillTime(uint8_t seconds) { stillSeconds_ = seconds; }
  void SetRepeat(bool repeat) { repeat_ = repeat; }

  const VideoDvdVobs& titleObjects() const { return titleObjects_; }
  uint16_t chapterCount() const { return static_cast<uint16_t>(title_.programs.size()); }
  dvd::TitleSetAttributes GetAttributes() const { return {GetMenuAttributes(), titleObjects_.GetAttributes()}; }

 private:
  ResultCode BuildIfo(ByteVector& file) const override;
  ByteVector BuildPttSrpt() const;
  ByteVector BuildPgcit() const;
  std::optional<dvd::VmCommand> CommandAfterTitle() const;

  VideoDvdVobs titleObjects_;
  VideoDvdPgci title_;
  uint32_t buttonsPerPage_ = 0;
  uint8_t stillSeconds_ = 0;
  bool repeat_ = false;
};

}  // namespace ko
