#include "formats/dvd/prepared/raw_dvd_file_set.h"

#include <utility>

#include "formats/dvd/base_av_dvd_volume.h"

namespace ko {

ResultCode RawDvdFileSet::CreateFiles() {
  VolDirEntry* directory = nullptr;
  KO_TRY(volume().VolFsFindDirectory(directory_, directory));
  dvd::FileSetFiles files = GetFiles();
  KO_TRY(AddEntry(*directory, files.ifo.names.front(), files.ifo.orderKey, WhenEmpty::LeftOut));
  KO_TRY(firstMenu_.CreateFiles(*directory, std::move(files.firstMenu)));
  KO_TRY(menus_.CreateFiles(*directory, std::move(files.menus)));
  KO_TRY(titles_.CreateFiles(*directory, std::move(files.titles)));
  if (files.backup.names.empty()) return ResultCode::Ok;
  return backup().AddEntry(*directory, files.backup.names.front(), files.backup.orderKey, WhenEmpty::LeftOut);
}

ResultCode RawDvdFileSet::MakeAllEntries() {
  KO_TRY(firstMenu_.MakeAllEntries());
  KO_TRY(menus_.MakeAllEntries());
  return titles_.MakeAllEntries();
}

ResultCode RawDvdFileSet::AddFiles(std::span<const koFile> files) {
  for (const koFile& file : files) KO_TRY(AddFile(file));
  return ResultCode::Ok;
}

ResultCode RawDvdFileSet::SetOrderKeys(const dvd::FileSetFiles& other) {
  KO_TRY(SetOrderKey(other.ifo.orderKey));
  KO_TRY(menus_.SetOrderKey(other.menus.orderKey));
  KO_TRY(titles_.SetOrderKey(other.titles.orderKey));
  return backup().SetOrderKey(other.backup.orderKey);
}

}  // namespace ko
