/*
 * Gives a file its place on the disc and its directory entries. A title gets a zone of its own
 * through AddAsTrack and a menu goes into the data zone through AddAsSegmentItem; both end in
 * AddEntry, which makes one entry for each file set of the volume.
 */
#include "formats/vcd/video_cd_file.h"

#include "base/sector.h"
#include "filesys/iso/iso_file_set.h"
#include "formats/vcd/base_volume.h"
#include "runtime/report.h"

namespace ko {
namespace {

// The unit is a full Mode 2 sector, which is why SetSectorCount multiplies by the same size.
constexpr ZoneFormat kXaFormat = {ZoneMode::Xa, kMode2SectorSize, kDataSectorSize, kMode2SectorSize};

// Behind the control files, in front of the host's.
constexpr DataPriority kSegmentPriority = 1010;

}  // namespace

VideoCdFormat VideoCdFile::format() const { return volume_.videoCdFormat(); }

ResultCode VideoCdFile::AddEntry(const VolDirEntry& directory, std::u16string_view name, IsoFileType type,
                                 uint8_t fileNumber) {
  KO_TRY(directory.CheckFileSets(volume_.fileSetMask()));
  for (const FileSetType fileSet : TypesIn(volume_.fileSetMask())) {
    IsoDirEntry& entry =
        *entries_.emplace_back(std::make_unique<IsoItemEntry>(*volume_.isoFileSet(fileSet), this, type));
    entry.SetFileNumber(fileNumber);
    KO_TRY(entry.SetObjectName(name));

    ObjectId id;
    // The identifier comes from the name, so the name must be set first.
    KO_TRY(entry.GetObjectId(id));
    Directory& parent = *directory.directory(fileSet);
    DirEntry* namesake = nullptr;
    const ResultCode found = parent.FindEntry(id, namesake);
    // Not finding a namesake is the one good outcome. A successful search means that the name is
    // taken and becomes ObjectExists; any other failure is passed on.
    if (found != ResultCode::ObjectNotFound) return FirstFailure(found, ResultCode::ObjectExists);
    KO_TRY(parent.AddEntry(entry));
  }
  return ResultCode::Ok;
}

std::u16string VideoCdFile::GetName() const {
  EntryName name;
  // Needs a file that AddEntry has given an entry. A name that cannot be read gives an empty
  // string.
  return Failed(entries_.back()->GetName(name)) ? std::u16string() : std::u16string(name.view());
}

ResultCode VideoCdFile::AddAsTrack(uint32_t title) {
  track_ = std::make_unique<FsVolumeZone>(kXaFormat);
  KO_TRY(volume_.InsertZone(*track_));
  // The file must be in its own track before AddEntry runs, or it would enter the data zone. The
  // name is padded to two digits, as in AVSEQ03 for title 3.
  KO_TRY(track_->AddData(*this));
  VolDirEntry* directory = nullptr;
  KO_TRY(volume_.FindOrCreateDirectory(format().trackDirectory(), directory));
  return AddEntry(*directory, FormatW("AVSEQ%2.2u.%s", title, format().streamExtension()), IsoFileType::Form2,
                  format().FileNumberOfTitle(title));
}

ResultCode VideoCdFile::AddAsSegmentItem(uint32_t firstSegment) {
  // Set before AddEntry, which brings the file into the data zone. Segment 12 is named ITEM0012.
  SetDataPriority(kSegmentPriority);
  VolDirEntry* directory = nullptr;
  KO_TRY(volume_.FindOrCreateDirectory(u"SEGMENT", directory));
  return AddEntry(*directory, FormatW("ITEM%4.4u.%s", firstSegment, format().streamExtension()), IsoFileType::Form2,
                  kSegmentFileNumber);
}

void VideoCdFile::SetSectorCount(uint64_t sectors) { SetSize(sectors * kMode2SectorSize); }

ResultCode VideoCdFile::Prepare() {
  // The mode is taken from kXaFormat itself, so what is compared is the three sizes of the zone.
  if (ZoneFormat{kXaFormat.mode, zone()->sectorSize(), zone()->userBytes(), zone()->unit()} != kXaFormat) {
    return ReportFailure("Illegal block/sector size for a (Super) Video CD volume", ResultCode::BadRequest);
  }
  SetUnit(kMode2SectorSize);
  return ResultCode::Ok;
}

}  // namespace ko
