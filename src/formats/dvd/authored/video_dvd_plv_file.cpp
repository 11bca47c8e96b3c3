/*
 * Writes the host's texts as an INI file, with a section for the disc and one for each title set.
 * Place and Write both build the text anew, so no text may change between them, or the recorded
 * size would be wrong.
 */
#include "formats/dvd/authored/video_dvd_plv_file.h"

#include "formats/dvd/authored/video_dvd_volume.h"

namespace ko {

VideoDvdPlvFile::VideoDvdPlvFile(VideoDvdVolume& volume) : VideoDvdFile(volume), authored_(volume) {}

ResultCode VideoDvdPlvFile::Create() {
  VolDirEntry* root = nullptr;
  KO_TRY(volume().VolFsFindDirectory({}, root));
  SetFlags(ZoneDataFlags::UserBytes);
  return AddEntry(*root, u"CONTENT.PLV", kDefaultPriority, WhenEmpty::Listed);
}

ResultCode VideoDvdPlvFile::Place(Window /*window*/) {
  SetSize(BuildText().size());
  return ResultCode::Ok;
}

ResultCode VideoDvdPlvFile::Write(Window window) {
  std::string text = BuildText();
  // Only the data sent is padded to whole sectors; the size set in Place stays that of the text.
  text.resize(RoundUp(text.size(), kDataSectorSize));
  return zone()->SendRecData(window, TextBytes(text));
}

std::string VideoDvdPlvFile::BuildText() {
  std::string text = "[DISK]\r\n" + texts_[0];
  for (uint32_t title = 1; title <= authored_.GetNoOfTitleSets(); ++title) {
    // The question mark stands for the file number when a title spans several VOB files.
    const char file = authored_.titleSet(title).titleObjects().CountUsedFiles() > 1 ? '?' : '1';
    text += Format("\r\n[Track_%u]\r\n", title) + texts_[title] +
            Format("Path=?:\\VIDEO_TS\\VTS_%2.2u_%c.VOB\r\n", title, file);
  }
  return text;
}

}  // namespace ko
